/*
 * Wraps a stream in an mpg123 reader and keeps it only when opening succeeded; createReaderFor is
 * the same attempt with the failure reason dropped.
 */
#include "qorv/readers/MP3AudioFormatMPG123.h"

#include "qorv/readers/Mpg123MP3Reader.h"

namespace qorv
{
MP3AudioFormatMPG123::MP3AudioFormatMPG123() : juce::AudioFormat(Mpg123MP3Reader::formatName, ".mp3") {}

MP3AudioFormatMPG123::~MP3AudioFormatMPG123() = default;

juce::AudioFormatReader* MP3AudioFormatMPG123::createReaderFor(juce::InputStream* stream,
                                                               bool deleteStreamIfOpeningFails)
{
    return tryCreateReaderFor(stream, deleteStreamIfOpeningFails).takeValue().release();
}

core::ResultOr<std::unique_ptr<juce::AudioFormatReader>>
MP3AudioFormatMPG123::tryCreateReaderFor(juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return juce::Result::fail("No stream to read as MP3");
    auto reader = std::make_unique<Mpg123MP3Reader>(stream);
    // The reader's constructor reports failure only through a sample rate left at 0.
    if (reader->sampleRate <= 0.0)
    {
        // Built before anything is released: the reader deletes the stream when this scope ends,
        // unless releaseStream hands it back first.
        const auto reason = "Cannot read " + describeStream(stream) + " as MP3: " + reader->getLastDiagnostic();
        if (!deleteStreamIfOpeningFails)
            reader->releaseStream();
        return juce::Result::fail(reason);
    }
    return std::unique_ptr<juce::AudioFormatReader>(std::move(reader));
}
} // namespace qorv
