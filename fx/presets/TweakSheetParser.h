#pragma once

#include "fx/tweaks/Tweakable.h"

#include <cstddef>

namespace fx
{
/** Reads a tweak sheet held in memory and applies it by name to a tweakable. Keeps no data; the
    sheet's image lives only for one read. */
class TweakSheetParser
{
public:
    TweakSheetParser() = default;

    /** Validates the sheet and, only when it is valid, sets each record's value on the target's
        first tweak of that name (through setTweak, so the target applies and notifies). Records
        naming no tweak of the target, or a value index of 2 or more, are skipped. False, with
        the target untouched, for a malformed sheet or a checksum mismatch. */
    bool read(const void* bytes, size_t size, Tweakable& target);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TweakSheetParser)
};
} // namespace fx
