/*
 * Turns a series of BGRA pictures into a video file through FFmpeg. open builds container, stream,
 * codec, frame and file in turn and writes the header; encodeFrame converts a picture, hands it to
 * the codec and writes the packets that are ready; close drains the codec and writes the trailer.
 * The FFmpeg objects sit in output and are shared by these steps. headerWritten marks the usable
 * state: encodeFrame refuses to work without it, and close writes a trailer only when it is set.
 */
#include "media/transcode/VideoEncoderQdVideo.h"

#include "media/ffmpeg/AvWrapper.h"

extern "C"
{
#include <libavutil/pixdesc.h>
}

#include <cstdio>
#include <cstring>

namespace transcode
{
namespace
{
constexpr AVRational encoderTimeBase { 1, 1000 }; // time stamps are milliseconds

void encoderReport(const char* message) { std::fputs(message, stderr); }

// These containers keep the codec's setup data once in the file's header instead of repeating it
// in the key frames. The test compares the whole FFmpeg short name, so a list of aliases in one
// name would not match.
bool encoderWantsGlobalHeader(const AVOutputFormat& format)
{
    for (const char* name : { "mp4", "mov", "3gp", "webm" })
        if (std::strcmp(format.name, name) == 0)
            return true;
    return false;
}

/** The codec settings of the video stream; fields FFmpeg no longer has go as encoder options. */
void encoderApplyCodecSettings(AVCodecContext& codec, AVDictionary** options)
{
    switch (codec.codec_id)
    {
        // MPEG-1 and MPEG-2 video know a few frame rates only and refuse the millisecond time base
        // (1000 frames a second) unless allowed to leave the standard; the container's time stamps
        // still place every picture.
        case AV_CODEC_ID_MPEG1VIDEO:
            codec.bit_rate = 2891000;
            codec.gop_size = 12;
            codec.mb_decision = 2;
            codec.strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
            break;
        case AV_CODEC_ID_MPEG2VIDEO:
            codec.bit_rate = 2891000;
            codec.gop_size = 12;
            codec.max_b_frames = 2;
            codec.strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
            break;
        // Settings passed through the dictionary are looked up by name when the codec is opened; a
        // name the chosen encoder doesn't know stays in the dictionary and does not fail the
        // opening.
        case AV_CODEC_ID_H264:
            av_dict_set(options, "coder", "cabac", 0);
            codec.flags |= AV_CODEC_FLAG_LOOP_FILTER;
            codec.me_cmp |= 1;
            av_dict_set(options, "motion-est", "hex", 0);
            codec.me_subpel_quality = 7;
            codec.me_range = 16;
            codec.gop_size = 250;
            codec.keyint_min = 25;
            codec.refs = 3;
            av_dict_set(options, "sc_threshold", "40", 0);
            codec.i_quant_factor = 0.71f;
            av_dict_set(options, "b_strategy", "1", 0);
            codec.qcompress = 0.6f;
            codec.qmin = 10;
            codec.qmax = 51;
            codec.max_qdiff = 4;
            codec.max_b_frames = 3;
            codec.trellis = 1;
            codec.flags2 |= AV_CODEC_FLAG2_FAST;
            break;
        default: break;
    }
}
} // namespace

VideoEncoderQdVideo::VideoEncoderQdVideo() = default;

// Finishes a file that is still open, so its trailer gets written; during destruction the call
// reaches this class's close, not an override.
VideoEncoderQdVideo::~VideoEncoderQdVideo() { close(); }

int VideoEncoderQdVideo::getCodedWidth() const noexcept { return output.codec != nullptr ? output.codec->width : 0; }

int VideoEncoderQdVideo::getCodedHeight() const noexcept { return output.codec != nullptr ? output.codec->height : 0; }

bool VideoEncoderQdVideo::open(const juce::String& path, int width, int height)
{
    // Completes any earlier file first, so one object can write several files in succession.
    close();
    auto& av = ffmpegutils::AvWrapper::getInstance();
    const auto* containerFormat = av_guess_format(nullptr, path.toRawUTF8(), nullptr);
    if (containerFormat == nullptr)
    {
        encoderReport("Could not find suitable output format\n");
        return false;
    }
    output.format = avformat_alloc_context();
    if (output.format == nullptr)
    {
        encoderReport("Memory error\n");
        return false;
    }
    output.format->oformat = containerFormat;
    // The format context owns its url and frees it with av_free, hence a copy from FFmpeg's
    // allocator.
    output.format->url = av_strdup(path.toRawUTF8());

    // WebM is written as VP8, its codec when this encoder was made (FFmpeg now prefers VP9).
    const auto videoCodec =
        std::strcmp(containerFormat->name, "webm") == 0 ? AV_CODEC_ID_VP8 : containerFormat->video_codec;
    // A container without a default video codec could take no frame: such an encoder does not open.
    if (videoCodec == AV_CODEC_ID_NONE)
    {
        release();
        return false;
    }

    output.stream = av.newStream(output.format, nullptr);
    if (output.stream == nullptr)
    {
        encoderReport("Could not alloc stream\n");
        release();
        return false;
    }
    av_dict_set(&output.format->metadata, "encoder", "BrenNock Video avFormatContext", 0);

    const AVCodec* codec = av.findEncoder(videoCodec);
    if (codec == nullptr || (output.codec = av.allocCodecContext(codec)) == nullptr)
    {
        encoderReport("codec not found\n");
        release();
        return false;
    }
    auto& context = *output.codec;
    context.codec_type = AVMEDIA_TYPE_VIDEO;
    context.codec_id = videoCodec;
    // The size is aligned to the 4:2:0 chroma block, then each side made even. FFmpeg's codec
    // alignment would pad to whole macroblock rows (1080 lines become 1088), padding that would
    // then show in the picture.
    context.pix_fmt = AV_PIX_FMT_YUV420P;
    const auto* pixelFormat = av_pix_fmt_desc_get(context.pix_fmt);
    const int alignX = 1 << pixelFormat->log2_chroma_w;
    const int alignY = 1 << pixelFormat->log2_chroma_h;
    // Rounds up to a multiple of the chroma block, which is 2 x 2 here: a width of 1921 gives
    // (1921 + 1) / 2 * 2 = 1922, while 1080 lines stay 1080.
    const int codedWidth = (width + alignX - 1) / alignX * alignX;
    const int codedHeight = (height + alignY - 1) / alignY * alignY;
    context.width = codedWidth + (codedWidth & 1);
    context.height = codedHeight + (codedHeight & 1);
    context.time_base = encoderTimeBase;
    AVDictionary* options = nullptr;
    encoderApplyCodecSettings(context, &options);
    // The flag has to be set before the codec is opened, since that is when the encoder produces
    // its setup data.
    if (encoderWantsGlobalHeader(*containerFormat))
        context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_dict_set(&output.stream->metadata, "encoder", "BrenNock Video newStream", 0);

    av_dict_set(&options, "quality", "realtime", 0); // the VP8 encoder's fastest deadline
    const int opened = av.openCodec(output.codec, codec, &options);
    av_dict_free(&options);
    if (opened < 0)
    {
        encoderReport("could not open codec\n");
        release();
        return false;
    }
    av_dict_set(&output.format->metadata, "encoder", "BrenNock Video", 0);
    // Copied only after opening, because the opened codec holds the final parameters, including
    // the setup data the header needs.
    av.parametersFromContext(output.stream->codecpar, output.codec);
    // This is a request: avformat_write_header may replace it with a time base that suits the
    // container.
    output.stream->time_base = context.time_base;

    output.frame = av.allocFrame();
    if (output.frame != nullptr)
    {
        // av_frame_get_buffer works out the plane sizes from these three fields, so they come
        // before it.
        output.frame->format = context.pix_fmt;
        output.frame->width = context.width;
        output.frame->height = context.height;
    }
    output.packet = av.allocPacket();
    if (output.frame == nullptr || output.packet == nullptr || av_frame_get_buffer(output.frame, 0) < 0)
    {
        encoderReport("Could not allocate avPicture\n");
        release();
        return false;
    }

    if (!output.openFile(path))
    {
        std::fprintf(stderr, "Could not open '%s'\n", path.toRawUTF8());
        release();
        return false;
    }
    output.stream->start_time = 0;
    if (avformat_write_header(output.format, nullptr) < 0)
    {
        release();
        return false;
    }
    // From here on close must write a trailer; FFmpeg permits that only after the header
    // succeeded, so the failures above leave the flag false.
    headerWritten = true;
    openedAt = juce::Time::getCurrentTime();
    return true;
}

bool VideoEncoderQdVideo::encodeFrame(const uint8_t* pixels, int width, int height, juce::int64 timeInMs,
                                      int frameIndex)
{
    // The flag also guarantees that the codec, frame and packet used below exist.
    if (!headerWritten || pixels == nullptr || width <= 0 || height <= 0)
        return false;
    auto& av = ffmpegutils::AvWrapper::getInstance();
    if (scaler == nullptr)
    {
        scaler = av.getScaler(width, height, AV_PIX_FMT_BGRA, output.codec->width, output.codec->height,
                              AV_PIX_FMT_YUV420P, SWS_BILINEAR);
        scalerSourceWidth = width;
        scalerSourceHeight = height;
    }
    // The scaler is made once, for the first frame's size.
    if (scaler == nullptr || width != scalerSourceWidth || height != scalerSourceHeight)
        return false;
    // The encoder may still hold the last picture's buffer.
    if (av_frame_make_writable(output.frame) < 0)
        return false;

    const uint8_t* const sourcePlanes[1] = { pixels };
    // Rows are tightly packed at four bytes a pixel, so 1920 pixels make a stride of 7680 bytes.
    const int sourceStrides[1] = { width * 4 };
    av.scale(scaler, sourcePlanes, sourceStrides, 0, height, output.frame->data, output.frame->linesize);
    // With the 1/1000 time base a value of 40 means 0.04 seconds. Callers must pass increasing
    // times.
    output.frame->pts = timeInMs; // in the codec's time base

    if (av.sendFrame(output.codec, output.frame) < 0)
    {
        encoderReport("error encoding frame\n");
        return false;
    }
    // One picture may yield no packet yet, or several, because the encoder can hold pictures back
    // to reorder them.
    if (!writeAvailablePackets())
        return false;
    lastFrameIndex = frameIndex;
    return true;
}

// Both kinds of failure give false, but only an encoder failure is reported here.
bool VideoEncoderQdVideo::writeAvailablePackets()
{
    const auto written = output.writeReadyPackets();
    if (written == EncodedOutput::Written::encoderFailed)
        encoderReport("error encoding frame\n");
    return written == EncodedOutput::Written::ok;
}

bool VideoEncoderQdVideo::close()
{
    if (output.format == nullptr)
        return false;
    bool ok = true;
    // A null frame puts the encoder into draining mode, after which it accepts no more pictures;
    // this is why flushing belongs to close alone.
    if (headerWritten)
    {
        // Pictures the encoder still holds come out before the trailer.
        ok = ffmpegutils::AvWrapper::getInstance().sendFrame(output.codec, nullptr) >= 0 && writeAvailablePackets();
        output.stream->nb_frames = lastFrameIndex;
        // The trailer call stands left of the && so that it runs even when flushing failed; the
        // earlier failure still makes the result false.
        ok = av_write_trailer(output.format) >= 0 && ok;
    }
    release();
    return ok;
}

// Serves both close and the failing steps of open, so it must cope with a half-built state. The
// scaler's source size needs no reset, as encodeFrame sets it again whenever it makes a new
// scaler.
void VideoEncoderQdVideo::release()
{
    if (scaler != nullptr)
        ffmpegutils::AvWrapper::getInstance().freeScaler(scaler);
    scaler = nullptr;
    output.release();
    headerWritten = false;
    lastFrameIndex = 0;
}
} // namespace transcode
