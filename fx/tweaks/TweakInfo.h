#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace fx
{
/** The description of one tweak. Tables of these are built once per class and live for the run. */
struct TweakInfo
{
    /** Tweak kinds every tweakable understands; effects use further kinds for their own tweaks. */
    enum Kind : int32_t
    {
        switchKind = 0, // values 0 or 1
        normalKind = 1, // 0 to 1
        polarKind = 2   // -1 to 1
    };

    /** The invalid information: empty name, kind -1, flag -1, code 0, default 0, one stored value. */
    TweakInfo() = default;
    TweakInfo(const juce::String& tweakName, int32_t tweakKind, int32_t tweakFlag, int32_t tweakCode,
              double tweakDefault, int32_t storedValues)
        : name(tweakName), kind(tweakKind), flag(tweakFlag), code(tweakCode), defaultValue(tweakDefault),
          numStoredValues(storedValues)
    {
    }

    juce::String name; // the tweak's address in presets
    int32_t kind = -1;
    int32_t flag = -1;           // 1 on time tweaks and tempo-syncable tweaks; carried only
    int32_t code = 0;            // 3 on ordinary tweaks; carried only
    double defaultValue = 0.0;   // a reference value in normalised form
    int32_t numStoredValues = 1; // values a tweak sheet stores: 1 or 2; 0 = never stored

private:
    JUCE_LEAK_DETECTOR(TweakInfo)
};

/** The shared information of an invalid index (a default-constructed record). */
const TweakInfo& getInvalidTweakInfo();
} // namespace fx
