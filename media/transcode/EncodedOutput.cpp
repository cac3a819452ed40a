/*
 * Drains an encoder into a container file and tears the set of FFmpeg objects down again. The
 * caller fills in the pointers, opens the file and drains after sending a frame; release copes
 * with whichever pointers are still null.
 */
#include "media/transcode/EncodedOutput.h"

#include "media/ffmpeg/AvWrapper.h"

namespace transcode
{
EncodedOutput::~EncodedOutput() { release(); }

bool EncodedOutput::openFile(const juce::String& path)
{
    if ((format->oformat->flags & AVFMT_NOFILE) != 0)
        return true;
    fileOpened = avio_open(&format->pb, path.toRawUTF8(), AVIO_FLAG_WRITE) >= 0;
    return fileOpened;
}

EncodedOutput::Written EncodedOutput::writeReadyPackets()
{
    auto& av = ffmpegutils::AvWrapper::getInstance();
    for (;;)
    {
        const int received = av.receivePacket(codec, packet);
        // EAGAIN means the encoder wants another frame, AVERROR_EOF that it is fully flushed, so
        // both end the drain normally.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return Written::ok;
        if (received < 0)
            return Written::encoderFailed;
        // With a codec base of 1/48000 and a stream base of 1/1000, a time stamp of 96000 becomes
        // 2000.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av.interleavedWriteFrame(format, packet) < 0) // takes the packet's data
            return Written::writeFailed;
    }
}

void EncodedOutput::release()
{
    auto& av = ffmpegutils::AvWrapper::getInstance();
    if (frame != nullptr)
        av.freeFrame(&frame);
    if (packet != nullptr)
        av.freePacket(&packet);
    if (codec != nullptr)
        av.closeCodec(&codec);
    // The file handle hangs off format, so it is closed before the context is freed.
    if (fileOpened)
        avio_closep(&format->pb);
    fileOpened = false;
    if (format != nullptr)
        av.freeOutputContext(format);
    format = nullptr;
    stream = nullptr;
}
} // namespace transcode
