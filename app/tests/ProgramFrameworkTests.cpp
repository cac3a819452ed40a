// The program framework in the test process: its identity texts, its folders and the defaults of
// its own settings; and the one-time move of a library kept where earlier builds kept it.
#include "app/TarvelionProgram.h"
#include "app/program/Program.h"
#include "app/program/ProgramSettingsProvider.h"
#include "settings/IntPairPropertyValue.h"
#include "settings/SettingsManager.h"
#include "settings/StringArrayPropertyValue.h"

#include <gtest/gtest.h>

namespace
{
// Checks what a program object reports about itself, what its settings provider gives a settings
// manager, and how a library folder moves from an earlier place to the current one. The first
// three tests use a small subclass whose run does nothing but return 0, so the results come from
// the base class and the arguments passed to it. The library tests work on real files below a
// temporary root, which the fixture makes before each test and deletes afterwards.
class FrameworkTestProgram final : public program::Program
{
public:
    explicit FrameworkTestProgram(const program::Version& version)
        : Program("Tarvelion", "Brennock", "com.brennock.test", "UA-0", version, juce::URL("https://a.example"),
                  juce::URL("https://b.example/devices"))
    {
    }
    int runProgram(const slyde::Properties&, const slyde::Values&) override { return 0; }
};

TEST(ProgramFramework, IdentityTextsFollowTheVersionsStage)
{
    {
        FrameworkTestProgram release(program::Version(2, 0, 4, "Release"));
        EXPECT_EQ(program::Program::getInstance(), &release);
        EXPECT_EQ(release.getFullName(), "Tarvelion");
        EXPECT_EQ(release.getNameAndVersion(), "Tarvelion 2.0.4 (64bits)");
        // The flag picks between the two addresses given to the constructor: false gives the
        // first, true the second.
        EXPECT_EQ(release.getWebsiteUrl(false).toString(false), "https://a.example");
        EXPECT_EQ(release.getWebsiteUrl(true).toString(false), "https://b.example/devices");
        EXPECT_FALSE(release.saveSettings()) << "no settings file yet";
        EXPECT_EQ(release.getSettings(), nullptr);
    }
    // The inner block has ended the release program, so its destruction must have cleared the
    // instance pointer before the next program is built.
    EXPECT_EQ(program::Program::getInstance(), nullptr);
    // Here the stage comes from the version text itself. Only the first three of its five numbers
    // reach the shown version, so 2.1.0.1.2 reads as 2.1.0.
    FrameworkTestProgram beta(program::Version("2.1.0.1.2"));
    EXPECT_EQ(beta.getFullName(), "Tarvelion Beta");
    EXPECT_EQ(beta.getNameAndVersion(), "Tarvelion Beta 2.1.0 (64bits)");
}

TEST(ProgramFramework, TheExecutableResolvesAgainstTheWorkingFolderAndTheResourcesLieBesideItsFolder)
{
    FrameworkTestProgram program(program::Version(2, 0, 4, "Release"));
    program.runCommandLine({ "/opt/brennock/bin/tarvelion", "-u" });
    EXPECT_EQ(program.getExecutableFile().getFullPathName(), "/opt/brennock/bin/tarvelion");
    // The resources are found from the executable's path: bin is left for its parent
    // /opt/brennock, and Resources is taken there.
    EXPECT_EQ(program.getResourcesFolder().getFullPathName(), "/opt/brennock/Resources");
    EXPECT_EQ(program.getUsageText(), "tarvelion [ -h | help ] [ -u | usage ] [ -- ] [ ... ]  ");
    // A second run replaces the executable of the first; its relative path is completed with the
    // working folder.
    program.runCommandLine({ "bin/tarvelion", "-u" });
    EXPECT_EQ(program.getExecutableFile(), juce::File::getCurrentWorkingDirectory().getChildFile("bin/tarvelion"));
}

TEST(ProgramFramework, TheFrameworksSettingsStartFromTheWindowDescription)
{
    FrameworkTestProgram program(program::Version(2, 3, 1, "Beta2"));
    // Only x is changed, before the provider is built; y keeps its default of 100, so the position
    // below reads 40,100.
    program.getWindowDescription().defaultX = 40;
    settings::SettingsManager manager;
    program::ProgramSettingsProvider provider(program);
    manager.addProvider(provider);
    using namespace program::programSettingIds;
    EXPECT_FALSE(manager.getValue(mainWindowKioskMode).getBoolValue());
    EXPECT_FALSE(manager.getValue(mainWindowMaximized).getBoolValue());
    EXPECT_EQ(manager.getValue(mainWindowPosition).toString(), "40,100");
    EXPECT_EQ(manager.getValue(mainWindowSize).toString(), "1280,720");
    EXPECT_EQ(manager.getValue(forgottenUpdatesVersion).toString(), "");
    EXPECT_EQ(manager.getValue(programVersion).getStringValue(), "2.3.1");
    EXPECT_EQ(manager.getValue(launchCount).getIntValue(), 0);
    EXPECT_FALSE(manager.getValue(forgottenRatingRequest).getBoolValue());
    // The ids run without a gap from 0 to count - 1, and count itself is no setting. A new id that
    // is not hidden fails here.
    for (int id = 0; id < count; ++id)
        EXPECT_TRUE(manager.getSetting(id).isHidden()) << id;
    EXPECT_EQ(manager.getSettingId("launchCount"), launchCount);
    EXPECT_FALSE(manager.hasSetting(count));
}

class EarlierLibrary : public testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks an unused name; the folder exists once the next line has made
        // it.
        root = juce::File::createTempFile("earlier-library");
        ASSERT_TRUE(root.createDirectory());
        // Both are just paths at this point, so each test decides which of the two folders exists.
        earlier = root.getChildFile("Music/Tarvelion");
        current = root.getChildFile("Music/Brennock");
    }
    void TearDown() override { root.deleteRecursively(); }

    // The marker is the database file's whole content, so reading it back tells which folder the
    // file came from. A failed assertion in here ends only this helper, and the calling test runs
    // on.
    void makeLibraryIn(const juce::File& folder, const juce::String& marker)
    {
        // Makes the missing parent folders too, so it comes before the files are written.
        ASSERT_TRUE(folder.getChildFile("Samples").createDirectory());
        ASSERT_TRUE(folder.getChildFile("tarvelion.tarveliondb").replaceWithText(marker));
        ASSERT_TRUE(folder.getChildFile("Samples/loop.wav").replaceWithText("loop"));
    }

    juce::File root, earlier, current;
};

