/*
 * Pins down how a ControlValue behaves by itself: equality, order, clamping, defaults, conversion
 * between kinds, and its text form in both directions. The kind counts as much as the content: it
 * decides equality and order first, and picks the syntax of the text. Reading is more generous
 * than writing, so the accepted spellings and the written ones have separate tables. Two rules
 * reach into other code: Trigger values never compare equal, and an invalid value is not copied by
 * assignment.
 */
#include "control/ControlValue.h"

#include <gtest/gtest.h>

#include <limits>

using control::ControlValue;
using control::ScratchRecord;

TEST(ControlValue, Equality)
{
    EXPECT_NE(ControlValue::trigger(), ControlValue::trigger());
    EXPECT_EQ(ControlValue(), ControlValue());
    EXPECT_NE(ControlValue(), ControlValue::trigger());
    // Values of one kind compare by content; the next line has the same number under another kind
    // and must differ.
    EXPECT_EQ(ControlValue::integer(3), ControlValue::integer(3));
    EXPECT_NE(ControlValue::integer(3), ControlValue::modifier(3)); // kinds differ
    EXPECT_EQ(ControlValue::string("a"), ControlValue::string("a"));
    EXPECT_NE(ControlValue::string(""), ControlValue(ControlValue::stringType)); // empty text is not no text
    EXPECT_EQ(ControlValue(ControlValue::stringType), ControlValue(ControlValue::stringType));
}

TEST(ControlValue, ClampingAndLimits)
{
    // Clamping happens when the value is made as well as in the setter below, so a Normal stays in
    // 0 to 1 and a Polar in -1 to 1.
    EXPECT_EQ(ControlValue::normal(1.7).getNormal(), 1.0);
    EXPECT_EQ(ControlValue::polar(-3).getPolar(), -1.0);
    ControlValue v;
    v.setNormal(-0.2);
    EXPECT_EQ(v.getNormal(), 0.0);

    struct Case
    {
        ControlValue value;
        ControlValue minimum;
        ControlValue maximum;
    };
    // Reals use lowest() for the minimum, since min() of a double is the smallest positive number.
    // A String has no range and must come through both calls unchanged.
    const Case cases[] = {
        { ControlValue::logic(true), ControlValue::logic(false), ControlValue::logic(true) },
        { ControlValue::integer(5), ControlValue::integer(std::numeric_limits<int32_t>::min()),
          ControlValue::integer(std::numeric_limits<int32_t>::max()) },
        { ControlValue::normal(0.5), ControlValue::normal(0), ControlValue::normal(1) },
        { ControlValue::polar(0.5), ControlValue::polar(-1), ControlValue::polar(1) },
        { ControlValue::real(5), ControlValue::real(std::numeric_limits<double>::lowest()),
          ControlValue::real(std::numeric_limits<double>::max()) },
        { ControlValue::modifier(2), ControlValue::modifier(std::numeric_limits<int32_t>::min()),
          ControlValue::modifier(std::numeric_limits<int32_t>::max()) },
        { ControlValue::string("x"), ControlValue::string("x"), ControlValue::string("x") },
    };
    for (const auto& c : cases)
    {
        // Works on copies, because both calls change the value in place and the second must start
        // from the original.
        auto low = c.value;
        low.setToMinimum();
        EXPECT_EQ(low, c.minimum) << c.value.toString();
        auto high = c.value;
        high.setToMaximum();
        EXPECT_EQ(high, c.maximum) << c.value.toString();
    }

    // An invalid value has no kind and so no default or limit; both calls must leave it invalid
    // rather than give it a kind.
    ControlValue invalid;
    invalid.reset();
    invalid.setToMaximum();
    EXPECT_TRUE(invalid.isInvalid());
}

TEST(ControlValue, DefaultsAndScratchText)
{
    ScratchRecord gesture;
    gesture.touch = true;
    gesture.speed = 3;
    gesture.shouldPitchBend = true;
    auto scratch = ControlValue::scratch(gesture);
    scratch.reset();
    // The speed goes from 3 back to 1, not to 0: 1 is the neutral speed of a gesture.
    EXPECT_EQ(scratch.toString(), "~{ 0, 0,0,1, 0, 0 }");
    EXPECT_TRUE(scratch.getScratch().shouldPitchBend); // a setting of the wheel, kept

    // Reset keeps the kind but drops the text altogether, which is not the same as setting an
    // empty one.
    auto text = ControlValue::string("abc");
    text.reset();
    EXPECT_TRUE(text.isString());
    EXPECT_FALSE(text.hasText());
    EXPECT_EQ(ControlValue(ControlValue::realType), ControlValue::real(0));
    // The number given to this constructor is a kind, not a content, so 42 does not make an
    // Integer.
    EXPECT_TRUE(ControlValue(42).isInvalid()); // no such kind
}

