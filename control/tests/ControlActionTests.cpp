/*
 * Checks control actions: small commands that carry a kind, a parameter and a take-over state and
 * change a control value in place. A table runs applyTo over pairs of action and starting value
 * and expects both the new value and the returned flag for a change. Take-over moves get their own
 * test because they also depend on a reference value and a state held by the caller. The rest
 * covers the text form in both directions, assignment, the kinds for a parameter type, and
 * comparison.
 */
#include "control/ControlAction.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using control::ControlAction;
using control::ControlValue;
using control::ScratchRecord;

namespace
{
ControlAction action(int32_t kind, const ControlValue& parameter = {}) { return ControlAction(kind, parameter); }

// Two triggers pass as the same here whatever == says about them, so the trigger row tests that
// the kind is kept.
bool sameValue(const ControlValue& a, const ControlValue& b) { return a == b || (a.isTrigger() && b.isTrigger()); }
} // namespace

TEST(ControlAction, EveryKindOnEveryValueKindItAccepts)
{
    using A = ControlAction;
    using V = ControlValue;
    constexpr int32_t maxInt = std::numeric_limits<int32_t>::max();
    constexpr int32_t minInt = std::numeric_limits<int32_t>::min();
    ScratchRecord gesture;
    gesture.touch = true;
    gesture.speed = -2;
    ScratchRecord resetGesture;

    struct Case
    {
        ControlAction action;
        ControlValue before;
        ControlValue after;
        bool changed;
    };
    // Sums on normal and polar values are limited to their range: 0.9 + 0.3 gives 1, 0.1 - 0.3
    // gives 0, and -0.8 - 0.5 gives -1. Integer sums wrap instead, so the largest value plus 1
    // becomes the smallest. ToggleModifier goes from 0 to its parameter and from a set modifier
    // back to 0, even when that modifier is 5 and the parameter 3. A row with equal before and
    // after expects false, except for the trigger.
    const Case cases[] = {
        { A::triggerAction, V::trigger(), V::trigger(), true }, // a trigger always fires
        { A::resetAction, V::logic(true), V::logic(false), true },
        { A::resetAction, V::integer(5), V::integer(0), true },
        { A::resetAction, V::normal(0.5), V::normal(0), true },
        { A::resetAction, V::polar(-0.5), V::polar(0), true },
        { A::resetAction, V::real(3), V::real(0), true },
        { A::resetAction, V::scratch(gesture), V::scratch(resetGesture), true },
        { A::resetAction, V::string("x"), V(V::stringType), true },
        { A::resetAction, V::modifier(2), V::modifier(0), true },
        { A::resetAction, V::integer(0), V::integer(0), false },
        { action(A::minKind), V::logic(true), V::logic(false), true },
        { action(A::minKind), V::integer(5), V::integer(minInt), true },
        { action(A::minKind), V::normal(0.5), V::normal(0), true },
        { action(A::minKind), V::polar(0.5), V::polar(-1), true },
        { action(A::minKind), V::real(3), V::real(std::numeric_limits<double>::lowest()), true },
        { action(A::minKind), V::modifier(3), V::modifier(minInt), true },
        { action(A::maxKind), V::logic(false), V::logic(true), true },
        { action(A::maxKind), V::integer(5), V::integer(maxInt), true },
        { action(A::maxKind), V::normal(0.5), V::normal(1), true },
        { action(A::maxKind), V::polar(0.5), V::polar(1), true },
        { action(A::maxKind), V::real(3), V::real(std::numeric_limits<double>::max()), true },
        { action(A::maxKind), V::modifier(3), V::modifier(maxInt), true },
        { action(A::maxKind), V::normal(1), V::normal(1), false },
        { action(A::setLogicKind, V::logic(true)), V::logic(false), V::logic(true), true },
        { action(A::setLogicKind, V::logic(true)), V::logic(true), V::logic(true), false },
        { A::toggleLogicAction, V::logic(false), V::logic(true), true },
        { A::toggleLogicAction, V::logic(true), V::logic(false), true },
        { action(A::setIntegerKind, V::integer(7)), V::integer(1), V::integer(7), true },
        { action(A::addIntegerKind, V::integer(-1)), V::integer(1), V::integer(0), true },
        { action(A::addIntegerKind, V::integer(1)), V::integer(maxInt), V::integer(minInt), true }, // 32-bit sum
        { action(A::setNormalKind, V::normal(0.25)), V::normal(0.5), V::normal(0.25), true },
        { action(A::addNormalKind, V::normal(0.3)), V::normal(0.9), V::normal(1), true },
        { action(A::subNormalKind, V::normal(0.3)), V::normal(0.1), V::normal(0), true },
        { action(A::setNormalTakeOverKind, V::normal(0.8)), V::normal(0.5), V::normal(0.8), true }, // no reference yet
        { action(A::setPolarKind, V::polar(-0.25)), V::polar(0.5), V::polar(-0.25), true },
        { action(A::addPolarKind, V::polar(-0.5)), V::polar(-0.8), V::polar(-1), true },
        { action(A::setRealKind, V::real(-4.5)), V::real(1), V::real(-4.5), true },
        { action(A::addRealKind, V::real(0.5)), V::real(1), V::real(1.5), true },
        { action(A::setScratchKind, V::scratch(gesture)), V::scratch(resetGesture), V::scratch(gesture), true },
        { action(A::setStringKind, V::string("new")), V::string("old"), V::string("new"), true },
        { action(A::setStringKind, V(V::stringType)), V::string("old"), V(V::stringType), true },
        { action(A::setModifierKind, V::modifier(4)), V::modifier(1), V::modifier(4), true },
        { action(A::toggleModifierKind, V::modifier(3)), V::modifier(0), V::modifier(3), true },
        { action(A::toggleModifierKind, V::modifier(3)), V::modifier(3), V::modifier(0), true },
        { action(A::toggleModifierKind, V::modifier(3)), V::modifier(5), V::modifier(0), true },
    };
    for (const auto& c : cases)
    {
        auto value = c.before;
        EXPECT_TRUE(c.action.acceptsControlType(c.before.getType()))
            << c.action.toString() << " on " << c.before.toString();
        EXPECT_EQ(c.action.applyTo(value), c.changed) << c.action.toString() << " on " << c.before.toString();
        EXPECT_TRUE(sameValue(value, c.after))
            << c.action.toString() << " on " << c.before.toString() << " gave " << value.toString();
    }
}

