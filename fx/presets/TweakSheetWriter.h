#pragma once

#include "fx/presets/TweakSheetModel.h"
#include "fx/tweaks/Tweakable.h"

namespace fx
{
/** Writes the tweak sheet of a tweakable's settings: one record per stored value, in tweak
    order (tweaks whose information stores no value, such as time tweaks, are left out). */
class TweakSheetWriter
{
public:
    TweakSheetWriter() = default;

    /** The records the sheet of source would hold. */
    static std::vector<TweakSheetModel::Record> collect(Tweakable& source);
    /** The sheet of source's current values. */
    static juce::MemoryBlock write(Tweakable& source, uint32_t tag = TweakSheetModel::builtInTag);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TweakSheetWriter)
};
} // namespace fx
