#include "qorv/readers/TrimmedAudioFormats.h"

#include "qorv/readers/ReadableLength.h"
#include "qorv/readers/WavHeaderScreen.h"

namespace qorv
{
juce::AudioFormatReader* TrimmedAiffAudioFormat::createReaderFor(juce::InputStream* stream,
                                                                 bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return nullptr;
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
    const auto readable = stream->openedOk() ? ReadableLength::ofAiff(*stream) : -1;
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
