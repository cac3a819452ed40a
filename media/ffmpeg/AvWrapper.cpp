/*
 * Forwards each operation to one FFmpeg function and hands its result back unchanged, so callers
 * check errors themselves. What the methods add is locking, in three groups: the process-wide lock
 * followed by the wrapper's own, the own lock alone, or none. There is one own lock for all
 * contexts, so readers on different files take turns in the second group. Creating the instance
 * also sets FFmpeg's allocation limit for the whole process.
 */
#include "media/ffmpeg/AvWrapper.h"

#include "foundation/realtime/SharedInstance.h"

namespace ffmpegutils
{
using AvWrapperHolder = realtime::SharedInstance<AvWrapper>;

AvWrapper& AvWrapper::getInstance()
{
    // The lambda stands inside a member function and so may call the private constructor.
    auto* wrapper = AvWrapperHolder::get([] { return new AvWrapper(); });
    jassert(wrapper != nullptr); // the constructor never asks for its own instance
    return *wrapper;
}

// Static and independent of the instance, so a reader can take this lock before it first asks for
// the wrapper.
juce::CriticalSection& AvWrapper::getFfmpegLock()
{
    // Never destroyed: readers may close their inputs during static destruction.
    static auto* ffmpegLock = new juce::CriticalSection();
    return *ffmpegLock;
}

// The limit is 128 << 20 = 134217728 bytes. It is a global of FFmpeg: a larger request fails with
// null from then on, also through AvWrapper::malloc, while FFmpeg calls made before the wrapper
// exists are not yet bound by it.
AvWrapper::AvWrapper()
{
    // FFmpeg registers its formats and codecs itself since the 4.0 generation; the constructor
    // only takes the lock that registration used to need, so that creation stays serialised.
    const juce::ScopedLock sl(lock);
    // A damaged file's tables can ask for gigabytes in one block (an MP4 of 1 KB for 800 MB, one
    // of 5 KB for 256 MB of chunk offsets): no frame, packet or index of a file the program reads
    // comes near this.
    av_max_alloc(maximumFfmpegAllocation);
}

// JUCE deletes the object at shutdown directly, not through the holder, so the holder has to be
// told.
AvWrapper::~AvWrapper() { AvWrapperHolder::forget(this); }

// The order of the two locks is the same wherever both are taken. If one method reversed it, a
// thread holding the own lock could wait for the global one while another waited the other way
// round, and neither would go on.
int AvWrapper::openInput(AVFormatContext** context, const char* url, const AVInputFormat* format,
                         AVDictionary** options)
{
    const juce::ScopedLock global(getFfmpegLock());
    const juce::ScopedLock sl(lock);
    return avformat_open_input(context, url, format, options);
}

// Reads and may decode packets to fill in missing parameters. With a custom input, the stream's
// read callback runs inside this call, while both locks are held.
int AvWrapper::findStreamInfo(AVFormatContext* context, AVDictionary** options)
{
    const juce::ScopedLock global(getFfmpegLock());
    const juce::ScopedLock sl(lock);
    return avformat_find_stream_info(context, options);
}

// The new stream belongs to the context and is freed with it.
AVStream* AvWrapper::newStream(AVFormatContext* context, const AVCodec* codec)
{
    const juce::ScopedLock global(getFfmpegLock());
    const juce::ScopedLock sl(lock);
    return avformat_new_stream(context, codec);
}

int AvWrapper::openCodec(AVCodecContext* context, const AVCodec* codec, AVDictionary** options)
{
    const juce::ScopedLock global(getFfmpegLock());
    const juce::ScopedLock sl(lock);
    return avcodec_open2(context, codec, options);
}

// Does nothing for a null context.
void AvWrapper::closeCodec(AVCodecContext** context)
{
    const juce::ScopedLock global(getFfmpegLock());
    const juce::ScopedLock sl(lock);
    avcodec_free_context(context);
}

// Also nulls the caller's pointer. An input opened with AVFMT_FLAG_CUSTOM_IO keeps its
// AVIOContext, which the caller frees afterwards.
void AvWrapper::closeInput(AVFormatContext** context)
{
    const juce::ScopedLock global(getFfmpegLock());
    const juce::ScopedLock sl(lock);
    avformat_close_input(context);
}

// Gives an empty frame without sample or picture buffers; the decoder attaches those.
AVFrame* AvWrapper::allocFrame()
{
    const juce::ScopedLock sl(lock);
    return av_frame_alloc();
}

void AvWrapper::freeFrame(AVFrame** frame)
{
    const juce::ScopedLock sl(lock);
    av_frame_free(frame);
}

// Null when the linked FFmpeg has no decoder for the id. The answer is FFmpeg's own constant data
// and is not freed.
const AVCodec* AvWrapper::findDecoder(AVCodecID id)
{
    const juce::ScopedLock sl(lock);
    return avcodec_find_decoder(id);
}

const AVCodec* AvWrapper::findEncoder(AVCodecID id)
{
    const juce::ScopedLock sl(lock);
    return avcodec_find_encoder(id);
}

const AVCodec* AvWrapper::findEncoderByName(const char* name)
{
    const juce::ScopedLock sl(lock);
    return avcodec_find_encoder_by_name(name);
}

// The same FFmpeg call as sendAudioPacket, but under the wrapper's lock.
int AvWrapper::sendVideoPacket(AVCodecContext* context, const AVPacket* packet)
{
    const juce::ScopedLock sl(lock);
    return avcodec_send_packet(context, packet);
}

int AvWrapper::receiveVideoFrame(AVCodecContext* context, AVFrame* frame)
{
    const juce::ScopedLock sl(lock);
    return avcodec_receive_frame(context, frame);
}

// A negative answer means the end of the input or an error. After a successful read the packet
// holds a reference that the caller drops with unrefPacket.
int AvWrapper::readFrame(AVFormatContext* context, AVPacket* packet)
{
    const juce::ScopedLock sl(lock);
    return av_read_frame(context, packet);
}

// Moves the demuxer only: the decoder keeps its old state until it is flushed or reopened. With
// stream index -1 the timestamp is in microseconds, or a byte position under AVSEEK_FLAG_BYTE.
int AvWrapper::seekFrame(AVFormatContext* context, int streamIndex, int64_t timestamp, int flags)
{
    const juce::ScopedLock sl(lock);
    return av_seek_frame(context, streamIndex, timestamp, flags);
}

// Also makes a drained decoder accept packets again.
void AvWrapper::flushBuffers(AVCodecContext* context)
{
    const juce::ScopedLock sl(lock);
    avcodec_flush_buffers(context);
}

// Copies no pixels: the pointers lead into source, which must outlive their use.
int AvWrapper::fillImageArrays(uint8_t* data[4], int lineSizes[4], const uint8_t* source, AVPixelFormat format,
                               int width, int height, int align)
{
    const juce::ScopedLock sl(lock);
    return av_image_fill_arrays(data, lineSizes, source, format, width, height, align);
}

// Memory from here goes back through free below, not through the C library's.
void* AvWrapper::malloc(size_t size) { return av_malloc(size); }

void AvWrapper::free(void* pointer) { av_free(pointer); }

AVPacket* AvWrapper::allocPacket() { return av_packet_alloc(); }

void AvWrapper::freePacket(AVPacket** packet) { av_packet_free(packet); }

void AvWrapper::unrefPacket(AVPacket* packet) { av_packet_unref(packet); }

AVCodecContext* AvWrapper::allocCodecContext(const AVCodec* codec) { return avcodec_alloc_context3(codec); }

int AvWrapper::parametersToContext(AVCodecContext* context, const AVCodecParameters* parameters)
{
    return avcodec_parameters_to_context(context, parameters);
}

int AvWrapper::parametersFromContext(AVCodecParameters* parameters, const AVCodecContext* context)
{
    return avcodec_parameters_from_context(parameters, context);
}

// The buffer must come from malloc above, because FFmpeg may free it and put another in its place.
AVIOContext* AvWrapper::allocAvioContext(unsigned char* buffer, int bufferSize, int writeFlag, void* opaque,
                                         int (*readPacket)(void*, uint8_t*, int),
                                         int (*writePacket)(void*, uint8_t*, int), int64_t (*seek)(void*, int64_t, int))
{
    return avio_alloc_context(buffer, bufferSize, writeFlag, opaque, readPacket, writePacket, seek);
}

// Frees the context alone, not the buffer it points to.
void AvWrapper::freeAvioContext(AVIOContext** context) { avio_context_free(context); }

// Negative when the size is not known.
int64_t AvWrapper::inputSize(AVIOContext* context) { return avio_size(context); }

int AvWrapper::samplesBufferSize(int* lineSize, int channels, int samples, AVSampleFormat format, int align)
{
    return av_samples_get_buffer_size(lineSize, channels, samples, format, align);
}

int AvWrapper::imageBufferSize(AVPixelFormat format, int width, int height, int align)
{
    return av_image_get_buffer_size(format, width, height, align);
}

void AvWrapper::alignDimensions(AVCodecContext* context, int* width, int* height)
{
    avcodec_align_dimensions(context, width, height);
}

// Ends the life of the frame's data, and with it any sample pointer that Int16FrameConverter took
// straight from the frame.
void AvWrapper::unrefFrame(AVFrame* frame) { av_frame_unref(frame); }

// Takes no lock, so one codec context must not be used by two threads at once.
int AvWrapper::sendAudioPacket(AVCodecContext* context, const AVPacket* packet)
{
    return avcodec_send_packet(context, packet);
}

int AvWrapper::receiveAudioFrame(AVCodecContext* context, AVFrame* frame)
{
    return avcodec_receive_frame(context, frame);
}

int AvWrapper::sendFrame(AVCodecContext* context, const AVFrame* frame) { return avcodec_send_frame(context, frame); }

int AvWrapper::receivePacket(AVCodecContext* context, AVPacket* packet)
{
    return avcodec_receive_packet(context, packet);
}

// Takes over the packet's reference and leaves the packet blank, so the caller has nothing left to
// unref.
int AvWrapper::interleavedWriteFrame(AVFormatContext* context, AVPacket* packet)
{
    return av_interleaved_write_frame(context, packet);
}

// Takes the pointer by value: the caller's copy is not nulled, unlike with closeInput.
void AvWrapper::freeOutputContext(AVFormatContext* context) { avformat_free_context(context); }

void AvWrapper::dumpFormat(AVFormatContext* context, int index, const char* url, int isOutput)
{
    av_dump_format(context, index, url, isOutput);
}

SwsContext* AvWrapper::getScaler(int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat, int destWidth,
                                 int destHeight, AVPixelFormat destFormat, int flags)
{
    // The three nulls stand for no source filter, no destination filter and default scaler
    // parameters.
    return sws_getContext(sourceWidth, sourceHeight, sourceFormat, destWidth, destHeight, destFormat, flags, nullptr,
                          nullptr, nullptr);
}

int AvWrapper::scale(SwsContext* scaler, const uint8_t* const source[], const int sourceStrides[], int sourceSliceY,
                     int sourceSliceHeight, uint8_t* const dest[], const int destStrides[])
{
    return sws_scale(scaler, source, sourceStrides, sourceSliceY, sourceSliceHeight, dest, destStrides);
}

void AvWrapper::freeScaler(SwsContext* scaler) { sws_freeContext(scaler); }
} // namespace ffmpegutils
