// ElastiqueStretcher drives the Rubber Band time-stretcher (TimeStretchKit); the name is fixed by its callers.
#pragma once

#include "foundation/realtime/RealtimeSpinLock.h"
#include "platform/stretch/TimeStretchKit.h"
#include "platform/stretch/TimeStretchKitStock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace qorv
{
/** Owns one time-stretching kit instance and drives it: tempo and pitch factors kept inside the
    kit's range, the instance rebuilt when the block size or rate changes, and the input frames
    the kit consumed counted for the owner.

    Threading: beginBlock, inputFramesNeeded, process, endBlock and the setters run on one
    processing thread; prepare may run on another, and is then given the factors to settle the
    new instance at (the processing thread's own reach it at its next block). The lock (a spin lock
    that never enters the system) guards the instance pointer only: the processing thread
    try-locks it (never waits) and outputs silence when it is busy, and prepare holds it only to
    swap the pointer and copy a few sizes. */
class ElastiqueStretcher
{
public:
    /** kitMode 1 is the finer engine, 0 the faster one. */
    explicit ElastiqueStretcher(int channels, int kitMode = platform::stretch::TimeStretchKit::finer);
    ~ElastiqueStretcher();

    /** (Re)creates the kit instance for this block size and rate; nothing when both are unchanged.
        Allocates; not for the processing thread while it plays. */
    void prepare(int blockSize, double sampleRate);
    /** The same, settling a new instance at these factors (limited as the setters limit them)
        instead of the ones last set on the processing thread; the setters stay untouched. */
    void prepare(int blockSize, double sampleRate, float tempo, float pitch);
    /** prepare, with the reason when no instance could be made (the kit's, which it has logged);
        the stretcher is then silent until a later prepare succeeds. */
    juce::Result tryPrepare(int blockSize, double sampleRate);
    juce::Result tryPrepare(int blockSize, double sampleRate, float tempo, float pitch);

    /** Has the process's stock (platform::stretch::TimeStretchKitStock) make count instances
        ahead for stretchers of that channel count and mode that will be prepared for this block
        size and rate: their prepare takes one instead of making it. Not for a processing thread. */
    static void orderAhead(int blockSize, double sampleRate, int channels, int mode, int count = 1);
    /** The arguments of the instance prepare makes for this block size and rate. */
    static platform::stretch::TimeStretchKitStock::Arguments kitArguments(int blockSize, double sampleRate,
                                                                          int channels, int mode);

    /** The kit's look-ahead phase (TimeStretchKit::setLookAheadPhase), kept for every instance
        prepare makes. Not for the processing thread. */
    void setLookAheadPhase(float phase);

    /** Tempo factor (2 plays twice as fast, same pitch). */
    void setTempo(float t);
    /** Pitch factor, limited so that pitch x stretch stays in [0.1, 10]. */
    void setPitchFactor(float p);
    /** Pitch shift in equal-tempered semitones, limited like setPitchFactor. */
    void setPitchSemitones(int n);

    /** The largest input one process call needs (for the output of getMaxOutputFrames). */
    int getMaxInputFrames() const noexcept { return maxInputFrames.load(std::memory_order_acquire); }
    /** The most output frames one process call should be asked for (0 before prepare). */
    int getMaxOutputFrames() const noexcept { return maxOutputFrames.load(std::memory_order_acquire); }

    /** Input frames the next process call needs for outputFrames; applies pending factors first.
        0 without an instance or when the instance is busy; -1 for a negative count. */
    int inputFramesNeeded(int outputFrames);

    /** Runs the kit on in's frames, filling out's region; silence when the lock is not held for this
        block, without an instance, or when the kit fails. */
    void process(const juce::AudioSourceChannelInfo& in, const juce::AudioSourceChannelInfo& out);

    /** Takes the lock for one block without waiting (remembered for endBlock). */
    void beginBlock();
    /** Counts the input frames consumed in this block and releases the lock. */
    void endBlock();

    /** True between a beginBlock that took the lock and its endBlock. */
    bool holdsBlockLock() const noexcept { return locked; }

    /** Output frames the kit made in the last block (from beginBlock to endBlock), running ahead
        included: its engine's work, about one hop per 500 frames. */
    int getFramesMadeInLastBlock() const noexcept { return madeInLastBlock; }

    /** Input frames consumed since the last call. */
    int takeConsumedFrames();

    /** Clears the kit so no audio from before an input jump comes out. Carried out under the lock,
        at the start of the next block (or now, inside a block). Safe from any thread. */
    void reset();

    /** Running the kit ahead of a start (TimeStretchKit::runAhead), on the processing thread between
        beginBlock and endBlock of a block that does not process: restartAhead resets the kit at the
        current factors (the pending ones applied), aheadInputWanted and runAhead feed it a step.
        isAheadReady (also outside a block, under a try-lock of its own) holds while the kit has run ahead to completion
       since the last restartAhead and nothing has reset it, changed its factors or processed since. */
    /** False for the finer engine with its standard window, whose output follows the pieces its
        input comes in: run ahead, it would not sound as the start it stands for. */
    bool canRunAhead() const noexcept { return kitMode != platform::stretch::TimeStretchKit::finer; }
    void restartAhead();
    int aheadInputWanted();
    void runAhead(const juce::AudioSourceChannelInfo& in);
    bool isAheadReady();
    /** True from restartAhead until a reset, a factor change or a process call. */
    bool isAheadValid() const noexcept { return aheadValid && !resetPending.load(std::memory_order_acquire); }

    /** Runs f while holding the lock (for swapping buffers the processing thread reads under it).
        Keep f to a pointer swap. Not for the processing thread. */
    template <typename Function>
    void exchangeUnderLock(Function&& f)
    {
        const std::lock_guard<realtime::RealtimeSpinLock> guard(lock);
        f();
    }

    float getTempo() const noexcept { return tempo; }
    float getPitchFactor() const noexcept { return pitchFactor; }
    float getStretchFactor() const noexcept { return stretchFactor; }
    int getKitBlockSize() const noexcept { return kitBlockSize; }
    bool hasInstance() const noexcept { return instanceReady.load(std::memory_order_acquire); }
    /** The kit, for inspection between blocks on the processing thread (null before prepare). */
    const platform::stretch::TimeStretchKit* getKit() const noexcept { return instance.get(); }

private:
    juce::Result prepareSettledAt(int blockSize, double sampleRate, float stretch, float pitch);
    void limitPitch();
    void applyPendingLocked();
    void resetLocked();

    bool locked = false;
    juce::int64 processedBefore = 0;
    int consumed = 0;
    int madeInBlock = 0, madeInLastBlock = 0;
    realtime::RealtimeSpinLock lock;
    bool primed = true;
    bool aheadValid = false; // run ahead since the last restartAhead, untouched since (lock held)
    bool parametersChanged = true;
    std::atomic<bool> resetPending { false };
    std::atomic<bool> instanceReady { false };
    std::unique_ptr<platform::stretch::TimeStretchKit> instance;
    juce::HeapBlock<const float*> inputList;
    juce::HeapBlock<float*> outputList;
    float appliedPitchFactor = 1.0f, pitchFactor = 1.0f, appliedTempo = 1.0f, tempo = 1.0f;
    float stretchFactor = 1.0f;
    // Copies of the two factors for prepare, which may run on another thread.
    std::atomic<float> pitchForPrepare { 1.0f }, stretchForPrepare { 1.0f };
    std::atomic<float> lookAheadPhase { 0.0f };
    double sampleRate = 44100.0;
    const int channels;
    int kitBlockSize = 0;
    std::atomic<int> maxInputFrames { 0 };
    std::atomic<int> maxOutputFrames { 0 };
    const int kitMode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ElastiqueStretcher)
};
} // namespace qorv
