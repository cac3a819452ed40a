#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tarvelion_engine
{
/** Turns the times of tempo taps into a tempo: it keeps the 16 newest taps, finds the longest run of
    the newest taps whose interval tempos agree within 10 % of their mean, keeps only that run and
    averages it. There is no time-out: after a pause the interval across it disagrees, so four taps
    after the pause must agree before a tempo comes again.

    Called from the thread that performs the tap command; no locking of its own. */
class TempoTapper
{
public:
    /** The tap times come from now (milliseconds, any origin); by default the framework's
        high-resolution millisecond counter. */
    explicit TempoTapper(std::function<double()> now = {});
    virtual ~TempoTapper() = default;

    /** Records a tap at the current time; true when the taps give a tempo within 20..999 BPM. */
    bool tap();
    /** The last computed tempo; 0 when the last tap gave none. */
    double getTempo() const noexcept { return tappedTempo; }
    int getNumTaps() const noexcept { return taps.size(); }

    static constexpr int maximumTaps = 16;

private:
    void computeTempo();

    std::function<double()> clock;
    double tappedTempo = 0.0;
    double minimumTempo = 20.0, maximumTempo = 999.0;
    juce::Array<double> taps; // oldest first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TempoTapper)
};
} // namespace tarvelion_engine
