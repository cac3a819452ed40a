#pragma once

#include "qorv/control/BeatClock.h"

#include <atomic>
#include <cstdint>

namespace clocks
{
/** A beat clock with a tempo set by its owner and a time base advanced by the audio callback
    (samples / sample rate); offsets are in beats. Used where no session clock runs. */
class SimpleBeatClock : public BeatClock
{
public:
    SimpleBeatClock();
    ~SimpleBeatClock() override;

    /** True while the clock runs. */
    bool isRunning() const override;

    /** Milliseconds from now back to the latest boundary of division on the grid shifted by offset
        beats, as a value of 0 or below; 0 when stopped, without tempo or without a division. */
    double getPreviousDivisionTime(int division, double offset) const override;

    /** Milliseconds from now to the next boundary of division on the grid shifted by offset beats,
        0 or above; 0 when stopped, without tempo or without a division. */
    double getNextDivisionTime(int division, double offset) const override;

    /** The previous or the next boundary time, whichever is nearer (a tie gives the next). */
    double getNearestDivisionTime(int division, double offset) const override;

    /** Beats per minute: which 0 is the current tempo, 1 the base tempo. */
    double getBpm(int which) const override;

    /** Other clocks may follow this one. */
    bool isSyncSource() const override { return true; }

    /** Sets the tempo (current and base); the position in beats carries on from where it is.
        Call before the audio thread runs, or on the audio thread between two blocks. */
    void setBpm(double bpm);

    /** Sets the rate of the time base in samples per second; call before advancing. */
    void setSampleRate(double rate);

    /** Starts or stops the clock; a stopped clock neither advances nor answers boundary times. */
    void setRunning(bool shouldRun);

    /** Moves now to a position in beats (a seek). Same threading as setBpm. */
    void setPositionBeats(double beats);

    /** Audio thread, once at the start of every callback, before the processors run: moves now on
        by the block's frames, so that during the block now is the block's end. */
    void advance(int numSamples);

    /** Now on the time base: the samples advanced so far in milliseconds at the current rate. */
    double getTimeMs() const;

    /** Now, in beats. */
    double getPositionBeats() const;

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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SimpleBeatClock)
};
} // namespace clocks