TEST(ControlAction, RulesSetTheKindTheyWrite)
{
    // Senders pick kinds that fit the control; a kind that does not still runs its rule.
    auto value = ControlValue::integer(3);
    // acceptsControlType is a question for the sender; applyTo runs regardless of the answer. Here
    // the non-zero integer 3 ends as logic false, so the value changes its kind too.
    EXPECT_FALSE(ControlAction::toggleLogicAction.acceptsControlType(value.getType()));
    EXPECT_TRUE(ControlAction::toggleLogicAction.applyTo(value));
    EXPECT_EQ(value, ControlValue::logic(false));

    auto trigger = ControlValue::trigger();
    EXPECT_TRUE(ControlAction::resetAction.applyTo(trigger)); // a trigger counts as changed
    EXPECT_FALSE(ControlAction::resetAction.acceptsControlType(ControlValue::triggerType));
    EXPECT_FALSE(ControlAction::resetAction.acceptsControlType(ControlValue::invalidType));

    ControlValue none;
    EXPECT_FALSE(ControlAction().applyTo(none));
}

TEST(ControlAction, TakeOver)
{
    // Runs one move to parameter against a value fixed at 0.5 and returns where the value ends: at
    // the parameter if the move was accepted, at 0.5 if it was refused. The action's state and the
    // stored state tell whether the move belongs to the same run as the reference position.
    const auto takeOver = [](double parameter, int32_t actionState, double reference, int32_t storedState) {
        const ControlAction move(ControlAction::setNormalTakeOverKind, ControlValue::normal(parameter), actionState);
        auto value = ControlValue::normal(0.5);
        auto last = ControlValue::normal(reference);
        int32_t state = storedState;
        move.applyTo(value, last, state);
        // last and state are passed by reference, so applyTo could write to them; with a valid
        // reference it must not.
        EXPECT_EQ(last, ControlValue::normal(reference)); // the caller keeps these
        EXPECT_EQ(state, storedState);
        return value.getNormal();
    };
    // Positions are compared in coarse whole steps, on which 0.5 is 64 and 0.505 is 65. A gap of
    // one step is close enough, although the states 1 and 2 differ. 0.8 is too far away for that,
    // so it needs equal states and a last position on the other side of the value or right at it.
    EXPECT_EQ(takeOver(0.505, 1, 0.9, 2), 0.505); // P = 65, V = 64: near enough at once
    EXPECT_EQ(takeOver(0.8, 1, 0.2, 2), 0.5);     // another run of moves: refused
    EXPECT_EQ(takeOver(0.8, 3, 0.2, 3), 0.8);     // crossed the value from 0.2
    EXPECT_EQ(takeOver(0.2, 3, 0.8, 3), 0.2);     // crossed it from above
    EXPECT_EQ(takeOver(0.8, 3, 0.6, 3), 0.5);     // still above the value: not taken over
    EXPECT_EQ(takeOver(0.8, 3, 0.5078, 3), 0.8);  // the last position was at the value (R = 65)

    // Without a reference the action sets the value and the parameter becomes the reference.
    const ControlAction move(ControlAction::setNormalTakeOverKind, ControlValue::normal(0.9), 0);
    auto value = ControlValue::normal(0.1);
    // A default ControlValue is invalid, and that marks the missing reference. The value can then
    // jump from 0.1 to 0.9 although the states 0 and 7 differ.
    ControlValue reference;
    int32_t state = 7;
    EXPECT_TRUE(move.applyTo(value, reference, state));
    EXPECT_EQ(value, ControlValue::normal(0.9));
    EXPECT_EQ(reference, ControlValue::normal(0.9));
}

