#include "settings/ProgramServices.h"
#include "settings/SettingsManager.h"
#include "sharing/RemoteMedia.h"
#include "sharing/RemoteSettings.h"
#include "sharing/WebRequests.h"
#include "sharing/tests/ServiceMock.h"
#include "sharing/youtube/YoutubeService.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

using namespace remote_media;
using sharing_test::ServiceMock;

namespace
{
class VideoTask : public task::Task
{
public:
    VideoTask() : task::Task("Upload") {}
    bool run() override { return true; }
};

juce::String parameter(const juce::URL& url, const juce::String& name)
{
    const int index = url.getParameterNames().indexOf(name);
    return index >= 0 ? url.getParameterValues()[index] : juce::String();
}

juce::String joinedQuery(const juce::var& entry)
{
    juce::StringArray query;
    if (const auto* pairs = entry["query"].getArray())
        for (const auto& pair : *pairs)
            query.add(pair[0].toString() + "=" + pair[1].toString());
    return query.joinIntoString("&");
}
} // namespace

class YoutubeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_GT(mock.port, 0);
        settingsManager = std::make_unique<settings::SettingsManager>();
        tarvelion_program::getTestProgramServices().setSettings(settingsManager.get());
        RemoteSettings::useMemoryStoreForTesting(true);
    }
    void TearDown() override
    {
        remote_media::shutdown();
        RemoteSettings::useMemoryStoreForTesting(false);
        tarvelion_program::getTestProgramServices().setSettings(nullptr);
        settingsManager.reset();
    }
    juce::StringPairArray configuration() const
    {
        juce::StringPairArray values(true);
        values.set("YOUTUBE_ENABLED", "true");
        values.set("YOUTUBE_CLIENTID", "ycid");
        for (const char* host : { "GOOGLE_ACCOUNTSHOST", "GOOGLE_APIHOST", "YOUTUBE_WEBHOST", "YOUTUBE_DATAHOST" })
            values.set(host, mock.base());
        values.set("OAUTH_REDIRECTHOST", "redirect.example");
        return values;
    }
    core::Ref<YoutubeService> makeService() const
    {
        return core::Ref<YoutubeService>(new YoutubeService(configuration()));
    }
    void signIn(YoutubeService& service)
    {
        const auto page = service.getToken().makeAuthorisationURL();
        ASSERT_TRUE(service.handleRedirect(juce::URL("tarvelion://auth/youtube/?code=abc&state="
                                                     + juce::URL::addEscapeChars(parameter(page, "state"), true))));
        ASSERT_TRUE(
            tarvelion::test::pumpUntil([&] { return service.getToken().getUserName() == "Mock Channel"; }, 30000));
        mock.clearLog();
    }
    juce::String storedText() const { return RemoteSettings::getInstance()->getValue(RemoteSettings::youtubeToken); }

    const juce::ScopedJuceInitialiser_GUI gui;
    ServiceMock mock;
    std::unique_ptr<settings::SettingsManager> settingsManager;
};

