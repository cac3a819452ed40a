/*
 * Pins down the arithmetic of the value-transforming chips with tables that a shared helper runs.
 * A row names a case, makes a chip, lists the values to send by pin and gives the outputs expected
 * in return. A chip keeps its state from one send to the next within a row, so the order of the
 * sends matters. Sends that produce nothing simply have no entry, which is why the two lists can
 * differ in length.
 */
#include "mapping/core/ValueTransforms.h"
#include "mapping/tests/ChipTestSupport.h"

#include <gtest/gtest.h>

namespace mapping
{
using test::chipOf;

// Changing a parameter can itself cause an output. Sending "on" = off to LogicInvert gives off at
// once from the input it already holds, before any input is sent.
TEST(ValueTransforms, LogicChips)
{
    // LogicFilter stays silent for off, so three sends give two outputs, and an equal value is
    // passed again. The two-input gates send after either input changes and take the missing one
    // as off: the first on gives off from LogicAnd but on from LogicOr and LogicXor.
    test::expectChipCases({
        { "LogicInvert inverts by default",
          chipOf<LogicInvert>(),
          { { "input", "on" }, { "input", "off" } },
          { "output=off", "output=on" } },
        { "LogicInvert passes with on off",
          chipOf<LogicInvert>(),
          { { "on", "off" }, { "input", "on" } },
          { "output=off", "output=on" } },
        { "LogicFilter passes what equals on",
          chipOf<LogicFilter>(),
          { { "input", "off" }, { "input", "on" }, { "input", "on" } },
          { "output=on", "output=on" } },
        { "LogicAnd", chipOf<LogicAnd>(), { { "input1", "on" }, { "input2", "on" } }, { "output=off", "output=on" } },
        { "LogicOr", chipOf<LogicOr>(), { { "input1", "on" }, { "input2", "on" } }, { "output=on", "output=on" } },
        { "LogicXor", chipOf<LogicXor>(), { { "input1", "on" }, { "input2", "on" } }, { "output=on", "output=off" } },
    });
}

// Whether a parameter change re-sends differs by chip, and the tables fix it. NormalFactor answers
// a new factor with 0.5 * 2 = 1, and NormalDiscretizeToInteger answers "intervals" 4 with 1 * 4 =
// 4. NormalMapToPolar, NormalMapToInteger and NormalMapToSelector stay silent when their ranges
// change.
TEST(ValueTransforms, NormalChips)
{
    // With ten intervals 0.25 gives 2.5, rounded to 2, while 0.75 gives 7.5, rounded to 8.
    // NormalMapToInteger still takes 0.500005 as the forward end and sends 63, but
    // NormalMapToIncDecSelector finds 0.400001 outside a range ending at 0.4 and sends 0. A range
    // with equal ends has no width to divide by, so 0.3 yields the first integer, 7. The selector
    // map does not clamp: with the range 0 to 0.5, an input of 1 gives 200.
    test::expectChipCases({
        { "NormalInvert passes by default", chipOf<NormalInvert>(), { { "input", "0.25" } }, { "output=0.25" } },
        { "NormalInvert with on",
          chipOf<NormalInvert>(),
          { { "on", "on" }, { "input", "0.25" } },
          { "output=1", "output=0.75" } },
        { "NormalMap is the identity", chipOf<NormalMap>(), { { "input", "0.3" } }, { "output=0.3" } },
        { "NormalInRange includes both ends",
          chipOf<NormalInRange>(),
          { { "range end", "0.5" }, { "input", "0.5" }, { "input", "0.9921875" } },
          { "output=on", "output=on", "output=off" } },
        { "NormalCenter",
          chipOf<NormalCenter>(),
          { { "input", "0.75" }, { "input", "0" } },
          { "output=0.5", "output=-1" } },
        { "NormalMapToPolar defaults; parameters send nothing",
          chipOf<NormalMapToPolar>(),
          { { "input", "0.25" }, { "input", "0.75" }, { "input", "0.5" }, { "negativeNormalRange", "0 0.4" } },
          { "output=-0.5", "output=0.5", "output=0" } },
        { "NormalMapToPolar with a descending pair matches nothing",
          chipOf<NormalMapToPolar>(),
          { { "positiveNormalRange", "1 0.5" }, { "input", "0.75" } },
          { "output=0" } },
        { "NormalDiscretizeToInteger rounds halves to even",
          chipOf<NormalDiscretizeToInteger>(),
          { { "input", "0.25" }, { "input", "0.75" }, { "input", "1" }, { "intervals", "4" } },
          { "output=2", "output=8", "output=10", "output=4" } },
        { "NormalMapToInteger defaults",
          chipOf<NormalMapToInteger>(),
          { { "input", "0.5" },
            { "input", "0.75" },
            { "input", "1" },
            { "input", "0.500005" },
            { "forwardIntegerRange", "0 10" } },
          { "output=63", "output=-32", "output=-1", "output=63" } },
        { "NormalMapToInteger with a pair written backwards, then outside both ranges",
          chipOf<NormalMapToInteger>(),
          { { "forwardNormalRange", "0.2 0" },
            { "backwardNormalRange", "0.8 1" },
            { "input", "0" },
            { "input", "0.5" } },
          { "output=63", "output=0" } },
        { "NormalMapToInteger with equal ends",
          chipOf<NormalMapToInteger>(),
          { { "forwardIntegerRange", "7 9" }, { "forwardNormalRange", "0.3 0.3" }, { "input", "0.3" } },
          { "output=7" } },
        { "NormalDiscretizeToSelector", chipOf<NormalDiscretizeToSelector>(), { { "input", "0.25" } }, { "output=2" } },
        { "NormalMapToSelector extrapolates",
          chipOf<NormalMapToSelector>(),
          { { "input", "0.5" }, { "normalRange", "0 0.5" }, { "input", "1" } },
          { "output=50", "output=200" } },
        { "NormalMapToIncDecSelector defaults",
          chipOf<NormalMapToIncDecSelector>(),
          { { "input", "0.75" }, { "input", "0.25" }, { "input", "1" } },
          { "decOutput=32", "incOutput=32", "decOutput=1" } },
        { "NormalMapToIncDecSelector has no tolerance",
          chipOf<NormalMapToIncDecSelector>(),
          { { "forwardNormalRange", "0 0.4" }, { "backwardNormalRange", "0.6 1" }, { "input", "0.400001" } },
          { "incOutput=0" } },
        { "NormalFactor re-sends when the factor changes",
          chipOf<NormalFactor>(),
          { { "input", "0.5" }, { "factor", "2" } },
          { "output=0.5", "output=1" } },
        { "IntegerNormalFactor clamps",
          chipOf<IntegerNormalFactor>(),
          { { "factor", "0.1" }, { "input", "3" }, { "input", "-3" } },
          { "output=0", "output=0.3", "output=0" } },
    });
}

// Polar values run from -1 to 1, and zero counts as positive for the sign.
TEST(ValueTransforms, PolarChips)
{
    // PolarNorm moves the range to 0 to 1 by (x + 1) / 2, so 0.5 becomes 0.75. PolarFactor
    // computes -0.5 * 4 = -2 and clamps it to -1; before a factor is sent the input passes
    // unchanged.
    test::expectChipCases({
        { "PolarSign maps 0 to on",
          chipOf<PolarSign>(),
          { { "input", "-0.5" }, { "input", "0" } },
          { "output=off", "output=on" } },
        { "PolarNorm", chipOf<PolarNorm>(), { { "input", "-1" }, { "input", "0.5" } }, { "output=0", "output=0.75" } },
        { "PolarAbs", chipOf<PolarAbs>(), { { "input", "-0.25" } }, { "output=0.25" } },
        { "PolarFactor clamps",
          chipOf<PolarFactor>(),
          { { "input", "-0.5" }, { "factor", "4" } },
          { "output=-0.5", "output=-1" } },
    });
}

// Integer products, absolute values and differences wrap at 32 bits, whereas the conversion from
// double stops at the nearest limit: 1e300 becomes 2147483647.
TEST(ValueTransforms, IntegerChips)
{
    // Negating -2147483648 gives itself, because the positive counterpart does not fit. Doubling
    // it gives -4294967296, which wraps to 0, and doubling 2147483647 gives 4294967294, which
    // wraps to -2. The difference chip starts from 0, so the first input comes out whole; later
    // -2147483648 - 8 wraps to 2147483640. Halves go to the even neighbour: 2.5 to 2, -1.5 to -2
    // and 3.5 to 4.
    test::expectChipCases({
        { "IntegerFactor negates and wraps",
          chipOf<IntegerFactor>(),
          { { "factor", "-1" },
            { "input", "5" },
            { "input", "-2147483648" },
            { "factor", "2" },
            { "input", "2147483647" } },
          { "output=0", "output=-5", "output=-2147483648", "output=0", "output=-2" } },
        { "RoundedNormalIntegerFactor",
          chipOf<RoundedNormalIntegerFactor>(),
          { { "input", "5" }, { "factor", "0.5" } },
          { "output=5", "output=2" } },
        { "IntegerAbs wraps the lowest integer",
          chipOf<IntegerAbs>(),
          { { "input", "-7" }, { "input", "-2147483648" } },
          { "output=7", "output=-2147483648" } },
        { "IntegerSign maps 0 to on",
          chipOf<IntegerSign>(),
          { { "input", "0" }, { "input", "-1" } },
          { "output=on", "output=off" } },
        { "IntegerDifferenciation",
          chipOf<IntegerDifferenciation>(),
          { { "input", "5" }, { "input", "8" }, { "input", "8" }, { "input", "-2147483648" } },
          { "output=5", "output=3", "output=0", "output=2147483640" } },
        { "RoundDoubleToInteger",
          chipOf<RoundDoubleToInteger>(),
          { { "input", "2.5" }, { "input", "-1.5" }, { "input", "3.5" }, { "input", "1e300" }, { "input", "-1e300" } },
          { "output=2", "output=-2", "output=4", "output=2147483647", "output=-2147483648" } },
    });
}

// A large jump against the current direction is read as the value passing the end of its range.
// That needs a previous movement, so the chip's answer depends on the last difference as well as
// the last value.
TEST(ValueTransforms, WrappingDifferences)
{
    // Going up from 127 to 2 gives -125, and adding 128 makes it 3. From 50 to 19 the step of -31
    // also reverses the movement, but it is below 32, a quarter of 128, and passes as it is. After
    // a difference of 0 there is no direction, so 5 to 100 stays 95. The 14-bit chip does the same
    // with 16384: 10 - 16383 becomes 11, and going down, 16300 - 50 becomes -134.
    test::expectChipCases({
        { "7-bit",
          chipOf<MidiValueWrappingDifferenciation>(),
          { { "input", "120" },
            { "input", "124" },
            { "input", "127" },
            { "input", "2" },
            { "input", "5" },
            { "input", "5" } },
          { "output=120", "output=4", "output=3", "output=3", "output=3", "output=0" } },
        { "7-bit jump against the movement but short of a quarter",
          chipOf<MidiValueWrappingDifferenciation>(),
          { { "input", "10" }, { "input", "50" }, { "input", "19" } },
          { "output=10", "output=40", "output=-31" } },
        { "7-bit jump from rest passes",
          chipOf<MidiValueWrappingDifferenciation>(),
          { { "input", "5" }, { "input", "5" }, { "input", "100" } },
          { "output=5", "output=0", "output=95" } },
        { "14-bit",
          chipOf<HiResMidiValueWrappingDifferenciation>(),
          { { "input", "16000" }, { "input", "16383" }, { "input", "10" } },
          { "output=16000", "output=383", "output=11" } },
        { "14-bit downwards",
          chipOf<HiResMidiValueWrappingDifferenciation>(),
          { { "input", "100" }, { "input", "50" }, { "input", "16300" } },
          { "output=100", "output=-50", "output=-134" } },
    });
}
} // namespace mapping
