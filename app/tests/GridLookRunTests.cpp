// A process of its own (OWN_PROCESS). Each run in a network of its own (the script debugger's fixed
// port), with a JACK server of its own beside it, on a private display of the size it tries.
// What the pad grid tells a performer, read from the screen of the program as scripts/run starts it
// with a pack of the test's own: each test says what it reads. Screenshots go to build/screenshots
// as grid-<view>.png.
#include "app/tests/ProgramRunFixture.h"
#include "remote/tests/RemoteTestSupport.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace grid_look_run_tests
{
using namespace tarvelion::test::program_run;
using tarvelion::test::evaluateInSkin;
using tarvelion::test::pollUntil;
using tarvelion::test::runAndRead;

int brightness(const std::string& c)
{
    return c.size() != 6 ? 0
                         : std::stoi(c.substr(0, 2), nullptr, 16) + std::stoi(c.substr(2, 2), nullptr, 16)
                               + std::stoi(c.substr(4, 2), nullptr, 16);
}

/** The screen's colours ("RRGGBB") in the area, row by row, read as raw bytes in hexadecimal (a
    pad's thousands of pixels as ImageMagick's text, parsed, took seconds in the sanitized build). */
std::vector<std::string> coloursIn(const Area& a)
{
    const int width = std::max(a.width, 1), height = std::max(a.height, 1);
    const auto hex = runAndRead("import -window root -crop " + std::to_string(width) + "x" + std::to_string(height)
                                + "+" + std::to_string(a.x) + "+" + std::to_string(a.y)
                                + " +repage -depth 8 rgb:- 2>/dev/null | od -An -v -tx1 | tr -d ' \\n'");
    std::vector<std::string> colours;
    colours.reserve(static_cast<size_t>(width * height));
    for (size_t i = 0; i + 6 <= hex.size() && colours.size() < static_cast<size_t>(width * height); i += 6)
        colours.push_back(juce::String(hex.substr(i, 6)).toUpperCase().toStdString());
    return colours;
}

/** How many pixels of two pictures of the same size differ by more than threshold. */
long differingPixels(const std::vector<std::string>& a, const std::vector<std::string>& b, int threshold = 32)
{
    long count = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        count += distance(a[i], b[i]) > threshold ? 1 : 0;
    return count + static_cast<long>(std::max(a.size(), b.size()) - std::min(a.size(), b.size()));
}

/** What is drawn over a face in an area of the screen: the pixels more than threshold off the face
    at their row (the colour of the screen's column faceX), as their bounding box relative to the
    area; empty when none. */
std::optional<Area> drawnOver(const Area& a, int faceX, int threshold)
{
    const auto colours = coloursIn(a), face = coloursIn({ faceX, a.y, 1, a.height });
    int left = a.width, right = -1, top = a.height, bottom = -1;
    for (int row = 0; row < a.height; ++row)
        for (int column = 0; column < a.width; ++column)
        {
            const auto index = static_cast<size_t>(row * a.width + column);
            if (index < colours.size() && static_cast<size_t>(row) < face.size()
                && distance(colours[index], face[static_cast<size_t>(row)]) > threshold)
            {
                left = std::min(left, column);
                right = std::max(right, column);
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
        }
    if (right < 0)
        return std::nullopt;
    return Area { left, top, right - left + 1, bottom - top + 1 };
}

/** One loop of a pack: its cell, its sample's name and its colour. */
struct Loop
{
    int column, line;
    std::string name;
    int colour;
};

/** A pack of columns x rows at 120 BPM with the loops (2 s sines, a tone each) in their cells,
    zipped into the archive. */
void writeGridPack(const std::string& folder, const std::string& archive, const std::string& packName, int columns,
                   int rows, const std::vector<Loop>& loops)
{
    std::string samples, pads, tracks;
    int tone = 330;
    for (const auto& loop : loops)
    {
        samples += "sox -n -r 48000 -c 2 -b 16 'samples/" + loop.name + ".wav' synth 2 sine " + std::to_string(tone)
                   + " gain -12 && printf '%s' '{\"name\":\"" + loop.name + ".wav\",\"displayName\":\"" + loop.name
                   + "\",\"duration\":2.0,\"bpm\":120,\"beats\":4,\"type\":\"user\",\"mediaTypeId\":1}' > 'samples/"
                   + loop.name + ".json' && ";
        pads += std::string(pads.empty() ? "" : ",") + "{\"sampleName\":\"" + loop.name
                + ".wav\",\"col\":" + std::to_string(loop.column) + ",\"line\":" + std::to_string(loop.line)
                + ",\"playMode\":0,\"colorId\":" + std::to_string(loop.colour) + "}";
        tone += 55;
    }
    for (int column = 0; column < columns; ++column)
        tracks += std::string(tracks.empty() ? "" : ",") + "{\"col\":" + std::to_string(column) + "}";
    const std::string document = "{\"name\":\"" + packName
                                 + "\",\"author\":\"Grid\",\"bpm\":120,\"quantize\":1,\"version\":\"1\","
                                   "\"column_number\":"
                                 + std::to_string(columns) + ",\"row_number\":" + std::to_string(rows) + ",\"pads\":["
                                 + pads + "],\"tracks\":[" + tracks + "]}";
    runAndRead("mkdir -p '" + folder + "/samples' && cd '" + folder + "' && " + samples + "printf '%s' '" + document
               + "' > Pack.json && zip -q -r '" + archive + "' Pack.json samples");
}

class GridLookRun : public ProgramRun
{
protected:
    /** The program on a screen of that size with its window of the stored size (nullptr: the first
        start's), the pack imported and loaded: its grid shows its loops' names. */
    void startWithPack(int width, int height, const char* windowSize, int columns, int rows,
                       const std::vector<Loop>& loops)
    {
        ASSERT_NO_FATAL_FAILURE(startAtTheTopLeft(width, height, windowSize, "grid-look-"));
        const std::string archive = home + "/grid.zvxl";
        writeGridPack(home + "/pack source", archive, "Grid", columns, rows, loops);
        ASSERT_TRUE(juce::File(archive).existsAsFile());
        ASSERT_NO_FATAL_FAILURE(importAndLoadPack(library, archive, "Grid"));
        ASSERT_TRUE(waitFor(
            [&] {
                for (const auto& loop : loops)
                    if (textOf("pad" + padOf(loop) + "MediaName") != loop.name)
                        return false;
                return evaluateInSkin("columnCount + 'x' + rowCount")
                       == "\"" + std::to_string(columns) + "x" + std::to_string(rows) + "\"\n";
            },
            60000))
            << textOf("pad" + padOf(loops.front()) + "MediaName");
        runAndRead("xdotool mousemove " + parkedPointer);
    }

    static std::string padOf(const Loop& loop)
    {
        return "loopC" + std::to_string(loop.column + 1) + "L" + juce::String::toHexString(loop.line + 1).toStdString();
    }

    /** The sample browser beside the grid (where an import leaves it), once the grid has been laid
        out beside it: the pad's place is the same at two readings. */
    void openTheBrowser(const std::string& padId)
    {
        evaluateInSkin("showSampleCollection()");
        std::optional<Place> pad;
        ASSERT_TRUE(waitFor(
            [&] {
                const auto browser = placeOf("sampleCollection");
                const auto now = placeOf(padId);
                const bool settled = pad && now && now->x == pad->x && now->y == pad->y && now->width == pad->width
                                     && now->height == pad->height;
                pad = now;
                return shows("sampleCollection") && browser && now && now->x + now->width <= browser->x && settled;
            },
            30000));
    }

    /** A click on the pad, then the pointer off the window; true once the skin has styled it as
        playing. */
    bool play(const std::string& padId)
    {
        const auto place = placeOf(padId);
        if (!place)
            return false;
        clickAt(place->middleX(), place->middleY());
        return waitFor([&] { return isPlaying(padId); }, 30000);
    }

    static bool isPlaying(const std::string& padId)
    {
        return evaluateInSkin("String(" + playingTest(padId) + ")") == "\"true\"\n";
    }

    /** The skin's test for the pad's playing face (the playing class of any colour). */
    static std::string playingTest(const std::string& padId)
    {
        std::string test = "false";
        for (int colour = 0; colour < 16; ++colour)
            test += " || hasClass('" + padId + "', 'samplerPadPlaying" + std::to_string(colour) + "')";
        return test;
    }

    /** The lower part of a pad's face, where its dial lies, inside its border. */
    static Area dialRegion(const Place& pad)
    {
        return { pad.x + 6, pad.y + pad.height * 55 / 100, pad.width - 12, pad.height - pad.height * 55 / 100 - 4 };
    }

    /** The dial drawn over the face in the pad's lower part, on the screen; empty when none. */
    static std::optional<Area> dialOf(const Place& pad)
    {
        const auto region = dialRegion(pad);
        const auto drawn = drawnOver(region, region.x, 56);
        if (!drawn)
            return std::nullopt;
        return Area { region.x + drawn->x, region.y + drawn->y, drawn->width, drawn->height };
    }

    /** Whether the hub of the dial's hand is drawn: the dial's middle well darker than the face at
        the same height. */
    static bool handHubDrawn(const Place& pad, const Area& dial)
    {
        const int y = dial.y + dial.height / 2, x = dial.x + dial.width / 2;
        const auto face = coloursIn({ pad.x + 6, y, 1, 1 }).front();
        const auto middle = coloursIn({ x - 1, y - 1, 3, 3 });
        return std::all_of(middle.begin(), middle.end(),
                           [&](const auto& c) { return distance(c, face) > 40 && brightness(c) < brightness(face); });
    }

    /** Space in the main window: the clock's start and stop key. */
    void pressSpace() { runAndRead("xdotool windowfocus --sync " + window + " key space"); }
};

// With the sample browser open, each column's lit level meter lies under that column.
TEST_F(GridLookRun, EachLevelMeterLiesUnderItsColumnWithTheBrowserOpen)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    ASSERT_NO_FATAL_FAILURE(startWithPack(1920, 1080, "1920,1080", 8, 2,
                                          { { 0, 0, "Tone1", 0 }, { 5, 0, "Tone6", 3 }, { 7, 0, "Tone8", 6 } }));
    ASSERT_NO_FATAL_FAILURE(openTheBrowser("padloopC8L1"));
    for (const std::string id : { "padloopC1L1", "padloopC6L1", "padloopC8L1" })
        ASSERT_TRUE(play(id)) << id;
    const auto strip = placeOf("vumeters");
    ASSERT_TRUE(strip && strip->visible);
    // The lit meters: runs of their columns' colours along the strip's middle row (a gap of a few
    // pixels, between a bar and its peak line, inside one run), each under the column it meters.
    const Area row { strip->x, strip->y + strip->height / 2, strip->width, 1 };
    const std::string stripColour = coloursIn({ strip->x, strip->y, 1, 1 }).front();
    const int meteredColumns[] = { 1, 6, 8 };
    std::vector<std::pair<int, int>> runs;
    std::string placed;
    const auto underTheirColumns = [&] {
        runs.clear();
        const auto colours = coloursIn(row);
        for (int x = 0; x < static_cast<int>(colours.size()); ++x)
            if (distance(colours[static_cast<size_t>(x)], stripColour) > 60)
            {
                if (runs.empty() || runs.back().second < row.x + x - 4)
                    runs.push_back({ row.x + x, row.x + x });
                else
                    runs.back().second = row.x + x;
            }
        placed.clear();
        bool all = runs.size() == std::size(meteredColumns);
        for (size_t i = 0; i < std::min(runs.size(), std::size(meteredColumns)); ++i)
        {
            const auto column = placeOf("samplerloopColumn" + std::to_string(meteredColumns[i]));
            const int left = column ? column->x : 0, right = column ? column->x + column->width : 0;
            all = all && column && runs[i].first >= left && runs[i].second < right;
            placed.append(" ").append(std::to_string(runs[i].first)).append("-").append(std::to_string(runs[i].second));
            placed.append(" (column at ").append(std::to_string(left)).append("-").append(std::to_string(right - 1));
            placed.append(")");
        }
        return all;
    };
    EXPECT_TRUE(waitFor(underTheirColumns, 30000)) << "the meters of columns 1, 6 and 8 lit over x" << placed;
    saveScreenshot("grid-meters-browser-open.png");
    EXPECT_EQ(quit(), 0);
}
/** Ten columns of eight rows at 1920 x 1080 with the sample browser beside them. */
class DenseGridLookRun : public GridLookRun
{
protected:
    void startTheDenseGrid(const std::vector<Loop>& loops)
    {
        ASSERT_NO_FATAL_FAILURE(startWithPack(1920, 1080, "1920,1080", 10, 8, loops));
        ASSERT_NO_FATAL_FAILURE(openTheBrowser("padloopC10L1"));
    }
};

// In a grid of ten by eight at 1920 x 1080 beside the browser, a name that fits its pad shows whole
// and one too long for it ends in an ellipsis inside the pad.
TEST_F(DenseGridLookRun, ANameShowsAsMuchAsItsPadAllowsAndEndsInAnEllipsisWhenCut)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    ASSERT_NO_FATAL_FAILURE(startTheDenseGrid(
        { { 0, 0, "techno_synth_lead_long_01", 0 }, { 1, 0, "techno_synth10", 0 }, { 2, 0, "techno_synth1", 0 } }));
    // The text drawn in a pad's title, relative to the title's box, against the pad's face just
    // left of the box (inside the title's margin).
    const auto textIn = [](const std::string& id) -> std::pair<Area, std::optional<Area>> {
        const auto title = placeOf(id);
        if (!title)
            return { {}, std::nullopt };
        const auto box = areaOf(*title);
        return { box, drawnOver(box, box.x - 2, 40) };
    };

    // Names that fit show whole: fourteen characters are drawn wider than thirteen, inside the box.
    const auto [box14, text14] = textIn("padloopC2L1MediaName");
    const auto [box13, text13] = textIn("padloopC3L1MediaName");
    ASSERT_TRUE(text14 && text13) << describe(box14) << " " << describe(box13);
    EXPECT_GE(text14->width, text13->width + 4)
        << "techno_synth10 drawn " << text14->width << " wide, techno_synth1 " << text13->width;
    EXPECT_LT(text14->x + text14->width, box14.width - 1) << "techno_synth10 reaches the edge of " << describe(box14);

    // A name too long for the pad: drawn over most of the title's width up to an ellipsis inside it
    // (dots on the text's base line), not cut at the pad's edge.
    const auto [box, text] = textIn("padloopC1L1MediaName");
    ASSERT_TRUE(text) << describe(box);
    EXPECT_GE(text->width, box.width * 3 / 4) << "the long name drawn " << text->width << " wide in " << describe(box);
    EXPECT_LT(text->x + text->width, box.width - 1) << "the long name cut at the edge of " << describe(box);
    const Area tail { box.x + text->x + text->width - 8, box.y, 8, box.height };
    const auto end = drawnOver(tail, box.x - 2, 40);
    ASSERT_TRUE(end) << "nothing drawn at the end of the long name";
    EXPECT_TRUE(end->height <= 3 && end->y >= text->y + text->height / 2)
        << "the long name's end " << describe(*end) << " in " << describe(tail) << " is no ellipsis (the text "
        << describe(*text) << ")";
    saveScreenshot("grid-dense-names.png");
    EXPECT_EQ(quit(), 0);
}

