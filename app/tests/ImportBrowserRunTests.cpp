// A process of its own (OWN_PROCESS). Each run in a network of its own (the script debugger's fixed
// port), with a JACK server of its own beside it, on a private display of the size it tries.
// What a user sees after an import through the File menu's chooser, in each edition: a folder of
// two sox-made sounds and then a pack open the sample collection beside the grid on the rows they
// brought, selected, each row with its name drawn; files refused from one choice come in one report,
// each with its reason. Screenshots go to build/screenshots.
#include "app/tests/ProgramRunFixture.h"
#include "remote/tests/RemoteTestSupport.h"
#include "tests/HeldFile.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace import_browser_run_tests
{
using namespace tarvelion::test::program_run;
using tarvelion::test::evaluateInSkin;
using tarvelion::test::pollUntil;
using tarvelion::test::runAndRead;

struct ImportRun
{
    bool video;
    int width, height;
    const char* windowSize; // the main window's stored size, or nullptr for the first start's
    const char* name;
};

/** A program run that imports through the File menu's chooser and watches the import. */
class ChooserRun : public ProgramRun
{
protected:
    /** File > Import Pack/Sample, and the path typed into the chooser's folder box: a file's path
        chooses it; a folder's opens the folder, whose files are then all chosen from the list
        (Ctrl+A, Return). Waits for the chooser to close. */
    void importThroughTheChooser(const std::string& path, bool folder, const std::string& shot)
    {
        std::string chooser;
        ASSERT_TRUE(chooseFromMenu(113, 12, [&] { return !(chooser = windowOf("Import Pack/Sample", 0)).empty(); }))
            << "no chooser";
        const auto typePath = [&] {
            runAndRead("xdotool windowfocus --sync " + chooser + "; xdotool mousemove --window " + chooser
                       + " 300 60 click 1 sleep 0.5 key ctrl+a");
            runAndRead("xdotool type --delay 10 '" + path + "'; xdotool key Return");
            if (folder)
            {
                // The list's first row, below the folder box and the path line.
                runAndRead("sleep 1; xdotool mousemove --window " + chooser
                           + " 200 120 click 1 sleep 0.3 key ctrl+a sleep 0.3 key Return");
            }
            runAndRead("xdotool mousemove " + parkedPointer);
        };
        int missing = 0;
        const auto closed = [&] {
            missing = windowOf("Import Pack/Sample", 0).empty() ? missing + 1 : 0;
            return missing >= 20;
        };
        typePath();
        ASSERT_TRUE(pollUntil(
            [&] {
                if (closed())
                    return true;
                if (missing > 0)
                    return false;
                saveScreenshot(shot);
                typePath();
                return pollUntil(closed, 10000);
            },
            60000));
    }

    /** The notification zone lies inside the main window, above its bottom edge (at rest it lies
        below it). */
    bool zoneRisen()
    {
        const auto zone = placeOf("notificationZone");
        std::smatch top, height;
        const auto info = runAndRead("xwininfo -id " + mainWindow() + " 2>/dev/null");
        if (!zone || !std::regex_search(info, top, std::regex("Absolute upper-left Y:\\s*(-?\\d+)"))
            || !std::regex_search(info, height, std::regex("Height:\\s*(\\d+)")))
            return false;
        return zone->visible && zone->height > 0
               && zone->y + zone->height <= std::stoi(top[1]) + std::stoi(height[1]) + 1;
    }

    /** The library's answer to a query, read without a lock while the program holds the file. */
    std::string query(const std::string& sql) const
    {
        return runAndRead("sqlite3 -batch 'file://" + library + "?immutable=1' \"" + sql + "\" 2>/dev/null");
    }
};

class ImportBrowserRun : public ChooserRun, public testing::WithParamInterface<ImportRun>
{
protected:
    static const ImportRun& run() { return GetParam(); }

    std::string shotName(const std::string& view) const
    {
        return std::string("import-browser-") + (run().video ? "video-" : "audio-") + view + "-" + run().name + ".png";
    }

    /** The collection beside the grid, its packs browser on the rows given (the title and the
        selected names its state reads), each of those rows with its name drawn over the selected
        row's background and the list's plain background below the last. */
    void theBrowserShows(const std::string& state, int rows)
    {
        EXPECT_TRUE(waitFor([&] { return textOf("browseByPacks") == state; }, 60000)) << textOf("browseByPacks");
        EXPECT_EQ(juce::String(evaluateInSkin("paneSelectorMode")).trim().unquoted().toStdString(), "sampleCollection");
        const auto browser = placeOf("browseByPacks");
        ASSERT_TRUE(browser && browser->visible && browser->width > 100) << "the browser does not show";
        EXPECT_TRUE(shows("sampler")) << "the grid goes";
        // Under the slider's 30-pixel title and the list's 30-pixel search bar, rows of 40 pixels,
        // a 40-pixel preview button at their left; the name along the upper half of the rest.
        const int top = browser->y + 60, left = browser->x + 44, width = std::min(browser->width - 100, 220);
        const auto below = screenColours(left, top + rows * 40 + 8, width, 24);
        for (int row = 0; row < rows; ++row)
        {
            std::vector<std::string> name;
            long drawn = 0;
            const bool named = waitFor(
                [&] {
                    name = screenColours(left, top + row * 40 + 3, width, 18);
                    const auto background = name.back();
                    drawn = std::count_if(name.begin(), name.end(), [&](const auto& c) { return c != background; });
                    return drawn >= 40 && background != below.front();
                },
                30000);
            EXPECT_TRUE(named) << "row " << row << ": " << drawn << " pixels of its name drawn, on "
                               << (name.empty() ? "nothing" : name.back()) << " over the list's " << below.front();
        }
        EXPECT_FALSE(holdsMoreThanOneColour(below)) << "a row below the " << rows << " of the import";
    }
};

TEST_P(ImportBrowserRun, AFolderAndAPackImportedThroughTheFileMenuOpenTheCollectionOnTheirNamedRows)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    if (run().video)
        useVideoEdition();
    ASSERT_NO_FATAL_FAILURE(startAtTheTopLeft(run().width, run().height, run().windowSize, "import-browser-"));
    ASSERT_TRUE(waitFor([] { return shows("toolbar") && shows("sampler"); }, 60000));
    EXPECT_FALSE(shows("browseByPacks"));
    EXPECT_FALSE(zoneRisen());

    // --- A folder of two sounds, both chosen (a job each, queued in the list's order). The test
    // holds the second, so that its opening holds its job until the test lets go: the notification
    // stays up after the first job has ended and the collection waits; it opens once both have
    // ended, on every track, the two selected.
    const std::string folder = home + "/Field Recordings";
    runAndRead("mkdir -p '" + folder + "' && sox -n -r 48000 -c 2 -b 16 '" + folder
               + "/Bell Hit.wav' synth 1 sine 700 gain -6 && sox -n -r 48000 -c 2 -b 16 '" + folder
               + "/Rain Loop.wav' synth 2 sine 300 gain -6");
    tarvelion::test::HeldFile hold(folder + "/Rain Loop.wav");
    ASSERT_TRUE(hold.isHeld()) << hold.whyNot();
    ASSERT_NO_FATAL_FAILURE(importThroughTheChooser(folder, true, shotName("chooser")));
    EXPECT_TRUE(waitFor([&] { return zoneRisen() && textOf("notificationZone").rfind("Importing ", 0) == 0; }, 60000))
        << textOf("notificationZone");
    // Each file is read in a transaction of its own: the first lands unless the held one's job
    // took the library first.
    if (pollUntil([&] { return query("select name from sampleTracks") == "Bell Hit\n"; }, 20000))
    {
        saveScreenshot(shotName("notification"));
        EXPECT_TRUE(zoneRisen());
        EXPECT_FALSE(shows("browseByPacks")) << textOf("browseByPacks");
    }
    hold.release();
    ASSERT_TRUE(pollUntil([&] { return query("select count(*) from sampleTracks") == "2\n"; }, 60000))
        << query("select name from sampleTracks");
    theBrowserShows("All items (2): Bell Hit, Rain Loop", 2);
    EXPECT_TRUE(waitFor([&] { return !zoneRisen(); }, 30000));
    saveScreenshot(shotName("folder"));

    // --- A pack of two loops: its own tracks, the pack's name as the title.
    const std::string source = home + "/pack source", archive = home + "/loops.zvxl";
    writeLoopsPack(source, archive, "Look");
    ASSERT_TRUE(juce::File(archive).existsAsFile());
    ASSERT_NO_FATAL_FAILURE(importThroughTheChooser(archive, false, shotName("chooser")));
    ASSERT_TRUE(pollUntil([&] { return query("select name from samplePacks") == "Loops\n"; }, 60000))
        << query("select name from samplePacks");
    theBrowserShows("Loops (2): Tone440, Tone660", 2);
    saveScreenshot(shotName("pack"));
    EXPECT_EQ(quit(), 0);
}

