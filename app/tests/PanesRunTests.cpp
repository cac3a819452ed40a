// A process of its own (OWN_PROCESS). One program run in a network of its own (the script debugger's
// fixed port), with a JACK server of its own beside it; it clicks on the private display.
// The default skin's panes in the program as scripts/run starts it, on an empty home: the pane
// selector's buttons show their pages, the last page comes back after a restart, the packs list's
// "Create new pack" opens the "New Pack" window, the new pack's row opens its "Pack" window from its
// "..." menu, an import raises the notification zone for as long as it runs, and a quit while a new
// pack loads leaves the log clean.
#include "app/tests/ProgramRunFixture.h"
#include "remote/tests/RemoteTestSupport.h"
#include "tests/HeldFile.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>

namespace panes_run_tests
{
using namespace tarvelion::test::program_run;
using tarvelion::test::evaluateInSkin;
using tarvelion::test::pollUntil;
using tarvelion::test::runAndRead;

/** The rectangle as ImageMagick's crop geometry. */
std::string geometryOf(const Place& area)
{
    return std::to_string(area.width) + "x" + std::to_string(area.height) + "+" + std::to_string(area.x) + "+"
           + std::to_string(area.y);
}

/** The share of the rectangle's pixels that differ between two screenshots. */
double differingShare(const std::string& before, const std::string& after, const Place& area)
{
    const auto text =
        runAndRead("convert '" + before + "' -crop " + geometryOf(area) + " +repage '" + before
                   + ".crop.png' && convert '" + after + "' -crop " + geometryOf(area) + " +repage '" + after
                   + ".crop.png' && compare -metric AE '" + before + ".crop.png' '" + after + ".crop.png' null: 2>&1");
    const auto pixels = static_cast<double>(area.width) * area.height;
    return text.empty() || pixels <= 0 ? -1.0 : std::atof(text.c_str()) / pixels;
}

/** The number of colours in the rectangle of a screenshot. */
int coloursIn(const std::string& shot, const Place& area)
{
    return std::atoi(
        runAndRead("convert '" + shot + "' -crop " + geometryOf(area) + " +repage -format %k info: 2>/dev/null")
            .c_str());
}

/** The part of the rectangle that lies on the screen. */
Place onScreen(Place area)
{
    const int right = std::min(area.x + area.width, screenWidth), bottom = std::min(area.y + area.height, screenHeight);
    area.x = std::max(area.x, 0);
    area.y = std::max(area.y, 0);
    area.width = std::max(right - area.x, 1);
    area.height = std::max(bottom - area.y, 1);
    return area;
}

/** The program with its main window in the top left corner, where the whole of it lies on the
    screen. */
class PanesRun : public ProgramRun
{
protected:
    /** The whole screen into the home's file of that name; its path. */
    std::string shoot(const std::string& name)
    {
        const auto file = home + "/" + name;
        runAndRead("import -window root '" + file + "'");
        return file;
    }

    /** The skin's current page, unquoted. */
    static std::string pageShown()
    {
        return juce::String(evaluateInSkin("paneSelectorMode")).trim().unquoted().toStdString();
    }

    /** Waits for the page to be the current one, shown, and drawn over its area: pixels there that
        differ from the grid's screenshot and are more than a plain fill. */
    bool showsPageDrawn(const std::string& page, const std::string& gridShot)
    {
        double share = 0;
        int colours = 0;
        std::optional<Place> area;
        const bool drawn = waitFor(
            [&] {
                area = placeOf(page);
                if (pageShown() != page || !area || !area->visible || area->width <= 0 || area->height <= 0)
                    return false;
                const auto shot = shoot("now.png");
                share = differingShare(gridShot, shot, onScreen(*area));
                colours = coloursIn(shot, onScreen(*area));
                return share >= 0.03 && colours >= 16;
            },
            60000);
        EXPECT_TRUE(drawn) << page << ": " << pageShown() << ", " << (area ? geometryOf(*area) : "no place") << ", "
                           << share << " of the pixels differ from the grid's, " << colours << " colours";
        return drawn;
    }

