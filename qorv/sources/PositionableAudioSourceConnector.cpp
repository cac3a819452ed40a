/*
 * Keeps two routes to the connected source: the atomic pointer serves seeks and queries, while
 * connector pulls the audio. setSource changes the pointer first and hands the source on last, so
 * a query can describe the new source while a block still comes from the previous one. With
 * nothing connected the pointer holds the silent source, so the forwarding calls need no null
 * check.
 */
#include "qorv/sources/PositionableAudioSourceConnector.h"

#include "qorv/sources/SilentAudioSource.h"

namespace qorv
{
PositionableAudioSourceConnector::PositionableAudioSourceConnector()
    : source(SilentPositionableAudioSource::getInstance())
{
}

PositionableAudioSourceConnector::~PositionableAudioSourceConnector()
{
    source.load()->releaseResources();
    connector.setSource(SilentAudioSource::getInstance(), false);
}

void PositionableAudioSourceConnector::setSource(juce::PositionableAudioSource* newSource, bool prepare)
{
    if (newSource == nullptr)
        newSource = SilentPositionableAudioSource::getInstance();
    // Null has already become the silent source here, so disconnecting twice also ends here.
    // Reconnecting the current source neither rewinds nor prepares it, whatever prepare says.
    if (newSource == source.load())
        return;
    source.store(newSource);
    // Rewound before the hand-over, so the first block pulled through connector does not start at
    // an old position.
    newSource->setNextReadPosition(0);
    connector.setSource(newSource, prepare);
}

bool PositionableAudioSourceConnector::isInUse(const juce::AudioSource* candidate) const noexcept
{
    return candidate != nullptr && (candidate == source.load() || connector.isInUse(candidate));
}

void PositionableAudioSourceConnector::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    connector.prepareToPlay(samplesPerBlockExpected, sampleRate);
}

void PositionableAudioSourceConnector::releaseResources() { connector.releaseResources(); }

void PositionableAudioSourceConnector::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    connector.getNextAudioBlock(info);
}

void PositionableAudioSourceConnector::setNextReadPosition(juce::int64 newPosition)
{
    source.load()->setNextReadPosition(newPosition);
}

juce::int64 PositionableAudioSourceConnector::getNextReadPosition() const
{
    return source.load()->getNextReadPosition();
}

juce::int64 PositionableAudioSourceConnector::getTotalLength() const { return source.load()->getTotalLength(); }

bool PositionableAudioSourceConnector::isLooping() const { return source.load()->isLooping(); }
} // namespace qorv
