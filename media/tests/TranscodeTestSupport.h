#pragma once

#include "media/transcode/MuxerOwner.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace media::test
{
/** A new, empty folder of the binary's scratch folder. */
juce::File freshFolder(const juce::String& name);

/** ffprobe's values for the entries (e.g. "stream=codec_name,width"), one a line; streams selects
    (e.g. "v:0") when not empty. */
juce::StringArray probe(const juce::File& file, const juce::String& entries, const juce::String& streams = {});

/** "ffmpeg -i file -map 0:v -c copy -f md5 -": the digest of the file's video packets. */
juce::String videoPacketDigest(const juce::File& file);

/** A muxer owner that records what it is told. */
struct RecordingMuxerOwner final : transcode::MuxerOwner
{
    RecordingMuxerOwner(bool keepsAudio, bool systemMuxer) : keeps(keepsAudio), system(systemMuxer) {}

    void setMuxProgress(double progress) override { progressSeen.push_back(progress); }
    bool keepsAudioFile() override { return keeps; }
    bool usesSystemMuxer() override { return system; }

    bool keeps;
    bool system;
    std::vector<double> progressSeen;
};
} // namespace media::test
