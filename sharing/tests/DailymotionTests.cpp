/*
 * Drives the Dailymotion service against a local mock server that logs every request: sign-in,
 * token refresh, the upload's chain of requests, the details form and the login form. The
 * configuration points the API and redirect hosts at the mock and has to be complete before a
 * service is built from it. Tests then compare the logged requests, the stored token text and the
 * dialogs with what they expect. RemoteSettings and PendingSignIn are shared by the whole process,
 * so the fixture resets them before each test. Names and notifications arrive through the message
 * loop, which is why many checks pump it first.
 */
#include "sharing/RemoteMedia.h"
#include "sharing/RemoteSettings.h"
#include "sharing/core/PendingSignIn.h"
#include "sharing/dailymotion/DailymotionService.h"
#include "sharing/tests/ServiceMock.h"
#include "sharing/tests/UploadServiceMock.h"
#include "tests/MessageLoop.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <thread>

using namespace remote_media;
using sharing_test::UploadServiceMock;

namespace
{
// Does no work of its own and is not started here. The tests call the upload's run themselves and
// pass this task along, so that requestStop on it can end the chain.
class ChainTask : public task::Task
{
public:
    ChainTask() : task::Task("Upload") {}
    bool run() override { return true; }
};

juce::String storedDailymotionToken()
{
    return RemoteSettings::getInstance()->getValue(DailymotionAuthToken::settingId);
}

// The lifetime is fixed at 3600 s, so the generation time alone decides whether the token has
// expired: one made two hours ago is an hour past its end, one made now has the full hour left.
// The time is stored as milliseconds in text.
juce::String makeStoredToken(const juce::String& access, const juce::String& refresh, juce::Time generated)
{
    juce::StringPairArray fields;
    fields.set("access_token", access);
    fields.set("expires_in", "3600");
    fields.set("refresh_token", refresh);
    fields.set("generationTime", juce::String(generated.toMilliseconds()));
    return makeTokenText("DailymotionAuth", fields);
}

// Looks at direct children only. A child with the right name but another type is passed over and
// the search goes on; the result is null when nothing fits.
template <typename T>
T* findNamedChild(juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            if (auto* found = dynamic_cast<T*>(child))
                return found;
    return nullptr;
}
} // namespace

class DailymotionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its server.
        ASSERT_TRUE(mock.isRunning());
        // The memory store keeps ordinary runs away from the user's own settings. In a keyring run
        // the real store is the thing under test, so it stays in use.
        RemoteSettings::useMemoryStoreForTesting(!sharing_test::inKeyringRun());
        // A token or a pending sign-in left by an earlier test would change what the next service
        // does when built, or which redirect it accepts.
        RemoteSettings::getInstance()->setValue(DailymotionAuthToken::settingId, {});
        PendingSignIn::cancel("Dailymotion");
        configuration.set("DAILYMOTION_ENABLED", "true");
        configuration.set("DAILYMOTION_CLIENTID", "cid");
        configuration.set("DAILYMOTION_CLIENTSECRET", "secret");
        configuration.set("DAILYMOTION_APIHOST", mock.host());
        configuration.set("OAUTH_REDIRECTHOST", mock.host());
    }
    void TearDown() override
    {
        // Services are shut down while the settings still exist; the settings instance goes next,
        // and the memory store is switched off last.
        remote_media::shutdown();
        RemoteSettings::deleteInstance();
        RemoteSettings::useMemoryStoreForTesting(false);
    }

    // The service gets the configuration as it stands at this call, so a test that changes a
    // setting does so first.
    core::Ref<DailymotionService> makeService()
    {
        return core::Ref<DailymotionService>(new DailymotionService(configuration));
    }

    /** The logged requests whose path is that. */
    juce::Array<juce::var> requestsTo(const juce::String& path) const
    {
        // Compares the whole path, so "/upload" does not pick up "/file/upload". The entries keep
        // the log's order, and the log covers the whole test, not just the latest step.
        juce::Array<juce::var> found;
        for (const auto& entry : mock.getLog())
            if (entry["path"].toString() == path)
                found.add(entry);
        return found;
    }

    // Declared first, so JUCE is running before the mock is made and until after it has gone.
    const juce::ScopedJuceInitialiser_GUI gui;
    UploadServiceMock mock;
    juce::StringPairArray configuration { true };
};

