/*
 * Drives the Mixcloud service against UploadServiceMock and checks both what was sent and what the
 * service made of the replies. The fixture points the web, API and redirect hosts of the
 * configuration at the mock, so requests end up in its log, which the tests compare field by
 * field. One test follows a sign-in from page to redirect, token exchange and user name, one
 * uploads a real MP3 with artwork, and one hands reply texts straight to the parser. Tokens go
 * through the RemoteSettings singleton, which is switched to a memory store before a test and
 * deleted after it.
 */
#include "platform/files/ExclusiveFiles.h"
#include "settings/ProgramServices.h"
#include "sharing/RemoteMedia.h"
#include "sharing/RemoteSettings.h"
#include "sharing/core/PendingSignIn.h"
#include "sharing/mixcloud/MixcloudService.h"
#include "sharing/tests/UploadServiceMock.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace remote_media;
using sharing_test::UploadServiceMock;

namespace mixcloud_test
{
class MixTask : public task::Task
{
public:
    MixTask() : task::Task("Upload") {}
    bool run() override { return true; }
};

// Writes one second of a 16-bit stereo sine and returns the file it was given. A phase step of
// 0.05 per sample is about 351 Hz at 44100 samples per second, and the peak of 0.4 stays clear of
// clipping.
juce::File writeTone(const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to a file that exists, so one left by an earlier run has to go
    // first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer owns the stream and completes the WAV file when it is destroyed at the end of
    // this function, so a caller can hand the file to another program straight away.
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(new juce::FileOutputStream(file), 44100.0, 2, 16, {}, 0));
    juce::AudioBuffer<float> tone(2, 44100);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            tone.setSample(channel, i, 0.4f * std::sin(static_cast<float>(i) * 0.05f));
    writer->writeFromAudioSampleBuffer(tone, 0, tone.getNumSamples());
    return file;
}

/** What a program prints for the file (stdout), or "" when it did not run. */
juce::String probe(const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut))
        return {};
    // Reading comes before waiting: it drains the pipe until the program closes it, whereas a
    // program with much output would block on a full pipe if it were waited for first.
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish(30000);
    return output.trim();
}
} // namespace mixcloud_test

class MixcloudTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mock.isRunning());
        RemoteSettings::useMemoryStoreForTesting(true);
        RemoteSettings::getInstance()->setValue(MixcloudAuthToken::settingId, {});
        // A pending sign-in is held by service name outside the fixture, so one left open by an
        // earlier test has to be cancelled here.
        PendingSignIn::cancel("Mixcloud");
        configuration.set("MIXCLOUD_ENABLED", "true");
        configuration.set("MIXCLOUD_CLIENTID", "mid");
        configuration.set("MIXCLOUD_CLIENTSECRET", "msecret");
        configuration.set("MIXCLOUD_WEBHOST", mock.host());
        configuration.set("MIXCLOUD_APIHOST", mock.host());
        configuration.set("OAUTH_REDIRECTHOST", mock.host());
    }
    void TearDown() override
    {
        // The module ends while the settings object still exists, and that object is deleted
        // before the store is switched back, so the next test starts with a new one.
        remote_media::shutdown();
        RemoteSettings::deleteInstance();
        RemoteSettings::useMemoryStoreForTesting(false);
    }

    // Copies the matching log entries in log order, so getLast() is the newest request and an
    // empty array means the path was not requested. The path has to match exactly, trailing slash
    // included.
    juce::Array<juce::var> requestsTo(const juce::String& path) const
    {
        juce::Array<juce::var> found;
        for (const auto& entry : mock.getLog())
            if (entry["path"].toString() == path)
                found.add(entry);
        return found;
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    UploadServiceMock mock;
    juce::StringPairArray configuration { true };
};

