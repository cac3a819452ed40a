#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvelion_engine
{
/** Draws a label's text word-wrapped over the label's width from its top-left corner, instead
    of fitting it on one line; everything else is the framework's V3 look. */
class MultiLineLabelLookAndFeel : public juce::LookAndFeel_V3
{
public:
    void drawLabel(juce::Graphics& g, juce::Label& label) override;
};
} // namespace tarvelion_engine
