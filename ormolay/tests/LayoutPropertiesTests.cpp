/*
 * Checks how the style value types turn text into typed values, and what they keep or fall back to
 * when the text is empty, unknown or out of range. Most tests walk a table, assign each text to a
 * value object and compare its getters, streaming the text so that a failure names its row. Some
 * objects are reused on purpose from one assignment to the next, so the order of those rows and
 * statements is part of what is tested.
 */
#include "ormolay/style/LayoutProperties.h"

#include "ormolay/tests/OrmolayTestSupport.h"

#include <gtest/gtest.h>

namespace ormolay
{
TEST(LayoutPosition, TextsGiveTheirUnitsAndNumbers)
{
    struct Row
    {
        const char* text;
        int unit, value;
        bool ratioOfHeight;
    };
    // Surrounding spaces are ignored and fractions are cut off, so 12.7px gives 12. A text without
    // a number still counts as 0 px. The keywords are stored as negative values: auto is percent
    // with -1, the same as writing -1%, while children and -3% share the value -3 and differ only
    // in their unit.
    const Row rows[] = {
        { " 50% ", LayoutPosition::percent, 50, false },
        { "auto", LayoutPosition::percent, -1, false },
        { "-1%", LayoutPosition::percent, -1, false },
        { "-3%", LayoutPosition::percent, -3, false },
        { "children", LayoutPosition::children, -3, false },
        { "text", LayoutPosition::text, -2, false },
        { "100VH", LayoutPosition::viewportHeight, 100, false },
        { "100VW", LayoutPosition::viewportWidth, 100, false },
        { "50H", LayoutPosition::ratio, 50, true },
        { "50W", LayoutPosition::ratio, 50, false },
        { "12.7px", LayoutPosition::px, 12, false },
        { "12", LayoutPosition::px, 12, false },
        { "px", LayoutPosition::px, 0, false },
        { "abc", LayoutPosition::px, 0, false },
    };
    for (const auto& row : rows)
    {
        // A new object for each row, so no unit or value carries over from the row before.
        LayoutPosition position;
        position = juce::String(row.text);
        EXPECT_EQ(position.getUnit(), row.unit) << row.text;
        EXPECT_EQ(position.getValue(), row.value) << row.text;
        EXPECT_EQ(position.isRatioOfHeight(), row.ratioOfHeight) << row.text;
        EXPECT_TRUE(position.isSet()) << row.text;
    }
    LayoutPosition automatic("auto"), minusOne("-1%");
    EXPECT_TRUE(automatic.isAuto() && minusOne.isAuto());

    LayoutPosition kept("50%");
    // An empty text is ignored: the earlier 50% stays, unit included.
    kept = juce::String();
    EXPECT_EQ(kept.getUnit(), LayoutPosition::percent);
    EXPECT_EQ(kept.getValue(), 50);
    EXPECT_FALSE(LayoutPosition().isSet());
    // Equality looks at the number and not the unit, so code that must tell 50% from 50px has to
    // compare getUnit() as well.
    EXPECT_EQ(LayoutPosition("50%"), LayoutPosition("50px"));

    LayoutInt integer;
    integer = juce::String(" 50%");
    EXPECT_EQ(integer.getValue(), 50);
    EXPECT_FALSE(LayoutInt(7).isSet()); // a default, not a value a style gave
}

TEST(LayoutColor, TextsGiveTheirColours)
{
    struct Row
    {
        const char* text;
        juce::uint32 argb;
    };
    // Without a # the digits are read as alpha first, and six plain digits become opaque, but
    // 0x336699 keeps an alpha of 0. After a # there is no alpha: #80336699 uses its first six
    // digits, and missing digits count as 0, so #f is f00 and #3366 is 336600. rgba() drops its
    // alpha too. Texts that are not understood give white. Colour names ignore case and outer
    // spaces, function names do not ignore case. An amount of 1 halves the distance to black or
    // white: 255 / (1 + 1) = 127, or 7F.
    const Row rows[] = {
        { "FF336699", 0xFF336699 },
        { "336699", 0xFF336699 },
        { "0x80336699", 0x80336699 },
        { "0x336699", 0x00336699 },
        { "#369", 0xFF336699 },
        { "#336699", 0xFF336699 },
        { "#80336699", 0xFF803366 },
        { "#", 0xFF000000 },
        { "#f", 0xFFFF0000 },
        { "#3366", 0xFF336600 },
        { "rgb(255, 0, 0)", 0xFFFF0000 },
        { "rgb(100%, 50%, 0%)", 0xFFFF8000 },
        { "rgba(0,0,255,0.5)", 0xFF0000FF },
        { "rgb 255,0,0", 0xFFFFFFFF },
        { "red", 0xFFFF0000 },
        { " Red ", 0xFFFF0000 },
        { "notacolour", 0xFFFFFFFF },
        { "fff", 0xFFFFFFFF },
        { "darker(#ffffff, 1)", 0xFF7F7F7F },
        { "brighter(#000000, 1)", 0xFF7F7F7F },
        { "darker(#ffffff)", 0xFFFFFFFF },
        { "Darker(#ffffff, 1)", 0xFFFFFFFF },
        { "contrasting(#ffffff, 1)", 0xFF000000 },
        { "darker(brighter(#808080, 0.5), 0.2)", juce::Colour(0xFF808080).brighter(0.5f).darker(0.2f).getARGB() },
    };
    // Compared as hex strings so that a mismatch prints readable colour digits.
    for (const auto& row : rows)
        EXPECT_EQ(juce::String::toHexString(static_cast<juce::int64>(LayoutColor::parseColour(row.text).getARGB())),
                  juce::String::toHexString(static_cast<juce::int64>(row.argb)))
            << row.text;
    LayoutColor colour;
    colour = juce::String("#336699");
    EXPECT_EQ(colour.toString(), "FF336699");
}

TEST(LayoutProperties, OtherTypesReadTheirTexts)
{
    LayoutFloat angle;
    const std::pair<const char*, float> floats[] = {
        { "pi/2", 1.5707964f },  { "pi/4", 1.5707964f }, { "pi", 3.1415927f }, { "2*pi", 6.2831855f },
        { "3*pi/2", 4.712389f }, { "3.5", 3.5f },        { "", 0.0f }
    };
    // The same object takes every text, so the last row shows that an empty text resets 3.5 to 0
    // instead of keeping it as LayoutPosition does.
    for (const auto& [text, expected] : floats)
    {
        angle = juce::String(text);
        EXPECT_FLOAT_EQ(angle.getValue(), expected) << text;
    }

    LayoutIntArray map;
    // Single spaces separate the entries and each piece is read as an integer. A comma after a
    // number is therefore harmless, but a lone comma or the gap between two spaces becomes an
    // entry of 0, and 1,2,3 is one piece that reads as 1.
    const std::pair<const char*, const char*> arrays[] = {
        { "1 2 3", "1, 2, 3" }, { "1, 2, 3", "1, 2, 3" }, { "1 , 2", "1, 0, 2" },
        { "1  2", "1, 0, 2" },  { "1,2,3", "1" },         { "", "" },
    };
    for (const auto& [text, expected] : arrays)
    {
        map = juce::String(text);
        EXPECT_EQ(map.toString(), expected) << text;
    }
    // The last row left the array empty; an index past the end reads as 0.
    EXPECT_EQ(map.get(5), 0);

    LayoutStringArray effects;
    // This type splits at commas, not spaces: the space stays in the entry, and empty entries are
    // kept.
    effects = juce::String("a, b");
    EXPECT_EQ(effects.get(1), " b");
    effects = juce::String("a,,b");
    EXPECT_EQ(effects.size(), 3);
    EXPECT_EQ(effects.get(1), "");

    LayoutCursor cursor;
    EXPECT_EQ(cursor.toString(), "NormalCursor");
    cursor = juce::String("FromParent");
    // Naming a standard cursor does not clear the earlier FromParent flag.
    cursor = juce::String("WaitCursor");
    EXPECT_TRUE(cursor.isFromParent());
    EXPECT_EQ(cursor.getStandardCursor(), 3);
    // A text that is no cursor name is kept as it is, and the standard cursor set before it
    // remains as the fallback used below.
    cursor = juce::String("images/hand.png");
    EXPECT_EQ(cursor.toString(), "images/hand.png");
    EXPECT_EQ(cursor.getStandardCursor(), 3);
    EXPECT_EQ(LayoutCursor(0).toString(), "NormalCursor");
    EXPECT_EQ(LayoutCursor(19).toString(), "BottomRightCornerResizeCursor");
    EXPECT_TRUE(cursor.getMouseCursor(nullptr) == juce::MouseCursor(juce::MouseCursor::WaitCursor));
    EXPECT_TRUE(LayoutCursor(99).getMouseCursor(nullptr) == juce::MouseCursor(juce::MouseCursor::NormalCursor));

    LayoutRelativeTo relative(4);
    // An unknown text replaces the 4 with 0, unlike LayoutPlacement, which keeps its value.
    relative = juce::String("middle");
    EXPECT_EQ(relative.getValue(), 0);
    EXPECT_EQ(LayoutRelativeTo(9).toString(), "nothing");
    LayoutRepeatType repeat;
    repeat = juce::String("sliced-y");
    EXPECT_EQ(repeat.getValue(), 5);
    EXPECT_EQ(LayoutRepeatType(8).toString(), "no-repeat");
}

TEST(LayoutPlacement, CodesStandForTheirJustificationsAndPlacements)
{
    // The index is the code. The horizontal part counts in threes (left 0, right 3, center 6) and
    // the vertical part adds 0 to 2, so right center is 3 + 1 = 4.
    const char* const texts[] = { "left top",     "left center", "left bottom",   "right top",     "right center",
                                  "right bottom", "center top",  "center center", "center bottom", "fill" };
    const int justifications[] = { 9, 33, 17, 10, 34, 18, 12, 36, 20, 36 };
    // The first nine are the justification flags plus 768, the JUCE flag for not resizing: left
    // top is 768 + 9 = 777. Fill uses 128 alone, which covers the whole destination.
    const int placements[] = { 777, 801, 785, 778, 802, 786, 780, 804, 788, 128 };
    for (int code = 0; code < 10; ++code)
    {
        LayoutPlacement placement;
        placement = juce::String(texts[code]);
        EXPECT_EQ(placement.getValue(), code) << texts[code];
        EXPECT_EQ(placement.getJustification().getFlags(), justifications[code]) << texts[code];
        EXPECT_EQ(placement.getRectanglePlacement().getFlags(), placements[code]) << texts[code];
        EXPECT_EQ(placement.toString(), texts[code]);
    }
    LayoutPlacement placement(LayoutPlacement::fill);
    placement = juce::String("middle");
    EXPECT_EQ(placement.getValue(), LayoutPlacement::fill);
    EXPECT_TRUE(placement.isSet());
    // One word is enough here: it stands for both directions.
    placement = juce::String("center");
    EXPECT_EQ(placement.getValue(), LayoutPlacement::centerCenter);
    // Beyond the last code, 9, the text is none but the flags are those of left top.
    LayoutPlacement outside(12);
    EXPECT_EQ(outside.toString(), "none");
    EXPECT_EQ(outside.getJustification().getFlags(), 9);
    EXPECT_EQ(outside.getRectanglePlacement().getFlags(), 777);
}

TEST(LayoutBool, AnOverridingTextHoldsItsValueAgainstPlainOnes)
{
    LayoutBool overriding;
    // The trailing exclamation mark makes the value an override.
    overriding = juce::String("true!");
    EXPECT_TRUE(overriding.getValue());
    EXPECT_TRUE(overriding.isOverridden());

    overriding = false; // the stored value only: the override stays in force
    EXPECT_TRUE(overriding.getValue());

    LayoutBool plain;
    plain = juce::String("false");
    overriding.mergeFrom(plain);
    EXPECT_TRUE(overriding.getValue());

    LayoutBool merged;
    merged = juce::String("false");
    LayoutBool source;
    source = juce::String("true!");
    // In the other direction the override wins over a plain value and passes its mark on, so later
    // plain merges cannot undo it.
    merged.mergeFrom(source);
    EXPECT_TRUE(merged.getValue());
    EXPECT_TRUE(merged.isOverridden());

    // Other texts are key conditions, read once: no key is held in a test run.
    LayoutBool key;
    key = juce::String("shift + A");
    EXPECT_FALSE(key.getValue());
    key = juce::String("!shift + A");
    EXPECT_TRUE(key.getValue());
    // A leading mark negates and never overrides. Only the bare word is the constant; here it is
    // taken as a key that is not held, so the result is true.
    key = juce::String("!false"); // the key description "false", negated
    EXPECT_TRUE(key.getValue());
    EXPECT_FALSE(key.isOverridden());
}
} // namespace ormolay
