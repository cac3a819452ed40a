#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace qorv
{
/** The countdown that carries a waiting quantised action from block to block until its boundary.
    Armed and counted on the audio thread; reset from any thread. Lock-free and allocation-free. */
class QuantizedActionDelay
{
public:
    QuantizedActionDelay();

    /** Audio thread: stores the rate and cancels both countdowns. */
    void setSampleRate(double rate);
    /** The rate last set, in samples per second. */
    double getSampleRate() const { return sampleRate.load(); }

    /** Arms the millisecond countdown (replaces what was pending). */
    void setPendingMs(double ms);
    /** Arms the sample countdown. */
    void setPendingSamples(int samples);

    /** Cancels both countdowns; returns the milliseconds that were still pending. */
    double reset();

    /** True while either countdown is pending. */
    bool isPending() const;
    /** Milliseconds still to wait. */
    double getPendingMs() const { return pendingMs.load(); }
    /** Samples still to wait. */
    int getPendingSamples() const { return pendingSamples.load(); }

    /** Audio thread: counts down by one block of blockMs. True when the boundary is reached in this
        block (or within one sample of its end); blockMs then becomes the boundary's offset in the
        block when it lies inside it. A reset made meanwhile on another thread is never undone. */
    bool countDownMs(double& blockMs);

    /** Audio thread: counts down by one block of blockMs only when the boundary lies past the block
        (by more than a sample); true when it did. Never reaches the boundary. */
    bool countDownBefore(double blockMs);

    /** Audio thread: counts down by one block of blockSamples. True when the boundary is reached in
        this block; blockSamples then becomes the boundary's sample offset in the block. */
    bool countDownSamples(int& blockSamples);

private:
    // Both countdowns are armed and counted on the audio thread and reset from the message thread:
    // every write is an exchange or a compare-and-swap.
    std::atomic<int32_t> pendingSamples { 0 };
    std::atomic<double> pendingMs { 0.0 };
    std::atomic<double> sampleRate { 0.0 };
    std::atomic<double> msPerSample { 0.0 }; // the tolerance of the millisecond countdown

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuantizedActionDelay)
};
} // namespace qorv
