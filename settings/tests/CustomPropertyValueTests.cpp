/*
 * Checks the text forms of four kinds of property value: what toString writes must read back
 * through fromString, and short, malformed or differently written texts must give fixed results.
 * Most tests run a table of texts with the expected fields and print the text when a case fails.
 * The last test covers what the kinds share through their base class: cloning, type comparison,
 * prototypes and type names.
 */
#include "settings/ColourPropertyValue.h"
#include "settings/ControllerMappingPropertyValue.h"
#include "settings/IntPairPropertyValue.h"
#include "settings/StringArrayPropertyValue.h"

#include <gtest/gtest.h>

#include <memory>

using namespace settings;

// Without a comma the whole text is the second number, so "42" gives 0 and 42. Text that is no
// number reads as 0, and anything from a second comma on is dropped.
TEST(IntPairPropertyValue, ReadsTheNumbersAroundTheFirstComma)
{
    struct Case
    {
        const char* text;
        int first, second;
    };
    const Case cases[] = {
        { "3,4", 3, 4 }, { "-1, 20", -1, 20 }, { "42", 0, 42 }, { "a,b", 0, 0 }, { "1,2,3", 1, 2 }, { "", 0, 0 },
    };
    for (const auto& c : cases)
    {
        // Starts at 9,9 so that a number fromString left alone would show up as 9 where 0 is
        // expected.
        IntPairPropertyValue pair(9, 9);
        pair.fromString(c.text);
        EXPECT_EQ(pair.getFirst(), c.first) << c.text;
        EXPECT_EQ(pair.getSecond(), c.second) << c.text;
    }
    EXPECT_EQ(IntPairPropertyValue(-5, 7).toString(), "-5,7");
}

TEST(StringArrayPropertyValue, QuotesElementsWithBlanksAndReadsThemBack)
{
    // The empty element must not vanish between its neighbours, and the empty list must not come
    // back as a list of one empty string.
    const juce::StringArray lists[] = {
        { "first element", "second" },
        { "a", "", "b" },
        { "one" },
        {},
    };
    for (const auto& list : lists)
    {
        StringArrayPropertyValue value(list);
        StringArrayPropertyValue read;
        read.fromString(value.toString());
        EXPECT_EQ(read.getStrings(), list) << value.toString();
    }
    EXPECT_EQ(StringArrayPropertyValue({ "first element", "second" }).toString(), "\"first element\" second");

    StringArrayPropertyValue value({ "old" });
    value.fromString("two  words");
    // One blank ends an element, so two in a row enclose an empty one. The absence of "old" shows
    // that reading replaces the list and does not append to it.
    EXPECT_EQ(value.getStrings(), (juce::StringArray { "two", "", "words" }));
    value.fromString("");
    EXPECT_TRUE(value.getStrings().isEmpty());
}

TEST(ColourPropertyValue, ReadsHexadecimalARGBAndGivesSixDigitsFullAlpha)
{
    struct Case
    {
        const char* text;
        juce::uint32 argb;
    };
    // Six digits are taken as RGB and made opaque, with or without "#", whereas the single digit
    // "0" stays fully transparent. Text without hexadecimal digits reads as 0.
    const Case cases[] = {
        { "FF00AA11", 0xff00aa11 },   { "80123456", 0x80123456 }, { "#336699", 0xff336699 }, // RGB only: opaque
        { "336699", 0xff336699 },     { "0", 0x00000000 },        { "zz", 0x00000000 },
        { "1122334455", 0x22334455 }, // the last eight digits count
    };
    for (const auto& c : cases)
    {
        ColourPropertyValue colour;
        colour.fromString(c.text);
        EXPECT_EQ(colour.getColour().getARGB(), c.argb) << c.text;
    }
    // A default colour is opaque black. Output is padded to eight lowercase digits, alpha first,
    // as the transparent colours below show.
    EXPECT_EQ(ColourPropertyValue().toString(), "ff000000");
    EXPECT_EQ(ColourPropertyValue(juce::Colour(0x0000abcdu)).toString(), "0000abcd");
    EXPECT_EQ(ColourPropertyValue(juce::Colour(0x00ff0000u)).toString(), "00ff0000");
    ColourPropertyValue upper;
    upper.fromString("FFABCDEF");
    EXPECT_EQ(upper.toString(), "ffabcdef");
}

