/*
 * Fires a stored command: trigger() hands it to the controllable, which is held by reference and
 * so must outlive this object.
 */
#include "control/ControlTriggerInputControl.h"

#include "control/Controllable.h"
#include "control/Modifiers.h"

namespace control
{
ControlTriggerInputControl::ControlTriggerInputControl(Controllable& target, const ControlCommand& storedCommand)
    : Control(ControlValue::triggerType), controllable(target), command(storedCommand)
{
}

void ControlTriggerInputControl::trigger()
{
    const Modifiers noModifiers;
    controllable.performCommand(command, noModifiers);
}
} // namespace control
