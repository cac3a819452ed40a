/*
 * Opens a settings file in a temporary folder with the engine's provider and a small program
 * provider, and runs the upgrader on it with chosen versions. The upgrader compares the stored
 * "programVersion" with the version's number text and, where they differ, stores the new text and
 * returns true. The tests cover equal, older and newer stored versions, and settings that lack the
 * entry. What reached the disk is checked by reading the XML directly, not through the settings
 * classes.
 */
#include "app/SettingsUpgrader.h"
#include "settings/Setting.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsProvider.h"
#include "settings/TarvelionSettingsProvider.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

namespace
{
/** The program provider's "programVersion" (id 5, defaulting to the running version) beside one
    more setting of its own. */
class UpgraderTestProvider : public settings::SettingsProvider
{
public:
    int getNumSettings() override { return 2; }
    void getSettingIds(juce::Array<int>& ids) override { ids.addArray({ 5, 6 }); }
    void defineSetting(int id, settings::Setting& setting) override
    {
        setting.setPersistent(true);
        if (id == 5)
            setting.defineHidden("programVersion", settings::PropertyValue(juce::String("2.0.4")));
        else
            setting.defineHidden("launchCount", settings::PropertyValue(0));
    }
};

/** Every VALUE of the file by name. */
std::map<juce::String, juce::String> storedValues(const juce::File& file)
{
    // A missing or unparsable file gives an empty map, and of two entries with the same name the
    // later one wins.
    std::map<juce::String, juce::String> values;
    if (const auto xml = juce::XmlDocument::parse(file))
        for (auto* value : xml->getChildWithTagNameIterator("VALUE"))
            values[value->getStringAttribute("name")] = value->getStringAttribute("val");
    return values;
}
} // namespace

class SettingsUpgraderTest : public ::testing::Test
{
protected:
    // Both providers are added before loading, so the stored values meet settings that are already
    // defined. A second call on the same path stands for the next program start.
    std::unique_ptr<settings::SettingsFile> open()
    {
        auto settingsFile = std::make_unique<settings::SettingsFile>(juce::PropertySet(), file);
        tarvelion_engine::ProductFeatures features;
        features.documentsFolder = folder;
        tarvelion_engine::TarvelionSettingsProvider engine(features);
        UpgraderTestProvider program;
        settingsFile->addProvider(engine);
        settingsFile->addProvider(program);
        settingsFile->load(false, false);
        settingsFile->load(true, true);
        return settingsFile;
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::ScopedJuceInitialiser_GUI gui;
    // Yields an unused name without creating anything, so tests that save create the directory
    // themselves.
    juce::File folder = juce::File::createTempFile("upgrader");
    juce::File file = folder.getChildFile("tarvelion.settings");
    tarvelion_program::SettingsUpgrader upgrader;
};

TEST_F(SettingsUpgraderTest, AFirstStartChangesNothing)
{
    ASSERT_TRUE(folder.createDirectory());
    auto settingsFile = open();
    // With no file the setting holds its default "2.0.4", which equals the text of this version,
    // so there is nothing to stamp.
    EXPECT_FALSE(upgrader.upgrade(*settingsFile, program::Version(2, 0, 4, "Release")));
    EXPECT_FALSE(upgrader.upgrade(*settingsFile, program::Version(2, 0, 4, "Beta2")))
        << "the stage is not part of the stamp";
    EXPECT_FALSE(file.exists());
}

TEST_F(SettingsUpgraderTest, AnotherVersionsFileIsStampedAndNothingElseChanges)
{
    ASSERT_TRUE(folder.createDirectory());
    {
        auto settingsFile = open();
        // All three values are chosen to be told from a fresh start: the program's defaults are
        // "2.0.4" and 0, and the third setting comes from the engine's provider.
        settingsFile->setValue(5, settings::PropertyValue(juce::String("1.2.0")));
        settingsFile->setValue(6, settings::PropertyValue(7));
        settingsFile->setValue(tarvelion_engine::settingIds::recAudioFormat, settings::PropertyValue(3));
        settingsFile->saveNow();
    }
    auto before = storedValues(file);
    ASSERT_EQ(before["programVersion"], "1.2.0");
    // Shows that the file holds far more than the three values set above, so the comparison at the
    // end covers the engine's settings too.
    ASSERT_GT(before.size(), 50u);

    {
        auto settingsFile = open();
        ASSERT_TRUE(upgrader.upgrade(*settingsFile, program::Version(2, 0, 4, "Release")));
        EXPECT_EQ(settingsFile->getValue(5).getStringValue(), "2.0.4") << "applied at once";
        // The first call has already stored "2.0.4", so the same version now finds no difference.
        EXPECT_FALSE(upgrader.upgrade(*settingsFile, program::Version(2, 0, 4, "Release")));
        settingsFile->saveNow();
    }
    auto after = storedValues(file);
    EXPECT_EQ(after["programVersion"], "2.0.4");
    // The stamp is the one permitted change; without it both maps must agree in names as well as
    // values.
    before.erase("programVersion");
    after.erase("programVersion");
    EXPECT_EQ(after, before);

    // An older program on the newer file stamps its own text the same way.
    auto settingsFile = open();
    // The stored "2.0.4" is newer than 1.9.0, yet the call returns true: a difference counts, not
    // its direction.
    EXPECT_TRUE(upgrader.upgrade(*settingsFile, program::Version(1, 9, 0, "RC")));
    EXPECT_EQ(settingsFile->getValue(5).getStringValue(), "1.9.0");
}

TEST_F(SettingsUpgraderTest, WithoutTheSettingNothingHappens)
{
    // No provider is added, so "programVersion" is not defined here and the upgrader has to return
    // false.
    settings::SettingsFile bare;
    EXPECT_FALSE(upgrader.upgrade(bare, program::Version(2, 0, 4, "Release")));
    juce::PropertiesFile::Options options;
    options.applicationName = "unused";
    juce::PropertiesFile store(folder.getChildFile("unused.settings"), options);
    // The two calls around opening and saving work on a plain JUCE properties file and must report
    // no change for this empty one.
    EXPECT_FALSE(upgrader.upgradeAfterOpening(store));
    EXPECT_FALSE(upgrader.upgradeBeforeSaving(store));
}
