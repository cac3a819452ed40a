#pragma once

#include "media/transcode/VideoFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace transcode
{
class Job;
class Muxer;
class MuxerOwner;

/** The process-wide registry of the formats conversion reads and writes, and the factory of
    conversion jobs and muxers. Its lists are built once by the constructor and only read after. */
class Manager : public juce::DeletedAtShutdown
{
public:
    /** The manager, made on first use; null for a call made while it is being made. */
    static Manager* getInstance();
    /** Deletes the manager when there is one; a later getInstance makes a new one. */
    static void deleteInstance();

    Manager();
    ~Manager() override;

    /** True when an input format lists the input's extension and an output audio format, or else a
        video format, lists the output's; extensions compared without regard to case. */
    bool canTranscode(const juce::String& inputPath, const juce::String& outputPath) const;

    juce::AudioFormat* findInputFormatForFile(const juce::File& file) const;
    juce::AudioFormat* findOutputAudioFormatForFile(const juce::File& file) const;
    VideoFormat* findVideoFormatForFile(const juce::File& file) const;
    /** The first output audio format whose extensions hold extension exactly (with its dot). */
    juce::AudioFormat* findOutputAudioFormatForExtension(const juce::String& extension) const;

    /** A job converting inputPath into outputPath, or null when no format handles one of them. A
        video format gets the end-card length and a copy of the entries. */
    std::unique_ptr<Job> createJob(const juce::String& inputPath, const juce::String& outputPath, int endCardSeconds,
                                   const juce::Array<VideoFormat::Entry>& entries);

    /** The system muxer when the owner asks for it, else the packet-copying muxer. */
    static std::unique_ptr<Muxer> createMuxer(MuxerOwner* owner);

private:
    juce::OwnedArray<juce::AudioFormat> inputFormats;
    juce::OwnedArray<juce::AudioFormat> outputAudioFormats;
    juce::OwnedArray<VideoFormat> videoFormats;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Manager)
};
} // namespace transcode
