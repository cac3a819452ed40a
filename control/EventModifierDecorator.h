#pragma once

#include "control/Event.h"
#include "control/ModifierMask.h"

#include <vector>

namespace control
{
/** Stamps incoming controller events with the modifiers' present state, and a button's release
    with the mask of its press. The device's event queue owns one and is its only user: events and
    modifier changes arrive on the thread that drains the queue. The device kind says what a key
    event, a press and a release are, and how a mask is stored in an event. */
class EventModifierDecorator
{
public:
    EventModifierDecorator() = default;
    virtual ~EventModifierDecorator() = default;

    virtual bool isKeyEvent(const Event& event) const = 0;
    virtual bool isPress(const Event& event) const = 0;
    virtual bool isRelease(const Event& event) const = 0;
    virtual void stamp(Event& event, const ModifierMask& mask) = 0;

    void enable() noexcept { enabled = true; }
    /** While disabled every event passes unstamped (learning a mapping for a modifier control). */
    void disable() noexcept { enabled = false; }
    bool isEnabled() const noexcept { return enabled; }

    /** Events never stamped (those mapped to modifier controls); replaces the list with copies. */
    void setExcludedEvents(const std::vector<const Event*>& events);

    void setLatch(int modifier, bool on) noexcept { current.setLatch(modifier, on); }
    void setSelector(int modifier, int value) noexcept { current.setSelector(modifier, value); }
    const ModifierMask& getCurrentMask() const noexcept { return current; }

    /** Stamps the event as the modifiers say; true when it was stamped. */
    bool decorate(Event& event);

    /** Presses remembered (one per key) and not yet released. */
    size_t getNumHeldPresses() const noexcept { return heldPresses.size(); }

private:
    struct HeldPress
    {
        core::OwnedPtr<Event> press;
        ModifierMask mask;
    };

    bool enabled = true;
    std::vector<core::OwnedPtr<Event>> excludedEvents;
    ModifierMask current;
    std::vector<HeldPress> heldPresses;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EventModifierDecorator)
};
} // namespace control
