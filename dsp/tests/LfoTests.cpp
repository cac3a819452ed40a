/*
 * Checks the oscillators at chosen times in milliseconds: their waveforms, how the phase follows
 * rate changes and resets, and when the random one draws. An oscillator keeps its phase between
 * calls, so the order of the calls is part of each test.
 */
#include "dsp/jfx/Lfo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
template <typename G>
using Osc = jfx::Lfo<double, G>;

TEST(Lfo, WaveformsAtOneHertz)
{
    struct Case
    {
        double t, sine, triangle, sawtooth, square;
    };
    // At 1 Hz a cycle lasts 1000 ms, so 250 is a quarter of it and 1000 is the start of the next.
    const Case cases[] = {
        { 0, 0, 0, 0, 0 },     { 250, 0.5, 0.5, 0.25, 0 }, { 499, -1, -1, -1, 0 },
        { 500, 1, 1, 0.5, 1 }, { 750, 0.5, 0.5, 0.75, 1 }, { 1000, 0, 0, 0, 0 },
    };
    Osc<jfx::SineLfoGenerator<double>> sine;
    Osc<jfx::TriangleLfoGenerator<double>> triangle;
    Osc<jfx::SawtoothLfoGenerator<double>> sawtooth;
    Osc<jfx::SquareLfoGenerator<double>> square;
    sine.setRate(1.0, 0.0);
    triangle.setRate(1.0, 0.0);
    sawtooth.setRate(1.0, 0.0);
    square.setRate(1.0, 0.0);
    for (const Case& c : cases)
    {
        // A negative entry means no expectation: at 499 ms the square alone is checked, just
        // before its step.
        if (c.sine >= 0)
        {
            EXPECT_NEAR(sine.getValue(c.t), c.sine, 1e-12) << c.t;
            EXPECT_NEAR(triangle.getValue(c.t), c.triangle, 1e-12) << c.t;
            EXPECT_NEAR(sawtooth.getValue(c.t), c.sawtooth, 1e-12) << c.t;
        }
        EXPECT_EQ(square.getValue(c.t), c.square) << c.t;
    }
}

TEST(Lfo, RateZeroFreezesAndRateChangesReanchor)
{
    Osc<jfx::SawtoothLfoGenerator<double>> saw;
    EXPECT_EQ(saw.getValue(0.0), 0.0);
    EXPECT_EQ(saw.getValue(12345.0), 0.0); // a new oscillator has rate 0

    saw.setRate(1.0, 0.0);
    saw.setRate(2.0, 250.0); // 250 ms measured in cycles of 500 ms
    EXPECT_NEAR(saw.getPhase(), 0.5, 1e-12);
    // 125 ms more at 2 Hz is a quarter cycle: 0.5 + 0.25.
    EXPECT_NEAR(saw.getValue(375.0), 0.75, 1e-12);

    // A time base running backwards by 100 ms moves the phase forwards by 100 ms.
    Osc<jfx::SawtoothLfoGenerator<double>> back;
    back.setRate(1.0, 1000.0);
    EXPECT_NEAR(back.getValue(900.0), 0.1, 1e-12);

    // Returns the phase to zero at the given time but keeps the rate.
    back.reset(5000.0);
    EXPECT_EQ(back.getValue(5000.0), 0.0);
    EXPECT_EQ(back.getRate(), 1.0);
}

TEST(Lfo, RandomDrawsOncePerCycleAndHolds)
{
    Osc<jfx::RandomLfoGenerator<double>> random;
    random.setRate(1.0, 0.0);
    double previous = random.getValue(0.0);
    int changes = 0;
    for (int ms = 1; ms <= 5000; ++ms)
    {
        const double v = random.getValue(ms);
        EXPECT_EQ(random.getValue(ms), v); // the same time gives the same value
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, 1.0);
        // Values are whole thousandths.
        EXPECT_EQ(std::round(v * 1000.0), v * 1000.0);
        if (v != previous)
        {
            ++changes;
            // One draw per cycle, at 500, 1500 and so on up to 4500 ms.
            EXPECT_EQ(ms % 1000, 500) << "a new value only at the first evaluation in [0.5, 0.6)";
        }
        previous = v;
    }
    // Five windows; a draw may repeat the held value (1 in 1000), so allow one miss.
    EXPECT_GE(changes, 4);
    EXPECT_LE(changes, 5);
}
} // namespace
