#pragma once

#include <juce_core/juce_core.h>

namespace tarvelion_engine
{
class GroupAudioProcessor;
class Pad;

/** One column of the session's mixer: the pads routed to it (kept under its own lock) and its
    group processors, the pad column's first and the drum column's second. It owns neither. */
class MixerChannel
{
public:
    explicit MixerChannel(int index);

    int getIndex() const noexcept { return index; }

    /** Message thread, under the channel's lock: adds pad when absent / removes it when present. */
    void addPad(Pad* pad);
    void removePad(Pad* pad);
    bool hasPad(Pad* pad) const;
    int getNumPads() const;
    const juce::CriticalSection& getLock() const noexcept { return lock; }

    void setGroup(int which, GroupAudioProcessor* group);
    /** 0 the pad column's group, 1 the drum column's; null when absent. */
    GroupAudioProcessor* getGroup(int which) const;

private:
    const int index;
    juce::CriticalSection lock;
    juce::Array<Pad*> pads;
    GroupAudioProcessor* groups[2] { nullptr, nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MixerChannel)
};
} // namespace tarvelion_engine
