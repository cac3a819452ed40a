#pragma once

#include "control/Control.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace control
{
class Controllable;

/** Fires a framework application command on a command target (a controllable, not owned). */
class ApplicationTriggerInputControl final : public TriggerInputControl
{
public:
    ApplicationTriggerInputControl(Controllable& target, juce::CommandID commandID) noexcept;

    /** Invokes the command on the target synchronously. A target that does not perform the command
        itself sends it back here through the control chain; that second trigger on the same
        thread does nothing, so the loop ends instead of exhausting the stack. */
    void trigger() override;

    juce::CommandID getCommandID() const noexcept { return commandID; }

private:
    Controllable& target;
    const juce::CommandID commandID;

    JUCE_LEAK_DETECTOR(ApplicationTriggerInputControl)
};
} // namespace control
