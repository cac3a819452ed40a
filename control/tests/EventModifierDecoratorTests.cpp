/*
 * Checks how a decorator stamps events with the active modifier mask and gives a release the mask
 * of its press. A test event and a small subclass answer what the base class asks: whether an
 * event is a key event, a press or a release, and how a mask is written into it. The latches and
 * held presses live in the decorator between calls, so the order of calls within a test matters.
 */
#include "control/EventModifierDecorator.h"

#include <gtest/gtest.h>

using control::Event;
using control::EventModifierDecorator;
using control::ModifierKind;
using control::ModifierMask;

namespace
{
/** A button event: key number, pressed or released, and the mask it was stamped with. */
class ButtonEvent final : public Event
{
public:
    enum Kind
    {
        press,
        release,
        knob, // not a key event
    };

    ButtonEvent(int keyNumber, Kind eventKind) : key(keyNumber), kind(eventKind) {}

    Event* clone() const override { return new ButtonEvent(*this); }
    // The mask is placed from bit 20 up, so the same key has another id under another mask: key 3
    // with mask 1 gives 3 + 1048576 = 1048579. Key numbers must stay below 1048576 to keep the two
    // parts separate.
    int getId() const override { return key | static_cast<int>(mask.getValue() << 20); }
    juce::String toString() const override { return juce::String(key); }
    juce::String toDisplayString() const override { return toString(); }
    std::unique_ptr<juce::XmlElement> toXml() const override { return std::make_unique<juce::XmlElement>("button"); }
    bool fromXml(const juce::XmlElement&) override { return false; }

    int key;
    Kind kind;
    ModifierMask mask;

private:
    // Private, so code outside the class copies an event through clone().
    ButtonEvent(const ButtonEvent&) = default;
};

// Tells the base class what an event is by its kind alone. A knob event is neither a press nor a
// release, so it takes the current mask and is not counted as held.
class Decorator final : public EventModifierDecorator
{
public:
    bool isKeyEvent(const Event& e) const override { return as(e).kind != ButtonEvent::knob; }
    bool isPress(const Event& e) const override { return as(e).kind == ButtonEvent::press; }
    bool isRelease(const Event& e) const override { return as(e).kind == ButtonEvent::release; }
    void stamp(Event& e, const ModifierMask& m) override { static_cast<ButtonEvent&>(e).mask = m; }

private:
    // The cast is unchecked, so this decorator may be given nothing but ButtonEvents.
    static const ButtonEvent& as(const Event& e) { return static_cast<const ButtonEvent&>(e); }
};

class EventModifierDecoratorTest : public ::testing::Test
{
protected:
    // Modifier kinds are static and shared by the whole process, so TearDown sets this one to None
    // again for the tests that follow.
    void SetUp() override { ModifierMask::setModifierKind(1, ModifierKind::Latch); }
    void TearDown() override { ModifierMask::setModifierKind(1, ModifierKind::None); }

    /** Decorates a fresh event; returns the mask it ends with (0 when not stamped). */
    uint32_t decorate(int key, ButtonEvent::Kind kind, bool* stamped = nullptr)
    {
        ButtonEvent event(key, kind);
        const bool result = decorator.decorate(event);
        if (stamped != nullptr)
            *stamped = result;
        return event.mask.getValue();
    }

    // GoogleTest makes a new fixture for each test, so no latch or held press is carried over.
    Decorator decorator;
};
} // namespace

TEST_F(EventModifierDecoratorTest, AReleaseCarriesItsPressMask)
{
    decorator.setLatch(1, true); // shift down
    EXPECT_EQ(decorate(3, ButtonEvent::press), 1u);
    EXPECT_EQ(decorator.getNumHeldPresses(), 1u);
    decorator.setLatch(1, false); // shift up while pad 3 is held
    // The latch is off by now, but the mask remembered from the press wins over the current state.
    // Press and release therefore end up with the same id.
    EXPECT_EQ(decorate(3, ButtonEvent::release), 1u);
    EXPECT_EQ(decorator.getNumHeldPresses(), 0u);

    // The next release of pad 3 has no held press and nothing active: not stamped.
    bool stamped = true;
    EXPECT_EQ(decorate(3, ButtonEvent::release, &stamped), 0u);
    EXPECT_FALSE(stamped);
}

TEST_F(EventModifierDecoratorTest, EventsTakeTheCurrentState)
{
    bool stamped = true;
    EXPECT_EQ(decorate(4, ButtonEvent::press, &stamped), 0u);
    EXPECT_FALSE(stamped);
    EXPECT_EQ(decorator.getNumHeldPresses(), 1u); // remembered: its release stays plain
    // Pressing a key that is already held does not add a second entry, so one release is enough to
    // clear it.
    EXPECT_EQ(decorate(4, ButtonEvent::press), 0u);
    EXPECT_EQ(decorator.getNumHeldPresses(), 1u) << "once per key";

    decorator.setLatch(1, true);
    EXPECT_EQ(decorate(9, ButtonEvent::knob, &stamped), 1u);
    EXPECT_TRUE(stamped);
    EXPECT_EQ(decorate(5, ButtonEvent::release), 1u);           // no held press: the current state
    EXPECT_EQ(decorate(4, ButtonEvent::release, &stamped), 0u); // pressed plain, released plain
    EXPECT_FALSE(stamped);
    EXPECT_EQ(decorator.getNumHeldPresses(), 0u);
}

TEST_F(EventModifierDecoratorTest, ExcludedEventsAndDisabling)
{
    const ButtonEvent shiftButton(7, ButtonEvent::press);
    // Key 7 gets no mask and is not remembered as held, even with the latch on. The list may
    // contain a null entry beside the real one.
    decorator.setExcludedEvents({ &shiftButton, nullptr });
    decorator.setLatch(1, true);
    bool stamped = true;
    EXPECT_EQ(decorate(7, ButtonEvent::press, &stamped), 0u);
    EXPECT_FALSE(stamped);
    EXPECT_EQ(decorator.getNumHeldPresses(), 0u);
    EXPECT_EQ(decorate(8, ButtonEvent::press), 1u);

    decorator.disable();
    // While disabled, the decorator neither stamps this release nor uses up the press of key 8
    // that it holds, so the same key can be released again after enabling.
    EXPECT_EQ(decorate(8, ButtonEvent::release, &stamped), 0u);
    EXPECT_FALSE(stamped);
    decorator.enable();
    EXPECT_EQ(decorate(8, ButtonEvent::release), 1u); // its press is still held
    EXPECT_EQ(decorator.getNumHeldPresses(), 0u);

    decorator.setExcludedEvents({});
    // The empty list has lifted the exclusion, so key 7 takes the mask of the latch that is still
    // on.
    EXPECT_EQ(decorate(7, ButtonEvent::knob), 1u);
}
