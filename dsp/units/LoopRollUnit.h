#pragma once

#include "dsp/units/BusUnit.h"
#include "dsp/units/CaptureBuffer.h"
#include "dsp/units/ProcessBuffer.h"
#include "dsp/units/RollEngine.h"

namespace audio
{
/** While a roll is held, records the input and, once one roll length has passed, repeats the
    recorded segment with a 256-sample fade at every loop point; released, the live signal
    returns at once. In slip mode a length change made while a loop repeats restarts the roll
    from the live signal at the next loop point, fading out of the old loop. */
class LoopRollUnit : public BusUnit
{
public:
    /** Longest roll the capture holds, in ms (plus one fade). */
    static constexpr double captureMs = 12800.0;

    LoopRollUnit(int32_t numChannels, bool slipMode);

    /** ms; see the class comment for when a change takes effect in slip mode. */
    void setLength(double ms);
    double getLength() const { return lengthMs; }
    bool isSlip() const { return slip; }
    /** Requests the roll (taken at the next block); called from the effect's thread. */
    void startRoll() { requested = 1; }
    void stopRoll() { requested = 0; }
    bool isActive() const { return active == 1; }

    void prepare(const ProcessSetup& setup) override;
    void process(ProcessContext& context) override;
    void release() override;

    const RollEngine& getEngine() const { return engine; }

private:
    int32_t captureSize() const { return capture.getLength(); }
    /** The roll length in samples, kept where the engine can loop it (32 samples up to what
        the capture holds). */
    int32_t rollSamples(double ms) const;
    void record(float* const* channels, int32_t offset, int32_t n);

    const bool slip;
    double sampleRate = 0.0;
    ProcessBuffer<float> inputView;
    ProcessBuffer<float> slipView;
    juce::AudioBuffer<float> slipBuffer;
    CaptureBuffer capture;
    RollEngine engine;
    double lengthMs = 250.0;
    double pendingLengthMs = 250.0;
    int32_t active = 0;
    int32_t requested = 0;
    int32_t captured = 0;
    bool pendingChange = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LoopRollUnit)
};
} // namespace audio
