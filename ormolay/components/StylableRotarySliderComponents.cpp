/*
 * Implements two rotary sliders, one that draws frames cut from an image strip and one that paints
 * a rotated knob over a masked arc, together with the parameter reading they share. Both turn a
 * value into a proportion and then an angle, and paint a second "ghost" when the take-over value
 * falls at another angle. Values set off the message thread are posted and come back through
 * handleMessage. In the drawable slider, its own setValue and the framework's valueChanged both
 * end in valueTaken, which updates the pop-over, haptics and style. Initialising reads the
 * parameters before the style is applied.
 */
#include "ormolay/components/StylableRotarySliderComponents.h"

#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/PopoverContent.h"
#include "ormolay/components/TimedRepainter.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/scripting/GuiActionManager.h"

#include <cmath>

namespace ormolay
{
namespace
{
constexpr float rotaryPi = juce::MathConstants<float>::pi;
constexpr float rotaryTwoPi = juce::MathConstants<float>::twoPi;

/** A value set on another thread, with its notification kind, applied on the message thread. */
class RotaryValueMessage : public juce::Message
{
public:
    RotaryValueMessage(double newValue, juce::NotificationType kind) : value(newValue), notification(kind) {}
    const double value;
    const juce::NotificationType notification;
};

// Registers the layout's action manager as a listener when it also implements the slider listener
// interface. Without a layout manager, or with an action manager of another kind, the slider is
// left as it is.
void rotaryListenToActions(juce::Slider& slider)
{
    if (auto* layout = LayoutManager::getInstanceWithoutCreating())
        if (auto* sliderListener = dynamic_cast<juce::Slider::Listener*>(layout->getGuiActionManager()))
            slider.addListener(sliderListener);
}

/** The value on the slider's interval and range, as a take-over value is kept. */
double rotarySnapped(const juce::Slider& slider, double value)
{
    double v = value;
    const double minimum = slider.getMinimum(), interval = slider.getInterval();
    // Rounds to the nearest step counted from the minimum, not from zero. With minimum 0 and
    // interval 0.25, a value of 0.4 gives floor(1.6 + 0.5) = 2 steps, so 0.5. An interval of zero
    // means continuous, and the value is then just clamped.
    if (interval > 0.0)
        v = std::floor((value - minimum) / interval + 0.5) * interval + minimum;
    return juce::jlimit(minimum, slider.getMaximum(), v);
}

double rotaryProportion(const juce::Slider& slider, double value)
{
    // valueToProportionOfLength is not const in the framework, though it changes nothing.
    return const_cast<juce::Slider&>(slider).valueToProportionOfLength(value);
}

// The framework takes the four velocity settings in one call, so the current ones are read first
// and a setting that no child names keeps its value. Children lacking a name or a value are
// skipped.
void rotaryReadVelocityParams(juce::Slider& slider, const juce::XmlElement& param)
{
    double sensitivity = slider.getVelocitySensitivity();
    int threshold = slider.getVelocityThreshold();
    double offset = slider.getVelocityOffset();
    bool swappable = slider.getVelocityModeIsSwappable();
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
    slider.setVelocityModeParameters(sensitivity, threshold, offset, swappable);
}
} // namespace

// Returns true when the name was recognised, which lets the drawable slider try its own names on a
// false result. Parameters act in the order they are read: "position" also sets the double-click
// return value, and a later "defaultPosition" replaces it.
bool rotary::readSliderParam(juce::Slider& slider, const juce::XmlElement& param)
{
    const auto name = param.getStringAttribute("name");
    if (name == "position")
    {
        // The attribute is a proportion of the slider's length, converted with the range in force
        // at this moment. An "interval" parameter resets the range to 0..1, so its place among the
        // parameters matters.
        const double v = slider.proportionOfLengthToValue(param.getDoubleAttribute("value", 0.0));
        slider.setDoubleClickReturnValue(true, v);
        // The framework's setValue is not virtual, so a call through the base reference would miss
        // the derived versions, which also update the take-over value and request the repaint. The
        // casts pick the right one.
        if (auto* image = dynamic_cast<StylableImageRotarySliderComponent*>(&slider))
            image->setValue(v, juce::sendNotificationAsync);
        else if (auto* drawable = dynamic_cast<StylableDrawableRotarySliderComponent*>(&slider))
            drawable->setValue(v, juce::sendNotificationAsync);
        else
            slider.setValue(v, juce::sendNotificationAsync);
    }
    else if (name == "defaultPosition")
        slider.setDoubleClickReturnValue(true,
                                         slider.proportionOfLengthToValue(param.getDoubleAttribute("value", 0.0)));
    else if (name == "tooltipText")
        slider.setTooltip(param.getStringAttribute("value"));
    else if (name == "velocityBased")
    {
        slider.setVelocityBasedMode(param.getBoolAttribute("value", false));
        rotaryReadVelocityParams(slider, param);
    }
    else if (name == "interval")
        slider.setRange(0.0, 1.0, param.getDoubleAttribute("value", 0.0));
    else
        return false;
    return true;
}

// The image rotary slider -------------------------------------------------------------------------

StylableImageRotarySliderComponent::StylableImageRotarySliderComponent()
{
    setSliderStyle(RotaryVerticalDrag);
    setTextBoxStyle(NoTextBox, false, 0, 0);
}

StylableImageRotarySliderComponent::~StylableImageRotarySliderComponent() = default;

// The source is kept before the style is applied. Parameters come from "param" children that have
// both a name and a value; a name readSliderParam does not know is ignored, since its result is
// not used here.
void StylableImageRotarySliderComponent::initialise(const LayoutComponentStyle& style, const juce::String&,
                                                    SkinSource* source, const juce::XmlElement* element)
{
    skinSource = source;
    setTextBoxStyle(NoTextBox, false, 0, 0);
    rotaryListenToActions(*this);
    if (element != nullptr)
        for (const auto* param : element->getChildWithTagNameIterator("param"))
            if (param->hasAttribute("name") && param->hasAttribute("value"))
                rotary::readSliderParam(*this, *param);
    applyStyle(style, source, false);
}

void StylableImageRotarySliderComponent::applyStyle(const LayoutComponentStyle& style, SkinSource* source,
                                                    bool repaintNow)
{
    // Without a source the images already held stay in use. With one, the background, the normal
    // and over strips and the mask are fetched again even when the style leaves them unset, while
    // the ghost strip is replaced when the style sets it.
    if (source != nullptr)
    {
        backgroundImage = source->getImage(style.backgroundImage.getValue(), -1);
        normalStrip = source->getImage(style.buttonNormal.getValue(), -1);
        overStrip = source->getImage(style.buttonOver.getValue(), -1);
        maskImage = source->getImage(style.buttonMask.getValue(), -1);
        if (style.buttonGhost.isSet())
            ghostStrip = source->getImage(style.buttonGhost.getValue(), -1);
    }
    // From here on a field the style does not set leaves the member at its earlier value, so
    // applying a sparse style changes just what it names.
    if (style.color.isSet())
        valueArcColour = style.color.getColour();
    if (style.backgroundColor.isSet())
        trackArcColour = style.backgroundColor.getColour();
    if (style.buttonSliceCount.isSet())
        sliceCount = style.buttonSliceCount.getValue();
    // The style gives its angles as multiples of pi: 1.5 becomes 1.5 pi radians, three quarters of
    // a turn.
    if (style.buttonAngleOrigin.isSet())
        originAngle = style.buttonAngleOrigin.getValue() * rotaryPi;
    if (style.buttonAngleStart.isSet())
        startAngle = style.buttonAngleStart.getValue() * rotaryPi;
    if (style.buttonAngleEnd.isSet())
        endAngle = style.buttonAngleEnd.getValue() * rotaryPi;
    if (style.buttonSliceHorizontal.isSet())
        slicesHorizontal = style.buttonSliceHorizontal.getValue();
    if (repaintNow)
        TimedRepainter::requestRepaint(this);
}

void StylableImageRotarySliderComponent::setValue(double newValue, juce::NotificationType notification)
{
    // Off the message thread the value is posted and the call returns at once, so the slider still
    // holds its old value when the caller continues. The message object is handed over to the
    // message queue, which deletes it.
    if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        postMessage(new RotaryValueMessage(newValue, notification));
        return;
    }
    takeOverValue = newValue;
    // A listener called by the framework's setValue may delete this component. The weak reference
    // turns null in that case, and the repaint is skipped.
    const juce::WeakReference<StylableImageRotarySliderComponent> self(this);
    juce::Slider::setValue(newValue, notification);
    if (self != nullptr)
        TimedRepainter::requestRepaint(this);
}

