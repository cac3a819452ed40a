/*
 * Tests the Facebook sign-in, the upload waiting behind it, the story upload and the result window
 * against a mock server that runs inside the fixture. The mock serves as both web host and graph
 * host, so a test acts on the service and then reads back the requests the mock logged. Most tests
 * set the token's pageOpener to collect pages instead of showing a browser, then feed
 * catchRedirect an address built from the state in the collected page. Tests that let the real web
 * view run also count its page processes through /proc. Modal forms block their caller, so timers
 * started beforehand press the buttons, and results that arrive later are awaited by pumping the
 * message loop.
 */
#include "platform/windows/WebViewLibraries.h"
#include "sharing/RemoteMedia.h"
#include "sharing/RemoteSettings.h"
#include "sharing/core/PendingSignIn.h"
#include "sharing/facebook/FacebookService.h"
#include "sharing/tests/ServiceMock.h"
#include "sharing/tests/UploadServiceMock.h"
#include "tests/IsolatedRun.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace remote_media;
using sharing_test::UploadServiceMock;

namespace facebook_test
{
// Fills the task argument of FacebookUploadTask::run, so that a test can call the upload directly
// on its own thread and look at the result as soon as it returns.
class StoryTask : public task::Task
{
public:
    StoryTask() : task::Task("Upload") {}
    bool run() override { return true; }
};

// Returns the command's trimmed standard output, or an empty string when it could not be started.
// The exit code is not reported, so a failed command shows up as a mismatch in the caller's
// comparison.
juce::String run(const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut))
        return {};
    // Read before waiting: a child that fills the pipe blocks until someone reads it, so waiting
    // first could use up the whole 30 seconds. The read itself has no time limit.
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish(30000);
    return output.trim();
}

/** The web view's page processes this process started (the framework forks it with a flag). */
int countPageProcesses()
{
    // Walks the top level of /proc. Directories that are not processes have no stat file, so their
    // text is empty, the parent id reads as 0 and they are skipped.
    int count = 0;
    for (const auto& entry :
         juce::RangedDirectoryIterator(juce::File("/proc"), false, "*", juce::File::findDirectories))
    {
        // "pid (name) state ppid ..."
        const auto stat = entry.getFile().getChildFile("stat").loadFileAsString();
        // The process name may itself hold spaces or brackets, so the split starts after the last
        // ")". For "4242 (a b) S 4100 1" the rest is "S 4100 1", which makes fields[0] the state
        // and fields[1] the parent id, 4100.
        const auto fields = juce::StringArray::fromTokens(stat.fromLastOccurrenceOf(")", false, false).trim(), " ", "");
        if (fields[1].getIntValue() != static_cast<int>(getpid()))
            continue;
        juce::MemoryBlock commandLine;
        entry.getFile().getChildFile("cmdline").loadFileAsData(commandLine);
        // The kernel separates the arguments with zero bytes. Left in place, they would end the
        // string after the program's name and the flag would not be found.
        for (size_t i = 0; i < commandLine.getSize(); ++i)
            if (commandLine[i] == 0)
                commandLine[i] = ' ';
        // A child that has ended but has not been reaped has an empty command line, so it drops
        // out of the count even while its /proc entry remains.
        if (commandLine.toString().contains("--juce-gtkwebkitfork-child"))
            ++count;
    }
    return count;
}

// Builds the fragment that a successful login appends to the redirect address. The state is
// escaped so that its own "=" or "&" cannot split the parameters: "nonce=0000" travels as
// "nonce%3D0000".
juce::String fragmentFor(const juce::String& state)
{
    return "#access_token=T&expires_in=3600&state=" + juce::URL::addEscapeChars(state, true);
}
} // namespace facebook_test

