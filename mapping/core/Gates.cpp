#include "mapping/core/Gates.h"

#include <cstdlib>

namespace mapping
{
void LogicOn::inputChanged(ChipPin*)
{
    const bool previous = last;
    last = input->getValue();
    // Updated before the fire, so that a loop re-entering the chip sees the new state.
    if (last && !previous)
        output->trigger();
}

void LogicOff::inputChanged(ChipPin*)
{
    const bool previous = last;
    last = input->getValue();
    if (!last && previous)
        output->trigger();
}

IntegerAccumulatorGate::IntegerAccumulatorGate()
    : flushValue(addInput<IntPin>(*this, "flushValue", "1")), gateValue(addInput<IntPin>(*this, "gateValue", "1")),
      incoming(addInput<IntPin>(*this, "incoming", "0")), outgoing(addOutput<IntPin>(*this, "outgoing"))
{
}

void IntegerAccumulatorGate::inputChanged(ChipPin* changed)
{
    if (changed != incoming)
        return;
    total = wrappingAdd(total, incoming->getValue());
    // A total of 0 is no movement: even a gate of 0 lets nothing out for it.
    if (total == 0 || std::llabs(int64_t { total }) < gateValue->getValue())
        return;
    outgoing->setValue(total > 0 ? flushValue->getValue() : wrappingSubtract(0, flushValue->getValue()));
    total = 0;
}
} // namespace mapping
