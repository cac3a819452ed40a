// A process of its own (OWN_PROCESS). A run in a network of its own (the script debugger's fixed
// port), with a JACK server of its own beside it, on a private display.
// What the pad editor shows a performer of a loaded loop pad, read from the screen: the advanced
// tool draws the pad's waveform and writes the names of its buttons (the step buttons' "-" and "+"
// too), the quick tool writes its labels at a readable size, and the sample pane's fields show their
// text on the pane's own colour while they do not have the focus, its labels readable and its values
// inside the pane. Screenshots of the tools and the pane go to build/screenshots as
// pad-editor-<view>.png.
#include "app/tests/ProgramRunFixture.h"
#include "remote/tests/RemoteTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace pad_editor_look_run_tests
{
using namespace tarvelion::test::program_run;
using tarvelion::test::evaluateInSkin;
using tarvelion::test::pollUntil;
using tarvelion::test::runAndRead;

std::vector<std::string> coloursOf(const Area& b)
{
    return screenColours(b.x, b.y, std::max(b.width, 1), std::max(b.height, 1));
}

/** The pixels of the area well off its first pixel's colour (its background's). */
long pixelsDrawnIn(const Area& b)
{
    const auto colours = coloursOf(b);
    return std::count_if(colours.begin(), colours.end(),
                         [&](const auto& c) { return distance(c, colours.front()) > 48; });
}

/** The rows of the area that hold a pixel well off its first pixel's colour. */
int rowsDrawnIn(const Area& b)
{
    const auto colours = coloursOf(b);
    int rows = 0;
    for (int row = 0; row < b.height && static_cast<size_t>((row + 1) * b.width) <= colours.size(); ++row)
        rows += std::any_of(colours.begin() + row * b.width, colours.begin() + (row + 1) * b.width,
                            [&](const auto& c) { return distance(c, colours.front()) > 48; })
                    ? 1
                    : 0;
    return rows;
}

Area inset(const Area& b, int dx, int dy) { return { b.x + dx, b.y + dy, b.width - 2 * dx, b.height - 2 * dy }; }

// A capital letter a performer reads at arm's length is at least this many rows high (6 and 8 point
// text draws it 4 or 5 high).
constexpr int padEditorReadableCapitals = 7;

class PadEditorLookRun : public ProgramRun
{
protected:
    std::optional<Area> shown(const std::string& id)
    {
        const auto place = placeOf(id);
        if (!place || !place->visible || place->width <= 0 || place->height <= 0)
            return std::nullopt;
        return areaOf(*place);
    }

    /** The advanced tool: the waveform drawn in its area once the pad's sample is read, and every
        button of the tool with its name on its face. */
    void theAdvancedToolDrawsTheWaveformAndNamesItsButtons()
    {
        evaluateInSkin("setActiveEditToolloop('Advanced')");
        ASSERT_TRUE(waitFor([] { return shows("editAdvancedToolloop"); }, 30000));
        const auto timeline = placeOf("focusedloopPadTimeline");
        ASSERT_TRUE(timeline);
        const Area area = areaOf(*timeline);
        EXPECT_TRUE(timeline->visible && area.width >= 200 && area.height >= 60)
            << "the waveform area at " << describe(area);
        // The waveform's inner part, inside the handles' margin: the two 2 s tones fill it with their
        // colour over much of its width.
        long drawn = 0;
        if (area.width >= 200 && area.height >= 60)
        {
            const Area inner = inset(area, area.width / 10, area.height / 5);
            EXPECT_TRUE(waitFor([&] { return (drawn = pixelsDrawnIn(inner)) >= inner.width * 4; }, 30000))
                << drawn << " pixels of a waveform in " << describe(inner);
        }
        saveScreenshot("pad-editor-advanced.png");

        // The envelope's and the tempo's buttons, the step buttons and the reset buttons: text on
        // each face (the middle of the face, clear of its border).
        const auto envelope = shown("editAdvancedButtonADSRloop"), steps = shown("editAdvancedToolGrouploopB"),
                   resets = shown("editAdvancedToolGrouploopC"), tempo = shown("editLoopBpmModeButtonloop");
        ASSERT_TRUE(envelope && steps && resets) << "the advanced tool's groups";
        EXPECT_TRUE(tempo && tempo->width >= 30) << "no EDIT BPM button";
        const Area envelopeText { envelope->x + 2, envelope->y + 8, envelope->width - 4, envelope->height - 16 };
        EXPECT_GE(rowsDrawnIn(envelopeText), 5) << "no A, D, S, R in " << describe(*envelope);
        const Area resetText { resets->x + 8, resets->y + 10, resets->width - 16, resets->height - 20 };
        EXPECT_GE(rowsDrawnIn(resetText), 5) << "no RESET in " << describe(*resets);
        // The "-" at the left end of the step line, the "+" at its right end, in buttons 40 wide.
        const Area minus { steps->x + 8, steps->y + 8, 24, steps->height - 16 },
            plus { steps->x + steps->width - 32, steps->y + 8, 24, steps->height - 16 };
        EXPECT_GE(pixelsDrawnIn(minus), 3) << "no - in " << describe(minus);
        EXPECT_GE(rowsDrawnIn(plus), 5) << "no + in " << describe(plus);
    }

    /** The quick tool: the pan's and the gain's labels written as high as the basic tool's. */
    void theQuickToolsLabelsAreReadable()
    {
        evaluateInSkin("setActiveEditToolloop('Quick')");
        ASSERT_TRUE(waitFor([] { return shows("editQuickToolloop"); }, 30000));
        runAndRead("sleep 0.5");
        saveScreenshot("pad-editor-quick.png");
        for (const std::string id : { "editPanWrapperloop", "editGainWrapperQuickloop", "editTransposeWrapperloop" })
        {
            const auto line = shown(id);
            ASSERT_TRUE(line) << id;
            // The label line: the first 16 rows, its left half.
            const Area label { line->x, line->y, line->width / 2, 16 };
            EXPECT_GE(rowsDrawnIn(label), padEditorReadableCapitals) << id << ": the label in " << describe(label);
        }
    }

    /** The sample pane, its title and tempo fields without the focus: their text drawn on a dark
        field, the labels readable, the values inside the pane. */
    void theSamplePanesFieldsShowTheirText()
    {
        evaluateInSkin("openEditSamplePaneloop(true)");
        ASSERT_TRUE(waitFor([] { return shows("editSampleloop") && shows("readonlyMediaBeatsCountloop"); }, 30000));
        // The focus away from the title (which the opening pane gives it): a click on the Beats line.
        const auto beats = shown("readonlyMediaBeatsCountloop");
        ASSERT_TRUE(beats);
        clickAt(beats->x + 4, beats->y + beats->height / 2);
        runAndRead("sleep 0.5");
        saveScreenshot("pad-editor-sample.png");
        for (const std::string id : { "editSampleTitleloop", "editableMediaBpmloop" })
        {
            const auto field = shown(id);
            ASSERT_TRUE(field) << id;
            const auto colours = coloursOf(inset(*field, 2, 2));
            // The field's most common colour is its background: the pane's dark one, not white.
            std::string background;
            long most = 0;
            for (const auto& c : colours)
                if (const auto n = std::count(colours.begin(), colours.end(), c); n > most)
                {
                    most = n;
                    background = c;
                }
            const auto light =
                std::count_if(colours.begin(), colours.end(), [](const auto& c) { return distance(c, "FFFFFF") < 80; });
            EXPECT_TRUE(distance(background, "FFFFFF") > 128 && light >= 15)
                << id << " at " << describe(*field) << ": on " << background << ", " << light
                << " light pixels of text";
        }
        // The Beats line's label ("Beats") as high as a readable capital, and its value ("4") ending
        // inside the pane, with the pane's colour on its right.
        const auto pane = shown("editSampleloop");
        ASSERT_TRUE(pane);
        const Area label { pane->x, beats->y, beats->x - pane->x, beats->height };
        EXPECT_GE(rowsDrawnIn(label), padEditorReadableCapitals) << "the Beats label in " << describe(label);
        EXPECT_LE(beats->x + beats->width, pane->x + pane->width - 4)
            << "the value " << describe(*beats) << " at the edge of the pane " << describe(*pane);
        EXPECT_EQ(rowsDrawnIn({ pane->x + pane->width - 4, beats->y, 4, beats->height }), 0)
            << "the value reaches the pane's edge at " << describe(*beats);
    }
};

TEST_F(PadEditorLookRun, TheEditorOfALoadedPadDrawsItsSampleAndItsFields)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    ASSERT_NO_FATAL_FAILURE(startAtTheTopLeft(screenWidth, screenHeight, nullptr, "pad-editor-run-"));
    ASSERT_TRUE(waitFor([] { return shows("emptySessionLogo"); }, 60000));
    const std::string archive = home + "/loops.zvxl";
    writeLoopsPack(home + "/pack source", archive, "Editor");
    ASSERT_NO_FATAL_FAILURE(importAndLoadPack(library, archive, "Loops"));
    ASSERT_TRUE(waitFor([] { return textOf("padloopC1L1MediaName") == "Tone440"; }, 60000));
    // The first pad selected by a right click, then the editor.
    const auto pad = placeOf("padloopC1L1");
    ASSERT_TRUE(pad);
    runAndRead("xdotool mousemove --sync " + std::to_string(pad->middleX()) + " " + std::to_string(pad->middleY())
               + " sleep 0.1 click 3 sleep 0.1 mousemove --sync " + parkedPointer);
    evaluateInSkin("showEdit()");
    ASSERT_TRUE(waitFor(
        [] { return shows("edit") && shows("padInfoButtonloop") && textOf("editSampleTitleloop") == "Tone440"; },
        30000));
    theAdvancedToolDrawsTheWaveformAndNamesItsButtons();
    theQuickToolsLabelsAreReadable();
    theSamplePanesFieldsShowTheirText();
    EXPECT_EQ(quit(), 0);
}
} // namespace pad_editor_look_run_tests
