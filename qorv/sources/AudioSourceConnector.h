#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace qorv
{
/** An audio source that forwards to another one which can be replaced while audio plays. The
    replacing thread only publishes the new source through an atomic slot; the audio thread takes
    it at the start of its next block. Never owns or deletes the sources it forwards to; with none
    it forwards to the process-wide silent source.

    Threads: setSource, isInUse and the getters run on one control thread; getNextAudioBlock on the
    audio thread. prepareToPlay, releaseResources and the destructor never run concurrently with
    getNextAudioBlock. A replaced source must stay alive while isInUse reports it. */
class AudioSourceConnector : public juce::AudioSource
{
public:
    AudioSourceConnector();
    /** Releases the source most recently handed over; deletes nothing. */
    ~AudioSourceConnector() override;

    /** Hands newSource over (null: the silent source), preparing it first on this thread when
        prepare is set and the connector is prepared. Handing back the source the audio thread
        plays while another hand-over is pending cancels that hand-over. */
    void setSource(juce::AudioSource* newSource, bool prepare);

    /** Stores the block size and rate, and prepares the source most recently handed over. */
    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    /** Releases the source most recently handed over and forgets the block size and rate. */
    void releaseResources() override;
    /** Switches to a source handed over since the last block, then lets it fill the block. */
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    /** The source most recently handed over; null before the first hand-over. */
    juce::AudioSource* getPendingSource() const noexcept { return handedOver; }
    /** The source the audio thread read in its latest block (or reads from its next one on). */
    juce::AudioSource* getCurrentSource() const noexcept { return current.load(); }

    /** True while the audio thread may still call into source: it plays it, is about to take it,
        or a block that started before the latest hand-over may still hold it. While the connector
        is not prepared only the newest source counts. Control thread. */
    bool isInUse(const juce::AudioSource* source) const noexcept;

    int getBlockSize() const noexcept { return blockSize; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    void resolve() const noexcept;
    void noteHandOver() noexcept;

    // Audio-thread side: the slot it takes from, the source it plays, and a count of its blocks.
    std::atomic<juce::AudioSource*> pending { nullptr };
    std::atomic<juce::AudioSource*> current;
    std::atomic<uint64_t> blocksStarted { 0 };

    // Control-thread side.
    juce::AudioSource* handedOver = nullptr;
    mutable juce::AudioSource* engaged;       // what the audio thread plays until it takes the slot
    mutable juce::AudioSource* lastPublished; // the last source put into the slot (or engaged)
    uint64_t handOverBlock = 0;
    int blockSize = 0;
    double sampleRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioSourceConnector)
};
} // namespace qorv
