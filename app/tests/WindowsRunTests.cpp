// run-binaries: a process of its own. Each run in a network of its own (the script debugger's fixed
// port), with a JACK server of its own beside it, on a private display.
// The program's windows as a performer handles them: Escape closes the import chooser wherever its
// focus lies. Screenshots go to build/screenshots as windows-<view>.png.
#include "app/tests/ProgramRunFixture.h"
#include "remote/tests/RemoteTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace windows_run_tests
{
using namespace tarvelion::test::program_run;
using tarvelion::test::pollUntil;
using tarvelion::test::runAndRead;

class WindowsRun : public ProgramRun
{
};

TEST_F(WindowsRun, EscapeClosesTheImportChooserWhereverItsFocusLies)
{
    REMOTE_IN_PRIVATE_NETWORK(false)
    ASSERT_NO_FATAL_FAILURE(startAtTheTopLeft(screenWidth, screenHeight, nullptr, "windows-run-"));
    ASSERT_TRUE(waitFor([] { return shows("toolbar") && shows("sampler"); }, 60000));
    // File > Import Pack/Sample, Escape with the typing focus where the chooser gives it (its folder
    // box's text), then with the focus on its file name's field (below its list).
    for (const char* focus : { "", "260 437" })
    {
        SCOPED_TRACE(*focus == 0 ? "the folder box" : "the file name's field");
        std::string chooser;
        ASSERT_TRUE(chooseFromMenu(113, 12, [&] { return !(chooser = windowOf("Import Pack/Sample", 0)).empty(); }))
            << "no chooser";
        runAndRead("sleep 0.5");
        if (*focus != 0)
            runAndRead("xdotool mousemove --window " + chooser + " " + focus + " click 1 sleep 0.3");
        else
            saveScreenshot("windows-import-chooser.png");
        runAndRead("xdotool windowfocus --sync " + chooser + " key Escape");
        EXPECT_TRUE(pollUntil([&] { return windowOf("Import Pack/Sample", 0).empty(); }, 10000))
            << "the chooser stays after Escape";
        runAndRead("xdotool mousemove " + parkedPointer);
    }
    EXPECT_EQ(quit(), 0);
}
} // namespace windows_run_tests