// Gives each test a running mock, a signed-out service configuration and an emptied token setting.
// The settings and the pending sign-in live outside the fixture, so SetUp clears them and a test
// does not inherit them from the one before.
class FacebookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mock.isRunning());
        // The store is chosen before getInstance is called below. In a keyring run the memory
        // store stays off, because that run checks what reaches the keyring.
        RemoteSettings::useMemoryStoreForTesting(!sharing_test::inKeyringRun());
        RemoteSettings::getInstance()->setValue(FacebookAuthToken::settingId, {});
        PendingSignIn::cancel("Facebook");
        configuration.set("FACEBOOK_ENABLED", "true");
        configuration.set("FACEBOOK_CLIENTID", "fid");
        // Both hosts point at the mock, so login pages and graph calls land in the same log.
        configuration.set("FACEBOOK_WEBHOST", mock.host());
        configuration.set("FACEBOOK_GRAPHHOST", mock.host());
        configuration.set("FACEBOOK_NAMESPACE", "tarvelion");
        configuration.set("FACEBOOK_SITEURL", "https://tarvelion.example");
    }
    void TearDown() override
    {
        // The services go while the settings that hold their tokens still exist. The store switch
        // is put back last, so the memory store does not stay selected after the test.
        remote_media::shutdown();
        RemoteSettings::deleteInstance();
        RemoteSettings::useMemoryStoreForTesting(false);
    }

    // Reads the token from the settings rather than from the token object, so it shows what was
    // saved. With nothing saved it gives an empty string, which the signed-out checks compare
    // against.
    juce::String stored() const
    {
        return readTokenText(RemoteSettings::getInstance()->getValue(FacebookAuthToken::settingId))["access_token"];
    }

    // Matches the path exactly and keeps the order of the log, which callers rely on when they
    // take the first or last entry. The log grows through the whole test, so counts include
    // earlier uploads and sign-ins.
    juce::Array<juce::var> requestsTo(const juce::String& path) const
    {
        juce::Array<juce::var> found;
        for (const auto& entry : mock.getLog())
            if (entry["path"].toString() == path)
                found.add(entry);
        return found;
    }

    // Declared first, so JUCE is initialised before the mock is built and shut down after the mock
    // and the configuration are gone.
    const juce::ScopedJuceInitialiser_GUI gui;
    UploadServiceMock mock;
    juce::StringPairArray configuration { true };
};

// Covers both sides of the state check: addresses from outside and redirects with a missing or
// foreign state leave the token empty, and the redirect with the state from the opened page fills
// it.
TEST_F(FacebookTest, OnlyTheBrowsersOwnRedirectWithItsStateSignsIn)
{
    core::Ref<FacebookService> service(new FacebookService(configuration));
    auto& token = service->getToken();
    juce::Array<juce::URL> pages;
    // Collects the page instead of showing a browser, which lets the test read the state it has to
    // send back.
    token.pageOpener = [&](const juce::URL& page) { pages.add(page); };

    // Addresses handed to the program from outside never carry a token in.
    remote_media::initialise(configuration);
    for (const char* address :
         { "dummy://auth/facebook/?access_token=T&expires_in=3600",
           "tarvelion://auth/facebook/?access_token=T&expires_in=3600", "tarvelion://auth/facebook/?code=abc" })
    {
        EXPECT_FALSE(service->handleRedirect(juce::URL(address))) << address;
        EXPECT_FALSE(ServiceManager::getInstanceWithoutCreating()->handleRedirect(juce::String(address))) << address;
    }
    EXPECT_TRUE(token.isEmpty());

    token.openAuthorisationPage();
    ASSERT_EQ(pages.size(), 1);
    const auto& page = pages[0];
    EXPECT_EQ(page.toString(false), mock.url("/dialog/oauth"));
    EXPECT_EQ(page.getParameterNames(),
              juce::StringArray({ "client_id", "redirect_uri", "scope", "response_type", "state" }));
    EXPECT_EQ(getURLParameter(page, "response_type"), "token");
    EXPECT_EQ(getURLParameter(page, "scope"), "publish_actions,email");
    const juce::String redirect = getURLParameter(page, "redirect_uri");
    EXPECT_EQ(redirect, mock.url("/connect/login_success.html"));
    // This value exists just in the page that was opened, so a redirect can carry it only if it
    // answers this sign-in.
    const juce::String state = getURLParameter(page, "state");

    // catchRedirect returns true for refused addresses too, so its result says nothing about being
    // signed in. The checks on the token and the stored text do that.
    EXPECT_TRUE(token.catchRedirect(mock.url("/dialog/oauth?x=1")));
    EXPECT_TRUE(token.catchRedirect(redirect)) << "no fragment: nothing";
    EXPECT_TRUE(token.catchRedirect(redirect + facebook_test::fragmentFor("nonce=0000")));
    EXPECT_TRUE(token.isEmpty()) << "a wrong state leaves the service signed out";
    EXPECT_EQ(stored(), "");

    // The same state still works after the refused attempts above, so a wrong redirect does not
    // use up the sign-in.
    EXPECT_TRUE(token.catchRedirect(redirect + facebook_test::fragmentFor(state)));
    EXPECT_EQ(token.getAccessToken(false), "T");
    EXPECT_EQ(token.getExpiresIn(), 3600);
    const auto fields = readTokenText(RemoteSettings::getInstance()->getValue(FacebookAuthToken::settingId));
    EXPECT_EQ(fields["access_token"], "T");
    EXPECT_EQ(fields["expires"], "3600");
    // The user name is not there yet when catchRedirect returns. The message loop has to run until
    // it arrives, here for up to 30 seconds.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return token.getUserName() == "Ada"; }, 30000));
    EXPECT_EQ(token.getUserProperty("email"), "ada@example.org");
}