TEST_F(DailymotionTest, SignInTakesOnlyTheRedirectOfItsPendingAttemptOnce)
{
    auto service = makeService();
    const juce::String redirect = "tarvelion://auth/dailymotion/?code=abc&state=";
    EXPECT_FALSE(service->handleRedirect(juce::URL(redirect + "x"))) << "no sign-in under way";

    // Creating the page's address is what starts an attempt: the same service refused a redirect
    // just before.
    const juce::URL page = service->getToken().createAuthorisationURL();
    EXPECT_EQ(page.toString(false), mock.url("/oauth/authorize"));
    EXPECT_EQ(page.getParameterNames(),
              juce::StringArray({ "client_id", "redirect_uri", "response_type", "scope", "state" }));
    EXPECT_EQ(getURLParameter(page, "redirect_uri"), mock.url("/dailymotion/"));
    EXPECT_EQ(getURLParameter(page, "response_type"), "code");
    EXPECT_EQ(getURLParameter(page, "scope"), "userinfo manage_videos");
    // The state is itself a text of pairs, "applicationID=...&nonce=...". Its "&" and "=" have to
    // be escaped whenever it is put into a redirect address, or it would be cut at the first "&".
    const juce::String state = getURLParameter(page, "state");
    EXPECT_TRUE(state.startsWith("applicationID=")) << state;
    const juce::String nonce = state.fromLastOccurrenceOf("&nonce=", false, false);
    EXPECT_EQ(nonce.length(), 32);
    EXPECT_TRUE(nonce.containsOnly("0123456789abcdef"));
    EXPECT_NE(getURLParameter(service->getToken().createAuthorisationURL(), "state"), state)
        << "a fresh nonce each time";
    // The third address made, and so the attempt that counts from here on; the states of the first
    // two are out of date.
    const juce::String sentState = getURLParameter(service->getToken().createAuthorisationURL(), "state");

    // Each address has one thing wrong: an unknown state, an outdated state, another service's
    // path, no code, or another host. The last three carry the valid state, so the state alone
    // must not be enough.
    const juce::String refused[] {
        redirect + "x",
        redirect + juce::URL::addEscapeChars(state, true), // an earlier attempt's state
        "tarvelion://auth/mixcloud/?code=abc&state=" + juce::URL::addEscapeChars(sentState, true),
        "tarvelion://auth/dailymotion/?state=" + juce::URL::addEscapeChars(sentState, true),
        "tarvelion://elsewhere/dailymotion/?code=abc&state=" + juce::URL::addEscapeChars(sentState, true),
    };
    for (const auto& address : refused)
        EXPECT_FALSE(service->handleRedirect(juce::URL(address))) << address;
    // A refusal has to come before any request, and it must not use up the attempt: the valid
    // redirect below is still accepted after all five.
    EXPECT_TRUE(requestsTo("/oauth/token").isEmpty());

    const juce::URL accepted(redirect + juce::URL::addEscapeChars(sentState, true));
    EXPECT_TRUE(service->handleRedirect(accepted));
    EXPECT_FALSE(service->handleRedirect(accepted)) << "one use";
    const auto exchanges = requestsTo("/oauth/token");
    ASSERT_EQ(exchanges.size(), 1);
    EXPECT_EQ(exchanges[0]["method"].toString(), "POST");
    // The expected text is split at spaces, so none of these values may contain one. The redirect
    // address must be the one the sign-in page was given.
    EXPECT_EQ(UploadServiceMock::pairs(exchanges[0], "fields"),
              juce::StringArray::fromTokens("code=abc client_id=cid client_secret=secret redirect_uri="
                                                + mock.url("/dailymotion/") + " grant_type=authorization_code",
                                            false));
    EXPECT_EQ(service->getToken().getAccessToken(false), "AT-abc");
    EXPECT_EQ(service->getToken().getRefreshToken(), "RT1");
    EXPECT_EQ(service->getToken().getExpiresIn(), 3600);
    // A sign-in writes its tokens to the settings, whereas a refresh leaves the stored text alone.
    const auto stored = readTokenText(storedDailymotionToken());
    EXPECT_EQ(stored["access_token"], "AT-abc");
    EXPECT_EQ(stored["refresh_token"], "RT1");
    EXPECT_EQ(stored["expires_in"], "3600");

    // The name is fetched apart from the token exchange and needs the message loop. More than one
    // such request may be logged, so the last one is looked at.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return service->getToken().getUserName() == "Ada Lovelace"; }, 30000));
    const auto userRequests = requestsTo("/user/me");
    ASSERT_FALSE(userRequests.isEmpty());
    EXPECT_EQ(userRequests.getLast()["auth"].toString(), "OAuth AT-abc");
    EXPECT_EQ(UploadServiceMock::pairs(userRequests.getLast(), "query"), juce::StringArray({ "fields=fullname" }));
    EXPECT_EQ(service->getToken().getUserId(), "u1");
}

