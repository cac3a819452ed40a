#pragma once

#include "dsp/units/CaptureBuffer.h"
#include "dsp/units/ChannelsBuffer.h"
#include "dsp/units/ProcessBuffer.h"
#include "dsp/units/SampleRing.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace audio
{
/** Plays a loop from the capture buffer with a 256-sample transition fade at every loop point.
    The fade lies inside the loop: after the first loop point every cycle lasts exactly the loop
    length, and each fade starts from the material that follows what was just played. While
    looping, 256 to 511 samples of output stay rendered ahead in a ring, so a slip restart can
    fade out of the loop. Audio thread, except prepare and release. */
class RollEngine
{
public:
    static constexpr int32_t fadeLength = 256;
    static constexpr int32_t ringLength = 512;
    static constexpr int32_t granularity = 32;

    enum : int32_t
    {
        playing = 1,   // plays the loop
        fadingIn = 2,  // fades into the loop start
        restarting = 3 // fades out of the pre-rendered loop into fresh capture
    };

    RollEngine();

    /** Keeps the capture and sizes the views, the ring and the tail buffers for its channels. */
    void prepare(CaptureBuffer& captureBuffer);
    void release();
    /** In samples; the loop length is this rounded down to a multiple of 32. */
    void setRollLength(int32_t samples) { rollLength = samples; }
    /** Empties the ring and forgets that a loop wrapped. */
    void reset();
    /** True once a loop has wrapped at least once. */
    bool isRolling() const { return rolling; }
    /** While looping: the samples left before the last 256 of the loop (0 otherwise). */
    int32_t samplesBeforeFade() const;
    /** a > 0: fade from capture offset a into the loop at position modulo the loop length;
        a = 0: play from the start at once; a < 0: fade out of the pre-rendered loop into fresh
        capture (when a loop was repeating). */
    void retrigger(int32_t a);
    /** Writes n samples of output into the view (advancing it). */
    void process(ProcessBuffer<float>& output, int32_t n);
    /** Renders one stretch (a fade or up to the loop end); returns the samples not rendered. */
    int32_t render(ProcessBuffer<float>& output, int32_t n);

    int32_t getLoopLength() const { return loopLength; }
    int32_t getRollLength() const { return rollLength; }
    int32_t getPosition() const { return position; }
    int32_t getState() const { return state; }
    float getFadeIn(int i) const { return fadeIn[i]; }

private:
    CaptureBuffer* capture = nullptr;
    ProcessBuffer<float> tailView;
    ProcessBuffer<float> loopView;
    float fadeIn[fadeLength];
    float fadeOut[fadeLength];
    ChannelsBuffer<float> tailBuffers;
    ProcessBuffer<float> prerenderView;
    SampleRing ring;
    int32_t rollLength = 0;
    int32_t loopLength = 0;
    int32_t position = 0;
    int32_t fadePosition = 0;
    int32_t fadeStart = 0;
    int32_t state = 0;
    bool rolling = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RollEngine)
};
} // namespace audio
