#pragma once

#include "midi/chips/MidiEvent.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The MIDI chips of the mapping graph: the entry of every preset graph, the dispatch that splits an
// event into values, a filter, a value retriever and a generator. They run on the thread that drives
// their graph and take no locks.
namespace midi
{
/** Carries a buffer of outgoing MIDI messages. Messages added are delivered together by one
    traversal on the message thread, or at once while flushImmediately is set. The buffer has a lock
    of its own, so another thread may copy it while messages are added. */
class MidiBufferPin : public mapping::ChipPin, private juce::AsyncUpdater
{
public:
    explicit MidiBufferPin(mapping::Chip* owner) : ChipPin(owner) {}
    ~MidiBufferPin() override;

    /** Adds the message at sample position 0 for the next delivery. */
    void addEvent(const juce::MidiMessage& message);
    /** Replaces the buffer, then traverses. */
    void setBuffer(const juce::MidiBuffer& newBuffer);
    juce::MidiBuffer getBuffer() const;
    /** Traverses (connected pins copy the buffer), then empties the buffer. */
    void flush();

    bool isCompatibleWith(const mapping::ChipPin* other) const override;
    bool copyFrom(const mapping::ChipPin* other) override;
    bool setValueFromString(const juce::String&, bool) override { return false; }
    bool getValueAsString(juce::String&) const override { return false; }
    juce::String getDefaultValueString() const override { return {}; }

    /** Written directly by the sequence player around the last message of a batch. */
    bool flushImmediately = false;

private:
    void handleAsyncUpdate() override { flush(); }

    juce::MidiBuffer buffer;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiBufferPin)
};

/** Splits an event into a time stamp in milliseconds and one of: a logic value (notes, or 14-bit
    and 7-bit controllers read as notes), a normal value (controllers and the pitch wheel, with an
    optional centre that gives exactly 0.5) or a trigger (program changes). */
class MidiEventDispatch : public mapping::Chip
{
public:
    MidiEventDispatch();
    void inputChanged(mapping::ChipPin*) override;

private:
    /** The normal value of a 14-bit value v, or of a 7-bit controller value. */
    double fourteenBitsNormal(int v) const;
    double sevenBitsNormal(int c) const;

    MidiEventPin* const incoming;
    mapping::TriggerPin* const trigger;
    mapping::LogicPin* const logic;
    mapping::NormalPin* const normal;
    mapping::DoublePin* const timeStamp;
    mapping::LogicPin* const useCentered;
    mapping::Int2Pin* const centerRange;
    mapping::LogicPin* const interpretAsNote;
};

/** Lets through only notes (all, released or pressed) or controllers of one number and value. */
class MidiEventFilter : public mapping::Chip
{
public:
    MidiEventFilter();
    void inputChanged(mapping::ChipPin* changed) override;

private:
    MidiEventPin* const incoming;
    mapping::EnumPin* const command;
    mapping::IntPin* const id;
    mapping::IntPin* const value;
    mapping::LogicPin* const ignoreId;
    mapping::LogicPin* const ignoreValue;
    MidiEventPin* const outgoing;
};

/** Makes a controller 1 event on channel 1 with a random value each time it is triggered; one
    repeatable sequence is shared by all generators. */
class MidiEventGenerator : public mapping::Chip
{
public:
    MidiEventGenerator();
    void inputChanged(mapping::ChipPin*) override;

private:
    mapping::TriggerPin* const input;
    MidiEventPin* const output;
};

/** The entry of a preset graph: an event pushed in goes on to "output"; the prototype describes the
    event the mapping is bound to and produces nothing. */
class MidiEventSource : public mapping::Chip
{
public:
    MidiEventSource();
    void inputChanged(mapping::ChipPin* changed) override;

    void pushEvent(const MidiEvent& event) { input->pushEvent(event); }
    void setPrototype(const MidiEvent& event) { prototype->setEventSilently(event); }
    const MidiEvent& getPrototype() const noexcept { return prototype->getEvent(); }
    const MidiEvent& getLastEvent() const noexcept { return input->getEvent(); }

private:
    MidiEventPin* const input;
    MidiEventPin* const prototype;
    MidiEventPin* const output;
};

/** Outputs an event's 7-bit value, or a 14-bit controller's full value; nothing for the
    most-significant half of a pair. */
class MidiEventValueRetriever : public mapping::Chip
{
public:
    MidiEventValueRetriever();
    void inputChanged(mapping::ChipPin* changed) override;

private:
    MidiEventPin* const incoming;
    mapping::UnsignedCharPin* const midiValue;
    mapping::UnsignedShortPin* const hiResMidiValue;
};

/** The chip the mapped plug-in creates as "MidiEventQueue": the MIDI library registers the creator
    of its event queue at start-up (and tests do), so that the plug-in does not link it. Without a
    creator the chip has the queue's pins and listens to no device. Message thread. */
using MidiEventQueueCreator = mapping::Chip* (*) ();
void setMidiEventQueueCreator(MidiEventQueueCreator creator);
mapping::Chip* createMidiEventQueue();

/** What the mapped plug-in shows for its "MidiIOSelector" chip: a device picker that is also a chip
    with the output pins "midiIn" and "midiOut". The MIDI library registers the creator (the plug-in
    does not link it); without one there is nothing to show. The window that shows the component
    owns it. Message thread. */
struct MidiIOSelectorView
{
    juce::Component* component = nullptr;
    mapping::Chip* chip = nullptr;
};
using MidiIOSelectorCreator = MidiIOSelectorView (*)();
void setMidiIOSelectorCreator(MidiIOSelectorCreator creator);
/** Both null without a creator. */
MidiIOSelectorView createMidiIOSelector();

/** The queue's pins without a device behind them. */
class UnroutedMidiEventQueue : public mapping::Chip
{
public:
    UnroutedMidiEventQueue();
    void inputChanged(mapping::ChipPin*) override {}
};
} // namespace midi
