#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

// The beat clock the quantised actions are timed by. Its operations are virtual so that a clock kept
// higher up, by the audio graph of a session, can take its place.

namespace clocks
{
/** A beat clock with a tempo set by its owner and a time base advanced by the audio callback
    (samples / sample rate). Note divisions are indices 0 to 10 (1/16 to 64 beats) and 11 (none). */
class BeatClock
{
public:
    /** Note-division index meaning "no division". */
    static constexpr int noDivision = 11;

    BeatClock();
    virtual ~BeatClock();

    /** True while the clock runs. */
    virtual bool isRunning() const;

    /** Milliseconds from now back to the latest boundary of division on the grid shifted by offset
        beats, as a value of 0 or below; 0 when stopped, without tempo or without a division. */
    virtual double getPreviousDivisionTime(int division, double offset) const;

    /** Milliseconds from now to the next boundary of division on the grid shifted by offset beats,
        0 or above; 0 when stopped, without tempo or without a division. */
    virtual double getNextDivisionTime(int division, double offset) const;

    /** Beats per minute: which 0 is the current tempo, 1 the base tempo. */
    virtual double getBpm(int which) const;

    /** Sets the tempo (current and base); the position in beats carries on from where it is.
        Call before the audio thread runs, or on the audio thread between two blocks. */
    virtual void setBpm(double bpm);

    /** Sets the rate of the time base in samples per second; call before advancing. */
    virtual void setSampleRate(double rate);

    /** Starts or stops the clock; a stopped clock neither advances nor answers boundary times. */
    virtual void setRunning(bool shouldRun);

    /** Moves now to a position in beats (a seek). Same threading as setBpm. */
    virtual void setPositionBeats(double beats);

    /** Audio thread, once at the start of every callback, before the processors run: moves now on
        by the block's frames, so that during the block now is the block's end. */
    virtual void advance(int numSamples);

    /** Now on the time base: the samples advanced so far in milliseconds at the current rate. */
    virtual double getTimeMs() const;

    /** Now, in beats. */
    virtual double getPositionBeats() const;

    /** The length of a note division in beats; 0 for 11 (none) or an index out of range. */
    static double getDivisionBeats(int division);

private:
    // Now, in milliseconds on the beat grid (beat b lies at b * 60000 / bpm). Computed from whole
    // samples since the anchor so that boundaries on whole samples come out exact.
    double getGridMs(double msPerBeat) const;
    bool findBoundaries(int division, double offset, double& previous, double& next) const;
    void rebase();

    // Written by the owner (before the audio thread runs) or by the audio thread; every field is
    // atomic so that other threads may read isRunning, getBpm and the position without a race.
    std::atomic<double> bpm { 120.0 };
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<bool> running { false };
    std::atomic<int64_t> samples { 0 };       // advanced while running, since construction
    std::atomic<int64_t> anchorSamples { 0 }; // samples at the last tempo change or seek
    std::atomic<double> anchorBeats { 0.0 };  // the position in beats at that moment

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BeatClock)
};
} // namespace clocks
