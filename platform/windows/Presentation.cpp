/*
 * Keeps a component's own desktop window on top during a presentation.
 */
#include "platform/windows/Presentation.h"

namespace platform
{
void setFullScreenPresentation(juce::Component* component, bool enter, bool, int)
{
    if (component == nullptr)
        return;
    // A child's getPeer returns the peer of the window around it, which must stay untouched.
    if (auto* peer = component->getPeer(); peer != nullptr && &peer->getComponent() == component)
        component->setAlwaysOnTop(enter);
}
} // namespace platform
