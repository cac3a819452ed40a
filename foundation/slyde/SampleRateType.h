#pragma once

#include "foundation/slyde/NumericType.h"

namespace slyde
{
/** A sample rate in hertz (a double), presented as "44100 Hz"; "N/A" when not above 0. */
class SampleRateType : public DoubleType
{
public:
    static const SampleRateType& getInstance();

    bool isPresentable(const ValueCell&) const override { return true; }
    juce::String present(const ValueCell& cell) const override;
};
} // namespace slyde
