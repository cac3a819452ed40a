/*
 * Bridges FFmpeg's custom I/O to JUCE streams. Each wrapper passes itself as the opaque pointer,
 * so the static callbacks find their stream again when FFmpeg calls them. Allocation and freeing
 * of context and buffer go through one pair of helpers, shared by the input and output wrappers.
 * The streams are held by reference and must outlive their wrapper, as the output side still
 * writes while it is being destroyed.
 */
#include "media/ffmpeg/JuceAvio.h"

#include "media/ffmpeg/AvWrapper.h"

namespace ffmpegutils
{
AVIOContext* makeAvioContext(void* opaque, int writeFlag, int (*readPacket)(void*, uint8_t*, int),
                             int (*writePacket)(void*, uint8_t*, int), int64_t (*seek)(void*, int64_t, int), int size)
{
    auto& av = AvWrapper::getInstance();
    auto* buffer = static_cast<unsigned char*>(av.malloc(static_cast<size_t>(size)));
    if (buffer == nullptr)
        return nullptr;
    AVIOContext* context = av.allocAvioContext(buffer, size, writeFlag, opaque, readPacket, writePacket, seek);
    // A failed allocation leaves the buffer with this function, which has to free it.
    if (context == nullptr)
        av.free(buffer);
    return context;
}

void freeAvioContext(AVIOContext*& context)
{
    if (context == nullptr)
        return;
    auto& av = AvWrapper::getInstance();
    // FFmpeg may have replaced the buffer given at allocation; the context's is the live one.
    av.free(context->buffer);
    // Freeing the context does not free its buffer, hence the two steps, and the buffer goes first
    // while the context can still name it.
    context->buffer = nullptr;
    av.freeAvioContext(&context);
}

InputStreamAvio::InputStreamAvio(juce::InputStream& source) : stream(source)
{
    context = makeAvioContext(this, 0, &InputStreamAvio::readPacket, nullptr, &InputStreamAvio::seek, bufferSize);
}

InputStreamAvio::~InputStreamAvio() { freeAvioContext(context); }

int InputStreamAvio::readPacket(void* opaque, uint8_t* buffer, int size)
{
    auto& self = *static_cast<InputStreamAvio*>(opaque);
    const int got = self.stream.read(buffer, size);
    if (got < 0)
        return AVERROR(EIO);
    // FFmpeg expects an explicit end-of-file code; a plain 0 is not a valid end for a read
    // callback.
    return got == 0 ? AVERROR_EOF : got;
}

int64_t InputStreamAvio::seekStream(juce::InputStream& stream, int64_t offset, int whence)
{
    juce::int64 target = 0;
    // FFmpeg may combine AVSEEK_FORCE with the origin, so the flag is masked out before the
    // comparison.
    switch (whence & ~AVSEEK_FORCE)
    {
        case AVSEEK_SIZE: return stream.getTotalLength();
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = offset + stream.getPosition(); break;
        case SEEK_END: target = offset + stream.getTotalLength(); break;
        default: return -1;
    }
    return stream.setPosition(target) ? 0 : -1;
}

int64_t InputStreamAvio::seek(void* opaque, int64_t offset, int whence)
{
    return seekStream(static_cast<InputStreamAvio*>(opaque)->stream, offset, whence);
}

OutputStreamAvio::OutputStreamAvio(juce::OutputStream& destination) : stream(destination)
{
    context = makeAvioContext(this, 1, nullptr, &OutputStreamAvio::writePacket, &OutputStreamAvio::seek, bufferSize);
}

OutputStreamAvio::~OutputStreamAvio()
{
    // Bytes may still sit in the context's buffer, so they are written out before it is freed.
    flush();
    freeAvioContext(context);
}

void OutputStreamAvio::flush()
{
    if (context != nullptr)
        avio_flush(context);
    stream.flush();
}

int OutputStreamAvio::writePacket(void* opaque, uint8_t* buffer, int size)
{
    auto& self = *static_cast<OutputStreamAvio*>(opaque);
    return self.stream.write(buffer, static_cast<size_t>(size)) ? size : AVERROR(EIO);
}

int64_t OutputStreamAvio::seek(void* opaque, int64_t offset, int whence)
{
    auto& stream = static_cast<OutputStreamAvio*>(opaque)->stream;
    juce::int64 target = 0;
    switch (whence & ~AVSEEK_FORCE)
    {
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = offset + stream.getPosition(); break;
        default: return -1; // AVSEEK_SIZE and SEEK_END: an output stream has no known total length
    }
    return stream.setPosition(target) ? target : -1;
}
} // namespace ffmpegutils
