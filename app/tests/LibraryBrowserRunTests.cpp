// A process of its own (OWN_PROCESS). A run in a network of its own (the script debugger's fixed
// port), with a JACK server of its own beside it, on a private display.
// The library browser's Packs tab as a performer uses it after importing a pack: the browser opens
// on the pack's rows, all marked as new; a row dragged from there onto an empty pad loads that row's
// sample into it, and the tab's first step writes the names of its rows ("All items" and the pack's
// name). Screenshots go to build/screenshots as library-<view>.png.
#include "app/tests/ProgramRunFixture.h"
#include "remote/tests/RemoteTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace library_browser_run_tests
{
using namespace tarvelion::test::program_run;
using tarvelion::test::evaluateInSkin;
using tarvelion::test::pollUntil;
using tarvelion::test::runAndRead;

/** The rows of the area holding a pixel well off its first pixel's colour. */
int libraryRowsDrawnIn(int x, int y, int width, int height)
{
    const auto colours = screenColours(x, y, width, height);
    const auto off = [&](const std::string& c) {
        if (c.size() != 6 || colours.front().size() != 6)
            return true;
        for (size_t i = 0; i < 6; i += 2)
            if (std::abs(std::stoi(c.substr(i, 2), nullptr, 16) - std::stoi(colours.front().substr(i, 2), nullptr, 16))
                > 48)
                return true;
        return false;
    };
    int rows = 0;
    for (int row = 0; row < height && static_cast<size_t>((row + 1) * width) <= colours.size(); ++row)
        rows += std::any_of(colours.begin() + row * width, colours.begin() + (row + 1) * width, off) ? 1 : 0;
    return rows;
}

/** Which pixels of the area are well off its first pixel's colour, row by row. */
std::vector<bool> libraryDrawnMask(int x, int y, int width, int height)
{
    const auto colours = screenColours(x, y, width, height);
    std::vector<bool> mask;
    for (const auto& c : colours)
    {
        bool off = c.size() != 6 || colours.front().size() != 6;
        for (size_t i = 0; !off && i < 6; i += 2)
            off =
                std::abs(std::stoi(c.substr(i, 2), nullptr, 16) - std::stoi(colours.front().substr(i, 2), nullptr, 16))
                > 48;
        mask.push_back(off);
    }
    return mask;
}

class LibraryBrowserRun : public ProgramRun
{
protected:
    /** Imports the path through the library's control and waits for the count of its tracks and
        for the packs browser's title the import opens it on. */
    void importAndWait(const std::string& path, int tracks, const std::string& title)
    {
        evaluateInSkin("dispatchStringControl('fam(Collection)[0x1].ImportFile', '" + path + "')");
        ASSERT_TRUE(pollUntil(
            [&] {
                return runAndRead("sqlite3 -batch 'file://" + library
                                  + "?immutable=1' 'select count(*) from sampleTracks' 2>/dev/null")
                       == std::to_string(tracks) + "\n";
            },
            60000))
            << path;
        EXPECT_TRUE(waitFor([&] { return textOf("browseByPacks").rfind(title, 0) == 0; }, 30000))
            << textOf("browseByPacks");
    }
};

TEST_F(LibraryBrowserRun, APacksRowDraggedOntoAPadLoadsItAndTheTabsFirstStepNamesItsRows)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    ASSERT_NO_FATAL_FAILURE(startAtTheTopLeft(screenWidth, screenHeight, nullptr, "library-run-"));
    ASSERT_TRUE(waitFor([] { return shows("emptySessionLogo"); }, 60000));
    const std::string archive = home + "/loops.zvxl";
    writeLoopsPack(home + "/pack source", archive, "Browser");
    ASSERT_NO_FATAL_FAILURE(importAndLoadPack(library, archive, "Loops"));
    ASSERT_TRUE(waitFor([] { return textOf("padloopC1L1MediaName") == "Tone440" && shows("padloopC1L2"); }, 60000));
    EXPECT_EQ(textOf("padloopC1L2MediaName"), "");
    evaluateInSkin("showSampleCollection()");
    // The Packs tab on the imported pack's two rows, both marked.
    ASSERT_TRUE(
        waitFor([] { return shows("browseByPacks") && textOf("browseByPacks").rfind("Loops (2)", 0) == 0; }, 30000))
        << textOf("browseByPacks");
    const auto browser = placeOf("browseByPacks");
    ASSERT_TRUE(browser);
    runAndRead("sleep 0.5");
    saveScreenshot("library-packs-imported.png");

    // The first row (under the title and the search line), dragged onto the empty pad below the
    // first loaded one.
    const auto target = placeOf("padloopC1L2");
    ASSERT_TRUE(target);
    const int rowX = browser->x + browser->width / 2, rowY = browser->y + 76;
    runAndRead("xdotool mousemove --sync " + std::to_string(rowX) + " " + std::to_string(rowY)
               + " sleep 0.2 mousedown 1 sleep 0.2 mousemove " + std::to_string(rowX - 10) + " "
               + std::to_string(rowY + 4) + " sleep 0.2 mousemove " + std::to_string((rowX + target->middleX()) / 2)
               + " " + std::to_string((rowY + target->middleY()) / 2) + " sleep 0.2 mousemove "
               + std::to_string(target->middleX()) + " " + std::to_string(target->middleY()) + " sleep 0.3 mousemove "
               + std::to_string(target->middleX() + 5) + " " + std::to_string(target->middleY() + 5)
               + " sleep 0.3 mouseup 1 sleep 0.2 mousemove " + parkedPointer);
    EXPECT_TRUE(waitFor([] { return textOf("padloopC1L2MediaName") == "Tone440"; }, 30000))
        << "the pad holds \"" << textOf("padloopC1L2MediaName") << "\"";

    // Back to the first step (its title's back button): two rows, each with its name written left of
    // its arrow.
    runAndRead("xdotool mousemove --sync " + std::to_string(browser->x + 10) + " " + std::to_string(browser->y + 14)
               + " click 1 sleep 0.2 mousemove " + parkedPointer);
    ASSERT_TRUE(waitFor([] { return textOf("browseByPacks").rfind("Loops (2)", 0) != 0; }, 30000))
        << textOf("browseByPacks");
    runAndRead("sleep 0.5");
    saveScreenshot("library-packs-first-step.png");
    // The rows below the search line (30 high), 48 each; the names in their left half, past where an
    // arrow at the row's start would lie.
    for (int row = 0; row < 2; ++row)
    {
        const int top = browser->y + 30 + row * 48;
        EXPECT_GE(libraryRowsDrawnIn(browser->x + 16, top + 8, browser->width / 2 - 12, 32), 7)
            << "no name written on row " << row << " at y " << top;
    }
    EXPECT_EQ(quit(), 0);
}

