#pragma once

#include "media/transcode/Muxer.h"

namespace transcode
{
/** The system muxer: the audio becomes an AIFF file (unless it is one), then an M4A file of AAC
    audio, and a QuickTime movie of the video's own picture packets and that audio replaces the
    video. Progress: 0 at the start, 0.5 once the M4A file is made, 1 when the new video is in place. */
class MuxerAVFoundation : public Muxer
{
public:
    explicit MuxerAVFoundation(MuxerOwner* owner);
    ~MuxerAVFoundation() override;

    bool mux(const juce::String& audioPath, const juce::String& videoPath) override;

    /** Encodes an AIFF file as AAC into an M4A file; false when either side fails. */
    static bool writeM4a(const juce::File& aiffFile, const juce::File& m4aFile);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MuxerAVFoundation)
};
} // namespace transcode
