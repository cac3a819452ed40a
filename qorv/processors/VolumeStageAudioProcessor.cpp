/*
 * Passes a new volume to the inner gain stage, then sends its own change message; an equal value
 * does neither.
 */
#include "qorv/processors/VolumeStageAudioProcessor.h"

namespace qorv
{
VolumeStageAudioProcessor::VolumeStageAudioProcessor(int numChannels)
    : QorvAudioProcessor("Volume", numChannels, numChannels), gainStage(numChannels, 2.0f, 0.0f)
{
}

void VolumeStageAudioProcessor::setVolume(float volume)
{
    if (volume == gainStage.getGain())
        return;
    gainStage.setGain(volume);
    sendChangeMessage();
}
} // namespace qorv
