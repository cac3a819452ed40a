#pragma once

#include "media/recorder/Recorder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <vector>

namespace media::test
{
/** The binary's scratch folder under the temp folder, named with the process id; made on first
    use and removed after the last test. */
juce::File scratchFolder();

/** Runs a command; true when it exited with 0. Its standard output goes to output when given. */
bool runCommand(const juce::StringArray& args, juce::MemoryBlock* output = nullptr);

/** A file of the scratch folder made once by "ffmpeg -f lavfi -i <source> <arguments> <file>";
    an invalid file when ffmpeg failed. */
juce::File makeLavfiFixture(const juce::String& fileName, const juce::String& source,
                            const juce::StringArray& arguments = {});

/** "ffmpeg -i file -f s16le -ac 2 -": the file's sound as interleaved stereo 16-bit samples. */
std::vector<int16_t> decodeWithFfmpeg(const juce::File& file);

/** The reader format makes of file, as its reader type R; null when it makes none. */
template <typename R, typename Format>
std::unique_ptr<R> openReader(const juce::File& file)
{
    Format format;
    return std::unique_ptr<R>(dynamic_cast<R*>(format.createReaderFor(file.createInputStream().release(), true)));
}

/** readSamples of count frames from start into buffer (all its channels) at offset. */
bool readFrames(juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, juce::int64 start, int count,
                int offset = 0);

/** The largest difference, in 16-bit steps, between reader floats (two channels, frames from
    first) and the reference's interleaved samples; x < 0 counts as x * 32768, else x * 32767. */
int largestDifference(const juce::AudioBuffer<float>& read, const std::vector<int16_t>& reference, juce::int64 first);

/** The process-wide recorder taking two channels of source A into the folder, prepared for the
    rate and block size. */
inline qorv::Recorder& recorderInto(const juce::File& folder, double rate, int block)
{
    auto& recorder = *qorv::Recorder::getInstance();
    recorder.setBaseOutputPath(folder.getFullPathName());
    recorder.setSources(rec::RecorderThread::channelA);
    juce::BigInteger channels;
    channels.setRange(0, 2, true);
    recorder.setInputChannels(channels);
    recorder.setSampleRate(rate);
    recorder.getRecorderCallback().prepare(block, rate);
    return recorder;
}
} // namespace media::test
