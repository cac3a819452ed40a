#pragma once

#include "ormolay/components/ComponentAdditionalBehaviour.h"
#include "ormolay/style/BackgroundPainter.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
/** The base of the skin's sliders: a juce::Slider on the range 0..1 bound to a control through
    Normal values, with listeners told of every value it takes. Its setValue hides juce::Slider's:
    every set made through the skin goes through it, and the slider's own drags, wheel and
    double-click reach the same steps through valueChanged. Message thread; setValue posts itself
    from other threads. */
class StylableImageSliderComponent : public juce::Slider, public ComponentAdditionalBehaviour
{
public:
    /** Told after the slider took a value (the Touch Bar mirror follows it). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void imageSliderValueChanged(StylableImageSliderComponent*) = 0;
    };

    StylableImageSliderComponent();
    ~StylableImageSliderComponent() override;

    /** Appends a listener unless it is already there. */
    void addListener(Listener* listener);
    void removeListener(Listener* listener);
    using juce::Slider::addListener;
    using juce::Slider::removeListener;

    /** The value a control shows before the user takes it over (drawn as a ghost). */
    virtual void setTakeOverValue(double value) = 0;
    virtual double getTakeOverValue() const = 0;

    bool handlesMouseEvents() const override { return true; }

protected:
    /** Last added first; stops when a listener deleted the slider. */
    void notifyListeners();

private:
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE(StylableImageSliderComponent)
};

/** The skin's linear slider: a track from the style's background and a thumb image ("button-normal",
    "button-over" while the mouse is over it) inset by the style's paddings; 1.0 is at the right or
    the top. A style of its own ("defaultPositionStyleClass") shows while it rests at its default
    position. */
class StylableImageLinearSliderComponent : public StylableImageSliderComponent, public juce::MessageListener
{
public:
    static constexpr const char* typeName = "slider";

    StylableImageLinearSliderComponent();
    ~StylableImageLinearSliderComponent() override;

    juce::String getTypeName() const override { return typeName; }
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    void applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow) override;
    /** The Normal payload, mirrored when inverted; sets without notification. Any thread. */
    void setControlValue(const control::ControlAddress& address, const control::ControlValue& value) override;
    control::ControlValue getControlValue(const control::ControlAddress& address) const override;

    /** Any thread: off the message thread the value is posted and applied there in posting order. */
    void setValue(double newValue, juce::NotificationType notification = juce::sendNotificationAsync);

    void setTakeOverValue(double value) override;
    double getTakeOverValue() const override { return takeOverValue; }

    bool isInverted() const noexcept { return invert; }
    bool isShowingDefaultPositionStyle() const noexcept { return currentStyle == &defaultPositionStyle; }
    /** How many times the slider has passed its default position with the haptic pattern. */
    int getHapticPlayCount() const noexcept { return hapticPlays; }
    /** The top-left corner of the thumb drawn for a proportion of the length. */
    juce::Point<float> getThumbPosition(double proportion) const;

    void paint(juce::Graphics& g) override;
    void resized() override;

protected:
    void valueChanged() override;

private:
    class ValueMessage;
    void handleMessage(const juce::Message& message) override;
    void readParams(const juce::XmlElement& element);
    void readVelocityParams(const juce::XmlElement& param);
    /** What follows each value the slider takes, by a set or by its own mouse handling. */
    void valueTaken(double newValue, juce::NotificationType notification);
    void drawThumb(juce::Graphics& g, double proportion, float opacity);
    void requestRepaint();

    double takeOverValue = 0.0;
    double previousValue = -1.0;
    bool hapticArmed = true;
    SkinSource* skinSource = nullptr;
    bool hasDefaultPositionStyle = false;
    LayoutComponentStyle defaultPositionStyle;
    LayoutComponentStyle normalStyle;
    const LayoutComponentStyle* currentStyle = &normalStyle;
    LayoutColor backgroundColour;
    BackgroundPainter trackPainter, thumbPainter;
    // With an active picture in the style, the track from the minimum end to the thumb is drawn
    // with it over the track's own picture: the fader shows its value along its track.
    BackgroundPainter valueTrackPainter;
    bool hasValueTrack = false;
    struct Insets
    {
        int top = 0, bottom = 0, left = 0, right = 0;
    } thumbInsets;
    bool invert = false;
    bool settingValue = false;    // inside setValue: valueChanged leaves the follow-up to it
    double lastTakenValue = -1.0; // the value the follow-up last ran for
    int hapticPlays = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE(StylableImageLinearSliderComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StylableImageLinearSliderComponent)
};

class StylableImageLinearSliderComponentVertical : public StylableImageLinearSliderComponent
{
public:
    static constexpr const char* typeName = "slider-vertical";
    StylableImageLinearSliderComponentVertical() { setSliderStyle(LinearVertical); }
    juce::String getTypeName() const override { return typeName; }
};

class StylableImageLinearSliderComponentHorizontal : public StylableImageLinearSliderComponent
{
public:
    static constexpr const char* typeName = "slider-horizontal";
    StylableImageLinearSliderComponentHorizontal() { setSliderStyle(LinearHorizontal); }
    juce::String getTypeName() const override { return typeName; }
};
} // namespace ormolay
