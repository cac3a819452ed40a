/*
 * Keeps a musical position that turns round a 64-beat cycle and works out how far away its beat
 * and bar boundaries lie in real milliseconds. Audio blocks move the position through advance(),
 * while a host or Link overwrites it through setPositionMs(); both record the last move for
 * getLastAdvanceMs(). Changes raise flags that the notify methods later take and turn into
 * listener calls. A sample rate must be set before advance() has any effect, and a tempo of 0 sets
 * the cycle and beat lengths to 0, which the boundary queries answer with 0.
 */
#include "engine/audio/BeatClock.h"

#include "engine/audio/BlockScope.h"

#include "engine/session/Session.h"
#include "foundation/realtime/RestWake.h"

#include <cmath>

namespace tarvelion_engine
{
namespace
{
// Positions this close to a beat (in beats), or to the cycle's start (in units), count as on it.
constexpr double clockOnBeatTolerance = 0.01;

// Sub-beat divisions 0 to 3: the fraction of a beat and the most steps that fit in one beat.
constexpr double clockSubBeatFraction[4] = { 1.0 / 16.0, 1.0 / 8.0, 1.0 / 4.0, 1.0 / 2.0 };
constexpr int clockSubBeatSteps[4] = { 15, 7, 3, 1 };
// Divisions 5 to 9: whole beats.
constexpr double clockMultiBeats[5] = { 2.0, 4.0, 8.0, 16.0, 32.0 };

bool clockIsMessageThread()
{
    // Asks without creating a message manager; with none present the answer is false, and a
    // running change goes through runningFlag.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}
} // namespace

// Raised from the start, so that the first notifyPositionIfChanged() reports the initial position.
BeatClock::BeatClock() { positionFlag.raise(); }

BeatClock::~BeatClock() = default;

bool BeatClock::isRunning() const { return running.get(); }

double BeatClock::getBpm(int which) const { return which == 1 ? baseTempo.get() : tempo.get(); }

void BeatClock::setSampleRate(double rate)
{
    sampleRate.set(rate);
    sampleDuration.set(rate > 0.0 ? 1000.0 / rate : 0.0);
}

void BeatClock::advance(const juce::AudioBuffer<float>& buffer)
{
    const double rate = sampleRate.get();
    if (!running.get() || rate <= 0.0)
        return;
    const int n = buffer.getNumSamples();
    const double ratio = tempoRatio.get();
    const int64_t count = sampleCount.get() + n;
    sampleCount.set(count);
    // Worked out from the whole sample count at the present tempo, whereas elapsedUnits adds up
    // each block at the tempo it had. At 48000 Hz and 120 BPM, 24000 samples make 1 beat.
    elapsedBeats.set((double) count * 1000.0 / rate * ratio / beatUnits);
    // 480 samples at 48000 Hz are 10 ms: 10 units at 120 BPM, 5 units at 60 BPM.
    const double step = n * 1000.0 / rate * ratio;
    elapsedUnits.set(elapsedUnits.get() + step);
    lastAdvance.set(0.0);

    const double cycle = cycleLength.get();
    if (cycle <= 0.0)
        return;
    const double old = position.get();
    const double moved = std::fmod(old + step, cycle);
    if (std::abs(moved - old) <= epsilon)
        return;
    position.set(moved);
    positionFlag.raise();
    // The first block after an outside set only clears the mark and leaves lastAdvance at 0; later
    // blocks report their own movement.
    if (externallyPositioned.get())
        externallyPositioned.set(false);
    else
        lastAdvance.set(moved - (moved < old ? old - cycle : old));
}

void BeatClock::countElapsed(const juce::AudioBuffer<float>& buffer)
{
    const double rate = sampleRate.get();
    if (running.get() && rate > 0.0)
        elapsedUnits.set(elapsedUnits.get() + buffer.getNumSamples() * 1000.0 / rate * tempoRatio.get());
}

void BeatClock::setPosition(double newPosition, bool markJump)
{
    position.set(newPosition);
    positionFlag.raise();
    if (markJump)
        jumpFlag.raise();
}

void BeatClock::setBpm(double bpm, bool keepBase)
{
    // An unchanged tempo ends here, with no flag, no count and no push to Link.
    bpm = std::max(0.0, bpm);
    if (std::abs(bpm - tempo.get()) <= epsilon)
        return;
    tempo.set(bpm);
    transportFlag.raise();
    if (!keepBase)
        baseTempo.set(bpm);

    if (bpm != 0.0)
    {
        const double oldCycle = cycleLength.get();
        const double current = position.get();
        // Between two tempos above 0 the cycle stays 32000 units, so the position is kept. Coming
        // from tempo 0 the old cycle is 0 and the clock goes back to position 0, marked as a jump
        // if that is further than one sample's duration.
        const double target = oldCycle > 0.0 ? current * cycleUnits / oldCycle : 0.0;
        cycleLength.set(cycleUnits);
        beatLength.set(beatUnits);
        tempoRatio.set(bpm / 120.0);
        if (target != current)
            setPosition(target, std::abs(target - current) > sampleDuration.get());
    }
    else
    {
        // tempoRatio is left at its last value here, so it stays above 0 and can still be divided
        // by, as setPositionBeats() does.
        beatLength.set(0.0);
        cycleLength.set(0.0);
    }
    // Counted after the new ratio and position are stored: a thread that reads the new count with
    // acquire also sees the tempo values behind it.
    tempoChanges.fetch_add(1, std::memory_order_acq_rel);

    if (auto* session = Session::getInstance())
        session->pushTempoToLink();
}

void BeatClock::setRunning(bool on)
{
    // What the pads at rest would do depends on whether their clock runs.
    const realtime::RestWake::Change change;
    running.set(on);
}

void BeatClock::runningChanged()
{
    // The listener list belongs to the message thread: from anywhere else the timer reports it, and
    // so it does from inside a block (an offline render on the message thread), whose listeners
    // would post their states there.
    if (clockIsMessageThread() && !block_scope::isInsideBlock())
        sendRunningChanged();
    else
        runningFlag.raise();
}

void BeatClock::start(double newPosition)
{
    // A negative position means "run from where you are": the position stays and transportFlag is
    // not raised.
    stopped.set(false);
    if (!running.get())
    {
        setRunning(true);
        runningChanged();
    }
    if (newPosition < 0.0)
        return;
    if (std::abs(newPosition - position.get()) > epsilon)
        setPosition(newPosition, true);
    transportFlag.raise();
}

void BeatClock::stop()
{
    // The position is kept; only reset() takes it back to 0.
    if (running.get())
    {
        setRunning(false);
        runningChanged();
    }
    stopped.set(true);
}

void BeatClock::reset()
{
    if (position.get() != 0.0)
        setPosition(0.0, true);
    transportFlag.raise();
    if (!running.get())
    {
        // getDivisionPhase() keeps the last phase while the clock is stopped, so it has to be
        // cleared here by hand.
        cyclePhase.set(0.0);
        stopped.set(true);
    }
    externallyPositioned.set(false);
}

// Takes the position without wrapping it, so it may lie beyond the cycle; the queries apply fmod
// themselves. At 60 BPM the ratio is 0.5, and 1000 ms become 500 units, which is 1 beat.
void BeatClock::setPositionMs(double ms)
{
    lastAdvance.set(0.0);
    const double ratio = tempoRatio.get();
    const double target = ms * ratio;
    const double old = position.get();
    if (std::abs(target - old) > epsilon)
    {
        setPosition(target, false);
        // Only a second outside set in a row counts as movement. The first one after free running
        // may come from anywhere, so it just marks the clock and leaves lastAdvance at 0.
        if (externallyPositioned.get())
            lastAdvance.set(target - old);
        else
            externallyPositioned.set(true);
    }
    if (ratio != 0.0)
    {
        // Brings the sample count in line with the new position, so that the next advance()
        // continues the elapsed beats from there.
        sampleCount.set((int64_t) (position.get() / ratio * sampleRate.get() / 1000.0));
        elapsedBeats.set(position.get() / beatUnits);
    }
}

void BeatClock::setPositionBeats(double beats) { setPositionMs(beats * beatLength.get() / tempoRatio.get()); }

double BeatClock::getPositionMs() const
{
    const double ratio = tempoRatio.get();
    return ratio > 0.0 ? position.get() / ratio : 0.0;
}

double BeatClock::getLastAdvanceMs() const
{
    const double ratio = tempoRatio.get();
    return ratio != 0.0 ? lastAdvance.get() / ratio : 0.0;
}

double BeatClock::getElapsedBeats() const { return elapsedBeats.get(); }

double BeatClock::getBeatInCycle() const
{
    const double cycle = cycleLength.get();
    const double beat = beatLength.get();
    if (cycle <= 0.0 || beat <= 0.0)
        return 0.0;
    const double e = std::fmod(position.get(), cycle);
    return std::abs(e) <= clockOnBeatTolerance ? 0.0 : e / beat;
}

int BeatClock::getCurrentBeat() const
{
    const double cycle = cycleLength.get();
    const double beat = beatLength.get();
    if (cycle <= 0.0 || beat <= 0.0)
        return 0;
    const double e = std::fmod(position.get(), cycle);
    if (std::abs(e) <= clockOnBeatTolerance)
        return 0;
    const double l = e / beat;
    const double nearest = std::nearbyint(l);
    // Beat 2.995 counts as 3, while 2.98 falls to 2.
    const double h = std::abs(nearest - l) <= clockOnBeatTolerance ? nearest : std::floor(l);
    const int beats = (int) (cycle / beat);
    // Folds both ends into 0 to 63: position 31998 rounds to beat 64 and gives 0, and position
    // -250 floors to -1 and gives 63.
    return (((int) h % beats) + beats) % beats;
}

bool BeatClock::isStopped() const { return stopped.get() && !running.get(); }

bool BeatClock::isFreeRunning() const { return !externallyPositioned.get(); }

bool BeatClock::takeJump() { return jumpFlag.take(); }

void BeatClock::notifyTempoIfChanged()
{
    if (transportFlag.take())
        sendTempoChanged(false);
}

void BeatClock::notifyPositionIfChanged()
{
    if (positionFlag.take())
        sendPositionChanged(false);
}

void BeatClock::notifyRunningIfChanged()
{
    if (runningFlag.take())
        sendRunningChanged();
}

// Finds the boundary f beside the position e, both in clock units, with g as the length of one
// division. The result is zero or negative for the previous boundary and zero or positive for the
// next, for offsets up to one division. A 0 can also mean that the clock is stopped or has no
// tempo.
double BeatClock::getDivisionTime(int division, double offset, bool next) const
{
    const double ratio = tempoRatio.get();
    const double cycle = cycleLength.get();
    const double B = beatLength.get();
    if (!running.get() || tempo.get() == 0.0 || cycle <= 0.0 || ratio == 0.0)
        return 0.0;
    const double e = std::fmod(position.get(), cycle);
    double f = 0.0, g = 0.0;

    if (division == 10)
    {
        f = next ? cycle : 0.0;
        g = 64.0 * B;
    }
    else
    {
        if (division < 0 || division > 10)
            division = 4;
        double h = 0.0;
        if (std::abs(e) > clockOnBeatTolerance)
        {
            const double l = e / B;
            const double nearest = std::nearbyint(l); // halves to even
            // h is the beat on the wanted side: position 1250 is beat 2.5, so 2 for the previous
            // and 3 for the next.
            h = std::abs(nearest - l) <= clockOnBeatTolerance ? nearest : (next ? std::ceil(l) : std::floor(l));
        }
        if (division < 4)
        {
            g = B * clockSubBeatFraction[division];
            const double d = next ? h * B - e : e - h * B;
            int k = clockSubBeatSteps[division];
            // Steps from the beat h towards the position by the largest k that stays short of it.
            // For quarter beats (g 125) at 1300, the previous search has d 300, k 2 and f 1250;
            // the next has d 200, k 1 and f 1375.
            while (k >= 1 && !(d > k * g))
                --k;
            f = next ? h * B - k * g : h * B + k * g; // k 0: on the beat
        }
        else if (division == 4)
        {
            f = h * B;
            g = B;
        }
        else
        {
            const double m = clockMultiBeats[division - 5];
            // For 4 beats at position 1250, the previous boundary is 0 and the next is 2000.
            f = (next ? std::ceil(h / m) : std::floor(h / m)) * m * B;
            g = m * B;
        }
    }

    // The offset is in clock units and moves the boundary earlier. It can push f to the wrong side
    // of e, which one step of g then repairs: the next beat at 1250 with offset 300 gives 1200,
    // which has passed, so 1700 is used.
    f -= offset;
    if (next)
    {
        if (f < e)
            f += g;
        else if (f - e > g)
        {
            f -= g;
            while (f < 0.0)
                f += cycle;
        }
    }
    else
    {
        if (f > e)
            f = std::fmod(f - g, cycle);
        else if (e - f > g)
            f = std::fmod(f + g, cycle);
    }
    return (f - e) / ratio;
}

double BeatClock::getPreviousDivisionTime(int division, double offset) const
{
    return getDivisionTime(division, offset, false);
}

double BeatClock::getNextDivisionTime(int division, double offset) const
{
    return getDivisionTime(division, offset, true);
}

double BeatClock::getNearestDivisionTime(int division, double offset) const
{
    if (!running.get())
        return 0.0;
    const double p = getPreviousDivisionTime(division, offset);
    const double n = getNextDivisionTime(division, offset);
    // A tie goes to the next boundary.
    return std::abs(p) < std::abs(n) ? p : n;
}

// Not const, because it stores the phase of the whole cycle while running and derives each
// division from it. At position 1250 the phase is 1250 / 32000; for a division of 1 beat, times 64
// gives 2.5, and the fraction is 0.5.
double BeatClock::getDivisionPhase(int division)
{
    if (running.get())
    {
        const double cycleMs = getDivisionDurationMs(10);
        cyclePhase.set(cycleMs > 0.0 ? -getPreviousDivisionTime(10, 0.0) / cycleMs : 0.0);
    }
    const double beats = getDivisionBeats(division);
    if (beats <= 0.0)
        return 0.0;
    const double scaled = 64.0 / beats * cyclePhase.get();
    return scaled - std::floor(scaled);
}

bool BeatClock::synchroniseWith(clocks::BeatClock& other, bool tempoOnly, int division, int otherTempoKind,
                                bool markJump)
{
    if (!other.isSyncSource())
        return false;
    // The tempo is followed only while it equals the base tempo; one set with keepBase stays as it
    // is.
    if (tempo.get() == baseTempo.get())
        setBpm(other.getBpm(otherTempoKind), false);
    if (tempoOnly)
        return false;
    // A stopped clock starts along with a running one, from position 0. The alignment below then
    // applies to it in the same call.
    if (!running.get() && other.isRunning())
    {
        stopped.set(false);
        setRunning(true);
        runningChanged();
        if (position.get() != 0.0)
            setPosition(0.0, true);
        transportFlag.raise();
    }
    if (running.get() != other.isRunning())
        return false;

    const double p = other.getPreviousDivisionTime(division, 0.0);
    const double B = beatLength.get();
    const double current = position.get();
    double target = current;
    const auto barStart = [&](double units, int bars) {
        const double i = std::floor(current / units);
        // Keeps this clock's own bar, counted within a group of bars, and adds how far the other
        // clock is past its boundary (p is zero or negative). At position 9000 with division 4,
        // beat 18 becomes 2, and a p of -100 gives 1100.
        return std::fmod(i, (double) bars) * units - p;
    };
    switch (division)
    {
        case 4: target = barStart(B, 16); break;
        case 6: target = barStart(4.0 * B, 4); break;
        case 7: target = barStart(8.0 * B, 8); break;
        case 8: target = -p; break;
        // Other divisions leave the position alone, though the tempo and the start above have
        // already been taken over.
        default: return false;
    }
    if (std::abs(target - current) <= epsilon)
        return false;
    setPosition(target, markJump);
    // True only when the position moved and the move was marked as a jump.
    return markJump;
}
} // namespace tarvelion_engine
