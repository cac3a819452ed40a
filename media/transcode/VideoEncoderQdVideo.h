#pragma once

#include "media/transcode/EncodedOutput.h"

#include <juce_core/juce_core.h>

namespace transcode
{
/** Encodes still pictures (32-bit BGRA rows) with their times into a video file whose container
    and codec FFmpeg chooses from the file name. Runs on its caller's thread. */
class VideoEncoderQdVideo
{
public:
    VideoEncoderQdVideo();
    virtual ~VideoEncoderQdVideo();

    /** Makes the file with one video stream of about width x height (aligned, then made even) and
        writes its header. False, with a message on standard error, when a step fails; a container
        without a default video codec fails too. */
    virtual bool open(const juce::String& path, int width, int height);
    /** Flushes the encoder, writes the trailer and closes the file; false when nothing was open. */
    virtual bool close();
    /** Scales and converts the pixels (width x height, rows of width * 4 bytes) to the stream's
        size and encodes them at timeInMs. False on encoder or write errors. */
    virtual bool encodeFrame(const uint8_t* pixels, int width, int height, juce::int64 timeInMs, int frameIndex);

    /** The coded size (valid after a successful open). */
    int getCodedWidth() const noexcept;
    int getCodedHeight() const noexcept;

private:
    bool writeAvailablePackets();
    void release();

    EncodedOutput output; // its frame is the conversion picture (YUV 4:2:0, the codec's size)
    SwsContext* scaler = nullptr;
    int scalerSourceWidth = 0;
    int scalerSourceHeight = 0;
    bool headerWritten = false;
    juce::Time openedAt;
    int lastFrameIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VideoEncoderQdVideo)
};
} // namespace transcode
