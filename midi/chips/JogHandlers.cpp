/*
 * Turns platter touches and MIDI movement events into deck motion on output pins, finishing with a
 * commit. A handler's inputChanged first offers the changed pin to handleTouchPins. The tick and
 * position handlers then ask engage whether the movement counts, take the elapsed time, convert
 * the value to a distance in ms and pass both to move. The speed handler uses neither engage nor
 * move and integrates its velocity itself. Some output pins double as state: "Touch", "Move",
 * "Position" and "Should PitchBend" are read back for later decisions. engage must run before
 * elapsedSince, because it may restart the time base.
 */
#include "midi/chips/JogHandlers.h"

#include <cmath>
#include <cstdlib>

namespace midi
{
using mapping::addInput;
using mapping::addOutput;

namespace
{
constexpr int jogPitchBendEndMs = 20;
// What a handler uses for a "Ticks Per Turn", "Ms Per Turn" or "Ms Per Tick" of 0 or less (a
// hand-edited document can hold one): their defaults, so that no movement divides by 0.
constexpr int jogDefaultTicksPerTurn = 128;
constexpr double jogDefaultMsPerTurn = 10.0;
constexpr double jogDefaultMsPerTick = 1.0;

// The bounds may come in either order, so "63 0" holds the same values as "0 63"; both ends belong
// to the range.
bool jogValueInRange(int value, int first, int second)
{
    return std::min(first, second) <= value && value <= std::max(first, second);
}
} // namespace

JogHandler::JogHandler()
    : midi(addInput<MidiEventPin>(*this, "Midi")), midi2(addInput<MidiEventPin>(*this, "Midi 2")),
      midiForward(addInput<MidiEventPin>(*this, "Midi Forward")),
      midiBackward(addInput<MidiEventPin>(*this, "Midi Backward")),
      touchOnTimeStamp(addInput<mapping::DoublePin>(*this, "Touch On TimeStamp", "0")),
      touchOff(addInput<mapping::TriggerPin>(*this, "Touch Off")), stop(addInput<mapping::TriggerPin>(*this, "Stop")),
      sensitivity(addInput<mapping::DoublePin>(*this, "Sensitivity", "1")),
      moveTillStop(addInput<mapping::LogicPin>(*this, "Move till Stop", "off")),
      nullValue(addInput<mapping::UnsignedShortPin>(*this, "Null Value", "64")),
      hasNullValue(addInput<mapping::LogicPin>(*this, "Has Null Value", "off")),
      shouldUsePosition(addInput<mapping::LogicPin>(*this, "Should Use Position", "on")),
      pitchBendWhenNoTouch(addInput<mapping::LogicPin>(*this, "Pitch Bend when No Touch", "off")),
      velocityOut(addOutput<mapping::DoublePin>(*this, "Velocity")),
      positionOut(addOutput<mapping::DoublePin>(*this, "Position")),
      usePositionOut(addOutput<mapping::LogicPin>(*this, "Use Position")),
      touchOut(addOutput<mapping::LogicPin>(*this, "Touch")), moveOut(addOutput<mapping::LogicPin>(*this, "Move")),
      timeStampOut(addOutput<mapping::DoublePin>(*this, "TimeStamp")),
      commit(addOutput<mapping::TriggerPin>(*this, "Commit")),
      shouldPitchBendOut(addOutput<mapping::LogicPin>(*this, "Should PitchBend"))
{
}

double JogHandler::nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

int JogHandler::eventValue(const MidiEvent& event)
{
    if (event.isNote())
        return event.getSecondDataByte();
    if (event.isController())
        return isFourteenBitsEvent(event) ? event.getFourteenBitsValue() : event.getSecondDataByte();
    // A pitch wheel ends here too and reads as 0.
    return 0;
}

// The controller test is needed because isFourteenBits is also true for a single pitch wheel
// message.
bool JogHandler::isFourteenBitsEvent(const MidiEvent& event) { return event.isController() && event.isFourteenBits(); }

// A negative lastTimeStamp means that nothing has been timed yet. The result is a divisor in move,
// so two events with one time stamp must not give 0: after 1000, an event at 1008 gives 8, and a
// second one at 1008 gives the period.
double JogHandler::elapsedSince(double timeStamp)
{
    double elapsed = lastTimeStamp < 0.0 ? period : timeStamp - lastTimeStamp;
    if (elapsed == 0.0)
        elapsed = period;
    lastTimeStamp = timeStamp;
    return elapsed;
}

// A sensitivity of 0 or less counts as 1, so this factor can neither freeze nor reverse the
// motion.
double JogHandler::sensitivityFactor() const noexcept
{
    return sensitivity->getValue() > 0.0 ? sensitivity->getValue() : 1.0;
}

bool JogHandler::isMovementPin(const mapping::ChipPin* pin) const noexcept
{
    return pin == midi || pin == midi2 || pin == midiForward || pin == midiBackward;
}

// True means that the pin is dealt with, even if nothing changed; the callers then stop.
bool JogHandler::handleTouchPins(mapping::ChipPin* changed)
{
    if (changed == touchOnTimeStamp)
    {
        const double t = touchOnTimeStamp->getValue();
        // A repeated touch-on while held is dropped, as is a time of 0 or less, which includes the
        // pin's default.
        if (isTouched() || t <= 0.0)
            return true;
        // The first movement after the touch is timed from the touch itself, not from an older
        // event.
        lastTimeStamp = t;
        // Position restarts at 0 only from rest; a platter grabbed while still moving keeps adding
        // to its old position.
        if (!moveOut->getValue())
        {
            positionOut->setValue(0.0);
            velocityOut->setValue(0.0);
        }
        // With tracksTouchOnOutput set, this flag stays false and isTouched reads the "Touch"
        // output set below.
        touched = !tracksTouchOnOutput;
        touchOut->setValue(true);
        timeStampOut->setValue(t);
        commit->trigger();
        return true;
    }
    if (changed == touchOff)
    {
        if (!isTouched())
            return true;
        touched = false;
        touchOut->setValue(false);
        // With "Move till Stop" on, "Move" outlives the release, so engage goes on accepting
        // movements until the "Stop" pin fires.
        if (!moveTillStop->getValue())
            moveOut->setValue(false);
        timeStampOut->setValue(nowMs());
        commit->trigger();
        return true;
    }
    if (changed == stop)
    {
        if (moveTillStop->getValue())
        {
            moveOut->setValue(false);
            timeStampOut->setValue(nowMs());
            commit->trigger();
        }
        return true;
    }
    return false;
}

// Without "Pitch Bend when No Touch", a movement counts only while the platter is touched or still
// moving. With it, every movement counts, and the code below decides between scratch and bend.
bool JogHandler::engage(const MidiEvent& event)
{
    if (!pitchBendWhenNoTouch->getValue())
    {
        if (touched)
            touchOut->setValue(true);
        else if (moveOut->getValue())
            touchOut->setValue(false);
        else
            return false;
        return true;
    }
    bool bend = false;
    // The latch is set by a movement under touch and keeps the spin after a release from turning
    // into a bend. It clears at the first movement that finds the platter neither touched nor
    // moving; that event itself does not bend yet, the next untouched one does.
    if (scratchLatched)
    {
        if (!touched && !moveOut->getValue())
            scratchLatched = false;
        shouldPitchBendOut->setValue(false);
    }
    else if (touched)
    {
        scratchLatched = true;
        shouldPitchBendOut->setValue(false);
    }
    else
    {
        shouldPitchBendOut->setValue(true);
        // Starting a running timer restarts its countdown, so the bend lasts as long as events
        // follow each other closely enough.
        startTimer(jogPitchBendEndMs);
        bend = true;
    }
    // When motion begins with "Touch" off, the time base becomes this event's own time.
    // elapsedSince then finds 0 and returns the period, so the pause before the event does not
    // shrink the velocity.
    if (!touchOut->getValue() && (bend || touched))
        lastTimeStamp = event.getTimeStamp() * 1000.0;
    // A bend raises "Touch" without a finger on the platter; timerCallback takes it back.
    touchOut->setValue(bend || touched);
    return true;
}

// Needs a non-zero elapsed time, which elapsedSince provides. A movement of 0 still commits, with
// velocity 0 and "Move" on. Position adds up from event to event, while velocity is ms of motion
// per ms of time.
void JogHandler::move(const MidiEvent& event, double movement, double elapsed, bool usePositionValue)
{
    const double delta = sensitivityFactor() * movement;
    positionOut->setValue(positionOut->getValue() + delta);
    velocityOut->setValue(delta / elapsed);
    usePositionOut->setValue(usePositionValue);
    timeStampOut->setValue(event.getTimeStamp() * 1000.0);
    // engage reads this output at the next event to let an untouched platter run on.
    moveOut->setValue(true);
    commit->trigger();
}

void JogHandler::timerCallback()
{
    // A JUCE timer repeats until stopped, and one call is enough to end the bend.
    stopTimer();
    // A movement under touch may have ended the bend already, leaving nothing to commit.
    if (!shouldPitchBendOut->getValue())
        return;
    shouldPitchBendOut->setValue(false);
    // "Touch" was forced on for the bend and now falls back to the real state of the platter.
    touchOut->setValue(touched);
    commit->trigger();
}

//======================================================================================================

JogHandlerTick::JogHandlerTick()
    : backwardTicksRange(addInput<mapping::Int2Pin>(*this, "Backward Tick Increment Range", "-64 -1")),
      backwardValues(addInput<mapping::UnsignedShort2Pin>(*this, "Backward Value Range", "0 63")),
      forwardTicksRange(addInput<mapping::Int2Pin>(*this, "Forward Tick Increment Range", "1 63")),
      forwardValues(addInput<mapping::UnsignedShort2Pin>(*this, "Forward Value Range", "65 127")),
      ticksPerTurn(addInput<mapping::IntPin>(*this, "Ticks Per Turn", "128")),
      msPerTurn(addInput<mapping::DoublePin>(*this, "Ms Per Turn", "10")),
      builtInPeriod(addInput<mapping::DoublePin>(*this, "Built-in Period", "10"))
{
}

// With the default forward ranges, 65 gives 1 and 127 gives 63. The value is not checked against
// the range, so one outside it is extrapolated along the same line.
int JogHandlerTick::ticksInRange(int value, bool forward) const
{
    const auto* values = forward ? forwardValues : backwardValues;
    const auto* ticks = forward ? forwardTicksRange : backwardTicksRange;
    const int lo = values->getFirst(), hi = values->getSecond();
    const int t0 = ticks->getFirst(), t1 = ticks->getSecond();
    // A range of one value has no slope and would divide by 0; its first tick count stands for it.
    if (lo == hi)
        return t0;
    // 64-bit: the ranges are free integers, and C++ division truncates toward zero.
    return static_cast<int>(t0 + static_cast<int64_t>(t1 - t0) * (value - lo) / (hi - lo));
}

int JogHandlerTick::ticksForValue(int value) const
{
    if (hasNullValue->getValue() && value == nullValue->getValue())
        return 0;
    // Forward is tested first and wins where the two ranges overlap. A value in neither, such as
    // 64 with the defaults, gives no ticks even without a null value.
    if (jogValueInRange(value, forwardValues->getFirst(), forwardValues->getSecond()))
        return forwardTicks(value);
    if (jogValueInRange(value, backwardValues->getFirst(), backwardValues->getSecond()))
        return backwardTicks(value);
    return 0;
}

void JogHandlerTick::inputChanged(mapping::ChipPin* changed)
{
    if (handleTouchPins(changed) || !isMovementPin(changed))
        return;
    // The cast relies on isMovementPin, which accepts only the four MIDI event pins.
    const auto& event = static_cast<MidiEventPin*>(changed)->getEvent();
    if (!engage(event))
        return;
    // The period must be current before elapsedSince, which may return it. Only values above 0 are
    // taken, so it cannot become a zero divisor.
    if (builtInPeriod->getValue() > 0.0)
        period = builtInPeriod->getValue();
    const double elapsed = elapsedSince(event.getTimeStamp() * 1000.0);
    const int v = eventValue(event);
    int ticks = 0;
    // The direction pins bypass ticksForValue, so the null value has to be tested here as well.
    if (hasNullValue->getValue() && v == nullValue->getValue())
        ticks = 0;
    else if (changed == midiForward)
        ticks = forwardTicks(v);
    else if (changed == midiBackward)
        ticks = backwardTicks(v);
    else
        ticks = ticksForValue(v);
    const int perTurn = ticksPerTurn->getValue() > 0 ? ticksPerTurn->getValue() : jogDefaultTicksPerTurn;
    const double turnMs = msPerTurn->getValue() > 0.0 ? msPerTurn->getValue() : jogDefaultMsPerTurn;
    // With the defaults, value 66 on "Midi" is 2 ticks: 2 * 10 / 128 = 0.15625 ms, and over 10 ms
    // a velocity of 0.015625.
    move(event, ticks * turnMs / perTurn, elapsed, shouldUsePosition->getValue());
}

//======================================================================================================

JogHandlerPosition::JogHandlerPosition()
    : msPerTick(addInput<mapping::DoublePin>(*this, "Ms Per Tick", "1")),
      builtInPeriod(addInput<mapping::DoublePin>(*this, "Built-in Period", "10"))
{
}

// The direction of the previous step decides how a jump is read. With 7-bit values 120, 125, 2 the
// step is -123 after a rise, at least a quarter of the range, so it becomes -123 + 128 = 5. With
// 120, 125, 121 it stays -4, a real reversal. In the same direction, or after no step, the plain
// difference is taken.
int JogHandlerPosition::positionDelta(int value, bool fourteenBits)
{
    const int range = fourteenBits ? 16384 : 128;
    const int quarter = range / 4;
    const int d = value - lastValue;
    const int direction = lastValue - previousValue;
    int m = 0;
    if (d != 0)
    {
        if ((d > 0 && direction >= 0) || (d < 0 && direction <= 0))
            m = d;
        else if (d < 0) // reversing after a rise: a large jump wrapped past the top
            m = std::abs(d) < quarter ? d : d + range;
        else // rising after a fall: a large jump wrapped past 0
            m = d < quarter ? d : d - range;
    }
    // The old value must move to previousValue before it is overwritten, or the next direction
    // would be lost.
    previousValue = lastValue;
    lastValue = static_cast<uint16_t>(value);
    return m;
}

void JogHandlerPosition::inputChanged(mapping::ChipPin* changed)
{
    if (handleTouchPins(changed) || !isMovementPin(changed))
        return;
    const auto& event = static_cast<MidiEventPin*>(changed)->getEvent();
    // Half a 14-bit value would look like a coarse jump, so it is dropped before it touches state.
    if (event.isMostSignificantOnly())
        return;
    const bool valuePin = changed == midi || changed == midi2;
    const int v = eventValue(event);
    if (!engage(event))
    {
        // The position is followed even while movements are ignored, so that the first one that
        // counts is measured from where the platter really is.
        if (valuePin)
        {
            previousValue = lastValue;
            lastValue = static_cast<uint16_t>(v);
        }
        return;
    }
    if (builtInPeriod->getValue() > 0.0)
        period = builtInPeriod->getValue();
    const double elapsed = elapsedSince(event.getTimeStamp() * 1000.0);
    int steps = 0;
    // The direction pins carry no position and give 0 steps; a null value also leaves the stored
    // values as they are.
    if (valuePin && !(hasNullValue->getValue() && v == nullValue->getValue()))
        steps = positionDelta(v, isFourteenBitsEvent(event));
    const double tickMs = msPerTick->getValue() > 0.0 ? msPerTick->getValue() : jogDefaultMsPerTick;
    move(event, steps * tickMs, elapsed, true);
}

//======================================================================================================

JogHandlerSpeed::JogHandlerSpeed()
    : backwardSpeeds(addInput<mapping::Double2Pin>(*this, "Backward Speed Range", "-1 -0.1")),
      backwardValues(addInput<mapping::UnsignedShort2Pin>(*this, "Backward Value Range", "0 63")),
      forwardSpeeds(addInput<mapping::Double2Pin>(*this, "Forward Speed Range", "0.1 1")),
      forwardValues(addInput<mapping::UnsignedShort2Pin>(*this, "Forward Value Range", "65 127"))
{
    // Makes isTouched read the "Touch" output, since this handler does not call engage, which
    // works with the touched flag.
    tracksTouchOnOutput = true;
}

// With the default forward ranges, 96 gives 0.1 + 0.9 * 31 / 62 = 0.55. Forward wins where the
// ranges overlap, a value in neither gives 0, and a range of one value gives its first speed.
double JogHandlerSpeed::speedForValue(int value) const
{
    if (hasNullValue->getValue() && value == nullValue->getValue())
        return 0.0;
    const bool forward = jogValueInRange(value, forwardValues->getFirst(), forwardValues->getSecond());
    if (!forward && !jogValueInRange(value, backwardValues->getFirst(), backwardValues->getSecond()))
        return 0.0;
    const auto* values = forward ? forwardValues : backwardValues;
    const auto* speeds = forward ? forwardSpeeds : backwardSpeeds;
    const double lo = values->getFirst(), hi = values->getSecond();
    const double s0 = speeds->getFirst(), s1 = speeds->getSecond();
    return lo == hi ? s0 : s0 + (s1 - s0) * (value - lo) / (hi - lo);
}

void JogHandlerSpeed::inputChanged(mapping::ChipPin* changed)
{
    // Movements are read from "Midi" alone; the other three event pins have no effect here.
    if (handleTouchPins(changed) || changed != midi)
        return;
    if (!touchOut->getValue() && !moveOut->getValue())
        return;
    const auto& event = midi->getEvent();
    const double elapsed = elapsedSince(event.getTimeStamp() * 1000.0);
    velocityOut->setValue(sensitivityFactor() * speedForValue(eventValue(event)));
    // Uses the velocity set just above, sensitivity included: 0.55 over 10 ms adds 5.5 ms.
    positionOut->setValue(positionOut->getValue() + velocityOut->getValue() * elapsed);
    usePositionOut->setValue(false);
    timeStampOut->setValue(event.getTimeStamp() * 1000.0);
    moveOut->setValue(true);
    commit->trigger();
}
} // namespace midi
