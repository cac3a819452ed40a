// The application accessors and the program services answered through them, over a program in the
// test process; and what the product program's accessors do before its start-up has run.
#include "app/Accessors.h"
#include "app/EditionFeatures.h"
#include "app/TarvelionProgram.h"
#include "app/program/Program.h"
#include "app/src/ApplicationProgramServices.h"
#include "control/ControllerFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

namespace
{
// The least program the accessors can answer for: constructing it makes it the running program,
// destroying it leaves none, and runProgram returns at once. Of the two addresses,
// getWebsiteUrl(false) gives the first and getWebsiteUrl(true) the second.
class AccessorsTestProgram final : public program::Program
{
public:
    explicit AccessorsTestProgram(const program::Version& version)
        : Program("Tarvelion", "Brennock", "com.brennock.test", "UA-7", version, juce::URL("https://a.example"),
                  juce::URL("https://b.example/devices"))
    {
    }
    int runProgram(const slyde::Properties&, const slyde::Values&) override { return 0; }
};

TEST(ApplicationAccessors, IdentityTextsAndAddressesAreTheRunningProgramsAndTheServicesAnswerTheSame)
{
    // One version text and what is derived from it. The fourth number is the stage: 0 adds "Alpha"
    // to the name, 1 adds "Beta" and 3 adds nothing. A fifth number, as in 2.1.0.1.2, shows in
    // versionWithStage alone.
    struct Row
    {
        const char* version;
        const char* fullName;
        const char* nameAndVersion;
        const char* versionWithStage; // the services' number form with the stage as its number
    };
    const Row rows[] = {
        { "2.1.0.1.2", "Tarvelion Beta", "Tarvelion Beta 2.1.0 (64bits)", "2.1.0.1.2" },
        { "2.0.4.3", "Tarvelion", "Tarvelion 2.0.4 (64bits)", "2.0.4.3" },
        { "3.0.0.0", "Tarvelion Alpha", "Tarvelion Alpha 3.0.0 (64bits)", "3.0.0.0" },
    };
    // Made before any program and used across all of them, so its answers must come from the
    // program running at the time of the call, not from one remembered at construction.
    tarvelion_program::ApplicationProgramServices services;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.version);
        // Lives for one row: it has to be gone before the next row's program takes its place as
        // the running one.
        AccessorsTestProgram program { program::Version(row.version) };
        EXPECT_EQ(tarvelion_program::getProgramName(), "Tarvelion");
        EXPECT_EQ(tarvelion_program::getProgramFullName(), row.fullName);
        EXPECT_EQ(tarvelion_program::getProgramNameAndVersion(), row.nameAndVersion);
        EXPECT_EQ(tarvelion_program::getCompanyName(), "Brennock");
        EXPECT_EQ(tarvelion_program::getBundleIdentifier(), "com.brennock.test");
        EXPECT_EQ(tarvelion_program::getAnalyticsTrackingId(), "UA-7");
        // Compares addresses: the accessor returns the program's own version object and not a
        // copy.
        EXPECT_EQ(&tarvelion_program::getVersion(), &program.getVersion());
        EXPECT_EQ(tarvelion_program::getWebsiteUrl(false).toString(false), "https://a.example");
        EXPECT_EQ(tarvelion_program::getWebsiteUrl(true).toString(false), "https://b.example/devices");
        EXPECT_EQ(tarvelion_program::getDataFolder(), program.getDataFolder());

        EXPECT_EQ(services.getProgramName(), "Tarvelion");
        EXPECT_EQ(services.getCompanyName(), "Brennock");
        EXPECT_EQ(services.getBundleIdentifier(), "com.brennock.test");
        EXPECT_EQ(services.getVersionText(true, true, false), row.versionWithStage);
        EXPECT_EQ(services.getSettings(), nullptr) << "no settings file before the start";
    }

    // The executable: the system's record until a command line names it, then the command line's.
    {
        AccessorsTestProgram program { program::Version("2.0.4.3") };
        EXPECT_EQ(tarvelion_program::getApplicationFolder(),
                  juce::File::getSpecialLocation(juce::File::currentExecutableFile));
        // The first entry becomes the executable's path. It is compared as text, so no such file
        // has to exist.
        program.runCommandLine({ "/opt/brennock/bin/tarvelion", "-u" });
        EXPECT_EQ(tarvelion_program::getApplicationFolder().getFullPathName(), "/opt/brennock/bin/tarvelion");
        EXPECT_EQ(services.getExecutableFile().getFullPathName(), "/opt/brennock/bin/tarvelion");
    }

    // Without a program the texts and folders are empty and nothing is written or shown.
    ASSERT_EQ(program::Program::getInstance(), nullptr);
    // The accessors stay callable with no program running: texts come back empty, folders as an
    // empty File, saving reports failure and toggling the preferences has no effect.
    EXPECT_EQ(tarvelion_program::getProgramName(), "");
    EXPECT_EQ(tarvelion_program::getProgramNameAndVersion(), "");
    EXPECT_EQ(tarvelion_program::getDocumentsFolder(), juce::File());
    EXPECT_FALSE(tarvelion_program::saveSettings());
    tarvelion_program::togglePreferences();
    EXPECT_FALSE(tarvelion_program::isPreferencesVisible());
}

