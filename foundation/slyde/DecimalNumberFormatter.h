#pragma once

#include "foundation/slyde/NumberFormatter.h"

#include <cstdint>

namespace slyde
{
/** Fixed decimal places and a unit suffix. decimals 0 writes whole numbers; negative decimals use
    JUCE's default conversion without suffix. With emptyMeansNaN, empty text and not-a-number stand for each other. */
class DecimalNumberFormatter : public NumberFormatter
{
public:
    DecimalNumberFormatter(int32_t decimals, const juce::String& suffix, bool emptyMeansNaN);

    NumberFormatter* clone() const override;
    juce::String format(double value) const override;
    /** Lenient: drops the suffix, leading "+" signs and every character that is not a digit, "." or "-". */
    bool parse(const juce::String& text, double& result) const override;

private:
    int32_t decimals;
    juce::String suffix;
    bool emptyMeansNaN;

    JUCE_LEAK_DETECTOR(DecimalNumberFormatter)
};
} // namespace slyde