    /** The skin's own setting of that name as the settings file keeps it (xmllint: a line), empty when
        none: the skin layer's store is a document of its own inside one program setting. */
    std::string skinSetting(const std::string& name) const
    {
        return runAndRead("xmllint --xpath 'string(/PROPERTIES/VALUE[@name=\"Ormolay Internal Settings\"]"
                          "/ormolayInternalSettings/VALUE[@name=\""
                          + name + "\"]/@val)' '" + settingsFile() + "' 2>/dev/null");
    }

    /** The skin layer's store in the settings file, to tell a missing setting's cause. */
    std::string skinStore() const
    {
        return runAndRead("xmllint --xpath '/PROPERTIES/VALUE[@name=\"Ormolay Internal Settings\"]' '" + settingsFile()
                          + "' 2>&1");
    }

    /** The log's failure lines (each starts with its time); the program writes warnings and errors
        there, the skin console's too. */
    std::string failureLines() const
    {
        return runAndRead("grep -E '^[0-9]{4}-[0-9]{2}-[0-9]{2}T' '" + logFile() + "' 2>/dev/null");
    }

    /** The viewable window of that exact title, through xdotool's name search; empty when none. */
    static std::string windowNamed(const std::string& title)
    {
        std::istringstream windows(runAndRead("xdotool search --name '^" + title + "$' 2>/dev/null"));
        for (std::string candidate; windows >> candidate;)
            if (runAndRead("xwininfo -id " + candidate + " 2>/dev/null").find("IsViewable") != std::string::npos)
                return candidate;
        return {};
    }

    /** An import of a folder of two sox-made files, one of them held by the test, so that its
        opening holds the import at that file until the test lets go: the zone rises with the
        import's start, shows the file it takes, and goes back down once the import ends. */
    void importRaisesTheNotificationZone()
    {
        const auto zone = placeOf("notificationZone");
        ASSERT_TRUE(zone);
        // At rest the zone lies below the window's bottom edge; risen, it takes the height it has
        // above that edge. Its inside, leaving out a pixel's rounding at each side.
        Place risen = *zone;
        risen.y = zone->y - zone->height + 2;
        risen.height = zone->height - 3;
        risen.width = zone->width - 2;
        risen = onScreen(risen);
        // Beneath the zone at rest lies the strip along the window's bottom edge, which the
        // collection, opened beside the grid as the import ends, lays out narrower: at rest the
        // zone's area shows the strip of one layout or the other. Each shot once it holds still.
        const auto settledShot = [&](const std::string& name) {
            const auto before = shoot("before-" + name);
            std::string shot;
            EXPECT_TRUE(waitFor(
                [&] {
                    shot = shoot(name);
                    const auto moved = differingShare(before, shot, risen);
                    if (moved >= 0 && moved < 1e-9)
                        return true;
                    runAndRead("cp '" + shot + "' '" + before + "'");
                    return false;
                },
                30000))
                << name << " does not hold still";
            return shot;
        };
        const auto page = pageShown();
        evaluateInSkin("showPage('sampleCollection')");
        ASSERT_TRUE(waitFor([] { return shows("sampleCollection"); }, 30000));
        const auto restingBesideTheCollection = settledShot("resting-collection.png");
        evaluateInSkin("showPage('" + page + "')");
        ASSERT_TRUE(waitFor([] { return !shows("sampleCollection"); }, 30000));
        const auto resting = settledShot("resting.png");

        const std::string folder = home + "/import";
        runAndRead("mkdir -p '" + folder + "' && sox -n -r 48000 -c 2 -b 16 '" + folder
                   + "/One.wav' synth 1 sine 300 gain -6 && sox -n -r 48000 -c 2 -b 16 '" + folder
                   + "/Held.wav' synth 1 sine 500 gain -6");
        tarvelion::test::HeldFile hold(folder + "/Held.wav");
        ASSERT_TRUE(hold.isHeld()) << hold.whyNot();
        evaluateInSkin("dispatchStringControl('fam(Collection)[0x1].ImportFile', '" + folder + "')");

        double share = 0;
        EXPECT_TRUE(waitFor(
            [&] {
                share = differingShare(resting, shoot("now.png"), risen);
                return share > 0.9;
            },
            60000))
            << share << " of the zone's pixels changed, its place " << geometryOf(*placeOf("notificationZone"));
        saveScreenshot("notification-zone.png");
        EXPECT_TRUE(waitFor([] { return textOf("notificationZone") == "Importing Held"; }, 30000))
            << textOf("notificationZone");
        // Still up while the import waits at its file.
        EXPECT_GT(differingShare(resting, shoot("now.png"), risen), 0.9);

        hold.release();
        double besideTheCollection = 0;
        EXPECT_TRUE(waitFor(
            [&] {
                const auto now = shoot("now.png");
                share = differingShare(resting, now, risen);
                besideTheCollection = differingShare(restingBesideTheCollection, now, risen);
                return (share >= 0 && share < 0.01) || (besideTheCollection >= 0 && besideTheCollection < 0.01);
            },
            60000))
            << share << " of the zone's pixels still differ (" << besideTheCollection << " beside the collection)";
        EXPECT_TRUE(
            pollUntil([&] { return query("select name from sampleTracks order by name") == "Held\nOne\n"; }, 30000))
            << query("select name from sampleTracks order by name");
        // Once it has ended the collection opens on its two tracks.
        EXPECT_TRUE(waitFor([] { return textOf("browseByPacks") == "All items (2): Held, One"; }, 30000))
            << textOf("browseByPacks");
        EXPECT_EQ(pageShown(), "sampleCollection");
    }

