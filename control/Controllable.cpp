/*
 * Answers the framework's command-target calls from the control declarations, so an application
 * command needs no second table of its own. Listing and describing commands read the declarations,
 * while an invocation becomes a trigger command sent down the same chain as commands from any
 * other source. Subclasses supply the declarations and the chain.
 */
#include "control/Controllable.h"

#include "control/Modifiers.h"

namespace control
{
juce::ApplicationCommandTarget* Controllable::getNextCommandTarget() { return getNextControllable(); }

void Controllable::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    const int count = getNumControls();
    for (int i = 0; i < count; ++i)
    {
        ControlDescription description;
        if (!getControlDescription(i, description))
            continue;
        // An Application address counts only when the app field is its last defined one; with
        // anything deeper it is not a plain command id.
        const auto& address = description.address;
        if (address.getSpace() == ControlAddress::applicationSpace
            && address.getLastDefinedField() == ControlAddress::appField)
            commands.add(static_cast<juce::CommandID>(address.getApplicationCommand().get()));
    }
}

void Controllable::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    // Starting from what the caller passed in means an undeclared command keeps its info, since
    // setInfo overwrites all four values.
    auto shortName = result.shortName;
    auto description = result.description;
    auto categoryName = result.categoryName;
    int flags = result.flags;

    ControlDescription declared;
    if (findControlDescription(ControlAddress(Channel<App>(static_cast<uint32_t>(commandID))), declared))
    {
        shortName = declared.name;
        description = declared.label;
        categoryName = declared.owner;
        declared.getCommandFlags(flags);
    }
    result.setInfo(shortName, description, categoryName, flags);
    // Runs last, so a subclass sees the declared info and can override it.
    completeCommandInfo(commandID, result);
}

bool Controllable::perform(const InvocationInfo& info)
{
    // Checked before the chain is tried: a disabled target stops the invocation even when a later
    // controllable could perform it.
    if (!getEnabled())
        return false;
    // Framework invocations come from the local user: menus, key presses and buttons.
    ControlCommand command(ControlAddress(Channel<App>(static_cast<uint32_t>(info.commandID))),
                           ControlAction::triggerAction);
    command.origin = CommandOrigin::userInterface;
    const Modifiers noModifiers;
    return performCommand(command, noModifiers);
}

void Controllable::completeCommandInfo(juce::CommandID, juce::ApplicationCommandInfo&) {}

bool Controllable::isEnabled(const ControlAddress&) { return getEnabled(); }
} // namespace control
