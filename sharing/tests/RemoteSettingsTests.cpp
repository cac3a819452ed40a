/*
 * Checks that sign-in tokens live in a store of their own and do not stay in the ordinary
 * settings. Plain tests cover the setting definitions and the XML text a token is stored as; the
 * fixture tests write and read through RemoteSettings and look into a real SettingsManager to see
 * that nothing remains there. The last test starts this binary again, once with a keyring and once
 * without a session bus. The child test does the storing in those runs, with the token passed in
 * through the environment, and the parent judges exit status, output and files.
 */
#include "settings/ProgramServices.h"
#include "settings/Setting.h"
#include "settings/SettingsManager.h"
#include "sharing/RemoteMedia.h"
#include "sharing/RemoteSettings.h"
#include "sharing/tests/ServiceMock.h"
#include "tests/IsolatedRun.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace remote_media;
using namespace sharing_test;

/** A settings manager the program services hand out for the test, and the module ended after. */
class RemoteSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settingsManager = std::make_unique<settings::SettingsManager>();
        tarvelion_program::getTestProgramServices().setSettings(settingsManager.get());
        // Outside an isolated run the tokens stay in memory, so an ordinary test run leaves the
        // user's own credential store alone; the child runs below use the real one.
        RemoteSettings::useMemoryStoreForTesting(!tarvelion::test::inIsolatedRun());
    }
    void TearDown() override
    {
        // The program services hold a bare pointer to the manager, so the module is ended while
        // that pointer is still valid, and the pointer is cleared before the manager is destroyed.
        remote_media::shutdown();
        tarvelion_program::getTestProgramServices().setSettings(nullptr);
        RemoteSettings::useMemoryStoreForTesting(false);
        settingsManager.reset();
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<settings::SettingsManager> settingsManager;
};

namespace
{
juce::String soundcloudDocument(const juce::String& token)
{
    juce::StringPairArray fields;
    fields.set("access_token", token);
    return makeTokenText("SoundcloudAuth", fields);
}

} // namespace

TEST(RemoteMediaSettingsProvider, DefinesTheTwelveSecretTokenSettings)
{
    RemoteMediaSettingsProvider provider;
    EXPECT_EQ(provider.getNumSettings(), 12);
    juce::Array<int> ids { 7 };
    provider.getSettingIds(ids);
    ASSERT_EQ(ids.size(), 13);
    EXPECT_EQ(ids[0], 7) << "appended, not replaced";
    // The ids have their top bit set, so as int they are negative (0xff050000 is -16449536); the
    // cast makes the unsigned constant comparable with the provider's values.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(ids[i + 1], static_cast<int>(0xff050000) + i);

    // The last two rows lie just outside either end of the range and must leave the setting
    // undefined. The keys are also the names under which the child run below looks tokens up in
    // the Secret Service.
    const std::pair<juce::uint32, const char*> keys[] {
        { 0xff050000, "YoutubeAuthToken" },
        { 0xff050001, "DriveAuthToken" },
        { 0xff050002, "SoundcloudAuthToken" },
        { 0xff050003, "MixcloudAuthToken" },
        { 0xff050004, "DropboxAuthToken" },
        { 0xff050005, "DailymotionAuthToken" },
        { 0xff050006, "DeezerAuthToken" },
        { 0xff050007, "BeatsmusicAuthToken" },
        { 0xff050008, "FacebookAuthToken" },
        { 0xff050009, "SpotifyAuthToken" },
        { 0xff05000a, "SpotifyLegacyAuthToken" },
        { 0xff05000b, "RdioAuthToken" },
        { 0xff05000c, "" },
        { 0xff04ffff, "" },
    };
    for (const auto& [id, key] : keys)
    {
        settings::Setting setting(static_cast<int>(id));
        provider.defineSetting(static_cast<int>(id), setting);
        EXPECT_EQ(setting.getKey(), key);
        EXPECT_EQ(setting.isDefined(), juce::String(key).isNotEmpty());
        if (setting.isDefined())
        {
            EXPECT_TRUE(setting.isHidden() && setting.isSecret()) << key;
            EXPECT_EQ(setting.getDefaultValue().getStringValue(), "");
        }
    }
}

