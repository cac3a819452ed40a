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
    BrowserStub()
    {
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("browser-stub-" + juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()));
        folder.createDirectory();
        const auto script = folder.getChildFile("xdg-open");
        script.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened().getFullPathName() + "'\n",
                               false, false, "\n");
        script.setExecutePermission(true);
        const char* path = std::getenv("PATH");
        oldPath = path != nullptr ? path : "";
        ::setenv("PATH", (folder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }
    ~BrowserStub()
    {
        ::setenv("PATH", oldPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }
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

juce::URL redirectURL(const juce::String& subPath, const juce::String& code, const juce::String& state)
{
    return juce::URL("tarvelion://auth/" + subPath + "?code=" + code + "&state=" + juce::URL::addEscapeChars(state, true));
}
} // namespace

class SoundcloudTest : public ::testing::Test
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

    juce::StringPairArray configuration(bool withSecret = false) const
    {
        juce::StringPairArray values(true);
        values.set("SOUNDCLOUD_ENABLED", "true");
        values.set("SOUNDCLOUD_CLIENTID", "cid");
        if (withSecret)
            values.set("SOUNDCLOUD_CLIENTSECRET", "deployment-secret");
        for (const char* host : { "SOUNDCLOUD_WEBHOST", "SOUNDCLOUD_APIHOST", "SOUNDCLOUD_APIV2HOST" })
            values.set(host, mock.base());
        values.set("OAUTH_REDIRECTHOST", "redirect.example");
        return values;
    }
    core::Ref<SoundcloudService> makeService() const { return core::Ref<SoundcloudService>(new SoundcloudService(configuration())); }
    juce::String storedToken() const
    {
        return readTokenText(RemoteSettings::getInstance()->getValue(RemoteSettings::soundcloudToken))["access_token"];
    }
    /** Signs the service's token in through a redirect, as a browser would end the sign-in. */
    void signIn(SoundcloudService& service)
    {
        const auto page = service.getToken().makeAuthorisationURL();
        const juce::String state = page.getParameterValues()[page.getParameterNames().indexOf("state")];
        ASSERT_TRUE(service.handleRedirect(redirectURL("soundcloud/", "abc", state)));
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return service.getToken().getUserId() == "42"; }, 30000));
        mock.clearLog();
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    ServiceMock mock;
    std::unique_ptr<settings::SettingsManager> settingsManager;
};

