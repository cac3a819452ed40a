#pragma once

#include "mapping/core/Pins.h"

#include <cstdint>

// Chips that route values instead of computing new ones: gates, switches and trigger converters.
// "Takes" below is the receiving pin's copyFrom, which stores and sends at once.
namespace mapping
{
/** Holds the last value on "incoming" and passes values to "outgoing" while "forward" is on; "clone"
    re-sends the held value whatever "forward" is. Opening through "forwardNoTraverse" sends nothing. */
template <typename P>
class Gate : public Chip
{
public:
    Gate()
        : clone(addInput<TriggerPin>(*this, "clone", "")), forward(addInput<LogicPin>(*this, "forward", "off")),
          forwardNoTraverse(addInput<LogicPin>(*this, "forwardNoTraverse", "off")),
          incoming(addInput<P>(*this, "incoming")), outgoing(addOutput<P>(*this, "outgoing"))
    {
    }

    void inputChanged(ChipPin* changed) override
    {
        if (changed == forwardNoTraverse)
            forward->setValueNoTraverse(forwardNoTraverse->getValue());
        else if (changed == clone || forward->getValue())
            outgoing->copyFrom(incoming);
    }

private:
    TriggerPin* const clone;
    LogicPin* const forward;
    LogicPin* const forwardNoTraverse;
    P* const incoming;
    P* const outgoing;
};

/** Sends "inputOn" while "on" is on and "inputOff" while it is off; a change of "on" sends nothing. */
template <typename P>
class Switch : public Chip
{
public:
    Switch()
        : on(addInput<LogicPin>(*this, "on", "on")), inputOn(addInput<P>(*this, "inputOn")),
          inputOff(addInput<P>(*this, "inputOff")), output(addOutput<P>(*this, "output"))
    {
    }

    void inputChanged(ChipPin* changed) override
    {
        if (changed == inputOn && on->getValue())
            output->copyFrom(inputOn);
        else if (changed == inputOff && !on->getValue())
            output->copyFrom(inputOff);
    }

private:
    LogicPin* const on;
    P* const inputOn;
    P* const inputOff;
    P* const output;
};

/** Sends "input" to "outputOn" while "on" is on, to "outputOff" otherwise. */
template <typename P>
class SwitchInv : public Chip
{
public:
    SwitchInv()
        : on(addInput<LogicPin>(*this, "on", "on")), input(addInput<P>(*this, "input")),
          outputOn(addOutput<P>(*this, "outputOn")), outputOff(addOutput<P>(*this, "outputOff"))
    {
    }

    void inputChanged(ChipPin* changed) override
    {
        if (changed == input)
            (on->getValue() ? outputOn : outputOff)->copyFrom(input);
    }

private:
    LogicPin* const on;
    P* const input;
    P* const outputOn;
    P* const outputOff;
};

/** Sends once both a change of "on" and a change of an input have arrived, in either order, then
    waits for a new pair; it sends the input that "on" selects at that moment. */
template <typename P>
class SyncedInputsSwitch : public Chip
{
public:
    SyncedInputsSwitch()
        : on(addInput<LogicPin>(*this, "on", "on")), inputOn(addInput<P>(*this, "inputOn")),
          inputOff(addInput<P>(*this, "inputOff")), output(addOutput<P>(*this, "output"))
    {
    }

    void inputChanged(ChipPin* changed) override
    {
        const bool isSwitch = changed == on;
        if (!isSwitch && changed != inputOn && changed != inputOff)
            return;
        if (!(isSwitch ? inputArrived : switchArrived))
        {
            (isSwitch ? switchArrived : inputArrived) = true;
            return;
        }
        // Cleared before the send, so that a loop re-entering the chip starts a new pair.
        inputArrived = switchArrived = false;
        output->copyFrom(on->getValue() ? inputOn : inputOff);
    }

private:
    LogicPin* const on;
    P* const inputOn;
    P* const inputOff;
    P* const output;
    bool inputArrived = false;
    bool switchArrived = false;
};

/** Fires "output" at every change of "input". */
template <typename P>
class ToTrigger : public Chip
{
public:
    ToTrigger() : input(addInput<P>(*this, "input")), output(addOutput<TriggerPin>(*this, "output")) {}

    void inputChanged(ChipPin*) override { output->trigger(); }

protected:
    P* const input;
    TriggerPin* const output;
};

class LogicToTrigger : public ToTrigger<LogicPin>
{
};

/** Fires on a rising edge of "input" only. */
class LogicOn : public LogicToTrigger
{
public:
    void inputChanged(ChipPin* changed) override;

private:
    bool last = false;
};

/** Fires on a falling edge of "input" only. */
class LogicOff : public LogicToTrigger
{
public:
    void inputChanged(ChipPin* changed) override;

private:
    bool last = false;
};

/** Sums integer steps on "incoming"; once the sum reaches "gateValue" in size it sends "flushValue"
    with the sum's sign and starts again from 0 (the excess is dropped). */
class IntegerAccumulatorGate : public Chip
{
public:
    IntegerAccumulatorGate();
    void inputChanged(ChipPin* changed) override;

private:
    IntPin* const flushValue;
    IntPin* const gateValue;
    IntPin* const incoming;
    IntPin* const outgoing;
    int32_t total = 0;
};
} // namespace mapping
