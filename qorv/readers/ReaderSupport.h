#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>

namespace qorv
{
/** A reader's preferred read size in samples (0: no preference). Readers that have one derive from
    this as well as from juce::AudioFormatReader, which has no such field. */
struct ReadGranularity
{
    int32_t readGranularity = 0;
};

/** The granularity of any reader: its ReadGranularity part, or 0. */
inline int32_t getReadGranularity(const juce::AudioFormatReader* reader)
{
    auto* g = dynamic_cast<const ReadGranularity*>(reader);
    return g != nullptr ? g->readGranularity : 0;
}

/** Maps a priority on the 0-10 scale (5 normal) to JUCE 7's priority classes. */
inline juce::Thread::Priority threadPriorityFor(int level)
{
    if (level >= 9)
        return juce::Thread::Priority::highest;
    if (level >= 6)
        return juce::Thread::Priority::high;
    if (level == 5)
        return juce::Thread::Priority::normal;
    if (level >= 3)
        return juce::Thread::Priority::low;
    return juce::Thread::Priority::background;
}

/** What a reason names a stream by: its file's path when it reads a file, else "the stream". */
inline juce::String describeStream(juce::InputStream* stream)
{
    if (auto* file = dynamic_cast<juce::FileInputStream*>(stream))
        return file->getFile().getFullPathName();
    return "the stream";
}

/** Zeros n samples of every non-null destination channel from offset on. */
inline void clearChannels(int* const* dest, int numDest, int offset, int n)
{
    if (n <= 0)
        return;
    for (int i = 0; i < numDest; ++i)
        if (dest[i] != nullptr)
            juce::zeromem(dest[i] + offset, sizeof(int) * (size_t) n);
}
} // namespace qorv