    /** The pad editor on the empty session's focused pad, which holds no media: no pad
        information (name, colour, unload button), the tool tabs along the pane's top and the
        record tool below them, all inside the pane. */
    void editPaneShowsTheEmptyPadsTools()
    {
        const auto pane = placeOf("edit");
        ASSERT_TRUE(pane);
        EXPECT_TRUE(waitFor([] { return shows("editRecordToolloop") && !shows("padInfoButtonloop"); }, 30000))
            << "the record tool shows: " << shows("editRecordToolloop")
            << ", the pad information shows: " << shows("padInfoButtonloop");
        const auto tab = placeOf("editRecordTabloop"), tool = placeOf("editRecordToolloop");
        ASSERT_TRUE(tab && tool);
        EXPECT_GE(tab->y, pane->y) << geometryOf(*tab) << " in " << geometryOf(*pane);
        EXPECT_LE(tab->y + tab->height, tool->y) << geometryOf(*tab) << " above " << geometryOf(*tool);
        EXPECT_LT(tab->y, pane->y + pane->height / 4) << geometryOf(*tab) << " in " << geometryOf(*pane);
        EXPECT_LE(tool->y + tool->height, pane->y + pane->height) << geometryOf(*tool) << " in " << geometryOf(*pane);
    }

    /** The library's answer to a query, read without a lock while the program holds the file. */
    std::string query(const std::string& sql) const
    {
        return runAndRead("sqlite3 -batch 'file://" + home + "/Music/Brennock/tarvelion.tarveliondb?immutable=1' \""
                          + sql + "\" 2>/dev/null");
    }

