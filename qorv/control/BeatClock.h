#pragma once

#include <juce_core/juce_core.h>

// The beat clock interface that quantised actions, effects and pads are timed by. The session's clock
// lives higher up, in the engine's audio graph, and derives from it; SimpleBeatClock is a small
// clock of this library's own for code that runs without a session.

namespace clocks
{
class BeatClock;

/** Told about changes of a beat clock. Every callback has an empty default body. */
class BeatClockListener
{
public:
    virtual ~BeatClockListener() = default;

    /** The position changed; the flag is false as sent. */
    virtual void beatClockPositionChanged(BeatClock* clock, bool flag) { juce::ignoreUnused(clock, flag); }
    /** Three flags of state; no clock sends it. */
    virtual void beatClockFlagsChanged(BeatClock* clock, bool a, bool b, bool c) { juce::ignoreUnused(clock, a, b, c); }
    /** The tempo or the transport changed; the flag is false as sent. */
    virtual void beatClockTempoChanged(BeatClock* clock, bool flag) { juce::ignoreUnused(clock, flag); }
    /** Three values of state; no clock sends it. */
    virtual void beatClockValuesChanged(BeatClock* clock, double a, double b, double c)
    {
        juce::ignoreUnused(clock, a, b, c);
    }
    /** The clock started or stopped. */
    virtual void beatClockRunningChanged(BeatClock* clock) { juce::ignoreUnused(clock); }
};

/** A beat clock: boundary queries on note divisions, tempo and running state. Note divisions are
    indices 0 to 10 (1/16 to 64 beats) and 11 (none). Times are real milliseconds; offsets shift the
    boundary grid earlier and are in the clock's own position units. The base holds only the
    listeners: add, remove and notify them on the message thread. */
class BeatClock
{
public:
    /** Note-division index meaning "no division". */
    static constexpr int noDivision = 11;

    BeatClock();
    virtual ~BeatClock();

    /** Milliseconds from now back to the previous boundary of division, 0 or below. */
    virtual double getPreviousDivisionTime(int division, double offset) const = 0;
    /** Milliseconds from now to the next boundary of division, 0 or above. */
    virtual double getNextDivisionTime(int division, double offset) const = 0;
    /** The one of the previous and next boundary times with the smaller magnitude (a tie: next). */
    virtual double getNearestDivisionTime(int division, double offset) const = 0;
    /** Beats per minute: which 0 is the current tempo, 1 the base tempo. */
    virtual double getBpm(int which) const = 0;
    /** True while the clock runs. */
    virtual bool isRunning() const = 0;
    /** Whether another clock may follow this one. */
    virtual bool isSyncSource() const = 0;
    /** Makes this clock follow other; true when its position jumped. The base follows nothing. */
    virtual bool synchroniseWith(BeatClock& other, bool tempoOnly, int division, int otherTempoKind, bool markJump);
    /** The length of a division in real milliseconds at the current tempo; 0 unless 0 < bpm < 1000.
        An index above 10 counts as one beat. */
    virtual double getDivisionDurationMs(int division) const;
    /** When true, quantised actions act on the previous boundary. */
    virtual bool prefersPreviousBoundary() const;

    /** Which notices a listener is given. */
    enum class Notices
    {
        all,
        /** Every notice but position changes (sent on every display frame while the clock runs),
            for a listener that does not act on them. */
        withoutPosition
    };

    /** Adds a listener at the end (a listener already present is ignored). */
    void addListener(BeatClockListener* listener, Notices notices = Notices::all);
    void removeListener(BeatClockListener* listener);

    /** The length of a note division in beats; 0 for 11 (none) or an index out of range. */
    static double getDivisionBeats(int division);
    /** The division whose length lies within a thousandth of beats (tried from 1/16 up), else 11. */
    static int divisionIndexFromBeats(double beats);
    /** True for 0 < bpm < 1000. */
    static bool isValidBpm(double bpm);

protected:
    // One notifier per listener callback; each calls every listener in the order added (position
    // changes: every listener added with Notices::all).
    void sendPositionChanged(bool flag);
    void sendFlagsChanged(bool a, bool b, bool c);
    void sendTempoChanged(bool flag);
    void sendValuesChanged(double a, double b, double c);
    void sendRunningChanged();

private:
    juce::ListenerList<BeatClockListener> listeners;
    juce::ListenerList<BeatClockListener> positionListeners; // the part of listeners given positions

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BeatClock)
};
} // namespace clocks
