#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tarvelion_engine
{
/** What the import learns of a media file: its media type and, when measured, its timing and
    picture. */
struct TrackAnalysis
{
    bool analysed = false;
    int mediaType = 0;
    double duration = 0.0;
    double bpm = 0.0;
    int beats = 0;
    bool silent = false;
    juce::Image picture;
};

/** The media type of the file (and its picture, for the kinds that have one), without timing. */
TrackAnalysis classifyTrackMedia(const juce::File& file);
/** The media type and timing of the file; analysed is false when it could not be measured. */
TrackAnalysis analyseTrackMedia(const juce::File& file);
/** The timing of a file taken for sound (its media type 1), without classifying it: analysed is
    false when it reads as no sound. */
TrackAnalysis measureTrackAudio(const juce::File& file);
} // namespace tarvelion_engine
