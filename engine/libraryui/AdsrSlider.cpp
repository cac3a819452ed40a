/*
 * The slider is its own look and feel, so getSliderLayout here sets the area its value maps over.
 * hitTest limits presses to a band around the thumb, and mouseDown passes the grabbed property to
 * the focused pad before the base class handles the press.
 */
#include "engine/libraryui/AdsrSlider.h"

#include "engine/libraryui/PadTimeline.h"
#include "engine/session/FocusedPad.h"

namespace tarvelion_engine
{
AdsrSlider::AdsrSlider(bool vertical, PadTimeline* timeline) : owner(timeline)
{
    setSliderStyle(vertical ? juce::Slider::LinearVertical : juce::Slider::LinearHorizontal);
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    setLookAndFeel(this);
    setMouseCursor(vertical ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::LeftRightResizeCursor);
}

AdsrSlider::~AdsrSlider()
{
    // The slider lets go of its own look and feel before that part of it goes.
    setLookAndFeel(nullptr);
}

void AdsrSlider::mouseDown(const juce::MouseEvent& event)
{
    if (owner != nullptr)
    {
        const int property = owner->getHandleProperty(this);
        if (property >= 0)
            if (auto* pad = owner->getFocusedPad())
                pad->selectAdsrProperty(property);
    }
    juce::Slider::mouseDown(event);
}

bool AdsrSlider::hitTest(int x, int y)
{
    if (isHorizontal())
    {
        // Width 200, value 0.25 and handle size 20 give c = 50, so x from 30 to 69 hits.
        const int c = static_cast<int>(getValue() * getWidth());
        return x >= c - handleSize && x < c + handleSize;
    }
    // Value 1 lies at the top, hence the inversion: height 100 and value 0.75 give c = 25.
    const int c = static_cast<int>((1.0 - getValue()) * getHeight());
    return y >= c - handleSize && y < c + handleSize;
}

juce::Slider::SliderLayout AdsrSlider::getSliderLayout(juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = slider.getLocalBounds();
    return layout;
}
} // namespace tarvelion_engine
