#pragma once

#include "media/ffmpeg/FfmpegHeaders.h"
#include "media/transcode/Muxer.h"

#include <functional>

namespace transcode
{
/** Puts the sound of an audio file into a video file by copying both inputs' packets, interleaved
    by time, into a new container of the video's type, which then takes the video's place. For a
    WebM video, audio that is not Ogg is first converted to Ogg Vorbis. */
class MuxerQdVideo : public Muxer
{
public:
    /** For the manager: the paths come with mux. */
    explicit MuxerQdVideo(MuxerOwner* owner);
    /** Without an owner, for muxFiles. */
    MuxerQdVideo(const juce::String& audioPath, const juce::String& videoPath);
    ~MuxerQdVideo() override;

    bool mux(const juce::String& audioPath, const juce::String& videoPath) override;

    /** Writes a "_mux" sibling of the video from the video's first video stream and the audio's
        first audio stream, and renames it over the video. True only when the video now holds the
        new sound; otherwise the video is untouched and the "_mux" file removed. */
    bool muxFiles();

    /** Writes this container (an FFmpeg short name such as "mov") instead of the one the video's
        name suggests. */
    void setOutputContainer(const juce::String& shortName) { outputContainer = shortName; }

    /** For tests only (nothing in the program sets it): called on the muxing thread once the new
        file is whole, just before it takes the video's place, with its path; false fails the
        replacement there. An empty function removes it. */
    static void setReplacementHookForTests(std::function<bool(const juce::String& muxedPath)> hook);

private:
    enum Input
    {
        videoInput,
        audioInput,
        inputCount
    };

    bool openInput(Input input, const juce::String& path);
    /** Copies the packets; false when a write failed. */
    bool copyPackets();
    /** Reads one packet of the input and writes it when it belongs to the chosen stream. */
    bool copyNextPacket(Input input);
    void reportAudioProgress();
    void closeAll();

    juce::String audioPath;
    juce::String videoPath;
    juce::String outputContainer;

    AVFormatContext* output = nullptr;
    bool outputFileOpened = false;
    AVFormatContext* inputs[inputCount] = {};
    AVStream* outputStreams[inputCount] = {};
    int streamIndexes[inputCount] = { -1, -1 };
    int readStatuses[inputCount] = {};
    juce::int64 copiedBytes[inputCount] = {};
    juce::int64 lastTimeStamps[inputCount] = {}; // in the output streams' time bases
    double audioLengthInSeconds = 0.0;           // from the audio stream's own time base
    double lastReportedProgress = 0.0;
    AVPacket* packet = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MuxerQdVideo)
};
} // namespace transcode
