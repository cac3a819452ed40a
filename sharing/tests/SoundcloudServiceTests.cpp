/*
 * Runs the SoundCloud service against a local mock server and checks both sides of the traffic:
 * what the service sends, read back from the mock's log, and what it keeps, such as the stored
 * token, the upload result and the listed items. The fixture points the service's web and API
 * hosts at the mock and sets up settings and token storage before a test, then takes them down in
 * reverse. Tests that need a user first finish a sign-in through a faked browser redirect. Network
 * work and form events partly arrive through the message loop, so tests pump it until a condition
 * holds before they check anything.
 */
#include "platform/files/ExclusiveFiles.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsManager.h"
#include "sharing/RemoteMedia.h"
#include "sharing/RemoteSettings.h"
#include "sharing/WebRequests.h"
#include "sharing/soundcloud/SoundcloudService.h"
#include "sharing/tests/ServiceMock.h"
#include "tests/MessageLoop.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>

using namespace remote_media;
using sharing_test::ServiceMock;

namespace
{
/** An xdg-open first on PATH that writes the address it was given into a file. */
class BrowserStub
{
public:
    // Makes a folder with a random name, puts an executable xdg-open in it and sets that folder
    // first on PATH, so a browser launch that looks xdg-open up there runs this script. It must
    // exist before the code under test opens a page.
    BrowserStub()
    {
        folder =
            juce::File::getSpecialLocation(juce::File::tempDirectory)
                .getChildFile("browser-stub-" + juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()));
        folder.createDirectory();
        const auto script = folder.getChildFile("xdg-open");
        // The script appends with >>, so a second opening adds a line and does not hide the first.
        // The text is written without a Unicode header and with plain "\n" line ends, because the
        // system must find "#!/bin/sh" as the exact first line.
        script.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened().getFullPathName() + "'\n", false,
                               false, "\n");
        // Without the execute bit the PATH lookup would pass over this file and could find a real
        // xdg-open further along.
        script.setExecutePermission(true);
        const char* path = std::getenv("PATH");
        // The value is copied at once, since the pointer from getenv may no longer be valid after
        // setenv changes PATH.
        oldPath = path != nullptr ? path : "";
        ::setenv("PATH", (folder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }
    // PATH goes back first, so it no longer names the folder when that is deleted.
    ~BrowserStub()
    {
        ::setenv("PATH", oldPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }
    // This file appears with the first opening. Until then it loads as an empty string, so
    // addresses() gives an empty list and can be polled.
    juce::File opened() const { return folder.getChildFile("opened"); }
    /** The addresses opened so far. */
    juce::StringArray addresses() const
    {
        juce::StringArray lines = juce::StringArray::fromLines(opened().loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

private:
    juce::File folder;
    juce::String oldPath;
};

// The state holds "&" and "=" itself, as in "...&nonce=...", so it is escaped as a parameter.
// Unescaped, it would split into two parameters and the service would read only the part before
// "&nonce=".
juce::URL redirectURL(const juce::String& subPath, const juce::String& code, const juce::String& state)
{
    return juce::URL("tarvelion://auth/" + subPath + "?code=" + code
                     + "&state=" + juce::URL::addEscapeChars(state, true));
}
} // namespace

// Holds what a test needs around the service: the message loop, the mock server and the settings.
// Services are made by the tests, through remote_media::initialise() and the manager or directly
// through makeService().
class SoundcloudTest : public ::testing::Test
{
protected:
    // A fatal failure here skips the test body, but TearDown still runs, so TearDown must cope
    // with a settings manager that was not yet made.
    void SetUp() override
    {
        ASSERT_GT(mock.port, 0);
        settingsManager = std::make_unique<settings::SettingsManager>();
        tarvelion_program::getTestProgramServices().setSettings(settingsManager.get());
        RemoteSettings::useMemoryStoreForTesting(true);
    }
    // The order matters: the module ends while its settings are still in place, and the program
    // services let go of the settings pointer before the object behind it is destroyed.
    void TearDown() override
    {
        remote_media::shutdown();
        RemoteSettings::useMemoryStoreForTesting(false);
        tarvelion_program::getTestProgramServices().setSettings(nullptr);
        settingsManager.reset();
    }

    // Gives a complete working configuration that tests then change for their own case. The client
    // secret is left out unless asked for, so most sign-ins here rest on the proof key alone.
    juce::StringPairArray configuration(bool withSecret = false) const
    {
        // The flag makes key lookup ignore case.
        juce::StringPairArray values(true);
        values.set("SOUNDCLOUD_ENABLED", "true");
        values.set("SOUNDCLOUD_CLIENTID", "cid");
        if (withSecret)
            values.set("SOUNDCLOUD_CLIENTSECRET", "deployment-secret");
        for (const char* host : { "SOUNDCLOUD_WEBHOST", "SOUNDCLOUD_APIHOST", "SOUNDCLOUD_APIV2HOST" })
            values.set(host, mock.base());
        // This name is only compared as text in the requests. The tests make the redirect
        // themselves with redirectURL().
        values.set("OAUTH_REDIRECTHOST", "redirect.example");
        return values;
    }
    core::Ref<SoundcloudService> makeService() const
    {
        return core::Ref<SoundcloudService>(new SoundcloudService(configuration()));
    }
    // Reads the token back from the settings and not from the service, so it proves that the token
    // was saved.
    juce::String storedToken() const
    {
        return readTokenText(RemoteSettings::getInstance()->getValue(RemoteSettings::soundcloudToken))["access_token"];
    }
    /** Signs the service's token in through a redirect, as a browser would end the sign-in. */
    void signIn(SoundcloudService& service)
    {
        // Making the address also starts a pending attempt, without opening a browser. The
        // redirect must carry the state from this very address, or handleRedirect() refuses it.
        const auto page = service.getToken().makeAuthorisationURL();
        const juce::String state = page.getParameterValues()[page.getParameterNames().indexOf("state")];
        ASSERT_TRUE(service.handleRedirect(redirectURL("soundcloud/", "abc", state)));
        // The user id comes from a request that ends after the redirect is taken. Clearing the log
        // before it arrives could leave that request among the ones a test counts.
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return service.getToken().getUserId() == "42"; }, 30000));
        mock.clearLog();
    }

