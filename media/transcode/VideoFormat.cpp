/*
 * Stores the name, extensions, entries and end-card length of a video format for derived classes
 * to read back, while its getAudioFormat and mux are placeholders that offer no format and build
 * nothing until a derived class overrides them.
 */
#include "media/transcode/VideoFormat.h"

namespace transcode
{
VideoFormat::VideoFormat(const juce::String& formatName, const juce::StringArray& extensionsWithDots)
    : name(formatName), extensions(extensionsWithDots)
{
}

VideoFormat::~VideoFormat() = default;

void VideoFormat::setEntries(const juce::Array<Entry>& newEntries) { entries = newEntries; }

void VideoFormat::setEndCardSeconds(int seconds) { endCardSeconds = seconds; }

juce::StringArray VideoFormat::getFileExtensions() const { return extensions; }

bool VideoFormat::canHandleFile(const juce::File& file) const
{
    return extensions.contains(file.getFileExtension(), false);
}

juce::AudioFormat* VideoFormat::getAudioFormat(Manager&) { return nullptr; }

bool VideoFormat::mux(const juce::File&, const juce::File&) { return false; }
} // namespace transcode
