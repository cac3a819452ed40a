#pragma once

#include "foundation/slyde/Range.h"

namespace slyde
{
/** What a numeric value reports about its number: two reference reals and the span of its kind.
    A plain record filled in by Type::getNumericDescription. */
class NumericDescription
{
public:
    /** 0.0, 0.01 and the unit range ]0, 1[. */
    NumericDescription();
    NumericDescription(double origin, double step, const Range<double>& range);

    // The numeric types set origin 0.0 and step 0.01; nothing in the value library reads them.
    double origin;
    double step;
    /** The span of the kind; the numeric types report it with both ends open. */
    Range<double> range;

private:
    JUCE_LEAK_DETECTOR(NumericDescription)
};
} // namespace slyde
