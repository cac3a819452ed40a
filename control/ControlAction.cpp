/*
 * Applies an action, which is a kind code plus a parameter, to a ControlValue, and converts
 * actions to and from text. A constant table indexed by the kind code gives each kind its name,
 * its parameter type, the control types it fits and a rule function, and the methods look their
 * kind up there. Both forms of applyTo lead to these rules, but with a valid reference a take-over
 * kind may hold the change back. A code outside the table finds no entry, so such an action fits
 * no control and changes no value. A missing parameter is carried as an invalid ControlValue.
 */
#include "control/ControlAction.h"

#include "control/ControlScanner.h"
#include "control/ControlText.h"

#include <cmath>
#include <utility>

namespace control
{
namespace
{
// One bit per type code, so a single integer holds the set of control types that a kind fits.
constexpr uint32_t bit(int32_t valueType) { return 1u << static_cast<uint32_t>(valueType); }

// The types that Min and Max fit. Scratch and String are missing here, while Reset reaches them
// through the wider mask below.
constexpr uint32_t rangedTypes = bit(ControlValue::logicType) | bit(ControlValue::integerType)
                                 | bit(ControlValue::normalType) | bit(ControlValue::polarType)
                                 | bit(ControlValue::realType) | bit(ControlValue::modifierType);
constexpr uint32_t allButTrigger = bit(ControlValue::logicType) | bit(ControlValue::integerType)
                                   | bit(ControlValue::normalType) | bit(ControlValue::polarType)
                                   | bit(ControlValue::realType) | bit(ControlValue::scratchType)
                                   | bit(ControlValue::stringType) | bit(ControlValue::modifierType);

/** 32-bit sum that wraps instead of overflowing. */
int32_t wrappingSum(int32_t a, int32_t b)
{
    // Signed overflow is undefined in C++, while unsigned sums wrap: 2147483647 + 1 gives
    // -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
} // namespace

/** The rule of one action kind. Stateless; one instance per kind. */
class ControlAction::Type
{
public:
    using Rule = void (*)(const ControlAction& action, ControlValue& value);

    // The name is kept as a pointer and not copied, so it must outlive the object, as the string
    // literals used below do.
    Type(const char* kindName, int32_t parameterKind, uint32_t controlKinds, Rule kindRule)
        : name(kindName), parameterType(parameterKind), controlTypes(controlKinds), rule(kindRule)
    {
    }
    virtual ~Type() = default;

    bool hasParameter() const { return parameterType != ControlValue::invalidType; }
    virtual bool usesTakeOver() const { return false; }
    // An exact match without conversion. A kind without parameter holds invalidType here and so
    // accepts just an invalid parameter.
    bool acceptsParameterType(int32_t type) const { return type == parameterType; }
    bool acceptsControlType(int32_t type) const
    {
        // An invalid type has no bit, and testing for it first keeps the shift count in range.
        return ControlValue::isValidType(type) && (controlTypes & bit(type)) != 0;
    }

    // Kinds without take-over ignore the sender's position and state and run their plain rule.
    virtual void applyWithTakeOver(const ControlAction& action, ControlValue& value, ControlValue&, int32_t&) const
    {
        apply(action, value);
    }
    void apply(const ControlAction& action, ControlValue& value) const { rule(action, value); }

    const char* const name;

private:
    const int32_t parameterType; // invalidType for the kinds without parameter
    const uint32_t controlTypes; // one bit per value type code
    // A plain function pointer: a rule cannot capture anything and must get its parameter from the
    // action it is handed.
    const Rule rule;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Type)
};

namespace
{
using ActionType = ControlAction::Type;
using V = ControlValue;

// Refers into the action and so is valid only while the action lives; it saves the copy that
// getParameter makes.
const V& param(const ControlAction& action) { return action.getParameterRef(); }

/** SetNormal, with take-over: a controller whose position differs from the value takes the value
    over only once it comes near it or moves across it. Positions are compared on the 1/128 grid
    of a 7-bit controller. */
class SetNormalTakeOverType final : public ActionType
{
public:
    // The plain SetNormal rule goes to the base class, where apply runs it when there is no
    // earlier position to compare with.
    SetNormalTakeOverType(Rule setNormal)
        : ActionType("SetNormalTakeOver", V::normalType, bit(V::normalType), setNormal)
    {
    }

    bool usesTakeOver() const override { return true; }

