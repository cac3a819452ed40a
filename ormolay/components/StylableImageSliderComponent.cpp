/*
 * Implements a picture-based slider whose value can come from its own mouse handling, from control
 * values or from other threads. Changes end in valueTaken, which picks the style, triggers haptic
 * feedback, tells the image slider listeners and asks for a repaint. Calls off the message thread
 * are posted and come back through handleMessage, while the framework's own changes arrive through
 * valueChanged. paint then derives the thumb, the filled part of the track and a faint second
 * thumb for the take-over value from the same proportion-to-position calculation.
 */
#include "ormolay/components/StylableImageSliderComponent.h"

#include "ormolay/components/TimedRepainter.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/scripting/GuiActionManager.h"

#include <cmath>

namespace ormolay
{
StylableImageSliderComponent::StylableImageSliderComponent()
{
    setRange(0.0, 1.0, 0.001);
    setPaintingIsUnclipped(true);
}

// The listeners watch the component themselves; they are not told it goes.
StylableImageSliderComponent::~StylableImageSliderComponent() = default;

void StylableImageSliderComponent::addListener(Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere(listener);
}

void StylableImageSliderComponent::removeListener(Listener* listener) { listeners.removeFirstMatchingValue(listener); }

// Runs from the last listener to the first, so a listener may remove itself during its call
// without another being skipped. The index is pulled back when more of them go, and the weak
// reference ends the loop when a callback deletes the slider.
void StylableImageSliderComponent::notifyListeners()
{
    const juce::WeakReference<StylableImageSliderComponent> self(this);
    for (int index = listeners.size(); --index >= 0;)
    {
        if (index >= listeners.size())
            index = listeners.size() - 1;
        if (index < 0)
            break;
        listeners.getUnchecked(index)->imageSliderValueChanged(this);
        if (self == nullptr)
            return;
    }
}

/** A value set on another thread, with its notification kind, applied on the message thread. */
class StylableImageLinearSliderComponent::ValueMessage : public juce::Message
{
public:
    ValueMessage(double newValue, juce::NotificationType kind) : value(newValue), notification(kind) {}
    const double value;
    const juce::NotificationType notification;
};

StylableImageLinearSliderComponent::StylableImageLinearSliderComponent() = default;

StylableImageLinearSliderComponent::~StylableImageLinearSliderComponent() = default;

void StylableImageLinearSliderComponent::initialise(const LayoutComponentStyle& style, const juce::String&,
                                                    SkinSource* source, const juce::XmlElement* element)
{
    skinSource = source;
    // Any tag other than "slider-vertical" gives a horizontal slider; without an element the
    // slider style stays as it was.
    if (element != nullptr)
        setSliderStyle(element->hasTagName("slider-vertical") ? LinearVertical : LinearHorizontal);
    setTextBoxStyle(NoTextBox, false, 0, 0);
    // The skin's action manager takes the slider's drag and value callbacks when it implements them.
    if (auto* layout = LayoutManager::getInstanceWithoutCreating())
        if (auto* sliderListener = dynamic_cast<juce::Slider::Listener*>(layout->getGuiActionManager()))
            addListener(sliderListener);
    // These must be set before readParams, because a "position" param calls setValue, and
    // valueTaken then compares and may replace currentStyle. The pointer refers to the member
    // copy, so it outlives the caller's style.
    hasDefaultPositionStyle = false;
    normalStyle = style;
    currentStyle = &normalStyle;
    if (element != nullptr)
        readParams(*element);
    applyStyle(style, source, false);
}

void StylableImageLinearSliderComponent::readParams(const juce::XmlElement& element)
{
    for (const auto* param : element.getChildWithTagNameIterator("param"))
    {
        if (!param->hasAttribute("name") || !param->hasAttribute("value"))
            continue;
        const auto name = param->getStringAttribute("name");
        if (name == "position")
        {
            // The attribute is a proportion of the track from 0 to 1, and it also becomes the
            // value a double-click returns to. A later "defaultPosition" param replaces that
            // return value but leaves the current value alone.
            const double v = proportionOfLengthToValue(param->getDoubleAttribute("value", 0.0));
            setDoubleClickReturnValue(true, v);
            setValue(v, juce::sendNotificationAsync);
        }
        else if (name == "defaultPosition")
            setDoubleClickReturnValue(true, proportionOfLengthToValue(param->getDoubleAttribute("value", 0.0)));
        else if (name == "defaultPositionStyleClass")
        {
            hasDefaultPositionStyle = true;
            defaultPositionStyle = LayoutComponentStyle();
            if (auto* manager = LayoutManager::getInstanceWithoutCreating())
                manager->resolveStyle(defaultPositionStyle, param->getStringAttribute("value"));
        }
        else if (name == "tooltipText")
            setTooltip(param->getStringAttribute("value"));
        else if (name == "invert")
            invert = param->getBoolAttribute("value", false);
        else if (name == "velocityBased")
        {
            setVelocityBasedMode(param->getBoolAttribute("value", false));
            readVelocityParams(*param);
        }
        else if (name == "interval")
            setRange(0.0, 1.0, param->getDoubleAttribute("value", 0.0));
    }
}

void StylableImageLinearSliderComponent::readVelocityParams(const juce::XmlElement& param)
{
    // Starting from the slider's present settings means that a child element which is absent
    // leaves its setting unchanged.
    double sensitivity = getVelocitySensitivity();
    int threshold = getVelocityThreshold();
    double offset = getVelocityOffset();
    bool swappable = getVelocityModeIsSwappable();
    for (const auto* child : param.getChildIterator())
    {
        if (!child->hasAttribute("name") || !child->hasAttribute("value"))
            continue;
        const auto name = child->getStringAttribute("name");
        if (name == "sensitivity")
            sensitivity = child->getDoubleAttribute("value", 0.0);
        else if (name == "threshold")
            threshold = child->getIntAttribute("value", 0);
        else if (name == "offset")
            offset = child->getDoubleAttribute("value", 0.0);
        else if (name == "userCanPressKeyToSwapMode")
            swappable = child->getBoolAttribute("value", false);
    }
    setVelocityModeParameters(sensitivity, threshold, offset, swappable);
}

void StylableImageLinearSliderComponent::applyStyle(const LayoutComponentStyle& style, SkinSource* source,
                                                    bool repaintNow)
{
    trackPainter.applyStyle(style, source);
    // The filled track exists only when the style names an active background picture; its painter
    // gets the same style but is kept in the active state.
    hasValueTrack = style.backgroundImageActive.isSet() && style.backgroundImageActive.getValue().isNotEmpty();
    if (hasValueTrack)
    {
        valueTrackPainter.applyStyle(style, source);
        valueTrackPainter.setActive(true);
    }
    backgroundColour = style.backgroundColor;
    thumbPainter.setImages(style.buttonNormal.getValue(), style.buttonOver.getValue(), source, {}, {});
    // Top left without stretching keeps the picture's proportions and puts it at the origin that
    // drawThumb moves to, which getThumbPosition relies on when it works out the thumb's size.
    thumbPainter.setImagePlacement(
        juce::RectanglePlacement(juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop));
    thumbInsets = { style.paddingTop.getValue(), style.paddingBottom.getValue(), style.paddingLeft.getValue(),
                    style.paddingRight.getValue() };
    if (repaintNow)
        requestRepaint();
}

// Takes the value at once on the message thread and posts it otherwise. The image slider listeners
// are told whatever the notification kind, even when the value stays the same; the kind governs
// the framework's own listeners and the haptic feedback.
void StylableImageLinearSliderComponent::setValue(double newValue, juce::NotificationType notification)
{
    if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        postMessage(new ValueMessage(newValue, notification));
        return;
    }
    const juce::WeakReference<StylableImageLinearSliderComponent> self(this);
    {
        // juce::Slider::setValue calls valueChanged before it returns when it notifies; the flag
        // makes that call do nothing, so the change is not taken twice.
        const juce::ScopedValueSetter<bool> inside(settingValue, true);
        juce::Slider::setValue(newValue, notification);
    }
    if (self != nullptr)
        valueTaken(getValue(), notification);
}

