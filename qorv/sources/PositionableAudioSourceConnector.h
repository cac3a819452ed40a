#pragma once

#include "qorv/sources/AudioSourceConnector.h"

namespace qorv
{
/** A positionable source that forwards to a replaceable positionable source: the audio goes through
    an AudioSourceConnector (taken over at a block boundary), while position, length and looping
    queries go to the newest source at once. Every newly connected source starts from position 0.
    Threads as for AudioSourceConnector; the queries may also run on the audio thread. */
class PositionableAudioSourceConnector : public juce::PositionableAudioSource
{
public:
    PositionableAudioSourceConnector();
    /** Releases the newest source and hands the silent source to the audio part; deletes nothing. */
    ~PositionableAudioSourceConnector() override;

    /** Connects newSource (null: the silent source), rewound to 0; nothing happens when it is
        already connected. */
    void setSource(juce::PositionableAudioSource* newSource, bool prepare);
    /** The newest source. */
    juce::PositionableAudioSource* getSource() const noexcept { return source.load(); }
    /** True while the audio thread may still call into source (see AudioSourceConnector::isInUse). */
    bool isInUse(const juce::AudioSource* candidate) const noexcept;
    const AudioSourceConnector& getConnector() const noexcept { return connector; }

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    void setNextReadPosition(juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;

private:
    std::atomic<juce::PositionableAudioSource*> source;
    AudioSourceConnector connector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PositionableAudioSourceConnector)
};
} // namespace qorv
