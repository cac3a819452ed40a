#include "engine/session/MixerChannel.h"

namespace tarvelion_engine
{
MixerChannel::MixerChannel(int i) : index(i) {}

void MixerChannel::addPad(Pad* pad)
{
    const juce::ScopedLock guard(lock);
    pads.addIfNotAlreadyThere(pad);
}

void MixerChannel::removePad(Pad* pad)
{
    const juce::ScopedLock guard(lock);
    pads.removeFirstMatchingValue(pad);
}

bool MixerChannel::hasPad(Pad* pad) const
{
    const juce::ScopedLock guard(lock);
    return pads.contains(pad);
}

int MixerChannel::getNumPads() const
{
    const juce::ScopedLock guard(lock);
    return pads.size();
}

void MixerChannel::setGroup(int which, GroupAudioProcessor* group)
{
    if (which == 0 || which == 1)
        groups[which] = group;
}

GroupAudioProcessor* MixerChannel::getGroup(int which) const
{
    return which == 0 || which == 1 ? groups[which] : nullptr;
}
} // namespace tarvelion_engine
