// A pad given a SoundCloud remote track's name plays it: the reader asks the service for the stream's
// address (with the signed-in token), opens it on the services' python3 mock and decodes the MP3 the
// mock serves, and the rendered output sounds.
#include "engine/media/AsyncReaderFactory.h"
#include "engine/tests/LoadedPadTestSupport.h"
#include "media/tests/MediaTestSupport.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsManager.h"
#include "sharing/RemoteMedia.h"
#include "sharing/RemoteSettings.h"
#include "sharing/ServiceManager.h"
#include "sharing/soundcloud/SoundcloudService.h"
#include "sharing/tests/ServiceMock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tarvelion_engine
{
namespace
{
class RemoteTrackPadTest : public pad_test::LoadedPadTest
{
protected:
    void SetUp() override
    {
        LoadedPadTest::SetUp();
        ASSERT_GT(mock.port, 0);
        settingsManager = std::make_unique<settings::SettingsManager>();
        tarvelion_program::getTestProgramServices().setSettings(settingsManager.get());
        remote_media::RemoteSettings::useMemoryStoreForTesting(true);
        juce::StringPairArray configuration(true);
        configuration.set("SOUNDCLOUD_ENABLED", "true");
        configuration.set("SOUNDCLOUD_CLIENTID", "cid");
        for (const char* host : { "SOUNDCLOUD_WEBHOST", "SOUNDCLOUD_APIHOST", "SOUNDCLOUD_APIV2HOST" })
            configuration.set(host, mock.base());
        configuration.set("OAUTH_REDIRECTHOST", "redirect.example");
        remote_media::initialise(configuration);
    }

    void TearDown() override
    {
        // The pads and their readers go before the service they stream from.
        LoadedPadTest::TearDown();
        remote_media::shutdown();
        remote_media::RemoteSettings::useMemoryStoreForTesting(false);
        tarvelion_program::getTestProgramServices().setSettings(nullptr);
        settingsManager.reset();
    }

    /** The running SoundCloud service, signed in through its redirect as a browser ends a sign-in. */
    remote_media::SoundcloudService* signedInService()
    {
        auto* manager = remote_media::ServiceManager::getInstanceWithoutCreating();
        auto* service =
            manager != nullptr
                ? dynamic_cast<remote_media::SoundcloudService*>(manager->getService("SoundCloud", true).get())
                : nullptr;
        if (service == nullptr)
            return nullptr;
        const auto page = service->getToken().makeAuthorisationURL();
        const juce::String state = page.getParameterValues()[page.getParameterNames().indexOf("state")];
        if (!service->handleRedirect(
                juce::URL("tarvelion://auth/soundcloud/?code=abc&state=" + juce::URL::addEscapeChars(state, true))))
            return nullptr;
        return runUntil([&] { return service->getToken().getUserId() == "42"; }) ? service : nullptr;
    }

    /** The largest magnitude of the left channel's rendered samples from frame on. */
    float loudestFrom(size_t frame) const
    {
        const auto& left = device.rendered.at(0);
        float loudest = 0.0f;
        for (size_t i = frame; i < left.size(); ++i)
            loudest = std::max(loudest, std::abs(left[i]));
        return loudest;
    }

    sharing_test::ServiceMock mock;
    std::unique_ptr<settings::SettingsManager> settingsManager;
};

TEST_F(RemoteTrackPadTest, APadGivenAPrivateSoundcloudTrackPlaysTheStreamedMp3)
{
    ASSERT_NO_FATAL_FAILURE(startSession(false));
    // The mock serves this file for every "/stream/..." address.
    const auto mp3 = media::test::makeLavfiFixture("remote-pad.mp3", "sine=frequency=440:duration=3:sample_rate=44100");
    ASSERT_TRUE(mp3.existsAsFile());
    ASSERT_TRUE(mp3.copyFileTo(mock.files().getChildFile("stream.audio")));
    auto* service = signedInService();
    ASSERT_NE(service, nullptr);
    mock.clearLog();

    const juce::String name = "remote-track://private:42@SoundCloud/" + mock.base() + "/stream/2.mp3";
    auto& pad = *session->getGridPad(0, 0, 0);
    pad.loadMedia(name);
    ASSERT_TRUE(runUntil([&] {
        return !pad.isMediaLoading() && pad.getAudioProcessor()->getMediaSource() != nullptr
               && pad.getAudioProcessor()->getSourceLength() > 0.0;
    })) << "the remote track did not load";
    // The reader opened the stream with the token and the client id, not through the library.
    const auto streams = mock.requests("/stream/2.mp3", "GET");
    ASSERT_FALSE(streams.isEmpty());
    const auto query = sharing_test::ServiceMock::pairs(streams[0], "query");
    EXPECT_EQ(query["oauth_token"], "mock-token-abc");
    EXPECT_EQ(query["client_id"], "cid");
    EXPECT_GT(AsyncReaderFactory::getInstance()->getWebStreamCount(), 0);

    // Silent until played; then it sounds within the bounded wait.
    ASSERT_TRUE(runUntil([&] { return graph_test::heldWhole(pad); }));
    pad.setPlayModeId(Pad::loopPlayMode);
    pad.setQuantizeValue(0.0);
    session->getAudioProcessor().setParameterValue(SessionAudioProcessor::bypassClockParameter, 0.0f, false);
    session->getBeatClock().start(0.0);
    device.renderWithMessages(8);
    EXPECT_EQ(loudestFrom(0), 0.0f);
    const size_t started = device.rendered.at(0).size();
    pad.play(true);
    EXPECT_TRUE(runUntil([&] { return loudestFrom(started) > 0.05f; }))
        << "the pad's output stayed silent; loudest " << loudestFrom(started);
    pad.play(false);
}
} // namespace
} // namespace tarvelion_engine
