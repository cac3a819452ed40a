#pragma once

#include "fx/base/Fx.h"
#include "fx/macro/MultiMacroFx.h"

#include <cstdint>

namespace fx
{
/** The effect types the mini effects are built from, by type index: 0 low-pass, 1 high-pass,
    2 delay, 3 phaser, 4 flanger, 5 tremolo, 7 bit crusher, 8 noise, 13 reverb. Other indices
    (6, 9 to 12 and anything else) have no effect here. Call on the message thread. */
class MiniFxCreators
{
public:
    /** Builds a new inner effect (no reference taken). */
    using Creator = Fx* (*) ();

    struct Entry
    {
        int32_t type;
        Creator create;
    };

    static constexpr int numTypes = 9;
    /** The types in ascending order. */
    static const Entry entries[numTypes];

    /** The creator of type, or null when the type has none. */
    static Creator find(int32_t type);
    /** A new macro effect around a new inner effect of type (no reference taken), or null. */
    static MultiMacroFx<2>* createMacroFx(int32_t type);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MiniFxCreators)
};
} // namespace fx
