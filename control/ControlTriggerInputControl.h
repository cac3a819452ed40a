#pragma once

#include "control/Control.h"
#include "control/ControlCommand.h"

namespace control
{
class Controllable;

/** Performs a stored control command on a controllable (not owned) when fired. */
class ControlTriggerInputControl final : public TriggerInputControl
{
public:
    ControlTriggerInputControl(Controllable& controllable, const ControlCommand& command);

    /** performCommand with the stored command (its origin included) and no modifiers held. */
    void trigger() override;

private:
    Controllable& controllable;
    const ControlCommand command;

    JUCE_LEAK_DETECTOR(ControlTriggerInputControl)
};
} // namespace control
