#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace audio
{
class UnitDescription;

/** The argument of Unit::prepare. */
struct ProcessSetup
{
    double sampleRate = 0.0;      // Hz
    int32_t maximumBlockSize = 0; // the largest block process will be given, in samples
};

/** The argument of Unit::process: the block, processed in place. A unit that writes to the
    buffer clears its is-clear flag first. */
struct ProcessContext
{
    juce::AudioBuffer<float>* buffer = nullptr;
};

/** The audio half of an effect. Constructed and described on the message thread; prepare,
    process and release run on the audio thread (or while it is stopped), process only between
    prepare and release, and never allocates, locks or waits. */
class Unit
{
public:
    Unit() = default;
    virtual ~Unit() = default;

    /** Declares the unit's ports and tail. */
    virtual void describe(UnitDescription& description) = 0;
    /** Allocates for the block size, stores the rate, designs filters. */
    virtual void prepare(const ProcessSetup& setup) = 0;
    /** Processes one block in place. */
    virtual void process(ProcessContext& context) = 0;
    /** Frees what prepare allocated; prepare may follow again. */
    virtual void release() = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Unit)
};
} // namespace audio