    // Declared first so that it is built before the other members and destroyed after them: the
    // message loop outlives the mock and the settings.
    const juce::ScopedJuceInitialiser_GUI gui;
    ServiceMock mock;
    std::unique_ptr<settings::SettingsManager> settingsManager;
};

TEST_F(SoundcloudTest, IsOfferedOnlyWhenItsHostsAreConfigured)
{
    remote_media::initialise(configuration());
    EXPECT_EQ(ServiceManager::getInstanceWithoutCreating()->getPluginNames(), juce::StringArray { "SoundCloud" });
    // Each round starts from a full configuration and removes one key, which shows that every one
    // of the four is needed by itself. The manager is fetched again after each start, because a
    // new start may replace it.
    for (const char* key : { "SOUNDCLOUD_WEBHOST", "SOUNDCLOUD_APIHOST", "SOUNDCLOUD_APIV2HOST", "OAUTH_REDIRECTHOST" })
    {
        auto values = configuration();
        values.remove(key);
        remote_media::initialise(values);
        EXPECT_EQ(ServiceManager::getInstanceWithoutCreating()->getNumPlugins(), 0) << key;
    }
}

// Checks how a configured host becomes an address: plain http is raised to https, a missing scheme
// is added, and a trailing slash is not doubled.
TEST_F(SoundcloudTest, HostAddressesAreHttpsExceptOnThisComputer)
{
    struct Case
    {
        const char* host;
        const char* address;
    };
    const Case cases[] = {
        { "redirect.example", "https://redirect.example/soundcloud/" },
        { "http://redirect.example", "https://redirect.example/soundcloud/" },
        { "https://redirect.example/", "https://redirect.example/soundcloud/" },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/soundcloud/" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(makeHostURL(c.host, "/soundcloud/").toString(true), c.address) << c.host;
    auto values = configuration();
    values.set("OAUTH_REDIRECTHOST", "http://redirect.example");
    SoundcloudServiceInfos infos(values);
    // The closing "?" belongs to the redirect address. The authorisation page and the token
    // request must both send this exact text, as the sign-in test checks.
    EXPECT_EQ(infos.redirectUri, "https://redirect.example/soundcloud/?");
}

// Follows one sign-in from the opened page to the stored token, with wrong redirects tried at each
// stage. The order is part of the test: refusals come while the attempt is pending, then the right
// redirect, then the same one again, then an expired one, and last a new service that starts from
// the stored token.
TEST_F(SoundcloudTest, SignInTakesOnlyThePendingAttemptsRedirectOnceWithItsProofKey)
{
    BrowserStub browser;
    remote_media::initialise(configuration());
    auto* manager = ServiceManager::getInstanceWithoutCreating();
    auto service = manager->getService("SoundCloud", false);
    ASSERT_NE(service, nullptr);
    auto* soundcloud = dynamic_cast<SoundcloudService*>(service.get());
    ASSERT_NE(soundcloud, nullptr);

    // No sign-in pending: nothing is taken.
    EXPECT_FALSE(manager->handleRedirect(redirectURL("soundcloud/", "abc", makeApplicationState()).toString(true)));

    soundcloud->getToken().openAuthorisationPage();
    // The browser stub is a separate process, so its file may appear some time after the call
    // above returns.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return browser.addresses().size() == 1; }, 30000));
    const juce::String page = browser.addresses()[0];
    ASSERT_TRUE(page.startsWith(mock.base() + "/connect?")) << page;
    readURL(juce::URL(page), false); // the browser's visit, which the mock reads with parse_qsl
    const auto visits = mock.requests("/connect", "GET");
    ASSERT_EQ(visits.size(), 1);
    const auto query = ServiceMock::pairs(visits[0], "query");
    // The key lists are compared in order, so a reordered, extra or missing parameter fails here
    // too.
    EXPECT_EQ(query.getAllKeys(), juce::StringArray({ "client_id", "redirect_uri", "response_type", "scope", "state",
                                                      "code_challenge", "code_challenge_method" }));
    EXPECT_EQ(query["client_id"], "cid");
    EXPECT_EQ(query["redirect_uri"], "https://redirect.example/soundcloud/?");
    EXPECT_EQ(query["response_type"], "code");
    EXPECT_EQ(query["scope"], "non-expiring");
    EXPECT_EQ(query["code_challenge_method"], "S256");
    const juce::String state = query["state"];
    // The state is the application's own text, then "&nonce=", then 32 lowercase hex digits, which
    // is 128 bits. The nonce is what tells one attempt from another.
    const juce::String statePrefix = makeApplicationState() + "&nonce=";
    ASSERT_TRUE(state.startsWith(statePrefix)) << state;
    EXPECT_EQ(state.length() - statePrefix.length(), 32);
    EXPECT_TRUE(state.substring(statePrefix.length()).containsOnly("0123456789abcdef"));

    // Another service's path, another state, no state, no code: refused, no token request.
    EXPECT_FALSE(manager->handleRedirect(redirectURL("youtube/", "abc", state).toString(true)));
    // One character too many is enough for a refusal: the state must match whole, not just from
    // its start.
    EXPECT_FALSE(soundcloud->handleRedirect(redirectURL("soundcloud/", "abc", state + "0")));
    EXPECT_FALSE(soundcloud->handleRedirect(juce::URL("tarvelion://auth/soundcloud/?code=abc")));
    EXPECT_FALSE(soundcloud->handleRedirect(redirectURL("soundcloud/", "", state)));
    EXPECT_FALSE(soundcloud->handleRedirect(juce::URL("tarvelion://other/soundcloud/?code=abc&state=" + state)));
    // The refusals also leave the attempt pending, since the correct redirect below is still
    // accepted. A wrong redirect must not be able to end a user's sign-in.
    EXPECT_TRUE(mock.requests("/oauth2/token").isEmpty());

    // The pending attempt's redirect, handed to the manager as the second instance hands it.
    EXPECT_TRUE(manager->handleRedirect(redirectURL("soundcloud/", "abc", state).toString(true)));
    // The log is read without pumping, so the token exchange must be finished by the time
    // handleRedirect() returns.
    const auto exchanges = mock.requests("/oauth2/token", "POST");
    ASSERT_EQ(exchanges.size(), 1);
    const auto fields = ServiceMock::pairs(exchanges[0], "fields");
    EXPECT_EQ(fields.getAllKeys(),
              juce::StringArray({ "code", "client_id", "redirect_uri", "grant_type", "code_verifier" }));
    EXPECT_EQ(fields["code"], "abc");
    EXPECT_EQ(fields["grant_type"], "authorization_code");
    EXPECT_EQ(fields["redirect_uri"], "https://redirect.example/soundcloud/?");
    // The mock hashes the verifier it received, and the result must equal the challenge sent with
    // the page. This ties the token request to the attempt that opened the browser.
    EXPECT_EQ(exchanges[0]["verifier_s256"].toString(), query["code_challenge"]);
    EXPECT_EQ(storedToken(), "mock-token-abc");

    // The user request carries the token in its header only.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return mock.requests("/me.json").size() > 0; }, 30000));
    const auto me = mock.requests("/me.json")[0];
    EXPECT_EQ(ServiceMock::header(me, "Authorization"), "OAuth mock-token-abc");
    EXPECT_EQ(me["query"].size(), 0);

    // Once only.
    EXPECT_FALSE(manager->handleRedirect(redirectURL("soundcloud/", "abc", state).toString(true)));
    // The count stays at one, so the repeated redirect was turned down before any request went
    // out.
    EXPECT_EQ(mock.requests("/oauth2/token").size(), 1);

    // An attempt older than ten minutes is over.
    const auto later = soundcloud->getToken().makeAuthorisationURL();
    // Moves the attempt one second past its lifetime instead of waiting: with ten minutes that is
    // 601 seconds. The state is otherwise right, so age alone causes the refusal.
    SignInAttempts::ageForTesting("SoundCloud", SignInAttempts::lifetimeSeconds + 1);
    EXPECT_FALSE(soundcloud->handleRedirect(
        redirectURL("soundcloud/", "def", later.getParameterValues()[later.getParameterNames().indexOf("state")])));
    EXPECT_EQ(mock.requests("/oauth2/token").size(), 1);

    // A service made now starts signed in from the stored token; signing out stores the empty document.
    auto fresh = manager->getService("SoundCloud", false);
    auto& freshToken = dynamic_cast<SoundcloudService&>(*fresh).getToken();
    EXPECT_EQ(freshToken.getAccessToken(false), "mock-token-abc");
    fresh->signOut();
    EXPECT_TRUE(freshToken.isEmpty());
    // Signing out does not remove the setting. It leaves a SoundcloudAuth document whose
    // access_token entry has an empty value, and a reader must take that as signed out.
    const auto document = juce::parseXML(RemoteSettings::getInstance()->getValue(RemoteSettings::soundcloudToken));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->getTagName(), "SoundcloudAuth");
    ASSERT_NE(document->getChildByName("VALUE"), nullptr);
    EXPECT_EQ(document->getChildByName("VALUE")->getStringAttribute("name"), "access_token");
    EXPECT_EQ(document->getChildByName("VALUE")->getStringAttribute("val"), "");
}