TEST_F(FacebookTest, TheWebViewSignsInFromTheLoginPagesRedirectWithItsOwnStateOnlyAndEndsWithItsWindow)
{
    // The login page sends the web view on to the redirect address with a token; only the state
    // this sign-in sent lets the token in. However the window goes (the redirect, its close button,
    // the service's end while it shows), the browser and its page process go after it.
    enum class Ending
    {
        ownState,
        otherState,
        closedWhileLoading,
        serviceEndsWhileShowing
    };
    std::vector<Ending> endings { Ending::ownState, Ending::otherState, Ending::closedWhileLoading,
                                  Ending::serviceEndsWhileShowing };
    // The keyring run repeats the successful ending alone, the one that leaves a token to look up.
    if (sharing_test::inKeyringRun())
        endings = { Ending::ownState };
    for (const auto ending : endings)
    {
        // A failure prints the ending as a number: 0 is ownState, 1 otherState, 2
        // closedWhileLoading and 3 serviceEndsWhileShowing.
        SCOPED_TRACE(static_cast<int>(ending));
        // The mock's log is shared by the rounds, so each round compares with its own starting
        // count: the third starts at 2 and expects 3.
        const int loginPages = requestsTo("/dialog/oauth").size();
        // The ownState round leaves "T" in the settings. Without this reset the next round would
        // find it and its check for an empty store would fail.
        RemoteSettings::getInstance()->setValue(FacebookAuthToken::settingId, {});
        const bool redirects = ending == Ending::ownState || ending == Ending::otherState;
        // Tells the mock's login page what to do: redirect with the state it was sent, redirect
        // with another one, or stay put. Both endings that do not redirect need "stay", so that
        // the window is still open when they act.
        mock.setMode("login", ending == Ending::otherState ? "otherstate" : redirects ? "own" : "stay");
        {
            // The service lives in this inner block so that it ends at the closing brace, which is
            // the very event serviceEndsWhileShowing tests. The wait for the processes to go comes
            // after it.
            core::Ref<FacebookService> service(new FacebookService(configuration));
            auto& token = service->getToken();
            token.openAuthorisationPage();
            EXPECT_TRUE(token.isBrowserShowing());
            // Waiting for exactly one process works because the previous round did not finish
            // until the count was back at 0.
            ASSERT_TRUE(tarvelion::test::pumpUntil([] { return facebook_test::countPageProcesses() == 1; }, 30000));
            if (redirects)
                // The window closes once the web view reaches the redirect address.
                ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !token.isBrowserShowing(); }, 60000));
            else
                ASSERT_TRUE(tarvelion::test::pumpUntil(
                    [&] { return requestsTo("/dialog/oauth").size() == loginPages + 1; }, 60000));
            EXPECT_EQ(requestsTo("/dialog/oauth").size(), loginPages + 1);
            if (ending == Ending::closedWhileLoading)
                token.browserClosed();
            // By now the redirect or browserClosed has closed the window in the other three
            // rounds, so it may still show in serviceEndsWhileShowing alone.
            EXPECT_EQ(token.isBrowserShowing(), ending == Ending::serviceEndsWhileShowing);
            if (ending == Ending::ownState)
            {
                EXPECT_EQ(token.getAccessToken(false), "T");
                EXPECT_EQ(token.getExpiresIn(), 3600);
                EXPECT_EQ(stored(), "T");
                EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return token.getUserName() == "Ada"; }, 30000));
                if (sharing_test::inKeyringRun())
                {
                    // The lookup runs as a separate program, so it proves that the token left this
                    // process and reached the keyring, which stored() alone cannot show.
                    const auto lookup =
                        sharing_test::runCommand("secret-tool lookup application tarvelion key FacebookAuthToken");
                    EXPECT_EQ(lookup.exitCode, 0);
                    const auto document = juce::parseXML(lookup.output);
                    ASSERT_NE(document, nullptr);
                    EXPECT_EQ(document->getTagName(), "FacebookAuth");
                    // Compared, not printed: this run's output is read back.
                    EXPECT_TRUE(readTokenText(lookup.output)["access_token"] == "T");
                }
            }
            else
            {
                EXPECT_TRUE(token.isEmpty()) << "a wrong state leaves the service signed out";
                EXPECT_EQ(stored(), "");
            }
        }
        // The browser and its page process end some time after the service, with the message loop
        // running, hence the wait. The counts in the failure message are taken again after the
        // timeout.
        EXPECT_TRUE(tarvelion::test::pumpUntil(
            [] { return FacebookWebBrowser::countRetiring() == 0 && facebook_test::countPageProcesses() == 0; }, 30000))
            << FacebookWebBrowser::countRetiring() << " browsers, " << facebook_test::countPageProcesses()
            << " page processes left";
    }
}

