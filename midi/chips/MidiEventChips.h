#pragma once

#include "midi/chips/MidiEvent.h"

#include <juce_events/juce_events.h>

// The MIDI chips of the mapping graph with their pins and default texts. They compute nothing yet:
// the MIDI input road gives them their work.
namespace midi
{
class MidiEventDispatch : public mapping::Chip
{
public:
    MidiEventDispatch();
    void inputChanged(mapping::ChipPin*) override {}
};

class MidiEventFilter : public mapping::Chip
{
public:
    MidiEventFilter();
    void inputChanged(mapping::ChipPin*) override {}
};

class MidiEventGenerator : public mapping::Chip
{
public:
    MidiEventGenerator();
    void inputChanged(mapping::ChipPin*) override {}
};

class MidiEventSource : public mapping::Chip
{
public:
    MidiEventSource();
    void inputChanged(mapping::ChipPin*) override {}
};

class MidiEventValueRetriever : public mapping::Chip
{
public:
    MidiEventValueRetriever();
    void inputChanged(mapping::ChipPin*) override {}
};

/** The chip side of the queue of one MIDI input. */
class MidiEventQueue : public mapping::Chip
{
public:
    MidiEventQueue();
    void inputChanged(mapping::ChipPin*) override {}
};

/** Base of the two jog-wheel handlers. */
class JogHandler : public mapping::Chip, public juce::Timer
{
public:
    JogHandler();
    void inputChanged(mapping::ChipPin*) override {}
    void timerCallback() override {}
};

class JogHandlerTick : public JogHandler
{
public:
    JogHandlerTick();
};

class JogHandlerPosition : public JogHandler
{
public:
    JogHandlerPosition();
};
} // namespace midi
