#pragma once

#include "dsp/jfx/LinearRamp.h"
#include "dsp/qdp/IIRFilter.h"
#include "dsp/qdp/IIRFilterDesc.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace audio
{
/** A comb-and-allpass stereo reverberator: eight parallel feedback combs and four series
    allpasses per side (the right side 23 samples longer), a mono input path high-passed and
    low-passed before the combs, a freeze mode and smoothed comb delay lengths. Every buffer is
    sized by setSampleRate for the largest room, so the setters never reallocate what the audio
    thread reads. */
class ReverbModel
{
public:
    /** What the unit hands to setParameters. */
    struct Parameters
    {
        float duration = 0.75f;
        float damping = 0.25f;
        float freeze = 0.0f;
    };

    static constexpr int numCombs = 8;
    static constexpr int numAllpasses = 4;
    static constexpr int stereoSpread = 23;
    static constexpr int combTunings[numCombs] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    static constexpr int allpassTunings[numAllpasses] = { 556, 441, 341, 225 };

    ReverbModel();
    ~ReverbModel();

    void setDry(float value) { dry = value; }
    void setWet(float value);
    void setWidth(float value);
    /** 0..1 (held there); moves the comb delays' targets, glided over 100 ms. */
    void setRoomSize(float value);
    /** Normalised 0..1, mapped to 10 Hz .. half the rate; designs the filter. */
    void setLowPassCutoff(double x);
    void setHighPassCutoff(double x);
    void setParameters(const Parameters& parameters);
    /** Re-sizes and re-designs everything for the rate (allocates: not on the audio thread). */
    void setSampleRate(double rate);
    /** The mono buffer for blocks of up to n samples (allocates). */
    void setMaximumBlockSize(int n);
    /** Freeze off at once: the freeze ramp back to 0, the input gain restored. */
    void resetFreeze();
    /** Empties the combs, the allpasses and the input filters' memory. */
    void clear();

    void processStereo(float* left, float* right, int n);
    void processMono(float* channel, int n);

    int getMonoCapacity() const { return monoCapacity; }
    int getSampleRate() const { return sampleRate; }
    int getAllpassSize(int side, int k) const { return allpasses[side * numAllpasses + k].size; }
    int getCombSize(int side, int k) const { return combs[side * numCombs + k].size; }
    float getCombDelayTarget(int k) const { return delayRamps[k].getTarget(); }
    float getWet1() const { return wet1; }
    float getWet2() const { return wet2; }
    float getInputGain() const { return inputGain; }
    float getFreezeValue() const { return freezeValue; }

private:
    struct Comb
    {
        ~Comb();
        /** Grows the buffer to hold a delay of delay samples (never shrinks). */
        void ensureCapacity(int delay);
        void setDelay(int d);
        void setParameters(float fb, float damp);
        float step(float x);

        float* buffer = nullptr;
        int32_t size = 0;
        int32_t writeIndex = 0;
        int32_t readIndex = 0;
        float feedback = 0.0f;
        float filterStore = 0.0f;
        float damp1 = 0.0f;
        float damp2 = 0.0f;
    };

    struct Allpass
    {
        void resize(int n);
        float step(float x);

        std::unique_ptr<float[]> buffer;
        int32_t size = 0;
        int32_t index = 0;
    };

    void updateCombs();
    void redesign(qdp::IIRBandCutDesc& desc, qdp::IIRFilter* filter, double x);

    float duration = 0.75f;
    float damping = 0.25f;
    float freezeValue = 0.0f;
    float roomSize = 0.5f;
    double highPassCutoff = 0.0;
    double lowPassCutoff = 1.0;
    bool dirty = true;
    bool filtersDirty = false; // a cutoff changed: the filters are redesigned by the next block
    float dry = 0.5f;
    float wet = 0.5f;
    float wet1 = 0.5f;
    float wet2 = 0.0f;
    float width = 1.0f;
    float inputGain = 0.015f;
    float roomScale = 1.0f;
    int32_t sampleRate = 44100;
    float* monoBuffer = nullptr;
    int32_t monoCapacity = 0;
    qdp::IIRBandCutDesc highPassDesc;
    qdp::IIRBandCutDesc lowPassDesc;
    qdp::IIRFilter* highPass = nullptr;
    qdp::IIRFilter* lowPass = nullptr;
    jfx::LinearRamp delayRamps[numCombs];
    jfx::LinearRamp freezeRamp;
    Comb combs[2 * numCombs];            // left, then right
    Allpass allpasses[2 * numAllpasses]; // left, then right

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ReverbModel)
};
} // namespace audio