void StylableImageRotarySliderComponent::handleMessage(const juce::Message& message)
{
    // This runs on the message thread, so setValue takes its direct path and does not post again.
    if (const auto* posted = dynamic_cast<const RotaryValueMessage*>(&message))
        setValue(posted->value, posted->notification);
}

// Moves the ghost without touching the slider's value. The value is snapped first, so that small
// movements within one interval step compare equal and cause no repaint.
void StylableImageRotarySliderComponent::setTakeOverValue(double value)
{
    const double v = rotarySnapped(*this, value);
    if (v != takeOverValue)
    {
        takeOverValue = v;
        TimedRepainter::requestRepaint(this);
    }
}

void StylableImageRotarySliderComponent::setControlValue(const control::ControlAddress&,
                                                         const control::ControlValue& value)
{
    // The control's 0..1 value is mapped through the slider's range and skew. It is set without
    // notification so that a change arriving from the control is not reported to the slider's
    // listeners as a new one. Values of another kind are ignored.
    if (value.isNormal())
        setValue(proportionOfLengthToValue(value.getNormal()), juce::dontSendNotification);
}

control::ControlValue StylableImageRotarySliderComponent::getControlValue(const control::ControlAddress&) const
{
    return control::ControlValue::normal(rotaryProportion(*this, getValue()));
}

