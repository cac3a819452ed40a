#pragma once

#include "dsp/analysis/SpectrumAnalyzer.h"
#include "dsp/units/PingPongBuffer.h"
#include "foundation/realtime/TripleBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace qorv
{
/** The mini effect's view of its own input: a 12.8-second history the audio thread writes every
    block (for the tail pre-roll), and the latest 2048 samples per channel handed to readers on
    other threads through a triple buffer (for the input display and its spectrum). A block copies
    into the buffer's free copy only the samples that copy lacks (about two blocks' worth while no
    reader takes one), not the whole 2048.

    Threads: prepare and release off the audio path while the audio thread does not process;
    capture and readLatest on the audio thread (no lock, no allocation); the readers on any thread
    but the audio thread, serialised among themselves by a lock the audio thread never takes. */
class MiniFxInputTap
{
public:
    static constexpr int snapshotLength = 2048;
    static constexpr int spectrumBins = 1024;
    static constexpr double historyMs = 12800.0;

    MiniFxInputTap() = default;

    /** Sizes the history for sampleRate. */
    void prepare(double sampleRate);
    void release();

    /** Audio thread: appends the block's first two channels (a mono block counts for both) to the
        history and publishes the latest input to the readers. A cleared block (silence) costs
        nothing once the history, and the latest input, hold only silence. */
    void capture(const juce::AudioBuffer<float>& block);
    /** Audio thread: a cleared block would change nothing (the history holds only silence). */
    bool holdsOnlySilence() const noexcept { return history.getCapacity() <= 0 || silentRun >= history.getSize(); }
    /** Audio thread: samples of history ready to be read. */
    int getAvailable() const { return history.getAvailable(1); }
    /** Audio thread: how many samples readLatest can hold. */
    int getCapacity() const { return historyBuffer.getNumSamples(); }
    /** Audio thread: the latest count samples of history (at most getCapacity()), oldest first,
        without consuming them; the buffer stays valid until the next call. */
    juce::AudioBuffer<float>& readLatest(int count);

    /** Creates the analyser. */
    void enableSpectrum();
    /** The magnitudes of the latest input of channel 0; false without an analyser or before
        enough input was seen. */
    bool computeSpectrum();
    /** The spectrum (count at most spectrumBins), exponentially smoothed by a. */
    void getSpectrum(float a, float* destination, int count);
    /** The latest min(count, seen, snapshotLength) samples of channel, zeros after them; returns how
        many were copied. */
    int getLatestInput(float* destination, int count, int channel);

private:
    /** The latest count samples of each channel, as a ring: the sample written at history count t
        (since the prepare of the snapshot's round) lies at t % snapshotLength. A copy being
        written takes only the samples written since it was last filled in the same round. */
    struct Snapshot
    {
        float samples[2][snapshotLength] {};
        int count = 0;
        juce::int64 end = 0; // the history count at the newest sample
        uint32_t round = 0;  // the prepare it was filled after (0: never)
    };

    /** Reader side: the newest published snapshot (under readerLock). */
    const Snapshot& latestSnapshot();
    /** Reader side: the newest k (at most the snapshot's count) samples of channel, oldest first. */
    static void copyNewest(const Snapshot& snapshot, int channel, float* destination, int k);
    /** Audio thread: brings the copy being written up to the history's latest samples. */
    void fill(Snapshot& next);

    audio::PingPongBuffer history;
    int silentRun = 0; // samples of silence at the end of the history (counted up to a limit)
    static constexpr int silentRunLimit = 1 << 30;
    juce::AudioBuffer<float> historyBuffer;
    const float* blockChannels[2] { nullptr, nullptr };
    realtime::TripleBuffer<Snapshot> snapshots;
    juce::int64 written = 0;      // samples written to the history since prepare
    uint32_t round = 0;           // counts the prepares
    juce::AudioBuffer<float> gap; // audio thread: latest samples on their way to a snapshot's ring

    juce::CriticalSection readerLock; // readers among themselves; never the audio thread
    std::unique_ptr<::SpectrumAnalyzer> spectrumAnalyser;
    std::vector<float> spectrum, smoothedSpectrum, spectrumInput;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MiniFxInputTap)
};
} // namespace qorv
