#pragma once

#include "media/transcode/VideoFormat.h"

#include <vector>

namespace transcode
{
/** Turns an audio file and a list of entries into a WebM video of still pictures, one per entry,
    then an end card, with the audio as its sound. */
class WebmFormat : public VideoFormat
{
public:
    static constexpr int frameWidth = 1920;
    static constexpr int frameHeight = 1080;

    WebmFormat();
    ~WebmFormat() override;

    /** The manager's Ogg Vorbis writer. */
    juce::AudioFormat* getAudioFormat(Manager& manager) override;
    /** Encodes the pictures into outputFile and puts audioFile's sound into it; the muxer's result. */
    bool mux(const juce::File& audioFile, const juce::File& outputFile) override;

    /** One picture of the video. */
    struct PlannedFrame
    {
        enum class Content
        {
            black,
            entry,
            endCard
        };

        Content content = Content::black;
        int entryIndex = -1; // for Content::entry
        juce::int64 timeInMs = 0;
        int frameIndex = 0;
    };

    /** The pictures in encoding order: two black frames, one per entry, a black frame at the
        audio's end + 80 ms, then one end-card frame per second. Indexes and times strictly increase. */
    static std::vector<PlannedFrame> planFrames(const juce::Array<Entry>& entries, juce::int64 audioLengthInMs,
                                                int endCardSeconds);

    /** Draws the entry's picture at the left and its text on the right (the whole width for the
        picture when the first line is empty) over black. */
    static void drawEntry(juce::Image& frame, const Entry& entry);
    /** Draws the end card over the frame, centred and scaled to fit it. */
    static void drawEndCard(juce::Image& frame);

    /** The audio's length in ms from its container, when its first stream is audio; else 0. */
    static juce::int64 readAudioLengthInMs(const juce::File& audioFile);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WebmFormat)
};
} // namespace transcode
