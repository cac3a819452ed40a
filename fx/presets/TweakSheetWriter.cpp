/*
 * Turns a tweakable's current values into sheet records and hands them to the model, which
 * computes the header and trailer around them.
 */
#include "fx/presets/TweakSheetWriter.h"

#include <algorithm>

namespace fx
{
std::vector<TweakSheetModel::Record> TweakSheetWriter::collect(Tweakable& source)
{
    std::vector<TweakSheetModel::Record> records;
    const int n = source.getNumTweaks();
    for (int i = 0; i < n; ++i)
    {
        const TweakInfo& info = source.getTweakInfo(i);
        Tweak& tweak = source.getTweak(i);
        // The smaller count keeps getValue within the tweak's own values, and a count of 0 adds no
        // record.
        const int stored = std::min(info.numStoredValues, tweak.getNumValues());
        for (int v = 0; v < stored; ++v)
            records.push_back({ static_cast<uint32_t>(v), info.name, tweak.getValue(v) });
    }
    return records;
}

juce::MemoryBlock TweakSheetWriter::write(Tweakable& source, uint32_t tag)
{
    return TweakSheetModel::write(collect(source), tag);
}
} // namespace fx
