/*
 * Sends commands to Modifiers and Registers and checks three things after each: the bool answer,
 * the stored value and what a logging listener was told. The fixture defines modifiers 1 and 3 and
 * leaves 2 undefined, so gaps in the numbering are covered as well. The logs run on from one
 * command to the next, so a test empties its log wherever it wants to count afresh.
 */
#include "control/Modifiers.h"
#include "control/Registers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace control;

namespace
{
// Keeps the notifications in arrival order, so a test can check how many came as well as what they
// carried.
struct ModifierLog final : Modifiable
{
    void modifierChanged(const Modifiers*, Channel<Mod> modifier, const ControlValue& value) override
    {
        changes.push_back({ static_cast<int>(modifier.get()), value });
    }
    std::vector<std::pair<int, ControlValue>> changes;
};

struct RegisterLog final : RegistersListener
{
    void registerChanged(const Registers*, Channel<Reg> reg, const ControlValue& value) override
    {
        changes.push_back({ static_cast<int>(reg.get()), value });
    }
    std::vector<std::pair<int, ControlValue>> changes;
};

// The number is narrowed to uint8_t before it becomes a channel, so n has to stay within 0 to 255.
ControlAddress modifier(int n) { return ControlAddress(Channel<Mod>(static_cast<uint8_t>(n))); }
ControlCommand setModifier(int n, int32_t value)
{
    return ControlCommand(modifier(n), ControlAction(ControlAction::setModifierKind, ControlValue::modifier(value)));
}
} // namespace

class ModifiersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The label's trailing blank is compared exactly later on, so it has to survive being
        // stored.
        modifiers.define(1, "ShiftLogic", "Shift Logic ", ControlValue::logicType);
        modifiers.define(3, "Bank", "Bank", ControlValue::modifierType);
        modifiers.addListener(&log);
    }

    Modifiers modifiers;
    const Modifiers noModifiers;
    ModifierLog log;
};

TEST_F(ModifiersTest, ModifierValuesAreWrappedIntoZeroToSeven)
{
    struct Case
    {
        int32_t set;
        int32_t stored;
    };
    // The stored values run 1, 7, 0, 5. Neighbours differ, so each step is a real change with one
    // notification; two equal ones in a row would make performCommand answer false. -1 must come
    // out as 7, not as a negative remainder.
    for (const auto& c : { Case { 9, 1 }, Case { -1, 7 }, Case { 8, 0 }, Case { 5, 5 } })
    {
        SCOPED_TRACE(c.set);
        log.changes.clear();
        ASSERT_TRUE(modifiers.performCommand(setModifier(3, c.set), noModifiers));
        EXPECT_EQ(modifiers.getValue(3), ControlValue::modifier(c.stored));
        ASSERT_EQ(log.changes.size(), 1u);
        EXPECT_EQ(log.changes[0].first, 3);
        EXPECT_EQ(log.changes[0].second, ControlValue::modifier(c.stored));
    }
}

TEST_F(ModifiersTest, NoChangeIsNotPerformedAndNotNotified)
{
    ASSERT_TRUE(modifiers.performCommand(setModifier(3, 7), noModifiers));
    // Drops the notification of the set to 7, so the single entry counted at the end can only be
    // the toggle's.
    log.changes.clear();

    // The same value, and a value that wraps back to the stored one (15 -> 7).
    EXPECT_FALSE(modifiers.performCommand(setModifier(3, 7), noModifiers));
    EXPECT_FALSE(modifiers.performCommand(setModifier(3, 15), noModifiers));
    EXPECT_EQ(modifiers.getValue(3), ControlValue::modifier(7));

    // A Logic modifier is stored as the action leaves it.
    const ControlCommand toggle(modifier(1), ControlAction::toggleLogicAction);
    EXPECT_TRUE(modifiers.performCommand(toggle, noModifiers));
    EXPECT_EQ(modifiers.getValue(1), ControlValue::logic(true));
    EXPECT_EQ(log.changes.size(), 1u);
}

