#pragma once

#include "midi/chips/MidiEvent.h"

#include <juce_events/juce_events.h>

// The jog-wheel handlers: they turn a platter's touch sensor and its movement events into the
// motion of a deck (touched, moving, position and velocity in milliseconds, time stamp, pitch bend),
// each change ending with "Commit". They run on the thread that drives their graph; the pitch-bend
// timer calls back on the message thread. No locks.
namespace midi
{
/** The pins, the touch logic and the time base shared by the three handlers. */
class JogHandler : public mapping::Chip, public juce::Timer
{
public:
    JogHandler();
    void inputChanged(mapping::ChipPin* changed) override = 0;
    /** Ends a pitch bend 20 ms after its last event. */
    void timerCallback() override;

    /** The elapsed time since the previous movement (the period when there is none, or when it is 0);
        stores the time stamp (ms). */
    double elapsedSince(double timeStamp);

protected:
    /** The movement events' value: a note's velocity, a controller's 14-bit or 7-bit value, else 0. */
    static int eventValue(const MidiEvent& event);
    static bool isFourteenBitsEvent(const MidiEvent& event);

    /** Touch-on, touch-off and stop; false when the pin is none of the three. */
    bool handleTouchPins(mapping::ChipPin* changed);
    /** Engagement of a movement event (touched, moving or bending); false when it is no movement. */
    bool engage(const MidiEvent& event);
    /** Applies the movement m of an engaged event and commits. */
    void move(const MidiEvent& event, double movement, double elapsed, bool usePositionValue);
    /** Touched: the platter is held (the speed handler reads its "Touch" output instead). */
    bool isTouched() const noexcept { return tracksTouchOnOutput ? touchOut->getValue() : touched; }
    bool isMovementPin(const mapping::ChipPin* pin) const noexcept;
    double sensitivityFactor() const noexcept;
    static double nowMs();

    MidiEventPin* const midi;
    MidiEventPin* const midi2;
    MidiEventPin* const midiForward;
    MidiEventPin* const midiBackward;
    mapping::DoublePin* const touchOnTimeStamp;
    mapping::TriggerPin* const touchOff;
    mapping::TriggerPin* const stop;
    mapping::DoublePin* const sensitivity;
    mapping::LogicPin* const moveTillStop;
    mapping::UnsignedShortPin* const nullValue;
    mapping::LogicPin* const hasNullValue;
    mapping::LogicPin* const shouldUsePosition;
    mapping::LogicPin* const pitchBendWhenNoTouch;
    mapping::DoublePin* const velocityOut;
    mapping::DoublePin* const positionOut;
    mapping::LogicPin* const usePositionOut;
    mapping::LogicPin* const touchOut;
    mapping::LogicPin* const moveOut;
    mapping::DoublePin* const timeStampOut;
    mapping::TriggerPin* const commit;
    mapping::LogicPin* const shouldPitchBendOut;

    double period = 10.0;
    double lastTimeStamp = -1.0;
    bool touched = false;
    bool scratchLatched = false;
    bool tracksTouchOnOutput = false;
};

/** Relative steps coded by value ranges: ticks × "Ms Per Turn" / "Ticks Per Turn". */
class JogHandlerTick : public JogHandler
{
public:
    JogHandlerTick();
    void inputChanged(mapping::ChipPin* changed) override;

    /** Ticks of a value on "Midi": forward or backward by which value range holds it, else 0; the
        null value gives 0. */
    int ticksForValue(int value) const;
    int forwardTicks(int value) const { return ticksInRange(value, true); }
    int backwardTicks(int value) const { return ticksInRange(value, false); }
    /** The tick range of the direction mapped linearly from its value range (truncating). */
    int ticksInRange(int value, bool forward) const;

private:
    mapping::Int2Pin* const backwardTicksRange;
    mapping::UnsignedShort2Pin* const backwardValues;
    mapping::Int2Pin* const forwardTicksRange;
    mapping::UnsignedShort2Pin* const forwardValues;
    mapping::IntPin* const ticksPerTurn;
    mapping::DoublePin* const msPerTurn;
    mapping::DoublePin* const builtInPeriod;
};

/** An absolute position that wraps around: the difference to the previous value, a reversal by a
    large jump read as a wrap. */
class JogHandlerPosition : public JogHandler
{
public:
    JogHandlerPosition();
    void inputChanged(mapping::ChipPin* changed) override;

    /** The movement in values (before "Ms Per Tick"); updates the two stored values. */
    int positionDelta(int value, bool fourteenBits);

private:
    mapping::DoublePin* const msPerTick;
    mapping::DoublePin* const builtInPeriod;
    uint16_t lastValue = 0;
    uint16_t previousValue = 0;
};

/** A speed coded by value ranges; the position is integrated. No graph document creates it. */
class JogHandlerSpeed : public JogHandler
{
public:
    JogHandlerSpeed();
    void inputChanged(mapping::ChipPin* changed) override;

    double speedForValue(int value) const;

private:
    mapping::Double2Pin* const backwardSpeeds;
    mapping::UnsignedShort2Pin* const backwardValues;
    mapping::Double2Pin* const forwardSpeeds;
    mapping::UnsignedShort2Pin* const forwardValues;
};
} // namespace midi
