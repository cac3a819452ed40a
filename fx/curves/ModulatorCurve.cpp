/*
 * Joins six partial curves into one: the list order fixes the tweak indices, while the chain hung
 * on origin fixes the order of evaluation.
 */
#include "fx/curves/ModulatorCurve.h"

namespace fx
{
ModulatorCurve<2>::ModulatorCurve() : tweaks { &inverse, &outputScaling, &inputScaling, &log, &asymmetry, &origin }
{
    asymmetry.setInnerCurve(&log);
    origin.addToChain(&inputScaling);
    origin.addToChain(&inverse);
    origin.addToChain(&asymmetry);
    origin.addToChain(&outputScaling);
    tweaks.addListener(this);
}

ModulatorCurve<2>::~ModulatorCurve() { tweaks.removeListener(this); }
} // namespace fx