void StylableImageLinearSliderComponent::valueChanged()
{
    // The slider's own drags, wheel and double-click set the value past setValue.
    if (!settingValue && getValue() != lastTakenValue)
        valueTaken(getValue(), juce::sendNotificationSync);
}

void StylableImageLinearSliderComponent::valueTaken(double newValue, juce::NotificationType notification)
{
    lastTakenValue = newValue;
    // A newly taken value moves the take-over value onto the thumb, so the faint second thumb
    // disappears until setTakeOverValue sets another one.
    takeOverValue = newValue;
    const bool returns = isDoubleClickReturnEnabled();
    const double returnValue = getDoubleClickReturnValue();
    // The default position style applies only on exact equality with the double-click return
    // value, and only while that return is enabled.
    const auto* wanted =
        hasDefaultPositionStyle && returns && newValue == returnValue ? &defaultPositionStyle : &normalStyle;
    if (notification != juce::dontSendNotification && returns)
    {
        // Feedback plays when the step from the previous value touches or crosses the return
        // value, and then not again until a step misses it. With a return value of 0.5, 0.4 to 0.6
        // plays, 0.6 to 0.5 stays quiet, 0.6 to 0.7 resets the flag, and 0.7 to 0.3 plays again. A
        // true hapticArmed thus means that the feedback has already played.
        const double low = juce::jmin(newValue, previousValue), high = juce::jmax(newValue, previousValue);
        if (returnValue < low || returnValue > high)
            hapticArmed = false;
        else if (!hapticArmed)
        {
            hapticArmed = true;
            ++hapticPlays;
            if (auto* manager = LayoutManager::getInstanceWithoutCreating())
                manager->performHapticFeedback();
        }
    }
    if (wanted != currentStyle)
    {
        currentStyle = wanted;
        // No repaint is asked for here, as the end of the method requests one anyway.
        applyStyle(*currentStyle, skinSource, false);
    }
    const juce::WeakReference<StylableImageLinearSliderComponent> self(this);
    notifyListeners();
    if (self == nullptr)
        return;
    previousValue = newValue;
    requestRepaint();
}