// Maps a full turn onto the strip's frames: with 64 slices, an angle of pi gives 64 * 0.5 = frame
// 32. The frame follows the absolute angle, not the distance travelled from the start angle.
int StylableImageRotarySliderComponent::getFrameIndex(float angle) const noexcept
{
    // A strip without slices has only its first frame, the full turn included.
    if (angle == 0.0f || sliceCount <= 0)
        return 0;
    // The remainder of a full turn is zero, which would show the first frame at the end of the
    // travel, so exactly two pi is given the last frame.
    if (angle == rotaryTwoPi)
        return sliceCount - 1;
    return static_cast<int>(static_cast<float>(sliceCount) * (std::fmod(angle, rotaryTwoPi) / rotaryTwoPi))
           % sliceCount;
}

// Interpolates between the start and end angles. With 0.25 pi and 1.75 pi, a value at half the
// slider's length gives pi. An end angle below the start one makes the angle fall as the value
// rises.
float StylableImageRotarySliderComponent::getAngleFor(double value) const
{
    return startAngle + (endAngle - startAngle) * static_cast<float>(rotaryProportion(*this, value));
}

// The mask works inverted: where it is opaque the layer is erased, and where it is transparent the
// layer stays. Just the area the two images share is changed, so the caller scales the mask to the
// layer's size first. An invalid image on either side leaves the layer untouched.
void StylableImageRotarySliderComponent::applyMask(juce::Image& layer, const juce::Image& mask)
{
    if (!layer.isValid() || !mask.isValid())
        return;
    const int width = juce::jmin(layer.getWidth(), mask.getWidth());
    const int height = juce::jmin(layer.getHeight(), mask.getHeight());
    const juce::Image::BitmapData masking(mask, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData pixels(layer, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Runs from 256 for a transparent mask pixel, which leaves the channel as it was, down
            // to 1 for an opaque one, which brings even 255 to 0. At alpha 128 a channel of 200
            // becomes 200 * 128 / 256 = 100.
            const auto keep = static_cast<juce::uint32>(256 - masking.getPixelColour(x, y).getAlpha());
            auto* pixel = pixels.getPixelPointer(x, y);
            // Alpha is scaled along with the colours, as the premultiplied pixels of an ARGB layer
            // need; scaling the colours alone would darken the layer instead of fading it.
            for (int channel = 0; channel < pixels.pixelStride; ++channel)
                pixel[channel] = static_cast<juce::uint8>(pixel[channel] * keep / 256);
        }
}

// Cuts the strip into equal frames along its slicing direction: 640 pixels with 64 slices give 10
// pixels a frame, and frame 3 starts at 30. A slice count below one counts as one, so the whole
// strip is a single frame and nothing divides by zero.
juce::Rectangle<int> StylableImageRotarySliderComponent::frameArea(const juce::Image& strip, int index) const
{
    const int count = juce::jmax(1, sliceCount);
    if (slicesHorizontal)
    {
        const int frameWidth = juce::roundToInt(static_cast<float>(strip.getWidth()) / static_cast<float>(count));
        return { index * frameWidth, 0, frameWidth, strip.getHeight() };
    }
    const int frameHeight = juce::roundToInt(static_cast<float>(strip.getHeight()) / static_cast<float>(count));
    return { 0, index * frameHeight, strip.getWidth(), frameHeight };
}

// The frame is drawn at its own pixel size and centred in the component, not stretched to fit.
void StylableImageRotarySliderComponent::drawFrame(juce::Graphics& g, const juce::Image& strip, float angle) const
{
    if (!strip.isValid())
        return;
    const auto source = frameArea(strip, getFrameIndex(angle));
    const int x = juce::roundToInt(getWidth() / 2.0f - source.getWidth() / 2.0f);
    const int y = juce::roundToInt(getHeight() / 2.0f - source.getHeight() / 2.0f);
    g.drawImage(strip, x, y, source.getWidth(), source.getHeight(), source.getX(), source.getY(), source.getWidth(),
                source.getHeight());
}

void StylableImageRotarySliderComponent::paint(juce::Graphics& g)
{
    const float angle = getAngleFor(getValue());
    const auto& strip = isMouseOver(true) && overStrip.isValid() ? overStrip : normalStrip;
    const auto frame = frameArea(strip, getFrameIndex(angle));

    juce::Image trackLayer, valueLayer;
    juce::AffineTransform translation;
    // The arcs follow the size of a strip frame, so without a mask or a usable frame no layers are
    // made and the paint goes on with the remaining images.
    if (maskImage.isValid() && frame.getWidth() > 0 && frame.getHeight() > 0)
    {
        const auto fit = juce::RectanglePlacement(juce::RectanglePlacement::centred)
                             .getTransformToFit(juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(frame.getWidth()),
                                                                       static_cast<float>(frame.getHeight())),
                                                getLocalBounds().toFloat());
        const auto fitted = juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(frame.getWidth()),
                                                   static_cast<float>(frame.getHeight()))
                                .transformedBy(fit);
        // The layers are made at the fitted size already, so just the translation of the fitting
        // transform is kept for drawing them; using the whole transform would scale them twice.
        const int w = static_cast<int>(fitted.getWidth()), h = static_cast<int>(fitted.getHeight());
        translation = juce::AffineTransform::translation(fit.getTranslationX(), fit.getTranslationY());
        if (w > 0 && h > 0)
        {
            // The wedge's radius is the layer's shorter side, not half of it, so that the mask and
            // not the circle shapes the arc. In a 100 by 100 layer the radius is 100, while the
            // corners lie about 71 from the centre.
            const float d = static_cast<float>(juce::jmin(w, h));
            const juce::Rectangle<float> wedgeArea(w / 2.0f - d, h / 2.0f - d, 2.0f * d, 2.0f * d);
            const auto scaledMask = maskImage.rescaled(w, h, juce::Graphics::mediumResamplingQuality);
            const auto layer = [&](float from, float to, juce::Colour colour) {
                // Each layer starts out transparent. The graphics context lives in its own scope
                // so that its drawing has ended before applyMask reads and writes the pixels.
                juce::Image image(juce::Image::ARGB, w, h, true);
                {
                    juce::Graphics lg(image);
                    juce::Path wedge;
                    wedge.addPieSegment(wedgeArea, from, to, 0.0f);
                    lg.setColour(colour);
                    lg.fillPath(wedge);
                }
                applyMask(image, scaledMask);
                return image;
            };
            // The value's wedge runs from the origin angle, which may differ from the start angle,
            // to the current one. The track's wedge covers the whole travel and is drawn first,
            // beneath it.
            valueLayer = layer(originAngle, angle, valueArcColour);
            trackLayer = layer(startAngle, endAngle, trackArcColour);
        }
    }
    if (backgroundImage.isValid())
        g.drawImage(backgroundImage, getLocalBounds().toFloat());
    if (trackLayer.isValid())
        g.drawImageTransformed(trackLayer, translation);
    if (valueLayer.isValid())
        g.drawImageTransformed(valueLayer, translation);
    drawFrame(g, strip, angle);
    const float ghostAngle = getAngleFor(takeOverValue);
    if (ghostAngle != angle && ghostStrip.isValid())
        drawFrame(g, ghostStrip, ghostAngle);
}

