/*
 * Both constructors end in the one that stores all three fields, the default one supplying its own
 * values.
 */
#include "foundation/slyde/NumericDescription.h"

namespace slyde
{
NumericDescription::NumericDescription() : NumericDescription(0.0, 0.01, getUnitRange()) {}

NumericDescription::NumericDescription(double origin, double step, const Range<double>& range)
    : origin(origin), step(step), range(range)
{
}
} // namespace slyde
