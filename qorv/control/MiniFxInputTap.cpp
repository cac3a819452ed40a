/*
 * Keeps a long ring of recent audio input for the audio thread and publishes its newest stretch to
 * readers elsewhere. Each captured block goes into the history first, then into a snapshot that
 * fill brings up to date; readers take the newest snapshot under their own lock and unroll it into
 * plain order. The counters written and round tie the two sides together, telling how much a
 * recycled snapshot lacks. Prepare has to run before capture has any effect.
 */
#include "qorv/control/MiniFxInputTap.h"

#include "dsp/units/PageTouch.h"

#include <algorithm>

namespace qorv
{
void MiniFxInputTap::prepare(double sampleRate)
{
    // At 48000 Hz this gives 614400 samples per channel.
    const int length = static_cast<int>(sampleRate * historyMs / 1000.0);
    history.setSize(2, juce::jmax(0, length));
    historyBuffer.setSize(2, juce::jmax(1, length));
    // The audio thread writes the history from the first block on and reads it back whole for a
    // tail's pre-roll: their pages are mapped here, not by a fault in a block.
    history.touch();
    for (int c = 0; c < historyBuffer.getNumChannels(); ++c)
        audio::touchPages(historyBuffer.getWritePointer(c),
                          static_cast<size_t>(historyBuffer.getNumSamples()) * sizeof(float));
    gap.setSize(2, snapshotLength);
    for (int c = 0; c < gap.getNumChannels(); ++c)
        audio::touchPages(gap.getWritePointer(c), static_cast<size_t>(snapshotLength) * sizeof(float));
    blockChannels[0] = blockChannels[1] = nullptr;
    silentRun = 0;
    written = 0;
    // Since written restarts at zero, an end kept from before is meaningless; the new round makes
    // fill treat such snapshots as wholly out of date.
    ++round;
}

// Published snapshots are left alone, so readers can still get the last input after this.
void MiniFxInputTap::release()
{
    history.release();
    blockChannels[0] = blockChannels[1] = nullptr;
    silentRun = 0;
}

void MiniFxInputTap::capture(const juce::AudioBuffer<float>& block)
{
    const int c = block.getNumChannels();
    if (c < 1 || history.getCapacity() <= 0)
        return;
    // Once the whole history is silence, a silent block changes nothing a reader can see (where the
    // silence lies in the ring does not matter); once the readers' snapshot is, it stays as it is.
    const bool silent = block.hasBeenCleared();
    const int before = silentRun;
    // The clamp before adding keeps a long silence from overflowing the int.
    silentRun = silent ? std::min(silentRun, silentRunLimit) + block.getNumSamples() : 0;
    // The run before this block decides, so the block that completes the silence is still written.
    // Skipping leaves written unchanged too, in step with the history.
    if (silent && before >= history.getSize())
        return;
    blockChannels[0] = block.getReadPointer(0);
    blockChannels[1] = block.getReadPointer(c >= 2 ? 1 : 0);
    history.write(blockChannels, block.getNumSamples());
    written += block.getNumSamples();
    // The history still advances here, so a later fill may lack more than a snapshot holds; it
    // then copies just the newest k samples.
    if (silent && before >= snapshotLength)
        return;

    // The readers get the newest snapshotLength samples of the history.
    fill(snapshots.beginWrite());
    snapshots.endWrite();
}

void MiniFxInputTap::fill(Snapshot& next)
{
    const int k = std::min(snapshotLength, getAvailable());
    // The copy holds the samples up to its end already, where it was filled in this round.
    const juce::int64 missing = next.round == round ? written - next.end : snapshotLength;
    const int m = static_cast<int>(std::min<juce::int64>(k, missing));
    if (m > 0)
    {
        // With written at 5000 and m at 1024, start is 3976 % 2048 = 1928: 120 samples fit before
        // the ring's end and 904 go to its beginning, by way of gap.
        const int start = static_cast<int>((written - m) % snapshotLength);
        const int first = std::min(m, snapshotLength - start);
        if (first == m)
        {
            float* destination[2] = { next.samples[0] + start, next.samples[1] + start };
            history.readLatest(destination, m, false);
        }
        else
        {
            float* destination[2] = { gap.getWritePointer(0), gap.getWritePointer(1) };
            history.readLatest(destination, m, false);
            for (int c = 0; c < 2; ++c)
            {
                std::copy_n(destination[c], first, next.samples[c] + start);
                std::copy_n(destination[c] + first, m - first, next.samples[c]);
            }
        }
    }
    next.count = k;
    next.end = written;
    next.round = round;
}

void MiniFxInputTap::copyNewest(const Snapshot& snapshot, int channel, float* destination, int k)
{
    k = std::clamp(k, 0, snapshot.count);
    // The second modulo keeps start from going negative. With end 5000 and k 2048, start is 904:
    // 1144 samples come from there, then 904 from the ring's beginning.
    const int start = static_cast<int>(((snapshot.end - k) % snapshotLength + snapshotLength) % snapshotLength);
    const int first = std::min(k, snapshotLength - start);
    std::copy_n(snapshot.samples[channel] + start, first, destination);
    std::copy_n(snapshot.samples[channel], k - first, destination + first);
}

// Only the first count samples of each channel are filled; the buffer keeps its full length, with
// older content behind them.
juce::AudioBuffer<float>& MiniFxInputTap::readLatest(int count)
{
    count = juce::jlimit(0, getCapacity(), count);
    if (count > 0)
    {
        float* destination[2] = { historyBuffer.getWritePointer(0), historyBuffer.getWritePointer(1) };
        history.readLatest(destination, count, false);
    }
    return historyBuffer;
}

// ---- readers ------------------------------------------------------------------------------------

const MiniFxInputTap::Snapshot& MiniFxInputTap::latestSnapshot()
{
    // Acquiring may replace the snapshot an earlier reference points to, so callers hold
    // readerLock until they finish copying.
    snapshots.acquire();
    return snapshots.get();
}

void MiniFxInputTap::enableSpectrum()
{
    const juce::ScopedLock sl(readerLock);
    if (spectrumAnalyser != nullptr)
        return;
    auto analyser = std::make_unique<::SpectrumAnalyzer>();
    if (!analyser->init(snapshotLength))
        return;
    // Stored only after init succeeds, so a failed attempt leaves no analyser and a later call can
    // try again.
    spectrumAnalyser = std::move(analyser);
    spectrum.assign(spectrumBins, 0.0f);
    smoothedSpectrum.assign(spectrumBins, 0.0f);
    spectrumInput.assign(snapshotLength, 0.0f);
}

bool MiniFxInputTap::computeSpectrum()
{
    const juce::ScopedLock sl(readerLock);
    if (spectrumAnalyser == nullptr)
        return false;
    const Snapshot& latest = latestSnapshot();
    // The spectrum of the last successful call stays in place when this returns false.
    if (latest.count < snapshotLength)
        return false;
    copyNewest(latest, 0, spectrumInput.data(), snapshotLength);
    spectrumAnalyser->process(spectrumInput.data(), spectrum.data(), false);
    return true;
}

void MiniFxInputTap::getSpectrum(float a, float* destination, int count)
{
    const juce::ScopedLock sl(readerLock);
    if (spectrumAnalyser == nullptr || destination == nullptr)
        return;
    count = juce::jlimit(0, spectrumBins, count);
    for (int i = 0; i < count; ++i)
    {
        const auto bin = static_cast<size_t>(i);
        if (a == 0.0f)
            destination[i] = spectrum[bin];
        else
        {
            smoothedSpectrum[bin] = spectrum[bin] * (1.0f - a);
            // The previous result is read from destination, so the caller must pass the same array
            // each time, initialised before the first call. With a = 0.8, an old value of 1.0 and
            // a new magnitude of 0.5 give 0.8 + 0.1 = 0.9.
            destination[i] = destination[i] * a + smoothedSpectrum[bin];
        }
    }
}

int MiniFxInputTap::getLatestInput(float* destination, int count, int channel)
{
    const juce::ScopedLock sl(readerLock);
    if (destination == nullptr || count <= 0)
        return 0;
    const Snapshot& latest = latestSnapshot();
    // An unknown channel yields k = 0, so destination is filled with zeros throughout.
    const int k = (channel == 0 || channel == 1) ? std::min(count, latest.count) : 0;
    if (k > 0)
        copyNewest(latest, channel, destination, k);
    std::fill(destination + k, destination + count, 0.0f);
    return k;
}
} // namespace qorv
