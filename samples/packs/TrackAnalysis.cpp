/*
 * Runs an ImportAnalyser over one media file and copies its findings into a TrackAnalysis, so that
 * callers never hold the analyser. The entry points differ in the step they run: type alone,
 * timing alone, or the full analysis.
 */
#include "samples/packs/TrackAnalysis.h"

#include "samples/import/ImportAnalyser.h"

namespace tarvelion_engine
{
namespace
{
TrackAnalysis trackAnalysisOf(const ImportAnalyser& analyser, bool analysed)
{
    TrackAnalysis result;
    result.analysed = analysed;
    result.mediaType = analyser.getMediaType();
    result.duration = analyser.getDuration();
    result.bpm = analyser.getBpm();
    result.beats = analyser.getBeats();
    result.silent = analyser.isSilent();
    result.picture = analyser.getImage();
    return result;
}
} // namespace

TrackAnalysis classifyTrackMedia(const juce::File& file)
{
    ImportAnalyser analyser(file);
    analyser.classify();
    return trackAnalysisOf(analyser, false);
}

TrackAnalysis measureTrackAudio(const juce::File& file)
{
    ImportAnalyser analyser(file);
    const bool analysed = analyser.readTiming();
    // Copied after the timing is read, as the copy takes whatever the analyser holds at that
    // moment.
    auto result = trackAnalysisOf(analyser, analysed);
    // Set even when analysed is false, because the caller has already taken the file for sound.
    result.mediaType = 1;
    return result;
}

TrackAnalysis analyseTrackMedia(const juce::File& file)
{
    ImportAnalyser analyser(file);
    const bool analysed = analyser.analyse();
    return trackAnalysisOf(analyser, analysed);
}
} // namespace tarvelion_engine
