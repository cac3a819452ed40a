#pragma once

#include "qorv/sources/PositionableAudioSourceConnector.h"
#include "qorv/sources/ReversibleAudioSource.h"

namespace qorv
{
/** A reversible source that forwards to a replaceable reversible source, handed over at a block
    boundary without a lock; the play direction carries over to each newly connected source, which
    starts from position 0. The warping stage places one in front of the source it warps. Threads
    as for AudioSourceConnector; the queries and the direction may also be used on the audio thread. */
class ReversibleAudioSourceConnector : public ReversibleAudioSource
{
public:
    ReversibleAudioSourceConnector();
    /** Releases the newest source and switches the connector back to silence; deletes nothing. */
    ~ReversibleAudioSourceConnector() override;

    /** Connects newSource (null: the silent source) with the outgoing source's direction. */
    void setSource(ReversibleAudioSource* newSource, bool prepare);
    /** The newest source. */
    ReversibleAudioSource* getSource() const noexcept { return source.load(); }
    /** True while the audio thread may still call into candidate: an owner keeps a replaced
        source alive until this turns false (see AudioSourceConnector::isInUse). Control thread. */
    bool isInUse(const juce::AudioSource* candidate) const noexcept;
    const PositionableAudioSourceConnector& getPositionableConnector() const noexcept { return positionableConnector; }

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    void setNextReadPosition(juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;

    bool isReversed() const override;
    void setReversed(bool shouldBeReversed) override;

private:
    bool reversed = false;
    std::atomic<ReversibleAudioSource*> source;
    PositionableAudioSourceConnector positionableConnector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ReversibleAudioSourceConnector)
};
} // namespace qorv
