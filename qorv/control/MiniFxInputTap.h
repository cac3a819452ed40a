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
    other threads through a triple buffer (for the input display and its spectrum).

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
    struct Snapshot
    {
        float samples[2][snapshotLength] {};
        int count = 0;
    };

    /** Reader side: the newest published snapshot (under readerLock). */
    const Snapshot& latestSnapshot();

    audio::PingPongBuffer history;
    int silentRun = 0; // samples of silence at the end of the history (counted up to a limit)
    static constexpr int silentRunLimit = 1 << 30;
    juce::AudioBuffer<float> historyBuffer;
    const float* blockChannels[2] { nullptr, nullptr };
    realtime::TripleBuffer<Snapshot> snapshots;

    juce::CriticalSection readerLock; // readers among themselves; never the audio thread
    std::unique_ptr<::SpectrumAnalyzer> spectrumAnalyser;
    std::vector<float> spectrum, smoothedSpectrum, spectrumInput;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MiniFxInputTap)
};
} // namespace qorv
