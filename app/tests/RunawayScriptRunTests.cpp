// A process of its own (OWN_PROCESS). One program run in a network of its own (the script debugger's
// fixed port), with a JACK server of its own beside it; it clicks on the private display.
// Skin scripts that never end, in the program as scripts/run starts it: one the debugger evaluates and
// one a skin timer runs are each ended after the engine's limit and logged, the window's
// script-driven buttons and later evaluations answer, and SIGTERM ends the program while the skin's
// timers have queued more of them.
#include "app/tests/ProgramRunFixture.h"
#include "remote/tests/RemoteTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace runaway_script_run_tests
{
using namespace tarvelion::test::program_run;
using tarvelion::test::evaluateInSkin;
using tarvelion::test::pollUntil;
using tarvelion::test::runAndRead;

class RunawayScriptRun : public tarvelion::test::program_run::ProgramRun
{
protected:
    /** The failure log's lines (the skin console's warnings and errors among them). */
    std::string failureLines() const { return runAndRead("cat '" + logFile() + "' 2>/dev/null"); }

    bool logs(const std::string& text, int timeoutMs) const
    {
        return pollUntil([&] { return failureLines().find(text) != std::string::npos; }, timeoutMs);
    }
};

TEST_F(RunawayScriptRun, ASkinScriptThatNeverEndsIsStoppedAndLoggedTheWindowAnswersAndSigtermEndsTheProgram)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    ASSERT_TRUE(tarvelion::test::usePrivateDisplay(screenWidth, screenHeight));
    ASSERT_NO_FATAL_FAILURE(startSoundServer("runaway-run-"));
    writeSettings("<VALUE name=\"mainWindowPosition\" val=\"0,0\"/>");
    parkedPointer = std::to_string(screenWidth - 1) + " " + std::to_string(screenHeight - 1);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitFor([] { return shows("mixerSelectorButton") && shows("sampler"); }, 60000));

    // The debugger's own evaluation: its client hears back once the script is ended.
    evaluateInSkin("for (;;) {}");
    EXPECT_TRUE(logs("Skin console - Script stopped: debugger evaluation did not end within 10 s", 60000))
        << failureLines();
    EXPECT_EQ(evaluateInSkin("6 * 7"), "42\n");

    // A skin timer's script, the pane selector's "Mixer" clicked while it runs: the click's script
    // runs once the runaway has been ended.
    const auto mixerButton = placeOf("mixerSelectorButton");
    ASSERT_TRUE(mixerButton);
    evaluateInSkin("setTimeout('for (;;) {}', 1)");
    clickAt(mixerButton->middleX(), mixerButton->middleY());
    EXPECT_TRUE(logs("Skin console - Script stopped: native:timerCallback did not end within 10 s", 60000))
        << failureLines();
    EXPECT_TRUE(waitFor([] { return shows("volumeSlider1") && !shows("sampler"); }, 60000));
    saveScreenshot("runaway-mixer.png");
    ASSERT_TRUE(click("samplerSelectorButton"));
    EXPECT_TRUE(waitFor([] { return shows("sampler"); }, 60000));

    // Twenty more queued, which would hold the engine for 200 s one after another: the quit ends the
    // one running, the others never start.
    EXPECT_EQ(evaluateInSkin("for (var i = 0; i < 20; ++i) setTimeout('for (;;) {}', 0); 'queued'"), "\"queued\"\n");
    EXPECT_EQ(quit(), 0);
}
} // namespace runaway_script_run_tests