TEST_F(DailymotionTest, AnExpiredStoredTokenRefreshesAsTheServiceIsBuilt)
{
    struct Case
    {
        // The mock's answer to the refresh, then the tokens expected afterwards and whether a
        // logout request is expected.
        const char* reply;
        const char* access;
        const char* refresh;
        bool revoked;
    };
    const Case cases[] {
        { "ok", "AT2", "RT2", false },
        // A failed request or a reply that is not the service's keeps the user signed in.
        { "empty", "OLD", "RT0", false },
        { "garbage", "OLD", "RT0", false },
        { "error", "", "", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reply);
        mock.setMode("refresh", c.reply);
        // The log keeps growing over the cases, so its size now is the index of the first request
        // this case causes.
        const int before = mock.getLog().size();
        const juce::String text =
            makeStoredToken("OLD", "RT0", juce::Time::getCurrentTime() - juce::RelativeTime::hours(2));
        RemoteSettings::getInstance()->setValue(DailymotionAuthToken::settingId, text);
        // Building the service reads the stored text, so that had to be set before. The refresh
        // happens inside this call: the log is read straight after it, with no pumping in between.
        auto service = makeService();
        const auto log = mock.getLog();
        ASSERT_GT(log.size(), before);
        EXPECT_EQ(log[before]["path"].toString(), "/oauth/token");
        EXPECT_EQ(UploadServiceMock::pairs(log[before], "fields"),
                  juce::StringArray(
                      { "client_id=cid", "client_secret=secret", "refresh_token=RT0", "grant_type=refresh_token" }));
        EXPECT_EQ(service->getToken().getAccessToken(false), c.access);
        EXPECT_EQ(service->getToken().getRefreshToken(), c.refresh);
        EXPECT_EQ(storedDailymotionToken(), text) << "the stored token is not touched by the refresh";
        // In the ordinary run the store is in memory and the keyring has nothing to show. In the
        // keyring run secret-tool reads the entry from outside the program, and its output must
        // equal the text exactly.
        if (sharing_test::inKeyringRun())
        {
            // Compared, not printed: this run's output is read back.
            EXPECT_TRUE(
                sharing_test::runCommand("secret-tool lookup application tarvelion key DailymotionAuthToken").output
                == text);
        }
        // Counts over the whole log, not just this case, so the expected counts run 0, 0, 0, 1.
        // The revoked case has to stay last: a case after it would still find its logout request.
        const auto revokes = requestsTo("/logout");
        EXPECT_EQ(revokes.size(), c.revoked ? 1 : 0);
        if (c.revoked && !revokes.isEmpty())
        {
            EXPECT_EQ(UploadServiceMock::pairs(revokes[0], "query"), juce::StringArray({ "access_token=OLD" }));
        }
        service = nullptr;
    }

    // A token received just now, or a signed-out one, asks for no token (the user's name is fetched).
    const auto tokenRequests = [this] { return requestsTo("/oauth/token").size() + requestsTo("/logout").size(); };
    const int before = tokenRequests();
    // The second text has empty tokens and a generation time of 0. By its age it would long have
    // expired, so this shows that an empty token is not refreshed.
    for (const auto& text :
         { makeStoredToken("NEW", "RT5", juce::Time::getCurrentTime()), makeStoredToken("", "", juce::Time(0)) })
    {
        RemoteSettings::getInstance()->setValue(DailymotionAuthToken::settingId, text);
        auto fresh = makeService();
        // One check serves both texts: the first must keep RT5, the second must read as signed
        // out.
        EXPECT_TRUE(fresh->getToken().getRefreshToken() == "RT5" || fresh->getToken().isEmpty());
    }
    EXPECT_EQ(tokenRequests(), before);
}

TEST(DailymotionKeyring, ARefreshLeavesTheKeyringsTokenAsItWas)
{
    // Starts this binary again with the named test as its filter. The name has to follow a
    // renaming of that test: a filter that matches nothing runs 0 tests, and the helper expects "1
    // test" in the output.
    sharing_test::expectPassesWithAKeyring("DailymotionTest.AnExpiredStoredTokenRefreshesAsTheServiceIsBuilt");
}

