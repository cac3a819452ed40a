/*
 * Edits a mapping's two lists and answers questions about it from its first command alone. The
 * category, alert-sound and name queries take that command's address to the centre on each call,
 * so nothing learned there is kept in the record. With no commands these three answer false or an
 * empty name.
 */
#include "control/EventMapping.h"

#include "control/ControlCenter.h"

#include <algorithm>

namespace control
{
void EventMapping::clear()
{
    events.clear();
    commands.clear();
    feedback = false;
}

void EventMapping::addEvent(const Event* event) { events.emplace_back(event != nullptr ? event->clone() : nullptr); }

void EventMapping::removeCommand(const ControlCommand& command)
{
    const auto found = std::find(commands.begin(), commands.end(), command);
    if (found != commands.end())
        commands.erase(found);
}

bool EventMapping::isModifierMapping() const
{
    return commands.front().address.getSpace() == ControlAddress::modifierSpace;
}

bool EventMapping::hasCategory(ControlCenter& centre) const
{
    return !commands.empty() && centre.getControlCategory(commands.front().address).isNotEmpty();
}

bool EventMapping::isAlertSoundControl(ControlCenter& centre) const
{
    return !commands.empty() && centre.hasAlertSound(commands.front().address);
}

void EventMapping::expandByCategory(ControlCenter& centre)
{
    if (commands.empty())
        return;
    // Address and category are both taken before the clear, which destroys the command they come
    // from.
    const auto first = commands.front().address;
    const auto category = centre.getControlCategory(first);
    commands.clear();
    for (const auto& address : centre.getControlsInCategory(static_cast<uint8_t>(first.getDevice().get()), category))
    {
        ControlCommand command(address);
        command.fromUser = 1;
        commands.push_back(command);
    }
}

juce::String EventMapping::getDisplayName(ControlCenter& centre) const
{
    return commands.empty() ? juce::String() : centre.getControlDisplayName(commands.front().address);
}

bool EventMapping::operator<(const EventMapping& other) const
{
    // One command sorts before two, whatever their addresses.
    if (commands.size() != other.commands.size())
        return commands.size() < other.commands.size();
    // The sizes are equal here, so both lists are empty and neither sorts first; calling front()
    // on them would be undefined.
    if (commands.empty())
        return false;
    return commands.front() < other.commands.front();
}
} // namespace control
