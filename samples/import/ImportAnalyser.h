#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tarvelion_engine
{
/** Looks at one media file before it becomes a library track: its media type (the library's
    mediaTypeId: 1 audio, 2 video, 3 live, 4 picture, 5 generator, 6 sequence), a preview image in
    the video edition, and its duration, tempo and beats. The tempo follows from the length alone:
    a loop lasts a power-of-two number of beats at 85 to 170 beats per minute. */
class ImportAnalyser
{
public:
    explicit ImportAnalyser(const juce::File& file);
    virtual ~ImportAnalyser() = default;

    /** classify, then readTiming; the result of readTiming. */
    bool analyse();
    /** Sets the media type and, in the video edition, the preview image and its size. */
    bool classify();
    /** Sets silent, duration, bpm and beats; false when nothing usable was found. */
    bool readTiming();

    bool isAnalysed() const noexcept { return analysed; }
    bool isSilent() const noexcept { return silent; }
    double getDuration() const noexcept { return duration; }
    /** 0 for no tempo, -1 where tempo does not apply (pictures, generators, sequences). */
    double getBpm() const noexcept { return bpm; }
    int getBeats() const noexcept { return beats; }
    int getMediaType() const noexcept { return mediaType; }
    juce::Image getImage() const { return image; }
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }
    /** The file is a picture or a shader, to which tempo does not apply. */
    bool isImageOrGenerator() const;

private:
    bool analysed = false;
    juce::File file;
    bool silent = false;
    double duration = 0.0;
    double bpm = 0.0;
    int beats = 0;
    int mediaType = 0;
    juce::Image image;
    int width = 0;
    int height = 0;
};

/** Tempo and beats of a loop of seconds length. tempo comes in as the reference (0 for none) and
    goes out as the estimate; true when the tempo or the beats changed. */
bool estimateTempoFromLength(double& tempo, int& beats, double seconds);
/** The tempo when it lies strictly between 50 and 300, else 0. */
double clampDetectedBpm(double tempo);
} // namespace tarvelion_engine
