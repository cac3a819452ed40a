#include "qorv/sources/AudioSourceConnector.h"

#include "qorv/sources/SilentAudioSource.h"

namespace qorv
{
AudioSourceConnector::AudioSourceConnector()
    : current(SilentAudioSource::getInstance()), engaged(SilentAudioSource::getInstance()),
      lastPublished(SilentAudioSource::getInstance())
{
}

AudioSourceConnector::~AudioSourceConnector()
{
    if (handedOver != nullptr)
        handedOver->releaseResources();
}

void AudioSourceConnector::resolve() const noexcept
{
    // An empty slot means the audio thread has taken whatever was put into it last.
    if (pending.load(std::memory_order_acquire) == nullptr)
        engaged = lastPublished;
}

void AudioSourceConnector::noteHandOver() noexcept
{
    // Read after every pointer the audio thread may load has been stored: a block that starts
    // after this count sees the new pointers only.
    handOverBlock = blocksStarted.load(std::memory_order_seq_cst);
}

void AudioSourceConnector::setSource(juce::AudioSource* newSource, bool prepare)
{
    if (newSource == nullptr)
        newSource = SilentAudioSource::getInstance();

    resolve();
    auto* slot = pending.load(std::memory_order_acquire);
    if ((slot == nullptr && newSource == engaged) || (slot != nullptr && newSource == slot))
    {
        // Already playing, or already handed over (and prepared): nothing to do.
        noteHandOver();
        return;
    }

    if (slot != nullptr && newSource == engaged)
    {
        // Handing back the playing source cancels the pending hand-over. It is not prepared again:
        // the audio thread is inside it.
        if (pending.exchange(nullptr, std::memory_order_acq_rel) != nullptr)
        {
            lastPublished = engaged;
            handedOver = engaged;
            noteHandOver();
            return;
        }
        // Taken meanwhile: the audio thread has left newSource, which is handed over as any other.
        engaged = lastPublished;
    }

    // newSource is neither played nor about to be taken, so preparing it cannot race the audio thread.
    if (prepare && sampleRate != 0.0)
        newSource->prepareToPlay(blockSize, sampleRate);

    if (pending.exchange(newSource, std::memory_order_acq_rel) == nullptr)
        engaged = lastPublished;
    lastPublished = newSource;
    handedOver = newSource;
    noteHandOver();
}

void AudioSourceConnector::prepareToPlay(int samplesPerBlockExpected, double rate)
{
    blockSize = samplesPerBlockExpected;
    sampleRate = rate;
    if (rate != 0.0 && handedOver != nullptr)
        handedOver->prepareToPlay(samplesPerBlockExpected, rate);
}

void AudioSourceConnector::releaseResources()
{
    if (handedOver != nullptr)
        handedOver->releaseResources();
    blockSize = 0;
    sampleRate = 0.0;
    // No block runs now: whatever is pending becomes current, so nothing stays in use.
    if (auto* taken = pending.exchange(nullptr, std::memory_order_acq_rel))
        current.store(taken, std::memory_order_release);
    engaged = lastPublished;
}

void AudioSourceConnector::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    if (auto* taken = pending.exchange(nullptr, std::memory_order_acq_rel))
        current.store(taken, std::memory_order_release);
    blocksStarted.fetch_add(1, std::memory_order_seq_cst);
    current.load(std::memory_order_relaxed)->getNextAudioBlock(info);
}

bool AudioSourceConnector::isInUse(const juce::AudioSource* source) const noexcept
{
    if (source == nullptr)
        return false;
    if (sampleRate == 0.0)
        return source == handedOver; // not prepared: no block runs, and the next one takes the newest source first
    resolve();
    if (source == engaged || source == pending.load(std::memory_order_acquire))
        return true;
    return blocksStarted.load(std::memory_order_seq_cst) <= handOverBlock;
}
} // namespace qorv