// Runs 512 round trips, two colours for each of the 256 alpha values.
TEST(ColourPropertyValue, EveryAlphaSurvivesItsText)
{
    // Red, and a colour whose every byte is the alpha (0x00000000 ... 0xffffffff): a text without
    // its leading zeros would read back as another colour, six digits of it as an opaque one.
    for (juce::uint32 alpha = 0; alpha <= 0xff; ++alpha)
        for (const juce::uint32 rgb : { 0x00ff0000u, alpha * 0x010101u })
        {
            // For alpha 0x0a the two colours are 0x0aff0000 and 0x0a0a0a0a.
            const juce::uint32 argb = (alpha << 24) | rgb;
            const auto text = ColourPropertyValue(juce::Colour(argb)).toString();
            EXPECT_EQ(text.length(), 8) << text;
            // The starting colour is none of those tested, so a fromString that changed nothing
            // would fail.
            ColourPropertyValue read(juce::Colour(0xff123456u));
            read.fromString(text);
            EXPECT_EQ(read.getColour().getARGB(), argb) << text;
        }
}

TEST(ControllerMappingPropertyValue, TextFormRoundTripsAndOlderFormsRead)
{
    // The controller id is the third argument but the last field of the text. The names contain
    // blanks and are written without quotes, so a reader cannot simply split at blanks.
    const ControllerMappingPropertyValue mapping("Launch In", "Launch Out", 77, true, false, true);
    EXPECT_EQ(mapping.toString(), "in:Launch In out:Launch Out useIn:1 useOut:0 forced:1 controllerId:77");
    EXPECT_EQ(ControllerMappingPropertyValue().toString(), "in: out: useIn:0 useOut:0 forced:0 controllerId:0");

    struct Case
    {
        const char* text;
        const char* in;
        const char* out;
        bool useIn, useOut, forced;
        int controllerId;
    };
    // Each starts from ("oldIn", "oldOut", 5, false, true, false).
    const Case cases[] = {
        { "in:A out:B useIn:1 useOut:1 forced:0 controllerId:12", "A", "B", true, true, false, 12 },
        { "in:A out:B useIn:0 useOut:1 14bits:1 forced:1 controllerId:3", "A", "B", false, true, true, 3 },
        { "IN:A OUT:B USEIN:1 USEOUT:0 FORCED:1 CONTROLLERID:8", "A", "B", true, false, true, 8 },
        { "in:X out:Y", "X", "Y", false, true, false, 5 }, // only in and out: the rest stays
        { "nothing here", "oldIn", "oldOut", false, true, false, 5 },
        { "in:A out:B useIn:1 useOut:0 controllerId:4", "A", "B", true, false, false, 4 },
    };
    for (const auto& c : cases)
    {
        // useOut starts true and the id starts at 5, so a field absent from the text can be told
        // from one reset to its default.
        ControllerMappingPropertyValue value("oldIn", "oldOut", 5, false, true, false);
        value.fromString(c.text);
        EXPECT_EQ(value.getIn(), juce::String(c.in)) << c.text;
        EXPECT_EQ(value.getOut(), juce::String(c.out)) << c.text;
        EXPECT_EQ(value.getUseIn(), c.useIn) << c.text;
        EXPECT_EQ(value.getUseOut(), c.useOut) << c.text;
        EXPECT_EQ(value.isForced(), c.forced) << c.text;
        EXPECT_EQ(value.getControllerId(), c.controllerId) << c.text;
    }

    // Begins with the defaults, so the names, the id and the flags that are set can only have come
    // from the text.
    ControllerMappingPropertyValue read;
    read.fromString(mapping.toString());
    EXPECT_EQ(read.toString(), mapping.toString());
}

TEST(CustomPropertyValue, ClonesArePrivateCopiesAndPrototypesAreTheDefaults)
{
    const IntPairPropertyValue pair(1, 2);
    // The caller owns the clone, hence the unique_ptr. It is used through the base class, so the
    // checks below depend on virtual calls.
    std::unique_ptr<CustomPropertyValue> clone(pair.clone());
    EXPECT_EQ(clone->toString(), "1,2");
    EXPECT_TRUE(clone->hasSameTypeAs(pair));
    EXPECT_FALSE(clone->hasSameTypeAs(ColourPropertyValue()));

    EXPECT_EQ(pair.getPrototype().toString(), "0,0");
    // Compares addresses: both pairs must return the same prototype object, whatever numbers they
    // hold themselves.
    EXPECT_EQ(&pair.getPrototype(), &IntPairPropertyValue(5, 5).getPrototype());
    EXPECT_EQ(StringArrayPropertyValue().getPrototype().toString(), "");
    EXPECT_EQ(ColourPropertyValue().getPrototype().toString(), "ff000000");
    EXPECT_EQ(ControllerMappingPropertyValue().getPrototype().toString(),
              "in: out: useIn:0 useOut:0 forced:0 controllerId:0");
    EXPECT_EQ(ControllerMappingPropertyValue().getTypeName(), "ControllerMapping");
    EXPECT_EQ(StringArrayPropertyValue().getTypeName(), "StringArray");
    EXPECT_EQ(pair.getTypeName(), "IntPair");
}