TEST_F(ModifiersTest, CommandsOutsideTheDefinedModifiersAreRefused)
{
    // Modifier 1 is defined, but this address lies in the register space: a matching number alone
    // must not be enough.
    const ControlCommand registerCommand(ControlAddress(Channel<Reg>(1)), ControlAction::resetAction);
    EXPECT_FALSE(modifiers.performCommand(registerCommand, noModifiers));
    EXPECT_FALSE(modifiers.performCommand(setModifier(2, 1), noModifiers)); // not defined: stays undefined
    EXPECT_FALSE(modifiers.getValue(2).isValid());
    EXPECT_FALSE(modifiers.performCommand(setModifier(0, 1), noModifiers));
    // 16 and 0 are outside the accepted numbers, so these definitions leave no trace and the count
    // stays at the fixture's two.
    modifiers.define(16, "Nope", "Nope", ControlValue::logicType);
    modifiers.define(0, "Nope", "Nope", ControlValue::logicType);
    EXPECT_EQ(modifiers.getNumControls(), 2);
    EXPECT_TRUE(log.changes.empty());
}

TEST_F(ModifiersTest, DescriptionsListOnlyDefinedModifiersInOrder)
{
    EXPECT_EQ(modifiers.getNumControls(), 2);
    ControlDescription d;
    d.category = "kept";
    ASSERT_TRUE(modifiers.getControlDescription(0, d));
    EXPECT_EQ(d.address, modifier(1));
    EXPECT_EQ(d.name, "ShiftLogic");
    EXPECT_EQ(d.label, "Shift Logic ");
    EXPECT_EQ(d.type, ControlValue::logicType);
    EXPECT_EQ(d.owner, "Modifiers");
    EXPECT_EQ(d.direction, ControlDirection::InOut);
    EXPECT_EQ(d.category, "kept"); // fields it does not own are left alone
    // The index counts defined modifiers, not modifier numbers: index 1 gives modifier 3 because 2
    // is skipped, and index 2 is past the end.
    ASSERT_TRUE(modifiers.getControlDescription(1, d));
    EXPECT_EQ(d.address, modifier(3));
    EXPECT_FALSE(modifiers.getControlDescription(2, d));

    EXPECT_TRUE(modifiers.findControlDescription(modifier(3), d));
    EXPECT_FALSE(modifiers.findControlDescription(modifier(2), d));
    EXPECT_FALSE(modifiers.findControlDescription(ControlAddress(Channel<Reg>(3)), d));

    // Starts out valid, so the invalid value seen afterwards can only have been written by the
    // call.
    ControlValue value = ControlValue::integer(5);
    EXPECT_TRUE(modifiers.getControlValue(modifier(2), value)); // undefined: true, with an invalid value
    EXPECT_FALSE(value.isValid());
    EXPECT_FALSE(modifiers.getControlValue(ControlAddress(2, 1, 0, 4), value));
}

TEST(Registers, IntegerValuesAreWrappedAndNotified)
{
    Registers registers;
    RegisterLog log;
    registers.addListener(&log);
    registers.define(2, "Page", "Page", ControlValue::integerType);
    const Modifiers noModifiers;
    const ControlAddress page(Channel<Reg>(2));

    // 0 - 1 = -1 wraps to 7. The set to 15 that follows also wraps to 7, which is no change, so
    // the log keeps its one entry.
    EXPECT_TRUE(registers.performCommand(
        ControlCommand(page, ControlAction(ControlAction::addIntegerKind, ControlValue::integer(-1))), noModifiers));
    EXPECT_EQ(registers.getValue(2), ControlValue::integer(7));
    EXPECT_FALSE(registers.performCommand(
        ControlCommand(page, ControlAction(ControlAction::setIntegerKind, ControlValue::integer(15))), noModifiers));
    EXPECT_FALSE(registers.performCommand(setModifier(2, 1), noModifiers)); // a Modifier-space address
    ASSERT_EQ(log.changes.size(), 1u);
    EXPECT_EQ(log.changes[0].second, ControlValue::integer(7));

    ControlDescription d;
    ASSERT_TRUE(registers.getControlDescription(0, d));
    EXPECT_EQ(d.owner, "Registers");
    EXPECT_EQ(d.address, page);
}