    /** The first strip as the mixer page draws it: each knob's middle row crosses its round
        background (knob_background.svg's grey) over most of the knob's width, not a thin bar, and
        the fader's middle column shows its track below the thumb, which stays a small part of the
        fader's height. */
    void mixerStripsShowRoundKnobsAndAFaderTrack()
    {
        ASSERT_EQ(pageShown(), "mixer");
        for (const char* knob : { "columnEqTreb1", "columnEqMid1", "columnEqBass1", "biFilter1" })
        {
            const auto place = placeOf(knob);
            ASSERT_TRUE(place && place->visible && place->width > 0) << knob;
            const auto row = screenColours(place->x, place->middleY(), place->width, 1);
            const auto round = std::count(row.begin(), row.end(), "4E5053");
            EXPECT_GE(round, std::min(place->width, place->height) * 6 / 10)
                << knob << " " << geometryOf(*place) << ": " << round << " pixels of its background across its middle";
        }
        const auto fader = placeOf("volumeSlider1");
        ASSERT_TRUE(fader && fader->visible && fader->height > 40) << (fader ? geometryOf(*fader) : "no place");
        // At its default position (the top) the thumb takes the fader's width at its picture's
        // proportions (66 x 40); the track runs from under it to the bottom edge.
        const int thumb = fader->width * 40 / 66;
        EXPECT_LE(thumb, fader->height / 4) << geometryOf(*fader);
        const auto background = screenColours(fader->x - 4, fader->middleY(), 1, 1).front();
        const auto column = screenColours(fader->middleX(), fader->y + thumb + 2, 1, fader->height - thumb - 4);
        const auto track = std::count_if(column.begin(), column.end(), [&](const auto& c) { return c != background; });
        EXPECT_GE(track, static_cast<long>(column.size()) * 9 / 10)
            << geometryOf(*fader) << ": " << track << " of " << column.size() << " pixels below the thumb are drawn";
    }

    /** The packs list from the empty session's "Sample packs", its "Create new pack", the "New
        Pack" window, and its "Cancel". */
    void createNewPackOpensItsWindow()
    {
        EXPECT_TRUE(waitFor(
            [&] {
                if (shows("listsPage"))
                    return true;
                click("emptySessionPacksButton");
                return pollUntil([] { return shows("listsPage"); }, 5000);
            },
            60000));
        const std::string dialog = openNewPackWindow();
        EXPECT_FALSE(dialog.empty()) << "no \"New Pack\" window";
        if (dialog.empty())
            return;
        saveScreenshot("new-pack.png");
        // "Cancel" lies 95 and 40 pixels from the window's right and bottom edges, in the middle of
        // its 150 x 40 pixels.
        const auto info = runAndRead("xwininfo -id " + dialog + " 2>/dev/null");
        std::smatch width, height;
        ASSERT_TRUE(std::regex_search(info, width, std::regex("Width:\\s*(\\d+)"))
                    && std::regex_search(info, height, std::regex("Height:\\s*(\\d+)")))
            << info;
        EXPECT_TRUE(waitFor(
            [&] {
                if (windowNamed("New Pack").empty())
                    return true;
                runAndRead("xdotool mousemove --window " + dialog + " " + std::to_string(std::stoi(width[1]) - 95) + " "
                           + std::to_string(std::stoi(height[1]) - 40) + " sleep 0.1 click 1 sleep 0.1 mousemove "
                           + parkedPointer);
                return pollUntil([] { return windowNamed("New Pack").empty(); }, 5000);
            },
            60000))
            << "the \"New Pack\" window stays";
    }

    /** A click at that place inside the window, then the pointer parked. */
    static void clickIn(const std::string& window, int x, int y)
    {
        runAndRead("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y)
                   + " sleep 0.1 click 1 sleep 0.1 mousemove " + parkedPointer);
    }

    /** The window's width and height from xwininfo; zeros when it has none. */
    static std::pair<int, int> sizeOf(const std::string& window)
    {
        const auto info = runAndRead("xwininfo -id " + window + " 2>/dev/null");
        std::smatch width, height;
        if (!std::regex_search(info, width, std::regex("Width:\\s*(\\d+)"))
            || !std::regex_search(info, height, std::regex("Height:\\s*(\\d+)")))
            return { 0, 0 };
        return { std::stoi(width[1]), std::stoi(height[1]) };
    }

    /** How many windows show (a box's list is a window of its own). */
    static int viewableWindows()
    {
        std::istringstream windows(runAndRead("xdotool search --onlyvisible --name '' 2>/dev/null"));
        int count = 0;
        for (std::string id; windows >> id;)
            ++count;
        return count;
    }

