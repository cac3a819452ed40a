/*
 * Holds what every input mapping set shares: building lookup keys from control addresses, telling
 * listeners of changes and sending commands on. A command coming from a circuit is copied, stamped
 * with the set's origin and issuer, shown on the output pin and then performed by the centre.
 */
#include "control/MappingSet.h"

#include "control/ControlCenter.h"

namespace control
{
using ChangedNotification =
    core::NullaryNotification<EventMappingSet, EventMappingSetListener, &EventMappingSetListener::mappingChanged>;

EventMappingSet::EventMappingSet(ControlCenter& controlCenter, CommandOrigin commandOrigin)
    : centre(controlCenter), origin(commandOrigin), commandPin(new ControlCommandPin(this))
{
    addOutputPin("output", commandPin);
}

EventMappingSet::~EventMappingSet() = default;

EventMapping EventMappingSet::makeMapping(const ControlAddress& address) const
{
    EventMapping key;
    key.addCommand(ControlCommand(address));
    const auto category = centre.getControlCategory(address);
    if (category.isEmpty())
        return key;
    // The category's controls replace the single command, so a category of three gives a key with
    // three commands.
    key.getCommands().clear();
    for (const auto& member : centre.getControlsInCategory(static_cast<uint8_t>(address.getDevice().get()), category))
        key.addCommand(ControlCommand(member));
    return key;
}

void EventMappingSet::addMapping(const ControlAddress& address, const Event& event,
                                 const mapping::PresetParameters& parameters, int index)
{
    auto key = makeMapping(address);
    key.addEvent(&event);
    addMapping(key, parameters, index);
}

void EventMappingSet::notifyMappingChanged() { notify(this, ChangedNotification()); }

void EventMappingSet::sendCommand(const ControlCommand& produced)
{
    // The origin decides what the centre lets through: an imported document's app(...) mapping
    // reaches only the allow-listed application commands.
    ControlCommand command(produced);
    command.origin = origin;
    command.issuer = issuer;
    // The pin is set first, so it already holds the stamped command when the centre performs it.
    commandPin->setCommand(command, true);
    centre.performCommand(command, Modifiers());
}

void EventMappingSet::sendCommandTo(const ControlCommand& command, void* set)
{
    // The cast is unchecked: the user data must have been an EventMappingSet pointer when it
    // became void*, not a pointer to one of its other bases.
    static_cast<EventMappingSet*>(set)->sendCommand(command);
}
} // namespace control
