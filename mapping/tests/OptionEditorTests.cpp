/*
 * Checks how the option editors turn key and value texts into control settings and back. A single
 * table creates one editor of each kind, and several tests walk it or pick from it by index.
 * Reading sets the controls at once, but the sliders report their changes through the message
 * loop, so tests that depend on those reports let the loop run before they look. The later tests
 * cover behaviour inside one editor: the toggle that governs the repeat sliders, and the rule that
 * keeps two values in order.
 */
#include "mapping/core/OptionEditors.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using mapping::MappingOptionEditor;
using mapping::PresetKeyValues;

namespace
{
// Counts notifications of any kind and ignores which editor sent them, so it is attached to one
// editor at a time.
struct OptionChangeCounter : mapping::MappingOptionEditorListener
{
    void optionChanged(const MappingOptionEditor*) override { ++changes; }
    int changes = 0;
};

using MakeOptionEditor = std::function<MappingOptionEditor*()>;

/** Every kind, as the presets create them. */
const std::vector<std::pair<const char*, MakeOptionEditor>>& everyOptionKind()
{
    // Positions matter: the expected values in the first test follow this order, and the reading
    // cases name a kind by its index. A kind inserted in the middle would shift both. The caller
    // owns the editor that a function returns.
    static const std::vector<std::pair<const char*, MakeOptionEditor>> kinds {
        { "Logic", [] { return new mapping::LogicOptionEditor("CENTER", "useCenteredCCandPW"); } },
        { "Invert", [] { return new mapping::InvertOptionEditor(); } },
        { "OnTheEdge", [] { return new mapping::OnTheEdgeOptionEditor(); } },
        { "TakeOver", [] { return new mapping::TakeOverOptionEditor(); } },
        { "AutoReset", [] { return new mapping::AutoResetOptionEditor(); } },
        { "AutoRepeat", [] { return new mapping::AutoRepeatOptionEditor(); } },
        { "Range", [] { return new mapping::RangeOptionEditor("RANGE"); } },
        { "Value", [] { return new mapping::ValueOptionEditor("SPEED", "speed", 0, 10, 0.5, 0.25); } },
        { "NormalValue", [] { return new mapping::NormalValueOptionEditor(); } },
        { "IntegerValue", [] { return new mapping::IntegerValueOptionEditor("STEP", "step", -8, 8); } },
        { "SelectorValue", [] { return new mapping::SelectorValueOptionEditor("SLOT", "slot", 0, 7); } },
        { "Value2", [] { return new mapping::Value2OptionEditor("NOTES", "notes", 1, 0, 127, 1); } },
        { "HexaValue2",
          [] {
              return new mapping::HexaValue2OptionEditor("CENTER-VALUES", "centerCCandPWvalueRange", 0, 0x3fff, 1, 0);
          } },
    };
    return kinds;
}

PresetKeyValues writtenOptionValues(const MappingOptionEditor& editor)
{
    // Starts from an empty map because writeValues leaves keys that are already present alone.
    PresetKeyValues values;
    editor.writeValues(values);
    return values;
}

class OptionEditorTest : public testing::Test
{
protected:
    /** Runs the loop until the sliders' asynchronous notifications are delivered. */
    static void settle() { tarvelion::test::pump(10); }

    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F(OptionEditorTest, NewEditorsWriteTheirStartingValues)
{
    // What the editors hold before anything is read. The start need not be the low end of the
    // range: "slot" runs from 0 to 7 but starts at 1.
    const std::vector<PresetKeyValues> expected {
        { { "useCenteredCCandPW", "off" } },
        { { "on", "off" } },
        { { "on", "off" } },
        { { "action", "SetNormalTakeOver" } },
        { { "TimeOut", "0" } },
        { { "Repeat Time", "0" }, { "Start Time", "500" }, { "Repeat Acceleration", "0.1" } },
        { { "range begin", "0" }, { "range end", "1" } },
        { { "speed", "0.25" } },
        { { "normal", "0.01" } },
        { { "step", "1" } },
        { { "slot", "1" } },
        { { "notes", "0 127" } },
        { { "centerCCandPWvalueRange", "0 16383" } },
    };
    // Asserted because the loop uses one index for both tables.
    ASSERT_EQ(expected.size(), everyOptionKind().size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const std::unique_ptr<MappingOptionEditor> editor(everyOptionKind()[i].second());
        EXPECT_EQ(writtenOptionValues(*editor), expected[i]) << everyOptionKind()[i].first;

        PresetKeyValues taken;
        for (const auto& [key, value] : expected[i])
            taken[key] = "kept";
        editor->writeValues(taken);
        // Walks the map that was handed in, not the expected one, so an extra key written into it
        // would fail as well.
        for (const auto& [key, value] : taken)
            EXPECT_EQ(value, "kept") << everyOptionKind()[i].first << ": a key already present is not replaced";
    }
}

TEST_F(OptionEditorTest, NumbersAreWrittenAsPrintfGeneralFormatWritesThem)
{
    mapping::RangeOptionEditor range("RANGE");
    // These sliders count in percent: 25 is written as 0.25 and 80 as 0.8.
    range.getBegin().setValue(25);
    range.getEnd().setValue(80);
    mapping::AutoRepeatOptionEditor repeat;
    PresetKeyValues values = writtenOptionValues(range);
    // Adds to the map that already holds the range; the two editors share no keys, so both sets
    // survive.
    repeat.writeValues(values);
    const juce::String ours = values["range begin"] + " " + values["range end"] + " " + values["Repeat Time"] + " "
                              + values["Start Time"] + " " + values["Repeat Acceleration"];
    EXPECT_EQ(ours, "0.25 0.8 0 500 0.1");

    juce::ChildProcess python;
    // Python's %g follows the same rule as printf: six significant digits at most and no trailing
    // zeros, so 500.0 becomes 500 and rounding noise from a product such as 80 * 0.01 vanishes.
    ASSERT_TRUE(python.start(juce::StringArray {
        "python3", "-c", "print(' '.join('%g' % v for v in (25 * 0.01, 80 * 0.01, 0, 500.0, 0.1)))" }));
    EXPECT_EQ(python.readAllProcessOutput().trim(), ours);
}

TEST_F(OptionEditorTest, ReadingSetsTheControlsThatHaveAKey)
{
    struct Case
    {
        size_t kind;
        PresetKeyValues read;
        PresetKeyValues expected;
    };
    // Some rows check fallbacks. "On" is not "on", so the invert toggle stays off; the unknown
    // action "Toggle" gives SetNormalTakeOver; and a range with only an end keeps its begin at 0.
    const Case cases[] {
        { 0, { { "useCenteredCCandPW", "on" } }, { { "useCenteredCCandPW", "on" } } },
        { 1, { { "on", "On" } }, { { "on", "off" } } },
        { 3, { { "action", "SetNormal" } }, { { "action", "SetNormal" } } },
        { 3, { { "action", "Toggle" } }, { { "action", "SetNormalTakeOver" } } },
        { 4, { { "TimeOut", "1500" } }, { { "TimeOut", "1500" } } },
        { 6, { { "range end", "0.35" } }, { { "range begin", "0" }, { "range end", "0.35" } } },
        { 6,
          { { "range begin", "0.25" }, { "range end", "0.8" } },
          { { "range begin", "0.25" }, { "range end", "0.8" } } },
        { 7, { { "speed", "1.5" } }, { { "speed", "1.5" } } },
        { 8, { { "normal", "0.5" } }, { { "normal", "0.5" } } },
        { 10, { { "slot", "6" } }, { { "slot", "6" } } },
        { 11, { { "notes", "60" } }, { { "notes", "60 60" } } }, // end 0, then brought up to begin
        { 12, { { "centerCCandPWvalueRange", "64 64" } }, { { "centerCCandPWvalueRange", "64 64" } } },
    };
    for (const auto& c : cases)
    {
        const auto& [name, make] = everyOptionKind()[c.kind];
        const std::unique_ptr<MappingOptionEditor> editor(make());
        editor->readValues(c.read);
        // The correction that brings an end up to its begin depends on the sliders' delayed
        // notifications, so the values are written out only after these have arrived.
        settle();
        EXPECT_EQ(writtenOptionValues(*editor), c.expected) << name;
    }

    // Slider values: the range in percent, the hexadecimal display.
    mapping::RangeOptionEditor range("RANGE");
    range.readValues({ { "range end", "0.35" } });
    EXPECT_EQ(range.getEnd().getValue(), 35);
    mapping::HexaValue2OptionEditor hexa("CENTER-VALUES", "centerCCandPWvalueRange", 0, 0x3fff, 1, 0);
    hexa.readValues({ { "centerCCandPWvalueRange", "64 64" } });
    settle();
    // 64 is 0x40, so the display is hexadecimal although the stored text stays decimal.
    for (auto* slider : { &hexa.getBegin(), &hexa.getEnd() })
        EXPECT_EQ(slider->getSlider().getTextFromValue(slider->getValue()), "0x40");
}

TEST_F(OptionEditorTest, ReadingAnEmptyMapChangesNothing)
{
    for (const auto& [name, make] : everyOptionKind())
    {
        const std::unique_ptr<MappingOptionEditor> editor(make());
        OptionChangeCounter counter;
        editor->addListener(&counter);
        // Taken before the read and compared after the loop has run, so a change that arrives late
        // is caught too, as is a notification without a change.
        const auto before = writtenOptionValues(*editor);
        editor->readValues({});
        settle();
        EXPECT_EQ(writtenOptionValues(*editor), before) << name;
        EXPECT_EQ(counter.changes, 0) << name;
    }
}

TEST_F(OptionEditorTest, AutoRepeatReadsItsToggleFromTheRepeatTimeAndEnablesTheSliders)
{
    mapping::AutoRepeatOptionEditor editor;
    OptionChangeCounter counter;
    editor.addListener(&counter);
    EXPECT_TRUE(editor.getRepeatTime().isEnabled()) << "a new editor's sliders start enabled";

    // A repeat time above zero switches the toggle on. The count is checked before the loop runs,
    // when only the toggle has reported.
    editor.readValues({ { "Repeat Time", "150" }, { "Start Time", "400" }, { "Repeat Acceleration", "0.5" } });
    EXPECT_TRUE(editor.getToggle().getState());
    EXPECT_EQ(counter.changes, 1) << "sent at once, for the toggle";
    settle();
    EXPECT_EQ(editor.getRepeatTime().getValue(), 150);
    EXPECT_EQ(editor.getStartTime().getValue(), 400);
    EXPECT_EQ(editor.getAcceleration().getValue(), 0.5);
    EXPECT_TRUE(editor.getAcceleration().isEnabled());
    EXPECT_EQ(writtenOptionValues(editor).at("Repeat Time"), "150");

    counter.changes = 0;
    // Zero switches the toggle off and disables the sliders without moving the first one, so 150
    // is still there.
    editor.readValues({ { "Repeat Time", "0" } });
    EXPECT_FALSE(editor.getToggle().getState());
    EXPECT_EQ(counter.changes, 1);
    for (auto* slider : { &editor.getRepeatTime(), &editor.getStartTime(), &editor.getAcceleration() })
        EXPECT_FALSE(slider->isEnabled());
    EXPECT_EQ(editor.getRepeatTime().getValue(), 150) << "the first slider is left as it was";
    // The written "Repeat Time" is 0 because the toggle is off, although its slider still stands
    // at 150. The other two keep 400 and 0.5, since the read had no keys for them.
    EXPECT_EQ(writtenOptionValues(editor),
              (PresetKeyValues { { "Repeat Time", "0" }, { "Start Time", "400" }, { "Repeat Acceleration", "0.5" } }));
}

TEST_F(OptionEditorTest, TwoValueEditorsKeepBeginAndEndInOrder)
{
    struct Case
    {
        const char* what;
        // With 1 begin may not exceed end, with 2 end may not exceed begin, and with 0 the two are
        // independent.
        int ordering;
        const char* start;
        bool moveBegin;
        double to;
        double begin, end;
        juce::Range<double> beginRange, endRange;
    };
    // Once the values differ, each slider is bounded by the other: begin 20 and end 80 leave 0 to
    // 80 for begin and 20 to 127 for end. While they are equal both keep the full range, so a move
    // can overshoot: it is then either taken back, as from 100 to 80, or pulls the other along, as
    // from 80 to 50.
    const Case cases[] {
        { "begin above end goes back", 1, "80 80", true, 100, 80, 80, { 0, 127 }, { 0, 127 } },
        { "end below begin takes begin along", 1, "80 80", false, 50, 50, 50, { 0, 127 }, { 0, 127 } },
        { "apart: each bounded by the other", 1, "80 80", true, 20, 20, 80, { 0, 80 }, { 20, 127 } },
        { "at the bottom end follows begin", 1, "0 0", true, 1, 1, 1, { 0, 127 }, { 0, 127 } },
        { "descending: end above begin goes back", 2, "80 80", false, 100, 80, 80, { 0, 127 }, { 0, 127 } },
        { "descending: begin below end takes end along", 2, "80 80", true, 20, 20, 20, { 0, 127 }, { 0, 127 } },
        { "descending apart", 2, "80 80", false, 20, 80, 20, { 20, 127 }, { 0, 80 } },
        { "unordered", 0, "80 80", false, 100, 80, 100, { 0, 127 }, { 0, 127 } },
    };
    for (const auto& c : cases)
    {
        mapping::Value2OptionEditor editor("NOTES", "notes", c.ordering, 0, 127, 1);
        editor.readValues({ { "notes", c.start } });
        // Delivers the notifications caused by reading first, so that those after the move come
        // from the move alone.
        settle();
        auto& moved = c.moveBegin ? editor.getBegin() : editor.getEnd();
        moved.setValue(c.to);
        // The ordering rule acts when the moved slider's notification arrives; until the loop has
        // run, the other slider and the ranges are not yet adjusted.
        settle();
        EXPECT_EQ(editor.getBegin().getValue(), c.begin) << c.what;
        EXPECT_EQ(editor.getEnd().getValue(), c.end) << c.what;
        EXPECT_EQ(editor.getBegin().getSlider().getRange(), c.beginRange) << c.what;
        EXPECT_EQ(editor.getEnd().getSlider().getRange(), c.endRange) << c.what;
    }
}
