#include "qorv/readers/MP3AudioFormatMPG123.h"

#include "qorv/readers/Mpg123MP3Reader.h"

namespace qorv
{
MP3AudioFormatMPG123::MP3AudioFormatMPG123() : juce::AudioFormat(Mpg123MP3Reader::formatName, ".mp3") {}

MP3AudioFormatMPG123::~MP3AudioFormatMPG123() = default;

juce::AudioFormatReader* MP3AudioFormatMPG123::createReaderFor(juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return nullptr;
    auto* reader = new Mpg123MP3Reader(stream);
    if (reader->sampleRate <= 0.0)
    {
        if (! deleteStreamIfOpeningFails)
            reader->releaseStream();
        delete reader;
        return nullptr;
    }
    return reader;
}
} // namespace qorv
