#pragma once

#include "qorv/sources/ReversibleAudioSource.h"

namespace qorv
{
/** Makes any positionable source reversible: backwards, it reads the block below the play position
    and flips it. Seeks its source only when the source is not already where it must be. */
class ReversibleAudioSourceAdapter : public ReversibleAudioSource
{
public:
    ReversibleAudioSourceAdapter(juce::PositionableAudioSource* source, bool deleteSourceWhenDeleted);
    ~ReversibleAudioSourceAdapter() override;

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    void setNextReadPosition(juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override { return position; }
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;

    bool isReversed() const override { return reversed; }
    void setReversed(bool shouldBeReversed) override { reversed = shouldBeReversed; }

    juce::PositionableAudioSource* getSource() const noexcept { return source; }

private:
    bool reversed = false;
    bool deleteSourceWhenDeleted;
    juce::int64 position = 0;
    juce::PositionableAudioSource* source;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ReversibleAudioSourceAdapter)
};
} // namespace qorv
