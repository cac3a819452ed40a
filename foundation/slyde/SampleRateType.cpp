#include "foundation/slyde/SampleRateType.h"

namespace slyde
{
const SampleRateType& SampleRateType::getInstance() { return typeInstance<SampleRateType>(); }

juce::String SampleRateType::present(const ValueCell& cell) const
{
    if (get(cell) <= 0.0)
        return "N/A";
    return DoubleType::toString(cell) + " Hz";
}
} // namespace slyde
