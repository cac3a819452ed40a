/*
 * Adds a play direction to PositionableAudioSourceConnector. The same object is held twice:
 * source, typed as reversible, answers direction calls, while positionableConnector handles audio,
 * position, length and looping. setSource has to keep the two in step, and it copies the direction
 * across before the new source can be played.
 */
#include "qorv/sources/ReversibleAudioSourceConnector.h"

#include "qorv/sources/SilentAudioSource.h"

namespace qorv
{
ReversibleAudioSourceConnector::ReversibleAudioSourceConnector() : source(SilentReversibleAudioSource::getInstance()) {}

ReversibleAudioSourceConnector::~ReversibleAudioSourceConnector()
{
    source.load()->releaseResources();
    auto* silent = SilentPositionableAudioSource::getInstance();
    // After this switch the member's own destructor releases the silent source instead of the one
    // already released above.
    if (positionableConnector.getSource() != silent)
        positionableConnector.setSource(silent, false);
}

void ReversibleAudioSourceConnector::setSource(ReversibleAudioSource* newSource, bool prepare)
{
    if (newSource == nullptr)
        newSource = SilentReversibleAudioSource::getInstance();
    auto* outgoing = source.load();
    // The direction is read from the outgoing source, not from the stored flag, so a change made
    // directly on that source is carried over too.
    reversed = outgoing->isReversed();
    if (newSource == outgoing)
        return;
    source.store(newSource);
    // Set before the hand-over; otherwise the first block of the new source could play in its old
    // direction.
    newSource->setReversed(reversed);
    positionableConnector.setSource(newSource, prepare);
}

bool ReversibleAudioSourceConnector::isInUse(const juce::AudioSource* candidate) const noexcept
{
    return candidate != nullptr && (candidate == source.load() || positionableConnector.isInUse(candidate));
}

void ReversibleAudioSourceConnector::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    positionableConnector.prepareToPlay(samplesPerBlockExpected, sampleRate);
}

void ReversibleAudioSourceConnector::releaseResources() { positionableConnector.releaseResources(); }

void ReversibleAudioSourceConnector::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    positionableConnector.getNextAudioBlock(info);
}

void ReversibleAudioSourceConnector::setNextReadPosition(juce::int64 newPosition)
{
    positionableConnector.setNextReadPosition(newPosition);
}

juce::int64 ReversibleAudioSourceConnector::getNextReadPosition() const
{
    return positionableConnector.getNextReadPosition();
}

juce::int64 ReversibleAudioSourceConnector::getTotalLength() const { return positionableConnector.getTotalLength(); }

bool ReversibleAudioSourceConnector::isLooping() const { return positionableConnector.isLooping(); }

bool ReversibleAudioSourceConnector::isReversed() const { return source.load()->isReversed(); }

void ReversibleAudioSourceConnector::setReversed(bool shouldBeReversed)
{
    // Reaches the newest source only: a replaced source that still delivers a last block keeps its
    // direction. The reversed member is not touched, as setSource refreshes it from the source.
    source.load()->setReversed(shouldBeReversed);
}
} // namespace qorv