// Runs the web view test once more with a keyring present, where inKeyringRun switches the fixture
// to the real store. The string is that test's suite and name, so renaming the test means changing
// it here too.
TEST(FacebookKeyring, TheWebViewsSignInIsStoredInTheKeyring)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display for the web view";
    sharing_test::expectPassesWithAKeyring(
        "FacebookTest.TheWebViewSignsInFromTheLoginPagesRedirectWithItsOwnStateOnlyAndEndsWithItsWindow");
}

// The body shuts down JUCE's global objects, which later tests in the same process would still
// need, so it works in an isolated run. When rerunIsolated returns true, this process has nothing
// more to do.
TEST_F(FacebookTest, TheWebViewsLibrariesStayLoadedAfterTheToolkitShutsDown)
{
    // The framework opens WebKitGTK in this process for a browser and closes it when the GUI shuts
    // down, while threads its initialisers started still run its code: it must stay mapped.
    if (tarvelion::test::rerunIsolated(tarvelion::test::Isolation {}))
        return;
    core::Ref<FacebookService> service(new FacebookService(configuration));
    {
        FacebookWebBrowser browser(service->getToken());
        // Shows that creating the browser did load the library. A failure here means it was never
        // opened, while a failure of the last check means it was unloaded.
        ASSERT_TRUE(platform::isLibraryLoaded("libwebkit2gtk-4.0.so"));
    }
    // Releases the service before the global objects go, so its end does not depend on anything
    // deleteAll removes.
    service = nullptr;
    juce::DeletedAtShutdown::deleteAll(); // what the GUI's shutdown does
    EXPECT_TRUE(platform::isLibraryLoaded("libwebkit2gtk-4.0.so"));
}

