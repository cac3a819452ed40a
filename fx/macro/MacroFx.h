#pragma once

#include "dsp/units/UnitDescription.h"
#include "fx/base/Fx.h"
#include "fx/curves/MicroModulator.h"
#include "fx/curves/Tweaks.h"
#include "fx/leveller/LevellerFx.h"

#include <cstdint>
#include <memory>

namespace fx
{
/** The frame of a macro effect: an inner effect wrapped in a leveller, addressed as one flat list
    of named tweaks (the macro's own tweaks, the modulators' curve parameters and the inner
    effect's tweaks). Tweak writes run on the caller's thread and reach the inner effect and the
    leveller synchronously; processing is the leveller's, on the audio thread, with no lock. */
class MacroFx : public Fx, public TweakableListener
{
public:
    ~MacroFx() override;

    /** The wrapped effect. */
    Fx* getInnerFx() const { return inner.get(); }
    /** The leveller around the inner effect. */
    LevellerFx* getLeveller() const { return leveller.get(); }
    /** The tail in ms the inner effect declared at construction (0: it stops with its input). */
    int32_t getInnerTail() const { return innerDescription.getTail(); }

    /** The inner effect's clock first, then the macro's own (which has no time tweaks). */
    void refreshTimeTweaks(bool secondClock) override;
    void setBeatDuration(bool secondClock, double ms) override;
    /** Forwarded to the inner effect; the macro then notifies. */
    void setBeatDivision(double beats) override;
    double getBeatDivision() override;
    /** The leveller's bypass, which passes the flag on to the inner effect. */
    void setBypassed(bool shouldBypass) override;
    bool isBypassed() override;

    int getNumOwnTweaks() override;
    const TweakInfo& getOwnTweakInfo(int index) override;
    Tweak& getOwnTweak(int index) override;
    void setOwnTweak(int index, const Tweak& tweak) override;

    /** The modulator over the inner effect's tweaks, and the one over the leveller's gains. */
    virtual MicroModulator* getInnerModulator() = 0;
    virtual MicroModulator* getLevellerModulator() = 0;

    /** A tweak of the list changed: the macro's listeners hear it. */
    void tweakableChanged(Tweakable* source) override;

protected:
    /** Names the effect "Macro" + the inner effect's name and wraps inner (a reference is kept)
        in a new leveller. */
    explicit MacroFx(Fx* inner);

    /** Stops listening to the tweak list and drops it; a derived macro calls this first in its
        destructor, while every source the list refers to is still alive. */
    void dropTweaks();

    // The flat list; held by pointer so that it can go before the sources it refers to, which
    // the derived macro owns.
    std::unique_ptr<Tweaks> tweaks;
    core::Ref<Fx> inner;
    audio::UnitDescription innerDescription;
    core::Ref<LevellerFx> leveller;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MacroFx)
};
} // namespace fx