TEST(ControlValue, AssigningAnInvalidValueKeepsTheTarget)
{
    auto v = ControlValue::integer(4);
    // Assignment from an invalid value does nothing, so a variable cannot be cleared this way;
    // invalidate is the call for that.
    v = ControlValue();
    EXPECT_EQ(v, ControlValue::integer(4));
    v.invalidate();
    EXPECT_TRUE(v.isInvalid());
}

TEST(ControlValue, Order)
{
    EXPECT_LT(ControlValue(), ControlValue::trigger());
    EXPECT_FALSE(ControlValue() < ControlValue());
    EXPECT_LT(ControlValue::integer(1000), ControlValue::normal(0));             // kind first
    EXPECT_LT(ControlValue::string(""), ControlValue(ControlValue::stringType)); // a text before none
    // Texts are ordered by character code, where capitals come before small letters, and not as in
    // a dictionary.
    EXPECT_LT(ControlValue::string("B"), ControlValue::string("a"));
    EXPECT_LT(ControlValue::logic(false), ControlValue::logic(true));
    // Triggers are never equal, but neither is before the other: sorting stays well defined.
    EXPECT_FALSE(ControlValue::trigger() < ControlValue::trigger());

    // The time stamp decides before the position does: if position came first, -5 would put late
    // in front of early.
    ScratchRecord early, late;
    early.timeStamp = 1;
    late.timeStamp = 2;
    late.position = -5;
    EXPECT_LT(ControlValue::scratch(early), ControlValue::scratch(late));
}

TEST(ControlValue, ReadingTexts)
{
    struct Case
    {
        const char* text;
        ControlValue expected;
    };
    ScratchRecord gesture;
    gesture.touch = true;
    gesture.usePosition = true;
    gesture.speed = 1;
    gesture.position = 0.5;
    gesture.timeStamp = 2.5;
    // A point or an exponent makes a number a Real, bare digits make an Integer. Numbers beyond
    // the range are not refused but end at the limit, as 99999999999 does at the largest int32_t
    // and .[7.5] at 1. Text after a complete word is ignored, as in "false and more".
    const Case cases[] = {
        { ".", ControlValue::trigger() },
        { "true", ControlValue::logic(true) },
        { "false and more", ControlValue::logic(false) },
        { "12", ControlValue::integer(12) },
        { "-7", ControlValue::integer(-7) },
        { "99999999999", ControlValue::integer(std::numeric_limits<int32_t>::max()) },
        { ".[0.5]", ControlValue::normal(0.5) },
        { ".[1]", ControlValue::normal(1) },
        { ".[0]", ControlValue::normal(0) },
        { ".[0.05]", ControlValue::normal(0.05) },
        { ".[7.5]", ControlValue::normal(1) },
        { ".{-1.5}", ControlValue::polar(-1) },
        { ".{-0.5}", ControlValue::polar(-0.5) },
        { ".{1}", ControlValue::polar(1) },
        { "2.5", ControlValue::real(2.5) },
        { "1.", ControlValue::real(1) },
        { "-0.5", ControlValue::real(-0.5) },
        { "0.05", ControlValue::real(0.05) },
        { "1e+20", ControlValue::real(1e20) },
        { "1e999", ControlValue::real(std::numeric_limits<double>::max()) }, // never an infinity
        { "~{ true false true 1. 0.5 2.5 }", ControlValue::scratch(gesture) },
        { "~{ 1, 0,1,1, 0.5, 2.5 }", ControlValue::scratch(gesture) },
        { R"("a \"quoted\" \\ text")", ControlValue::string(R"(a "quoted" \ text)") },
        { R"("")", ControlValue::string("") },
        { "String()", ControlValue(ControlValue::stringType) },
        { R"(String("x"))", ControlValue::string("x") },
        { "Modifier(3)", ControlValue::modifier(3) },
        { "Modifier(-2)", ControlValue::modifier(-2) },
    };
    for (const auto& c : cases)
    {
        ControlValue v;
        ASSERT_TRUE(v.fromString(c.text)) << c.text;
        // The second half is needed for ".", as a Trigger that was read correctly still does not
        // equal the expected one.
        EXPECT_TRUE(v == c.expected || (v.isTrigger() && c.expected.isTrigger()))
            << c.text << " read as " << v.toString();
    }

    // Unlike assignment, reading "nil" does replace a valid value with the invalid one, and it
    // counts as success.
    auto v = ControlValue::integer(1);
    EXPECT_TRUE(v.fromString("nil"));
    EXPECT_TRUE(v.isInvalid());
}

