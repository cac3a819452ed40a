#pragma once

#include "dsp/jfx/Lfo.h"
#include "dsp/units/BusUnit.h"

#include <memory>

namespace audio
{
/** Modulates the gain of every channel with a low-frequency oscillator (0 square, 1 sine,
    2 triangle, 3 sawtooth), ramped linearly within sub-blocks of at most 32 samples. */
class TremoloUnit : public BusUnit
{
public:
    explicit TremoloUnit(int32_t numChannels);

    /** Selects the oscillator and re-anchors it at the current time with the current rate. */
    void setKind(int32_t kind);
    int32_t getKind() const { return kind; }
    /** Hz; re-anchors the selected oscillator. */
    void setRate(double hertz);
    double getRate() const { return rate; }
    void setDepth(double value) { depth = value; }
    double getDepth() const { return depth; }
    void setInvert(bool shouldInvert) { invert = shouldInvert; }
    bool getInvert() const { return invert; }

    void prepare(const ProcessSetup& setup) override;
    void process(ProcessContext& context) override;
    void release() override;

    /** The gain reached at the end of the last sub-block. */
    double getLastGain() const { return oscillators->lastGain; }

private:
    struct OscillatorBank
    {
        jfx::Lfo<double, jfx::SquareLfoGenerator<double>> square;
        jfx::Lfo<double, jfx::SineLfoGenerator<double>> sine;
        jfx::Lfo<double, jfx::TriangleLfoGenerator<double>> triangle;
        jfx::Lfo<double, jfx::SawtoothLfoGenerator<double>> sawtooth;
        double sampleRate = 0.0;
        double timeMs = 0.0; // the oscillators' time base
        double lastGain = 1.0;

        void setRate(int32_t kind, double hertz);
        /** 0 for a kind outside 0..3. */
        double valueOf(int32_t kind);
    };

    int32_t kind = 0;
    double rate = 0.5;
    double depth = 0.5;
    bool invert = false;
    std::unique_ptr<OscillatorBank> oscillators;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TremoloUnit)
};
} // namespace audio