TEST(ApplicationAccessors, TheServicesReadTheEditionsFeaturesByIndex)
{
    tarvelion_program::ApplicationProgramServices services;
    const auto& edition = program::EditionFeatures::get();
    // Compared with the edition's own record, so the loop holds whichever features the built
    // edition has; the check after it pins the one feature whose value is known.
    for (const int index : { int(program::EditionFeatures::recording), int(program::EditionFeatures::onlineServices),
                             int(program::EditionFeatures::drumming), int(program::EditionFeatures::sorrelcast) })
        EXPECT_EQ(services.hasFeatureAt(index), edition.isOn(index)) << index;
    EXPECT_TRUE(services.hasFeatureAt(program::EditionFeatures::recording)) << "on in every edition";
    // The indices just outside the range, one below the first and one past the last, answer false
    // rather than reading beyond the record.
    EXPECT_FALSE(services.hasFeatureAt(-1));
    EXPECT_FALSE(services.hasFeatureAt(program::EditionFeatures::numFeatures));
    EXPECT_FALSE(tarvelion_program::getTestProgramServices().hasFeatureAt(program::EditionFeatures::recording))
        << "a program without an edition record has no indexed feature";
}

/** The product program in the test process, in empty HOME and XDG folders of the test's own, before
    its start-up has run. */
class SeedProgramAccessors : public testing::Test
{
protected:
    // Runs before the test body constructs its program, so that program sees just these folders.
    // The old values are all saved before the assertion, which lets TearDown restore them even if
    // the folder could not be made. A variable that was not set is kept as nullopt, distinct from
    // one set to an empty text.
    void SetUp() override
    {
        for (const char* name : { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME" })
            if (const char* value = std::getenv(name))
                saved.emplace_back(name, std::string(value));
            else
                saved.emplace_back(name, std::nullopt);
        // This picks an unused name without creating anything, so the directory is made
        // separately.
        root = juce::File::createTempFile("accessors-home");
        ASSERT_TRUE(root.createDirectory());
        ::setenv("HOME", root.getFullPathName().toRawUTF8(), 1);
        ::setenv("XDG_DATA_HOME", root.getChildFile("data").getFullPathName().toRawUTF8(), 1);
        ::setenv("XDG_CONFIG_HOME", root.getChildFile("config").getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        // A variable that was unset before is removed again: left as an empty text it would still
        // count as set for later tests in this process.
        for (const auto& [name, value] : saved)
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        // The test's program was local to the test body and is gone by now, so nothing of it still
        // uses the folder.
        root.deleteRecursively();
    }

    juce::File root;
    // The names point at the string literals of SetUp, which last for the whole run; the values
    // are copies, since setenv may invalidate what getenv returned.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST_F(SeedProgramAccessors, BeforeTheStartNothingIsCreatedWrittenOrShown)
{
    juce::ScopedJuceInitialiser_GUI gui;
    tarvelion_program::TarvelionProgram program;
    // Counted once the framework is up and the program exists, so a difference at the end can come
    // only from the calls in between.
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();

    // The expected folders lie below the fixture's HOME and XDG_DATA_HOME. Asking for them must
    // give the paths without making the directories, which the last two checks confirm.
    EXPECT_EQ(tarvelion_program::getDocumentsFolder(), root.getChildFile("Music/Brennock"));
    EXPECT_EQ(tarvelion_program::getDataFolder(), root.getChildFile("data/tarvelion"));
    EXPECT_FALSE(tarvelion_program::saveSettings()) << "no settings file yet";
    EXPECT_FALSE(program.getSettingsFile().exists());
    // Called for its side effects: with no settings file yet, it must not bring the data folder
    // into being either.
    tarvelion_program::setUserIdentity("Ada", "ada@example.com");
    // Before the main window's content exists there are no preferences to show.
    tarvelion_program::togglePreferences();
    EXPECT_FALSE(tarvelion_program::isPreferencesVisible());
    // Toggled a second time, so that a request remembered from the first call and applied late
    // would show up as well.
    tarvelion_program::togglePreferences();
    EXPECT_FALSE(tarvelion_program::isPreferencesVisible());
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), windowsBefore);

    // Neither the documents folder nor the data folder (with the settings file) was made by asking.
    EXPECT_FALSE(root.getChildFile("Music").exists());
    EXPECT_FALSE(root.getChildFile("data").exists());
}

// Checks that the shut-down really deletes the controller factory, and that a later getInstance
// builds a fresh one which knows none of the folders set before.
TEST_F(SeedProgramAccessors, AfterTheShutDownOfTheServicesTheControllerFactoryComesBackWithoutAFolder)
{
    // The services' shut-down ends the process-wide objects this binary keeps for its run: it runs
    // in a child process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the threadsafe style the child starts the binary anew and runs this test from its SetUp.
    // hadFolder makes sure that the factory had a real folder before the shut-down; without it,
    // the later check for empty folders would prove nothing. The program's scope closes before the
    // factory is asked for again, and the count rising by exactly one shows a new object. Both the
    // exit code and the text on the error stream must match, and the text tells which half failed:
    // "ended 1 renewed 0" means that the factory went but did not come back empty.
    EXPECT_EXIT(
        {
            juce::ScopedJuceInitialiser_GUI gui;
            bool ended = false;
            {
                tarvelion_program::TarvelionProgram program;
                control::ControllerFactory::getInstance().setControllersFolder(program.getDataFolder());
                const bool hadFolder = control::ControllerFactory::getInstance().getFolder(0).isDirectory();
                program.shutdownServices();
                ended = hadFolder && control::ControllerFactory::getInstanceWithoutCreating() == nullptr;
            }
            const int before = control::ControllerFactory::getNumConstructed();
            auto& renewed = control::ControllerFactory::getInstance();
            const bool renewedEmpty = control::ControllerFactory::getNumConstructed() == before + 1
                                      && renewed.getFolder(0) == juce::File() && renewed.getFolder(1) == juce::File();
            std::cerr << "ended " << ended << " renewed " << renewedEmpty << std::endl;
            // Straight out: the run-wide objects are gone already, their end-of-run steps must not run.
            std::_Exit(ended && renewedEmpty ? 0 : 1);
        },
        testing::ExitedWithCode(0), "ended 1 renewed 1");
}
} // namespace
