#pragma once

#include "dsp/qdp/RandomSource.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace jfx
{
/** Polymorphic base of every oscillator. */
class LfoBase
{
public:
    LfoBase() = default;
    virtual ~LfoBase() = default;
    LfoBase(const LfoBase&) = default;
    LfoBase& operator=(const LfoBase&) = default;

private:
    JUCE_LEAK_DETECTOR(LfoBase)
};

namespace lfoconstants
{
inline constexpr double twoPi = 6.283185307179586;
inline constexpr double halfPi = 1.5707963267948966;
} // namespace lfoconstants

/** 0 at phase 0, 1 at phase 0.5. */
template <typename T>
struct SineLfoGenerator
{
    T value(T p) const { return (std::sin(T(lfoconstants::twoPi) * p - T(lfoconstants::halfPi)) + T(1)) * T(0.5); }
};

template <typename T>
struct TriangleLfoGenerator
{
    T value(T p) const { return p < T(0.5) ? T(2) * p : T(2) - T(2) * p; }
};

template <typename T>
struct SawtoothLfoGenerator
{
    T value(T p) const { return p; }
};

/** Low half first, 50 % duty. */
template <typename T>
struct SquareLfoGenerator
{
    T value(T p) const { return p < T(0.5) ? T(0) : T(1); }
};

/** Sample and hold: one new value per cycle, drawn at the first evaluation with the phase in
    [0.5, 0.6), one of 0.000, 0.001, ..., 0.999. Draws from a generator of its own: the C
    library's shared one takes a lock, which the audio thread must not. */
template <typename T>
class RandomLfoGenerator
{
public:
    RandomLfoGenerator() : heldValue(draw()) {}

    T value(T p)
    {
        if (static_cast<int>(std::floor(p * T(10))) == 5)
        {
            if (!holding)
                heldValue = draw();
            holding = true;
        }
        else
        {
            holding = false;
        }
        return heldValue;
    }

    bool isHolding() const { return holding; }

private:
    T draw() { return static_cast<T>((random.next() >> 1) % 1000u) / T(1000); }

    qdp::RandomSource random;
    bool holding = false;
    T heldValue;

    JUCE_LEAK_DETECTOR(RandomLfoGenerator)
};

/** A unipolar (0..1) low-frequency oscillator that knows its phase at an anchor time and its
    rate; the owner keeps the time base in milliseconds. Used on the owner's audio thread. */
template <typename T, typename G>
class Lfo : public LfoBase
{
public:
    Lfo() = default;

    /** The waveform value at now (ms). */
    T getValue(T now) { return generator.value(phaseAt(now)); }

    /** Stores the rate (Hz) and re-anchors the phase at now, measured in cycles of the new rate. */
    void setRate(T newRate, T now)
    {
        rate = newRate;
        if (rate != T(0) && now != lastTime)
            phase = phaseAt(now);
        lastTime = now;
    }

    void reset(T now)
    {
        lastTime = now;
        phase = T(0);
        phaseOffset = T(0);
    }

    T getRate() const { return rate; }
    T getPhase() const { return phase; }
    G& getGenerator() { return generator; }

    /** The phase (0..1) at now; a time base running backwards still moves it forwards. */
    T phaseAt(T now) const
    {
        if (rate == T(0) || now == lastTime)
            return phase;
        const T period = (T(1) / rate) * T(1000);
        const T elapsed = std::abs(now - lastTime);
        T p = std::fmod((phase + phaseOffset) * period + elapsed, period) / period;
        p = p > T(1) ? T(1) : p;
        p = p < T(0) ? T(0) : p;
        return p;
    }

private:
    G generator;
    T lastTime = T(0);
    T phase = T(0);
    T phaseOffset = T(0);
    T rate = T(0);

    JUCE_LEAK_DETECTOR(Lfo)
};
} // namespace jfx
