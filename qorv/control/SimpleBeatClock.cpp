#include "qorv/control/SimpleBeatClock.h"

#include <algorithm>
#include <cmath>

namespace clocks
{
namespace
{
// Positions this close to a beat count as on it, so that rounding in the time base never moves a
// boundary that has just been reached a whole division away.
constexpr double simpleClockOnBeatTolerance = 0.01; // beats

static_assert(std::atomic<double>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free,
              "the clock is read on the audio thread");
} // namespace

SimpleBeatClock::SimpleBeatClock() = default;
SimpleBeatClock::~SimpleBeatClock() = default;

bool SimpleBeatClock::isRunning() const { return running.load(); }

double SimpleBeatClock::getGridMs(double msPerBeat) const
{
    const double rate = sampleRate.load();
    const auto elapsed = samples.load() - anchorSamples.load();
    return anchorBeats.load() * msPerBeat + (rate > 0.0 ? (double) elapsed * 1000.0 / rate : 0.0);
}

double SimpleBeatClock::getPositionBeats() const
{
    const double rate = sampleRate.load();
    const auto elapsed = samples.load() - anchorSamples.load();
    return anchorBeats.load() + (rate > 0.0 ? (double) elapsed / rate * bpm.load() / 60.0 : 0.0);
}

double SimpleBeatClock::getTimeMs() const
{
    const double rate = sampleRate.load();
    return rate > 0.0 ? (double) samples.load() * 1000.0 / rate : 0.0;
}

void SimpleBeatClock::rebase()
{
    anchorBeats.store(getPositionBeats());
    anchorSamples.store(samples.load());
}

bool SimpleBeatClock::findBoundaries(int division, double offset, double& previous, double& next) const
{
    const double beats = getDivisionBeats(division);
    const double tempo = bpm.load();
    if (!isRunning() || !(tempo > 0.0) || beats <= 0.0)
        return false;

    const double msPerBeat = 60000.0 / tempo;
    const double position = getGridMs(msPerBeat) - offset * msPerBeat; // now, in ms on the shifted grid

    // Choose the latest boundary from a position snapped onto a beat that is within the tolerance,
    // but measure both times from the real position.
    double snapped = position;
    const double nearestBeat = std::round(position / msPerBeat) * msPerBeat;
    if (std::abs(position - nearestBeat) < simpleClockOnBeatTolerance * msPerBeat)
        snapped = nearestBeat;

    const double divisionMs = beats * msPerBeat;
    const double latest = std::floor(snapped / divisionMs) * divisionMs;
    previous = std::min(0.0, latest - position);
    next = std::max(0.0, latest + divisionMs - position);
    return true;
}

double SimpleBeatClock::getPreviousDivisionTime(int division, double offset) const
{
    double previous = 0.0, next = 0.0;
    return findBoundaries(division, offset, previous, next) ? previous : 0.0;
}

double SimpleBeatClock::getNextDivisionTime(int division, double offset) const
{
    double previous = 0.0, next = 0.0;
    return findBoundaries(division, offset, previous, next) ? next : 0.0;
}

double SimpleBeatClock::getNearestDivisionTime(int division, double offset) const
{
    double previous = 0.0, next = 0.0;
    if (!findBoundaries(division, offset, previous, next))
        return 0.0;
    return std::abs(previous) < std::abs(next) ? previous : next;
}

double SimpleBeatClock::getBpm(int which) const
{
    juce::ignoreUnused(which); // this clock has no tempo changes of its own: current == base
    return bpm.load();
}

void SimpleBeatClock::setBpm(double newBpm)
{
    rebase();
    bpm.store(std::max(0.0, newBpm));
}

void SimpleBeatClock::setSampleRate(double rate)
{
    rebase();
    sampleRate.store(std::max(0.0, rate));
}

void SimpleBeatClock::setRunning(bool shouldRun) { running.store(shouldRun); }

void SimpleBeatClock::setPositionBeats(double beats)
{
    anchorSamples.store(samples.load());
    anchorBeats.store(beats);
}

void SimpleBeatClock::advance(int numSamples)
{
    if (numSamples > 0 && running.load())
        samples.fetch_add(numSamples);
}
} // namespace clocks