// authenticate() does not return until the login form is done, so the redirect has to come from
// inside the message loop. A timer polls for the opened page and hands the redirect over while the
// form is still up.
TEST_F(SoundcloudTest, ARedirectFillsTheOpenLoginFormAndTheSecretGoesOnlyWhenConfigured)
{
    BrowserStub browser;
    core::Ref<SoundcloudService> service(new SoundcloudService(configuration(true)));
    bool handed = false;
    // While the form is up (the browser opened at once), the redirect comes in.
    struct Redirector : juce::Timer
    {
        std::function<void()> action;
        void timerCallback() override { action(); }
    } redirector;
    redirector.action = [&] {
        // Ticks before the browser has opened, or after the redirect was handed over, do nothing.
        if (handed || browser.addresses().isEmpty())
            return;
        const juce::URL page(browser.addresses()[0]);
        const juce::String state = page.getParameterValues()[page.getParameterNames().indexOf("state")];
        // Set before the checks below, because a failing ASSERT leaves only this callback. The
        // timer would otherwise try again on every tick.
        handed = true;
        auto* form = ServiceLoginForm::findOpenForm<SoundcloudLoginForm>();
        ASSERT_NE(form, nullptr);
        // Each of the form's controls lies whole inside it (Cancel's lower part was cut off).
        for (auto* child : form->getChildren())
            if (child->isVisible())
                EXPECT_TRUE(form->getLocalBounds().contains(child->getBounds()))
                    << child->getName() << " at " << child->getBounds().toString() << " in "
                    << form->getLocalBounds().toString();
        EXPECT_TRUE(service->handleRedirect(redirectURL("soundcloud/", "xyz", state)));
    };
    redirector.startTimer(20);
    EXPECT_TRUE(service->authenticate(true, true));
    redirector.stopTimer();
    EXPECT_TRUE(handed);
    EXPECT_EQ(service->getToken().getAccessToken(false), "mock-token-xyz");
    EXPECT_EQ(storedToken(), "mock-token-xyz");
    const auto exchanges = mock.requests("/oauth2/token", "POST");
    ASSERT_EQ(exchanges.size(), 1);
    EXPECT_EQ(ServiceMock::pairs(exchanges[0], "fields")["client_secret"], "deployment-secret");
    // A configured secret is sent along with the proof key and does not replace it.
    EXPECT_NE(exchanges[0]["verifier_s256"].toString(), "");
}

