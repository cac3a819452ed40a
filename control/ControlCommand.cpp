/*
 * Compares commands and converts them to and from text, leaving the work to the address and the
 * action and joining the two with ".=". Who issued a command plays no part in either.
 */
#include "control/ControlCommand.h"

#include "control/ControlScanner.h"
#include "control/ControlText.h"

namespace control
{
const char* getOriginName(CommandOrigin origin) noexcept
{
    switch (origin)
    {
        case CommandOrigin::userInterface: return "user interface";
        case CommandOrigin::keyboard: return "keyboard";
        case CommandOrigin::midiController: return "MIDI controller";
        case CommandOrigin::remoteClient: return "remote client";
        case CommandOrigin::script: return "script";
        case CommandOrigin::unspecified: break;
    }
    // Also reached by a number outside the enum.
    return "unspecified";
}

ControlCommand::ControlCommand(const ControlAddress& target) : address(target) {}

ControlCommand::ControlCommand(const ControlAddress& target, const ControlAction& actionToPerform)
    : address(target), action(actionToPerform)
{
}

bool ControlCommand::operator==(const ControlCommand& other) const
{
    return address == other.address && action == other.action;
}

// Agrees with operator==, so an ordered set keeps just one of two commands that differ only in
// origin, issuer or fromUser.
bool ControlCommand::operator<(const ControlCommand& other) const
{
    if (address != other.address)
        return address < other.address;
    return action < other.action;
}

juce::String ControlCommand::toString() const { return address.toString() + " .= " + action.toString(); }

bool ControlCommand::fromString(const juce::String& text)
{
    return text::parseText(text, [this](const slyde::TokenStream& tokens) { return parse(tokens); });
}

bool ControlCommand::parse(const slyde::TokenStream& tokens)
{
    // Stops at the first part that fails: without ".=" the address is already written but the
    // action is untouched.
    return address.parse(tokens) && text::take(tokens, ControlScanner::dotEquals) && action.parse(tokens);
}
} // namespace control