TEST(ControlAction, Reading)
{
    struct Case
    {
        const char* text;
        int32_t kind;
        ControlValue parameter;
    };
    // The way a number is written decides its kind: .[1] is a normal, 1. a real and -1 an integer.
    // The modifier actions also take a plain integer and turn it into a modifier parameter. Kinds
    // without a parameter can be written with or without brackets, and the Reset row shows that
    // text after the name is ignored.
    const Case cases[] = {
        { "SetNormal(.[0.5])", ControlAction::setNormalKind, ControlValue::normal(0.5) },
        { "SetNormal(.[1])", ControlAction::setNormalKind, ControlValue::normal(1) },
        { "AddInteger(-1)", ControlAction::addIntegerKind, ControlValue::integer(-1) },
        { "SetReal(1.)", ControlAction::setRealKind, ControlValue::real(1) },
        { R"(SetString("a b"))", ControlAction::setStringKind, ControlValue::string("a b") },
        { "SetModifier(Modifier(2))", ControlAction::setModifierKind, ControlValue::modifier(2) },
        { "SetModifier(2)", ControlAction::setModifierKind, ControlValue::modifier(2) },
        { "ToggleModifier(Modifier(3))", ControlAction::toggleModifierKind, ControlValue::modifier(3) },
        { "ToggleModifier(3)", ControlAction::toggleModifierKind, ControlValue::modifier(3) },
        { "ToggleModifier(-1)", ControlAction::toggleModifierKind, ControlValue::modifier(-1) },
        { "Trigger()", ControlAction::triggerKind, {} },
        { "Trigger", ControlAction::triggerKind, {} },
        { "ToggleLogic ( )", ControlAction::toggleLogicKind, {} },
        { "Reset and more", ControlAction::resetKind, {} },
        { "nil", ControlAction::noKind, {} },
        { "null", ControlAction::noKind, {} },
    };
    for (const auto& c : cases)
    {
        // Reading starts from another kind and a state of 42, so a kind left over from before, or
        // a state that reading overwrites, would show.
        ControlAction read(ControlAction::maxKind, ControlValue(), 42);
        ASSERT_TRUE(read.fromString(c.text)) << c.text;
        EXPECT_EQ(read.getKind(), c.kind) << c.text;
        EXPECT_EQ(read.getParameter(), c.parameter) << c.text;
        EXPECT_EQ(read.getTakeOverState(), 42) << c.text; // not part of the text
    }
}