namespace
{
/** A sine recording made by sox. */
juce::File makeRecording(const juce::File& folder, const juce::String& name, int seconds)
{
    folder.createDirectory();
    const auto file = folder.getChildFile(name);
    // The file name is quoted because names such as "Set one.wav" hold a space. At 44100 Hz,
    // stereo and 16 bits, a second takes 176400 bytes, so three seconds are about 529 kB.
    sharing_test::runCommand("sox -n -r 44100 -c 2 -b 16 '" + file.getFullPathName() + "' synth "
                             + juce::String(seconds) + " sine 440 vol 0.5");
    return file;
}

// Joins the names in the order they were sent, so comparing the result checks order and repeats as
// well as presence. An entry without parts gives an empty string.
juce::String partNames(const juce::var& entry)
{
    juce::StringArray names;
    if (const auto* parts = entry["parts"].getArray())
        for (const auto& part : *parts)
            names.add(part["name"].toString());
    return names.joinIntoString(",");
}

// Returns the first part with the name. A missing part gives a void value whose fields read as
// empty text, so the caller's comparison fails cleanly.
juce::var part(const juce::var& entry, const juce::String& name)
{
    if (const auto* parts = entry["parts"].getArray())
        for (const auto& item : *parts)
            if (item["name"].toString() == name)
                return item;
    return {};
}

/** The task an upload reports to when the test runs it itself. */
class PlainTask : public task::Task
{
public:
    PlainTask() : task::Task("Upload") {}
    // Does no work: the test calls the upload itself and passes this object along, which then only
    // carries the stop request and the description.
    bool run() override { return true; }
};
} // namespace