// Each edition at the first start's window (1280 x 720) and at one that fills a 1920 x 1080 screen.
INSTANTIATE_TEST_SUITE_P(EditionsAndSizes, ImportBrowserRun,
                         ::testing::Values(ImportRun { false, 1280, 800, nullptr, "DefaultSize" },
                                           ImportRun { false, 1920, 1080, "1920,1080", "FullHd" },
                                           ImportRun { true, 1280, 800, nullptr, "DefaultSize" },
                                           ImportRun { true, 1920, 1080, "1920,1080", "FullHd" }),
                         [](const auto& info) {
                             return std::string(info.param.video ? "Video" : "Audio") + info.param.name;
                         });
} // namespace import_browser_run_tests

namespace import_browser_run_tests
{
class ImportReportRun : public ChooserRun
{
protected:
    /** The program's viewable windows of that title. */
    std::vector<std::string> windowsNamed(const std::string& title)
    {
        std::vector<std::string> found;
        std::istringstream windows(runAndRead("xdotool search --all --pid " + std::to_string(pid) + " --class '^"
                                              + edition + "$' 2>/dev/null"));
        for (std::string candidate; windows >> candidate;)
            if (runAndRead("xdotool getwindowname " + candidate + " 2>/dev/null") == title + "\n"
                && runAndRead("xwininfo -id " + candidate + " 2>/dev/null").find("IsViewable") != std::string::npos)
                found.push_back(candidate);
        return found;
    }
};

TEST_F(ImportReportRun, TheFilesOfOneChoiceThatAreRefusedShowInOneReportEachWithItsReason)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    ASSERT_NO_FATAL_FAILURE(startAtTheTopLeft(1280, 800, nullptr, "import-report-"));
    ASSERT_TRUE(waitFor([] { return shows("toolbar") && shows("sampler"); }, 60000));

