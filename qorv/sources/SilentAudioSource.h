#pragma once

#include "qorv/sources/ReversibleAudioSource.h"

namespace qorv
{
/** Stands in where an audio source is missing: silent blocks. One process-wide instance. */
class SilentAudioSource : public juce::AudioSource
{
public:
    /** The process-wide instance; never deleted before exit. */
    static SilentAudioSource* getInstance();

    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override { info.clearActiveBufferRegion(); }

private:
    SilentAudioSource() = default;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SilentAudioSource)
};

/** Stands in where a positionable source is missing: silent, length 0, position 0. */
class SilentPositionableAudioSource : public juce::PositionableAudioSource
{
public:
    static SilentPositionableAudioSource* getInstance();

    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override { info.clearActiveBufferRegion(); }
    void setNextReadPosition(juce::int64) override {}
    juce::int64 getNextReadPosition() const override { return 0; }
    juce::int64 getTotalLength() const override { return 0; }
    bool isLooping() const override { return false; }

private:
    SilentPositionableAudioSource() = default;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SilentPositionableAudioSource)
};

/** Stands in where a reversible source is missing: silent, length 0, never reversed. */
class SilentReversibleAudioSource : public ReversibleAudioSource
{
public:
    static SilentReversibleAudioSource* getInstance();

    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override { info.clearActiveBufferRegion(); }
    void setNextReadPosition(juce::int64) override {}
    juce::int64 getNextReadPosition() const override { return 0; }
    juce::int64 getTotalLength() const override { return 0; }
    bool isLooping() const override { return false; }
    bool isReversed() const override { return false; }
    void setReversed(bool) override {}

private:
    SilentReversibleAudioSource() = default;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SilentReversibleAudioSource)
};
} // namespace qorv