// The drawable rotary slider ----------------------------------------------------------------------

StylableDrawableRotarySliderComponent::StylableDrawableRotarySliderComponent()
{
    setSliderStyle(RotaryVerticalDrag);
    setTextBoxStyle(NoTextBox, false, 0, 0);
}

StylableDrawableRotarySliderComponent::~StylableDrawableRotarySliderComponent()
{
    // The timers stop first so that no callback reaches a pop-over being taken down. The content
    // then leaves its modal state and is dismissed while the callout still exists, and the callout
    // goes last.
    stopTimer(showPopoverTimer);
    stopTimer(hidePopoverTimer);
    if (popoverContent != nullptr)
    {
        popover::leaveModalState(callout.get());
        popover::dismissContent(popoverContent);
    }
    callout.reset();
}

void StylableDrawableRotarySliderComponent::initialise(const LayoutComponentStyle& style, const juce::String&,
                                                       SkinSource* source, const juce::XmlElement* element)
{
    skinSource = source;
    setTextBoxStyle(NoTextBox, false, 0, 0);
    rotaryListenToActions(*this);
    hasDefaultPositionStyle = false;
    // The style is copied and currentStyle points at the member, so a later assignment to
    // normalStyle shows through the pointer. Both are set before the parameters are read, because
    // a "position" parameter leads to valueTaken, which compares and may change currentStyle.
    normalStyle = style;
    currentStyle = &normalStyle;
    if (element != nullptr)
        readParams(*element);
    applyStyleStep(style, source, false);
}

