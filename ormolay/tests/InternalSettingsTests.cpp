/*
 * Checks the store in which a skin keeps its own values, from memory down to the settings file on
 * disk. The store is bound to one setting of the program and writes itself there as an XML
 * document; saving the store changes that setting, and saving the program puts it on disk. The
 * tests read the file back with xmllint or by opening the settings again, so they do not rely on
 * the store's own view. They also check which program settings a skin may reach and how the store
 * loads foreign or broken documents.
 */
#include "ormolay/layout/InternalSettings.h"

#include "ormolay/layout/LayoutManager.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "settings/PropertyValue.h"
#include "settings/Setting.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsProvider.h"
#include "settings/TarvelionSettingsProvider.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
namespace ids = tarvelion_engine::settingIds;

/** A token the skin must never see and a plain number it may. */
class SkinTestSettings : public settings::SettingsProvider
{
public:
    int getNumSettings() override { return 2; }
    void getSettingIds(juce::Array<int>& settingIds) override { settingIds.addArray({ 1, 2 }); }
    void defineSetting(int id, settings::Setting& setting) override
    {
        // Only the ids 1 and 2 are announced, so the other branch is always id 2. The token
        // differs in being marked secret, which must win over any list of allowed keys.
        if (id == 1)
        {
            setting.defineHidden("Service Token", juce::String("token-1234"));
            setting.setSecret(true);
        }
        else
        {
            setting.defineHidden("Skin Volume", 3);
        }
    }
};

juce::String internalSettingsXpath(const juce::File& file, const juce::String& expression)
{
    // The command goes through a shell in single quotes, so expressions may use double quotes but
    // not single ones. Error output is joined to the result, so a failed query shows its message
    // in the failing comparison.
    return juce::String(tarvelion::test::runAndRead("xmllint --xpath '" + expression.toStdString() + "' '"
                                                    + file.getFullPathName().toStdString() + "' 2>&1"))
        .trim();
}

class InternalSettingsTest : public test::ConsoleFixture
{
protected:
    /** The program's settings in the test's file, loaded. */
    std::unique_ptr<settings::SettingsFile> openSettings()
    {
        auto file = std::make_unique<settings::SettingsFile>(juce::PropertySet(), settingsFile);
        tarvelion_engine::ProductFeatures features;
        features.documentsFolder = folder.get();
        // Both providers are locals that end when this function returns, while the settings file
        // lives on. The definitions therefore have to be taken over during the loads below.
        tarvelion_engine::TarvelionSettingsProvider engine(features);
        SkinTestSettings skin;
        file->addProvider(engine);
        file->addProvider(skin);
        file->load(false, false);
        file->load(true, true);
        return file;
    }

    /** xmllint over the internal settings' document, which the settings file holds as the
        element inside its value. */
    juce::String stored(const juce::String& expression)
    {
        // "@@" stands for the root element of the stored document. It is matched with "*" and not
        // by name, so the name itself can be tested with name(@@).
        return internalSettingsXpath(
            settingsFile, expression.replace("@@", "/PROPERTIES/VALUE[@name=\"Ormolay Internal Settings\"]/*"));
    }

    test::TemporaryFolder folder;
    // Built from the folder, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    juce::File settingsFile = folder.getChildFile("tarvelion.settings");
};
} // namespace

// Plays three runs of the program on one file. The first writes, the second reads and removes the
// skins, and the third checks that the removal has lasted. The inner blocks end the settings
// object of each run before the next one opens the file.
TEST_F(InternalSettingsTest, UserSkinsAndComponentStatesReachTheSettingsFile)
{
    {
        auto program = openSettings();
        InternalSettings store;
        EXPECT_FALSE(store.isBound());
        store.bind(program.get(), ids::ormolayInternalSettings);
        EXPECT_TRUE(store.isBound());
        store.addUserSkin("/skins/dark");
        store.addUserSkin("/skins/light.zip");
        // Adding the same skin again changes nothing: the file holds the two paths once each, in
        // the order they were first added and separated by a line break.
        store.addUserSkin("/skins/dark");
        store.setString("script value", "kept");
        // Setting an empty string does not overwrite the value; "kept" is still there in the file
        // and in the last run.
        store.setString("script value", "");
        store.setBool("flag", true);
        // For a key given twice the later state wins, so "panel" ends with x="2". An empty state
        // is not written at all, which is why the count for "empty" is 0.
        store.save({ { "panel", "<state x=\"1\"/>" }, { "panel", "<state x=\"2\"/>" }, { "empty", "" } });
        program->saveNow();
    }
    EXPECT_EQ(stored("name(@@)"), "ormolayInternalSettings");
    EXPECT_EQ(stored("string(@@/VALUE[@name=\"userSkins\"]/@val)"), "/skins/dark\n/skins/light.zip");
    EXPECT_EQ(stored("string(@@/VALUE[@name=\"panel\"]/@val)"), "<state x=\"2\"/>");
    EXPECT_EQ(stored("string(@@/VALUE[@name=\"script value\"]/@val)"), "kept");
    EXPECT_EQ(stored("count(@@/VALUE[@name=\"empty\"])"), "0");

    {
        auto program = openSettings();
        InternalSettings store;
        store.bind(program.get(), ids::ormolayInternalSettings);
        EXPECT_EQ(store.getUserSkins(), juce::StringArray({ "/skins/dark", "/skins/light.zip" }));
        ASSERT_NE(store.getXml("panel"), nullptr);
        EXPECT_EQ(store.getXml("panel")->getIntAttribute("x"), 2);
        EXPECT_EQ(store.getString("missing", "fallback"), "fallback");
        store.removeUserSkin("/skins/dark");
        // After the removal by path, the list has only "/skins/light.zip" left at index 0, so this
        // removal by index empties it.
        store.removeUserSkin(0);
        store.save({});
        program->saveNow();
    }
    // Removing every user skin is kept: a fresh store loads none.
    auto program = openSettings();
    InternalSettings store;
    store.bind(program.get(), ids::ormolayInternalSettings);
    EXPECT_TRUE(store.getUserSkins().isEmpty());
    EXPECT_EQ(store.getString("script value"), "kept");
}