TEST(ControlAction, TextsThatAreNoActionFail)
{
    // A text can fail on its value kind (5 is an integer, not a normal), on a missing parameter or
    // closing bracket, on an unknown name, or on the case of its letters. The earlier kind then
    // stays, so a caller has to look at the result and not at the action.
    for (const char* text : { "SetNormal(5)", "SetNormal(.[0.5]", "SetNormal", "SetNormal()", "setnormal(.[0.5])",
                              "Trigger(.)", "Trigger(", "SetModifier(2.5)", "ToggleModifier(true)",
                              "SetInteger(Modifier(2))", "SetLogic(nil)", "Unknown()", "", "(", "5" })
    {
        ControlAction read(ControlAction::maxKind);
        EXPECT_FALSE(read.fromString(text)) << text;
        EXPECT_EQ(read.getKind(), ControlAction::maxKind) << text;
    }
}

TEST(ControlAction, WrittenForms)
{
    EXPECT_EQ(ControlAction().toString(), "null");
    EXPECT_EQ(ControlAction::triggerAction.toString(), "Trigger");
    EXPECT_EQ(ControlAction(ControlAction::setNormalKind, ControlValue::normal(0.5)).toString(), "SetNormal(.[0.5])");
    EXPECT_EQ(ControlAction(ControlAction::addIntegerKind, ControlValue::integer(-1)).toString(), "AddInteger(-1)");
    EXPECT_EQ(ControlAction::getKindName(19), "ToggleModifier");
    // 20 lies past the named kinds and gives an empty text rather than an error.
    EXPECT_EQ(ControlAction::getKindName(20), "");
}

TEST(ControlAction, AssignmentReplacesTheParameter)
{
    // An action without parameter assigned over one with a parameter must not keep the old one.
    ControlAction action(ControlAction::setNormalKind, ControlValue::normal(0.5), 3);
    action = ControlAction::triggerAction;
    EXPECT_TRUE(action.getParameter().isInvalid());
    EXPECT_EQ(action.getTakeOverState(), 0);
    EXPECT_EQ(action.toString(), "Trigger");

    control::ControlValue kept = ControlValue::normal(0.5);
    // Assigning an invalid value leaves the target as it was. An action that simply assigned its
    // parameter this way would keep .[0.5] after becoming a trigger.
    kept = ControlValue();
    EXPECT_EQ(kept, ControlValue::normal(0.5)); // values alone keep their payload
}

TEST(ControlAction, KindsForParameterTypes)
{
    const auto kindsFor = [](int32_t type) {
        // The array has room for all kinds and starts as zeros. Since 0 is itself a listed kind,
        // the returned count is what separates filled entries from unused ones.
        std::array<int32_t, ControlAction::numKinds> kinds {};
        const int count = ControlAction::getKindsForParameterType(type, kinds);
        return std::vector<int32_t>(kinds.begin(), kinds.begin() + count);
    };
    EXPECT_EQ(kindsFor(ControlValue::normalType), (std::vector<int32_t> { 8, 9, 10, 11 }));
    EXPECT_EQ(kindsFor(ControlValue::invalidType), (std::vector<int32_t> { 0, 1, 2, 3, 5 }));
    EXPECT_EQ(kindsFor(ControlValue::modifierType), (std::vector<int32_t> { 18, 19 }));
    // No kind takes a trigger as its parameter, so the count is 0.
    EXPECT_EQ(kindsFor(ControlValue::triggerType), std::vector<int32_t> {});
}

TEST(ControlAction, EqualityAndOrder)
{
    const ControlAction a(ControlAction::setNormalKind, ControlValue::normal(0.5), 1);
    const ControlAction b(ControlAction::setNormalKind, ControlValue::normal(0.5), 2);
    EXPECT_EQ(a, b); // the take-over state does not count
    EXPECT_NE(a, ControlAction(ControlAction::setNormalKind, ControlValue::normal(0.6)));
    // Without a kind the parameter does not count, so the integer 3 makes no difference.
    EXPECT_EQ(ControlAction(), ControlAction(ControlAction::noKind, ControlValue::integer(3)));
    // The kind comes first in the order and the parameter decides between equal kinds, so .[0.5]
    // sorts before .[0.6]. An action must not be less than itself, as sorted containers require.
    EXPECT_LT(ControlAction(), ControlAction::triggerAction);
    EXPECT_FALSE(ControlAction() < ControlAction());
    EXPECT_LT(a, ControlAction(ControlAction::setNormalKind, ControlValue::normal(0.6)));
    EXPECT_LT(ControlAction::triggerAction, ControlAction::resetAction);
    EXPECT_TRUE(a.usesTakeOver() == false && ControlAction(ControlAction::setNormalTakeOverKind).usesTakeOver());
}