void StylableDrawableRotarySliderComponent::readParams(const juce::XmlElement& element)
{
    // Handles three kinds of children: a "popover" with content of its own, the parameters shared
    // with the image slider, and the style class for the default position. An empty "popover" is
    // passed over, and the callout then stays as it was.
    for (const auto* child : element.getChildIterator())
    {
        if (child->hasTagName("popover") && child->getNumChildElements() > 0)
        {
            popover::build(*child, popoverContent, popoverStyle, callout);
            continue;
        }
        if (!child->hasTagName("param") || !child->hasAttribute("name") || !child->hasAttribute("value"))
            continue;
        if (rotary::readSliderParam(*this, *child))
            continue;
        if (child->getStringAttribute("name") == "defaultPositionStyleClass")
        {
            hasDefaultPositionStyle = true;
            // Starting from a blank style keeps fields of an earlier class from surviving into the
            // newly resolved one.
            defaultPositionStyle = LayoutComponentStyle();
            if (auto* manager = LayoutManager::getInstanceWithoutCreating())
                manager->resolveStyle(defaultPositionStyle, child->getStringAttribute("value"));
        }
    }
}

void StylableDrawableRotarySliderComponent::applyStyle(const LayoutComponentStyle& style, SkinSource*, bool)
{
    // Replaces the normal style but applies whichever style is current. While the slider rests at
    // its default position with a style of its own, the new normal style is kept until the value
    // leaves it. The stored skin source is used and a repaint is always requested, whatever the
    // arguments say.
    normalStyle = style;
    applyStyleStep(*currentStyle, skinSource, true);
}

void StylableDrawableRotarySliderComponent::applyStyleStep(const LayoutComponentStyle& style, SkinSource* source,
                                                           bool repaintNow)
{
    if (source != nullptr)
    {
        trackPainter.applyStyle(style, source);
        knobPainter.applyStyle(style, source);
        maskPainter.setImages(style.buttonMask.getValue(), style.buttonMask.getValue(), source, {}, {});
        maskPainter.setImagePlacement(juce::RectanglePlacement(juce::RectanglePlacement::centred));
    }
    if (style.color.isSet())
        arcColour = style.color.getColour();
    if (style.buttonAngleOrigin.isSet())
        originAngle = style.buttonAngleOrigin.getValue() * rotaryPi;
    if (style.buttonAngleStart.isSet())
        startAngle = style.buttonAngleStart.getValue() * rotaryPi;
    if (style.buttonAngleEnd.isSet())
        endAngle = style.buttonAngleEnd.getValue() * rotaryPi;
    // The pop-over has its own style, which a change of the slider's style does not alter; it is
    // reapplied here with the same source.
    if (callout != nullptr)
        callout->applyStyle(popoverStyle, source, true);
    if (repaintNow)
        requestRepaint();
}

void StylableDrawableRotarySliderComponent::setValue(double newValue, juce::NotificationType notification)
{
    if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        postMessage(new RotaryValueMessage(newValue, notification));
        return;
    }
    const juce::WeakReference<StylableDrawableRotarySliderComponent> self(this);
    {
        // The framework may call valueChanged from within this setValue. The flag makes that call
        // do nothing, so the value is handled once, below, with the caller's notification kind.
        const juce::ScopedValueSetter<bool> inside(settingValue, true);
        juce::Slider::setValue(newValue, notification);
    }
    if (self != nullptr)
        valueTaken(getValue(), notification);
}