void StylableImageLinearSliderComponent::handleMessage(const juce::Message& message)
{
    // This runs on the message thread, so setValue now takes its direct path with the original
    // notification kind.
    if (const auto* posted = dynamic_cast<const ValueMessage*>(&message))
        setValue(posted->value, posted->notification);
}

void StylableImageLinearSliderComponent::setTakeOverValue(double value)
{
    double v = value;
    const double minimum = getMinimum(), interval = getInterval();
    // Rounds to the nearest step counted from the minimum: with minimum 0 and interval 0.001,
    // 0.1237 becomes step 124, or 0.124. An interval of 0 means no steps and would otherwise
    // divide by zero.
    if (interval > 0.0)
        v = std::floor((value - minimum) / interval + 0.5) * interval + minimum;
    v = juce::jlimit(minimum, getMaximum(), v);
    if (isThreeValue())
        v = juce::jlimit(getMinValue(), getMaxValue(), v);
    if (v != takeOverValue)
    {
        takeOverValue = v;
        requestRepaint();
    }
}

void StylableImageLinearSliderComponent::setControlValue(const control::ControlAddress&,
                                                         const control::ControlValue& value)
{
    // Inversion acts on the proportion, before the range is applied: a normal value of 0.25
    // becomes 0.75 of the track. dontSendNotification keeps a value that came from the control
    // from going back out through the framework's slider listeners.
    double p = value.getNormal();
    if (invert)
        p = 1.0 - p;
    setValue(proportionOfLengthToValue(p), juce::dontSendNotification);
}

control::ControlValue StylableImageLinearSliderComponent::getControlValue(const control::ControlAddress&) const
{
    // valueToProportionOfLength is not const in the framework, though it changes nothing.
    double p = const_cast<StylableImageLinearSliderComponent*>(this)->valueToProportionOfLength(getValue());
    if (invert)
        p = 1.0 - p;
    // Reverses setControlValue, so the same inversion is applied again; the limit keeps rounding
    // errors out of the normal value.
    return control::ControlValue::normal(juce::jlimit(0.0, 1.0, p));
}

void StylableImageLinearSliderComponent::requestRepaint() { TimedRepainter::requestRepaint(this); }

