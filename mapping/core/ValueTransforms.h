#pragma once

#include "mapping/core/Pins.h"

#include <cstdint>

// The arithmetic and logic chips of a mapping circuit. Each computes its outputs inside inputChanged
// and sends them at once (depth first); no chip compares a result with its previous output.
namespace mapping
{
/** An "input" pin of class InPin (at its own default) and an "output" pin of class OutPin. */
template <typename InPin, typename OutPin>
class ConverterChip : public Chip
{
protected:
    ConverterChip() : input(addInput<InPin>(*this, "input")), output(addOutput<OutPin>(*this, "output")) {}

    InPin* const input;
    OutPin* const output;
};

/** A converter with a "factor" input (default 1) of class FactorPin. */
template <typename InPin, typename FactorPin, typename OutPin>
class FactorChip : public ConverterChip<InPin, OutPin>
{
protected:
    FactorChip() : factor(addInput<FactorPin>(*this, "factor", "1")) {}

    FactorPin* const factor;
};

class NormalFilter : public ConverterChip<NormalPin, NormalPin>
{
};
class NormalToInteger : public ConverterChip<NormalPin, IntPin>
{
};
class NormalToLogic : public ConverterChip<NormalPin, LogicPin>
{
};
class NormalToPolar : public ConverterChip<NormalPin, PolarPin>
{
};
class NormalToSelector : public ConverterChip<NormalPin, IntPin>
{
};
class PolarToLogic : public ConverterChip<PolarPin, LogicPin>
{
};
class PolarToNormal : public ConverterChip<PolarPin, NormalPin>
{
};

/** Inverts "input" while "on" is on, passes it through while off. */
class LogicInvert : public Chip
{
public:
    LogicInvert();
    void inputChanged(ChipPin* changed) override;

private:
    LogicPin* const on;
    LogicPin* const input;
    LogicPin* const output;
};

/** Passes "input" only when it equals "on". */
class LogicFilter : public Chip
{
public:
    LogicFilter();
    void inputChanged(ChipPin* changed) override;

private:
    LogicPin* const on;
    LogicPin* const input;
    LogicPin* const output;
};

/** "input1" and "input2" (default off) combined into "output". */
class LogicCombination : public Chip
{
protected:
    LogicCombination();

    LogicPin* const input1;
    LogicPin* const input2;
    LogicPin* const output;
};

class LogicAnd : public LogicCombination
{
public:
    void inputChanged(ChipPin* changed) override;
};

class LogicOr : public LogicCombination
{
public:
    void inputChanged(ChipPin* changed) override;
};

class LogicXor : public LogicCombination
{
public:
    void inputChanged(ChipPin* changed) override;
};

/** 1 - x while "on" is on; x otherwise (the default). */
class NormalInvert : public NormalFilter
{
public:
    NormalInvert();
    void inputChanged(ChipPin* changed) override;

private:
    LogicPin* const on;
};

/** f(x) through a replaceable function, the identity until replaced. */
class NormalMap : public NormalFilter
{
public:
    using MapFunction = double (*)(double);

    void inputChanged(ChipPin* changed) override;
    void setMapFunction(MapFunction function) { mapFunction = function; }
    MapFunction getMapFunction() const { return mapFunction; }

private:
    static double identity(double x) { return x; }