void StylableDrawableRotarySliderComponent::valueChanged()
{
    // The slider's own drags, wheel and double-click set the value past setValue.
    if (!settingValue && getValue() != lastTakenValue)
        valueTaken(getValue(), juce::sendNotificationSync);
}

// The common end of each value change. Its order matters: lastTakenValue is replaced after the
// comparison that drives the pop-over, and previousValue stays old until the haptic check has used
// it.
void StylableDrawableRotarySliderComponent::valueTaken(double newValue, juce::NotificationType notification)
{
    const bool changed = newValue != lastTakenValue;
    lastTakenValue = newValue;
    takeOverValue = newValue;
    if (callout != nullptr && changed)
        timerCallback(showPopoverTimer);
    const bool returns = isDoubleClickReturnEnabled();
    const double returnValue = getDoubleClickReturnValue();
    // The default-position style needs all three: a style class was given, double-click return is
    // enabled, and the value equals the return value exactly. The pointer doubles as the record of
    // which style is applied.
    const auto* wanted =
        hasDefaultPositionStyle && returns && newValue == returnValue ? &defaultPositionStyle : &normalStyle;
    if (notification != juce::dontSendNotification && returns)
    {
        // Plays feedback when a move reaches or crosses the return value, even if it skips it.
        // With a return value of 0.5, going from 0.4 to 0.6 plays once; turning straight back to
        // 0.4 stays silent, because a move that misses 0.5, such as 0.6 to 0.7, must first clear
        // the flag. Silent changes leave the flag alone.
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
    // Restyling fetches the painters' images again, so it is done just on entering or leaving the
    // default position. It asks for no repaint of its own, since one follows below in either case.
    if (wanted != currentStyle)
    {
        currentStyle = wanted;
        applyStyleStep(*currentStyle, skinSource, false);
    }
    previousValue = newValue;
    requestRepaint();
}

void StylableDrawableRotarySliderComponent::handleMessage(const juce::Message& message)
{
    if (const auto* posted = dynamic_cast<const RotaryValueMessage*>(&message))
        setValue(posted->value, posted->notification);
}

void StylableDrawableRotarySliderComponent::setTakeOverValue(double value)
{
    const double v = rotarySnapped(*this, value);
    if (v != takeOverValue)
    {
        takeOverValue = v;
        requestRepaint();
    }
}

void StylableDrawableRotarySliderComponent::setControlValue(const control::ControlAddress&,
                                                            const control::ControlValue& value)
{
    if (value.isNormal())
        setValue(proportionOfLengthToValue(value.getNormal()), juce::dontSendNotification);
}

control::ControlValue StylableDrawableRotarySliderComponent::getControlValue(const control::ControlAddress&) const
{
    return control::ControlValue::normal(rotaryProportion(*this, getValue()));
}

float StylableDrawableRotarySliderComponent::getAngleFor(double value) const
{
    return startAngle + (endAngle - startAngle) * static_cast<float>(rotaryProportion(*this, value));
}

void StylableDrawableRotarySliderComponent::requestRepaint() { TimedRepainter::requestRepaint(this); }

// Draws the wedge between the angle and the origin, cut to the mask's shape. Here the mask's
// opaque parts let the arc through, the reverse of the image slider's applyMask.
void StylableDrawableRotarySliderComponent::drawArc(juce::Graphics& g, juce::Colour colour, float angle)
{
    float scale = 1.0f;
    if (getPeer() != nullptr)
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(getScreenBounds()))
            scale = static_cast<float>(display->scale);
    // The images are made in physical pixels and drawn back at the component's size, so the arc
    // stays sharp: 100 by 100 at a scale of 2 is rendered at 200 by 200. Without a peer the scale
    // stays 1.
    const int w = juce::roundToInt(getWidth() * scale), h = juce::roundToInt(getHeight() * scale);
    if (w <= 0 || h <= 0)
        return;
    juce::Image mask(juce::Image::ARGB, w, h, true);
    {
        juce::Graphics mg(mask);
        // The painter is enlarged just for this image and then set back to the component's size,
        // which is what resized gives it.
        maskPainter.setSize(w, h);
        maskPainter.paint(mg);
        maskPainter.setSize(getWidth(), getHeight());
    }
    juce::Image arc(juce::Image::ARGB, w, h, true);
    {
        juce::Graphics ag(arc);
        ag.setColour(colour);
        // The circle's diameter is the image's diagonal, so the wedge reaches the corners: 100 by
        // 100 gives about 141, a radius of about 71.
        const float side = std::sqrt(static_cast<float>(w * w + h * h));
        const juce::Rectangle<float> square(static_cast<float>(juce::roundToInt((w - side) / 2.0f)),
                                            static_cast<float>(juce::roundToInt((h - side) / 2.0f)), side, side);
        float end = originAngle;
        // Makes the wedge go the short way when the origin lies inside the travel. With a start of
        // 1.25 pi and an origin of 0, the angle 1.25 pi is drawn to 2 pi, a wedge of 0.75 pi
        // instead of 1.25 pi. When the origin is the start, the arc may rightly exceed half a turn
        // and is left alone.
        if (angle > originAngle + rotaryPi && originAngle != startAngle)
            end += rotaryTwoPi;
        juce::Path wedge;
        wedge.addPieSegment(square, angle, end, 0.0f);
        ag.reduceClipRegion(mask, {});
        ag.fillPath(wedge);
    }
    g.drawImage(arc, 0, 0, getWidth(), getHeight(), 0, 0, w, h);
}

