// A process of its own (OWN_PROCESS). Each run in a network of its own (the script debugger's fixed
// port), with a JACK server of its own beside it, on a private display of the size it tries.
// What the default skin shows a performer, read from the screen of the program as scripts/run starts
// it with a pack of two loops in a grid of two by two: a loaded pad shows its beat clock where an
// empty one of its column shows none in the same colour, a played pad lights beside an idle one, the
// tempo stays in place when the LINK button shows, the tap pop-over's buttons read "BPM", "TAP" and
// "RESET" under pictures that lie inside them, the pack list's header holds its buttons under the
// current pack's line, the main menu lies within the window, the pad editor names its play modes,
// writes its values at its labels' size, keeps its buttons in its pane and writes the focused pad's
// beat count, the grid beside it names its loaded pads and marks the edited one "Rec" under the
// record tool, and a fader at half volume colours its track below its thumb only. The mixer's
// labels, the toolbar's REC, SEQ, LINK, LOOP and DRUM are drawn at a readable size (the grid-type
// buttons' names below their pictures), and the effect page's channel lamps stay unlit while their
// effects are off. In both editions (the video edition's also in its smallest window) the empty
// session's buttons lie below the logo's underline, their pictures whole above their names.
// Screenshots of each view (the empty session, the grid idle and playing, the LINK button, the tap
// pop-over, the pack list, the main menu, the effect pad, the pad editor and its record tool, the
// record menu, the mixer and the video edition's empty session) go to build/screenshots as
// look-<view>-<screen>.png.
#include "app/tests/ProgramRunFixture.h"
#include "remote/tests/RemoteTestSupport.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace default_skin_look_run_tests
{
using namespace tarvelion::test::program_run;
using tarvelion::test::evaluateInSkin;
using tarvelion::test::pollUntil;
using tarvelion::test::runAndRead;

struct Screen
{
    int width, height;
    const char* windowSize; // the main window's stored size, or nullptr for the first start's
    const char* name;
};

std::vector<std::string> coloursIn(const Area& a)
{
    return screenColours(a.x, a.y, std::max(a.width, 1), std::max(a.height, 1));
}

/** For each row of the area, whether it holds a pixel more than threshold off the area's first (its
    background's) colour. */
std::vector<bool> rowsDrawnIn(const Area& a, int threshold = 32)
{
    const auto colours = coloursIn(a);
    std::vector<bool> rows;
    for (int row = 0; row < a.height && static_cast<size_t>((row + 1) * a.width) <= colours.size(); ++row)
        rows.push_back(std::any_of(colours.begin() + row * a.width, colours.begin() + (row + 1) * a.width,
                                   [&](const auto& c) { return distance(c, colours.front()) > threshold; }));
    return rows;
}

/** The drawn rows as "top-bottom" runs from the area's top, for messages. */
std::string describeRows(const std::vector<bool>& rows)
{
    std::string runs;
    for (size_t row = 0; row < rows.size(); ++row)
        if (rows[row] && (row == 0 || !rows[row - 1]))
        {
            size_t end = row;
            while (end + 1 < rows.size() && rows[end + 1])
                ++end;
            runs += (runs.empty() ? "" : ", ") + std::to_string(row) + "-" + std::to_string(end);
        }
    return runs.empty() ? "none" : runs;
}

/** The heights of the runs of drawn rows, from the top. */
std::vector<int> runHeights(const std::vector<bool>& rows)
{
    std::vector<int> heights;
    for (size_t row = 0; row < rows.size(); ++row)
        if (rows[row])
        {
            if (row == 0 || !rows[row - 1])
                heights.push_back(0);
            ++heights.back();
        }
    return heights;
}

/** The area less a margin on each side (a button's border, say). */
Area inset(const Area& a, int dx, int dy) { return { a.x + dx, a.y + dy, a.width - 2 * dx, a.height - 2 * dy }; }

// A label a performer can read at arm's length: its capitals at least this many rows high (the
// fine print of 6 and 8 points draws them 4 or 5 high).
constexpr int readableCapitals = 7;

/** The rows of an area that hold a pixel well off its first (the background's) colour. */
int drawnRows(const Area& a)
{
    const auto rows = rowsDrawnIn({ a.x, a.y, std::max(a.width, 1), a.height }, 48);
    return static_cast<int>(std::count(rows.begin(), rows.end(), true));
}

class DefaultSkinLookRun : public ProgramRun, public testing::WithParamInterface<Screen>
{
protected:
    const Screen& screen() const { return GetParam(); }
    std::string shotName(const std::string& view) const { return "look-" + view + "-" + screen().name + ".png"; }

    /** A click in the middle of the area, then the pointer off the window. */
    static void clickIn(const Area& a) { clickAt(a.x + a.width / 2, a.y + a.height / 2); }

    /** The program's viewable windows other than the main one, as screen areas. */
    std::vector<Area> otherWindows()
    {
        std::vector<Area> found;
        std::istringstream windows(
            runAndRead("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " '' 2>/dev/null"));
        for (std::string id; windows >> id;)
        {
            if (id == window)
                continue;
            Area a;
            std::istringstream(runAndRead("xwininfo -id " + id
                                          + " 2>/dev/null | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left "
                                            "Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF} /Map State/ {m=$NF} END "
                                            "{if (m == \"IsViewable\") print x, y, w, h}'"))
                >> a.x >> a.y >> a.width >> a.height;
            if (a.width > 0 && a.height > 0)
                found.push_back(a);
        }
        return found;
    }

    /** Clicks the component until a pop-over of at least that size shows; its area. */
    std::optional<Area> openPopover(const std::string& id, int minimumWidth, int minimumHeight)
    {
        std::optional<Area> box;
        const auto shown = [&] {
            for (const auto& a : otherWindows())
                if (a.width >= minimumWidth && a.height >= minimumHeight)
                {
                    box = a;
                    return true;
                }
            return false;
        };
        waitFor(
            [&] {
                if (shown())
                    return true;
                const auto place = placeOf(id);
                if (!place || !place->visible)
                    return false;
                clickIn(areaOf(*place));
                return pollUntil(shown, 5000);
            },
            60000);
        // Painted: drawn over its first moments.
        if (box)
            runAndRead("sleep 0.5");
        return box;
    }

    /** Escape until no pop-over shows. */
    bool closePopovers()
    {
        return waitFor(
            [&] {
                if (otherWindows().empty())
                    return true;
                runAndRead("xdotool mousemove " + parkedPointer + " key Escape");
                return pollUntil([&] { return otherWindows().empty(); }, 3000);
            },
            30000);
    }

    /** Each column's loop pad shows its clock (more than one colour in its progress), the empty pad
        under it a plain area at the same place, in the loaded pad's own colour: the column's. */
    void aLoadedPadShowsItsClockAndAnEmptyOneNone()
    {
        for (const std::string column : { "1", "2" })
        {
            const auto loaded = placeOf("padloopC" + column + "L1"), empty = placeOf("padloopC" + column + "L2"),
                       clock = placeOf("padloopC" + column + "L1Progress");
            ASSERT_TRUE(loaded && empty && clock && clock->visible && clock->width > 10 && clock->height > 10);
            Area loadedClock = areaOf(*clock);
            Area emptyClock = loadedClock;
            emptyClock.y += empty->y - loaded->y;
            // Read together, once the grid has faded in: the clock's segments are many pixels well off
            // the pad's colour, the empty pad's area is one colour, the one the loaded pad is drawn in.
            long drawn = 0;
            std::string padColour, emptyColour;
            bool emptyPlain = false;
            EXPECT_TRUE(waitFor(
                [&] {
                    const auto clockColours = coloursIn(loadedClock);
                    padColour = clockColours.front();
                    drawn = std::count_if(clockColours.begin(), clockColours.end(),
                                          [&](const auto& c) { return distance(c, padColour) > 24; });
                    const auto emptyColours = coloursIn(emptyClock);
                    emptyPlain = !holdsMoreThanOneColour(emptyColours);
                    emptyColour = emptyColours.front();
                    return drawn >= 40 && emptyPlain && emptyColour == padColour;
                },
                30000))
                << "column " << column << ": " << drawn << " pixels of the clock drawn in the loaded pad's "
                << describe(loadedClock) << (emptyPlain ? "" : ", and the empty pad's is not plain")
                << ", the loaded pad in " << padColour << ", the empty one in " << emptyColour;
        }
    }

    /** The empty session's two buttons lie below the logo's underline (the grey bar along its
        foot), clear of it, each with its whole picture drawn above its name: nothing drawn on the
        button's top row (a picture cut by its box reaches it), and a blank row between the two. */
    void theEmptySessionsButtonsLieBelowTheLogosUnderline()
    {
        const auto logo = placeOf("emptySessionLogo");
        ASSERT_TRUE(logo && logo->visible);
        const auto colours = coloursIn(areaOf(*logo));
        int underlineBottom = -1;
        for (int row = 0; row < logo->height; ++row)
            if (std::count(colours.begin() + row * logo->width, colours.begin() + (row + 1) * logo->width, "4E5053")
                >= logo->width / 3)
                underlineBottom = logo->y + row;
        ASSERT_GE(underlineBottom, 0) << "no underline in the logo " << describe(areaOf(*logo));
        for (const std::string id : { "emptySessionPacksButton", "emptySessionStoreButton" })
        {
            const auto button = placeOf(id);
            ASSERT_TRUE(button && button->visible) << id;
            EXPECT_GT(button->y, underlineBottom)
                << id << " at " << describe(areaOf(*button)) << ", the underline down to " << underlineBottom;
            const auto rows = rowsDrawnIn(areaOf(*button));
            int runs = 0;
            for (size_t row = 0; row < rows.size(); ++row)
                runs += rows[row] && (row == 0 || !rows[row - 1]) ? 1 : 0;
            EXPECT_TRUE(!rows.front() && runs >= 2)
                << id << " " << describe(areaOf(*button)) << " drawn on its rows " << describeRows(rows);
        }
    }

    /** The record button's REC, the pad-record arrow's SEQ and the grid-type buttons' LOOP and DRUM
        drawn at a readable size; each grid-type button's name below its picture, a blank row
        between them and inside its frame (no ellipsis of a name too big for its button). */
    void theToolbarsLabelsAreReadable()
    {
        for (const std::string id : { "recLabel", "recordArrowButtonLabel" })
        {
            const auto label = placeOf(id);
            ASSERT_TRUE(label && label->visible) << id;
            const auto heights = runHeights(rowsDrawnIn(areaOf(*label)));
            EXPECT_TRUE(!heights.empty() && *std::max_element(heights.begin(), heights.end()) >= readableCapitals)
                << id << " " << describe(areaOf(*label)) << " drawn on its rows "
                << describeRows(rowsDrawnIn(areaOf(*label)));
        }
        for (const std::string id : { "loopGridButton", "drumGridButton" })
        {
            const auto button = placeOf(id);
            ASSERT_TRUE(button && button->visible) << id;
            const auto rows = rowsDrawnIn(inset(areaOf(*button), 3, 2));
            const auto heights = runHeights(rows);
            EXPECT_TRUE(heights.size() >= 2 && heights.back() >= readableCapitals && !rows.back())
                << id << " " << describe(areaOf(*button)) << " drawn on its rows " << describeRows(rows);
        }
    }

    /** The LINK button shown: the tempo's value is drawn on the very same pixels; hidden again. */
    void theTempoStaysWhenTheLinkButtonShows()
    {
        const auto tempo = placeOf("sessionTempoReset");
        ASSERT_TRUE(tempo && tempo->visible);
        EXPECT_FALSE(shows("abletonLinkButton"));
        const auto before = coloursIn(areaOf(*tempo));
        ASSERT_TRUE(holdsMoreThanOneColour(before)) << "no tempo drawn";
        // What the setting "Display Ableton Link button" runs.
        evaluateInSkin("displayAbletonLinkChanged('Display Ableton Link button', true)");
        ASSERT_TRUE(waitFor([] { return shows("abletonLinkButton"); }, 30000));
        const auto link = placeOf("abletonLinkButton");
        ASSERT_TRUE(link);
        std::vector<std::string> after;
        EXPECT_TRUE(waitFor(
            [&] {
                const auto linkColours = coloursIn(areaOf(*link));
                after = coloursIn(areaOf(*tempo));
                return holdsMoreThanOneColour(linkColours) && after == before;
            },
            30000))
            << "the tempo at " << describe(areaOf(*tempo)) << " now at "
            << describe(areaOf(*placeOf("sessionTempoReset"))) << ", the button at " << describe(areaOf(*link));
        saveScreenshot(shotName("link"));
        const auto linkRows = rowsDrawnIn(inset(areaOf(*link), 3, 3));
        const auto linkHeights = runHeights(linkRows);
        EXPECT_TRUE(linkHeights.size() == 1 && linkHeights.front() >= readableCapitals)
            << "LINK " << describe(areaOf(*link)) << " drawn on its rows " << describeRows(linkRows);
        evaluateInSkin("displayAbletonLinkChanged('Display Ableton Link button', false)");
        EXPECT_TRUE(waitFor([] { return !shows("abletonLinkButton"); }, 30000));
        EXPECT_EQ(placeOf("sessionTempoReset")->x, tempo->x);
    }

    /** The tap pop-over: under each of its three buttons' pictures a label is drawn ("BPM", "TAP",
        "RESET"), in the band above each button's bottom edge. */
    void theTapPopoverLabelsItsButtons()
    {
        const auto box = openPopover("sessionTempoReset", 240, 110);
        ASSERT_TRUE(box) << "no tap pop-over";
        saveScreenshot(shotName("tap"));
        // The content (244 x 108) sits centred in the box beside the arrow's 8 pixels, on the top
        // edge when the box opens below the tempo, else on the left; three buttons of 77 pixels
        // from 4 pixels in, 4 apart.
        const auto tempo = placeOf("sessionTempoReset");
        ASSERT_TRUE(tempo);
        const bool below = box->y >= tempo->y + tempo->height - 1;
        const int arrowLeft = below ? 0 : 8, arrowTop = below ? 8 : 0;
        const int left = box->x + arrowLeft + (box->width - arrowLeft - 244) / 2,
                  top = box->y + arrowTop + (box->height - arrowTop - 108) / 2;
        for (int tile = 0; tile < 3; ++tile)
        {
            const Area label { left + 4 + tile * 81 + 10, top + 90, 57, 11 };
            EXPECT_TRUE(holdsMoreThanOneColour(coloursIn(label)))
                << "no label in button " << tile << " at " << describe(label) << " of the box " << describe(*box);
        }
        // The TAP and RESET pictures (white) lie inside their buttons, clear of the top edge: none
        // of their white in the buttons' top rows, much of it in their middle.
        const auto whites = [](const Area& a) {
            const auto colours = coloursIn(a);
            return std::count_if(colours.begin(), colours.end(),
                                 [](const auto& c) { return distance(c, "FFFFFF") < 80; });
        };
        for (int tile = 1; tile < 3; ++tile)
        {
            const Area edge { left + 4 + tile * 81 + 10, top + 2, 57, 10 }, middle { edge.x, top + 24, 57, 56 };
            EXPECT_EQ(whites(edge), 0) << "the picture of button " << tile << " at its top edge " << describe(edge);
            EXPECT_GE(whites(middle), 20) << "no picture in the middle of button " << tile << " " << describe(middle);
        }
        ASSERT_TRUE(closePopovers());
    }

    /** The pack list's header: the current pack's line, then between it and the list a row that
        holds the "Pack list" and "Create pack" buttons (their white pictures at its left). */
    void thePackListsHeaderHoldsItsButtonsUnderTheCurrentPack()
    {
        const auto box = openPopover("currentPackName", 300, 400);
        ASSERT_TRUE(box) << "no pack list";
        std::optional<Place> name, list;
        ASSERT_TRUE(waitFor(
            [&] {
                name = placeOf("packListCurrentPackName");
                list = placeOf("sessionPackList");
                return name && list && name->visible && list->visible && textOf("packListCurrentPackName") == "Loops";
            },
            30000));
        saveScreenshot(shotName("pack-list"));
        const int rowTop = name->y + name->height, rowBottom = list->y;
        EXPECT_GE(rowBottom - rowTop, 30)
            << "the current pack's line ends at " << rowTop << ", the list starts at " << rowBottom;
        if (rowBottom - rowTop >= 30)
        {
            const Area row { list->x, rowTop + 4, list->width, rowBottom - rowTop - 8 };
            const auto colours = coloursIn(row);
            EXPECT_TRUE(holdsMoreThanOneColour(colours)) << describe(row);
            EXPECT_GE(std::count(colours.begin(), colours.end(), "FFFFFF"), 100) << describe(row);
        }
        ASSERT_TRUE(closePopovers());
    }

    /** The main menu opens inside the main window. */
    void theMainMenuLiesInTheWindow()
    {
        const auto box = openPopover("toolbarMenuButton", 200, 300);
        ASSERT_TRUE(box) << "no menu";
        saveScreenshot(shotName("menu"));
        const auto body = placeOf("toolbar");
        ASSERT_TRUE(body);
        const int windowRight = body->x + body->width + 5; // the toolbar's 5-pixel margins
        EXPECT_LE(box->x + box->width, windowRight) << describe(*box);
        EXPECT_GE(box->x, 0) << describe(*box);
        ASSERT_TRUE(closePopovers());
    }

    /** The first loop pad played by a click, beside the idle one: its face lit (its middle off the
        idle pad's colour); stopped again by a second click. */
    void aPlayedPadLightsBesideAnIdleOne()
    {
        const auto playing = placeOf("padloopC1L1"), idle = placeOf("padloopC2L1");
        ASSERT_TRUE(playing && idle);
        // A spot between the name and the clock, clear of both.
        const auto spot = [](const Place& p) { return Area { p.x + p.width / 4, p.y + p.height / 2, 1, 1 }; };
        const auto idleColour = coloursIn(spot(*idle)).front();
        clickIn(areaOf(*playing));
        std::string lit;
        EXPECT_TRUE(waitFor(
            [&] {
                lit = coloursIn(spot(*playing)).front();
                return distance(lit, idleColour) > 40;
            },
            30000))
            << "the played pad in " << lit << ", the idle one in " << idleColour;
        saveScreenshot(shotName("grid-playing"));
        clickIn(areaOf(*playing));
        EXPECT_TRUE(waitFor([&] { return coloursIn(spot(*playing)).front() == idleColour; }, 30000));
    }

    /** The pad editor of a loop pad: under each play mode's picture its name is drawn ("Loop",
        "One Shot", "Gate"), an on/off value is written at the size of its line's label, not of its
        line, and the pad's information (up to its UNLOAD button) lies inside the editor's pane, left
        of the page selector. */
    void thePadEditorLabelsItsPlayModesAndKeepsItsValuesAndButtonsInItsPane()
    {
        for (const std::string mode : { "Loop", "Oneshot", "Gate" })
        {
            const auto icon = placeOf("playMode" + mode + "Iconloop"), text = placeOf("playMode" + mode + "Textloop");
            ASSERT_TRUE(icon && text);
            EXPECT_TRUE(text->visible && text->height >= 8 && text->y >= icon->y + icon->height - 1
                        && holdsMoreThanOneColour(coloursIn(areaOf(*text))))
                << mode << ": the name at " << describe(areaOf(*text)) << ", the picture at "
                << describe(areaOf(*icon));
        }
        const auto value = placeOf("TIMESTRETCHloop"), line = placeOf("editTimeStretchWrapperloop");
        ASSERT_TRUE(value && line && value->visible);
        const Area label { line->x, line->y, line->width / 3, line->height - 1 };
        const int valueRows = drawnRows({ value->x, value->y, value->width, value->height - 1 }),
                  labelRows = drawnRows(label);
        EXPECT_GT(labelRows, 3) << describe(label);
        EXPECT_LE(valueRows, labelRows + 4)
            << "the value's text " << valueRows << " pixels high, the label's " << labelRows;
        // The sample pane's button shows its picture (a pencil in the passive colour) on its face.
        const auto details = placeOf("editSampleButtonloop");
        ASSERT_TRUE(details && details->visible);
        const Area face { details->x + 4, details->y + 4, details->width - 8, details->height - 8 };
        const auto faceColours = coloursIn(face);
        EXPECT_GE(std::count_if(faceColours.begin(), faceColours.end(),
                                [&](const auto& c) { return distance(c, faceColours.front()) > 48; }),
                  10)
            << "no picture on the sample pane's button " << describe(areaOf(*details));
        const auto pane = placeOf("edit"), info = placeOf("padInfoButtonloop"), selector = placeOf("selector");
        ASSERT_TRUE(pane && info && selector);
        EXPECT_LE(info->x + info->width, pane->x + pane->width)
            << "the information " << describe(areaOf(*info)) << " in the pane " << describe(areaOf(*pane));
        EXPECT_LE(pane->x + pane->width, selector->x)
            << "the pane " << describe(areaOf(*pane)) << ", the selector " << describe(areaOf(*selector));
        // The UNLOAD button ends inside the information's margin: the pane's own colour (as in its
        // empty bottom corner) at its right edge, across the button's middle.
        const auto paneColour = coloursIn({ pane->x + 2, pane->y + pane->height - 3, 1, 1 }).front();
        const auto edge = coloursIn({ pane->x + pane->width - 3, info->y + info->height / 2, 1, 1 }).front();
        EXPECT_EQ(edge, paneColour) << "the right edge of the information " << describe(areaOf(*info))
                                    << " is not the pane's colour";
    }

    /** Each channel selector's lamp lies inside its button, unlit (none of the lit lamp's white)
        while its channel's effect is off; the second lights while its effect is on. */
    void theChannelSelectorsLampsShowTheirEffectsState()
    {
        const auto whites = [](const Area& a) {
            const auto colours = coloursIn(a);
            return std::count_if(colours.begin(), colours.end(),
                                 [](const auto& c) { return distance(c, "FFFFFF") < 60; });
        };
        for (const std::string channel : { "1", "2" })
        {
            const auto wrapper = placeOf("channelSelectorButton" + channel),
                       lamp = placeOf("activeFxIndicator" + channel);
            ASSERT_TRUE(wrapper && lamp && lamp->visible) << channel;
            EXPECT_TRUE(lamp->y > wrapper->y && lamp->y + lamp->height < wrapper->y + wrapper->height)
                << "the lamp " << describe(areaOf(*lamp)) << " across the edge of " << describe(areaOf(*wrapper));
            EXPECT_EQ(whites(areaOf(*lamp)), 0) << "channel " << channel << "'s lamp lit with its effect off";
        }
        // Slot 3 is the second column's effect.
        evaluateInSkin("dispatchNormalControl('fam(Fx)[0x3].OnOffControl', 1)");
        const auto lamp = placeOf("activeFxIndicator2");
        ASSERT_TRUE(lamp);
        EXPECT_TRUE(waitFor([&] { return whites(areaOf(*lamp)) >= 10; }, 30000)) << "the lamp unlit with its effect on";
        evaluateInSkin("dispatchNormalControl('fam(Fx)[0x3].OnOffControl', 0)");
        EXPECT_TRUE(waitFor([&] { return whites(areaOf(*lamp)) == 0; }, 30000)) << "the lamp lit with its effect off";
    }

    /** The pad editor's information writes the focused pad's beat count ("4 beats", from the
        pack's document) on a line of text inside the information. */
    void thePadEditorWritesTheFocusedPadsBeatCount()
    {
        EXPECT_TRUE(waitFor([] { return textOf("currentPadBeatsCountloop") == "4 beats"; }, 30000))
            << "the beat count reads \"" << textOf("currentPadBeatsCountloop") << "\"";
        const auto beats = placeOf("currentPadBeatsCountloop"), info = placeOf("padInfoButtonloop");
        ASSERT_TRUE(beats && info);
        const auto box = areaOf(*beats);
        EXPECT_TRUE(beats->visible && box.width >= 24 && box.height >= 8 && box.x >= info->x
                    && box.x + box.width <= info->x + info->width && box.y >= info->y
                    && box.y + box.height <= info->y + info->height)
            << "the beat count at " << describe(box) << " in the information " << describe(areaOf(*info));
        // Its text drawn: several rows of glyphs in the box, none in its first and last columns
        // (not cut at its edges).
        const int rows = drawnRows(box);
        EXPECT_GE(rows, 5) << "the beat count's text " << rows << " pixels high in " << describe(box);
        for (const int x : { box.x, box.x + box.width - 1 })
            EXPECT_EQ(drawnRows({ x, box.y, 1, box.height }), 0)
                << "the beat count's text touches the edge of " << describe(box) << " at x " << x;
    }

    /** The grid beside the pad editor names each loaded pad on its edit overlay, which takes the
        place of its normal face. */
    void theGridBesideTheEditorNamesItsPads()
    {
        for (const std::string column : { "1", "2" })
        {
            const std::string pad = "loopC" + column + "L1", name = column == "1" ? "Tone440" : "Tone660";
            EXPECT_FALSE(shows("normalPad" + pad)) << pad;
            EXPECT_EQ(textOf("pad" + pad + "MediaNameEdit"), name);
            const auto title = placeOf("pad" + pad + "MediaNameEdit"), face = placeOf("pad" + pad);
            ASSERT_TRUE(title && face) << pad;
            const auto titleArea = areaOf(*title);
            EXPECT_TRUE(title->visible && titleArea.width > face->width / 2 && titleArea.height >= 10)
                << pad << ": the name at " << describe(titleArea) << " on the pad " << describe(areaOf(*face));
            EXPECT_GE(drawnRows(titleArea), 6) << pad << ": no name drawn in " << describe(titleArea);
        }
    }

    /** With the pad editor's record tool the edited pad shows its "Rec" button over its whole face,
        the text drawn in its middle; the basic tool again afterwards. */
    void theRecordToolMarksTheEditedPadWithRec()
    {
        evaluateInSkin("setActiveEditToolloop('Record')");
        const auto face = placeOf("padloopC1L1");
        ASSERT_TRUE(face);
        std::optional<Place> rec;
        EXPECT_TRUE(waitFor(
            [&] {
                rec = placeOf("recordingPadloopC1L1");
                return rec && rec->visible && rec->width == face->width && rec->height == face->height
                       && !shows("editPadloopC1L1");
            },
            30000))
            << "the Rec button at " << (rec ? describe(areaOf(*rec)) : "nowhere") << " on the pad "
            << describe(areaOf(*face));
        if (rec)
        {
            const Area middle { rec->x + rec->width / 4, rec->y + rec->height / 2 - 12, rec->width / 2, 24 };
            EXPECT_TRUE(waitFor([&] { return drawnRows(middle) >= 8; }, 30000))
                << "no Rec drawn in " << describe(middle) << ": " << drawnRows(middle) << " rows";
        }
        saveScreenshot(shotName("pad-editor-record"));
        evaluateInSkin("setActiveEditToolloop('Basic')");
        EXPECT_TRUE(waitFor([] { return shows("editBasicToolloop") && shows("editPadloopC1L1"); }, 30000));
    }

    /** The effect pad's page, the pad editor of the first loop pad (selected by a right click) and
        the record menu, each shown and photographed; back to the grid. */
    void theEffectPadThePadEditorAndTheRecordMenuShow()
    {
        evaluateInSkin("showFx()");
        ASSERT_TRUE(waitFor([] { return shows("fxPad") && placeOf("fxPad")->height > 100; }, 30000));
        runAndRead("sleep 0.5");
        saveScreenshot(shotName("fx"));
        theChannelSelectorsLampsShowTheirEffectsState();

        evaluateInSkin("showSampler()");
        ASSERT_TRUE(waitFor([] { return shows("padloopC1L1"); }, 30000));
        const auto pad = placeOf("padloopC1L1");
        ASSERT_TRUE(pad);
        runAndRead("xdotool mousemove --sync " + std::to_string(pad->middleX()) + " " + std::to_string(pad->middleY())
                   + " sleep 0.1 click 3 sleep 0.1 mousemove --sync " + parkedPointer);
        evaluateInSkin("showEdit()");
        ASSERT_TRUE(
            waitFor([] { return shows("edit") && shows("padInfoButtonloop") && shows("editBasicToolloop"); }, 30000));
        runAndRead("sleep 0.5");
        saveScreenshot(shotName("pad-editor"));
        thePadEditorLabelsItsPlayModesAndKeepsItsValuesAndButtonsInItsPane();
        thePadEditorWritesTheFocusedPadsBeatCount();
        theGridBesideTheEditorNamesItsPads();
        theRecordToolMarksTheEditedPadWithRec();
        evaluateInSkin("showSampler()");
        ASSERT_TRUE(waitFor([] { return shows("padloopC1L1"); }, 30000));

        const auto box = openPopover("recordArrowButton", 100, 100);
        ASSERT_TRUE(box) << "no record menu";
        saveScreenshot(shotName("record-menu"));
        ASSERT_TRUE(closePopovers());
    }

    /** Channel 1's fader at half volume: its track in the colour below the thumb, none of that
        colour (and no white cap) above it. */
    void aFaderAtHalfColoursItsTrackBelowItsThumb()
    {
        evaluateInSkin("showMixer()");
        ASSERT_TRUE(waitFor([] { return shows("volumeSlider1") && placeOf("volumeSlider1")->height > 100; }, 30000));
        evaluateInSkin("dispatchNormalControl('fam(Column)[0x1].ColumnVolume', 0.5)");
        const auto fader = placeOf("volumeSlider1");
        ASSERT_TRUE(fader);
        // The thumb (66 x 40) at the fader's width; at 0.5 its top lies half its free run down.
        const int thumb = fader->width * 40 / 66, thumbTop = fader->y + (fader->height - thumb) / 2;
        const Area above { fader->x + fader->width / 2, fader->y + 14, 1, thumbTop - fader->y - 16 };
        const Area below { above.x, thumbTop + thumb + 2, 1, fader->y + fader->height - 14 - thumbTop - thumb - 2 };
        ASSERT_GT(above.height, 10) << describe(areaOf(*fader));
        ASSERT_GT(below.height, 10) << describe(areaOf(*fader));
        std::vector<std::string> up, down;
        std::string track;
        const bool drawn = waitFor(
            [&] {
                up = coloursIn(above);
                down = coloursIn(below);
                track = down[down.size() / 2];
                const auto inTrack = std::count(down.begin(), down.end(), track);
                return inTrack >= static_cast<long>(down.size()) * 9 / 10
                       && std::count(up.begin(), up.end(), track) == 0
                       && std::count(up.begin(), up.end(), "FFFFFF") == 0;
            },
            30000);
        EXPECT_TRUE(drawn) << describe(areaOf(*fader)) << ": below the thumb " << track << " in "
                           << std::count(down.begin(), down.end(), track) << " of " << down.size() << ", above it "
                           << std::count(up.begin(), up.end(), track) << " of " << up.size() << " and "
                           << std::count(up.begin(), up.end(), "FFFFFF") << " white";
        saveScreenshot(shotName("mixer"));
        theMixersLabelsAreReadable();
    }

    /** The mixer's label strip (its first 36 pixels) down to the faders' foot: five labels (HI., MI.,
        LO., FILT., VOL), each at a readable size. */
    void theMixersLabelsAreReadable()
    {
        const auto mixer = placeOf("mixer"), fader = placeOf("volumeSlider1");
        ASSERT_TRUE(mixer && fader);
        const Area strip { mixer->x, mixer->y, 36, fader->y + fader->height - mixer->y };
        const auto rows = rowsDrawnIn(strip);
        const auto heights = runHeights(rows);
        EXPECT_TRUE(heights.size() == 5
                    && std::all_of(heights.begin(), heights.end(), [](int h) { return h >= readableCapitals; }))
            << describe(strip) << " drawn on its rows " << describeRows(rows);
    }
};

TEST_P(DefaultSkinLookRun, PadsTempoTapLabelsPackListMenuAndFaderReadAsTheirStates)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    ASSERT_NO_FATAL_FAILURE(startAtTheTopLeft(screen().width, screen().height, screen().windowSize, "look-run-"));
    ASSERT_TRUE(waitFor([] { return shows("emptySessionLogo"); }, 60000));
    runAndRead("xdotool mousemove " + parkedPointer + " sleep 0.5");
    saveScreenshot(shotName("empty-session"));
    theEmptySessionsButtonsLieBelowTheLogosUnderline();
    const std::string archive = home + "/loops.zvxl";
    writeLoopsPack(home + "/pack source", archive, "Look");
    ASSERT_TRUE(juce::File(archive).existsAsFile());
    ASSERT_NO_FATAL_FAILURE(importAndLoadPack(library, archive, "Loops"));
    ASSERT_TRUE(waitFor(
        [] {
            return shows("padloopC1L2") && textOf("padloopC1L1MediaName") == "Tone440"
                   && textOf("padloopC2L1MediaName") == "Tone660";
        },
        60000))
        << textOf("padloopC1L1MediaName");
    runAndRead("xdotool mousemove " + parkedPointer);
    saveScreenshot(shotName("grid"));
    theToolbarsLabelsAreReadable();

    aLoadedPadShowsItsClockAndAnEmptyOneNone();
    theTempoStaysWhenTheLinkButtonShows();
    theTapPopoverLabelsItsButtons();
    thePackListsHeaderHoldsItsButtonsUnderTheCurrentPack();
    theMainMenuLiesInTheWindow();
    aPlayedPadLightsBesideAnIdleOne();
    theEffectPadThePadEditorAndTheRecordMenuShow();
    aFaderAtHalfColoursItsTrackBelowItsThumb();
    EXPECT_EQ(quit(), 0);
}

/** The video edition's run, also in its smallest window, where its session area is narrowest. */
class DefaultSkinVideoLookRun : public DefaultSkinLookRun
{
};

TEST_P(DefaultSkinVideoLookRun, TheEmptySessionShowsItsButtonsBelowTheLogo)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    useVideoEdition();
    ASSERT_NO_FATAL_FAILURE(startAtTheTopLeft(screen().width, screen().height, screen().windowSize, "look-video-run-"));
    ASSERT_TRUE(waitFor([] { return shows("emptySessionLogo") && shows("emptySessionStoreButton"); }, 60000));
    runAndRead("xdotool mousemove " + parkedPointer + " sleep 0.5");
    saveScreenshot(shotName("video-empty-session"));
    theEmptySessionsButtonsLieBelowTheLogosUnderline();
    EXPECT_EQ(quit(), 0);
}

// The first start's window (1280 x 720) and one that fills a 1920 x 1080 screen.
INSTANTIATE_TEST_SUITE_P(Sizes, DefaultSkinLookRun,
                         ::testing::Values(Screen { 1280, 800, nullptr, "1280x720" },
                                           Screen { 1920, 1080, "1920,1080", "1920x1080" }),
                         [](const auto& info) {
                             return std::string(info.param.name).substr(0, 4) == "1280" ? std::string("DefaultSize")
                                                                                        : std::string("FullHd");
                         });

INSTANTIATE_TEST_SUITE_P(Sizes, DefaultSkinVideoLookRun,
                         ::testing::Values(Screen { 1280, 800, nullptr, "1280x720" },
                                           Screen { 1920, 1080, "1920,1080", "1920x1080" },
                                           Screen { 1280, 800, "800,500", "800x500" }),
                         [](const auto& info) { return std::string("Window") + info.param.name; });
} // namespace default_skin_look_run_tests
