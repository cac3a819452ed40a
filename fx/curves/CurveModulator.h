#pragma once

#include "fx/curves/Curve.h"

namespace fx
{
/** Drives one tweak of a target tweakable from a two-axis amount through a curve. */
class CurveModulator : public Tweakable, public TweakableListener
{
public:
    /** The curve it applies. */
    virtual Curve* getCurve() = 0;
    /** Re-applies the current amount to the target. */
    virtual void refresh() = 0;

private:
    JUCE_LEAK_DETECTOR(CurveModulator)
};
} // namespace fx
