#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

namespace transcode
{
class Manager;

/** A video container that the transcoder can build from an audio file (the base does nothing). */
class VideoFormat
{
public:
    /** One section of a recording shown in the video: two lines of text and a picture. */
    struct Entry
    {
        juce::String firstLine;
        juce::String secondLine;
        int timeInMs = 0;
        juce::Image picture;
    };

    VideoFormat(const juce::String& name, const juce::StringArray& extensionsWithDots);
    virtual ~VideoFormat();

    virtual void setEntries(const juce::Array<Entry>& newEntries);
    virtual void setEndCardSeconds(int seconds);
    virtual juce::StringArray getFileExtensions() const;
    /** True when the file's extension (with its dot) is in the list; case-sensitive. */
    virtual bool canHandleFile(const juce::File& file) const;
    /** The output audio format of the manager in which the video wants its audio; null here. */
    virtual juce::AudioFormat* getAudioFormat(Manager& manager);
    /** Builds outputFile from audioFile; false here. */
    virtual bool mux(const juce::File& audioFile, const juce::File& outputFile);

    const juce::String& getFormatName() const noexcept { return name; }
    const juce::Array<Entry>& getEntries() const noexcept { return entries; }
    int getEndCardSeconds() const noexcept { return endCardSeconds; }

private:
    juce::String name;
    juce::StringArray extensions;
    juce::Array<Entry> entries;
    int endCardSeconds = 10;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VideoFormat)
};
} // namespace transcode
