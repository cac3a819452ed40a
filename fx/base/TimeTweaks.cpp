/*
 * Turns a beat duration into parameter times in ms and serves the tempo tweaks that steer them.
 * Construction reads the wrapper's list once and keeps an entry for each parameter, time or not,
 * so entries share the wrapper's index while infos and paramOf cover the time tweaks only. Tweak,
 * tempo and division writes store their value first and then hand results to the wrapper, because
 * computeTime reads the stored state. The wrapper receives either ms from computeTime or, when a
 * switch write finds synchronisation off, the normalised free value.
 */
#include "fx/base/TimeTweaks.h"

#include "foundation/core/Assert.h"
#include "fx/base/Fx.h"

#include <cmath>

namespace fx
{
namespace
{
// Both tables ascend, so a higher index means a longer time, which the stepping in computeTime
// relies on. The name tables must keep the same order and length.
constexpr double fullTable[TimeTweaks::fullTableSize] = { 1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 3,
                                                          1.0 / 2,  1.0,      2.0,     3.0,     4.0,
                                                          5.0,      6.0,      7.0,     8.0,     16.0 };
constexpr double evenTable[TimeTweaks::evenTableSize] = { 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 3, 1.0 / 2,
                                                          1.0,      2.0,     4.0,     8.0,     16.0 };
const char* const fullNames[TimeTweaks::fullTableSize] = { "1/32", "1/16", "1/8", "1/4", "1/3", "1/2", "1", "2",
                                                           "3",    "4",    "5",   "6",   "7",   "8",   "16" };
const char* const evenNames[TimeTweaks::evenTableSize] = {
    "1/16", "1/8", "1/4", "1/3", "1/2", "1", "2", "4", "8", "16"
};

// The array position is the role number that l % 4 yields in getTweak, setTweak and getTweakText,
// so a new order here must be repeated there.
constexpr const char* roleNames[4] = { "SyncOnBeat", "DiscardOddBeats", "BeatDivisions", "SyncOnBeatContinuous" };
constexpr int32_t roleKinds[4] = { TweakInfo::switchKind, TweakInfo::switchKind, TweakInfo::normalKind,
                                   TweakInfo::switchKind };
constexpr double maxUnchanged = 2.220446049250313e-16; // 2^-52

/** The table index a position selects: round half to even of the single-precision position
    times the last index, the position first clamped into 0..1. */
int indexAt(double position, int size)
{
    // NaN counts as position 0. Position 0.5 gives 0.5 x 14 = 7 in the full table, 2 beats, but
    // 0.5 x 9 = 4.5 in the even table, which rounds to entry 4, half a beat.
    const float p = static_cast<float>(juce::jlimit(0.0, 1.0, std::isnan(position) ? 0.0 : position));
    const auto i = static_cast<int>(std::nearbyint(p * static_cast<float>(size - 1)));
    return juce::jlimit(0, size - 1, i);
}

/** The first table index within 0.01 of beats, or -1. */
int matchIndex(double beats, const double* table, int size)
{
    // Neighbouring entries lie at least 1/32 apart, so at most one can match; a rounded 0.33 still
    // finds 1/3.
    for (int i = 0; i < size; ++i)
        if (std::abs(table[i] - beats) <= 0.01)
            return i;
    return -1;
}
} // namespace

double TimeTweaks::divisionAt(double position, bool even)
{
    return even ? evenTable[indexAt(position, evenTableSize)] : fullTable[indexAt(position, fullTableSize)];
}

const char* TimeTweaks::divisionNameAt(double position, bool even)
{
    return even ? evenNames[indexAt(position, evenTableSize)] : fullNames[indexAt(position, fullTableSize)];
}

TimeTweaks::TimeTweaks(Fx* owner, ParametersWrapper* wrapper) : fx(owner), parameters(wrapper)
{
    if (parameters == nullptr)
        return;
    std::vector<TimeParameter> list;
    parameters->getTimeParameters(list);
    count = static_cast<int>(list.size());
    entries.reset(count > 0 ? new Entry[static_cast<size_t>(count)] : nullptr);
    for (int i = 0; i < count; ++i)
    {
        const TimeParameter& p = list[static_cast<size_t>(i)];
        Entry& e = entries[i];
        e.isTime = p.isTime == 1;
        e.freeValue.fill(p.defaultValue);
        // The free value is set for every parameter, but only times get tweaks. infos and paramOf
        // grow together, four elements per time, which keeps l % 4 equal to the role.
        if (!e.isTime)
            continue;
        for (int role = 0; role < 4; ++role)
        {
            infos.emplace_back(p.name + roleNames[role], roleKinds[role], 1, 3, p.defaultValue, 0);
            paramOf.push_back(i);
        }
    }
}

TimeTweaks::~TimeTweaks() = default;

int TimeTweaks::getNumTweaks() { return static_cast<int>(infos.size()); }

int TimeTweaks::local(int g) const
{
    // With three parameters of which 1 and 2 are times, the time tweaks are global 3 to 10. Global
    // 8 becomes local 5, and paramOf[5] is parameter 2 with role 1, DiscardOddBeats.
    const int l = g - count;
    return l >= 0 && l < static_cast<int>(infos.size()) ? l : -1;
}

const TweakInfo& TimeTweaks::getTweakInfo(int g)
{
    const int l = local(g);
    VERIFY_OR_DEBUG_ASSERT(l >= 0) { return getInvalidTweakInfo(); }
    return infos[static_cast<size_t>(l)];
}

Tweak& TimeTweaks::roleTweak(Entry& e, int role)
{
    switch (role)
    {
        case 0: return e.syncOnBeat;
        case 1: return e.discardOddBeats;
        case 2: return e.beatDivisions;
        default: return e.syncOnBeatContinuous;
    }
}

Tweak& TimeTweaks::getTweak(int g)
{
    const int l = local(g);
    if (l < 0)
        return getInvalidTweak();
    return roleTweak(entries[paramOf[static_cast<size_t>(l)]], l % 4);
}

int TimeTweaks::getTimeOrdinal(int parameterIndex) const
{
    if (parameterIndex < 0 || parameterIndex >= count || !entries[parameterIndex].isTime)
        return -1;
    // Counts the times before this one: with time, other, time, parameter 2 has ordinal 1.
    int ordinal = 0;
    for (int i = 0; i < parameterIndex; ++i)
        if (entries[i].isTime)
            ++ordinal;
    return ordinal;
}

double TimeTweaks::computeTime(int i, bool secondClock)
{
    if (i < 0 || i >= count)
        return 0.0;
    const Entry& e = entries[i];
    // One switch picks the table for both the effect-wide and the own division, so the same stored
    // positions mean other beats once it flips.
    const bool even = usesEvenTable(e);
    const double* table = even ? evenTable : fullTable;
    const int s = (even ? evenTableSize : fullTableSize) - 1;
    int k = indexAt(e.division.getFirstValue(), s + 1);
    const double b = divisionAt(e.beatDivisions.getFirstValue(), even);
    const double beat = beatDuration[secondClock ? 1 : 0];
    // Beat duration times effect-wide division times own division: 500 ms, 1 beat and 1/2 give 250
    // ms.
    double t = beat * table[k] * b;

    // A parameter without a range keeps the beat's time as computed: clamping it into an empty
    // 0..0 range would silence every synchronised time.
    double minMs = 0.0, maxMs = 0.0;
    if (parameters == nullptr || !parameters->getTimeParameterRange(i, minMs, maxMs))
        return t;
    while ((t < minMs && k < s) || (t > maxMs && k > 0))
    {
        k += t < minMs ? 1 : -1;
        t = beat * table[k] * b;
    }
    // Needed when even the last table entry is too short: a 500 ms beat, entry 16 and own division
    // 1/16 give 500 ms, which a range starting at 1000 raises to 1000.
    return juce::jlimit(minMs, juce::jmax(minMs, maxMs), t);
}

void TimeTweaks::handTime(int i, bool secondClock)
{
    if (parameters != nullptr)
        parameters->setTimeParameter(i, false, computeTime(i, secondClock));
}

void TimeTweaks::handFree(int i)
{
    // The flag true marks the value as normalised, unlike the ms that handTime sends.
    if (parameters != nullptr)
        parameters->setTimeParameter(i, true, entries[i].freeValue.getFirstValue());
}

void TimeTweaks::setTweak(int g, const Tweak& tweak)
{
    const int l = local(g);
    if (l < 0)
        return;
    const int i = paramOf[static_cast<size_t>(l)];
    Entry& e = entries[i];
    switch (l % 4)
    {
        case 0:
        {
            const bool on = tweak.getBool(0);
            // An unchanged switch returns before anything is handed over, so repeated writes do
            // not reach the unit. Times handed from setTweak use clock 0.
            if (on == (e.syncOnBeat.getFirstValue() == 1.0))
                return;
            e.syncOnBeat.setBool(on);
            if (on)
                handTime(i, false);
            else
                handFree(i);
            return;
        }
        case 1:
        {
            const bool on = tweak.getBool(0);
            if (on == (e.discardOddBeats.getFirstValue() == 1.0))
                return;
            // The positions stay as they are but now select from the other table, so a
            // synchronised time has to be computed again.
            e.discardOddBeats.setBool(on);
            if (e.syncOnBeat.getFirstValue() == 1.0)
                handTime(i, false);
            else
                handFree(i);
            return;
        }
        case 2:
        {
            const double v = tweak.getValue(0);
            if (std::abs(v - e.beatDivisions.getFirstValue()) <= maxUnchanged)
                return;
            e.beatDivisions.setValue(0, v);
            if (e.syncOnBeat.getFirstValue() == 1.0)
                for (int j = 0; j < count; ++j)
                    if (entries[j].isTime)
                        handTime(j, false);
            return;
        }
        default:
        {
            const bool on = tweak.getBool(0);
            if (on == (e.syncOnBeatContinuous.getFirstValue() == 1.0))
                return;
            // Stored only: computeTime does not read this switch, so no time needs recomputing.
            e.syncOnBeatContinuous.setBool(on);
            return;
        }
    }
}

juce::String TimeTweaks::getTweakText(int g, int)
{
    const int l = local(g);
    if (l < 0)
        return {};
    Entry& e = entries[paramOf[static_cast<size_t>(l)]];
    const int role = l % 4;
    if (role != 2)
        return roleTweak(e, role).getFirstValue() == 1.0 ? "On" : "Off";
    const bool even = usesEvenTable(e);
    // The effect-wide division comes first, then the parameter's own; an untouched entry reads
    // "1/16 x 1/16".
    return juce::String(divisionNameAt(e.division.getFirstValue(), even)) + " x "
           + divisionNameAt(e.beatDivisions.getFirstValue(), even);
}

bool TimeTweaks::refresh(bool secondClock)
{
    bool handed = false;
    for (int j = 0; j < count; ++j)
        if (entries[j].isTime)
        {
            handTime(j, secondClock);
            handed = true;
        }
    // False means no parameter is a time; setBeatDivision then sends no change notification.
    return handed;
}

bool TimeTweaks::setBeatDuration(bool secondClock, double ms)
{
    if (ms <= 0.0)
        ms = 500.0;
    if (secondClock)
    {
        if (std::abs(ms - beatDuration[1]) <= 0.001)
            return false;
        beatDuration[1] = ms;
    }
    else
    {
        // Clock 1 follows every clock 0 write, even one that the tolerance below then treats as
        // unchanged. With the clocks at 500 and 400, setting clock 0 to 500 moves clock 1 to 500
        // and returns false.
        beatDuration[1] = ms;
        if (std::abs(ms - beatDuration[0]) <= 0.001)
            return false;
        beatDuration[0] = ms;
    }
    return refresh(secondClock);
}

double TimeTweaks::getBeatDuration(int clock) const { return beatDuration[clock == 1 ? 1 : 0]; }

void TimeTweaks::setBeatDivision(double beats)
{
    const int full = matchIndex(beats, fullTable, fullTableSize);
    const int even = matchIndex(beats, evenTable, evenTableSize);
    // Positions are index over last index, so 14 and 9 must follow the table sizes. 4 beats become
    // 9/14 and 7/9, which indexAt turns back into 9 and 7. 3 beats exist only in the full table,
    // so entries on the even one fall to position 0, 1/16 beat.
    const double fullPosition = full < 0 ? 0.0 : static_cast<double>(static_cast<float>(full) / 14.0f);
    const double evenPosition = even < 0 ? 0.0 : static_cast<double>(static_cast<float>(even) / 9.0f);
    // Entries that are not times are filled too, since getBeatDivision reads entry 0 whatever its
    // kind.
    for (int j = 0; j < count; ++j)
        entries[j].division.fill(usesEvenTable(entries[j]) ? evenPosition : fullPosition);
    // The times are handed over before the notification, so listeners are told after the wrapper
    // has the new values.
    if (beatDuration[1] > 0.0 && refresh(true) && fx != nullptr)
        fx->notifyChanged();
}

double TimeTweaks::getBeatDivision() const
{
    if (count == 0)
        return -1.0;
    return divisionAt(entries[0].division.getFirstValue(), usesEvenTable(entries[0]));
}

void TimeTweaks::setFreeValue(int parameterIndex, double value)
{
    // Only stores the value; the wrapper receives it at the next handFree.
    if (parameterIndex >= 0 && parameterIndex < count)
        entries[parameterIndex].freeValue.fill(value);
}
} // namespace fx