TEST(RemoteSettings, TokenDocumentsReadBack)
{
    const juce::String text = soundcloudDocument("1-2345-abc");
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const auto document = juce::parseXML(text);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->getTagName(), "SoundcloudAuth");
    ASSERT_EQ(document->getNumChildElements(), 1);
    EXPECT_EQ(document->getChildElement(0)->getTagName(), "VALUE");
    EXPECT_EQ(document->getChildElement(0)->getStringAttribute("name"), "access_token");
    EXPECT_EQ(readTokenText(text)["access_token"], "1-2345-abc");
    // A signed-out token is the document with an empty value, not the empty text.
    EXPECT_TRUE(readTokenText(soundcloudDocument("")).containsKey("access_token"));

    // Unreadable text and an entry without val both read as an empty token, so a caller gets ""
    // instead of an error.
    for (const char* broken : { "", "not xml", "<Other><VALUE name=\"access_token\"/></Other>" })
        EXPECT_EQ(readTokenText(broken)["access_token"], "") << broken;
    EXPECT_EQ(readTokenText("<Other><VALUE name=\"access_token\" val=\"x\"/></Other>")["access_token"], "x")
        << "the root's name plays no part";
}

TEST_F(RemoteSettingsTest, TokensLiveOutsideTheSettingsAndEarlierOnesMove)
{
    auto* remote = RemoteSettings::getInstance();
    ASSERT_NE(remote, nullptr);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(remote->getValue(RemoteMediaSettingsProvider::firstId + i), "") << "a fresh installation";

    const auto document = soundcloudDocument("tok-1");
    remote->setValue(RemoteSettings::soundcloudToken, document);
    EXPECT_EQ(remote->getValue(RemoteSettings::soundcloudToken), document);
    EXPECT_EQ(settingsManager->getValue(RemoteSettings::soundcloudToken).getStringValue(), "")
        << "never in the settings";

    // Tokens an earlier version left in the settings: a read moves one, registerSettings all.
    settingsManager->setValue(RemoteSettings::youtubeToken, settings::PropertyValue("old-youtube"), false);
    // This one is not read before registerSettings(), so its move shows the work of that call,
    // while the YouTube token has already been moved by getValue().
    settingsManager->setValue(static_cast<int>(0xff050001), settings::PropertyValue("old-drive"), false);
    EXPECT_EQ(remote->getValue(RemoteSettings::youtubeToken), "old-youtube");
    EXPECT_EQ(settingsManager->getValue(RemoteSettings::youtubeToken).getStringValue(), "");
    EXPECT_EQ(registerSettings(), remote);
    EXPECT_EQ(settingsManager->getValue(static_cast<int>(0xff050001)).getStringValue(), "")
        << "also a setting no service reads";
    EXPECT_EQ(remote->getValue(static_cast<int>(0xff050001)), "old-drive");
    // registerSettings() found the YouTube setting empty by then and must not overwrite the token
    // moved earlier.
    EXPECT_EQ(remote->getValue(RemoteSettings::youtubeToken), "old-youtube");

    // Storing empty text clears a token, and an id outside the range reads as empty too.
    remote->setValue(RemoteSettings::soundcloudToken, {});
    EXPECT_EQ(remote->getValue(RemoteSettings::soundcloudToken), "");
    EXPECT_EQ(remote->getValue(12345), "");
}

// The two runs below start this binary again in a session of its own, once with a Secret Service
// (a private D-Bus session and an unlocked keyring in a temporary HOME) and once with no session
// bus at all; this test is what they run.
TEST_F(RemoteSettingsTest, ChildStoresATokenInTheCredentialStore)
{
    // The label is empty in an ordinary run, where this test has nothing to do.
    const auto mode = tarvelion::test::isolatedRunLabel();
    if (mode.empty())
        GTEST_SKIP() << "run by the credential store runs";
    const juce::String token = std::getenv("TARVELION_SHARING_TOKEN");
    auto* remote = RemoteSettings::getInstance();
    ASSERT_NE(remote, nullptr);
    // The label picks the expectation: "keyring" needs a store that outlasts the process, the
    // "memory" run one that does not.
    const bool persistent = mode == "keyring";
    EXPECT_EQ(remote->isPersistent(), persistent);

    settingsManager->setValue(RemoteSettings::youtubeToken, settings::PropertyValue("yt-" + token), false);
    registerSettings();
    EXPECT_EQ(settingsManager->getValue(RemoteSettings::youtubeToken).getStringValue(), "");
    remote->setValue(RemoteSettings::soundcloudToken, soundcloudDocument(token));
    EXPECT_EQ(remote->getValue(RemoteSettings::soundcloudToken), soundcloudDocument(token));
    EXPECT_EQ(remote->getValue(RemoteSettings::youtubeToken), "yt-" + token);
    if (!persistent)
        return;
    // secret-tool is a separate program, so a hit proves that the token left this process, under
    // the key of its setting.
    const ShellResult lookup = runCommand("secret-tool lookup application tarvelion key SoundcloudAuthToken");
    EXPECT_EQ(lookup.exitCode, 0);
    const auto document = juce::parseXML(lookup.output);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->getTagName(), "SoundcloudAuth");
    EXPECT_EQ(readTokenText(lookup.output)["access_token"], token);
    // The output of this run is checked for the token: keep it out of it.
    EXPECT_TRUE(runCommand("secret-tool lookup application tarvelion key YoutubeAuthToken").output == "yt-" + token);
}

