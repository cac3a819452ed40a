#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace transcode
{
class VideoFormat;

/** Copies the audio of one file into another, chunk by chunk. For a video job the audio goes to a
    temporary file first, from which the video format then builds the output. Runs on its caller's
    thread. */
class Job
{
public:
    /** Called after each chunk but the last with (user data, samples written, total samples);
        false stops the job. */
    using ProgressCallback = bool (*)(void* userData, juce::int64 samplesWritten, juce::int64 totalSamples);

    /** An audio job has no video format and an empty final path; a video job writes its audio to
        audioOutputPath (a temporary file, which the job deletes) and builds finalPath from it.
        The formats are not owned. */
    Job(const juce::String& inputPath, const juce::String& audioOutputPath, const juce::String& finalPath,
        juce::AudioFormat& inputFormat, juce::AudioFormat& outputAudioFormat, VideoFormat* videoFormat);
    ~Job();

    /** Opens the streams, the reader and the writer; false (with nothing left open) on failure. */
    bool open();
    /** The whole conversion; true only when every input sample was written (and, for a video job,
        the video was built). */
    bool run(ProgressCallback callback, void* userData);
    bool isOpen() const noexcept { return reader != nullptr && writer != nullptr; }
    /** Deletes the reader and the writer, which finishes the file. */
    void close();

    juce::int64 getSamplesWritten() const noexcept { return samplesWritten; }
    const juce::String& getAudioOutputPath() const noexcept { return audioOutputPath; }

    /** The largest number of samples copied at a time. */
    static constexpr int blockSize = 8192;

private:
    const juce::String inputPath;
    const juce::String audioOutputPath;
    const juce::String finalPath;
    juce::AudioFormat& inputFormat;
    juce::AudioFormat& outputAudioFormat;
    VideoFormat* const videoFormat;

    ProgressCallback progressCallback = nullptr;
    void* progressUserData = nullptr;
    juce::int64 samplesWritten = 0;
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::unique_ptr<juce::AudioFormatWriter> writer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Job)
};
} // namespace transcode