    // Six files chosen together (a job each): an Ogg sound named .oga and a one-shot land, four
    // files are refused.
    const std::string folder = home + "/Refused Files";
    runAndRead("mkdir -p '" + folder + "' && cd '" + folder
               + "' && printf x > notes.txt && printf '{' > broken.json && : > empty.wav"
                 " && printf 'words, not a sound' > words.flac"
                 " && sox -n -r 48000 -c 2 -t ogg Drone.oga synth 1 sine 220"
                 " && sox -n -r 48000 -c 2 -b 16 Hit.wav synth 0.3 sine 660");
    ASSERT_NO_FATAL_FAILURE(importThroughTheChooser(folder, true, "import-report-chooser.png"));
    ASSERT_TRUE(
        pollUntil([&] { return query("select name from sampleTracks order by name") == "Drone\nHit\n"; }, 60000))
        << query("select name from sampleTracks");
    // The one-shot is filed with the one-shot sounds, one beat long and without a tempo.
    EXPECT_EQ(query("select beats, bpm, typeId from sampleTracks where name = 'Hit'"), "1|0.0|2\n");

    // One report, shown once every job of the choice has ended.
    std::vector<std::string> reports;
    ASSERT_TRUE(pollUntil([&] { return !(reports = windowsNamed("Import error:")).empty(); }, 60000));
    EXPECT_TRUE(waitFor([&] { return !zoneRisen(); }, 30000));
    EXPECT_EQ(windowsNamed("Import error:").size(), 1u);
    EXPECT_TRUE(windowsNamed("Import").empty()) << "a report of one job alone";
    saveScreenshot("import-report.png");

    // Its list read as a user copies it: the box (below the title and the message) clicked, all of
    // it selected and copied.
    const auto report = reports.front();
    std::string copied;
    EXPECT_TRUE(pollUntil(
        [&] {
            runAndRead("xdotool windowfocus --sync " + report + "; xdotool mousemove --window " + report
                       + " 200 100 click 1 sleep 0.3 key ctrl+a sleep 0.2 key ctrl+c sleep 0.3");
            copied = runAndRead("timeout 10 xclip -o -selection clipboard 2>/dev/null");
            return copied.find("notes.txt") != std::string::npos;
        },
        30000))
        << copied;
    juce::StringArray lines;
    lines.addLines(juce::String(copied).trim());
    lines.sort(false);
    const juce::String at(folder + "/");
    EXPECT_EQ(lines.joinIntoString("\n"),
              at + "broken.json: Not a readable JSON document: 1:2: error: Unexpected EOF in object declaration\n" + at
                  + "empty.wav: Not a readable audio file: the file is empty\n" + at
                  + "notes.txt: Not a kind of file the library imports (.txt files are not sounds, sequences, packs "
                    "or pack archives)\n"
                  + at + "words.flac: Not a readable audio file");
    // OK, below the box at the middle of the window's foot, closes it.
    std::smatch size;
    const auto geometry = runAndRead("xdotool getwindowgeometry " + report + " 2>/dev/null");
    ASSERT_TRUE(std::regex_search(geometry, size, std::regex("Geometry: (\\d+)x(\\d+)"))) << geometry;
    const auto ok = std::to_string(std::stoi(size[1]) / 2) + " " + std::to_string(std::stoi(size[2]) - 26);
    EXPECT_TRUE(pollUntil(
        [&] {
            runAndRead("xdotool mousemove --window " + report + " " + ok + " click 1 sleep 0.3");
            return windowsNamed("Import error:").empty();
        },
        30000));
    EXPECT_EQ(quit(), 0);
}
} // namespace import_browser_run_tests
