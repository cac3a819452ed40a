#pragma once

#include "fx/base/ParametersWrapper.h"
#include "fx/tweaks/Tweakable.h"

#include <memory>
#include <vector>

namespace fx
{
class Fx;

/** The four tempo tweaks of every time parameter of an effect (synchronise on the beat, keep
    only even divisions, the parameter's own beat division, continuous synchronisation), and the
    computation of each parameter's time from a beat duration, the effect-wide division and the
    parameter's own division. Addressed with the effect's global tweak indices: the first time
    tweak is global index getNumParameters() of the wrapper.
    Threads: tweak writes and tempo changes are serialised by the caller (one control thread at a
    time); the computed times reach the unit through the wrapper without a lock. */
class TimeTweaks final : public Tweakable
{
public:
    /** The beat divisions of the full and the even table, in beats. */
    static constexpr int fullTableSize = 15;
    static constexpr int evenTableSize = 10;

    TimeTweaks(Fx* owner, ParametersWrapper* wrapper);
    ~TimeTweaks() override;

    /** 4 x the number of time parameters. */
    int getNumTweaks() override;
    /** Information of global index g; g outside the list is the caller's error. */
    const TweakInfo& getTweakInfo(int g) override;
    Tweak& getTweak(int g) override;
    void setTweak(int g, const Tweak& tweak) override;
    juce::String getTweakText(int g, int valueIndex) override;

    /** The wrapper's parameter count: the global index of the first time tweak. */
    int getFirstIndex() const { return count; }
    /** Which time parameter (0 for the first time parameter) wrapper parameter i is; -1 when
        it is not a time. */
    int getTimeOrdinal(int parameterIndex) const;

    /** Parameter i's time in ms from the beat duration of the chosen clock. */
    double computeTime(int parameterIndex, bool secondClock);
    /** Recomputes every time parameter from the chosen clock; true when at least one was handed
        to the wrapper. */
    bool refresh(bool secondClock);
    /** The effect's beat-duration rule; true when the times were recomputed. */
    bool setBeatDuration(bool secondClock, double ms);
    double getBeatDuration(int clock) const;
    /** Sets every entry's effect-wide division to the table position of beats (the first
        entry when none matches) and recomputes the times from clock 1. */
    void setBeatDivision(double beats);
    /** The effect-wide division of entry 0 in beats; -1 when there are no entries. */
    double getBeatDivision() const;
    /** The normalised value handed back to the wrapper when synchronisation is switched off. */
    void setFreeValue(int parameterIndex, double value);

    /** Beats of the entry a position selects in the full or the even table (position clamped
        into 0..1). */
    static double divisionAt(double position, bool evenTable);
    static const char* divisionNameAt(double position, bool evenTable);

private:
    struct Entry
    {
        bool isTime = false;
        MultiTweak<1> syncOnBeat { 0.0 };
        MultiTweak<1> discardOddBeats { 1.0 };
        MultiTweak<1> division { 0.0 };      // effect-wide division, a table position
        MultiTweak<1> beatDivisions { 0.0 }; // the parameter's own division, a table position
        MultiTweak<1> syncOnBeatContinuous { 1.0 };
        MultiTweak<1> freeValue { 0.0 };
    };

    /** The local index of global index g when it names a time tweak, else -1. */
    int local(int g) const;
    Tweak& roleTweak(Entry& e, int role);
    void handTime(int parameterIndex, bool secondClock);
    void handFree(int parameterIndex);
    bool usesEvenTable(const Entry& e) const { return e.discardOddBeats.getFirstValue() == 1.0; }

    Fx* fx;
    ParametersWrapper* parameters;
    std::vector<TweakInfo> infos;
    int count = 0;
    std::unique_ptr<Entry[]> entries;
    std::vector<int> paramOf;
    double beatDuration[2] = { 500.0, 500.0 }; // ms, clock 0 and clock 1

    JUCE_LEAK_DETECTOR(TimeTweaks)
};
} // namespace fx
