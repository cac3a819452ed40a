#pragma once

#include "media/ffmpeg/FfmpegHeaders.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace ffmpegutils
{
/** Sets the fields of a decoding reader before it opens: float samples of 16-bit origin, no rate,
    channels or length yet. */
void clearDecodingReaderFields(juce::AudioFormatReader& reader);

/** What a format's createReaderFor answers: the reader when usable; otherwise null, the reader
    deleted, its stream first handed back to the caller unless deleteStreamIfOpeningFails. */
juce::AudioFormatReader* keepUsableReader(std::unique_ptr<juce::AudioFormatReader> reader, bool usable,
                                          bool deleteStreamIfOpeningFails);

/** Zeros count frames from offset in each destination channel that is not null. */
void clearFrames(float* const* dest, int numDestChannels, int offset, int count);

/** A decoder context for the stream, opened with its parameters and time base; null on failure. */
AVCodecContext* openAudioDecoder(const AVStream& stream, const AVCodec& codec);

/** Turns decoded audio frames into interleaved 16-bit samples of a fixed channel count and rate:
    frames already in that form are used as they are, others go through a resampler (made on
    first need and again when the frames' layout changes), which also mixes more channels down. */
class Int16FrameConverter
{
public:
    Int16FrameConverter(int channels, int sampleRate);
    ~Int16FrameConverter();

    /** Points samples at the frame's interleaved samples (the frame's own or the converter's,
        valid until the next call or until the frame is unreferenced); their frame count, or -1. */
    int convert(const AVFrame& frame, const uint8_t*& samples);

private:
    const int channels;
    const int sampleRate;
    SwrContext* resampler = nullptr;
    AVChannelLayout resamplerLayout {};
    int resamplerFormat = -1;
    int resamplerRate = 0;
    juce::HeapBlock<uint8_t> buffer;
    int bufferBytes = 0;

    JUCE_DECLARE_NON_COPYABLE(Int16FrameConverter)
};
} // namespace ffmpegutils
