/*
 * Answers a stream with a silent 44.1 kHz stereo reader; a local template supplies the format
 * fields, and only the length depends on the caller.
 */
#include "qorv/readers/ImageAudioFormat.h"

#include <cmath>

namespace qorv
{
const juce::String ImageAudioFormat::formatName("Image Audio format");

ImageAudioFormat::ImageAudioFormat() : juce::AudioFormat(formatName, juce::StringArray(".jpg", ".jpeg", ".png", ".bmp"))
{
}

ImageAudioFormat::~ImageAudioFormat() = default;

juce::AudioFormatReader* ImageAudioFormat::createReaderFor(juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    return createImageReader(stream, deleteStreamIfOpeningFails, defaultDurationSeconds);
}

// The stream is gone on return whatever the unnamed flag says, so callers must not use it again.
ImageAudioReader* ImageAudioFormat::createImageReader(juce::InputStream* stream, bool, double durationSeconds)
{
    // The image data is never read; the reader has no use for the stream.
    delete stream;
    // Rounding absorbs floating-point error: 0.03 s gives 1323 samples, not 1322.
    const auto n = (juce::int64) std::nearbyint(durationSeconds * 44100.0);
    DummyAudioFormatReader t;
    t.sampleRate = 44100.0;
    t.bitsPerSample = 16;
    t.numChannels = 2;
    t.usesFloatingPointData = false;
    t.readGranularity = 0;
    t.lengthInSamples = n;
    return new ImageAudioReader(t, 0, n, formatName);
}
} // namespace qorv