TEST_F(SoundcloudTest, IsOfferedOnlyWhenItsHostsAreConfigured)
{
    remote_media::initialise(configuration());
    EXPECT_EQ(ServiceManager::getInstanceWithoutCreating()->getPluginNames(), juce::StringArray { "SoundCloud" });
    for (const char* key : { "SOUNDCLOUD_WEBHOST", "SOUNDCLOUD_APIHOST", "SOUNDCLOUD_APIV2HOST", "OAUTH_REDIRECTHOST" })
    {
        auto values = configuration();
        values.remove(key);
        remote_media::initialise(values);
        EXPECT_EQ(ServiceManager::getInstanceWithoutCreating()->getNumPlugins(), 0) << key;
    }
}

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
    EXPECT_EQ(infos.redirectUri, "https://redirect.example/soundcloud/?");
}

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
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return browser.addresses().size() == 1; }, 30000));
    const juce::String page = browser.addresses()[0];
    ASSERT_TRUE(page.startsWith(mock.base() + "/connect?")) << page;
    readURL(juce::URL(page), false); // the browser's visit, which the mock reads with parse_qsl
    const auto visits = mock.requests("/connect", "GET");
    ASSERT_EQ(visits.size(), 1);
    const auto query = ServiceMock::pairs(visits[0], "query");
    EXPECT_EQ(query.getAllKeys(), juce::StringArray({ "client_id", "redirect_uri", "response_type", "scope", "state",
                                                      "code_challenge", "code_challenge_method" }));
    EXPECT_EQ(query["client_id"], "cid");
    EXPECT_EQ(query["redirect_uri"], "https://redirect.example/soundcloud/?");
    EXPECT_EQ(query["response_type"], "code");
    EXPECT_EQ(query["scope"], "non-expiring");
    EXPECT_EQ(query["code_challenge_method"], "S256");
    const juce::String state = query["state"];
    const juce::String statePrefix = makeApplicationState() + "&nonce=";
    ASSERT_TRUE(state.startsWith(statePrefix)) << state;
    EXPECT_EQ(state.length() - statePrefix.length(), 32);
    EXPECT_TRUE(state.substring(statePrefix.length()).containsOnly("0123456789abcdef"));

    // Another service's path, another state, no state, no code: refused, no token request.
    EXPECT_FALSE(manager->handleRedirect(redirectURL("youtube/", "abc", state).toString(true)));
    EXPECT_FALSE(soundcloud->handleRedirect(redirectURL("soundcloud/", "abc", state + "0")));
    EXPECT_FALSE(soundcloud->handleRedirect(juce::URL("tarvelion://auth/soundcloud/?code=abc")));
    EXPECT_FALSE(soundcloud->handleRedirect(redirectURL("soundcloud/", "", state)));
    EXPECT_FALSE(soundcloud->handleRedirect(juce::URL("tarvelion://other/soundcloud/?code=abc&state=" + state)));
    EXPECT_TRUE(mock.requests("/oauth2/token").isEmpty());

    // The pending attempt's redirect, handed to the manager as the second instance hands it.
    EXPECT_TRUE(manager->handleRedirect(redirectURL("soundcloud/", "abc", state).toString(true)));
    const auto exchanges = mock.requests("/oauth2/token", "POST");
    ASSERT_EQ(exchanges.size(), 1);
    const auto fields = ServiceMock::pairs(exchanges[0], "fields");
    EXPECT_EQ(fields.getAllKeys(),
              juce::StringArray({ "code", "client_id", "redirect_uri", "grant_type", "code_verifier" }));
    EXPECT_EQ(fields["code"], "abc");
    EXPECT_EQ(fields["grant_type"], "authorization_code");
    EXPECT_EQ(fields["redirect_uri"], "https://redirect.example/soundcloud/?");
    EXPECT_EQ(exchanges[0]["verifier_s256"].toString(), query["code_challenge"]);
    EXPECT_EQ(storedToken(), "mock-token-abc");

    // The user request carries the token in its header only.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return mock.requests("/me.json").size() > 0; }, 30000));
    const auto me = mock.requests("/me.json")[0];
    EXPECT_EQ(ServiceMock::header(me, "Authorization"), "OAuth mock-token-abc");
    EXPECT_EQ(me["query"].size(), 0);

    // Once only.
    EXPECT_FALSE(manager->handleRedirect(redirectURL("soundcloud/", "abc", state).toString(true)));
    EXPECT_EQ(mock.requests("/oauth2/token").size(), 1);

    // An attempt older than ten minutes is over.
    const auto later = soundcloud->getToken().makeAuthorisationURL();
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
    const auto document = juce::parseXML(RemoteSettings::getInstance()->getValue(RemoteSettings::soundcloudToken));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->getTagName(), "SoundcloudAuth");
    ASSERT_NE(document->getChildByName("VALUE"), nullptr);
    EXPECT_EQ(document->getChildByName("VALUE")->getStringAttribute("name"), "access_token");
    EXPECT_EQ(document->getChildByName("VALUE")->getStringAttribute("val"), "");
}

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
        if (handed || browser.addresses().isEmpty())
            return;
        const juce::URL page(browser.addresses()[0]);
        const juce::String state = page.getParameterValues()[page.getParameterNames().indexOf("state")];
        handed = true;
        EXPECT_NE(ServiceLoginForm::findOpenForm<SoundcloudLoginForm>(), nullptr);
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
    EXPECT_NE(exchanges[0]["verifier_s256"].toString(), "");
}