TEST_F(MixcloudTest, SignInSendsTwoParametersAndTheStateAndTakesOnlyItsRedirect)
{
    core::Ref<MixcloudService> service(new MixcloudService(configuration));
    const juce::URL page = service->getToken().createAuthorisationURL();
    EXPECT_EQ(page.toString(false), mock.url("/oauth/authorize"));
    EXPECT_EQ(page.getParameterNames(), juce::StringArray({ "client_id", "redirect_uri", "state" }));
    const juce::String redirectUri = getURLParameter(page, "redirect_uri");
    EXPECT_EQ(redirectUri, mock.url("/mixcloud/?applicationID=com.brennock.tarvelion&applicationFriendlyName=")
                               + tarvelion_program::getProgramServices().getProgramName());
    const juce::String state = getURLParameter(page, "state");
    EXPECT_TRUE(state.startsWith("nonce=")) << state;

    // The state contains an equals sign of its own ("nonce=..."), so it is escaped before it goes
    // into a query.
    const juce::String escaped = juce::URL::addEscapeChars(state, true);
    EXPECT_FALSE(service->handleRedirect(juce::URL("tarvelion://auth/mixcloud/?code=abc&state=x")));
    EXPECT_FALSE(service->handleRedirect(juce::URL("tarvelion://auth/dailymotion/?code=abc&state=" + escaped)));
    // The two refused redirects, one with a foreign state and one for another service, must not
    // spend the code on an exchange.
    EXPECT_TRUE(requestsTo("/oauth/access_token").isEmpty());
    EXPECT_TRUE(service->handleRedirect(juce::URL("tarvelion://auth/mixcloud/?code=abc&state=" + escaped)));
    // A state is good for one redirect: the same address is refused the second time, and the
    // single logged exchange confirms it.
    EXPECT_FALSE(service->handleRedirect(juce::URL("tarvelion://auth/mixcloud/?code=abc&state=" + escaped)));
    // Exchange and storing are checked without pumping, so both must be done when handleRedirect()
    // returns; the user name arrives later and is waited for.
    const auto exchanges = requestsTo("/oauth/access_token");
    ASSERT_EQ(exchanges.size(), 1);
    EXPECT_EQ(UploadServiceMock::pairs(exchanges[0], "fields"),
              juce::StringArray::fromLines("code=abc\nclient_id=mid\nclient_secret=msecret\nredirect_uri=" + redirectUri
                                           + "\ngrant_type=authorization_code"));
    EXPECT_EQ(readTokenText(RemoteSettings::getInstance()->getValue(MixcloudAuthToken::settingId))["access_token"],
              "AT-abc");
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return service->getToken().getUserName() == "ada"; }, 30000));
    EXPECT_EQ(UploadServiceMock::pairs(requestsTo("/me/").getLast(), "query"),
              juce::StringArray({ "access_token=AT-abc" }));

    service->getToken().signOut();
    // Signing out leaves one entry in the text, so the entry count does not tell whether someone
    // is signed in; isEmpty() does.
    EXPECT_EQ(readTokenText(service->getToken().toText()).size(), 1);
    EXPECT_TRUE(service->getToken().isEmpty());
}