// In the same grid a playing pad's beat dial keeps a readable size.
TEST_F(DenseGridLookRun, APlayingPadsDialKeepsAReadableSize)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    ASSERT_NO_FATAL_FAILURE(startTheDenseGrid({ { 0, 0, "techno_synth01", 0 }, { 4, 3, "techno_synth02", 3 } }));
    for (const std::string id : { "padloopC1L1", "padloopC5L4" })
    {
        ASSERT_TRUE(play(id)) << id;
        const auto pad = placeOf(id);
        ASSERT_TRUE(pad);
        std::optional<Area> dial;
        EXPECT_TRUE(waitFor([&] { return (dial = dialOf(*pad)) && dial->width >= 14 && dial->height >= 14; }, 30000))
            << id << " " << describe(areaOf(*pad)) << ": its dial drawn "
            << (dial ? describe(*dial) : "nowhere in " + describe(dialRegion(*pad)));
    }
    saveScreenshot("grid-dense.png");
    EXPECT_EQ(quit(), 0);
}

// With the clock stopped (Space) a playing loop keeps its playing face but its dial rests without
// its hand; Space again sets the hand going.
TEST_F(GridLookRun, AStoppedClockRestsThePlayingPadsDialAndSpaceAgainSetsItGoing)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    ASSERT_NO_FATAL_FAILURE(
        startWithPack(1280, 800, nullptr, 2, 2, { { 0, 0, "Tone440", 3 }, { 1, 0, "Tone660", 3 } }));
    ASSERT_NO_FATAL_FAILURE(openTheBrowser("padloopC2L1"));
    const auto pad = placeOf("padloopC1L1");
    ASSERT_TRUE(pad);
    ASSERT_TRUE(play("padloopC1L1"));
    const Area face = areaOf(*pad);
    std::optional<Area> dial;
    ASSERT_TRUE(waitFor([&] { return (dial = dialOf(*pad)) && handHubDrawn(*pad, *dial); }, 30000))
        << "no hand on the playing pad's dial " << (dial ? describe(*dial) : "(none drawn)");
    const auto running = coloursIn(face);

    // Stopped: the pad keeps its playing face, its dial its segments, but the hand is gone.
    pressSpace();
    EXPECT_TRUE(
        waitFor([&] { return (dial = dialOf(*pad)) && dial->width >= 12 && !handHubDrawn(*pad, *dial); }, 30000))
        << "the stopped clock's pad still shows its dial's hand, or no dial: "
        << (dial ? describe(*dial) : "(none drawn)");
    std::vector<std::string> stopped;
    EXPECT_TRUE(waitFor(
        [&] {
            stopped = coloursIn(face);
            return differingPixels(running, stopped) >= 60;
        },
        10000))
        << "the playing and the stopped pad differ in " << differingPixels(running, stopped) << " pixels of "
        << describe(face);
    EXPECT_TRUE(isPlaying("padloopC1L1")) << "the pad sounds again with the clock: it keeps its playing face";
    saveScreenshot("grid-clock-stopped.png");

    pressSpace();
    EXPECT_TRUE(waitFor([&] { return (dial = dialOf(*pad)) && handHubDrawn(*pad, *dial); }, 30000))
        << "the clock started again, the dial shows no hand";
    EXPECT_EQ(quit(), 0);
}