    // Either stores the parameter in the value or leaves the value alone. Reference and state are
    // only read here; they belong to the caller.
    void applyWithTakeOver(const ControlAction& action, ControlValue& value, ControlValue& reference,
                           int32_t& state) const override
    {
        const auto onGrid = [](double x) { return std::nearbyint(128.0 * x); }; // ties to even
        const double p = onGrid(param(action).getNormal());
        const double v = onGrid(value.getNormal());
        const double r = onGrid(reference.getNormal());

        // Within one grid step the controller counts as being at the value, whatever the state:
        // for a value of 0.5 (v = 64), p = 65 takes over and p = 66 does not pass this test.
        bool take = std::abs(p - v) <= 1.0;
        // The earlier position counts only when the action carries the same state as the stored
        // one. With the value at 0.5 (v = 64) and the reference at 0.25 (r = 32), a parameter of
        // 0.75 (p = 96) has crossed the value and takes over, while 0.375 (p = 48) is still short
        // of it. A reference within one step of the value also passes, so a controller that was
        // already there keeps hold through a fast move.
        if (!take && action.getTakeOverState() == state)
            take = std::abs(r - v) <= 1.0 || (r < v && v < p) || (p < v && v < r);
        // The exact parameter is stored, not its grid position, so a controller finer than 7 bits
        // loses no resolution.
        if (take)
            value.setNormal(param(action).getNormal());
    }
};

// A named function because two kinds share it, SetNormal and SetNormalTakeOver.
void setNormal(const ControlAction& a, V& v) { v.setNormal(param(a).getNormal()); }

// The rule leaves the value alone: a trigger control fires because it is written to, not because
// of a payload.
const ActionType triggerType("Trigger", V::invalidType, bit(V::triggerType), [](const ControlAction&, V&) {});
const ActionType resetType("Reset", V::invalidType, allButTrigger, [](const ControlAction&, V& v) { v.reset(); });
const ActionType minType("Min", V::invalidType, rangedTypes, [](const ControlAction&, V& v) { v.setToMinimum(); });
const ActionType maxType("Max", V::invalidType, rangedTypes, [](const ControlAction&, V& v) { v.setToMaximum(); });
const ActionType setLogicType("SetLogic", V::logicType, bit(V::logicType),
                              [](const ControlAction& a, V& v) { v.setLogic(param(a).getLogic()); });
const ActionType toggleLogicType("ToggleLogic", V::invalidType, bit(V::logicType),
                                 [](const ControlAction&, V& v) { v.setLogic(!v.getLogic()); });
const ActionType setIntegerType("SetInteger", V::integerType, bit(V::integerType),
                                [](const ControlAction& a, V& v) { v.setInteger(param(a).getInteger()); });
const ActionType addIntegerType("AddInteger", V::integerType, bit(V::integerType), [](const ControlAction& a, V& v) {
    v.setInteger(wrappingSum(v.getInteger(), param(a).getInteger()));
});
const ActionType setNormalType("SetNormal", V::normalType, bit(V::normalType), setNormal);
const ActionType addNormalType("AddNormal", V::normalType, bit(V::normalType),
                               [](const ControlAction& a, V& v) { v.setNormal(v.getNormal() + param(a).getNormal()); });
const ActionType subNormalType("SubNormal", V::normalType, bit(V::normalType),
                               [](const ControlAction& a, V& v) { v.setNormal(v.getNormal() - param(a).getNormal()); });
const SetNormalTakeOverType setNormalTakeOverType(setNormal);
const ActionType setPolarType("SetPolar", V::polarType, bit(V::polarType),
                              [](const ControlAction& a, V& v) { v.setPolar(param(a).getPolar()); });
const ActionType addPolarType("AddPolar", V::polarType, bit(V::polarType),
                              [](const ControlAction& a, V& v) { v.setPolar(v.getPolar() + param(a).getPolar()); });
const ActionType setRealType("SetReal", V::realType, bit(V::realType),
                             [](const ControlAction& a, V& v) { v.setReal(param(a).getReal()); });
const ActionType addRealType("AddReal", V::realType, bit(V::realType),
                             [](const ControlAction& a, V& v) { v.setReal(v.getReal() + param(a).getReal()); });
const ActionType setScratchType("SetScratch", V::scratchType, bit(V::scratchType),
                                [](const ControlAction& a, V& v) { v.setScratch(param(a).getScratch()); });
const ActionType setStringType("SetString", V::stringType, bit(V::stringType), [](const ControlAction& a, V& v) {
    if (param(a).isString() && !param(a).hasText())
        v = V(V::stringType); // a parameter without text gives a value without text
    else
        v.setString(param(a).getString());
});
const ActionType setModifierType("SetModifier", V::modifierType, bit(V::modifierType),
                                 [](const ControlAction& a, V& v) { v.setModifier(param(a).getModifier()); });
const ActionType toggleModifierType("ToggleModifier", V::modifierType, bit(V::modifierType),
                                    [](const ControlAction& a, V& v) {
                                        // Any modifier that is set is cleared, whichever it is.
                                        // With parameter 3, 0 becomes 3, 3 becomes 0, and 5
                                        // becomes 0 as well.
                                        v.setModifier(v.getModifier() != 0 ? 0 : param(a).getModifier());
                                    });

// Indexed by KindCode, so the order must match the enum exactly. The searches by name and by
// parameter type use every entry without a null test, so a new kind needs its entry here together
// with a larger numKinds.
const ActionType* const actionTypes[ControlAction::numKinds] = {
    &triggerType,     &resetType,          &minType,       &maxType,       &setLogicType,   &toggleLogicType,
    &setIntegerType,  &addIntegerType,     &setNormalType, &addNormalType, &subNormalType,  &setNormalTakeOverType,
    &setPolarType,    &addPolarType,       &setRealType,   &addRealType,   &setScratchType, &setStringType,
    &setModifierType, &toggleModifierType,
};

// Null for a code outside the table, noKind (-1) included; callers test for that before using the
// entry.
const ActionType* actionTypeOf(int32_t kind)
{
    return kind >= 0 && kind < ControlAction::numKinds ? actionTypes[kind] : nullptr;
}
} // namespace

// These constructors only store the kind code, so the shared actions do not depend on the table
// when they are built.
const ControlAction ControlAction::triggerAction(ControlAction::triggerKind);
const ControlAction ControlAction::resetAction(ControlAction::resetKind);
const ControlAction ControlAction::toggleLogicAction(ControlAction::toggleLogicKind);

ControlAction::ControlAction(int32_t actionKind) noexcept : kind(actionKind) {}

// The parameter is stored as given. Whether it suits the kind is a separate question, answered by
// acceptsParameter.
ControlAction::ControlAction(int32_t actionKind, const ControlValue& actionParameter, int32_t state)
    : kind(actionKind), parameter(actionParameter), takeOverState(state)
{
}

// Written out for the sake of the invalid parameter: when Reset is assigned over SetInteger(5),
// the 5 must go, or the result would not compare equal to another Reset.
ControlAction& ControlAction::operator=(const ControlAction& other)
{
    kind = other.kind;
    if (other.parameter.isValid())
        parameter = other.parameter;
    else
        parameter.invalidate(); // a value's own assignment would keep the old parameter
    takeOverState = other.takeOverState;
    return *this;
}

// Follows the same rule for an invalid parameter as the copy. The source keeps its kind and
// take-over state; only its parameter is moved from.
ControlAction& ControlAction::operator=(ControlAction&& other) noexcept
{
    kind = other.kind;
    if (other.parameter.isValid())
        parameter = std::move(other.parameter);
    else
        parameter.invalidate();
    takeOverState = other.takeOverState;
    return *this;
}

bool ControlAction::hasParameter() const noexcept
{
    const auto* type = actionTypeOf(kind);
    return type != nullptr && type->hasParameter();
}

// False for noKind as well, although its parameter is normally invalid, because that code has no
// table entry.
bool ControlAction::acceptsParameter() const noexcept { return acceptsParameterType(kind, parameter.getType()); }

bool ControlAction::usesTakeOver() const noexcept
{
    const auto* type = actionTypeOf(kind);
    return type != nullptr && type->usesTakeOver();
}

bool ControlAction::acceptsControlType(int32_t valueType) const noexcept { return acceptsControlType(kind, valueType); }

bool ControlAction::acceptsParameterType(int32_t actionKind, int32_t valueType) noexcept
{
    const auto* type = actionTypeOf(actionKind);
    return type != nullptr && type->acceptsParameterType(valueType);
}

bool ControlAction::acceptsControlType(int32_t actionKind, int32_t valueType) noexcept
{
    const auto* type = actionTypeOf(actionKind);
    return type != nullptr && type->acceptsControlType(valueType);
}

bool ControlAction::applyTo(ControlValue& value) const
{
    // A fresh, invalid reference selects the plain rule below, so through this form
    // SetNormalTakeOver acts exactly like SetNormal.
    ControlValue reference;
    int32_t state = 0;
    return applyTo(value, reference, state);
}

bool ControlAction::applyTo(ControlValue& value, ControlValue& reference, int32_t& state) const
{
    // The rules work in place, so the old value is kept to tell at the end whether anything
    // changed.
    const ControlValue before(value);
    if (const auto* type = actionTypeOf(kind))
    {
        // With an invalid reference there is no earlier position, so the plain rule runs and the
        // parameter becomes the reference. A first SetNormalTakeOver therefore sets the value at
        // once, and the comparison of positions begins with the next call that passes the same
        // reference.
        if (reference.isValid())
        {
            type->applyWithTakeOver(*this, value, reference, state);
        }
        else
        {
            type->apply(*this, value);
            reference = parameter;
        }
    }
    return value != before;
}

// Entries past the returned count are not written. For normalType the result is 4 with the codes
// 8, 9, 10 and 11; for invalidType it is the five kinds without parameter, 0, 1, 2, 3 and 5.
int ControlAction::getKindsForParameterType(int32_t valueType, std::array<int32_t, numKinds>& kinds) noexcept
{
    int count = 0;
    for (int32_t k = 0; k < numKinds; ++k)
        if (actionTypes[k]->acceptsParameterType(valueType))
            kinds[static_cast<size_t>(count++)] = k;
    return count;
}

bool ControlAction::operator==(const ControlAction& other) const
{
    // Two actions of noKind are equal whatever parameter either still holds.
    if (kind == noKind && other.kind == noKind)
        return true;
    return kind == other.kind && parameter == other.parameter;
}

bool ControlAction::operator<(const ControlAction& other) const
{
    if (kind != other.kind)
        return kind < other.kind; // no action (-1) first
    // Leaves parameters out for noKind, as operator== does, so that neither of two such actions
    // sorts before the other.
    return kind != noKind && parameter < other.parameter;
}

juce::String ControlAction::toString() const
{
    if (kind == noKind)
        return "null";
    auto out = getKindName(kind);
    // Decided by the parameter itself and not by the kind, so an action without a valid one is
    // written as its bare name.
    if (parameter.isValid())
        out << "(" << parameter.toString() << ")";
    return out;
}

juce::String ControlAction::getKindName(int32_t actionKind)
{
    const auto* type = actionTypeOf(actionKind);
    return type != nullptr ? juce::String(type->name) : juce::String();
}

bool ControlAction::fromString(const juce::String& source)
{
    return text::parseText(source, [this](const slyde::TokenStream& tokens) { return parse(tokens); });
}

bool ControlAction::parseKindName(const slyde::TokenStream& tokens, int32_t& actionKind)
{
    // Peeking leaves any other token in the stream, whereas an identifier is consumed even when it
    // turns out to name no kind.
    if (tokens.peekToken(1) != ControlScanner::identifier)
        return false;
    juce::String name;
    tokens.nextToken(name);
    for (int32_t k = 0; k < numKinds; ++k)
    {
        if (name == actionTypes[k]->name)
        {
            actionKind = k;
            return true;
        }
    }
    return false;
}

// Collects the result in locals and stores it at the end, so a failure at any point leaves the
// action as it was. Tokens read up to the failure stay consumed.
bool ControlAction::parse(const slyde::TokenStream& tokens)
{
    int32_t parsedKind = noKind;
    ControlValue parsedParameter;

    if (text::take(tokens, ControlScanner::nilWord))
    {
        parsedKind = noKind;
    }
    else if (tokens.peekToken(1) == ControlScanner::identifier)
    {
        // "null" is what no action writes; a kind name is read with its parameter in parentheses,
        // and a kind without parameter is read with or without empty ones, as it is written.
        juce::String name;
        tokens.nextToken(name);
        if (name != "null")
        {
            for (int32_t k = 0; k < numKinds && parsedKind == noKind; ++k)
                if (name == actionTypes[k]->name)
                    parsedKind = k;
            if (parsedKind == noKind)
                return false;
            const auto* type = actionTypes[parsedKind];

            if (type->hasParameter())
            {
                if (!text::take(tokens, ControlScanner::openParen) || !parsedParameter.parse(tokens)
                    || !text::take(tokens, ControlScanner::closeParen))
                    return false;
                // Controller documents name a modifier by its bare number, ToggleModifier(3); the
                // written form, ToggleModifier(Modifier(3)), reads as well.
                if (type->acceptsParameterType(ControlValue::modifierType) && parsedParameter.isInteger())
                    parsedParameter = ControlValue::modifier(parsedParameter.getInteger());
            }
            else if (text::take(tokens, ControlScanner::openParen) && !text::take(tokens, ControlScanner::closeParen))
            {
                return false;
            }
            // Refuses a parameter of another type, such as the integer in SetNormal(3), since a
            // bare number is converted for modifiers only. For a kind without parameter the local
            // is still invalid, which is just what that kind accepts.
            if (!type->acceptsParameterType(parsedParameter.getType()))
                return false;
        }
    }
    else
    {
        return false;
    }

    kind = parsedKind;
    // An invalid parameter has to be cleared explicitly, as in operator=; reading Reset over
    // SetInteger(5) must drop the 5.
    if (parsedParameter.isValid())
        parameter = parsedParameter;
    else
        parameter.invalidate();
    return true; // the take-over state stays as it was
}
} // namespace control
