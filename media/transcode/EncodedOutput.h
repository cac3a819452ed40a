#pragma once

#include "media/ffmpeg/FfmpegHeaders.h"

#include <juce_core/juce_core.h>

namespace transcode
{
/** A file being written from one encoder: its container, stream and codec with the frame and
    packet in use. Released in the right order whatever step of making it failed. */
struct EncodedOutput
{
    enum class Written
    {
        ok,
        encoderFailed,
        writeFailed
    };

    EncodedOutput() = default;
    ~EncodedOutput();

    /** Opens the file for writing unless the container needs none; false when it cannot be opened. */
    bool openFile(const juce::String& path);
    /** Writes every packet the encoder has ready, interleaved, in the stream's time base. */
    Written writeReadyPackets();
    /** Frees everything and closes the file (nothing is flushed). */
    void release();

    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    bool fileOpened = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EncodedOutput)
};
} // namespace transcode
