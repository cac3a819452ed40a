#include "qorv/readers/TrimmedAudioFormats.h"

#include "qorv/readers/ReadableLength.h"
#include "qorv/readers/WavHeaderScreen.h"

#include <cstring>

namespace qorv
{
namespace
{
juce::uint32 trimmedBigEndian(const juce::uint8* p, int bytes)
{
    juce::uint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

/** Whether the framework's AIFF reader may parse the stream's chunks: it reads as many cues and
    comments as their chunks' counts say, past the chunks and the stream (a count of 65535 keeps it
    busy for seconds), and allocates what an instrument chunk's size says. Every chunk but the
    sound data must lie inside the stream and hold no more than maxTrimmedAiffMetadataBytes, and
    the cue and comment counts fit their chunks. The position is restored. */
bool aiffChunksAreSound(juce::InputStream& in)
{
    constexpr juce::int64 maxTrimmedAiffMetadataBytes = 16 * 1024 * 1024;
    const auto start = in.getPosition(), total = in.getTotalLength();
    const struct Restore
    {
        juce::InputStream& stream;
        juce::int64 position;
        ~Restore() { stream.setPosition(position); }
    } restore { in, start };
    juce::uint8 head[12];
    if (total < 0 || in.read(head, 12) != 12 || std::memcmp(head, "FORM", 4) != 0)
        return true; // not AIFF: the framework's reader refuses it at once
    for (juce::int64 position = start + 12; position + 8 <= total;)
    {
        juce::uint8 chunk[10] = {};
        if (!in.setPosition(position) || in.read(chunk, 10) < 8)
            return false;
        const auto length = (juce::int64) trimmedBigEndian(chunk + 4, 4);
        const auto body = position + 8;
        if (std::memcmp(chunk, "SSND", 4) != 0 && (length > total - body || length > maxTrimmedAiffMetadataBytes))
            return false;
        // A cue takes at least 8 bytes (its id, position and a name of no characters), a comment
        // 8 (its time, marker and length).
        if ((std::memcmp(chunk, "MARK", 4) == 0 || std::memcmp(chunk, "COMT", 4) == 0)
            && (length < 2 || (juce::int64) trimmedBigEndian(chunk + 8, 2) * 8 > length - 2))
            return false;
        position = body + length + (length & 1);
    }
    return true;
}
} // namespace

juce::AudioFormatReader* TrimmedAiffAudioFormat::createReaderFor(juce::InputStream* stream,
                                                                 bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return nullptr;
    if (!aiffChunksAreSound(*stream))
    {
        if (deleteStreamIfOpeningFails)
            delete stream;
        return nullptr;
    }
    const auto readable = ReadableLength::ofAiff(*stream);
    auto* reader = juce::AiffAudioFormat::createReaderFor(stream, deleteStreamIfOpeningFails);
    if (reader != nullptr)
        ReadableLength::trim(*reader, readable);
    return reader;
}

juce::MemoryMappedAudioFormatReader* TrimmedAiffAudioFormat::createMemoryMappedReader(const juce::File& file)
{
    return createMemoryMappedReader(file.createInputStream().release());
}

juce::MemoryMappedAudioFormatReader* TrimmedAiffAudioFormat::createMemoryMappedReader(juce::FileInputStream* stream)
{
    // The framework's version consumes the stream; so does this one.
    if (stream == nullptr)
        return nullptr;
    if (!stream->openedOk() || !aiffChunksAreSound(*stream))
    {
        delete stream;
        return nullptr;
    }
    const auto readable = ReadableLength::ofAiff(*stream);
    auto* reader = juce::AiffAudioFormat::createMemoryMappedReader(stream);
    if (reader != nullptr)
        ReadableLength::trim(*reader, readable);
    return reader;
}

juce::AudioFormatReader* TrimmedFlacAudioFormat::createReaderFor(juce::InputStream* stream,
                                                                 bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return nullptr;
    const auto readable = ReadableLength::ofFlac(*stream);
    auto* reader = juce::FlacAudioFormat::createReaderFor(stream, deleteStreamIfOpeningFails);
    if (reader != nullptr)
        ReadableLength::trim(*reader, readable);
    return reader;
}

bool OggVorbisFileFormat::canHandleFile(const juce::File& file)
{
    return juce::OggVorbisAudioFormat::canHandleFile(file) || file.hasFileExtension(".oga");
}

void registerSoundFileFormats(juce::AudioFormatManager& manager)
{
    manager.registerFormat(new ScreenedWavAudioFormat(), true);
    manager.registerFormat(new TrimmedAiffAudioFormat(), false);
    manager.registerFormat(new TrimmedFlacAudioFormat(), false);
    manager.registerFormat(new OggVorbisFileFormat(), false);
}
} // namespace qorv
