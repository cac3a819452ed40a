#pragma once

#include <juce_core/juce_core.h>

namespace transcode
{
class MuxerOwner;

/** Puts the sound of an audio file into an existing video file, which the result replaces. */
class Muxer
{
public:
    /** Duration-mode bits (setDurationMode); 0 stops at the first input to end. */
    static constexpr int audioMayOutlastVideo = 1;
    static constexpr int videoMayOutlastAudio = 2;

    explicit Muxer(MuxerOwner* owner);
    virtual ~Muxer();

    /** Builds the new video on the caller's thread. True when the video file now holds the new
        sound; on false the video file is as it was and no intermediate file is left. */
    virtual bool mux(const juce::String& audioPath, const juce::String& videoPath) = 0;

    void setDurationMode(int mode) noexcept { durationMode = mode; }
    int getDurationMode() const noexcept { return durationMode; }

protected:
    /** Passes progress to the owner, when there is one. */
    void reportProgress(double progress);
    /** A job converts the audio into a new file beside the video, named after the audio with
        "_premux" and extension (which picks the writer), or the first free name like it. The new
        file, or an empty File (and nothing left behind) when no job could be made or it failed. */
    static juce::File convertBesideVideo(const juce::File& audio, const juce::File& video,
                                         const juce::String& extension);
    /** True when there is an owner and it lets the muxer delete the caller's audio. */
    bool mayDeleteAudioFile() const;

    MuxerOwner* const owner; // not owned, may be null
    int durationMode = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Muxer)
};
} // namespace transcode