// Gives the thumb's top left for a proportion of the track. The thumb fills the slider's cross
// dimension and its length follows from the picture's width-to-height ratio. Without a usable
// ratio the position is the origin.
juce::Point<float> StylableImageLinearSliderComponent::getThumbPosition(double proportion) const
{
    const float aspect = thumbPainter.getImageProportions().first;
    const auto p = static_cast<float>(proportion);
    if (getSliderStyle() == LinearHorizontal && aspect > 0.0f)
    {
        const int thumbWidth = static_cast<int>(static_cast<float>(getHeight()) * aspect);
        // The travel is what remains beside the thumb and the insets: a 200 by 20 slider with a
        // square thumb and no insets has 180 left, so proportion 0.5 gives x = 90.
        const auto free = static_cast<float>(getWidth() - thumbInsets.left - thumbWidth - thumbInsets.right);
        return { static_cast<float>(thumbInsets.left) + free * p, static_cast<float>(thumbInsets.top) };
    }
    if (getSliderStyle() == LinearVertical && aspect > 0.0f)
    {
        const int thumbHeight = static_cast<int>(static_cast<float>(getWidth()) / aspect);
        const auto free = static_cast<float>(getHeight() - thumbInsets.top - thumbHeight - thumbInsets.bottom);
        // The vertical axis runs upwards: with 180 free and no insets, proportion 0.25 gives y =
        // 135 and proportion 1 gives the top.
        return { static_cast<float>(thumbInsets.left), static_cast<float>(thumbInsets.top) + (free - free * p) };
    }
    return {};
}

void StylableImageLinearSliderComponent::drawThumb(juce::Graphics& g, double proportion, float opacity)
{
    const auto position = getThumbPosition(proportion);
    const juce::Graphics::ScopedSaveState saved(g);
    const bool over = isMouseOver(true);
    if (thumbPainter.isActive() != over)
        thumbPainter.setActive(over);
    thumbPainter.setEnabled(isEnabled());
    thumbPainter.setMouseOver(over);
    // The same painter draws both thumbs, so the opacity has to be set on each call; otherwise the
    // main thumb would inherit the faint one's 0.5.
    thumbPainter.setOpacity(opacity);
    // The casts drop fractions, so the thumb moves in whole pixels; the saved state restores the
    // origin for the next drawing.
    g.setOrigin(static_cast<int>(position.x), static_cast<int>(position.y));
    thumbPainter.paint(g);
}

void StylableImageLinearSliderComponent::paint(juce::Graphics& g)
{
    if (backgroundColour.isSet())
        g.fillAll(backgroundColour.getColour());
    trackPainter.setEnabled(isEnabled());
    trackPainter.paint(g);
    const double p = valueToProportionOfLength(getValue());
    if (hasValueTrack)
    {
        // From the thumb's middle to the minimum end: the bottom, or the left edge.
        const auto thumb = getThumbPosition(p);
        const auto proportions = thumbPainter.getImageProportions().first;
        juce::Rectangle<int> filled;
        if (getSliderStyle() == LinearVertical && proportions > 0.0f)
        {
            // Half the thumb's height is added to reach its middle: in a 20 by 200 slider with a
            // square thumb at y = 135, the filled part starts at 145 and runs to the bottom.
            const int middle = static_cast<int>(thumb.y + static_cast<float>(getWidth()) / proportions / 2.0f);
            filled = getLocalBounds().withTop(middle);
        }
        else if (getSliderStyle() == LinearHorizontal && proportions > 0.0f)
        {
            const int middle = static_cast<int>(thumb.x + static_cast<float>(getHeight()) * proportions / 2.0f);
            filled = getLocalBounds().withRight(middle);
        }
        // The rectangle stays empty when the thumb has no usable proportions, and no filled track
        // is drawn.
        if (!filled.isEmpty())
        {
            const juce::Graphics::ScopedSaveState saved(g);
            // The painter works at the full size of the slider and the clip uncovers part of it,
            // so the picture is revealed rather than squeezed as the value changes.
            g.reduceClipRegion(filled);
            valueTrackPainter.setEnabled(isEnabled());
            valueTrackPainter.paint(g);
        }
    }
    drawThumb(g, p, 1.0f);
    const double ghost = valueToProportionOfLength(takeOverValue);
    // Drawn last and at half opacity, so the take-over thumb lies over the main one where they
    // overlap, and is left out when both proportions are equal.
    if (ghost != p)
        drawThumb(g, ghost, 0.5f);
}

void StylableImageLinearSliderComponent::resized()
{
    juce::Slider::resized();
    trackPainter.setSize(getWidth(), getHeight());
    valueTrackPainter.setSize(getWidth(), getHeight());
    // The thumb painter gets the whole slider as its area; the placement set in applyStyle fits
    // the picture into it.
    thumbPainter.setSize(getWidth(), getHeight());
}
} // namespace ormolay