TEST_F(EarlierLibrary, MovesOnceAndLeavesALinkBehindForStoredPaths)
{
    makeLibraryIn(earlier, "earlier");
    EXPECT_TRUE(tarvelion_program::moveEarlierLibrary(earlier, current, "tarvelion.tarveliondb"));
    EXPECT_EQ(current.getChildFile("tarvelion.tarveliondb").loadFileAsString(), "earlier");
    EXPECT_TRUE(current.getChildFile("Samples/loop.wav").existsAsFile());
    EXPECT_TRUE(earlier.isSymbolicLink());
    // The path goes through the link into the current folder.
    EXPECT_EQ(earlier.getChildFile("Samples/loop.wav").loadFileAsString(), "loop") << "old paths still lead there";
    // A second start finds nothing to move.
    EXPECT_FALSE(tarvelion_program::moveEarlierLibrary(earlier, current, "tarvelion.tarveliondb"));
}

TEST_F(EarlierLibrary, ALibraryInTheNewPlaceWinsAndAnEmptyNewFolderTakesTheEarlierEntries)
{
    makeLibraryIn(earlier, "earlier");
    makeLibraryIn(current, "current");
    EXPECT_FALSE(tarvelion_program::moveEarlierLibrary(earlier, current, "tarvelion.tarveliondb"));
    EXPECT_EQ(current.getChildFile("tarvelion.tarveliondb").loadFileAsString(), "current");
    // A refused move must leave the earlier library as it was.
    EXPECT_EQ(earlier.getChildFile("tarvelion.tarveliondb").loadFileAsString(), "earlier");

    // A new folder that exists without a library (made by a start without one) takes the entries.
    current.deleteRecursively();
    // The folder exists again but holds no database file, so it does not count as a library.
    ASSERT_TRUE(current.getChildFile("Recordings").createDirectory());
    EXPECT_TRUE(tarvelion_program::moveEarlierLibrary(earlier, current, "tarvelion.tarveliondb"));
    EXPECT_EQ(current.getChildFile("tarvelion.tarveliondb").loadFileAsString(), "earlier");
    // The entries join what the folder already held instead of replacing it.
    EXPECT_TRUE(current.getChildFile("Recordings").isDirectory());
    EXPECT_TRUE(earlier.isSymbolicLink());
    // Without a library in the earlier folder nothing happens.
    EXPECT_FALSE(tarvelion_program::moveEarlierLibrary(root.getChildFile("none"), current, "tarvelion.tarveliondb"));
}
} // namespace
