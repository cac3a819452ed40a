#pragma once

#include "fx/base/Fx.h"
#include "fx/presets/PresetTable.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qorv
{
/** What the mini effects build their effects with: effects by type index, presets loaded from
    their tweak sheets, and the preset tables. Called on the message thread. */
class MiniFxFactory
{
public:
    virtual ~MiniFxFactory() = default;

    /** A new macro effect (an fx::MultiMacroFx<2>) around an effect of fxType, with no reference
        taken (the caller takes the first); null when the factory has no effect of that type. */
    virtual fx::Fx* createFx(int32_t fxType) = 0;
    /** Reads the tweak sheet blob of size bytes into the effect's tweaks; false (effect
        unchanged) when it is not a valid sheet. */
    virtual bool loadPreset(fx::Fx* fx, const void* blob, int32_t size) = 0;
    /** The preset table of variant 0 (one-axis) or 1 (two-axis). */
    virtual fx::PresetTable& getPresetTable(int32_t variant) = 0;
    /** A hook for factories that need a pass after set-up; nothing by default. */
    virtual void prepareFactory() {}

protected:
    MiniFxFactory() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MiniFxFactory)
};
} // namespace qorv
