#include "control/ControlState.h"

#include "control/ControlScanner.h"
#include "control/ControlText.h"

#include <utility>

namespace control
{
ControlState::ControlState(const ControlAddress& control, const ControlValue& newValue)
    : address(control), value(newValue)
{
}

ControlState::ControlState(const ControlAddress& control, const ControlValue& newValue, bool any)
    : address(control), value(newValue), anyValue(any)
{
}

ControlState& ControlState::operator=(const ControlState& other)
{
    address = other.address;
    if (other.value.isValid())
        value = other.value;
    else
        value.invalidate(); // a value's own assignment would keep the old one
    modifiers = other.modifiers;
    anyValue = other.anyValue;
    origin = other.origin;
    return *this;
}

ControlState& ControlState::operator=(ControlState&& other) noexcept
{
    address = other.address;
    if (other.value.isValid())
        value = std::move(other.value);
    else
        value.invalidate();
    modifiers = other.modifiers;
    anyValue = other.anyValue;
    origin = other.origin;
    return *this;
}

bool ControlState::operator==(const ControlState& other) const
{
    return address == other.address && value == other.value && modifiers == other.modifiers;
}

bool ControlState::operator<(const ControlState& other) const
{
    if (address != other.address)
        return address < other.address;
    if (value < other.value)
        return true;
    if (other.value < value)
        return false;
    return modifiers.getValue() < other.modifiers.getValue();
}

juce::String ControlState::toString() const
{
    auto out = address.toString() + " == ";
    if (!anyValue)
        out << value.toString();
    else if (!value.isString())
        out << "%";
    if (!modifiers.isEmpty())
        out << " * " << modifiers.toString();
    return out;
}

bool ControlState::fromString(const juce::String& text)
{
    // Only the "==" after the address can hold the placeholder: a quoted text may contain " == %".
    auto source = text;
    const int separator = text.indexOf(" == ");
    anyValue = separator >= 0 && text[separator + 4] == '%';
    if (anyValue)
        source = text.replaceSection(separator + 4, 1, "0.");

    const bool ok = text::parseText(source, [this](const slyde::TokenStream& tokens) { return parse(tokens); });

    // The mask follows the value; a " * " followed by a double quote lies inside a quoted text.
    modifiers.clear();
    const int star = text.lastIndexOf(" * ");
    if (ok && star >= 0)
    {
        const auto maskText = text.substring(star + 3);
        if (!maskText.containsChar('"'))
            modifiers.fromString(maskText); // a mask that does not read does not fail the state
    }
    return ok;
}

bool ControlState::parse(const slyde::TokenStream& tokens)
{
    if (!address.parse(tokens) || !text::take(tokens, ControlScanner::equalEquals))
        return false;

    // A String control's any-value state is written with nothing after "==".
    const int32_t next = tokens.peekToken(1);
    if (next == ControlScanner::endOfText || next == ControlScanner::star)
    {
        value = ControlValue::string({});
        anyValue = true;
        return true;
    }
    return value.parse(tokens);
}
} // namespace control
