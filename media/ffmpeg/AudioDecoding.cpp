/*
 * Provides the steps between an open FFmpeg stream and 16-bit samples. openAudioDecoder gives a
 * reader its codec context; the frames decoded with it go through Int16FrameConverter, which
 * either points at the frame's own data or resamples into a buffer that it keeps between calls.
 * The other functions set a reader's fields before opening, decide whether the caller gets the
 * reader, and silence parts of a destination.
 */
#include "media/ffmpeg/AudioDecoding.h"

#include "media/ffmpeg/AvWrapper.h"

namespace ffmpegutils
{
void clearDecodingReaderFields(juce::AudioFormatReader& reader)
{
    // Tells JUCE that the int pointers given to readSamples really point at floats.
    reader.usesFloatingPointData = true;
    reader.bitsPerSample = 16;
    // A rate still at 0 after opening is how createReaderFor sees that opening stopped early.
    reader.sampleRate = 0;
    reader.numChannels = 0;
    reader.lengthInSamples = 0;
}

juce::AudioFormatReader* keepUsableReader(std::unique_ptr<juce::AudioFormatReader> reader, bool usable,
                                          bool deleteStreamIfOpeningFails)
{
    if (usable)
        return reader.release();
    // The base class deletes its input when destroyed, so the pointer is cleared to leave the
    // stream with the caller.
    if (!deleteStreamIfOpeningFails)
        reader->input = nullptr;
    return nullptr;
}

void clearFrames(float* const* dest, int numDestChannels, int offset, int count)
{
    if (count > 0)
        for (int c = 0; c < numDestChannels; ++c)
            if (dest[c] != nullptr)
                juce::FloatVectorOperations::clear(dest[c] + offset, count);
}

AVCodecContext* openAudioDecoder(const AVStream& stream, const AVCodec& codec)
{
    auto& av = AvWrapper::getInstance();
    AVCodecContext* context = av.allocCodecContext(&codec);
    if (context == nullptr)
        return nullptr;
    // With the time base the decoder can move time stamps past the padding it drops; the reader
    // places frames by those stamps.
    context->pkt_timebase = stream.time_base;
    // When either step fails, closeCodec frees the context and nulls the pointer, so the return
    // below answers null.
    if (av.parametersToContext(context, stream.codecpar) < 0 || av.openCodec(context, &codec) < 0)
        av.closeCodec(&context);
    return context;
}

Int16FrameConverter::Int16FrameConverter(int channelCount, int rate) : channels(channelCount), sampleRate(rate) {}

Int16FrameConverter::~Int16FrameConverter()
{
    swr_free(&resampler);
    av_channel_layout_uninit(&resamplerLayout);
}

int Int16FrameConverter::convert(const AVFrame& frame, const uint8_t*& samples)
{
    // Planar 16-bit samples are a different format value and go to the resampler, since their
    // data[0] holds one channel only.
    if (frame.format == AV_SAMPLE_FMT_S16 && frame.ch_layout.nb_channels == channels && frame.sample_rate == sampleRate)
    {
        samples = frame.data[0];
        return frame.nb_samples;
    }
    // A frame without a layout has the default layout of its channel count.
    AVChannelLayout inLayout {};
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&frame.ch_layout) == 0)
        av_channel_layout_default(&inLayout, frame.ch_layout.nb_channels);
    else
        av_channel_layout_copy(&inLayout, &frame.ch_layout);
    if (resampler == nullptr || av_channel_layout_compare(&inLayout, &resamplerLayout) != 0
        || resamplerFormat != frame.format || resamplerRate != frame.sample_rate)
    {
        swr_free(&resampler);
        AVChannelLayout outLayout {};
        av_channel_layout_default(&outLayout, channels);
        const bool made = swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, sampleRate, &inLayout,
                                              static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr)
                              >= 0
                          && swr_init(resampler) >= 0;
        // The old layout goes whether or not the new resampler was made. After a failure both are
        // empty, so the next call tries again.
        av_channel_layout_uninit(&resamplerLayout);
        if (!made)
        {
            swr_free(&resampler);
            av_channel_layout_uninit(&inLayout);
            return -1;
        }
        resamplerLayout = inLayout; // takes over the copy's storage
        resamplerFormat = frame.format;
        resamplerRate = frame.sample_rate;
    }
    else
    {
        av_channel_layout_uninit(&inLayout);
    }
    // An upper bound that counts what the resampler still holds; 1024 stereo frames take 1024 * 2
    // * 2 = 4096 bytes.
    const int outFrames = swr_get_out_samples(resampler, frame.nb_samples);
    const int outBytes = outFrames * channels * 2;
    if (outBytes > bufferBytes)
    {
        bufferBytes = outBytes;
        buffer.realloc(static_cast<size_t>(bufferBytes));
    }
    uint8_t* out = buffer.get();
    // extended_data rather than data, which has room for the planes of eight channels only.
    const int got =
        swr_convert(resampler, &out, outFrames, const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    if (got < 0)
        return -1;
    samples = buffer.get();
    return got;
}
} // namespace ffmpegutils
