/*
 * Passes nine normalised values straight to a reverb unit and empties its buffers when it becomes
 * audible again. Clearing the bypass only raises an atomic request in setBypassed; blockStarting,
 * called as a block begins, takes the request and does the clearing. The buffers are thus never
 * cleared from the thread that changes the bypass.
 */
#include "fx/units/ReverbFx.h"

#include "foundation/core/Assert.h"

namespace fx
{
namespace
{
const UnitParameterInfo reverbParameters[9] = { { "Dry level", 0.5 }, { "Wet level", 0.5 },     { "Duration", 0.75 },
                                                { "Damping", 0.25 },  { "Stereo Spread", 1.0 }, { "Freeze", 0.0 },
                                                { "Room Size", 0.5 }, { "LP Cutoff", 1.0 },     { "HP Cutoff", 0.0 } };

const std::vector<TweakInfo>& reverbInfos()
{
    static const std::vector<TweakInfo> table = makeTweakInfos(reverbParameters, 9);
    return table;
}
} // namespace

void ReverbParametersWrapper::getTimeParameters(std::vector<TimeParameter>& list)
{
    listTimeParameters(reverbParameters, 9, list);
}

ReverbFx::ReverbFx(audio::ReverbUnit* unit) : UnitFx("Reverb", unit, new ReverbParametersWrapper(*unit)), reverb(unit)
{
    // The order must match the parameter table and the cases of applyToUnit, since the loop seeds
    // by position.
    const double values[9] = { reverb->getDryLevel(), reverb->getWetLevel(),      reverb->getDuration(),
                               reverb->getDamping(),  reverb->getStereoSpread(),  reverb->getFreeze(),
                               reverb->getRoomSize(), reverb->getLowPassCutoff(), reverb->getHighPassCutoff() };
    for (int i = 0; i < 9; ++i)
        seedUnitValue(i, values[i]);
}

// Testing isBypassed first keeps a repeated setBypassed(false) from cutting off the tail of a
// reverb that is already sounding.
void ReverbFx::setBypassed(bool shouldBypass)
{
    // The request is raised before the bypass clears: a block that sees the bypass cleared
    // also sees the request.
    if (!shouldBypass && isBypassed())
        clearRequested.store(true, std::memory_order_release);
    // Bypassing again before an audible block does not withdraw a pending request; it waits for
    // the next audible block.
    UnitFx::setBypassed(shouldBypass);
}

const TweakInfo& ReverbFx::getOwnTweakInfo(int index)
{
    VERIFY_OR_DEBUG_ASSERT(index >= 0 && index < 9) { return getInvalidTweakInfo(); }
    return reverbInfos()[static_cast<size_t>(index)];
}

// No conversion is needed, as the unit values are the tweak positions themselves; an unknown index
// is ignored.
void ReverbFx::applyToUnit(int index, double v)
{
    switch (index)
    {
        case 0: reverb->setDryLevel(v); break;
        case 1: reverb->setWetLevel(v); break;
        case 2: reverb->setDuration(v); break;
        case 3: reverb->setDamping(v); break;
        case 4: reverb->setStereoSpread(v); break;
        case 5: reverb->setFreeze(v); break;
        case 6: reverb->setRoomSize(v); break;
        case 7: reverb->setLowPassCutoff(v); break;
        case 8: reverb->setHighPassCutoff(v); break;
        default: break;
    }
}

juce::String ReverbFx::formatUnitValue(int, double v) { return text::plain(v); }

// The bypass test comes first, so a hidden block leaves the request standing. The exchange reads
// and resets it in one step: several requests before an audible block cause one clear, and one
// raised just afterwards is kept for the next block.
void ReverbFx::blockStarting(int32_t, bool bypassedThisBlock)
{
    // Taken only on an audible block, so no hidden block runs between the clearing and the
    // first one heard.
    if (!bypassedThisBlock && clearRequested.exchange(false, std::memory_order_acq_rel))
        reverb->clear();
}
} // namespace fx
