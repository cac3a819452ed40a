#pragma once

#include "foundation/core/ResultOr.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace RubberBand
{
class RubberBandStretcher;
}

namespace platform::stretch
{
/** A time-stretching and pitch-shifting instance in a pull model: the caller asks how many input
    frames a given number of output frames needs, supplies exactly those, and gets the output
    frames written. Backed by Rubber Band in real-time mode.

    Threading: one thread at a time (the caller guards the instance). create allocates everything;
    after it, setFactors, framesNeeded, process, reset and the queries neither allocate nor lock
    for stretch factors in [minFactor, maxStretchFactor] at pitch 1, and at the pitch factor of the
    last settle. A pitch change makes the engine's resampler build a filter state, with a heap
    allocation, in the next process (and in the first process after each later reset); change the
    pitch through settle, off the processing thread, where that matters. */
class TimeStretchKit
{
public:
    /** Processing modes: 0 is the faster engine (Rubber Band R2), 1 the finer one (R3), 2 the finer
        one with its short analysis window (R3's OptionWindowShort: smaller, more even hops). */
    enum Mode
    {
        faster = 0,
        finer = 1,
        finerShortWindow = 2
    };

    static constexpr float maxStretchFactor = 20.0f;
    /** The faster engine's smallest stretch factor, whatever create is given (tempo 5). */
    static constexpr float fasterMinFactor = 0.2f;
    /** The finer engine's smallest stretch factor, and smallest pitch x stretch, whatever create
        and setFactors are given (tempo about 7.7). Rubber Band 3.1.2's R3 engine reads past a
        buffer of its own when the time ratio times the pitch scale is 0.12 or less. */
    static constexpr float finerMinFactor = 0.13f;
    static constexpr float minPitchFactor = 0.25f;
    static constexpr float maxPitchFactor = 4.0f;

    /** A new instance, or null when the arguments are out of range (block size or channels below 1,
        a rate outside 8000..384000, a mode other than 0, 1 or 2, minFactor outside (0, 1]).
        outputBlockSize is the most output frames one process call produces with the input
        getMaxFramesNeeded promises; minFactor is the smallest stretch factor (fastest tempo). */
    static std::unique_ptr<TimeStretchKit> create(int outputBlockSize, int channels, float sampleRate, int mode,
                                                  float minFactor);
    /** create with the reason when there is no instance (the argument out of range, or the engine
        refusing to start), which also goes to the failure log. */
    static core::ResultOr<std::unique_ptr<TimeStretchKit>> tryCreate(int outputBlockSize, int channels,
                                                                     float sampleRate, int mode, float minFactor);
    ~TimeStretchKit();

    /** Sets both factors for the following calls. The stretch factor (output length / input length)
        is limited to [minFactor, maxStretchFactor] (minFactor at least fasterMinFactor in mode 0,
        finerMinFactor in mode 1); the pitch factor is limited to the pitch range, in mode 1 also to
        at least finerMinFactor / stretch, and written back. Non-finite values count as 1. Between
        a reset and the next input, new factors reset the engine again: a start sounds the same
        whether its factors came before its reset or after. */
    void setFactors(float& pitchFactor, float stretchFactor);

    /** setFactors, then a little silence through the engine at those factors and a reset, so the
        first real block, and the first after any later reset, meets no set-up work for them.
        Allocates; call before playing. An instance settled at the same factors that has processed
        nothing and met no other factors since is left as it is. */
    void settle(float& pitchFactor, float stretchFactor);

    /** Input frames to supply with the next process call so that it writes outputFrames frames;
        0 when buffered output already covers them; -1 for a negative count. */
    int framesNeeded(int outputFrames) const;

    /** Runs inputFrames frames (one pointer per channel) and writes outputFrames frames. Returns 0 on
        success (output that could not be filled is silent and counted in getUnderruns), -1 for bad
        arguments (nothing written). */
    int process(const float* const* input, int inputFrames, float* const* output, int outputFrames);

    /** Clears all internal state; the next output starts in time with the next input. */
    void reset();

    /** Running ahead, for a caller that knows where its next start begins (a stopped pad before its
        launch): runAhead feeds the engine at most about one hop of input per call, the start pad
        still due after a reset first, and hands no output out; what the engine makes stays queued,
        so that once isAheadComplete the next process call for outputBlockSize frames or fewer meets
        no start-up work. The output is that of one process call given the same input at once (the
        faster engine's samples are the same, the finer engine's with its short window differ by
        less than -50 dB; with its standard window the finer engine computes from the pieces its
        input comes in, and sounds different).
        getAheadInputWanted is the input the next runAhead takes (0 while it feeds the start pad,
        and once complete). Neither allocates nor locks. */
    int getAheadInputWanted() const;
    /** Feeds inputFrames frames (getAheadInputWanted's count; fewer hold the completion back), or
        a piece of the start pad while one is due (input is not read then). Returns -1 for bad
        arguments (nothing fed), else 0. */
    int runAhead(const float* const* input, int inputFrames);
    bool isAheadComplete() const { return padPending == 0 && !untouched && framesNeeded(outputBlockSize) == 0; }

