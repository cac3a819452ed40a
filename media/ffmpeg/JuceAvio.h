#pragma once

#include "media/ffmpeg/FfmpegHeaders.h"

#include <juce_core/juce_core.h>

namespace ffmpegutils
{
/** A custom I/O context on a new FFmpeg-allocated buffer of size bytes, reading (writeFlag 0) or
    writing through the callbacks; null when FFmpeg could not allocate it. */
AVIOContext* makeAvioContext(void* opaque, int writeFlag, int (*readPacket)(void*, uint8_t*, int),
                             int (*writePacket)(void*, uint8_t*, int), int64_t (*seek)(void*, int64_t, int), int size);
/** Frees a context of makeAvioContext with its buffer; context becomes null. */
void freeAvioContext(AVIOContext*& context);

/** An FFmpeg custom input context that reads a juce::InputStream (not owned, outliving this).
    Reads call the stream's read; seeks position the stream (from its start, its position or its
    end) and a size request answers its total length. The I/O buffer is FFmpeg-allocated. */
class InputStreamAvio
{
public:
    static constexpr int bufferSize = 262144;

    explicit InputStreamAvio(juce::InputStream& stream);
    ~InputStreamAvio();

    /** The context to put into AVFormatContext::pb; null when FFmpeg could not allocate it. */
    AVIOContext* get() const noexcept { return context; }
    juce::InputStream& getStream() const noexcept { return stream; }

    /** The seek callback's answer for the stream: 0 or -1, the length for AVSEEK_SIZE. */
    static int64_t seekStream(juce::InputStream& stream, int64_t offset, int whence);

private:
    static int readPacket(void* opaque, uint8_t* buffer, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);

    juce::InputStream& stream;
    AVIOContext* context = nullptr;

    JUCE_DECLARE_NON_COPYABLE(InputStreamAvio)
};

/** An FFmpeg custom output context that writes a juce::OutputStream (not owned, outliving this).
    Seeks from the start or from the current position reposition the stream (muxers go back to
    patch headers); the total size is unknown. Flushed when deleted. */
class OutputStreamAvio
{
public:
    static constexpr int bufferSize = 262144;

    explicit OutputStreamAvio(juce::OutputStream& stream);
    ~OutputStreamAvio();

    /** The context to put into AVFormatContext::pb; null when FFmpeg could not allocate it. */
    AVIOContext* get() const noexcept { return context; }
    /** Writes FFmpeg's buffered bytes to the stream and flushes it. */
    void flush();

private:
    static int writePacket(void* opaque, uint8_t* buffer, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);

    juce::OutputStream& stream;
    AVIOContext* context = nullptr;

    JUCE_DECLARE_NON_COPYABLE(OutputStreamAvio)
};
} // namespace ffmpegutils
