#pragma once

#include "foundation/core/OwnedPtr.h"

#include <juce_core/juce_core.h>

namespace slyde
{
/** Turns a double into text and text back into a double. Immutable; copied through clone. */
class NumberFormatter : public core::Clonable<NumberFormatter>
{
public:
    NumberFormatter() = default;
    ~NumberFormatter() override = default;

    virtual juce::String format(double value) const = 0;
    /** Reads text into result; false (result unchanged) when the text holds no number. */
    virtual bool parse(const juce::String& text, double& result) const = 0;
    /** Whether parse would accept the text. */
    virtual bool isValid(const juce::String& text) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NumberFormatter)
};
} // namespace slyde
