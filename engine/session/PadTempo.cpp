// The pad's tempo and beat count: set directly, forgotten, derived from the loop's length, doubled
// and halved, and the loop-edit mode in which start and end edit the media's play region.

#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"
#include "samples/import/ImportAnalyser.h"

#include <cmath>

namespace tarvelion_engine
{
namespace
{
constexpr double tempoEpsilon = 2.220446049250313e-16;
// Below this the loop has no usable tempo.
constexpr double tempoUsableMinimum = 10.0;
constexpr double tempoMaximum = 300.0, tempoMinimum = 50.0;
constexpr int tempoMaximumBeatsToDouble = 16;
// Media this many milliseconds long take their beat count from a new tempo.
constexpr double tempoBeatsFromDurationMs = 45.1764705882353;
// The processor's "Media BPM" parameter is the tempo over this.
constexpr double tempoParameterScale = 999.99;
constexpr float tempoDefaultMinimumLength = 0.01f;

bool tempoSame(double a, double b) { return std::abs(a - b) <= tempoEpsilon; }
} // namespace

// ---------------------------------------------------------------------------------------------------------------------
// Beats and tempo

int Pad::getMediaBeatsCount() const
{
    const auto* track = getTrackInUse();
    return track != nullptr ? track->getBeats() : 0;
}

void Pad::setMediaBeatsCount(int beats)
{
    auto* track = getTrackInUse();
    const int stored = track != nullptr ? track->getBeats() : mediaBeats;
    if (beats != stored && sampleTrack != nullptr)
    {
        mediaBeats = beats;
        using T = samples::SampleTrack;
        const int type = sampleTrack->getMediaTypeId();
        // Media without a tempo of their own last their beats at the session's tempo.
        if ((type == T::liveMedia || type == T::generatorMedia || type == T::pictureMedia) && !editLoopMode)
            if (auto* processor = getAudioProcessor())
                processor->setMediaTempo(beats, -1.0);
        track->setBeats(beats, autoSave);
        // Whether doubling or halving is allowed follows the beat count too.
        publishLogic(doubleBpmEnabledId, getDoubleBpmEnabled());
        publishLogic(halveBpmEnabledId, getHalveBpmEnabled());
    }
    publishControl(mediaBeatsCountId, control::ControlValue::integer(getMediaBeatsCount()));
}

double Pad::getMediaBpmOutput() const
{
    const auto* track = getTrackInUse();
    return track != nullptr ? track->getBpm() : 0.0;
}

void Pad::setMediaBpm(double bpm)
{
    if (tempoSame(bpm, mediaBpm))
        return;
    mediaBpm = bpm;
    if (auto* track = getTrackInUse())
        track->setBpm(bpm, autoSave);
    envelope.setSnap(mediaBpm > 0.0 && gridKind == 0 && isGridCell());
    updateRegionSnapStep();
    publishBpmOutputs();

    // The shortest region is one beat of the media.
    auto* processor = getAudioProcessor();
    float minimum = tempoDefaultMinimumLength;
    if (bpm > 0.0 && processor != nullptr)
    {
        const double lengthMs = processor->getSourceLength();
        minimum = lengthMs > 0.0 ? (float) juce::jlimit(0.0, 1.0, 60000.0 / bpm / lengthMs) : 0.0f;
    }
    envelope.setMinimumLength(minimum);

    if (durationMs > tempoBeatsFromDurationMs)
        setMediaBeatsCount((int) (durationMs / 60000.0 * bpm));
    if (processor != nullptr)
    {
        applyMediaTempo();
        setParameter(PadAudioProcessor::mediaBpmParameter, (float) (clampDetectedBpm(bpm) / tempoParameterScale));
    }
}

void Pad::publishBpmOutputs()
{
    publishControl(mediaBpmId, control::ControlValue::real(getMediaBpmOutput()));
    publishLogic(doubleBpmEnabledId, getDoubleBpmEnabled());
    publishLogic(halveBpmEnabledId, getHalveBpmEnabled());
}

void Pad::applyMediaTempo()
{
    // In loop-edit mode the media plays at its own speed while its region is edited.
    if (auto* processor = getAudioProcessor())
        processor->setMediaTempo(mediaBeats, editLoopMode ? 0.0 : clampDetectedBpm(mediaBpm));
}

void Pad::storeTempo(double bpm, int beats)
{
    // The beats first, so that the enabling outputs published with the tempo see them; the beat
    // count the tempo would give the whole media does not replace the loop's own.
    mediaBeats = beats;
    setMediaBpm(bpm);
    setMediaBeatsCount(beats);
}

bool Pad::getDoubleBpmEnabled() const
{
    return mediaBpm > 0.0 && 2.0 * mediaBpm <= tempoMaximum && mediaBeats <= tempoMaximumBeatsToDouble;
}

bool Pad::getHalveBpmEnabled() const { return mediaBpm > 0.0 && mediaBpm / 2.0 >= tempoMinimum && mediaBeats >= 2; }

// ---------------------------------------------------------------------------------------------------------------------
// Tempo tools

void Pad::dropBpm()
{
    wholeMediaBpm = 0.0;
    setMediaBpm(0.0);
    setMediaBeatsCount(0);
    calculateTempo(false);
}

void Pad::calcBpm()
{
    if (mediaBpm == 0.0)
        calculateTempo(true);
}

void Pad::toggleBpm()
{
    if (mediaBpm == 0.0)
        calcBpm();
    else
        dropBpm();
}

void Pad::doubleBpm()
{
    if (!getDoubleBpmEnabled())
        return;
    // At the top of the range doubling is allowed but changes nothing.
    if (2.0 * mediaBpm < tempoMaximum)
    {
        wholeMediaBpm = 2.0 * mediaBpm;
        storeTempo(2.0 * mediaBpm, mediaBeats * 2);
    }
    calculateTempo(false);
}

void Pad::halveBpm()
{
    if (!getHalveBpmEnabled())
        return;
    if (mediaBpm / 2.0 > tempoMinimum)
    {
        wholeMediaBpm = mediaBpm / 2.0;
        storeTempo(mediaBpm / 2.0, mediaBeats / 2);
    }
    calculateTempo(false);
}

double Pad::getLoopLengthMs() const
{
    auto* processor = getAudioProcessor();
    if (processor == nullptr)
        return 0.0;
    const auto a = envelope.getADSR();
    const double start = editLoopMode ? regionStart : (double) a.start;
    const double end = editLoopMode ? regionStart + regionLength : (double) a.end;
    return processor->getSourceLength() * (end - start);
}

void Pad::calculateTempo(bool forced)
{
    auto* processor = getAudioProcessor();
    const bool sequence =
        processor != nullptr && processor->getSequencer() != nullptr && processor->getSequencer()->hasLoadedSequence();
    double tempo = editLoopMode ? wholeMediaBpm : mediaBpm;
    int beats = mediaBeats;
    const double loopMs = getLoopLengthMs();

    bool estimate = true;
    if (tempoSame(loopMs, lastLoopLengthMs))
        estimate = forced && !sequence;
    if (estimate)
    {
        lastLoopLengthMs = loopMs;
        estimate = tempo > 0.0 || forced;
    }

    if (estimate)
    {
        double estimatedBpm = tempo;
        int estimatedBeats = beats;
        if (!estimateTempoFromLength(estimatedBpm, estimatedBeats, loopMs / 1000.0))
        {
            if (mediaBpm == 0.0)
            {
                storeTempo(estimatedBpm, estimatedBeats);
                if (wholeMediaBpm == 0.0)
                    wholeMediaBpm = estimatedBpm;
            }
            if (sequence)
                applyMediaTempo();
            return;
        }
        tempo = estimatedBpm;
        beats = estimatedBeats;
    }

    if (mediaBpm > 0.0 && tempo < tempoUsableMinimum)
    {
        // No tempo fits this loop: it becomes one beat long at the current tempo.
        const double lengthMs = processor != nullptr ? processor->getSourceLength() : 0.0;
        if (lengthMs <= 0.0)
            return;
        const double beat = 60000.0 / mediaBpm / lengthMs;
        const auto a = envelope.getADSR();
        double start = a.start, end = a.start + beat;
        if (end > 1.0)
        {
            end = 1.0;
            start = 1.0 - beat;
        }
        mediaBeats = 1;
        // The start first: a snapping envelope keeps the region's length when its start moves.
        applyEnvelopeStart(false, start);
        applyEnvelopeEnd(false, end);
        const auto shaped = envelope.getADSR();
        applyEnvelopeAttack(false, shaped.attack);
        applyEnvelopeDecay(false, shaped.decay);
        applyEnvelopeSustain(false, shaped.sustain);
        applyEnvelopeRelease(false, shaped.release);
        auto* session = Session::getInstance();
        if (session != nullptr && row.load() >= 0 && session->isPadFocused(gridKind, getColumnInGrid(), row.load()))
            session->focusPad(column.load() + 1, row.load() + 1);
        setMediaBeatsCount(1);
    }
    else
    {
        if (wholeMediaBpm == 0.0)
            wholeMediaBpm = tempo;
        storeTempo(tempo, beats);
    }
    applyMediaTempo();
}

// ---------------------------------------------------------------------------------------------------------------------
// Loop-edit mode

void Pad::setEditLoopMode(bool on)
{
    if (on == editLoopMode)
        return;
    editLoopMode = on;
    if (on && durationMs > 0.0)
        wholeMediaBpm = mediaBpm;
    else
        regionChanged = true;
    // The media is read again, whole while its region is edited and trimmed to it otherwise.
    if (getPlaybackMediaPath().isNotEmpty())
        startLoading(false);
    setParameter(PadAudioProcessor::editLoopModeParameter, on ? 1.0f : 0.0f);
    publishControl(startPositionId, control::ControlValue::normal(getStartPosition()));
    publishControl(endPositionId, control::ControlValue::normal(getEndPosition()));
    notifyPadChangedToSession();
}
} // namespace tarvelion_engine
