/*
 * Maps an effect type index to a function that builds that effect, and on request wraps the result
 * in a MultiMacroFx<2>. createMacroFx gets the creator from find, which scans the entries table,
 * and the creator hands a new DSP object or unit to a new effect. No instance is kept, so two
 * calls for one type give two separate effects.
 */
#include "fx/factory/MiniFxCreators.h"

#include "dsp/jfx/DelayDsp.h"
#include "dsp/jfx/FlangerDsp.h"
#include "dsp/jfx/HiPassDsp.h"
#include "dsp/jfx/LowPassDsp.h"
#include "dsp/units/BitCrusherUnit.h"
#include "dsp/units/NoiseUnit.h"
#include "dsp/units/PhaserUnit.h"
#include "dsp/units/ReverbUnit.h"
#include "dsp/units/TremoloUnit.h"
#include "fx/units/BitCrusherFx.h"
#include "fx/units/DspFx.h"
#include "fx/units/NoiseFx.h"
#include "fx/units/PhaserFx.h"
#include "fx/units/ReverbFx.h"
#include "fx/units/TremoloFx.h"

namespace fx
{
namespace
{
constexpr int32_t dspTailMs = 50;
constexpr int32_t channels = 2;

// Serves the types whose DSP class is constructed from Settings; the others pair a unit with an
// effect class of their own.
template <typename DspType>
Fx* createDspFx()
{
    const jfx::Dsp::Settings settings { 44100, channels, 120.0f };
    auto* effect = new DspFx(std::make_unique<DspType>(settings));
    effect->setTail(dspTailMs);
    return effect;
}

Fx* createPhaser() { return new PhaserFx(new audio::PhaserUnit(channels)); }
Fx* createTremolo() { return new TremoloFx(new audio::TremoloUnit(channels)); }
Fx* createBitCrusher() { return new BitCrusherFx(new audio::BitCrusherUnit(channels)); }
Fx* createNoise() { return new NoiseFx(new audio::NoiseUnit(channels)); }
Fx* createReverb() { return new ReverbFx(new audio::ReverbUnit(channels)); }
} // namespace

// The type indices have gaps, so a position is not a type: type 7 sits at position 6. Look entries
// up through find.
const MiniFxCreators::Entry MiniFxCreators::entries[numTypes] = {
    { 0, &createDspFx<jfx::LowPassDsp> },
    { 1, &createDspFx<jfx::HiPassDsp> },
    { 2, &createDspFx<jfx::DelayDsp> },
    { 3, &createPhaser },
    { 4, &createDspFx<jfx::FlangerDsp> },
    { 5, &createTremolo },
    { 7, &createBitCrusher },
    { 8, &createNoise },
    { 13, &createReverb },
};

MiniFxCreators::Creator MiniFxCreators::find(int32_t type)
{
    for (const Entry& e : entries)
        if (e.type == type)
            return e.create;
    return nullptr;
}

MultiMacroFx<2>* MiniFxCreators::createMacroFx(int32_t type)
{
    // A type without an entry, such as 6, gives null here and must not be called.
    const Creator create = find(type);
    return create != nullptr ? new MultiMacroFx<2>(create()) : nullptr;
}
} // namespace fx
