/*
 * Turns a changed input pin into a new output value for the logic, normal, polar and integer chips
 * of a circuit. Constructors add the pins with their default texts; inputChanged then reads the
 * current pin values, computes, and sets an output, which sends the result on at once. Chips that
 * don't look at the changed pin recompute for their parameter pins too, while those that compare
 * it with the input let a new range wait for the next input value. Two helpers serve the mappers
 * onto integers: a range test and a linear interpolation. Only the integer difference keeps an
 * earlier input in a field.
 */
#include "mapping/core/ValueTransforms.h"

#include <algorithm>
#include <cmath>

namespace mapping
{
namespace
{
/** a <= x <= b with the ends in either order, each end matched within the tolerance. */
bool transformRangeMatches(const Double2Pin& range, double x, double tolerance)
{
    // Sorting the ends lets a range be written downwards, such as "1 0.5".
    const double low = std::min(range.getFirst(), range.getSecond());
    const double high = std::max(range.getFirst(), range.getSecond());
    // A tolerance of 0 leaves a plain closed range; with 0.00001 an x of 0.500005 still belongs to
    // 0..0.5.
    return (low < x && x < high) || std::abs(x - low) <= tolerance || std::abs(x - high) <= tolerance;
}

/** round(i1 + (i2 - i1) * (x - a) / (b - a)), or i1 when b equals a. */
int32_t transformMapOnto(const Int2Pin& integers, const Double2Pin& normals, double x)
{
    const double a = normals.getFirst();
    const double b = normals.getSecond();
    // An empty normal range would divide by zero below.
    if (b == a)
        return integers.getFirst();
    // Nothing is clamped here, so an x outside the normals extrapolates. Integers 0 63 over
    // normals 0 0.5 with x = 0.3 give 63 * 0.3 / 0.5 = 37.8, sent as 38.
    const int32_t span = wrappingSubtract(integers.getSecond(), integers.getFirst());
    return roundToInt32(integers.getFirst() + span * (x - a) / (b - a));
}
} // namespace

LogicInvert::LogicInvert()
    : on(addInput<LogicPin>(*this, "on", "on")), input(addInput<LogicPin>(*this, "input", "off")),
      output(addOutput<LogicPin>(*this, "output"))
{
}

// Inequality of two logic values is an exclusive or, so one comparison covers both inverting and
// passing through.
void LogicInvert::inputChanged(ChipPin*) { output->setValue(input->getValue() != on->getValue()); }

LogicFilter::LogicFilter()
    : on(addInput<LogicPin>(*this, "on", "on")), input(addInput<LogicPin>(*this, "input", "off")),
      output(addOutput<LogicPin>(*this, "output"))
{
}

void LogicFilter::inputChanged(ChipPin*)
{
    // On a mismatch nothing is sent and the output keeps its last value. A change of "on" that
    // makes the two equal sends as well.
    if (input->getValue() == on->getValue())
        output->setValue(input->getValue());
}

LogicCombination::LogicCombination()
    : input1(addInput<LogicPin>(*this, "input1", "off")), input2(addInput<LogicPin>(*this, "input2", "off")),
      output(addOutput<LogicPin>(*this, "output"))
{
}

void LogicAnd::inputChanged(ChipPin*) { output->setValue(input1->getValue() && input2->getValue()); }

void LogicOr::inputChanged(ChipPin*) { output->setValue(input1->getValue() || input2->getValue()); }

void LogicXor::inputChanged(ChipPin*) { output->setValue(input1->getValue() != input2->getValue()); }

NormalInvert::NormalInvert() : on(addInput<LogicPin>(*this, "on", "off")) {}

void NormalInvert::inputChanged(ChipPin*)
{
    const double x = input->getValue();
    output->setValue(on->getValue() ? 1.0 - x : x);
}

void NormalMap::inputChanged(ChipPin*) { output->setValue(mapFunction(input->getValue())); }

NormalInRange::NormalInRange()
    : rangeBegin(addInput<NormalPin>(*this, "range begin", "0")), rangeEnd(addInput<NormalPin>(*this, "range end", "1"))
{
}

void NormalInRange::inputChanged(ChipPin*)
{
    const double x = input->getValue();
    // The ends are not sorted: with a begin of 0.8 and an end of 0.2 the output is off for every
    // x.
    output->setValue(rangeBegin->getValue() <= x && x <= rangeEnd->getValue());
}

void NormalCenter::inputChanged(ChipPin*) { output->setValue(2.0 * input->getValue() - 1.0); }

NormalMapToPolar::NormalMapToPolar()
    : negativeNormalRange(addInput<Double2Pin>(*this, "negativeNormalRange", "0 0.5")),
      positiveNormalRange(addInput<Double2Pin>(*this, "positiveNormalRange", "0.5 1"))
{
}

void NormalMapToPolar::inputChanged(ChipPin* changed)
{
    if (changed != input)
        return;
    const double x = input->getValue();
    const double a = negativeNormalRange->getFirst(), b = negativeNormalRange->getSecond();
    const double c = positiveNormalRange->getFirst(), d = positiveNormalRange->getSecond();
    double result = 0.0;
    // The negative range is tested first and owns a shared end. With the defaults 0.25 gives -0.5,
    // 0.5 gives 0 and 0.75 gives 0.5. Both ranges must ascend to match; a zero-width range, or an
    // x in neither, sends 0.
    if (a <= x && x <= b)
        result = b == a ? 0.0 : (x - a) / (b - a) - 1.0;
    else if (c <= x && x <= d)
        result = d == c ? 0.0 : (x - c) / (d - c);
    output->setValue(result);
}

NormalDiscretizeToInteger::NormalDiscretizeToInteger() : intervals(addInput<IntPin>(*this, "intervals", "10")) {}

void NormalDiscretizeToInteger::inputChanged(ChipPin*)
{
    // With 10 intervals 0.26 becomes 2.6 and is sent as 3; inputs from 0 to 1 give eleven values,
    // 0 to 10.
    output->setValue(roundToInt32(intervals->getValue() * input->getValue()));
}

NormalMapToInteger::NormalMapToInteger()
    : backwardIntegerRange(addInput<Int2Pin>(*this, "backwardIntegerRange", "-64 -1")),
      backwardNormalRange(addInput<Double2Pin>(*this, "backwardNormalRange", "0.5 1")),
      forwardIntegerRange(addInput<Int2Pin>(*this, "forwardIntegerRange", "0 63")),
      forwardNormalRange(addInput<Double2Pin>(*this, "forwardNormalRange", "0 0.5"))
{
}

void NormalMapToInteger::inputChanged(ChipPin* changed)
{
    if (changed != input)
        return;
    constexpr double tolerance = 0.00001;
    const double x = input->getValue();
    int32_t result = 0;
    // Forward wins where the ranges meet: by default 0.5 gives 63, not -64, and 1 gives -1. An x
    // in neither range sends 0.
    if (transformRangeMatches(*forwardNormalRange, x, tolerance))
        result = transformMapOnto(*forwardIntegerRange, *forwardNormalRange, x);
    else if (transformRangeMatches(*backwardNormalRange, x, tolerance))
        result = transformMapOnto(*backwardIntegerRange, *backwardNormalRange, x);
    output->setValue(result);
}

NormalDiscretizeToSelector::NormalDiscretizeToSelector() : intervals(addInput<IntPin>(*this, "intervals", "10")) {}

void NormalDiscretizeToSelector::inputChanged(ChipPin*)
{
    // Narrowing comes before rounding and can decide a near half: 3.49999999999 becomes 3.5 and is
    // sent as 4 instead of 3.
    output->setValue(roundToInt32(narrowToFloat(intervals->getValue() * input->getValue())));
}

NormalMapToSelector::NormalMapToSelector()
    : selectorRange(addInput<Int2Pin>(*this, "selectorRange", "0 100")),
      normalRange(addInput<Double2Pin>(*this, "normalRange", "0 1"))
{
}

void NormalMapToSelector::inputChanged(ChipPin* changed)
{
    // There is no range test before the mapping: a normal range of 0.25 0.75 onto 0 100 turns 1
    // into 150.
    if (changed == input)
        output->setValue(transformMapOnto(*selectorRange, *normalRange, input->getValue()));
}

NormalMapToIncDecSelector::NormalMapToIncDecSelector()
    : input(addInput<NormalPin>(*this, "input", "0")), incOutput(addOutput<IntPin>(*this, "incOutput")),
      decOutput(addOutput<IntPin>(*this, "decOutput")),
      backwardSelectorRange(addInput<Int2Pin>(*this, "backwardSelectorRange", "-64 -1")),
      backwardNormalRange(addInput<Double2Pin>(*this, "backwardNormalRange", "0.5 1")),
      forwardSelectorRange(addInput<Int2Pin>(*this, "forwardSelectorRange", "0 63")),
      forwardNormalRange(addInput<Double2Pin>(*this, "forwardNormalRange", "0 0.5"))
{
}

void NormalMapToIncDecSelector::inputChanged(ChipPin* changed)
{
    if (changed != input)
        return;
    const double x = input->getValue();
    int32_t steps = 0;
    if (transformRangeMatches(*forwardNormalRange, x, 0.0))
        steps = transformMapOnto(*forwardSelectorRange, *forwardNormalRange, x);
    else if (transformRangeMatches(*backwardNormalRange, x, 0.0))
        steps = transformMapOnto(*backwardSelectorRange, *backwardNormalRange, x);
    // One output is set per input change and the other keeps its old value. By default 0.6 gives
    // -51.4, rounded to -51, so "decOutput" gets 51; zero steps, also the result outside both
    // ranges, go to "incOutput".
    if (steps < 0)
        decOutput->setValue(wrappingSubtract(0, steps));
    else
        incOutput->setValue(steps);
}

void PolarSign::inputChanged(ChipPin*) { output->setValue(input->getValue() >= 0.0); }

// Undoes NormalCenter: -1 gives 0, 0 gives 0.5 and 1 gives 1.
void PolarNorm::inputChanged(ChipPin*) { output->setValue(0.5 * input->getValue() + 0.5); }

void PolarAbs::inputChanged(ChipPin*) { output->setValue(std::abs(input->getValue())); }

void NormalFactor::inputChanged(ChipPin*)
{
    output->setValue(std::clamp(input->getValue() * factor->getValue(), 0.0, 1.0));
}

void PolarFactor::inputChanged(ChipPin*)
{
    output->setValue(std::clamp(input->getValue() * factor->getValue(), -1.0, 1.0));
}

void IntegerNormalFactor::inputChanged(ChipPin*)
{
    // The product is formed in floating point, so 3 * 0.25 gives 0.75, while 5 * 0.25 is cut to 1.
    output->setValue(std::clamp(input->getValue() * factor->getValue(), 0.0, 1.0));
}

void IntegerFactor::inputChanged(ChipPin*)
{
    output->setValue(wrappingMultiply(input->getValue(), factor->getValue()));
}

void RoundedNormalIntegerFactor::inputChanged(ChipPin*)
{
    // Halves go to the even neighbour: 5 * 0.5 = 2.5 is sent as 2.
    output->setValue(roundToInt32(input->getValue() * factor->getValue()));
}

void IntegerAbs::inputChanged(ChipPin*)
{
    const int32_t x = input->getValue();
    // Plain negation of the lowest integer would overflow, which is undefined for signed values.
    output->setValue(x < 0 ? wrappingSubtract(0, x) : x);
}

void IntegerSign::inputChanged(ChipPin*) { output->setValue(input->getValue() >= 0); }

void IntegerDifferenciation::inputChanged(ChipPin*)
{
    // The first input is measured against 0: 40 sends 40, and a following 43 sends 3.
    output->setValue(wrappingSubtract(input->getValue(), previous));
    // Read after the send: a loop that changed "input" meanwhile leaves its value here.
    previous = input->getValue();
}

void RoundDoubleToInteger::inputChanged(ChipPin*) { output->setValue(roundToInt32(input->getValue())); }
} // namespace mapping
