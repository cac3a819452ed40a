/*
 * Tests the written form, reading, ordering and copying of a control state, which joins an
 * address, a value or any-value mark, and a modifier mask. Most cases go through toString and
 * fromString. Mask texts and numbers depend on the kind given to each modifier, so the fixture
 * sets kinds before each test and clears them afterwards.
 */
#include "control/ControlState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using control::Channel;
using control::ControlAddress;
using control::ControlState;
using control::ControlValue;
using control::ModifierKind;
using control::ModifierMask;

namespace
{
/** Modifier 1 a latch and 2 a selector for the test; every kind back to none afterwards. */
class ControlStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ModifierMask::setModifierKind(1, ModifierKind::Latch);
        ModifierMask::setModifierKind(2, ModifierKind::Selector);
    }
    void TearDown() override
    {
        // The kinds are set through static calls and outlive the fixture; one left behind could
        // change how masks read in later tests.
        for (int n = 10; n >= 1; --n)
            ModifierMask::setModifierKind(n, ModifierKind::None);
    }

    const ControlAddress fader { 7, 1, 0, 1 };
};
} // namespace

TEST_F(ControlStateTest, WrittenForms)
{
    ControlState state(fader, ControlValue::normal(0.5));
    EXPECT_EQ(state.toString(), "@ctl[0x7][0x1][][0x1] == .[0.5]");
    state.modifiers.setLatch(1, true);
    state.modifiers.setSelector(2, 3);
    EXPECT_EQ(state.toString(), "@ctl[0x7][0x1][][0x1] == .[0.5] * ML1, MS2=3");
    // The any-value mark replaces the payload: 0.5 is not written. A string state leaves the place
    // after "==" empty instead of using "%".
    EXPECT_EQ(ControlState(fader, ControlValue::normal(0.5), true).toString(), "@ctl[0x7][0x1][][0x1] == %");
    EXPECT_EQ(ControlState(fader, ControlValue::string("x"), true).toString(), "@ctl[0x7][0x1][][0x1] == ");
}

TEST_F(ControlStateTest, Reading)
{
    ControlState state;
    ASSERT_TRUE(state.fromString("@ctl[0x7][0x1][][0x1] == %"));
    EXPECT_TRUE(state.anyValue);
    // "%" does not tell the kind of the control, so the value becomes a real 0 even if a normal
    // value was written.
    EXPECT_EQ(state.value, ControlValue::real(0));

    ASSERT_TRUE(state.fromString("@ctl[0x7][0x1][][0x1] == 12 * ML1, MS2=5"));
    EXPECT_FALSE(state.anyValue);
    EXPECT_EQ(state.value, ControlValue::integer(12));
    // The latch fills the lowest bit and the selector the bits above it: 1 + 5 * 2 = 11.
    EXPECT_EQ(state.modifiers.getValue(), 11u);

    // A mask that does not read does not fail the state; it keeps what it read.
    ASSERT_TRUE(state.fromString("@ctl[0x7][0x1][][0x1] == true * ML1, XY"));
    EXPECT_EQ(state.modifiers.getValue(), 1u);

    // A String control's any-value state reads back, with or without a mask.
    ASSERT_TRUE(state.fromString("@ctl[0x7][0x1][][0x1] == "));
    EXPECT_TRUE(state.anyValue);
    EXPECT_TRUE(state.value.isString());
    // The two spaces belong to "== " and " * ", with the empty value between them.
    ASSERT_TRUE(state.fromString("@ctl[0x7][0x1][][0x1] ==  * ML1"));
    EXPECT_TRUE(state.anyValue);
    EXPECT_EQ(state.modifiers.getValue(), 1u);

    // Three ways to fail: the wrong operator, a bare word that is no value, and no address before
    // the operator.
    EXPECT_FALSE(state.fromString("@ctl[0x7][0x1][][0x1] .= 1"));
    EXPECT_FALSE(state.fromString("@ctl[0x7][0x1][][0x1] == abc"));
    EXPECT_FALSE(state.fromString("== 1"));
}

TEST_F(ControlStateTest, QuotedTextsHidePlaceholderAndMaskSeparators)
{
    // These texts contain the very separators the reader looks for. Two of them also hold a quote
    // before " * ML1", so a reader that took an escaped quote as the end of the text would find a
    // false mask.
    for (const char* text : { "a == %", "x * ML1", "\" * ML1", " * ", "p == %\" * ML1" })
    {
        ControlState written(fader, ControlValue::string(text));
        ControlState read;
        ASSERT_TRUE(read.fromString(written.toString())) << written.toString();
        EXPECT_EQ(read, written) << written.toString();
        EXPECT_FALSE(read.anyValue) << written.toString();
        EXPECT_TRUE(read.modifiers.isEmpty()) << written.toString();
    }

    ControlState masked(fader, ControlValue::string("x * ML1"));
    // Now a real mask follows the look-alike inside the quotes, and only the real one may be read.
    masked.modifiers.setSelector(2, 4);
    ControlState read;
    ASSERT_TRUE(read.fromString(masked.toString()));
    EXPECT_EQ(read, masked);
}

TEST_F(ControlStateTest, EqualityIgnoresOrigin)
{
    ControlState a(fader, ControlValue::logic(true));
    ControlState b(fader, ControlValue::logic(true));
    b.setOrigin(1);
    EXPECT_EQ(a, b);
    b.modifiers.setLatch(1, true);
    EXPECT_NE(a, b);
    EXPECT_LT(a, b); // by the mask's number last
    // With equal addresses the value decides: false sorts before true.
    EXPECT_LT(ControlState(fader, ControlValue::logic(false)), a);
}

TEST_F(ControlStateTest, AssignmentCopiesTheWholeState)
{
    // States are moved around inside containers; a partial copy would mix masks between them.
    std::vector<ControlState> states;
    for (int i = 0; i < 3; ++i)
    {
        ControlState s(ControlAddress(Channel<control::Mod>(static_cast<uint8_t>(i + 1))),
                       i == 1 ? ControlValue() : ControlValue::integer(i), i == 2);
        s.modifiers.setSelector(2, i + 1);
        states.push_back(s);
    }
    // Erasing the first element assigns the second state over the first and the third over the
    // second. Selectors 1, 2, 3 must become 2, 3, with the invalid value and the any-value mark
    // moving along with their masks.
    states.erase(states.begin());
    EXPECT_EQ(states[0].modifiers.getSelector(2), 2);
    EXPECT_FALSE(states[0].anyValue);
    EXPECT_TRUE(states[0].value.isInvalid());
    EXPECT_EQ(states[1].modifiers.getSelector(2), 3);
    EXPECT_TRUE(states[1].anyValue);
}