// The painter's state and rotation are set anew at each call, because one paint may use it twice,
// for the knob and for its ghost.
void StylableDrawableRotarySliderComponent::drawKnob(juce::Graphics& g, float angle)
{
    knobPainter.setActive(isMouseButtonDown());
    knobPainter.setEnabled(isEnabled());
    // A held button counts as hovering, so the knob keeps its look when a drag leaves the
    // component.
    knobPainter.setMouseOver(isMouseOver(true) || isMouseButtonDown());
    knobPainter.setTransform(juce::AffineTransform::rotation(angle, getWidth() / 2.0f, getHeight() / 2.0f));
    knobPainter.paint(g);
}

void StylableDrawableRotarySliderComponent::paint(juce::Graphics& g)
{
    const float angle = getAngleFor(getValue());
    const bool over = isMouseOver(true);
    if (trackPainter.isActive() != over)
        trackPainter.setActive(over);
    trackPainter.setEnabled(isEnabled());
    trackPainter.setMouseOver(over);
    trackPainter.paint(g);
    drawArc(g, arcColour, angle);
    drawKnob(g, angle);
    const float ghostAngle = getAngleFor(takeOverValue);
    // The ghost is drawn after the real arc and knob, so it lies on top where they overlap. Its
    // arc is brightened to tell the two apart.
    if (ghostAngle != angle)
    {
        drawArc(g, arcColour.brighter(0.6f), ghostAngle);
        drawKnob(g, ghostAngle);
    }
}

void StylableDrawableRotarySliderComponent::resized()
{
    juce::Slider::resized();
    trackPainter.setSize(getWidth(), getHeight());
    knobPainter.setSize(getWidth(), getHeight());
    maskPainter.setSize(getWidth(), getHeight());
}

void StylableDrawableRotarySliderComponent::mouseUp(const juce::MouseEvent& event)
{
    juce::Slider::mouseUp(event);
    // A pop-over shown while the button was down was given no hiding time by timerCallback, so its
    // countdown starts at the release.
    if (callout != nullptr && callout->isOpen())
        startTimer(hidePopoverTimer, popoverHideTimeout);
}

void StylableDrawableRotarySliderComponent::timerCallback(int timerId)
{
    // Framework timers repeat until stopped, so each branch stops its own first and acts once.
    // Without a callout there is nothing to show or hide.
    if (callout == nullptr)
        return;
    if (timerId == showPopoverTimer)
    {
        stopTimer(showPopoverTimer);
        // The pop-over opens just when the slider is on screen and has an area, and an open one is
        // not shown again. The countdown below is still restarted, so a series of changes keeps it
        // open.
        if (isShowing() && getWidth() > 0 && getHeight() > 0 && !callout->isOpen())
            callout->showFor(this, false);
        if (!isMouseButtonDown())
            startTimer(hidePopoverTimer, popoverHideTimeout);
    }
    else if (timerId == hidePopoverTimer)
    {
        stopTimer(hidePopoverTimer);
        callout->hide();
    }
}
} // namespace ormolay