// A failed read must leave the target as it was, so the value starts at 9 and is checked
// afterwards.
TEST(ControlValue, TextsThatAreNoValueFail)
{
    // Among these are brackets that do not match, gestures with fewer than six fields, and a
    // fraction where a modifier needs a whole number. "0x1f" has to fail as a whole instead of
    // reading as 0 and dropping the rest.
    for (const char* text :
         { "", "abc", ".[", ".[0.5", ".[x]", ".{0.5]", "~{ true false }", "~{ 1 0 1 1 0.5 }", "String(", "String(x)",
           "Modifier()", "Modifier(1.5)", "Other(1)", "\"unterminated", "-", "%", "0x1f" })
    {
        auto v = ControlValue::integer(9);
        EXPECT_FALSE(v.fromString(text)) << text;
        EXPECT_EQ(v, ControlValue::integer(9)) << text;
    }
}

TEST(ControlValue, WrittenForms)
{
    struct Case
    {
        ControlValue value;
        const char* text;
    };
    // These texts are stored in documents, so they are compared exactly. A negative zero loses its
    // sign, and a third gets sixteen digits because fewer would read back as another number.
    const Case cases[] = {
        { ControlValue(), "nil" },
        { ControlValue::trigger(), "." },
        { ControlValue::logic(true), "true" },
        { ControlValue::integer(-12), "-12" },
        { ControlValue::normal(0.5), ".[0.5]" },
        { ControlValue::normal(1), ".[1]" },
        { ControlValue::normal(0.25), ".[0.25]" },
        { ControlValue::polar(-0.5), ".{-0.5}" },
        { ControlValue::real(2.5), "2.5" },
        { ControlValue::real(1), "1." }, // "1" would read as an integer
        { ControlValue::real(-0.0), "0." },
        { ControlValue::real(1e20), "1e+20" },
        { ControlValue::real(1.0 / 3.0), "0.3333333333333333" }, // six digits would not read back
        { ControlValue::string("a\"b"), R"("a\"b")" },
        { ControlValue(ControlValue::stringType), "String()" },
        { ControlValue::modifier(3), "Modifier(3)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.toString(), c.text);
}

TEST(ControlValue, ReadersOfAnotherKind)
{
    // Getters of another kind convert where that makes sense and otherwise return a default. 1e30
    // stops at the largest int32_t, where a plain cast would be undefined.
    EXPECT_TRUE(ControlValue::integer(5).getLogic());
    EXPECT_EQ(ControlValue::logic(true).getInteger(), 1);
    EXPECT_EQ(ControlValue::real(1e30).getInteger(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(ControlValue::integer(2).getReal(), 2.0);
    EXPECT_EQ(ControlValue::string("x").getInteger(), 0);
    EXPECT_EQ(ControlValue::integer(2).getString(), "");
    // The 2 does not become the speed: a value that is no gesture answers with a default record,
    // whose speed is 1.
    EXPECT_EQ(ControlValue::integer(2).getScratch().speed, 1.0);
}

TEST(ControlValue, TypeNames)
{
    // The numbers are spelled out on purpose: kinds run from 0 to 8 and also set the sort order,
    // so moving one shows up here.
    EXPECT_EQ(ControlValue::getTypeName(0), "Trigger");
    EXPECT_EQ(ControlValue::getTypeName(8), "Modifier");
    EXPECT_EQ(ControlValue::getTypeName(-1), "Invalid");
    EXPECT_TRUE(ControlValue::isValidType(8));
    EXPECT_FALSE(ControlValue::isValidType(9));
}