TEST_F(DailymotionTest, UploadRunsTheChainWithTheTokenInEveryRequest)
{
    auto service = makeService();
    service->getToken().setTokens("AT9", "3600", "RT9");
    const juce::TemporaryFile video(".mp4");
    ASSERT_TRUE(video.getFile().replaceWithText("not really a video"));
    DailymotionUploadDetails details;
    // Both paths name the same file, as for a recording that goes out unconverted.
    details.sourceFile = details.uploadFile = video.getFile().getFullPathName();
    details.title = "Set \"one\" & more";
    details.description = "Live";
    details.tags = { "a", "b" };
    details.extraTags = { "x", "y" };
    details.channel = "music";

    ChainTask running;
    DailymotionUploadTask upload(*static_cast<DailymotionServiceInfos*>(service->getServiceInfos()),
                                 service->getToken());
    // Runs the whole chain on the test's own thread, so every request of the chain is in the log
    // when it returns.
    const auto& result = upload.run(details, running);

    const auto log = mock.getLog();
    juce::StringArray lines;
    // The user's name is fetched on its own schedule and could land anywhere between the chain's
    // requests, so it is left out of the order compared.
    for (const auto& entry : log)
        if (entry["path"].toString() != "/user/me")
            lines.add(entry["method"].toString() + " " + entry["path"].toString());
    EXPECT_EQ(lines, juce::StringArray({ "GET /file/upload", "POST /upload", "POST /videos", "POST /video/x7vid" }));
    for (const auto& entry : log)
    {
        if (entry["path"].toString() != "/user/me")
        {
            EXPECT_EQ(entry["auth"].toString(), "OAuth AT9") << entry["path"].toString();
        }
    }
    const auto sent = requestsTo("/upload");
    ASSERT_EQ(sent.size(), 1);
    // The query of the address to post to must survive unchanged. A bare "+" is commonly decoded
    // as a space, which would make this "a b".
    EXPECT_EQ(UploadServiceMock::pairs(sent[0], "query"), juce::StringArray({ "sig=a+b" }));
    ASSERT_EQ(sent[0]["parts"].size(), 1);
    EXPECT_EQ(sent[0]["parts"][0]["name"].toString(), "file");
    EXPECT_EQ(sent[0]["parts"][0]["type"].toString(), "video/*");
    // The mock saves the part it received and logs the path, so the bytes sent can be compared
    // with the file's.
    EXPECT_EQ(juce::File(sent[0]["parts"][0]["saved"].toString()).loadFileAsString(), "not really a video");
    EXPECT_EQ(UploadServiceMock::pairs(requestsTo("/videos")[0], "query"),
              juce::StringArray({ "url=http://127.0.0.1/uploaded/f1" }));
    // The quotes and the "&" in the title must arrive as part of its value and not start a new
    // parameter. The privacy was not set here, and that goes out as private=false.
    EXPECT_EQ(UploadServiceMock::pairs(requestsTo("/video/x7vid")[0], "query"),
              juce::StringArray({ "title=Set \"one\" & more", "description=Live", "tags=a,b,x,y", "private=false",
                                  "channel=music", "published=true", "fields=url,thumbnail_url" }));
    EXPECT_FALSE(result.failed) << result.message;
    EXPECT_EQ(result.links.getAllKeys(), juce::StringArray({ "View" }));
    EXPECT_EQ(result.links["View"], "https://dm.example/video/x7vid");
    EXPECT_EQ(result.thumbnailUrl, mock.url("/thumb.jpg"));
    EXPECT_TRUE(video.getFile().existsAsFile()) << "the recording itself is never removed";

    struct Tags
    {
        juce::StringArray tags, extra;
        const char* joined;
    };
    // The separator depends on the first list alone: no tags with x and y gives "x,y", while the
    // single tag a with no extra tags gives "a,".
    for (const auto& c : { Tags { { "a", "b" }, { "x", "y" }, "a,b,x,y" }, Tags { {}, { "x", "y" }, "x,y" },
                           Tags { { "a" }, {}, "a," } })
    {
        UploadDetails tagged;
        tagged.tags = c.tags;
        tagged.extraTags = c.extra;
        EXPECT_EQ(DailymotionUploadTask::joinTags(tagged), c.joined);
    }
}