// Follows one waiting upload through both ways out: a completed sign-in, which opens its details
// form, and a closed browser, which drops it so that a later sign-in opens nothing.
TEST_F(FacebookTest, ClosingTheBrowserEndsTheWaitingUpload)
{
    core::Ref<FacebookService> service(new FacebookService(configuration));
    auto& token = service->getToken();
    juce::Array<juce::URL> pages;
    token.pageOpener = [&](const juce::URL& page) { pages.add(page); };
    UploadDetails details;
    details.title = "Set";
    // With no token, upload opens the sign-in page and returns failed at once, while the upload
    // stays behind as waiting.
    EXPECT_TRUE(service->upload(details).failed) << "the sign-in does not block";
    EXPECT_TRUE(service->isUploadWaiting());
    ASSERT_EQ(pages.size(), 1);
    // A sign-in completed meanwhile opens the waiting upload's details form by itself.
    struct Canceller : juce::Timer
    {
        void timerCallback() override
        {
            // The casts turn a missing or different modal component into null, so ticks before the
            // form appears do nothing.
            auto* window = dynamic_cast<juce::ResizableWindow*>(juce::Component::getCurrentlyModalComponent());
            auto* form =
                window != nullptr ? dynamic_cast<FacebookUploadDetailsForm*>(window->getContentComponent()) : nullptr;
            if (form == nullptr)
                return;
            for (auto* child : form->getChildren())
                if (child->getName() == "Cancel")
                    if (auto* button = dynamic_cast<juce::Button*>(child))
                        button->triggerClick();
            // Records that the form was up, not that it has closed: triggerClick posts the click,
            // which is handled after this callback. The test therefore waits separately for the
            // modal component to go.
            sawForm = true;
        }
        bool sawForm = false;
    } canceller;
    // Started before the redirect, since the form is modal and something has to press its button
    // once it opens.
    canceller.startTimer(20);
    token.catchRedirect(getURLParameter(pages[0], "redirect_uri")
                        + facebook_test::fragmentFor(getURLParameter(pages[0], "state")));
    EXPECT_FALSE(service->isUploadWaiting());
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return canceller.sawForm; }, 30000));
    canceller.stopTimer();
    tarvelion::test::pumpUntil([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 30000);

    // Signed out again, an upload waits; closing the browser ends it.
    token.signOut();
    EXPECT_TRUE(service->upload(details).failed);
    EXPECT_TRUE(service->isUploadWaiting());
    ASSERT_EQ(pages.size(), 2);
    // Ends the waiting upload and the pending sign-in together, and both are checked.
    token.browserClosed();
    EXPECT_FALSE(service->isUploadWaiting());
    EXPECT_FALSE(PendingSignIn::isPending("Facebook"));

    // A later sign-in opens no details form.
    token.openAuthorisationPage();
    // This is the third page opened. Its state is taken afresh because it belongs to the newest
    // sign-in.
    const juce::String state = getURLParameter(pages.getLast(), "state");
    token.catchRedirect(getURLParameter(pages.getLast(), "redirect_uri") + facebook_test::fragmentFor(state));
    EXPECT_EQ(token.getAccessToken(false), "T");
    // Still true from the first form, so it has to be cleared before it can show that no second
    // form came.
    canceller.sawForm = false;
    canceller.startTimer(20);
    // An absence cannot be waited for, so the loop runs for a fixed time: 300 ms at a 20 ms
    // interval gives the timer about fifteen chances to see a form.
    tarvelion::test::pump(300);
    EXPECT_FALSE(canceller.sawForm);
    EXPECT_FALSE(service->isUploadWaiting());
}

