#pragma once

#include "control/ControlAddress.h"
#include "control/ControlCommand.h"
#include "control/ControlDescription.h"
#include "control/ControlValue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace control
{
class Modifiers;

/** Everything the control centre can command: declares controls, performs commands on them along a
    chain of controllables, and answers their values. Also a framework command target whose next
    target is the next controllable, so that declared application commands reach the framework.
    Commands and value questions arrive on any thread (message, controller or remote threads). */
class Controllable : public juce::ApplicationCommandTarget
{
public:
    Controllable() = default;
    ~Controllable() override = default;

    // The framework's command-target operations, implemented on top of the control operations.
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    /** The ids of the declared Application-space controls, in declaration order. */
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    /** Fills the info from the declaration of the command (when there is one), then calls
        completeCommandInfo. */
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    /** Performs the command as a Trigger on its Application address; false when disabled. */
    bool perform(const InvocationInfo& info) override;

    virtual int getNumControls() = 0;
    /** The index-th declaration; false when there is none. */
    virtual bool getControlDescription(int index, ControlDescription& description) = 0;
    /** Offers the command along the chain; true when some controllable performed it. */
    virtual bool performCommand(const ControlCommand& command, const Modifiers& modifiers) = 0;
    /** True when this controllable performed the command on one of its own controls. */
    virtual bool performOwnCommand(const ControlCommand& command, const Modifiers& modifiers) = 0;
    /** The next controllable of the chain, or null. */
    virtual Controllable* getNextControllable() = 0;
    /** The declaration of exactly this address; false leaves the description as it was. */
    virtual bool findControlDescription(const ControlAddress& address, ControlDescription& description) = 0;
    virtual bool getControlValue(const ControlAddress& address, ControlValue& value) = 0;
    /** Lets a controllable add to the info of one of its application commands. */
    virtual void completeCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result);
    /** Whether the control at the address takes commands and reports states; the controllable's
        enabled flag unless a subclass knows better. */
    virtual bool isEnabled(const ControlAddress& address);

    /** A disabled controllable performs nothing and describes its controls as disabled. Any thread. */
    void setEnabled(bool shouldBeEnabled) noexcept { enabled.store(shouldBeEnabled); }
    bool getEnabled() const noexcept { return enabled.load(); }

private:
    std::atomic<bool> enabled { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Controllable)
};
} // namespace control