TEST_F(MixcloudTest, UploadSendsOneMultipartRequestWithTagsSectionsMp3AndPicture)
{
    core::Ref<MixcloudService> service(new MixcloudService(configuration));
    // Setting the token directly keeps sign-in requests out of the log, which must hold exactly
    // one request below.
    service->getToken().setAccessToken("MT1", false);
    auto& infos = *static_cast<MixcloudServiceInfos*>(service->getServiceInfos());
    const auto folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("mixcloud-" + juce::String(::getpid()));
    const auto wav = mixcloud_test::writeTone(folder.getChildFile("Set.wav"));
    const auto source = folder.getChildFile("Set.mp3");
    mixcloud_test::probe({ "lame", "--quiet", wav.getFullPathName(), source.getFullPathName() });
    ASSERT_TRUE(source.existsAsFile());

    UploadDetails base;
    base.sourceFile = source.getFullPathName();
    base.uploadFile = source.getFullPathName();
    base.title = "Night \"set\"";
    base.description = "Deep";
    base.tags = { "a", "b" };
    base.extraTags = { "x" };
    // Start times are in milliseconds and are sent as whole seconds, cut off and not rounded:
    // 61999 becomes 61, 125000 becomes 125.
    base.trackList.add({ "Artist One", "Song One", 61999, {} });
    base.trackList.add({ "Artist Two", "Song Two", 125000, {} });
    base.artwork = juce::Image(juce::Image::RGB, 4000, 3000, true);
    const MixcloudUploadDetails details(base);
    EXPECT_EQ(details.maxTags, 5);

    // Declared outside the block because the file is looked for again after the upload task is
    // gone.
    juce::File pictureSeen;
    {
        mixcloud_test::MixTask running;
        MixcloudUploadTask upload(infos, service->getToken());
        const auto& result = upload.run(details, running);
        EXPECT_FALSE(result.failed) << result.message;
        EXPECT_EQ(result.links.getAllKeys(), juce::StringArray({ "View", "Edit" }));
        EXPECT_EQ(result.links["View"], "http://" + mock.host() + "/ada/my-show/");
        EXPECT_EQ(result.links["Edit"], "http://" + mock.host() + "/ada/my-show/edit");
        EXPECT_FLOAT_EQ(running.getProgress(), 100.0f);

        const auto log = mock.getLog();
        ASSERT_EQ(log.size(), 1) << "one request";
        const auto& sent = log[0];
        EXPECT_EQ(sent["method"].toString(), "POST");
        EXPECT_EQ(sent["path"].toString(), "/upload/");
        EXPECT_EQ(UploadServiceMock::pairs(sent, "query"), juce::StringArray({ "access_token=MT1" }));
        EXPECT_EQ(UploadServiceMock::pairs(sent, "fields"),
                  juce::StringArray({ "name=Night \"set\"", "description=Deep", "tags-0-tag=a", "tags-1-tag=b",
                                      "tags-2-tag=x", "sections-0-artist=Artist One", "sections-0-song=Song One",
                                      "sections-0-start_time=61", "sections-1-artist=Artist Two",
                                      "sections-1-song=Song Two", "sections-1-start_time=125" }));
        const auto* parts = sent["parts"].getArray();
        ASSERT_NE(parts, nullptr);
        ASSERT_EQ(parts->size(), 2);
        EXPECT_EQ((*parts)[0]["name"].toString(), "mp3");
        EXPECT_EQ((*parts)[0]["type"].toString(), "audio/mp3");
        EXPECT_GT(static_cast<int>((*parts)[0]["size"]), 1000);
        // The mock saves the parts to files, so ffprobe and identify judge the bytes that arrived
        // rather than the declared types. The 4000x3000 artwork must arrive as 1000x750.
        EXPECT_EQ(mixcloud_test::probe({ "ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of",
                                         "default=nw=1:nk=1", (*parts)[0]["saved"].toString() }),
                  "mp3");
        EXPECT_EQ((*parts)[1]["name"].toString(), "picture");
        EXPECT_EQ((*parts)[1]["type"].toString(), "image/*");
        EXPECT_TRUE((*parts)[1]["filename"].toString().endsWith("artwork.png"));
        EXPECT_EQ(mixcloud_test::probe({ "identify", "-format", "%m %wx%h", (*parts)[1]["saved"].toString() }),
                  "PNG 1000x750");
        pictureSeen = platform::getPrivateTemporaryFolder().getChildFile((*parts)[1]["filename"].toString());
        EXPECT_TRUE(pictureSeen.existsAsFile());
    }
    EXPECT_FALSE(pictureSeen.exists()) << "the picture goes with the task";
    EXPECT_TRUE(source.existsAsFile()) << "the recording stays";
    folder.deleteRecursively();

    struct Size
    {
        int w, h, fittedW, fittedH;
    };
    // The first size shrinks to a quarter per side; 3000x800 stays as it is although its width is
    // above 1000, so one long side alone does not cause scaling.
    for (const auto& c :
         { Size { 4000, 3000, 1000, 750 }, Size { 3000, 800, 3000, 800 }, Size { 1000, 1000, 1000, 1000 } })
        EXPECT_EQ(MixcloudUploadTask::fitPicture(c.w, c.h), juce::Rectangle<int>(c.fittedW, c.fittedH));
}

TEST_F(MixcloudTest, RepliesBecomeResults)
{
    struct Case
    {
        const char* reply;
        bool failed;
        const char* message;
        const char* code;
        int links;
    };
    // An error reply supplies message and code itself, while a reply without success and one that
    // is not JSON both end in the same fixed text with an empty code. The two links of the first
    // row are built from its key.
    const Case cases[] {
        { R"({"result": {"success": true, "key": "/a/b/"}})", false, "", "", 2 },
        { R"({"error": {"message": "Bad token", "type": "OAuthException"}})", true, "Bad token", "OAuthException", 0 },
        { R"({"result": {"success": false}})", true, "Upload failled", "", 0 },
        { "not json", true, "Upload failled", "", 0 },
    };
    for (const auto& c : cases)
    {
        MixcloudUploadResult result("http://www.example");
        result.parse(c.reply);
        EXPECT_EQ(result.failed, c.failed) << c.reply;
        EXPECT_EQ(result.message, c.message) << c.reply;
        EXPECT_EQ(result.code, c.code) << c.reply;
        EXPECT_EQ(result.links.size(), c.links) << c.reply;
    }
}
