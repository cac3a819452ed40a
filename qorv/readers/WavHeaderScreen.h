#pragma once

#include "foundation/core/ResultOr.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>

namespace qorv
{
/** Checks a RIFF/WAVE (or RF64) header before JUCE's WAV reader parses it. That parser trusts
    chunk sizes, channel counts and channel masks, and hostile values lead it into undefined
    behaviour, huge allocations or endless loops; a header refused here is never shown to it.
    Accepted: PCM (8, 16, 24, 32 bits), 32-bit float and their extensible forms, 1 to maxChannels
    channels, 1 to maxSampleRate Hz, every chunk inside the stream but the sound data: a data chunk
    that claims more than the stream holds (a file cut short, or left by a streaming writer with
    the size 0xFFFFFFFF) is read for the frames actually there, as the readers here give them. */
class WavHeaderScreen
{
public:
    static constexpr int maxChannels = 64;
    static constexpr uint32_t maxSampleRate = 768000;
    /** JUCE reads metadata chunks into memory whole. */
    static constexpr juce::int64 maxMetadataChunkBytes = 16 * 1024 * 1024;
    /** The speaker positions a WAVE_FORMAT_EXTENSIBLE mask defines (front left to top back right). */
    static constexpr uint32_t mappableChannelMask = 0x3ffff;

    /** Walks the header from the stream's current position, which is restored afterwards.
        Ok when JUCE's WAV reader may parse it; otherwise the reason. The stream must know its length. */
    static juce::Result check(juce::InputStream& stream);
    /** check, and the bytes of sound the last data chunk holds within the stream (its claimed size
        when the stream holds it all). */
    static juce::Result screen(juce::InputStream& stream, juce::int64& presentDataBytes);
    /** Lowers the reader's length to the whole frames of the present bytes. */
    static void trimToPresentFrames(juce::AudioFormatReader& reader, juce::int64 presentDataBytes);

    /** A JUCE WAV reader for the stream when its header passes the check, else null; the stream is
        then deleted when deleteStreamIfOpeningFails, and otherwise left at its old position. */
    static juce::AudioFormatReader* createReaderFor(juce::InputStream* stream, bool deleteStreamIfOpeningFails);

private:
    WavHeaderScreen() = delete;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WavHeaderScreen)
};

/** JUCE's WAV format with every reader it opens screened by WavHeaderScreen first: the WAV format
    to put in a format list that opens files from outside. */
class ScreenedWavAudioFormat : public juce::WavAudioFormat
{
public:
    ScreenedWavAudioFormat() = default;

    juce::AudioFormatReader* createReaderFor(juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;
    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader(const juce::File& file) override;
    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader(juce::FileInputStream* stream) override;

    /** createReaderFor with the reason when the stream gives no reader (the screen's, or the WAV
        parser's refusal). Not logged: while formats are tried in turn, a refusal is the ordinary
        answer of all but one. */
    core::ResultOr<std::unique_ptr<juce::AudioFormatReader>> tryCreateReaderFor(juce::InputStream* stream,
                                                                                bool deleteStreamIfOpeningFails);
    /** createMemoryMappedReader (the stream is consumed either way) with the reason. */
    core::ResultOr<std::unique_ptr<juce::MemoryMappedAudioFormatReader>>
    tryCreateMemoryMappedReader(juce::FileInputStream* stream);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ScreenedWavAudioFormat)
};
} // namespace qorv
