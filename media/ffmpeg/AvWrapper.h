#pragma once

#include "media/ffmpeg/FfmpegHeaders.h"

#include <juce_events/juce_events.h>

namespace ffmpegutils
{
/** The largest block FFmpeg may allocate once the wrapper exists: well above the largest plane of
    an 8K frame (66 MB at 16 bits) or a long film's index, and below what the fuzzers allow one
    allocation. */
constexpr size_t maximumFfmpegAllocation = size_t(128) << 20;

/** The process-wide gate of the program's FFmpeg calls. FFmpeg does not allow some of its calls
    to run in parallel (opening and closing inputs and codecs, reading stream information, adding
    output streams); those take the process-wide FFmpeg lock and then the wrapper's own lock.
    Calls that touch shared decoder and demuxer state take only the wrapper's lock; calls that
    only touch the caller's own objects take none. The process-wide lock is always taken before
    the wrapper's lock, and readers take it around their whole construction.

    Each operation calls the FFmpeg function of the same meaning with the same arguments and
    answers what it answers. Made on first use; deleted when the framework shuts down. */
class AvWrapper : public juce::DeletedAtShutdown
{
public:
    /** The wrapper, made on first use. */
    static AvWrapper& getInstance();
    /** The process-wide FFmpeg lock (re-entrant), taken before the wrapper's own lock. */
    static juce::CriticalSection& getFfmpegLock();

    ~AvWrapper() override;

    // Process-wide lock, then own lock.
    int openInput(AVFormatContext** context, const char* url, const AVInputFormat* format, AVDictionary** options);
    int findStreamInfo(AVFormatContext* context, AVDictionary** options = nullptr);
    AVStream* newStream(AVFormatContext* context, const AVCodec* codec);
    int openCodec(AVCodecContext* context, const AVCodec* codec, AVDictionary** options = nullptr);
    /** Closes and frees a codec context; *context becomes null. */
    void closeCodec(AVCodecContext** context);
    void closeInput(AVFormatContext** context);

    // Own lock.
    AVFrame* allocFrame();
    void freeFrame(AVFrame** frame);
    const AVCodec* findDecoder(AVCodecID id);
    const AVCodec* findEncoder(AVCodecID id);
    const AVCodec* findEncoderByName(const char* name);
    /** Sends a video packet (null to drain) to the decoder. */
    int sendVideoPacket(AVCodecContext* context, const AVPacket* packet);
    /** Takes the next decoded video frame: 0, AVERROR(EAGAIN), AVERROR_EOF or an error. */
    int receiveVideoFrame(AVCodecContext* context, AVFrame* frame);
    int readFrame(AVFormatContext* context, AVPacket* packet);
    int seekFrame(AVFormatContext* context, int streamIndex, int64_t timestamp, int flags);
    void flushBuffers(AVCodecContext* context);
    int fillImageArrays(uint8_t* data[4], int lineSizes[4], const uint8_t* source, AVPixelFormat format, int width,
                        int height, int align);

    // No lock.
    void* malloc(size_t size);
    void free(void* pointer);
    AVPacket* allocPacket();
    void freePacket(AVPacket** packet);
    void unrefPacket(AVPacket* packet);
    AVCodecContext* allocCodecContext(const AVCodec* codec);
    int parametersToContext(AVCodecContext* context, const AVCodecParameters* parameters);
    int parametersFromContext(AVCodecParameters* parameters, const AVCodecContext* context);
    AVIOContext* allocAvioContext(unsigned char* buffer, int bufferSize, int writeFlag, void* opaque,
                                  int (*readPacket)(void*, uint8_t*, int), int (*writePacket)(void*, uint8_t*, int),
                                  int64_t (*seek)(void*, int64_t, int));
    void freeAvioContext(AVIOContext** context);
    int64_t inputSize(AVIOContext* context);
    int samplesBufferSize(int* lineSize, int channels, int samples, AVSampleFormat format, int align);
    int imageBufferSize(AVPixelFormat format, int width, int height, int align);
    void alignDimensions(AVCodecContext* context, int* width, int* height);
    void unrefFrame(AVFrame* frame);
    /** Sends an audio packet (null to drain) to the decoder. */
    int sendAudioPacket(AVCodecContext* context, const AVPacket* packet);
    /** Takes the next decoded audio frame: 0, AVERROR(EAGAIN), AVERROR_EOF or an error. */
    int receiveAudioFrame(AVCodecContext* context, AVFrame* frame);
    /** Sends a frame (null to flush) to the encoder. */
    int sendFrame(AVCodecContext* context, const AVFrame* frame);
    /** Takes the next encoded packet: 0, AVERROR(EAGAIN), AVERROR_EOF or an error. */
    int receivePacket(AVCodecContext* context, AVPacket* packet);
    int interleavedWriteFrame(AVFormatContext* context, AVPacket* packet);
    void freeOutputContext(AVFormatContext* context);
    void dumpFormat(AVFormatContext* context, int index, const char* url, int isOutput);
    SwsContext* getScaler(int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat, int destWidth, int destHeight,
                          AVPixelFormat destFormat, int flags);
    int scale(SwsContext* scaler, const uint8_t* const source[], const int sourceStrides[], int sourceSliceY,
              int sourceSliceHeight, uint8_t* const dest[], const int destStrides[]);
    void freeScaler(SwsContext* scaler);

private:
    AvWrapper();

    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE(AvWrapper)
};
} // namespace ffmpegutils