TEST_F(YoutubeTest, SignInAsksForOfflineAccessAndARedirectSignsTheRunningServiceIn)
{
    remote_media::initialise(configuration());
    EXPECT_EQ(ServiceManager::getInstanceWithoutCreating()->getPluginNames(), juce::StringArray { "Youtube" });
    auto service = makeService();
    auto& token = service->getToken();
    EXPECT_TRUE(token.isEmpty());

    const auto page = token.makeAuthorisationURL();
    readURL(page, false); // the browser's visit
    const auto visits = mock.requests("/o/oauth2/auth", "GET");
    ASSERT_EQ(visits.size(), 1);
    const auto query = ServiceMock::pairs(visits[0], "query");
    EXPECT_EQ(query.getAllKeys(),
              juce::StringArray({ "client_id", "redirect_uri", "response_type", "state", "scope", "access_type",
                                  "approval_prompt", "code_challenge", "code_challenge_method" }));
    EXPECT_EQ(query["redirect_uri"], "https://redirect.example/youtube/?");
    EXPECT_EQ(query["scope"], mock.base());
    EXPECT_EQ(query["access_type"], "offline");
    EXPECT_EQ(query["approval_prompt"], "force");
    EXPECT_EQ(query["code_challenge_method"], "S256");
    EXPECT_TRUE(query["state"].startsWith(makeApplicationState() + "&nonce="));

    const auto redirect = [&](const juce::String& subPath, const juce::String& state) {
        return juce::URL("tarvelion://auth/" + subPath + "?code=abc&state=" + juce::URL::addEscapeChars(state, true));
    };
    EXPECT_FALSE(service->handleRedirect(redirect("soundcloud/", query["state"])));
    EXPECT_FALSE(service->handleRedirect(redirect("youtube/", makeApplicationState())));
    EXPECT_TRUE(mock.requests("/o/oauth2/token").isEmpty());
    EXPECT_TRUE(service->handleRedirect(redirect("youtube/", query["state"])));

    const auto exchanges = mock.requests("/o/oauth2/token", "POST");
    ASSERT_EQ(exchanges.size(), 1);
    const auto fields = ServiceMock::pairs(exchanges[0], "fields");
    EXPECT_EQ(fields.getAllKeys(),
              juce::StringArray({ "code", "client_id", "redirect_uri", "grant_type", "code_verifier" }));
    EXPECT_EQ(exchanges[0]["verifier_s256"].toString(), query["code_challenge"]);
    // The running service is signed in at once, and the token is stored.
    EXPECT_FALSE(token.isEmpty());
    EXPECT_EQ(token.getAccessToken(false), "g-access-abc");
    const auto stored = readTokenText(storedText());
    EXPECT_EQ(stored["access_token"], "g-access-abc");
    EXPECT_EQ(stored["refresh_token"], "g-refresh");
    EXPECT_EQ(stored["expires_in"], "3600");
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return token.getUserName() == "Mock Channel"; }, 30000));
    const auto channels = mock.requests("/youtube/v3/channels", "GET");
    ASSERT_FALSE(channels.isEmpty());
    EXPECT_EQ(ServiceMock::header(channels[0], "Authorization"), "Bearer g-access-abc");
    EXPECT_EQ(joinedQuery(channels[0]), "part=id,snippet&mine=true");

    // Signing out revokes the token.
    mock.clearLog();
    token.signOut();
    const auto revokes = mock.requests("/o/oauth2/revoke", "GET");
    ASSERT_EQ(revokes.size(), 1);
    EXPECT_EQ(joinedQuery(revokes[0]), "token=g-access-abc");
    EXPECT_TRUE(token.isEmpty());
    EXPECT_EQ(token.getRefreshToken(), "");
}

TEST_F(YoutubeTest, AnExpiredTokenIsRefreshedInTheBackgroundAndARefusedRefreshSignsOut)
{
    auto infos = std::make_unique<YoutubeServiceInfos>(configuration());
    const auto storedToken = [](const char* refresh) {
        juce::StringPairArray fields;
        fields.set("access_token", "old-access");
        fields.set("token_type", "Bearer");
        fields.set("expires_in", "3600");
        fields.set("refresh_token", refresh);
        fields.set("generationTime", juce::String(juce::Time::currentTimeMillis() - 3601 * 1000LL));
        return makeTokenText("GoogleAuth", fields);
    };
    {
        GoogleAuthToken token(infos.get(), storedToken("g-refresh"));
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return token.getAccessToken(false) == "g-access-2"; }, 30000));
        EXPECT_FALSE(token.isEmpty());
        const auto refreshes = mock.requests("/o/oauth2/token", "POST");
        ASSERT_EQ(refreshes.size(), 1);
        const auto fields = ServiceMock::pairs(refreshes[0], "fields");
        EXPECT_EQ(fields.getAllKeys(), juce::StringArray({ "client_id", "refresh_token", "grant_type" }));
        EXPECT_EQ(fields["refresh_token"], "g-refresh");
        EXPECT_EQ(fields["grant_type"], "refresh_token");
        EXPECT_EQ(readTokenText(token.toText())["refresh_token"], "g-refresh") << "the refresh token stays";
    }
    mock.clearLog();
    {
        GoogleAuthToken token(infos.get(), storedToken("bad-refresh"));
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return mock.requests("/o/oauth2/revoke").size() == 1; }, 30000));
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return token.getRefreshToken().isEmpty(); }, 30000));
        EXPECT_EQ(joinedQuery(mock.requests("/o/oauth2/revoke")[0]), "token=old-access");
        EXPECT_TRUE(token.isEmpty());
        EXPECT_EQ(token.getAccessToken(false), "");
    }
}