// A pad waiting for its quantised start is framed apart from the playing pad of its colour beside it
// all the while, and looks like it once started.
TEST_F(GridLookRun, AQueuedPadIsFramedApartFromThePlayingPadBesideIt)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    ASSERT_NO_FATAL_FAILURE(
        startWithPack(1280, 800, nullptr, 2, 2, { { 0, 0, "Tone440", 3 }, { 1, 0, "Tone660", 3 } }));
    ASSERT_NO_FATAL_FAILURE(openTheBrowser("padloopC2L1"));
    const auto playing = placeOf("padloopC1L1"), queued = placeOf("padloopC2L1");
    ASSERT_TRUE(playing && queued && playing->width == queued->width && playing->height == queued->height);
    ASSERT_TRUE(play("padloopC1L1"));
    // Starts wait for the next 32 beats' boundary (16 s at 120 BPM) from here on; the second pad is
    // pressed in the first beats of a 32 beats' span, so that its start waits long enough (at
    // least 14 s) to be read a few times on a loaded machine, where a reading takes seconds.
    evaluateInSkin("dispatchRealControl('fam(Session)[0x1].QuantizeValue', 32)");
    std::string beat;
    ASSERT_TRUE(waitFor(
        [&] {
            beat = evaluateInSkin("getIntegerControlState('fam(BeatClock)[0x1].Beat')");
            return std::atoi(beat.c_str()) % 32 < 4;
        },
        60000))
        << "the clock at beat " << beat;
    const auto pending = [] {
        return evaluateInSkin("String(getLogicControlState('fam(PadColumn2)[0x1].QuantizePending'))") == "\"true\"\n";
    };
    clickAt(queued->middleX(), queued->middleY());
    ASSERT_TRUE(waitFor(pending, 30000)) << "the second pad's start was not queued";

    // Over beats of its pulse, the waiting pad is never mistaken for the playing one of its colour:
    // it is framed in red, and much of it differs.
    const Area left = areaOf(*playing), right = areaOf(*queued);
    const auto redFramed = [&] {
        const auto edge = coloursIn({ right.x, right.y + right.height / 2, 3, 1 });
        return std::any_of(edge.begin(), edge.end(), [](const auto& c) { return distance(c, "FF0000") < 60; });
    };
    // The skin restyles the pad once the state has reached it, and draws it at its next repaint.
    ASSERT_TRUE(waitFor([&] { return redFramed() || !pending(); }, 30000) && pending())
        << "the waiting pad was never framed apart before it started";
    long fewest = -1;
    int framed = 0, frames = 0;
    while (frames < 12)
    {
        const auto a = coloursIn(left), b = coloursIn(right);
        const bool red = redFramed();
        // A reading the start overtook is no waiting pad's.
        if (!pending())
            break;
        const long differing = differingPixels(a, b, 48);
        fewest = fewest < 0 ? differing : std::min(fewest, differing);
        framed += red ? 1 : 0;
        if (frames++ == 0)
            saveScreenshot("grid-queued-beside-playing.png");
    }
    ASSERT_GE(frames, 4) << "the start came before the pad could be read";
    EXPECT_EQ(framed, frames) << "the waiting pad's edge red in " << framed << " of " << frames << " readings";
    EXPECT_GE(fewest, 400) << "the waiting and the playing pad differ in as few as " << fewest << " pixels of "
                           << describe(right);

    // Once started, it wears the playing face of its colour as its neighbour does.
    ASSERT_TRUE(waitFor([] { return isPlaying("padloopC2L1"); }, 60000));
    EXPECT_TRUE(waitFor([&] { return differingPixels(coloursIn(left), coloursIn(right), 48) < 400; }, 30000));
    EXPECT_EQ(quit(), 0);
}
} // namespace grid_look_run_tests
