#pragma once

#include "fx/curves/CurveModulator.h"

namespace fx
{
/** One curve modulator per tweak of a target tweakable, all fed the same two-axis amount. */
class MicroModulator : public Tweakable, public TweakableListener
{
public:
    virtual Tweakable* getTarget() = 0;
    /** The curve modulator of the target's tweak index. */
    virtual CurveModulator* getCurveModulator(int index) = 0;
    /** A part changed: tell this modulator's listeners. */
    void tweakableChanged(Tweakable*) override { notifyChanged(); }

private:
    JUCE_LEAK_DETECTOR(MicroModulator)
};
} // namespace fx