    /** The lists page's "Create new pack" clicked until the window "New Pack" shows; its id, or
        empty. */
    std::string openNewPackWindow()
    {
        std::string dialog;
        waitFor(
            [&] {
                if (!(dialog = windowNamed("New Pack")).empty())
                    return true;
                click("listsNewPackButton");
                return pollUntil([&] { return !(dialog = windowNamed("New Pack")).empty(); }, 10000);
            },
            60000);
        return dialog;
    }

    /** "Create new pack" again, the columns and rows (each up to 9) chosen in the size boxes with
        the keyboard, and "Ok": the window goes. */
    void createPackOfSize(int columns, int rows)
    {
        const std::string dialog = openNewPackWindow();
        ASSERT_FALSE(dialog.empty()) << "no \"New Pack\" window";
        const auto size = sizeOf(dialog);
        const int width = size.first, height = size.second;
        ASSERT_GT(width, 0);
        // The size row lies above the preview, 40 pixels down: the columns box 201 pixels from the
        // window's right edge, the rows box 73 (the middles of their 104 pixels). A click opens a
        // box's list, Escape closes it with the box focused, and the arrow keys step its count: up
        // to 1 first, whatever the count was.
        const std::pair<int, int> choices[] = { { width - 201, columns }, { width - 73, rows } };
        for (const auto& [x, count] : choices)
        {
            const auto before = viewableWindows();
            clickIn(dialog, x, 40);
            EXPECT_TRUE(pollUntil([&] { return viewableWindows() > before; }, 10000)) << "no list for " << count;
            runAndRead("xdotool key Escape");
            EXPECT_TRUE(pollUntil([&] { return viewableWindows() == before; }, 10000)) << "the list stays";
            std::string keys = "xdotool key --delay 50";
            for (int i = 0; i < 9; ++i)
                keys += " Up";
            for (int i = 1; i < count; ++i)
                keys += " Down";
            runAndRead(keys);
        }
        saveScreenshot("new-pack-" + std::to_string(columns) + "x" + std::to_string(rows) + ".png");
        // "Ok" lies 265 and 40 pixels from the window's right and bottom edges.
        EXPECT_TRUE(waitFor(
            [&] {
                if (windowNamed("New Pack").empty())
                    return true;
                clickIn(dialog, width - 265, height - 40);
                return pollUntil([] { return windowNamed("New Pack").empty(); }, 5000);
            },
            60000))
            << "the \"New Pack\" window stays";
    }

    /** The window's own pixels as "x,y: #RRGGBB" lines of ImageMagick's text form, one row or column
        of them. */
    static std::vector<std::string> windowColours(const std::string& window, int x, int y, int width, int height)
    {
        const auto text =
            runAndRead("import -window " + window + " -crop " + std::to_string(width) + "x" + std::to_string(height)
                       + "+" + std::to_string(x) + "+" + std::to_string(y) + " +repage txt:- 2>/dev/null");
        std::vector<std::string> colours;
        const std::regex pixel(R"(\d+,\d+: \([^)]*\)\s+#([0-9A-F]{6}))");
        for (std::sregex_iterator it(text.begin(), text.end(), pixel), end; it != end; ++it)
            colours.push_back((*it)[1]);
        return colours;
    }

    /** The runs of white pixels along a line of colours. */
    static int whiteRuns(const std::vector<std::string>& colours)
    {
        int runs = 0;
        for (size_t i = 0; i < colours.size(); ++i)
            if (colours[i] == "FFFFFF" && (i == 0 || colours[i - 1] != "FFFFFF"))
                ++runs;
        return runs;
    }