TEST(CredentialStore, TokensGoToTheSecretServiceOrStayInMemory)
{
    // The runs started below are isolated ones; stepping aside there keeps them from starting runs
    // of their own.
    if (tarvelion::test::inIsolatedRun())
        GTEST_SKIP();
    if (!tarvelion::test::haveKeyringTools())
        GTEST_SKIP() << "dbus-run-session, gnome-keyring-daemon or secret-tool missing (scripts/install-deps)";

    // A random token will not turn up by chance in the outputs and files that are searched for it
    // below.
    const juce::String token = "tok-" + juce::String::toHexString(juce::Random::getSystemRandom().nextInt64());
    const juce::TemporaryFile homeFolder;
    const juce::File home = homeFolder.getFile();
    ASSERT_TRUE(home.createDirectory());
    const std::string child = "RemoteSettingsTest.ChildStoresATokenInTheCredentialStore";
    // With a Secret Service: a private session bus and an unlocked keyring in the test's HOME.
    auto withKeyring = tarvelion::test::keyringSession(home.getFullPathName().toStdString());
    withKeyring.environment = { "TARVELION_SHARING_TOKEN=" + token.toStdString() };
    const auto keyringRun = tarvelion::test::runIsolated(child, withKeyring);
    const juce::String keyringOutput(keyringRun.output);
    EXPECT_EQ(keyringRun.status, 0) << keyringOutput;
    EXPECT_TRUE(keyringRun.passed()) << keyringOutput;

    // With no session bus: the tokens last for the run; nothing is written.
    const juce::File emptyHome = home.getChildFile("no-bus");
    ASSERT_TRUE(emptyHome.createDirectory());
    tarvelion::test::Isolation withoutBus;
    withoutBus.bus = tarvelion::test::Isolation::SessionBus::none;
    withoutBus.keepDisplay = false;
    withoutBus.home = emptyHome.getFullPathName().toStdString();
    withoutBus.label = "memory";
    withoutBus.environment = { "TARVELION_SHARING_TOKEN=" + token.toStdString() };
    const auto memoryRun = tarvelion::test::runIsolated(child, withoutBus);
    const juce::String memoryOutput(memoryRun.output);
    EXPECT_EQ(memoryRun.status, 0) << memoryOutput;
    EXPECT_TRUE(memoryRun.passed()) << memoryOutput;
    const juce::String notice = "kept in memory for this run only";
    EXPECT_TRUE(memoryOutput.contains(notice)) << memoryOutput;
    // Cuts the output after the first notice; a further hit in the rest would mean that it was
    // printed again.
    EXPECT_FALSE(memoryOutput.fromFirstOccurrenceOf(notice, false, false).contains(notice)) << "said once";
    // grep exits with 0 when it finds a match, so a different status is the wanted result.
    EXPECT_NE(runCommand("grep -r -l '" + token + "' '" + emptyHome.getFullPathName() + "'").exitCode, 0)
        << "no file under HOME holds the token";

    EXPECT_FALSE(keyringOutput.contains(token)) << keyringOutput;
    EXPECT_FALSE(memoryOutput.contains(token)) << memoryOutput;
    // TemporaryFile does not remove a folder with content on its own, so the tree is deleted here.
    home.deleteRecursively();
}