TEST_F(FacebookTest, TheStoryIsWellFormedJsonWithTheStagedPicture)
{
    core::Ref<FacebookService> service(new FacebookService(configuration));
    // Sets the token directly, which spares this test the sign-in.
    service->getToken().setTokens("FT1", "3600");
    auto& infos = *static_cast<FacebookServiceInfos*>(service->getServiceInfos());
    FacebookUploadDetails details;
    // Pasted unescaped into the story, this title would close its string and open a second "og"
    // object with a key "x". The checks below expect the exact title back and no such key.
    details.title = R"(Night "set"} ,"og":{"x)";
    details.description = "Mixed live";
    // Larger than what should be sent: 2000x1500 arrives as 500x375, a quarter of each side with
    // the 4:3 shape kept.
    details.artwork = juce::Image(juce::Image::RGB, 2000, 1500, true);
    // Two tracks give the story's description "(2 tracks)". The description set above is not what
    // the story carries.
    details.trackList.add({ "A", "One", 0, {} });
    details.trackList.add({ "B", "Two", 1000, {} });

    {
        // The block ends the upload task before the test checks that its temporary picture is
        // gone.
        facebook_test::StoryTask running;
        FacebookUploadTask upload(infos, service->getToken());
        const auto& result = upload.run(details, running);
        EXPECT_FALSE(result.failed) << result.message;
        EXPECT_EQ(result.links["View"], mock.url("/st1"));
        EXPECT_TRUE(result.image.isValid());
    }
    const auto staging = requestsTo("/v2.1/me/staging_resources");
    ASSERT_EQ(staging.size(), 1);
    EXPECT_EQ(UploadServiceMock::pairs(staging[0], "fields"), juce::StringArray({ "access_token=FT1" }));
    ASSERT_EQ(staging[0]["parts"].size(), 1);
    EXPECT_EQ(staging[0]["parts"][0]["name"].toString(), "artwork_data");
    // Asks ImageMagick about the bytes the mock saved, so format and size are judged from what was
    // really sent. If the tool cannot start, run returns an empty string and the comparison fails.
    EXPECT_EQ(facebook_test::run({ "identify", "-format", "%m %wx%h", staging[0]["parts"][0]["saved"].toString() }),
              "PNG 500x375");
    EXPECT_FALSE(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile(staging[0]["parts"][0]["filename"].toString())
                     .exists())
        << "the staged picture's file goes";

    const auto stories = requestsTo("/v2.1/me/tarvelion:mix");
    ASSERT_EQ(stories.size(), 1);
    juce::StringArray names;
    // Cuts at the first "=", since a value may contain more of them. The comparison that follows
    // fixes the order of the fields as well as their names.
    for (const auto& line : UploadServiceMock::pairs(stories[0], "fields"))
        names.add(line.upToFirstOccurrenceOf("=", false, false));
    EXPECT_EQ(names,
              juce::StringArray({ "access_token", "format", "method", "playlist", "message", "fb:explicitly_shared" }));
    // The mock hands the playlist field back parsed, so text that is not valid JSON would not come
    // back as an object and the test would stop at the next line.
    const auto story = stories[0]["playlist"];
    ASSERT_TRUE(story.isObject()) << "python3's json reads the story";
    EXPECT_EQ(story["fb"]["explicitly_shared"].toString(), "true");
    const auto og = story["og"];
    EXPECT_EQ(og["title"].toString(), details.title);
    EXPECT_EQ(og["description"].toString(), "(2 tracks)");
    EXPECT_EQ(og["type"].toString(), "tarvelion:playlist");
    EXPECT_EQ(og["url"].toString(), "https://tarvelion.example");
    EXPECT_EQ(og["image"]["url"].toString(), "fbstaging://graph.example/staged/77");
    EXPECT_FALSE(og.hasProperty("x"));

    // An answer without an id made no story.
    mock.setMode("story", "noid");
    // Without a picture the second upload must skip staging. The staging count therefore stays at
    // the 1 left by the first upload, and the newest story has no image.
    details.artwork = {};
    facebook_test::StoryTask running;
    FacebookUploadTask upload(infos, service->getToken());
    const auto& result = upload.run(details, running);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.message, "Upload failled");
    EXPECT_EQ(requestsTo("/v2.1/me/staging_resources").size(), 1) << "no picture, no staging";
    EXPECT_FALSE(requestsTo("/v2.1/me/tarvelion:mix").getLast()["playlist"]["og"].hasProperty("image"));
}

TEST_F(FacebookTest, TheResultWindowBelongsToTheEndPool)
{
    // Saved before the services are initialised, so the upload starts signed in and goes to the
    // details form instead of a login page. The generation time is now, which makes the token a
    // fresh one.
    RemoteSettings::getInstance()->setValue(FacebookAuthToken::settingId, makeTokenText("FacebookAuth", [] {
                                                juce::StringPairArray fields;
                                                fields.set("access_token", "FT2");
                                                fields.set("expires", "3600");
                                                fields.set("generationTime",
                                                           juce::String(juce::Time::currentTimeMillis()));
                                                return fields;
                                            }()));
    remote_media::initialise(configuration);
    auto* manager = ServiceManager::getInstanceWithoutCreating();
    auto service = manager->getService("Facebook", true);
    ASSERT_NE(service, nullptr);

    // Confirms the details form, then closes the result window, as a user would.
    struct User : juce::Timer
    {
        void timerCallback() override
        {
            auto* modal = juce::Component::getCurrentlyModalComponent();
            // The result dialog is looked for first, and one whose window does not exist yet is
            // left for a later tick.
            if (auto* result = dynamic_cast<UploadResultDialog*>(modal); result != nullptr && result->getWindow())
            {
                result->getWindow()->closeButtonPressed();
                closedResult = true;
                return;
            }
            auto* window = dynamic_cast<juce::ResizableWindow*>(modal);
            if (window == nullptr)
                return;
            if (auto* form = dynamic_cast<FacebookUploadDetailsForm*>(window->getContentComponent()))
            {
                // The button is found by its component name, so renaming "Ok" in the form would
                // leave the form open and the upload stuck behind it.
                for (auto* child : form->getChildren())
                    if (child->getName() == "Ok")
                        if (auto* button = dynamic_cast<juce::Button*>(child))
                            button->triggerClick();
            }
        }
        bool closedResult = false;
    } user;
    // Must be ticking before the upload starts, because nothing else confirms the modal details
    // form.
    user.startTimer(20);

    UploadDetails details;
    details.title = "Set";
    EXPECT_FALSE(service->uploadWithProgress(details).failed);
    auto* facebook = dynamic_cast<FacebookService*>(service.get());
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return user.closedResult; }, 30000));
    // The window has been closed by now but not deleted: the manager still holds it, attached to
    // the ended task.
    auto* attached = manager->getAttachedComponent(facebook->getEndedTask());
    ASSERT_NE(dynamic_cast<UploadResultDialog*>(attached), nullptr) << "the end pool deletes it";
    EXPECT_FALSE(facebook->getResult().failed);
    // Drops the test's reference before TearDown shuts the services down.
    service = nullptr;
    // The shut-down's end pool deletes the window; the leak detector holds the test to it.
}