TEST_F(InternalSettingsTest, TheSkinReachesOnlyTheProgramSettingsOpenedToIt)
{
    auto program = openSettings();
    InternalSettings store;
    store.bind(program.get(), ids::ormolayInternalSettings);
    // The token is listed on purpose, to show that being secret counts for more than being listed.
    store.setAllowedProgramSettingKeys({ "Skin Volume", "Service Token" });

    store.setProgramSettingValue("Skin Volume", settings::PropertyValue(7));
    EXPECT_EQ(store.getProgramSettingValue("Skin Volume"), "7");
    EXPECT_EQ(program->getValue(juce::String("Skin Volume")).toString(), "7");

    // Secret even when listed; a key not listed is neither read nor written.
    store.setProgramSettingValue("Service Token", settings::PropertyValue("stolen"));
    // A refused read gives an empty string. The file below still has "token-1234", so the refused
    // write has not reached it either.
    EXPECT_EQ(store.getProgramSettingValue("Service Token"), "");
    store.setProgramSettingValue("masterVolume", settings::PropertyValue(0.0));
    EXPECT_EQ(store.getProgramSettingValue("masterVolume"), "");
    program->saveNow();
    EXPECT_EQ(internalSettingsXpath(settingsFile, "string(/PROPERTIES/VALUE[@name=\"Service Token\"]/@val)"),
              "token-1234");
    EXPECT_EQ(internalSettingsXpath(settingsFile, "string(/PROPERTIES/VALUE[@name=\"masterVolume\"]/@val)"), "1.0");
    // Every refused call leaves one line: a write and a read for the token, then a write and a
    // read for "masterVolume". The permitted calls for "Skin Volume" leave none.
    EXPECT_EQ(consoleLines(), (std::vector<std::string> { "3 Program setting not open to the skin: Service Token",
                                                          "3 Program setting not open to the skin: Service Token",
                                                          "3 Program setting not open to the skin: masterVolume",
                                                          "3 Program setting not open to the skin: masterVolume" }));
}

TEST_F(InternalSettingsTest, ADocumentOfAnyRootNameGivesExactlyItsValues)
{
    auto program = openSettings();
    program->setValue(
        ids::ormolayInternalSettings,
        settings::PropertyValue("<other><VALUE name=\"a\" val=\"1\"/><VALUE name=\"b\" val=\"2\"/></other>"));
    InternalSettings store;
    // This value is set before binding. Exactly two values are counted afterwards, so binding
    // replaces the content with that of the document and does not merge the two.
    store.setString("before", "x");
    store.bind(program.get(), ids::ormolayInternalSettings);
    EXPECT_EQ(store.getProperties().createXml("check")->getNumChildElements(), 2);
    EXPECT_EQ(store.getString("b"), "2");

    program->setValue(ids::ormolayInternalSettings, settings::PropertyValue("not xml"));
    // Text that cannot be parsed leaves the store as it was, so "a" still reads "1".
    store.load();
    EXPECT_EQ(store.getString("a"), "1");

    // The layout manager's own store saves with its state.
    auto& managed = LayoutManager::getInstance().getInternalSettings();
    managed.bind(program.get(), ids::ormolayInternalSettings);
    managed.addUserSkin("/skins/saved");
    // Saving the manager's state also writes its store into the program's settings, replacing the
    // unreadable text put there above.
    LayoutManager::getInstance().saveState();
    EXPECT_TRUE(program->getValue(ids::ormolayInternalSettings).getStringValue().contains("/skins/saved"));
    // The manager's store is bound to the settings object of this test, so the manager has to go
    // before that object does. It also gives the next test a fresh manager.
    LayoutManager::deleteInstance();
}
} // namespace ormolay
