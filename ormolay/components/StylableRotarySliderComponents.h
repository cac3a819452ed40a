#pragma once

#include "ormolay/components/StylableCalloutBox.h"
#include "ormolay/components/StylableImageSliderComponent.h"
#include "ormolay/style/BackgroundPainter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ormolay
{
class LayoutComponent;

/** What both rotary sliders read of their elements beside the style: the params of the linear
    slider that a knob has (position, default position, tooltip, velocity mode, interval). */
namespace rotary
{
/** True for a param this reader took. */
bool readSliderParam(juce::Slider& slider, const juce::XmlElement& param);
} // namespace rotary

/** The skin's "slider-rotary": one frame of an image strip for the knob's angle, over arcs for
    the value and the track that a mask image shapes, and a ghost frame at the take-over value.
    Dragged up and down. Message thread; setValue posts itself from other threads. */
class StylableImageRotarySliderComponent : public StylableImageSliderComponent, public juce::MessageListener
{
public:
    static constexpr const char* typeName = "slider-rotary";

    StylableImageRotarySliderComponent();
    ~StylableImageRotarySliderComponent() override;

    juce::String getTypeName() const override { return typeName; }
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    void applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow) override;
    /** Normal values only; set without notification. */
    void setControlValue(const control::ControlAddress& address, const control::ControlValue& value) override;
    control::ControlValue getControlValue(const control::ControlAddress& address) const override;

    /** Any thread: off the message thread the value is posted and applied there in posting order. */
    void setValue(double newValue, juce::NotificationType notification = juce::sendNotificationAsync);
    void setTakeOverValue(double value) override;
    double getTakeOverValue() const override { return takeOverValue; }

    /** The strip's frame for the angle (radians): 0 at 0, the last at exactly 2 pi. */
    int getFrameIndex(float angle) const noexcept;
    /** The angle drawn for the value. */
    float getAngleFor(double value) const;
    int getSliceCount() const noexcept { return sliceCount; }
    bool hasGhostStrip() const noexcept { return ghostStrip.isValid(); }
    /** Scales every premultiplied channel of the layer by (256 - the mask's alpha) / 256. */
    static void applyMask(juce::Image& layer, const juce::Image& mask);

    void paint(juce::Graphics& g) override;

private:
    void handleMessage(const juce::Message& message) override;
    /** The strip's frame for the angle, drawn at its own size in the middle of the bounds. */
    void drawFrame(juce::Graphics& g, const juce::Image& strip, float angle) const;
    juce::Rectangle<int> frameArea(const juce::Image& strip, int index) const;

    double takeOverValue = 0.0;
    juce::Image backgroundImage, normalStrip, overStrip, ghostStrip, maskImage;
    float originAngle = 1.2f * juce::MathConstants<float>::pi;
    float startAngle = 1.2f * juce::MathConstants<float>::pi;
    float endAngle = 2.8f * juce::MathConstants<float>::pi;
    juce::Colour trackArcColour { 0xff000000 };
    juce::Colour valueArcColour { 0xffffffff };
    int sliceCount = 64;
    bool slicesHorizontal = true;
    SkinSource* skinSource = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE(StylableImageRotarySliderComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StylableImageRotarySliderComponent)
};

/** The skin's "slider-rotary-drawable": a knob image turned to the value's angle over a track,
    with a value arc clipped to a mask image, a ghost at the take-over value, a style of its own at
    the default position, and a popover shown while the value changes. Message thread; setValue
    posts itself from other threads. */
class StylableDrawableRotarySliderComponent : public StylableImageSliderComponent,
                                              public juce::MessageListener,
                                              public juce::MultiTimer
{
public:
    static constexpr const char* typeName = "slider-rotary-drawable";
    enum TimerIds
    {
        showPopoverTimer = 0,
        hidePopoverTimer = 1
    };

    StylableDrawableRotarySliderComponent();
    ~StylableDrawableRotarySliderComponent() override;

    juce::String getTypeName() const override { return typeName; }
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    /** The style becomes the normal one; the current one is applied again with the stored source. */
    void applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow) override;
    void setControlValue(const control::ControlAddress& address, const control::ControlValue& value) override;
    control::ControlValue getControlValue(const control::ControlAddress& address) const override;

    void setValue(double newValue, juce::NotificationType notification = juce::sendNotificationAsync);
    void setTakeOverValue(double value) override;
    double getTakeOverValue() const override { return takeOverValue; }

    float getAngleFor(double value) const;
    bool isShowingDefaultPositionStyle() const noexcept { return currentStyle == &defaultPositionStyle; }
    int getHapticPlayCount() const noexcept { return hapticPlays; }
    juce::Colour getArcColour() const noexcept { return arcColour; }
    StylableCalloutBox* getCallout() const noexcept { return callout.get(); }
    LayoutComponent* getPopoverContent() const noexcept { return popoverContent; }
    int getPopoverHideTimeout() const noexcept { return popoverHideTimeout; }
    void setPopoverHideTimeout(int ms) noexcept { popoverHideTimeout = ms; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseUp(const juce::MouseEvent& event) override;
    void timerCallback(int timerId) override;

protected:
    void valueChanged() override;

private:
    void handleMessage(const juce::Message& message) override;
    void readParams(const juce::XmlElement& element);
    void applyStyleStep(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow);
    void valueTaken(double newValue, juce::NotificationType notification);
    void drawArc(juce::Graphics& g, juce::Colour colour, float angle);
    void drawKnob(juce::Graphics& g, float angle);
    void requestRepaint();

    double takeOverValue = 0.0;
    double previousValue = -1.0;
    bool hapticArmed = true;
    SkinSource* skinSource = nullptr;
    bool hasDefaultPositionStyle = false;
    LayoutComponentStyle defaultPositionStyle;
    LayoutComponentStyle normalStyle;
    const LayoutComponentStyle* currentStyle = &normalStyle;
    float originAngle = 1.2f * juce::MathConstants<float>::pi;
    float startAngle = 1.2f * juce::MathConstants<float>::pi;
    float endAngle = 2.8f * juce::MathConstants<float>::pi;
    juce::Colour arcColour { 0xff000000 };
    BackgroundPainter trackPainter;
    ButtonPainter knobPainter;
    BackgroundPainter maskPainter;
    LayoutComponentStyle popoverStyle;
    std::unique_ptr<StylableCalloutBox> callout;
    LayoutComponent* popoverContent = nullptr;
    int popoverHideTimeout = 500;
    bool settingValue = false;    // inside setValue: valueChanged leaves the follow-up to it
    double lastTakenValue = -1.0; // the value the follow-up last ran for
    int hapticPlays = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE(StylableDrawableRotarySliderComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StylableDrawableRotarySliderComponent)
};
} // namespace ormolay