    /** Where in the engine's hop cycle this instance computes, phase in [0, 1): it keeps phase x
        the cycle more output frames ahead than it needs, the cycle being the engine's hop as it
        last computed one, at most getLookAheadSpan(). Instances that play in step (pads launched
        together at one tempo) each compute their hop in the same block; given phases k / N, they
        compute evenly spread over the blocks instead, so no block carries them all. The output is
        the sound of phase 0, made earlier (the faster engine's samples are the same; the finer
        engine's differ by less than -50 dB, as it computes from other pieces of input), and a
        factor change reaches the output that many frames later. On the caller's thread; no
        allocation. */
    void setLookAheadPhase(float phase);
    float getLookAheadPhase() const noexcept { return lookAheadPhase; }
    /** The output frames a phase of 1 would keep ahead: about one hop of the engines. */
    int getLookAheadSpan() const noexcept { return lookAheadSpan; }

    /** The most input frames framesNeeded returns for outputBlockSize frames at any factor. */
    int getMaxFramesNeeded() const noexcept { return maxFramesNeeded; }
    int getOutputBlockSize() const noexcept { return outputBlockSize; }

    /** Input frames turned into output delivered so far (since creation or reset), following the
        factor each piece was produced with. */
    juce::int64 getProcessedInputCount() const noexcept { return processedInput; }

    /** Silent frames fed at the start after each reset, and output frames dropped for them, so that
        output frame k belongs to input frame k / stretch with no added delay. */
    int getStartPad() const noexcept { return startPad; }
    int getStartDelay() const noexcept { return startDelay; }

    /** Output frames the engine made in the last process call (0 when it computed nothing). */
    int getFramesMadeInLastProcess() const noexcept { return madeInProcess; }

    /** Underfilled process calls since creation (output that had to be padded with silence). */
    int getUnderruns() const noexcept { return underruns; }

    /** 2 for the faster engine, 3 for the finer one. */
    int getEngineVersion() const;

private:
    TimeStretchKit(int outputBlockSize, int channels, float sampleRate, int mode, float minFactor);
    juce::Result build();
    void warmUp();
    void runSilence(int rounds);
    void prime();
    int feed(const float* const* input, int frames, float* const* output, int offset, int outputFrames);
    int aheadPiece() const;
    int drain(float* const* output, int offset, int frames);
    void updateLookAhead();
    void noteHop(int made);
    void forgetHops();
    void updateProcessedInput();

    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    juce::HeapBlock<float> zeros, sink;
    juce::HeapBlock<const float*> zeroList;
    juce::HeapBlock<float*> sinkList, outputList;
    juce::HeapBlock<const float*> inputList;

    const int outputBlockSize;
    const int channels;
    const float sampleRate;
    const int mode;
    const float minFactor;

    int maxProcessSize = 0; // input frames per call into the engine
    int maxPieceOutput = 0; // output frames one such call may produce
    int feedPiece = 0;      // input frames per call in playback
    int reserve = 0;        // output frames kept ahead to cover the engine's hop granularity
    int lookAheadSpan = 0;  // the most output frames a look-ahead phase adds to it
    int lookAhead = 0;      // the frames this instance's phase adds
    float lookAheadPhase = 0.0f;
    // The engine's output hop as last seen (0 before its first), from its last few calls' outputs.
    static constexpr int recentCount = 4, hopTolerance = 2;
    int recentMade[recentCount] {};
    int recentNext = 0;
    int hopSeen = 0;
    int maxFramesNeeded = 0;
    int startPad = 0, startDelay = 0;
    int padPending = 0;       // silent frames still to feed before the next input
    int discardPending = 0;   // output frames still to drop
    bool untouched = true;    // nothing processed since the last reset
    bool settled = false;     // settled at the current factors, and nothing processed since
    int lookAheadPending = 0; // input frames the first request after a reset adds
    double stretch = 1.0, pitch = 1.0;

    // Output accounting since reset: frames produced and their input equivalent, frames handed out.
    double producedInput = 0.0;
    double discardedInput = 0.0;
    juce::int64 processedInput = 0;
    int underruns = 0;
    int madeInProcess = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TimeStretchKit)
};
} // namespace platform::stretch
