/*
 * Gives beat clocks their shared arithmetic and change notices. Division lengths come from one
 * table of beats, and their milliseconds from the tempo that the deriving clock's getBpm(0)
 * reports at the call. Notices go out over two listener lists: position changes reach only the
 * listeners that asked for them, the rest reach everyone.
 */
#include "qorv/control/BeatClock.h"

#include <cmath>

namespace clocks
{
namespace
{
// Each entry is twice the one before: index 4 is one beat, index 10 is 64. noDivision is the
// array's size, so it is no valid index.
constexpr double beatClockDivisionBeats[BeatClock::noDivision] = { 1.0 / 16.0, 1.0 / 8.0, 1.0 / 4.0, 1.0 / 2.0,
                                                                   1.0,        2.0,       4.0,       8.0,
                                                                   16.0,       32.0,      64.0 };
} // namespace

BeatClock::BeatClock() = default;
BeatClock::~BeatClock() = default;

bool BeatClock::synchroniseWith(BeatClock& other, bool tempoOnly, int division, int otherTempoKind, bool markJump)
{
    juce::ignoreUnused(other, tempoOnly, division, otherTempoKind, markJump);
    return false;
}

double BeatClock::getDivisionDurationMs(int division) const
{
    const double bpm = getBpm(0);
    // Keeps a zero tempo out of the division below.
    if (!isValidBpm(bpm))
        return 0.0;
    const double beat = 60000.0 / bpm;
    // At 120 bpm a beat is 500 ms and index 2 gives 125 ms; index 11 gives the whole 500 ms, where
    // getDivisionBeats answers 0.
    return division >= 0 && division < noDivision ? beat * beatClockDivisionBeats[division] : beat;
}

bool BeatClock::prefersPreviousBoundary() const { return false; }

void BeatClock::addListener(BeatClockListener* listener, Notices notices)
{
    // A listener already present keeps its first choice of notices; to change it, remove the
    // listener and add it again.
    if (listener == nullptr || listeners.contains(listener))
        return;
    listeners.add(listener);
    if (notices == Notices::all)
        positionListeners.add(listener);
}

void BeatClock::removeListener(BeatClockListener* listener)
{
    listeners.remove(listener);
    positionListeners.remove(listener);
}

double BeatClock::getDivisionBeats(int division)
{
    return division >= 0 && division < noDivision ? beatClockDivisionBeats[division] : 0.0;
}

int BeatClock::divisionIndexFromBeats(double beats)
{
    // Within a thousandth of the entry's length, so that 0.2505 is no quarter beat.
    for (int i = 0; i < noDivision; ++i)
        if (std::abs(beats - beatClockDivisionBeats[i]) <= 0.001 * beatClockDivisionBeats[i])
            return i;
    return noDivision;
}

bool BeatClock::isValidBpm(double bpm) { return bpm > 0.0 && bpm < 1000.0; }

void BeatClock::sendPositionChanged(bool flag)
{
    positionListeners.call([this, flag](BeatClockListener& l) { l.beatClockPositionChanged(this, flag); });
}

void BeatClock::sendFlagsChanged(bool a, bool b, bool c)
{
    listeners.call([this, a, b, c](BeatClockListener& l) { l.beatClockFlagsChanged(this, a, b, c); });
}

void BeatClock::sendTempoChanged(bool flag)
{
    listeners.call([this, flag](BeatClockListener& l) { l.beatClockTempoChanged(this, flag); });
}

void BeatClock::sendValuesChanged(double a, double b, double c)
{
    listeners.call([this, a, b, c](BeatClockListener& l) { l.beatClockValuesChanged(this, a, b, c); });
}

void BeatClock::sendRunningChanged()
{
    listeners.call([this](BeatClockListener& l) { l.beatClockRunningChanged(this); });
}
} // namespace clocks
