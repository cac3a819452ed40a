#include "control/ApplicationTriggerInputControl.h"

#include "control/Controllable.h"

namespace control
{
namespace
{
// The objects whose trigger is running on this thread (a short stack: nesting is rare).
thread_local const ApplicationTriggerInputControl* triggering[8] = {};
thread_local int numTriggering = 0;

bool isTriggering(const ApplicationTriggerInputControl* control)
{
    for (int i = 0; i < numTriggering; ++i)
        if (triggering[i] == control)
            return true;
    return false;
}
} // namespace

ApplicationTriggerInputControl::ApplicationTriggerInputControl(Controllable& commandTarget, juce::CommandID id) noexcept
    : Control(ControlValue::triggerType), target(commandTarget), commandID(id)
{
}

void ApplicationTriggerInputControl::trigger()
{
    if (isTriggering(this) || numTriggering == static_cast<int>(std::size(triggering)))
        return;
    triggering[numTriggering++] = this;
    target.invokeDirectly(commandID, false);
    --numTriggering;
}
} // namespace control
