#include "control/EventModifierDecorator.h"

#include <algorithm>

namespace control
{
void EventModifierDecorator::setExcludedEvents(const std::vector<const Event*>& events)
{
    excludedEvents.clear();
    for (const auto* event : events)
        if (event != nullptr)
            excludedEvents.emplace_back(event->clone());
}

bool EventModifierDecorator::decorate(Event& event)
{
    if (!enabled)
        return false;

    const int id = event.getId();
    if (std::any_of(excludedEvents.begin(), excludedEvents.end(),
                    [id](const auto& excluded) { return excluded->getId() == id; }))
        return false;

    if (isKeyEvent(event))
    {
        if (isRelease(event))
        {
            // The release gets its press's mask, whatever the modifiers are now, so it reaches the
            // mapping its press reached.
            const auto held = std::find_if(heldPresses.begin(), heldPresses.end(),
                                           [id](const HeldPress& h) { return h.press->getId() == id; });
            if (held != heldPresses.end())
            {
                const auto mask = held->mask;
                heldPresses.erase(held);
                // A press without modifiers is released without them, whatever is held now.
                if (mask.isEmpty())
                    return false;
                stamp(event, mask);
                return true;
            }
        }
        else if (isPress(event))
        {
            // Every press is remembered, a plain one too, once per key (a press without release
            // replaces the one before).
            const auto held = std::find_if(heldPresses.begin(), heldPresses.end(),
                                           [id](const HeldPress& h) { return h.press->getId() == id; });
            if (held != heldPresses.end())
                held->mask = current;
            else
                heldPresses.push_back({ core::OwnedPtr<Event>(event.clone()), current });
        }
    }

    if (current.isEmpty())
        return false;
    stamp(event, current);
    return true;
}
} // namespace control