TEST_F(LibraryBrowserRun, TheSameFileImportedFromTwoFoldersGivesRowsThatTellTheirFoldersApart)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    ASSERT_NO_FATAL_FAILURE(startAtTheTopLeft(screenWidth, screenHeight, nullptr, "library-run-"));
    ASSERT_TRUE(waitFor([] { return shows("emptySessionLogo"); }, 60000));
    // A library that holds a pack's rows, then a folder of two sounds and another folder holding a
    // copy of one of them.
    writeLoopsPack(home + "/pack source", home + "/loops.zvxl", "Browser");
    ASSERT_NO_FATAL_FAILURE(importAndWait(home + "/loops.zvxl", 2, "Loops (2)"));
    runAndRead("mkdir -p '" + home + "/Takes/Monday' '" + home + "/Takes/Tuesday' && cd '" + home
               + "/Takes' && sox -n -r 48000 -c 2 -b 16 Monday/Bell.wav synth 1 sine 700 gain -6 && sox -n -r 48000 "
                 "-c 2 -b 16 Monday/Tone300.wav synth 2 sine 300 gain -6 && cp Monday/Tone300.wav Tuesday/");
    ASSERT_NO_FATAL_FAILURE(importAndWait(home + "/Takes/Monday", 4, "All items (4)"));
    ASSERT_NO_FATAL_FAILURE(importAndWait(home + "/Takes/Tuesday", 5, "All items (5): Tone300"));

    // The user's sounds by name: Bell, the two Tone300, Tone440, Tone660.
    evaluateInSkin("showSampleCollection(); browse('Usersounds')");
    ASSERT_TRUE(waitFor([] { return shows("browseByUsersounds") && shows("sampleCollection"); }, 30000));
    const auto browser = placeOf("browseByUsersounds");
    ASSERT_TRUE(browser);
    runAndRead("sleep 0.5");
    saveScreenshot("library-same-file-two-folders.png");
    // Under the search bar (30 high), rows of 40; the lower line of each row, right of its
    // preview button and left of its options button.
    const auto lowerLine = [&](int row) {
        return libraryDrawnMask(browser->x + 44, browser->y + 30 + row * 40 + 22, browser->width - 84, 16);
    };
    ASSERT_GE(libraryRowsDrawnIn(browser->x + 44, browser->y + 30 + 40 + 2, browser->width - 84, 36), 7)
        << "no row drawn under the first";
    EXPECT_TRUE(lowerLine(1) != lowerLine(2)) << "the two Tone300 rows read the same";
    EXPECT_EQ(quit(), 0);
}
} // namespace library_browser_run_tests
