/*
 * Finds a file's media kind, then its duration, tempo and beats. The kind comes from the name and,
 * in the video edition, from whether the engine returns a preview image. Timing comes from an
 * audio reader where one opens with sound in it, else from fixed values or a sequence's end time,
 * chosen by kind; classify therefore has to run before readTiming. The tempo is estimated from the
 * length by estimateTempoFromLength, which also takes a reference tempo.
 */
#include "samples/import/ImportAnalyser.h"

#include "qorv/readers/TrimmedAudioFormats.h"
#include "samples/import/LibraryEngine.h"
#include "settings/TarvelionSettingsProvider.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

namespace tarvelion_engine
{
namespace
{
// Patterns are matched without letter case.
bool analyserMatches(const juce::File& file, const char* patterns)
{
    const auto name = file.getFileName();
    for (const auto& pattern : juce::StringArray::fromTokens(patterns, ";", {}))
        if (pattern.isNotEmpty() && name.matchesWildcard(pattern, true))
            return true;
    return false;
}

constexpr const char* analyserGeneratorPatterns = "*.glsl;";
constexpr const char* analyserPicturePatterns = "*.jpg;*.jpeg;*.png;*.bmp;*.gif;";
constexpr const char* analyserSequencePatterns = "*.mid;*.midi;";
constexpr const char* analyserImageOrGeneratorPatterns = "*.glsl;*.jpg;*.jpeg;*.png;*.bmp;*.gif;";

bool analyserInTempoRange(double tempo) { return tempo >= 50.0 && tempo <= 300.0; }

// Halves to the even neighbour.
int analyserRoundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// A reference of 0 or less gives way to the engine's pack tempo, and that to 120 if it is missing
// or not positive. The fraction is dropped: 50.4 seconds at 120 are 100.8 beats, so 100.
int analyserLongFileBeats(double reference, double seconds)
{
    double tempo = reference;
    if (tempo <= 0.0)
        if (auto* engine = LibraryEngine::get())
            tempo = engine->getPackBpm();
    return static_cast<int>(seconds / 60.0 * (tempo > 0.0 ? tempo : 120.0));
}
} // namespace

ImportAnalyser::ImportAnalyser(const juce::File& mediaFile) : file(mediaFile) {}

bool ImportAnalyser::analyse()
{
    classify();
    const bool timed = readTiming();
    // Set even when no timing was found.
    analysed = true;
    return timed;
}

bool ImportAnalyser::classify()
{
    if (TarvelionSettingsProvider::getProductFeatures().sorrelcast)
    {
        if (analyserMatches(file, analyserGeneratorPatterns))
            mediaType = 5;
        if (analyserMatches(file, analyserPicturePatterns))
            mediaType = 4;
        if (auto* engine = LibraryEngine::get())
            image = engine->getVideoPreview(file, -1.0);
        if (mediaType == 5 || mediaType == 3)
        {
            width = height = -1;
        }
        else if (image.isValid())
        {
            // A picture already has type 4 from its name; only a file no pattern claimed becomes a
            // video.
            if (mediaType == 0)
                mediaType = 2;
            width = image.getWidth();
            height = image.getHeight();
        }
        else
        {
            // No preview, or no engine to make one, means audio, even for a picture's name.
            mediaType = 1;
            width = height = 0;
        }
    }
    else
    {
        mediaType = analyserMatches(file, analyserSequencePatterns) ? 6 : 1;
    }
    return true;
}

bool ImportAnalyser::readTiming()
{
    auto* engine = LibraryEngine::get();
    // Without an engine (a library tool, the library's own tests) the sound file formats read.
    std::unique_ptr<juce::AudioFormatReader> ownReader;
    if (engine == nullptr)
    {
        juce::AudioFormatManager formats;
        qorv::registerSoundFileFormats(formats);
        ownReader.reset(formats.createReaderFor(file));
    }
    // The engine's reader has to go back to it on both ways out of the block below; ownReader
    // frees itself.
    const auto release = [engine](juce::AudioFormatReader* reader) {
        if (engine != nullptr)
            engine->releaseReader(reader);
    };
    if (auto* reader = engine != nullptr ? engine->openReader(file, false) : ownReader.get())
    {
        if (reader->lengthInSamples > 0 && reader->sampleRate > 0.0 && reader->numChannels > 0)
        {
            silent = false;
            duration = static_cast<double>(reader->lengthInSamples) / reader->sampleRate;
            // Cleared so that the estimate has no reference and neither halves nor doubles: 2
            // seconds give 4 beats at 120.
            bpm = 0.0;
            estimateTempoFromLength(bpm, beats, duration);
            // A single beat counts as no tempo: 0.5 seconds are estimated at 120, but bpm goes
            // back to 0.
            if (isImageOrGenerator())
                bpm = -1.0;
            else if (beats == 1)
                bpm = 0.0;
            release(reader);
            return true;
        }
        release(reader);
    }

    switch (mediaType)
    {
        case 2:
        case 4:
            silent = true;
            beats = 4;
            duration = 2.0;
            bpm = 120.0;
            return true;
        case 3:
        case 5:
            silent = true;
            beats = 4;
            duration = 2.0;
            bpm = -1.0;
            return true;
        case 6:
        {
            const double endMs = engine != nullptr ? engine->readMidiFileEndTime(file) : -1.0;
            if (endMs < 0.0)
                return false;
            // 500 ms is a beat at 120 BPM: 1900 ms give 3.8, so 4 beats and a duration of 2
            // seconds. An end at 250 ms or less rounds to 0 and counts as nothing usable.
            const int sequenceBeats = analyserRoundHalfEven(endMs / 500.0);
            if (sequenceBeats <= 0)
                return false;
            beats = sequenceBeats;
            bpm = -1.0;
            duration = beats * 0.5;
            return true;
        }
        default: return false;
    }
}

bool ImportAnalyser::isImageOrGenerator() const { return analyserMatches(file, analyserImageOrGeneratorPatterns); }

bool estimateTempoFromLength(double& tempo, int& beats, double seconds)
{
    // 60/170 seconds and its doublings: the lengths of 1, 2, 4, ... 128 beats at 170 BPM.
    static constexpr double bounds[] = { 0.7058823529411764, 1.4117647058823528, 2.8235294117647056, 5.647058823529411,
                                         11.294117647058822, 22.588235294117645, 45.17647058823529 };
    const double reference = tempo;
    double candidate = 0.0;
    int candidateBeats = 1;
    if (seconds >= 0.3529411764705882)
    {
        int count = 1;
        for (const double bound : bounds)
        {
            // The first bound above the length fixes the beats and keeps the tempo above 85 and at
            // most 170: 3 seconds stop at 5.65 with 8 beats, so 160.
            if (seconds < bound)
            {
                candidateBeats = count;
                candidate = 60.0 / seconds * count;
                break;
            }
            count *= 2;
        }
    }

    int newBeats = candidateBeats;
    if (seconds > 45.1764705882353)
    {
        // For lengths past the last bound the reference stays the tempo, 0 included, and only the
        // beats are counted.
        newBeats = analyserLongFileBeats(reference, seconds);
        candidate = reference;
    }
    else if (reference != 0.0)
    {
        // Half or double the candidate wins only when in range and strictly nearer the reference.
        // With 120 at 4 beats and a reference of 70, 60 is 10 away against 50, so the result is 60
        // with 2 beats; with a reference of 90 both are 30 away and 120 stays.
        double factor = 0.0;
        const double d1 = analyserInTempoRange(candidate) ? std::abs(reference - candidate) : -1.0;
        double d = d1;
        if (analyserInTempoRange(candidate / 2.0)
            && (!analyserInTempoRange(candidate) || std::abs(reference - candidate / 2.0) < d1))
        {
            factor = 0.5;
            d = std::abs(reference - candidate / 2.0);
        }
        if (analyserInTempoRange(candidate * 2.0) && (d < 0.0 || std::abs(reference - candidate * 2.0) < d))
            factor = 2.0;
        if (factor != 0.0)
        {
            candidate *= factor;
            newBeats = analyserRoundHalfEven(candidateBeats * factor);
            if (newBeats == 0)
                newBeats = analyserLongFileBeats(reference, seconds);
        }
    }

    bool changed = false;
    if (std::abs(candidate - tempo) > 2.220446049250313e-16)
    {
        tempo = candidate;
        changed = true;
    }
    if (newBeats != beats)
    {
        beats = newBeats;
        changed = true;
    }
    return changed;
}

// A NaN fails both comparisons and gives 0 too.
double clampDetectedBpm(double tempo) { return tempo > 50.0 && tempo < 300.0 ? tempo : 0.0; }
} // namespace tarvelion_engine