TEST_F(DailymotionTest, TheChainEndsAtAFailedStepAndAtAStop)
{
    auto service = makeService();
    service->getToken().setTokens("AT9", "3600", "RT9");
    auto& infos = *static_cast<DailymotionServiceInfos*>(service->getServiceInfos());
    const juce::TemporaryFile video(".mp4");
    {
        // Big enough that the slow server is still reading it when the stop comes.
        juce::FileOutputStream out(video.getFile());
        // 32 blocks of 1 MiB, all zero, make 33,554,432 bytes. The enclosing scope closes the
        // stream, so the file is written out in full before an upload reads it.
        juce::MemoryBlock block(1 << 20, true);
        for (int i = 0; i < 32; ++i)
            out.write(block.getData(), block.getSize());
    }
    DailymotionUploadDetails details;
    details.sourceFile = details.uploadFile = video.getFile().getFullPathName();
    details.title = "Set";

    mock.setMode("fileupload", "error");
    {
        ChainTask running;
        DailymotionUploadTask upload(infos, service->getToken());
        const auto& result = upload.run(details, running);
        EXPECT_TRUE(result.failed);
        EXPECT_EQ(result.message, "no room");
        EXPECT_EQ(result.code, "403");
        // One request and no second try; the server's message and code end up in the result.
        EXPECT_EQ(requestsTo("/file/upload").size(), 1);
        EXPECT_TRUE(requestsTo("/upload").isEmpty()) << "nothing is posted to an empty address";
    }

    // The mock keeps its modes until they are set again, so the failing step has to be put right
    // for the chain to get as far as the slow one.
    mock.setMode("fileupload", "ok");
    mock.setMode("upload", "slow");
    ChainTask running;
    DailymotionUploadTask upload(infos, service->getToken());
    std::atomic<bool> done { false };
    // Plain variables: the worker writes them and the test reads them only after the join. Only
    // done is polled while the worker runs.
    juce::String message;
    bool failed = false;
    std::thread worker([&] {
        const auto& result = upload.run(details, running);
        message = result.message;
        failed = result.failed;
        done = true;
    });
    // Asks for the stop as well, so a test that fails early does not have to sit out the slow
    // upload.
    tarvelion::test::ThreadJoiner joiner(worker, [&] { running.requestStop(); });
    // A stop before this point could end the chain at an earlier step. With the request logged,
    // the stop falls into the sending of the file.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !requestsTo("/upload").isEmpty(); }, 30000));
    running.requestStop();
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return done.load(); }, 30000));
    worker.join();
    EXPECT_TRUE(failed);
    EXPECT_EQ(message, "Upload has been cancelled.");
    EXPECT_TRUE(requestsTo("/videos").isEmpty());
    EXPECT_TRUE(requestsTo("/video/x7vid").isEmpty());
}

TEST_F(DailymotionTest, DetailsFormKeepsTheTagsThatFitAndStartsPublic)
{
    auto service = makeService();
    struct Case
    {
        int maxTags;
        const char* typed;
        const char* kept;
    };
    // The extra tag counts towards the limit: with 3 allowed and "x" taking one place, two remain
    // and "a,b,c" is cut to "a,b". With -1 there is no limit and all five stay.
    for (const auto& c : { Case { 3, "a,b,c", "a,b" }, Case { -1, "a,b,c,d,e", "a,b,c,d,e" } })
    {
        DailymotionUploadDetails details;
        details.maxTags = c.maxTags;
        details.extraTags = { "x" };
        DailymotionUploadDetailsForm form(*service->getServiceInfos(), details, service->getToken());
        auto* tags = findNamedChild<juce::TextEditor>(form, "tags");
        ASSERT_NE(tags, nullptr);
        tags->setText(c.typed, true);
        // The editor reports its change through the message loop, so the details are not filled in
        // yet when setText returns.
        ASSERT_TRUE(
            tarvelion::test::pumpUntil([&] { return details.tags.size() > 0 && details.privacy.isNotEmpty(); }, 30000));
        EXPECT_EQ(tags->getText(), c.kept);
        EXPECT_EQ(details.tags.joinIntoString(","), c.kept);
        EXPECT_EQ(details.privacy, "public");
    }
}

