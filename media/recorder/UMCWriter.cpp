/*
 * Turns blocks of float samples into MP3 or AAC bytes on an output stream, behind JUCE's audio
 * format interfaces. The format class creates a writer, whose constructor picks one of two
 * encoders by comparing the format name. Each write passes through to that encoder, which collects
 * or converts the samples and puts finished frames on the stream. Both encoders hold samples back
 * between calls, so the file is complete only once the writer's destructor has called finish,
 * while the stream still exists.
 */
#include "media/recorder/UMCWriter.h"

#include "dsp/qdp/VectorOps.h"
#include "media/ffmpeg/AvWrapper.h"
#include "media/ffmpeg/JuceAvio.h"

#include <lame/lame.h>

#include <cstdint>
#include <vector>

namespace media
{
/** One codec and container behind the writer. */
class UMCWriter::Encoder
{
public:
    virtual ~Encoder() = default;
    // encode and finish use the codec objects without checking them, so they may be called only
    // while this is true.
    virtual bool isUsable() const = 0;
    /** numFrames frames of the first numChannels float channels. */
    virtual bool encode(const float* const* channels, int numFrames) = 0;
    /** Drains the encoder and completes the container. */
    virtual void finish() = 0;
};

namespace
{
/** LAME writing a plain MPEG audio stream; the LAME tag frame goes over the first frame at the end,
    so decoders know the encoder's delay and padding and give back exactly the frames written. */
class UmcLameEncoder final : public UMCWriter::Encoder
{
public:
    // The stream's position is kept because the tag frame is written back there at the end; the
    // stream need not start at 0.
    UmcLameEncoder(juce::OutputStream& destination, int numChannels, int bitRate, double sampleRate)
        : stream(destination), channels(juce::jlimit(1, 2, numChannels)), start(destination.getPosition())
    {
        lame = lame_init();
        if (lame == nullptr)
            return;
        lame_set_num_channels(lame, channels);
        lame_set_in_samplerate(lame, juce::roundToInt(sampleRate));
        lame_set_out_samplerate(lame, juce::roundToInt(sampleRate));
        // LAME takes kilobits per second: 128000 becomes 128.
        lame_set_brate(lame, bitRate / 1000);
        lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
        // Makes LAME put out a placeholder frame first. Without it, the tag written in finish
        // would land on real audio.
        lame_set_bWriteVbrTag(lame, 1);
        if (lame_init_params(lame) < 0)
        {
            // Closed and nulled here, so isUsable turns false and the destructor does not close it
            // a second time.
            lame_close(lame);
            lame = nullptr;
        }
    }

    ~UmcLameEncoder() override
    {
        if (lame != nullptr)
            lame_close(lame);
    }

    bool isUsable() const override { return lame != nullptr; }

    bool encode(const float* const* input, int numFrames) override
    {
        // Input channels past the second are dropped, and a mono encoder never looks at input[1].
        const float* list[3] = { input[0], channels > 1 ? input[1] : nullptr, nullptr };
        pcm.resize((size_t) numFrames * (size_t) channels);
        qdp::interleaveFloatToInt16(pcm.data(), list, channels, (uint64_t) numFrames);
        // LAME's worst case for one call: 1.25 bytes per sample plus 7200. For 1024 frames that is
        // 1280 + 7200 = 8480 bytes.
        encoded.resize((size_t) numFrames * 5 / 4 + 7200);
        // The interleaved call expects left and right pairs, so mono has to go through the call
        // with separate channels.
        const int bytes =
            channels == 1
                ? lame_encode_buffer(lame, pcm.data(), nullptr, numFrames, encoded.data(), (int) encoded.size())
                : lame_encode_buffer_interleaved(lame, pcm.data(), numFrames, encoded.data(), (int) encoded.size());
        // Zero bytes is a success: LAME keeps samples until it can complete a frame. Only a
        // negative count or a failed stream write is an error.
        return bytes >= 0 && (bytes == 0 || stream.write(encoded.data(), (size_t) bytes));
    }

