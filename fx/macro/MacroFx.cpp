/*
 * Hands each part of the effect interface to its keeper: tweak calls to the flat list, tempo calls
 * to the inner effect, bypass to the leveller. The list starts empty, and a derived constructor
 * fills it and adds the macro as its listener. Once the list is dropped, tweak calls report no
 * tweaks and give the invalid placeholders.
 */
#include "fx/macro/MacroFx.h"

namespace fx
{
MacroFx::MacroFx(Fx* innerFx)
    : Fx("Macro" + innerFx->getName(), nullptr), tweaks(std::make_unique<Tweaks>()), inner(innerFx)
{
    leveller = new LevellerFx(inner.get());
    inner->describe(innerDescription);
}

MacroFx::~MacroFx() { dropTweaks(); }

void MacroFx::dropTweaks()
{
    // A derived destructor has usually been here first; the base destructor's second call then
    // finds null and returns.
    if (tweaks == nullptr)
        return;
    tweaks->removeListener(this);
    tweaks.reset();
}

int MacroFx::getNumOwnTweaks() { return tweaks != nullptr ? tweaks->getNumTweaks() : 0; }

const TweakInfo& MacroFx::getOwnTweakInfo(int index)
{
    return tweaks != nullptr ? tweaks->getTweakInfo(index) : getInvalidTweakInfo();
}

Tweak& MacroFx::getOwnTweak(int index) { return tweaks != nullptr ? tweaks->getTweak(index) : getInvalidTweak(); }

void MacroFx::setOwnTweak(int index, const Tweak& tweak)
{
    if (tweaks != nullptr)
        tweaks->setTweak(index, tweak);
}

void MacroFx::refreshTimeTweaks(bool secondClock)
{
    inner->refreshTimeTweaks(secondClock);
    Fx::refreshTimeTweaks(secondClock);
}

void MacroFx::setBeatDuration(bool secondClock, double ms) { inner->setBeatDuration(secondClock, ms); }

void MacroFx::setBeatDivision(double beats)
{
    inner->setBeatDivision(beats);
    notifyChanged();
}

double MacroFx::getBeatDivision() { return inner->getBeatDivision(); }

void MacroFx::setBypassed(bool shouldBypass) { leveller->setBypassed(shouldBypass); }

bool MacroFx::isBypassed() { return leveller->isBypassed(); }

void MacroFx::tweakableChanged(Tweakable*) { notifyChanged(); }
} // namespace fx
