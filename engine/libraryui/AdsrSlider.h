#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvelion_engine
{
class PadTimeline;

/** One draggable point of the pad timeline's envelope editor: a linear slider over 0..1 that draws
    nothing (the timeline paints the envelope and its dots) and takes the pointer only near its
    thumb, so handles sharing a strip each answer near their own point. Pressing it tells the
    timeline's focused pad which envelope property the user grabbed. Message thread. */
class AdsrSlider : public juce::Slider, public juce::LookAndFeel_V3
{
public:
    /** Vertical for the sustain level only; owner is the timeline that made it (not owned). */
    AdsrSlider(bool vertical, PadTimeline* owner);
    ~AdsrSlider() override;

    /** Half the width of the band around the thumb that takes the pointer. */
    void setHandleSize(int size) noexcept { handleSize = size; }
    int getHandleSize() const noexcept { return handleSize; }

    void mouseDown(const juce::MouseEvent& event) override;
    bool hitTest(int x, int y) override;

    // The look and feel: nothing is drawn, and the value maps onto the whole width (or height), as
    // the timeline draws its points and as hitTest finds the thumb.
    void drawLinearSlider(juce::Graphics&, int, int, int, int, float, float, float, juce::Slider::SliderStyle,
                          juce::Slider&) override
    {
    }
    juce::Slider::SliderLayout getSliderLayout(juce::Slider& slider) override;
    int getSliderThumbRadius(juce::Slider&) override { return 0; }

private:
    int handleSize = 20;
    PadTimeline* const owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AdsrSlider)
};
} // namespace tarvelion_engine