// Takes a recording through conversion, the multipart request and the comments, then checks that
// no temporary file is left. The upload runs as a task of the manager, so its end is seen by
// pumping the message loop.
TEST_F(SoundcloudTest, UploadConvertsAndSendsTheTrackInOrderThenOneCommentPerEntry)
{
    remote_media::initialise(configuration());
    auto* manager = ServiceManager::getInstanceWithoutCreating();
    auto kept = manager->getService("SoundCloud", true);
    // A plain pointer into the object that "kept" holds. It must not be used once "kept" is
    // cleared at the end.
    auto* service = dynamic_cast<SoundcloudService*>(kept.get());
    ASSERT_NE(service, nullptr);
    signIn(*service);

    const auto recording = makeRecording(mock.getFolder().getChildFile("recordings"), "Set one.wav", 3);
    ASSERT_TRUE(recording.existsAsFile());
    // The transcoder writes the first of SoundCloud's formats it can: Ogg Vorbis.
    const auto uploadFile =
        createTemporaryUploadFile(recording, chooseUploadExtension(service->getFileWildcard(), recording));
    EXPECT_TRUE(uploadFile.getFileName().endsWith("Set one.ogg"));
    auto& details = service->getUploadDetails();
    details.sourceFile = recording.getFullPathName();
    details.uploadFile = uploadFile.getFullPathName();
    details.title = "Set one";
    details.description = "Late & live";
    details.sharing = "private";
    // These tags come first in the tag list and the extra tags after them, joined by spaces.
    details.soundcloudTags = { "deep", "house" };
    details.extraTags = { "Brennock Tarvelion", "soundcloud:source=brennock" };
    // Large enough to be scaled down: each side is divided by four, so the mock must receive a
    // 600x600 picture.
    details.artwork = juce::Image(juce::Image::RGB, 2400, 2400, true);
    // The third value goes out unchanged as the comment's timestamp: 0 for this entry and 90000
    // for the next.
    details.trackList.add({ "A", "One", 0, {} });
    details.trackList.add({ "B", "Two", 90000, {} });
    details.showResult = false;
    ASSERT_TRUE(service->startUpload());
    EXPECT_FALSE(service->startUpload()) << "one upload at a time";
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return manager->getEndedTaskCount() > 0; }, 120000));
    // The task can count as ended before its result has reached the service, so this is a second
    // wait. If it runs out, the checks below fail.
    tarvelion::test::pumpUntil([&] { return service->getLastResult().trackId.isNotEmpty(); }, 30000);

    const auto& result = service->getLastResult();
    EXPECT_FALSE(result.failed) << result.message;
    EXPECT_EQ(result.trackId, "123");
    EXPECT_EQ(result.links["View"], "http://sc/mock/123");

    const auto posts = mock.requests("/tracks.json", "POST");
    ASSERT_EQ(posts.size(), 1);
    // The text fields come before the two files, and the order is checked too.
    EXPECT_EQ(partNames(posts[0]), "oauth_token,track[title],track[description],track[sharing],track[tag_list],"
                                   "track[genre],track[track_type],track[asset_data],track[artwork_data]");
    EXPECT_EQ(part(posts[0], "oauth_token")["value"].toString(), "mock-token-abc");
    // The ampersand arrives as typed: a multipart value is sent without URL or HTML escaping.
    EXPECT_EQ(part(posts[0], "track[description]")["value"].toString(), "Late & live");
    EXPECT_EQ(part(posts[0], "track[sharing]")["value"].toString(), "private");
    EXPECT_EQ(part(posts[0], "track[tag_list]")["value"].toString(),
              "deep house Brennock Tarvelion soundcloud:source=brennock");
    EXPECT_EQ(part(posts[0], "track[genre]")["value"].toString(), "mix");
    EXPECT_EQ(part(posts[0], "track[track_type]")["value"].toString(), "recording");
    const auto asset = part(posts[0], "track[asset_data]");
    EXPECT_EQ(asset["type"].toString(), "audio/*");
    EXPECT_EQ(sharing_test::runCommand("ffprobe -v error -show_entries format=format_name -of default=nw=1:nk=1 '"
                                       + asset["file"].toString() + "'")
                  .output.trim(),
              "ogg");
    const auto artwork = part(posts[0], "track[artwork_data]");
    EXPECT_EQ(artwork["type"].toString(), "image/png");
    EXPECT_TRUE(artwork["file"].toString().endsWith("artwork.png"));
    EXPECT_EQ(
        sharing_test::runCommand("identify -format '%m %wx%h' '" + artwork["file"].toString() + "'").output.trim(),
        "PNG 600x600");

    // Two track list entries give two requests, in list order, with "artist - title" as the text.
    const auto comments = mock.requests("/tracks/123/comments", "POST");
    ASSERT_EQ(comments.size(), 2);
    EXPECT_EQ(ServiceMock::pairs(comments[0], "fields").getAllKeys(),
              juce::StringArray({ "oauth_token", "comment[body]", "comment[timestamp]" }));
    EXPECT_EQ(ServiceMock::pairs(comments[0], "fields")["comment[body]"], "A - One");
    EXPECT_EQ(ServiceMock::pairs(comments[0], "fields")["comment[timestamp]"], "0");
    EXPECT_EQ(ServiceMock::pairs(comments[1], "fields")["comment[body]"], "B - Two");
    EXPECT_EQ(ServiceMock::pairs(comments[1], "fields")["comment[timestamp]"], "90000");
    EXPECT_FALSE(uploadFile.exists()) << "the converted file goes once it is sent";
    juce::Array<juce::File> leftovers;
    // The artwork is written to a temporary file for the upload, and that file has to go as well.
    platform::getPrivateTemporaryFolder().findChildFiles(leftovers, juce::File::findFiles, false, "*artwork.png");
    EXPECT_TRUE(leftovers.isEmpty());
    kept = nullptr;
}

// Runs the upload task directly, without the manager, to reach two endings: an error reply, and a
// stop in the middle of the send. They differ in what happens to the file: the user's own
// recording stays, a converted one is removed.
TEST_F(SoundcloudTest, AServiceErrorPostsNoCommentsAndACancelDuringTheSendRemovesTheConvertedFile)
{
    auto service = makeService();
    signIn(*service);
    const auto recording = makeRecording(mock.getFolder().getChildFile("recordings"), "Long set.wav", 40);

    SoundcloudUploadDetails details;
    details.title = "fail";
    // With both names the same, nothing was converted and the file belongs to the user, so the
    // task must not delete it.
    details.sourceFile = details.uploadFile = recording.getFullPathName();
    // Needed for the comment check below: with an empty list, no comments would be posted even
    // after a success.
    details.trackList.add({ "A", "One", 0, {} });
    {
        PlainTask running;
        SoundcloudUploadTask upload(service->getToken(), service->getInfos().apiHost);
        // The result is a reference into the upload task, so it may only be read inside this
        // block.
        const auto& result = upload.upload(running, details);
        EXPECT_TRUE(result.failed);
        EXPECT_EQ(result.message, "Quota exceeded");
        EXPECT_EQ(result.code, "403");
    }
    // Exactly one request: the refused upload is not tried again.
    EXPECT_EQ(mock.requests("/tracks.json", "POST").size(), 1);
    EXPECT_TRUE(mock.requests("/tracks/123/comments").isEmpty());
    EXPECT_TRUE(recording.existsAsFile()) << "a file sent as it is stays";

    // The mock now reads the track slowly; the stop comes while it is being sent.
    ASSERT_TRUE(mock.files().getChildFile("slow").replaceWithText("1"));
    const auto uploadFile = createTemporaryUploadFile(recording, ".ogg");
    details.title = "slow";
    details.uploadFile = uploadFile.getFullPathName();
    PlainTask running;
    SoundcloudUploadTask upload(service->getToken(), service->getInfos().apiHost);
    // Written by the worker thread, so it is read only after join(). It is declared before the
    // thread and therefore outlives it.
    SoundcloudUploadResult result;
    std::thread worker([&] { result = upload.upload(running, details); });
    // If the ASSERT below returns early, the thread would still be joinable, and destroying it
    // would end the whole program. The joiner is given the means to stop the task first, so that
    // the join does not wait for the slow send.
    tarvelion::test::ThreadJoiner joiner(worker, [&] { running.requestStop(); });
    // Stopping before this description appears could cancel the conversion instead, and the test
    // would not reach the send.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return running.getDescription() == "Uploading"; }, 120000));
    running.requestStop();
    worker.join();
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.message, "Upload has been cancelled.");
    EXPECT_FALSE(uploadFile.exists());
    EXPECT_TRUE(mock.requests("/tracks/123/comments").isEmpty());
}