    /** The new pack's row in the packs list, its "..." button and "Edit": the "Pack" window shows
        the pack's name and its one session, whose grid icon is 4 by 2 squares. */
    void theNewPackReadsBackInThePackDialog()
    {
        const auto list = placeOf("listsPacksBrowser");
        ASSERT_TRUE(list && list->visible);
        // The list's rows are built from their template without ids: the first lies under the
        // list's 30-pixel search bar, 48 pixels high (the "tableRow" style), its "..." button the
        // rightmost 40 pixels.
        const int dotsX = list->x + list->width - 20, dotsY = list->y + 30 + 24;
        // The menu opens inside the window, below the row and left of the window's right edge.
        const auto underTheRow = [&] { return screenColours(list->x + list->width - 130, dotsY + 34, 120, 60); };
        std::string pack;
        EXPECT_TRUE(waitFor(
            [&] {
                if (!(pack = windowNamed("Pack")).empty())
                    return true;
                const auto before = underTheRow();
                clickAt(dotsX, dotsY);
                if (!pollUntil([&] { return underTheRow() != before; }, 10000))
                    return false;
                saveScreenshot("pack-row-menu.png");
                // "Edit", the menu's first entry.
                runAndRead("xdotool key --delay 100 Down Return");
                return pollUntil([&] { return !(pack = windowNamed("Pack")).empty(); }, 10000);
            },
            60000))
            << "no \"Pack\" window";
        if (pack.empty())
            return;
        runAndRead("xdotool mousemove " + parkedPointer);
        saveScreenshot("pack-details.png");
        // The window alone, as an X client may lie under the main window without a manager to raise it.
        runAndRead("import -window " + pack + " '" + TARVELION_SOURCE_DIR
                   + "/build/screenshots/pack-details-window.png'");
        // The session list's first row at (20, 20), 120 x 38 pixels: the icon's squares (6 pixels
        // and a gap) from 6 pixels in along its middle row and 13 pixels down its second column.
        int across = 0, down = 0;
        EXPECT_TRUE(waitFor(
            [&] {
                across = whiteRuns(windowColours(pack, 20, 20 + 15, 40, 1));
                down = whiteRuns(windowColours(pack, 20 + 8, 20, 1, 38));
                return across == 4 && down == 2;
            },
            30000))
            << across << " squares across, " << down << " down";
        // The name in the label right of the artwork: white text on the dialog's background.
        const auto name = windowColours(pack, 320, 20, 200, 28);
        EXPECT_GE(std::count(name.begin(), name.end(), "FFFFFF"), 20) << "no name drawn";
        // Escape closes it, with the focus in it (the tempo caption takes a click).
        EXPECT_TRUE(waitFor(
            [&] {
                if (windowNamed("Pack").empty())
                    return true;
                clickIn(pack, 330, 20 + 28 + 14);
                runAndRead("xdotool key Escape");
                return pollUntil([] { return windowNamed("Pack").empty(); }, 5000);
            },
            60000))
            << "the \"Pack\" window stays";
    }
};

TEST_F(PanesRun, ThePaneSelectorsPagesShowTheLastComesBackAfterARestartAndAnImportRaisesTheNotificationZone)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    // It clicks with the pointer: a display of its own, the program's screen size.
    ASSERT_TRUE(tarvelion::test::usePrivateDisplay(screenWidth, screenHeight));
    ASSERT_NO_FATAL_FAILURE(startSoundServer("panes-run-"));
    writeSettings("<VALUE name=\"mainWindowPosition\" val=\"0,0\"/>");
    parkedPointer = std::to_string(screenWidth - 1) + " " + std::to_string(screenHeight - 1);