TEST_F(DailymotionTest, AConfirmedUploadEndsWithItsResultInTheEndPool)
{
    // Stored before the manager is initialised and generated just now, so the service starts
    // signed in and the upload needs no login form.
    RemoteSettings::getInstance()->setValue(DailymotionAuthToken::settingId,
                                            makeStoredToken("AT7", "RT7", juce::Time::getCurrentTime()));
    remote_media::initialise(configuration);
    auto* manager = ServiceManager::getInstanceWithoutCreating();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->getPluginNames(), juce::StringArray({ "Dailymotion" }));
    auto service = manager->getService("Dailymotion", true);
    ASSERT_NE(service, nullptr);

    // Confirms the details form as soon as it shows.
    struct Confirmer : juce::Timer
    {
        void timerCallback() override
        {
            // Looks for the form as the content of the modal window. Until that window is up, both
            // casts give null and the next tick tries again.
            auto* window = dynamic_cast<juce::ResizableWindow*>(juce::Component::getCurrentlyModalComponent());
            auto* form = window != nullptr ? dynamic_cast<DailymotionUploadDetailsForm*>(window->getContentComponent())
                                           : nullptr;
            if (form == nullptr)
                return;
            if (auto* ok = findNamedChild<juce::Button>(*form, "Ok"))
            {
                ok->triggerClick();
                stopTimer();
            }
        }
    } confirmer;
    // Started before the upload, because uploadWithProgress shows the form itself and would
    // otherwise wait for a click that nobody makes.
    confirmer.startTimer(20);

    const juce::TemporaryFile video(".mp4");
    ASSERT_TRUE(video.getFile().replaceWithText("video"));
    UploadDetails details;
    details.sourceFile = details.uploadFile = video.getFile().getFullPathName();
    details.title = "Set";
    const auto started = service->uploadWithProgress(details);
    // Says only that the upload got under way; its outcome comes later, with the ended task.
    EXPECT_FALSE(started.failed);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return manager->getEndedTaskCount() == 1; }, 30000));
    auto* dailymotion = dynamic_cast<DailymotionService*>(service.get());
    ASSERT_NE(dailymotion, nullptr);
    const auto query = UploadServiceMock::pairs(requestsTo("/video/x7vid")[0], "query");
    EXPECT_TRUE(query.contains("private=false")) << "the form starts public";
    EXPECT_TRUE(query.contains("channel=music"));
    UploadResultDialog* dialog = nullptr;
    // The task can be counted as ended before its dialog is attached, so the dialog gets a wait of
    // its own.
    ASSERT_TRUE(tarvelion::test::pumpUntil(
        [&] {
            dialog = dynamic_cast<UploadResultDialog*>(manager->getAttachedComponent(dailymotion->getEndedTask()));
            return dialog != nullptr;
        },
        30000));
    const auto links = dialog->createLinkButtons();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0]->getButtonText(), "View");
    EXPECT_EQ(links[0]->getURL().toString(false), "https://dm.example/video/x7vid");
}