    void finish() override
    {
        encoded.resize(7200);
        const int bytes = lame_encode_flush(lame, encoded.data(), (int) encoded.size());
        if (bytes > 0)
            stream.write(encoded.data(), (size_t) bytes);
        unsigned char tag[2880];
        // When the buffer is too small, LAME returns the size it needs and copies nothing, hence
        // the upper bound in the check below. Zero means there is no tag to write.
        const size_t tagBytes = lame_get_lametag_frame(lame, tag, sizeof(tag));
        if (tagBytes > 0 && tagBytes <= sizeof(tag))
        {
            // The tag goes in last, since its contents depend on the whole encoded stream. If the
            // stream cannot seek back, the tag is skipped and the audio stays as written;
            // otherwise the position returns to the end.
            const auto end = stream.getPosition();
            if (stream.setPosition(start))
                stream.write(tag, tagBytes);
            stream.setPosition(end);
        }
    }

private:
    juce::OutputStream& stream;
    const int channels;
    const juce::int64 start;
    lame_global_flags* lame = nullptr;
    std::vector<int16_t> pcm;
    std::vector<unsigned char> encoded;
};

/** FFmpeg's AAC encoder and MP4 muxer writing through an AVIO onto the writer's stream. */
class UmcAacEncoder final : public UMCWriter::Encoder
{
public:
    UmcAacEncoder(juce::OutputStream& destination, int numChannels, int bitRate, double sampleRate)
        : avio(destination), channels(juce::jlimit(1, 2, numChannels))
    {
        // open can stop part-way; the pointers it has not reached keep their null initial values,
        // and usable stays false.
        usable = open(bitRate, sampleRate);
    }

    ~UmcAacEncoder() override
    {
        auto& av = ffmpegutils::AvWrapper::getInstance();
        av.freePacket(&packet);
        av.freeFrame(&frame);
        av.closeCodec(&codec);
        if (format != nullptr)
        {
            // The AVIO belongs to the avio member, so it is detached before the context that
            // borrowed it is freed.
            format->pb = nullptr;
            av.freeOutputContext(format);
        }
    }

    bool isUsable() const override { return usable; }

    bool encode(const float* const* input, int numFrames) override
    {
        for (int done = 0; done < numFrames;)
        {
            // frame->nb_samples doubles as the fill level, so blocks of any size are cut into
            // codec frames. With a frame size of 1024 and 600 samples waiting, a block of 1000
            // first adds 424, which sends the frame, and then leaves 576 waiting.
            const int n = juce::jmin(numFrames - done, codec->frame_size - frame->nb_samples);
            for (int ch = 0; ch < channels; ++ch)
            {
                auto* dest = reinterpret_cast<float*>(frame->data[ch]) + frame->nb_samples;
                juce::FloatVectorOperations::clip(dest, input[ch] + done, -1.0f, 1.0f, n);
            }
            frame->nb_samples += n;
            done += n;
            if (frame->nb_samples == codec->frame_size && !sendFrame())
                return false;
        }
        return true;
    }

    void finish() override
    {
        // The last frame may be shorter than the codec's frame size and goes out with its real
        // sample count.
        if (frame->nb_samples > 0)
            sendFrame();
        // A null frame tells the encoder that the input has ended, and send then collects the
        // packets it still holds. This must come before the trailer, which closes the MP4 index
        // over the packets written so far.
        send(nullptr);
        av_write_trailer(format);
        avio.flush();
    }

private:
    bool open(int bitRate, double sampleRate)
    {
        auto& av = ffmpegutils::AvWrapper::getInstance();
        const AVCodec* encoder = av.findEncoder(AV_CODEC_ID_AAC);
        if (encoder == nullptr || avio.get() == nullptr
            || avformat_alloc_output_context2(&format, nullptr, "mp4", nullptr) < 0)
            return false;
        format->pb = avio.get();
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        codec = av.allocCodecContext(encoder);
        if (codec == nullptr)
            return false;
        codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        codec->sample_rate = juce::roundToInt(sampleRate);
        codec->bit_rate = bitRate;
        codec->profile = FF_PROFILE_AAC_LOW;
        // One tick per sample, so timestamps are plain sample counts.
        codec->time_base = { 1, codec->sample_rate };
        av_channel_layout_default(&codec->ch_layout, channels);
        // MP4 keeps the codec configuration in its header instead of in the packets. The flag has
        // to be set before the codec is opened to have an effect.
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (av.openCodec(codec, encoder) < 0)
            return false;
        stream = av.newStream(format, nullptr);
        // Copied only after opening, when the codec context holds the configuration data that the
        // header needs.
        if (stream == nullptr || av.parametersFromContext(stream->codecpar, codec) < 0)
            return false;
        // Only a request: the muxer may settle on another time base while writing the header,
        // which is why send rescales each packet.
        stream->time_base = codec->time_base;
        if (avformat_write_header(format, nullptr) < 0)
            return false;
        frame = av.allocFrame();
        packet = av.allocPacket();
        if (frame == nullptr || packet == nullptr)
            return false;
        frame->format = codec->sample_fmt;
        // The buffers are allocated for a full codec frame; the count then drops to 0 to mark the
        // frame as empty.
        frame->nb_samples = codec->frame_size;
        frame->sample_rate = codec->sample_rate;
        if (av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout) < 0 || av_frame_get_buffer(frame, 0) < 0)
            return false;
        frame->nb_samples = 0;
        return true;
    }

