// A process of its own (OWN_PROCESS). Each run in a network of its own (the script debugger's fixed
// port), with a JACK server of its own beside it, on a private display.
// The program's windows as a performer handles them: Escape closes the import chooser wherever its
// focus lies; a pack's options menu at the right end of the pack manager's row opens inside the
// window, and the manager's tool bar shows its Done button whole. Screenshots go to
// build/screenshots as windows-<view>.png.
#include "app/tests/ProgramRunFixture.h"
#include "remote/tests/RemoteTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace windows_run_tests
{
using namespace tarvelion::test::program_run;
using tarvelion::test::evaluateInSkin;
using tarvelion::test::pollUntil;
using tarvelion::test::runAndRead;

class WindowsRun : public ProgramRun
{
};

TEST_F(WindowsRun, EscapeClosesTheImportChooserWhereverItsFocusLies)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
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

TEST_F(WindowsRun, APacksOptionsMenuOpensInsideTheWindowAndThePackManagerShowsItsDoneButtonWhole)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    // A window narrower than the screen, at its top left: the screen's own black lies right of it.
    ASSERT_NO_FATAL_FAILURE(startAtTheTopLeft(screenWidth, screenHeight, "1024,700", "windows-run-"));
    ASSERT_TRUE(waitFor([] { return shows("emptySessionLogo"); }, 60000));
    writeLoopsPack(home + "/pack source", home + "/loops.zvxl", "Windows");
    evaluateInSkin("dispatchStringControl('fam(Collection)[0x1].ImportFile', '" + home + "/loops.zvxl')");
    ASSERT_TRUE(waitFor([] { return textOf("browseByPacks").rfind("Loops (2)", 0) == 0; }, 60000));
    evaluateInSkin("showList('packs')");
    ASSERT_TRUE(waitFor([] { return shows("listsPacksBrowser") && shows("listsPagePacks"); }, 30000));
    const auto list = placeOf("listsPacksBrowser");
    ASSERT_TRUE(list);
    const int right = list->x + list->width;
    ASSERT_LT(right, screenWidth - 100) << "the window fills the screen";
    runAndRead("sleep 0.5");
    saveScreenshot("windows-pack-manager.png");

    // The tool bar (above the list): the Done button's border lies inside the window, so the
    // window's last columns there hold the tool bar's own colour alone.
    const auto edge = screenColours(right - 4, list->y - 40, 4, 30);
    EXPECT_FALSE(edge.empty() || holdsMoreThanOneColour(edge)) << "the Done button reaches the window's edge";

    // The first row's options button, at the row's right end (the search bar above the rows is 30
    // high, the rows 48).
    const int dotsX = right - 21, dotsY = list->y + 30 + 24;
    const auto inside = screenColours(right - 200, dotsY + 20, 190, 100);
    clickAt(dotsX, dotsY);
    EXPECT_TRUE(waitFor([&] { return screenColours(right - 200, dotsY + 20, 190, 100) != inside; }, 30000))
        << "no menu under the options button";
    saveScreenshot("windows-pack-menu.png");
    // Right of the window only the screen's black: nothing of the menu hangs past the edge.
    const auto beyond = screenColours(right + 1, dotsY + 10, screenWidth - right - 2, 120);
    EXPECT_FALSE(holdsMoreThanOneColour(beyond)) << "the menu hangs past the window's right edge";
    runAndRead("xdotool key Escape");
    EXPECT_EQ(quit(), 0);
}
} // namespace windows_run_tests