TEST_F(YoutubeTest, UploadAnnouncesTheVideoThenPutsTheFileToTheGivenLocation)
{
    auto service = makeService();
    signIn(*service);
    const auto video = mock.getFolder().getChildFile("clip.mp4");
    sharing_test::runCommand("ffmpeg -v error -f lavfi -i testsrc=duration=1:size=64x48:rate=10 -c:v mpeg4 '"
                             + video.getFullPathName() + "'");
    ASSERT_TRUE(video.existsAsFile());

    YoutubeUploadDetails details;
    details.sourceFile = details.uploadFile = video.getFullPathName();
    details.title = "Say \"hi\"";
    details.description = "one\ntwo";
    details.tags = { "a", "b" };
    details.categoryId = 10;
    details.privacyStatus = "unlisted";
    EXPECT_EQ(YoutubeUploadTask::makeMetadata(details),
              R"({"snippet": {"title": "Say \"hi\"","description": "one\ntwo","tags": ["a","b",""],"categoryId": 10},)"
              R"("status": {"privacyStatus": "unlisted"}})");
    {
        VideoTask running;
        YoutubeUploadTask upload(service->getToken(), service->getInfos().apiHost, service->getInfos().webHost);
        const auto& result = upload.upload(running, details);
        EXPECT_FALSE(result.failed) << result.message;
        EXPECT_EQ(result.identifier, "vid123");
        EXPECT_EQ(result.links["Watch"], mock.base() + "/watch?v=vid123");
        EXPECT_EQ(result.thumbnailUrl, "http://thumb/1");
    }
    const auto announcements = mock.requests("/upload/youtube/v3/videos", "POST");
    ASSERT_EQ(announcements.size(), 1);
    EXPECT_EQ(joinedQuery(announcements[0]), "uploadType=resumable&part=snippet,status");
    EXPECT_EQ(ServiceMock::header(announcements[0], "Authorization"), "Bearer g-access-abc");
    EXPECT_TRUE(ServiceMock::header(announcements[0], "Content-Type").startsWith("application/json"));
    const auto body = juce::JSON::parse(announcements[0]["json"].toString());
    EXPECT_EQ(body["snippet"]["title"].toString(), "Say \"hi\"");
    EXPECT_EQ(static_cast<int>(body["snippet"]["categoryId"]), 10);
    const auto puts = mock.requests("/upload-target/Say%20%22hi%22", "PUT");
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(ServiceMock::header(puts[0], "Authorization"), "Bearer g-access-abc");
    EXPECT_EQ(sharing_test::runCommand("ffprobe -v error -show_entries stream=codec_type -of default=nw=1:nk=1 '"
                                       + puts[0]["file"].toString() + "'")
                  .output.trim(),
              "video");
    EXPECT_TRUE(video.existsAsFile()) << "a file sent as it is stays";

    // No upload address: nothing is sent; an empty identifier is a failure.
    struct Case
    {
        const char* title;
        const char* message;
        int puts;
    };
    const Case cases[] = {
        { "nolocation", "Informations upload failled.\nQuota exceeded", 0 },
        { "emptyid", "Upload has been cancelled.", 1 },
    };
    for (const auto& c : cases)
    {
        mock.clearLog();
        details.title = c.title;
        VideoTask running;
        YoutubeUploadTask upload(service->getToken(), service->getInfos().apiHost, service->getInfos().webHost);
        const auto& result = upload.upload(running, details);
        EXPECT_TRUE(result.failed) << c.title;
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(mock.requests("/upload-target/" + juce::String(c.title), "PUT").size(), c.puts) << c.title;
    }
}

TEST_F(YoutubeTest, APastedVideoBecomesARemoteTrackWhoseStreamComesFromTheStreamMap)
{
    auto service = makeService();
    mock.clearLog();
    const auto listing =
        service->listRemoteItems("https://www.youtube.com/watch?v=abc&t=3", false, true, {}, 0, 20, nullptr, nullptr);
    ASSERT_EQ(listing.items.size(), 1);
    const auto& item = listing.items.getReference(0);
    EXPECT_EQ(item.idName, "remote-track://Youtube/id/abc");
    EXPECT_EQ(item.path, "remote-track://Youtube/abc");
    EXPECT_EQ(item.playableName, "remote-track://Youtube/abc");
    EXPECT_EQ(item.title, "Mock Video");
    EXPECT_EQ(item.properties["artist"].toString(), "Mock Author");
    const auto lookups = mock.requests("/feeds/api/videos/abc", "GET");
    ASSERT_EQ(lookups.size(), 1);
    EXPECT_EQ(joinedQuery(lookups[0]), "fields=title,author&alt=json");
    EXPECT_EQ(ServiceMock::header(lookups[0], "Authorization"), "");

    EXPECT_TRUE(service->listRemoteItems(item.playableName, false, true, {}, 0, 20, nullptr, nullptr).items.isEmpty());

    juce::String headers = "unchanged";
    EXPECT_EQ(service->getStreamURL(item.playableName, headers).toString(true), mock.base() + "/v/first?sig=1");
    EXPECT_EQ(headers, "");
    const auto infos = mock.requests("/get_video_info", "GET");
    ASSERT_EQ(infos.size(), 1);
    EXPECT_EQ(joinedQuery(infos[0]), "video_id=abc&el=vevo&el=embedded&asv=2&sts=15902");
    EXPECT_TRUE(service->getStreamURL("remote-track://Youtube/refused", headers).isEmpty());
}
