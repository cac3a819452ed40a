#pragma once

#include "dsp/units/Unit.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Every effect unit (and, through the DSP host unit, every DSP module) set up as an effect would
// use it, for the tests that run them all: the golden renders and the allocation guard.

namespace dsptest
{
struct UnitCase
{
    std::string name;
    /** A configured, unprepared two-channel unit. */
    std::function<std::unique_ptr<audio::Unit>()> make;
    /** Runs before each block (index counted from 0): the tweaks an effect would send. */
    std::function<void(audio::Unit&, int)> beforeBlock;
};

const std::vector<UnitCase>& unitCases();
} // namespace dsptest