    // --- The grid, the first start's page, with the empty session's panel drawn.
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitFor([] { return shows("toolbar") && shows("sampler") && shows("emptySessionLogo"); }, 60000));
    EXPECT_EQ(pageShown(), "sampler");
    const auto panel = placeOf("emptySessionLogo");
    ASSERT_TRUE(panel);
    std::string gridShot;
    EXPECT_TRUE(waitFor(
        [&] {
            gridShot = shoot("grid.png");
            return coloursIn(gridShot, onScreen(*panel)) >= 16;
        },
        30000));
    saveScreenshot("grid.png");

    // The selector's buttons each show their whole icon: plain margins along their top and bottom
    // edges (a button lower than its icon shows a slice of it edge to edge), the icon inside.
    for (const char* button :
         { "samplerSelectorButton", "mixerSelectorButton", "editSelectorButton", "sampleCollectionSelectorButton" })
    {
        const auto place = placeOf(button);
        ASSERT_TRUE(place && place->visible) << button;
        const auto row = [&](int y) { return screenColours(place->x + 1, y, place->width - 2, 1); };
        EXPECT_FALSE(holdsMoreThanOneColour(row(place->y + 1))) << button << " " << geometryOf(*place);
        EXPECT_FALSE(holdsMoreThanOneColour(row(place->y + place->height - 2))) << button << " " << geometryOf(*place);
        // A third down: the grid's icon has a gap between its squares in the middle.
        EXPECT_TRUE(holdsMoreThanOneColour(row(place->y + place->height / 3))) << button << " " << geometryOf(*place);
    }

    ASSERT_NO_FATAL_FAILURE(importRaisesTheNotificationZone());

    // --- The pane selector's buttons, each showing its page over the grid's pixels.
    const std::pair<const char*, const char*> pages[] = { { "mixerSelectorButton", "mixer" },
                                                          { "editSelectorButton", "edit" },
                                                          { "sampleCollectionSelectorButton", "sampleCollection" } };
    for (const auto& [button, page] : pages)
    {
        ASSERT_TRUE(click(button)) << button;
        if (showsPageDrawn(page, gridShot))
            saveScreenshot(std::string(page) + ".png");
        // The lit button shows its drawing: its glyph, cut out of the disc lit in the active
        // colour, crosses the square round its middle. Lit in the active colour, white, on a
        // drawing of that colour, the icon was one plain disc.
        const auto place = placeOf(button);
        ASSERT_TRUE(place) << button;
        std::vector<std::string> middle;
        EXPECT_TRUE(waitFor(
            [&] {
                middle = screenColours(place->x + place->width / 2 - 10, place->y + place->height / 2 - 10, 20, 20);
                return holdsMoreThanOneColour(middle);
            },
            30000))
            << button << " " << geometryOf(*place) << ": " << (middle.empty() ? "nothing" : middle.front())
            << " all over the middle";
        if (std::string(page) == "edit")
            editPaneShowsTheEmptyPadsTools();
        if (std::string(page) == "mixer")
            mixerStripsShowRoundKnobsAndAFaderTrack();
    }

    createNewPackOpensItsWindow();
    ASSERT_NO_FATAL_FAILURE(createPackOfSize(4, 2));
    // The new pack loaded into the session before the program is told to end.
    EXPECT_TRUE(waitFor([] { return textOf("packListCurrentPackName") == "New pack"; }, 60000))
        << textOf("packListCurrentPackName");
    ASSERT_NO_FATAL_FAILURE(theNewPackReadsBackInThePackDialog());

    EXPECT_EQ(quit(), 0);
    EXPECT_EQ(skinSetting("paneSelectorMode"), "sampleCollection\n") << skinStore();
    EXPECT_EQ(failureLines(), "") << runAndRead("cat '" + logFile() + "'");
    // The pack written with its default session of the chosen size.
    EXPECT_EQ(query("select columnCount,rowCount,isDefault from sampleSessions order by id desc limit 1"), "4|2|1\n");

    // --- The return: the collection, the last page, shown again.
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(showsPageDrawn("sampleCollection", gridShot));
    // A pack of another size, and the program told to end while it loads: the load's grid-size
    // change reaches the skin's scripts no more once its components are going (a script ran
    // against deleted components and wrote a TypeError to the log).
    evaluateInSkin("showList('packs')");
    ASSERT_TRUE(waitFor([] { return shows("listsPage"); }, 60000));
    ASSERT_NO_FATAL_FAILURE(createPackOfSize(3, 2));
    EXPECT_EQ(quit(), 0);
    EXPECT_EQ(skinSetting("paneSelectorMode"), "sampleCollection\n") << skinStore();
    EXPECT_EQ(failureLines(), "") << runAndRead("cat '" + logFile() + "'");
    EXPECT_EQ(query("select columnCount,rowCount,isDefault from sampleSessions order by id desc limit 1"), "3|2|1\n");
}
} // namespace panes_run_tests