TEST_F(SoundcloudTest, ReplyParsingTellsErrorsAndAMissingLink)
{
    struct Case
    {
        const char* reply;
        bool failed;
        const char* message;
        const char* trackId;
    };
    // An error object gives its own message and no track id. An empty link counts as a failure
    // although the track exists, so the id 9 is kept next to the general message. Text that is not
    // JSON gives the same message without an id.
    const Case cases[] = {
        { R"({"id": 9, "permalink_url": "http://sc/9", "artwork_url": "http://art/9"})", false, "", "9" },
        { R"({"error": {"message": "Bad", "code": 422}})", true, "Bad", "" },
        { R"({"id": 9, "permalink_url": ""})", true, "Upload failled", "9" },
        { "not json", true, "Upload failled", "" },
    };
    for (const auto& c : cases)
    {
        SoundcloudUploadResult result;
        result.parse(c.reply);
        EXPECT_EQ(result.failed, c.failed) << c.reply;
        EXPECT_EQ(result.message, c.message) << c.reply;
        EXPECT_EQ(result.trackId, c.trackId) << c.reply;
    }
    // 4000x3000 comes out at a quarter of each side, 1000x750, with its proportions kept. 1500x900
    // is returned at its own size.
    EXPECT_EQ(SoundcloudUploadTask::scaleArtwork(juce::Image(juce::Image::RGB, 4000, 3000, true)).getBounds(),
              juce::Rectangle<int>(0, 0, 1000, 750));
    EXPECT_EQ(SoundcloudUploadTask::scaleArtwork(juce::Image(juce::Image::RGB, 1500, 900, true)).getBounds(),
              juce::Rectangle<int>(0, 0, 1500, 900));
}

// Checks the exact request behind each kind of listing path, then the items built from the
// replies, the stream addresses made from those items, and last what remains after signing out.
TEST_F(SoundcloudTest, ListingsSendTheirRequestsWithClampedPagingAndTheTokenOnlyInTheHeader)
{
    auto service = makeService();
    signIn(*service);
    const juce::String root = "remote-track://SoundCloud/";
    const juce::String filter = "filter=streamable,downloadable";
    // Offset and limit are the values asked for, before clamping. An empty requestPath means that
    // no request may be sent, and items is the number expected in the listing.
    struct Case
    {
        juce::String path;
        bool folders;
        juce::String query;
        int offset, limit;
        juce::String requestPath;
        juce::String requestQuery;
        bool authorized;
        int items;
    };
    // Paging is clamped: limit 500 becomes 200, 0 becomes 1 and -1 becomes 200, while offset 9000
    // becomes 8000 and -1 becomes 0. "tracks" is a search when there is a query and the user's own
    // tracks when there is none. "sets" and "sets/77" send the same request, so the single set is
    // picked from the reply. The charts and a track by id go out without the token, and the
    // "explore" folders need no request at all.
    const Case cases[] = {
        { root + "search/deep",
          false,
          {},
          9000,
          500,
          "/tracks.json",
          "client_id=cid&q=deep&limit=200&offset=8000&" + filter,
          true,
          2 },
        { root + "search/?query=abc&x=1",
          false,
          {},
          -1,
          0,
          "/tracks.json",
          "client_id=cid&q=abc&limit=1&offset=0&" + filter,
          true,
          2 },
        { root + "tracks", false, "typed", 5, -1, "/tracks.json", "client_id=cid&q=typed&limit=200&offset=5&" + filter,
          true, 2 },
        { root + "explore/soundcloud:genres:house",
          false,
          {},
          0,
          50,
          "/charts",
          "kind=top&genre=soundcloud:genres:house&client_id=cid&limit=50&offset=0&" + filter,
          false,
          2 },
        { root + "tracks", false, {}, 10, 20, "/me/tracks.json", "limit=20&offset=10&" + filter, true, 2 },
        { root + "streams",
          false,
          {},
          0,
          20,
          "/me/activities/tracks/affiliated.json",
          "type=track&limit=20&offset=0&" + filter,
          true,
          2 },
        { root + "sets", true, {}, 0, 20, "/me/playlists.json", filter, true, 2 },
        { root + "sets/77", false, {}, 0, 20, "/me/playlists.json", filter, true, 2 },
        { root + "favorites", false, {}, 0, 20, "/me/favorites.json", filter, true, 2 },
        { "https://soundcloud.com/a/b",
          false,
          {},
          0,
          20,
          "/resolve.json",
          "client_id=cid&url=https://soundcloud.com/a/b",
          true,
          1 },
        { root + "id/5", false, {}, 0, 20, "/tracks/5.json", "client_id=cid&" + filter, false, 1 },
        { root + "explore", true, {}, 0, 20, {}, {}, false, 43 },
        { root, false, {}, 0, 20, {}, {}, false, 0 },
    };
    for (const auto& c : cases)
    {
        // Cleared for each case, so that the log holds only what this listing sent.
        mock.clearLog();
        // Folders and tracks are asked for one at a time, as the third argument is the opposite of
        // the second.
        const auto listing =
            service->listRemoteItems(c.path, c.folders, !c.folders, c.query, c.offset, c.limit, nullptr, nullptr);
        const auto sent = mock.entries();
        EXPECT_EQ(listing.items.size(), c.items) << c.path;
        if (c.requestPath.isEmpty())
        {
            EXPECT_TRUE(sent.isEmpty()) << c.path;
            continue;
        }
        ASSERT_EQ(sent.size(), 1) << c.path;
        EXPECT_EQ(sent[0]["method"].toString(), "GET");
        EXPECT_EQ(sent[0]["path"].toString(), c.requestPath) << c.path;
        // The mock's log holds decoded pairs in the order received, so the rebuilt text can be
        // compared without escapes and still shows the order.
        juce::StringArray query;
        if (const auto* pairs = sent[0]["query"].getArray())
            for (const auto& pair : *pairs)
                query.add(pair[0].toString() + "=" + pair[1].toString());
        EXPECT_EQ(query.joinIntoString("&"), c.requestQuery) << c.path;
        EXPECT_EQ(ServiceMock::header(sent[0], "Authorization"), c.authorized ? "OAuth mock-token-abc" : "") << c.path;
    }

    const auto rootListing = service->listRemoteItems(root, true, true, {}, 0, 20, nullptr, nullptr);
    juce::StringArray titles;
    // The slash marks entries that hold only further folders. "Stream", "Favorites" and "Tracks"
    // can be asked for tracks directly.
    for (const auto& item : rootListing.items)
        titles.add(item.title + (item.containsTracks ? "" : "/"));
    EXPECT_EQ(titles, juce::StringArray({ "Stream", "Playlists/", "Favorites", "Tracks", "Explore/" }));

    const auto found = service->listRemoteItems(root + "search/deep", false, true, {}, 0, 20, nullptr, nullptr);
    ASSERT_EQ(found.items.size(), 2);
    const auto& first = found.items.getReference(0);
    // The playable name carries the user id 42 and the full stream address, whereas idName below
    // holds only the track's id.
    EXPECT_EQ(first.playableName, "remote-track://42@SoundCloud/" + mock.base() + "/stream/1.mp3");
    EXPECT_EQ(first.idName, root + "id/1");
    EXPECT_EQ(first.properties["artist"].toString(), "artist1");
    EXPECT_EQ(first.properties["artworkUrl-big"].toString(), "http://art/1-t300x300.jpg");
    // This is 2014-03-01 10:00:00 UTC in milliseconds, the same moment the date test uses.
    EXPECT_EQ(static_cast<juce::int64>(first.properties["dateCreated"]), 1393668000000LL);
    const juce::String privateName = found.items.getReference(1).playableName;
    // The "private:" mark in front of the user id travels with the name, so getStreamURL() can
    // tell from the name alone that the token is needed.
    EXPECT_EQ(privateName, "remote-track://private:42@SoundCloud/" + mock.base() + "/stream/2.mp3");

    // Starts with some text so that the check below can see it being emptied.
    juce::String headers = "unchanged";
    // Unlike the listings, a private stream has its token in the address and no extra header.
    EXPECT_EQ(service->getStreamURL(privateName, headers).toString(true),
              mock.base() + "/stream/2.mp3?oauth_token=mock-token-abc&client_id=cid");
    EXPECT_EQ(headers, "");
    mock.clearLog();
    // A name with "uri=" holds the track's address and not its stream, so it costs one request to
    // look the stream up. The result has no token, as the name is not marked private.
    EXPECT_EQ(
        service->getStreamURL("remote-track://SoundCloud/uri=" + mock.base() + "/track-uri/7", headers).toString(true),
        mock.base() + "/stream/7.mp3?client_id=cid");
    ASSERT_EQ(mock.entries().size(), 1);
    EXPECT_EQ(ServiceMock::pairs(mock.entries()[0], "query")["client_id"], "cid");
    EXPECT_TRUE(service->getStreamURL("remote-track://SoundCloud/", headers).isEmpty());

    service->signOut();
    // The name is still marked private, but with no token left the address falls back to the
    // client id alone.
    EXPECT_EQ(service->getStreamURL(privateName, headers).toString(true), mock.base() + "/stream/2.mp3?client_id=cid");
    mock.clearLog();
    EXPECT_TRUE(service->listRemoteItems(root + "tracks", false, true, {}, 0, 20, nullptr, nullptr).items.isEmpty());
    EXPECT_TRUE(mock.entries().isEmpty()) << "signed out, the personal folders ask nothing";
}

// Reads the same dates under three local zones. A parser that used local time would be off by five
// hours in New York and by five and a half in Kolkata.
TEST(SoundcloudDates, CreatedAtIsReadAsUtcWhateverTheLocalZone)
{
    const char* previous = std::getenv("TZ");
    // Copied before the loop, since setenv may invalidate the pointer. After that, "previous" only
    // tells whether the variable was set.
    const juce::String saved = previous != nullptr ? previous : "";
    for (const char* zone : { "UTC", "America/New_York", "Asia/Kolkata" })
    {
        ::setenv("TZ", zone, 1);
        ::tzset();
        EXPECT_EQ(SoundcloudService::parseCreatedAt("2014/03/01 10:00:00 +0000"), 1393668000000LL) << zone;
        EXPECT_EQ(SoundcloudService::parseCreatedAt("2013/01/05 12:34:56 +0000"), 1357389296000LL) << zone;
        // Twelve o'clock at +0200 is ten o'clock UTC, so the expected number equals that of the
        // first line.
        EXPECT_EQ(SoundcloudService::parseCreatedAt("2014/03/01 12:00:00 +0200"), 1393668000000LL) << zone;
    }
    // A variable that was not set is removed again, because an empty TZ is not the same as none.
    // The tzset() after it makes the C library read the restored value.
    if (previous != nullptr)
        ::setenv("TZ", saved.toRawUTF8(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// Drives the upload form through its controls and checks that each change lands in the details
// object. The form writes to the caller's object directly, so there is no separate step to collect
// the values.
TEST_F(SoundcloudTest, TheDetailsFormKeepsTagsWithinTheLimitAndWantsATitle)
{
    auto service = makeService();
    SoundcloudUploadDetails details;
    // The extra tag counts towards the limit: three minus one leaves two for the user, so "a,b,c"
    // is cut to "a,b" in the details and in the box.
    details.maxTags = 3;
    details.extraTags = { "soundcloud:source=brennock" };
    details.postTrackList = false;
    SoundcloudUploadDetailsForm form(details, service->getInfos(), service->getToken(), {});
    EXPECT_EQ(details.sharing, "public");
    EXPECT_FALSE(form.trackListSwitch.getToggleState());
    // A red outline marks the missing title. It must be gone once a title is typed, as checked
    // further down.
    EXPECT_EQ(form.titleBox.findColour(juce::TextEditor::outlineColourId), juce::Colour(0xffff0000));

    // The editor tells its listeners of a change through a message, as when the user types.
    form.tagsBox.setText("a,b,c", true);
    tarvelion::test::pumpUntil([&] { return !details.soundcloudTags.isEmpty(); });
    EXPECT_EQ(details.soundcloudTags, juce::StringArray({ "a", "b" }));
    EXPECT_EQ(form.tagsBox.getText(), "a,b");
    form.tagsBox.setText(" x ,y", true);
    tarvelion::test::pumpUntil([&] { return details.soundcloudTags[0] == " x "; });
    EXPECT_EQ(details.soundcloudTags, juce::StringArray({ " x ", "y" })) << "no trimming";

    // Ok does nothing without a title: the form stays.
    juce::DialogWindow window("SoundCloud", juce::Colours::white, true, false);
    // The form is a local object, so the window must not own it. The window lets go of it again at
    // the end of the test.
    window.setContentNonOwned(&form, true);
    // The track picture's frame, one pixel outside it, in the name label's editor outline colour
    // (a colour the look and feel knows: an unknown id is a framework assertion).
    const auto child = [&form](const juce::String& name) {
        for (auto* c : form.getChildren())
            if (c->getName() == name)
                return c;
        // The cast gives both returns the type Component*, which the lambda's deduced return type
        // requires.
        return static_cast<juce::Component*>(nullptr);
    };
    ASSERT_NE(child("trackImage"), nullptr);
    ASSERT_NE(child("username"), nullptr);
    // Taken at scale 1 over the form's whole area, so a pixel's position equals its position in
    // the form.
    const auto shot = form.createComponentSnapshot(form.getLocalBounds(), true, 1.0f);
    const auto frame = child("trackImage")->getBounds().expanded(1);
    const auto outline = child("username")->findColour(juce::TextEditor::outlineColourId);
    // Checks one corner and the middle of the left side. The alpha is set to full on both sides,
    // so only the colour itself is compared.
    for (const auto& at : { frame.getTopLeft(), juce::Point<int>(frame.getX(), frame.getCentreY()) })
        EXPECT_EQ(shot.getPixelAt(at.x, at.y).withAlpha(1.0f).toString(), outline.withAlpha(1.0f).toString())
            << at.toString();
    form.okButton.triggerClick();
    // triggerClick() only posts the click, so the loop has to run before its effect, or the lack
    // of one, can be seen.
    tarvelion::test::pump(20);
    EXPECT_TRUE(form.isVisible());
    form.titleBox.setText("Set one", true);
    tarvelion::test::pumpUntil([&] { return details.title.isNotEmpty(); });
    EXPECT_EQ(details.title, "Set one");
    EXPECT_FALSE(form.titleBox.isColourSpecified(juce::TextEditor::outlineColourId));
    // The synchronous notification calls the form's handler at once, so no pumping is needed
    // before the next check.
    form.privacy.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(details.sharing, "private");
    form.okButton.triggerClick();
    tarvelion::test::pump(20);
    EXPECT_FALSE(form.isVisible());
    window.clearContentComponent();
}

// Opens a remote track by name alone and decodes the audio, which covers the way from the manager
// through the service's stream address to readable samples.
TEST_F(SoundcloudTest, ARemoteTrackNameOpensTheStreamThroughTheManager)
{
    const auto recording = makeRecording(mock.files(), "tone.wav", 1);
    // The mock serves this file for its stream addresses, so it has to be in place before the
    // stream is opened.
    ASSERT_TRUE(recording.moveFileTo(mock.files().getChildFile("stream.audio")));
    remote_media::initialise(configuration());
    auto* manager = ServiceManager::getInstanceWithoutCreating();
    const juce::String name = "remote-track://SoundCloud/" + mock.base() + "/stream/1.mp3";
    int status = 0;
    auto stream = manager->createInputStream(name, 1, &status);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(status, 200);
    const auto streams = mock.requests("/stream/1.mp3", "GET");
    ASSERT_FALSE(streams.isEmpty());
    EXPECT_EQ(ServiceMock::pairs(streams[0], "query")["client_id"], "cid");
    juce::WavAudioFormat wav;
    // The reader takes over the stream, hence release(). The flag has the stream deleted as well
    // if no reader can be made from it.
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(stream.release(), true));
    ASSERT_NE(reader, nullptr);
    juce::AudioBuffer<float> samples(static_cast<int>(reader->numChannels), 44100);
    ASSERT_TRUE(reader->read(&samples, 0, 44100, 0, true, true));
    // A sine at half volume has a level of about 0.35, so 0.1 leaves ample room and still rules
    // out silence.
    EXPECT_GT(samples.getRMSLevel(0, 0, 44100), 0.1f) << "not silent";
}
