#pragma once

#include "control/ControlPins.h"
#include "control/Event.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace control
{
/** One key press of the computer keyboard as a controller event. */
class KeyboardEvent : public Event
{
public:
    KeyboardEvent() = default;
    explicit KeyboardEvent(const juce::KeyPress& press) : keyPress(press) {}
    KeyboardEvent(const KeyboardEvent& other) : Event(other), keyPress(other.keyPress), state(other.state) {}

    const juce::KeyPress& getKeyPress() const noexcept { return keyPress; }
    void setKeyPress(const juce::KeyPress& press) { keyPress = press; }

    /** Whether the key went down or came up, as the window's key callbacks told it. */
    enum class KeyState
    {
        unknown, // not from a key callback: the system's key state decides
        down,
        up
    };
    KeyState getKeyState() const noexcept { return state; }
    void setKeyState(KeyState newState) noexcept { state = newState; }
    /** Down by the callbacks' word, else as the system sees the key (and its modifiers) now. A key
        the windowing layer translated (a keypad digit comes as the main row's digit) is never down
        as far as the system knows, so events from key callbacks carry their state. */
    bool isDown() const { return state == KeyState::unknown ? keyPress.isCurrentlyDown() : state == KeyState::down; }

    KeyboardEvent* clone() const override { return new KeyboardEvent(*this); }
    /** (modifier flags << 24) + key code, a letter's in upper case; the text character does not count. */
    int getId() const override;
    /** The untranslated description ("ctrl + shift + A"). */
    juce::String toString() const override { return toDisplayString(false); }
    /** The description with the modifier names translated. */
    juce::String toDisplayString() const override { return toDisplayString(true); }
    juce::String toDisplayString(bool localise) const;
    /** <keyboard keys="..."/> with the untranslated description. */
    std::unique_ptr<juce::XmlElement> toXml() const override;
    /** Reads "keys" of a "keyboard" element; an empty value changes nothing. True when the key
        code read is not 0 (a description that does not parse is still stored). */
    bool fromXml(const juce::XmlElement& element) override;

private:
    juce::KeyPress keyPress;
    KeyState state = KeyState::unknown;

    JUCE_LEAK_DETECTOR(KeyboardEvent)
};

/** Carries one keyboard event; as text, the key's untranslated description. */
class KeyboardEventPin : public ControlEventPin
{
public:
    explicit KeyboardEventPin(mapping::Chip* owner) : ControlEventPin(owner) {}

    void setEvent(const KeyboardEvent& newEvent);
    void setEventSilently(const KeyboardEvent& newEvent)
    {
        event.setKeyPress(newEvent.getKeyPress());
        event.setKeyState(newEvent.getKeyState());
    }
    const KeyboardEvent& getEvent() const noexcept { return event; }

    bool isCompatibleWith(const mapping::ChipPin* other) const override;
    bool copyFrom(const mapping::ChipPin* other) override;
    /** Stores whatever the description parses to; true when the key code is not 0. */
    bool setValueFromString(const juce::String& text, bool shouldTraverse) override;
    bool getValueAsString(juce::String& text) const override;
    juce::String getDefaultValueString() const override { return juce::KeyPress().getTextDescription(); }

private:
    KeyboardEvent event;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeyboardEventPin)
};

/** Turns a window's key callbacks into keyboard events on "output": one event when a key goes
    down, however long the system repeats it, and the same event again when it comes up. Keys held
    when the keyboard focus leaves their window are released then, since their release will go to
    another window. Message thread only. */
class KeyboardEventPool : public mapping::Chip, public juce::KeyListener, private juce::FocusChangeListener
{
public:
    KeyboardEventPool();
    ~KeyboardEventPool() override;

    KeyboardEventPin* getOutputPin() const noexcept { return output; }

    void inputChanged(mapping::ChipPin*) override {}
    /** Always consumes the key, mapped or not. */
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;
    /** Reports the first held key (by key code) that is up; true when it sent a release. */
    bool keyStateChanged(bool isKeyDown, juce::Component* originatingComponent) override;

    /** Sends a release for every held key, in ascending key code (the window lost the focus). */
    void releaseAllKeys();
    size_t getNumHeldKeys() const noexcept { return held.size(); }

private:
    void globalFocusChanged(juce::Component* focusedComponent) override;

    KeyboardEventPin* output;
    std::map<int, juce::KeyPress> held;                   // by key code; the press as first seen, with its modifiers
    juce::Component::SafePointer<juce::Component> window; // top level of the last key press

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeyboardEventPool)
};

/** The entry of a keyboard mapping graph: "output" is true while the key fed on "input" is down
    with exactly its modifiers. */
class KeyboardEventSource : public mapping::Chip
{
public:
    KeyboardEventSource();

    /** The key press the graph is mapped to; runs nothing. */
    void setPrototype(const KeyboardEvent& event) { prototype->setEventSilently(event); }
    const KeyboardEvent& getPrototype() const noexcept { return prototype->getEvent(); }
    void feed(const KeyboardEvent& event) { input->setEvent(event); }

    void inputChanged(mapping::ChipPin* changed) override;

private:
    KeyboardEventPin* input;
    KeyboardEventPin* prototype;
    mapping::LogicPin* output;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeyboardEventSource)
};
} // namespace control
