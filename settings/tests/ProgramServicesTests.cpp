/*
 * Checks which object getProgramServices hands out and what the test services answer and record.
 * Both the registration and the test services are shared by the whole process, so each test starts
 * with reset() and ends with nothing of its own registered or recorded.
 */
#include "settings/ProgramServices.h"

#include <gtest/gtest.h>

namespace tarvelion_program
{
namespace
{
// Differs from the test services in its name only, which is enough to tell who answered.
class FixedServices final : public TestProgramServices
{
public:
    juce::String getProgramName() const override { return "Registered"; }
};
} // namespace

TEST(ProgramServices, TheTestServicesAnswerUntilOthersAreRegisteredAndAfterTheyAreCleared)
{
    auto& test = getTestProgramServices();
    test.reset();
    EXPECT_EQ(&getProgramServices(), &test);
    EXPECT_EQ(test.getExecutableFile(), juce::File::getSpecialLocation(juce::File::currentExecutableFile));

    FixedServices registered;
    // The object is a local, so the registration has to be cleared before the test ends, or later
    // callers would be handed a destroyed object.
    setProgramServices(&registered);
    EXPECT_EQ(getProgramServices().getProgramName(), "Registered");
    setProgramServices(nullptr);
    EXPECT_EQ(getProgramServices().getProgramName(), "Tarvelion");
}

TEST(ProgramServices, VersionTextsAndTheDefaultPacksFolder)
{
    auto& test = getTestProgramServices();
    test.reset();
    test.setVersion("2.4.1", 3, "Beta");
    // stageAsNumber has no effect unless withStage is set, as the second case shows. The number 3
    // follows a dot, the word "Beta" a space, and the bits come last.
    const struct
    {
        bool withStage, stageAsNumber, withBits;
        const char* text;
    } cases[] = {
        { false, false, false, "2.4.1" },
        { false, true, true, "2.4.1 (64bits)" },
        { true, true, false, "2.4.1.3" },
        { true, false, true, "2.4.1 Beta (64bits)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(test.getVersionText(c.withStage, c.stageAsNumber, c.withBits), c.text);
    test.setVersion("2.4.1", 0, "");
    EXPECT_EQ(test.getVersionText(true, false, false), "2.4.1"); // a release has no stage word

    test.setExecutableFile(juce::File("/opt/A/App/Contents/MacOS/App"));
    // The folder is found from the executable's path: Resources lies beside the MacOS folder that
    // holds the executable.
    EXPECT_EQ(test.getDefaultSamplePacksFolder(), juce::File("/opt/A/App/Contents/Resources/Sample Packs"));

    test.trackEvent("library", "import", "folder", 0, false);
    test.saveSettings();
    ASSERT_EQ(test.getEvents().size(), 1u);
    EXPECT_EQ(test.getEvents()[0].action, "import");
    EXPECT_FALSE(test.getEvents()[0].interactive);
    EXPECT_EQ(test.getNumSaves(), 1);
    test.reset();
}
} // namespace tarvelion_program
