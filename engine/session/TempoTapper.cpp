#include "engine/session/TempoTapper.h"

#include <algorithm>

namespace tarvelion_engine
{
TempoTapper::TempoTapper(std::function<double()> now) : clock(std::move(now))
{
    if (!clock)
        clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
}

bool TempoTapper::tap()
{
    taps.add(clock());
    computeTempo();
    return tappedTempo >= minimumTempo && tappedTempo <= maximumTempo;
}

void TempoTapper::computeTempo()
{
    while (taps.size() > maximumTaps)
        taps.remove(0);
    const int n = taps.size();
    tappedTempo = 0.0;
    if (n < 4)
        return;

    // Widen the window of the newest taps (at least three intervals) while its interval tempos agree.
    int start = -1;
    for (int i = n - 4; i >= 0; --i)
    {
        double shortest = taps[i + 1] - taps[i], longest = shortest;
        for (int k = i + 1; k < n - 1; ++k)
        {
            const double interval = taps[k + 1] - taps[k];
            shortest = std::min(shortest, interval);
            longest = std::max(longest, interval);
        }
        if (shortest <= 0.0)
            break;
        const double fast = 60000.0 / shortest, slow = 60000.0 / longest;
        if (!(0.1 * (fast + slow) / 2.0 > fast - slow))
            break;
        start = i;
    }
    // A tap that breaks a run leaves the run's older taps for the next tap to try again.
    if (start < 0)
        return;
    taps.removeRange(0, start);
    const int m = taps.size();
    tappedTempo = juce::jlimit(minimumTempo, maximumTempo, 60000.0 * (m - 1) / (taps.getLast() - taps.getFirst()));
}
} // namespace tarvelion_engine