// Logging out inside the form has to clear the token, open one page that leads from logout to a
// new sign-in, and keep the upload waiting for it.
TEST_F(FacebookTest, LogoutFromTheFormOpensTheLogoutPageThenTheSignIn)
{
    core::Ref<FacebookService> service(new FacebookService(configuration));
    auto& token = service->getToken();
    // A token is needed here: signed out, upload would go straight to the sign-in page and show no
    // form with a Logout button.
    token.setTokens("OLD", "3600");
    juce::Array<juce::URL> pages;
    token.pageOpener = [&](const juce::URL& page) { pages.add(page); };
    struct LogoutClicker : juce::Timer
    {
        void timerCallback() override
        {
            auto* window = dynamic_cast<juce::ResizableWindow*>(juce::Component::getCurrentlyModalComponent());
            if (auto* form = window != nullptr ? dynamic_cast<FacebookUploadDetailsForm*>(window->getContentComponent())
                                               : nullptr)
                for (auto* child : form->getChildren())
                    if (child->getName() == "Logout")
                        if (auto* button = dynamic_cast<juce::Button*>(child))
                        {
                            button->triggerClick();
                            // Stops after the first click, so a later tick cannot press Logout
                            // again while the form is closing.
                            stopTimer();
                        }
        }
    } clicker;
    clicker.startTimer(20);
    UploadDetails details;
    details.title = "Set";
    EXPECT_TRUE(service->upload(details).failed);
    EXPECT_TRUE(token.isEmpty());
    EXPECT_EQ(readTokenText(RemoteSettings::getInstance()->getValue(FacebookAuthToken::settingId))["access_token"], "");
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].toString(false), mock.url("/logout.php"));
    EXPECT_EQ(pages[0].getParameterNames(), juce::StringArray({ "access_token", "next" }));
    // The page still carries the old token although the token object is already empty, so the
    // address has to be built from the value held before the logout cleared it.
    EXPECT_EQ(getURLParameter(pages[0], "access_token"), "OLD");
    // The sign-in address travels whole inside one parameter. Its own query has to be escaped
    // there, or response_type would turn up among the outer page's names, which are exactly two.
    const juce::URL next(getURLParameter(pages[0], "next"));
    EXPECT_EQ(next.toString(false), mock.url("/dialog/oauth"));
    EXPECT_EQ(getURLParameter(next, "response_type"), "token");
    EXPECT_TRUE(service->isUploadWaiting()) << "the upload waits for the new sign-in";
    token.browserClosed();
    EXPECT_FALSE(service->isUploadWaiting());
    // The waiting upload lets go of the service through a posted call: taken here, so that the
    // service and its token's thread end while the message loop still runs.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return service->getReferenceCount() == 1; }, 30000));
    // With the count at 1 this is the last reference, so the service is destroyed on this line,
    // before the fixture is torn down.
    service = nullptr;
}
