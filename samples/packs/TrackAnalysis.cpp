#include "samples/packs/TrackAnalysis.h"

#include "samples/SampleTrack.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace tarvelion_engine
{
namespace
{
bool trackAnalysisExtensionIn(const juce::File& file, const char* patterns)
{
    return juce::StringArray::fromTokens(patterns, ";", "").contains(file.getFileExtension().toLowerCase());
}
} // namespace

TrackAnalysis classifyTrackMedia(const juce::File& file)
{
    using samples::SampleTrack;
    TrackAnalysis result;
    if (trackAnalysisExtensionIn(file, ".mid;.midi"))
        result.mediaType = SampleTrack::sequenceMedia;
    else if (trackAnalysisExtensionIn(file, ".glsl"))
        result.mediaType = SampleTrack::generatorMedia;
    else if (trackAnalysisExtensionIn(file, ".jpg;.jpeg;.png;.bmp;.gif"))
    {
        result.mediaType = SampleTrack::pictureMedia;
        result.picture = juce::ImageFileFormat::loadFrom(file);
    }
    else if (trackAnalysisExtensionIn(file, ".avi;.mpg;.mpeg;.m2v;.m4v;.mkv;.vob;.flv;.divx;.mov;.webm;.wmv"))
        result.mediaType = SampleTrack::videoMedia;
    else if (file.existsAsFile())
        result.mediaType = SampleTrack::audioMedia;
    return result;
}

TrackAnalysis analyseTrackMedia(const juce::File& file)
{
    auto result = classifyTrackMedia(file);
    if (result.mediaType != samples::SampleTrack::audioMedia)
        return result;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr || reader->sampleRate <= 0.0)
        return result;
    result.duration = static_cast<double>(reader->lengthInSamples) / reader->sampleRate;
    result.analysed = true;
    return result;
}
} // namespace tarvelion_engine