    MapFunction mapFunction = &identity;
};

/** On while "range begin" <= x <= "range end". */
class NormalInRange : public NormalToLogic
{
public:
    NormalInRange();
    void inputChanged(ChipPin* changed) override;

private:
    NormalPin* const rangeBegin;
    NormalPin* const rangeEnd;
};

/** 2x - 1. */
class NormalCenter : public NormalToPolar
{
public:
    void inputChanged(ChipPin* changed) override;
};

/** A negative normal range onto -1..0 and a positive one onto 0..1; reacts to "input" only. */
class NormalMapToPolar : public NormalToPolar
{
public:
    NormalMapToPolar();
    void inputChanged(ChipPin* changed) override;

private:
    Double2Pin* const negativeNormalRange;
    Double2Pin* const positiveNormalRange;
};

/** round("intervals" * x). */
class NormalDiscretizeToInteger : public NormalToInteger
{
public:
    NormalDiscretizeToInteger();
    void inputChanged(ChipPin* changed) override;

private:
    IntPin* const intervals;
};

/** A forward and a backward normal range onto integer ranges (ends matched within 0.00001); reacts to
    "input" only. */
class NormalMapToInteger : public NormalToInteger
{
public:
    NormalMapToInteger();
    void inputChanged(ChipPin* changed) override;

private:
    Int2Pin* const backwardIntegerRange;
    Double2Pin* const backwardNormalRange;
    Int2Pin* const forwardIntegerRange;
    Double2Pin* const forwardNormalRange;
};

/** round("intervals" * x narrowed to a float). */
class NormalDiscretizeToSelector : public NormalToSelector
{
public:
    NormalDiscretizeToSelector();
    void inputChanged(ChipPin* changed) override;

private:
    IntPin* const intervals;
};

/** The normal range onto the selector range, extrapolating outside it; reacts to "input" only. */
class NormalMapToSelector : public NormalToSelector
{
public:
    NormalMapToSelector();
    void inputChanged(ChipPin* changed) override;

private:
    Int2Pin* const selectorRange;
    Double2Pin* const normalRange;
};

/** A signed step count from a forward and a backward range, sent as a positive count on "incOutput"
    or "decOutput"; reacts to "input" only. */
class NormalMapToIncDecSelector : public Chip
{
public:
    NormalMapToIncDecSelector();
    void inputChanged(ChipPin* changed) override;

private:
    NormalPin* const input;
    IntPin* const incOutput;
    IntPin* const decOutput;
    Int2Pin* const backwardSelectorRange;
    Double2Pin* const backwardNormalRange;
    Int2Pin* const forwardSelectorRange;
    Double2Pin* const forwardNormalRange;
};

/** On when x >= 0. */
class PolarSign : public PolarToLogic
{
public:
    void inputChanged(ChipPin* changed) override;
};

/** 0.5x + 0.5. */
class PolarNorm : public PolarToNormal
{
public:
    void inputChanged(ChipPin* changed) override;
};

class PolarAbs : public PolarToNormal
{
public:
    void inputChanged(ChipPin* changed) override;
};

/** clamp(x * factor, 0, 1). */
class NormalFactor : public FactorChip<NormalPin, DoublePin, NormalPin>
{
public:
    void inputChanged(ChipPin* changed) override;
};

/** clamp(x * factor, -1, 1). */
class PolarFactor : public FactorChip<PolarPin, DoublePin, PolarPin>
{
public:
    void inputChanged(ChipPin* changed) override;
};

/** clamp(input * factor, 0, 1). */
class IntegerNormalFactor : public FactorChip<IntPin, DoublePin, NormalPin>
{
public:
    void inputChanged(ChipPin* changed) override;
};

/** input * factor in 32 bits, wrapping on overflow. */
class IntegerFactor : public FactorChip<IntPin, IntPin, IntPin>
{
public:
    void inputChanged(ChipPin* changed) override;
};

/** round(input * factor). */
class RoundedNormalIntegerFactor : public FactorChip<IntPin, NormalPin, IntPin>
{
public:
    void inputChanged(ChipPin* changed) override;
};

/** |input|; the lowest integer wraps to itself. */
class IntegerAbs : public ConverterChip<IntPin, IntPin>
{
public:
    void inputChanged(ChipPin* changed) override;
};

/** On when input >= 0. */
class IntegerSign : public ConverterChip<IntPin, LogicPin>
{
public:
    void inputChanged(ChipPin* changed) override;
};

/** input - previous input; the previous input is taken after the send. */
class IntegerDifferenciation : public ConverterChip<IntPin, IntPin>
{
public:
    void inputChanged(ChipPin* changed) override;

private:
    int32_t previous = 0;
};

/** The movement of a wrapping controller value: a jump that reverses the previous movement and spans
    at least Threshold counts as a wrap-around of the Modulus. */
template <typename InPin, int32_t Modulus, int32_t Threshold>
class WrappingDifferenciation : public ConverterChip<InPin, IntPin>
{
public:
    void inputChanged(ChipPin*) override
    {
        const int32_t value = this->input->getValue();
        const int32_t difference = value - last;
        const int32_t previousMovement = last - beforeLast;
        int32_t result = difference;
        if (difference > 0 && previousMovement < 0 && difference >= Threshold)
            result = difference - Modulus;
        else if (difference < 0 && previousMovement > 0 && difference <= -Threshold)
            result = difference + Modulus;
        // Stored before the send, so that a loop re-entering the chip sees the new pair.
        beforeLast = last;
        last = value;
        this->output->setValue(result);
    }

private:
    int32_t last = 0;
    int32_t beforeLast = 0;
};

class MidiValueWrappingDifferenciation : public WrappingDifferenciation<UnsignedCharPin, 128, 32>
{
};

class HiResMidiValueWrappingDifferenciation : public WrappingDifferenciation<UnsignedShortPin, 16384, 4096>
{
};

/** round(x), halves to even. */
class RoundDoubleToInteger : public ConverterChip<DoublePin, IntPin>
{
public:
    void inputChanged(ChipPin* changed) override;
};
} // namespace mapping