    bool sendFrame()
    {
        // The timestamp is the position of the frame's first sample: full frames of 1024 get 0,
        // 1024, 2048 and so on.
        frame->pts = nextPts;
        nextPts += frame->nb_samples;
        const bool sent = send(frame);
        // The encoder may keep a reference to the buffers: make them writable again.
        if (av_frame_make_writable(frame) < 0)
            return false;
        frame->nb_samples = 0;
        return sent;
    }

    // Hands over one frame, or null to drain, then writes out every packet that is ready. One
    // frame may yield no packet or several, so the loop ends only when the encoder wants more
    // input or has reached its end; both count as success.
    bool send(const AVFrame* input)
    {
        auto& av = ffmpegutils::AvWrapper::getInstance();
        if (av.sendFrame(codec, input) < 0)
            return false;
        for (;;)
        {
            const int received = av.receivePacket(codec, packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return true;
            if (received < 0)
                return false;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av.interleavedWriteFrame(format, packet) < 0)
                return false;
        }
    }

    ffmpegutils::OutputStreamAvio avio;
    const int channels;
    bool usable = false;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int64_t nextPts = 0;
};
} // namespace

UMCWriter::UMCWriter(const juce::String& name, juce::OutputStream* stream, int numChannels, int bitsPerSample,
                     int bitRate, double rate)
    : juce::AudioFormatWriter(stream, name, rate, (unsigned int) numChannels, (unsigned int) bitsPerSample)
{
    // Makes the base class deliver float samples, although write's signature carries them as int
    // pointers.
    usesFloatingPointData = true;
    // The encoder stays null here, which isUsable reports as false.
    if (stream == nullptr || numChannels <= 0)
        return;
    if (name == MP3WriterUMCAudioFormat::formatName)
        encoder = std::make_unique<UmcLameEncoder>(*stream, numChannels, bitRate, rate);
    else
        encoder = std::make_unique<UmcAacEncoder>(*stream, numChannels, bitRate, rate);
}

UMCWriter::~UMCWriter()
{
    // Runs before the base class destructor deletes the stream, which finish still writes to.
    if (isUsable())
        encoder->finish();
    encoder.reset();
}

bool UMCWriter::isUsable() const noexcept { return encoder != nullptr && encoder->isUsable(); }

bool UMCWriter::write(const int** samples, int numFrames)
{
    if (!isUsable())
        return false;
    // An empty block succeeds without reaching the encoder.
    if (numFrames <= 0)
        return true;
    // The pointers really address floats, as announced by usesFloatingPointData, so only their
    // type is changed back.
    return encoder->encode(reinterpret_cast<const float* const*>(samples), numFrames);
}

int bitRateOfQualityOption(const juce::StringArray& options, int index)
{
    if (index < 0 || index >= options.size())
        return 0;
    // "128 kbps" gives the digits "128" and so 128000.
    return options[index].initialSectionContainingOnly("0123456789").getIntValue() * 1000;
}

UMCWriterAudioFormat::UMCWriterAudioFormat(const char* name, const juce::StringArray& extensions)
    : juce::AudioFormat(name, extensions)
{
}

juce::AudioFormatReader* UMCWriterAudioFormat::createReaderFor(juce::InputStream* stream,
                                                               bool deleteStreamIfOpeningFails)
{
    if (deleteStreamIfOpeningFails)
        delete stream;
    return nullptr;
}

juce::AudioFormatWriter* UMCWriterAudioFormat::createWriterFor(juce::OutputStream* stream, double sampleRate,
                                                               unsigned int numChannels, int bitsPerSample,
                                                               const juce::StringPairArray&, int qualityOptionIndex)
{
    if (stream == nullptr)
        return nullptr;
    // From here on the writer owns the stream. It is returned even if its encoder could not be set
    // up, so a non-null result does not mean that writes will succeed.
    return new UMCWriter(getFormatName(), stream, (int) numChannels, bitsPerSample,
                         bitRateOfQualityOption(getQualityOptions(), qualityOptionIndex), sampleRate);
}
} // namespace media
