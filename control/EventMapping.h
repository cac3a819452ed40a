#pragma once

#include "control/ControlCommand.h"
#include "control/Event.h"
#include "foundation/core/OwnedPtr.h"

#include <vector>

namespace control
{
class ControlCenter;

/** One input mapping as it travels between mapping sets, editors and learn engines: the events that
    trigger it (owned copies, cloned with the record), the commands they drive and the feedback flag.
    The first command's address is the mapping's target control. A plain value. */
class EventMapping
{
public:
    using Events = std::vector<core::OwnedPtr<Event>>;
    using Commands = std::vector<ControlCommand>;

    EventMapping() = default;

    /** Deletes the events, removes the commands, feedback off. */
    void clear();

    /** Appends a clone of the event; null appends an empty entry. */
    void addEvent(const Event* event);
    void addCommand(const ControlCommand& command) { commands.push_back(command); }

    Events& getEvents() noexcept { return events; }
    const Events& getEvents() const noexcept { return events; }
    int getNumEvents() const noexcept { return static_cast<int>(events.size()); }
    /** The record must hold an event. */
    const Event& getFirstEvent() const { return *events.front(); }

    Commands& getCommands() noexcept { return commands; }
    const Commands& getCommands() const noexcept { return commands; }
    int getNumCommands() const noexcept { return static_cast<int>(commands.size()); }
    /** The record must hold a command. */
    ControlCommand getFirstCommand() const { return commands.front(); }

    bool getFeedback() const noexcept { return feedback; }
    void setFeedback(bool on) noexcept { feedback = on; }

    /** Removes the first command equal to it (address and action); nothing when none is. */
    void removeCommand(const ControlCommand& command);
    /** The first command's address is in the Modifier space; needs a command. */
    bool isModifierMapping() const;
    /** The centre gives the first command's address a category. */
    bool hasCategory(ControlCenter& centre) const;
    /** The first command's control has the alert-sound flag. */
    bool isAlertSoundControl(ControlCenter& centre) const;
    /** Replaces the commands by one command without action (from the user) per control of the first
        command's category on its device. */
    void expandByCategory(ControlCenter& centre);
    /** The first command's control's label, else its name. */
    juce::String getDisplayName(ControlCenter& centre) const;

    /** Fewer commands first; then by the first commands. Events and feedback do not count. */
    bool operator<(const EventMapping& other) const;

private:
    Events events;
    Commands commands;
    bool feedback = false;

    JUCE_LEAK_DETECTOR(EventMapping)
};
} // namespace control