TEST_F(DailymotionTest, ARedirectThroughTheManagerCompletesTheOpenLoginForm)
{
    // The browser is an xdg-open first on the PATH that records the page it is given.
    const juce::TemporaryFile stubFolder;
    ASSERT_TRUE(stubFolder.getFile().createDirectory());
    const auto opened = stubFolder.getFile().getChildFile("opened");
    const auto stub = stubFolder.getFile().getChildFile("xdg-open");
    // Writes its first argument, the page's address, to the file without a newline. The "\n" line
    // ending matters: a carriage return after "#!/bin/sh" would become part of the interpreter's
    // name and the script would not start.
    ASSERT_TRUE(stub.replaceWithText("#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.getFullPathName() + "'\n", false,
                                     false, "\n"));
    ASSERT_TRUE(stub.setExecutePermission(true));
    const juce::String path = juce::SystemStats::getEnvironmentVariable("PATH", {});
    ::setenv("PATH", (stubFolder.getFile().getFullPathName() + ":" + path).toRawUTF8(), 1);
    // Puts the old PATH back however the test ends, including the early return of a failed ASSERT;
    // otherwise later tests would keep finding this xdg-open first.
    struct RestorePath
    {
        ~RestorePath() { ::setenv("PATH", path.toRawUTF8(), 1); }
        juce::String path;
    } restore { path };

    remote_media::initialise(configuration);
    auto* manager = ServiceManager::getInstanceWithoutCreating();
    auto service = manager->getService("Dailymotion", true);
    ASSERT_NE(service, nullptr);

    // Once the page has opened, the system hands the program the redirect with the state sent.
    struct Redirector : juce::Timer
    {
        void timerCallback() override
        {
            auto* form = CodeLoginForm::findOpen<DailymotionLoginForm>();
            if (form == nullptr || !opened.existsAsFile())
                return;
            // Each of the form's controls lies whole inside it (Cancel's lower part was cut off).
            for (auto* child : form->getChildren())
                if (child->isVisible() && !form->getLocalBounds().contains(child->getBounds()))
                    outside.add(child->getBounds().toString());
            const juce::String state = getURLParameter(juce::URL(opened.loadFileAsString()), "state");
            // The shell creates the file before printf fills it, so a tick can find it empty. The
            // timer then keeps running and reads it again.
            if (state.isEmpty())
                return;
            stopTimer();
            // A redirect with the wrong state comes first and must leave the attempt and the form
            // open, or the valid one after it could not complete the sign-in.
            refusedFirst = !ServiceManager::getInstanceWithoutCreating()->handleRedirect(
                juce::String("tarvelion://auth/dailymotion/?code=abc&state=x"));
            ServiceManager::getInstanceWithoutCreating()->handleRedirect("tarvelion://auth/dailymotion/?code=abc&state="
                                                                         + juce::URL::addEscapeChars(state, true));
        }
        // A member, because a local struct cannot use the test's own local variables.
        juce::File opened;
        bool refusedFirst = false;
        juce::StringArray outside;
    } redirector;
    redirector.opened = opened;
    redirector.startTimer(20);

    // Returns once the login form is done with, so the redirector has to be running already; its
    // ticks arrive while this call waits.
    EXPECT_TRUE(service->authenticate(true, true));
    EXPECT_TRUE(redirector.refusedFirst);
    EXPECT_TRUE(redirector.outside.isEmpty()) << redirector.outside.joinIntoString(", ");
    const juce::URL page(opened.loadFileAsString());
    EXPECT_EQ(page.toString(false), mock.url("/oauth/authorize"));
    EXPECT_EQ(getURLParameter(page, "scope"), "userinfo manage_videos");
    // The refused redirect asked for no token, so the valid one accounts for the single exchange.
    EXPECT_EQ(requestsTo("/oauth/token").size(), 1);
    EXPECT_EQ(readTokenText(storedDailymotionToken())["access_token"], "AT-abc");
}

TEST_F(DailymotionTest, PkceIsSentWhenTheDeploymentAsksForIt)
{
    // Set before the service is built; the two challenge parameters then follow the usual five.
    configuration.set("DAILYMOTION_PKCE", "true");
    auto service = makeService();
    const juce::URL page = service->getToken().createAuthorisationURL();
    EXPECT_EQ(page.getParameterNames(), juce::StringArray({ "client_id", "redirect_uri", "response_type", "scope",
                                                            "state", "code_challenge", "code_challenge_method" }));
    EXPECT_EQ(getURLParameter(page, "code_challenge_method"), "S256");
    const juce::String challenge = getURLParameter(page, "code_challenge");
    EXPECT_TRUE(service->handleRedirect(juce::URL("tarvelion://auth/dailymotion/?code=abc&state="
                                                  + juce::URL::addEscapeChars(getURLParameter(page, "state"), true))));
    const auto exchanges = requestsTo("/oauth/token");
    ASSERT_EQ(exchanges.size(), 1);
    juce::String verifier;
    for (const auto& line : UploadServiceMock::pairs(exchanges[0], "fields"))
        if (line.startsWith("code_verifier="))
            verifier = line.fromFirstOccurrenceOf("=", false, false);
    // 43 characters is the shortest verifier that PKCE allows.
    EXPECT_EQ(verifier.length(), 43);
    // python3's hashlib makes the challenge of the verifier sent.
    juce::ChildProcess python;
    // Works out S256 independently of the program: the SHA-256 digest is 32 bytes, which base64
    // writes as 44 characters ending in one "=", and 43 are left once that is stripped. print adds
    // a newline, hence the trim below.
    ASSERT_TRUE(python.start(juce::StringArray { "python3", "-c",
                                                 "import base64,hashlib,sys;print(base64.urlsafe_b64encode(hashlib."
                                                 "sha256(sys.argv[1].encode()).digest()).decode().rstrip('='))",
                                                 verifier }));
    EXPECT_EQ(python.readAllProcessOutput().trim(), challenge);
}
