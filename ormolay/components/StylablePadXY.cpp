/*
 * Keeps a draggable pin, two hidden sliders and the pad's two bound addresses in step. A press or
 * drag moves the pin. The pad hears of the move as the pin's component listener, turns the
 * top-left corner into proportions and sets the sliders, whose listeners carry the values out. In
 * the other direction, setControlValue stores a proportion and moves the pin under a flag that
 * stops the move from being written back to the sliders. initialise has to read the params before
 * it sets up the pin, and until both axes have addresses, control values are ignored.
 */
#include "ormolay/components/StylablePadXY.h"

#include "ormolay/layout/LayoutManager.h"
#include "ormolay/scripting/GuiActionManager.h"

#include <cmath>

namespace ormolay
{
namespace
{
int padRound(double value) { return juce::roundToInt(value); }

// Null while no layout manager exists, since asking for it here does not create one; callers check
// before adding it as a listener.
GuiActionManager* padActionManager()
{
    auto* layout = LayoutManager::getInstanceWithoutCreating();
    return layout != nullptr ? layout->getGuiActionManager() : nullptr;
}

/** The ";"-separated address texts, a double quote protecting a ";". */
juce::StringArray padAddressList(const juce::String& text)
{
    // An empty text gives an empty list, so a missing attribute fails the count check in
    // setUpBindings.
    juce::StringArray list;
    list.addTokens(text, ";", "\"");
    return list;
}

/** Whether the address is the one the text names, canonical or as an alias the translator knows. */
bool padAddressIs(const control::ControlAddress& address, const juce::String& text)
{
    // The plain text comparison comes first, so a canonical address matches even when there is no
    // layout manager or translator.
    if (text == address.toString())
        return true;
    auto* layout = LayoutManager::getInstanceWithoutCreating();
    const auto* translator = layout != nullptr ? layout->getAliasTranslator() : nullptr;
    control::ControlAddress named;
    return translator != nullptr && translator->translate(text, named) && named == address;
}

/** Enters the holder in the layout manager's registry once, under its texts as they are now. */
void padRegister(LayoutComponent& holder)
{
    if (auto* layout = LayoutManager::getInstanceWithoutCreating())
    {
        auto& registry = layout->getRegistry();
        // Leaving the registry first lets a holder whose address texts have changed be entered
        // again under the new ones. Callers therefore fill in the addresses before they call this.
        registry.unregisterComponent(holder, false);
        registry.registerComponent(holder, false);
    }
}
} // namespace

/** Tells the pad when it or an ancestor is shown or hidden. */
class StylablePadXY::AncestorWatcher : public juce::ComponentMovementWatcher
{
public:
    explicit AncestorWatcher(StylablePadXY& watched) : juce::ComponentMovementWatcher(&watched), owner(watched) {}

    void componentMovedOrResized(bool, bool) override {}
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override { owner.ancestorVisibilityChanged(); }

private:
    StylablePadXY& owner;
};

// The pin -----------------------------------------------------------------------------------------

void StylablePadXY::PadButton::mouseDown(const juce::MouseEvent& event)
{
    StylableImageButtonComponent::mouseDown(event);
    dragger.startDraggingComponent(this, event);
}

void StylablePadXY::PadButton::mouseDrag(const juce::MouseEvent& event)
{
    // The button's own drag handling can run listeners that delete the pin, so the dragger is
    // touched only if the pin is still there.
    const juce::Component::SafePointer<juce::Component> self(this);
    StylableImageButtonComponent::mouseDrag(event);
    if (self != nullptr)
        dragger.dragComponent(this, event, &constrainer);
}

void StylablePadXY::PadButton::mouseUp(const juce::MouseEvent& event) { StylableImageButtonComponent::mouseUp(event); }

void StylablePadXY::PadButton::mouseDoubleClick(const juce::MouseEvent& event)
{
    // The event is converted to the target's coordinates. Without a target the double click is
    // dropped, as the button's own handler is not called.
    if (doubleClickTarget != nullptr)
        doubleClickTarget->mouseDoubleClick(event.getEventRelativeTo(doubleClickTarget));
}

void StylablePadXY::PadButton::resized()
{
    // These are the pixels that must stay on screen at each edge: a pin 40 high with a ratio of
    // 0.25 keeps 10. They are worked out only when the size changes, so setRatio has to come
    // before the pin gets its size.
    const int vertical = padRound(getHeight() * ratio);
    const int horizontal = padRound(getWidth() * ratio);
    constrainer.setMinimumOnscreenAmounts(vertical, horizontal, vertical, horizontal);
    StylableImageButtonComponent::resized();
}

// The pad -----------------------------------------------------------------------------------------

StylablePadXY::StylablePadXY()
{
    setPaintingIsUnclipped(true);
    setInterceptsMouseClicks(true, true);
    pin.setInterceptsMouseClicks(true, true);
    // The holder covers the whole pad but lets clicks through to what lies behind it. Only the pin
    // takes them, and a press beside the pin reaches the pad's own mouseDown.
    pinHolder.setInterceptsMouseClicks(false, true);
    xSlider.setVisible(false);
    ySlider.setVisible(false);
}

StylablePadXY::~StylablePadXY()
{
    // The watcher refers to the pad, and the sliders are destroyed before the pin. Both links are
    // cut here so that no late callback reaches a half-destroyed pad.
    watcher.reset();
    pin.removeComponentListener(this);
}

void StylablePadXY::initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                               const juce::XmlElement* element)
{
    StylableGenericComponent::initialise(style, text, source, element);
    pin.setDoubleClickTarget(this);
    if (element != nullptr)
        readPadParams(*element);
    applyStyle(style, source, false);
    if (element == nullptr)
        return;
    // Only the very first child is looked at: a pad-pin that follows a param or another element is
    // not set up, and the pad then ignores the mouse but for double clicks.
    if (const auto* first = element->getFirstChildElement(); first != nullptr && first->hasTagName("pad-pin"))
        setUpPin(*first);
    if (element->hasAttribute("onValueChangedControlAddressOut"))
        setUpBindings(*element);
    // Created last, so that visibility changes during the set-up do not register the parent holder
    // early.
    watcher = std::make_unique<AncestorWatcher>(*this);
}

void StylablePadXY::readPadParams(const juce::XmlElement& element)
{
    for (const auto* param : element.getChildWithTagNameIterator("param"))
    {
        if (!param->hasAttribute("name") || !param->hasAttribute("value"))
            continue;
        const auto name = param->getStringAttribute("name");
        const auto value = param->getStringAttribute("value");
        if (name == "onScreenMinimumProportion")
            onScreenMinimumProportion = value.getDoubleValue();
        else if (name == "defaultPosition")
        {
            juce::StringArray parts;
            parts.addTokens(value, ",", {});
            // Anything but two parts leaves both defaults at -1.0, the mark for no default
            // position.
            if (parts.size() == 2)
            {
                defaultX = parts[0].getDoubleValue();
                defaultY = parts[1].getDoubleValue();
            }
        }
    }
}

void StylablePadXY::setUpPin(const juce::XmlElement& pinElement)
{
    pin.setRatio(onScreenMinimumProportion);
    juce::String pinText;
    if (const auto* first = pinElement.getFirstChildElement(); first != nullptr && first->isTextElement())
        pinText = LayoutManager::trimWhitespace(first->getText());
    pinStyle = LayoutComponentStyle();
    if (auto* layout = LayoutManager::getInstanceWithoutCreating())
        layout->resolveStyle(pinStyle, pinElement.getStringAttribute("class"));
    pin.setComponentID(pinElement.getStringAttribute("id"));
    // The button takes the action manager's listeners in its own set-up; the pad adds its holder's.
    pin.initialise(pinStyle, pinText, skinSource, &pinElement);
    pin.setVisible(true);
    pin.addComponentListener(this);

    pinHolder.setName("fakeButtonParent");
    auto& addresses = pinHolder.addresses;
    addresses.inputs = padAddressList(pinElement.getStringAttribute("controlAddressIn"));
    addresses.leftUp = pinElement.getStringAttribute("onLeftMouseUpControlAddressOut");
    addresses.leftDown = pinElement.getStringAttribute("onLeftMouseDownControlAddressOut");
    auto* actions = padActionManager();
    if (actions != nullptr)
        pin.juce::Button::addListener(actions);
    pinHolder.setStylableComponent(&pin);
    // setStylableComponent stretches the pin over the holder; the pad's resized gives it its size.
    pinHolder.setInterceptsMouseClicks(false, true);
    padRegister(pinHolder);
    addAndMakeVisible(pinHolder);
    if (actions != nullptr)
        pinHolder.addListener(actions);
    pinShown = true;
}

void StylablePadXY::setUpBindings(const juce::XmlElement& element)
{
    const auto outputs = padAddressList(element.getStringAttribute("onValueChangedControlAddressOut"));
    const auto inputs = padAddressList(element.getStringAttribute("controlAddressIn"));
    // Both lists need exactly two entries, X first and then Y. Otherwise nothing is bound and
    // setControlValue and getControlValue do nothing.
    if (outputs.size() != 2 || inputs.size() != 2)
        return;
    auto* actions = padActionManager();
    const auto bind = [&](LayoutComponent& holder, StylableImageLinearSliderComponent& slider, const char* name,
                          int index) {
        holder.setStylableComponent(&slider);
        slider.setVisible(false);
        holder.setName(name);
        holder.addresses.valueChanged = juce::StringArray(outputs[index]);
        holder.addresses.inputs = juce::StringArray(inputs[index]);
        if (actions != nullptr)
            slider.juce::Slider::addListener(actions);
        // Registered after the addresses are filled in, because the registry takes the texts as
        // they stand at that moment.
        padRegister(holder);
    };
    bind(xHolder, xSlider, "fakeXSliderParent", 0);
    bind(yHolder, ySlider, "fakeYSliderParent", 1);
    bound = true;
}

// With f as the part of the pin that must stay visible, the left edge runs from -mx to the pad's
// width less f * w. For a pad 200 wide, a pin 40 wide and f = 0.25, mx is 30 and the span is 200 +
// 30 - 10 = 220: a left edge of -30 gives 0, 80 gives 0.5 and 190 gives 1. Y is flipped, so the
// topmost place gives 1. A span of zero gives 0 instead of a division by zero.
juce::Point<double> StylablePadXY::proportionsForPinAt(juce::Point<int> position) const
{
    const double f = onScreenMinimumProportion;
    const int w = pin.getWidth(), h = pin.getHeight();
    const int mx = padRound((1.0 - f) * w), my = padRound((1.0 - f) * h);
    const double spanX = getWidth() + mx - padRound(f * w);
    const double spanY = getHeight() + my - padRound(f * h);
    const double x = spanX != 0.0 ? (position.x + mx) / spanX : 0.0;
    const double y = spanY != 0.0 ? 1.0 - (position.y + my) / spanY : 0.0;
    return { x, y };
}

// The inverse of proportionsForPinAt: in the same example x = 0.5 gives 220 * 0.5 - 30 = 80. The
// result is whole pixels, so 0.501 also lands on 80 and reads back as 0.5.
juce::Point<int> StylablePadXY::pinPositionFor(double x, double y) const
{
    const double f = onScreenMinimumProportion;
    const int w = pin.getWidth(), h = pin.getHeight();
    const int mx = padRound((1.0 - f) * w), my = padRound((1.0 - f) * h);
    return { padRound((getWidth() + mx - padRound(f * w)) * x - mx),
             padRound((getHeight() + my - padRound(f * h)) * (1.0 - y) - my) };
}

void StylablePadXY::componentMovedOrResized(juce::Component& component, bool wasMoved, bool)
{
    // Moves made for a control value are skipped, since reading them back would replace the exact
    // value with one rounded to pixels. A change of size alone is skipped too.
    if (&component != &pin || movingFromControl || !wasMoved)
        return;
    const auto proportions = proportionsForPinAt(pin.getPosition());
    // Only a user's press sends: the layout's moves of the pin change the sliders quietly.
    const auto notification = isMouseButtonDown(true) ? juce::sendNotificationSync : juce::dontSendNotification;
    // A synchronous notification may delete the pad, so the Y slider is set only if the pad
    // survived the X one.
    const juce::Component::SafePointer<juce::Component> self(this);
    xSlider.setValue(proportions.x, notification);
    if (self != nullptr)
        ySlider.setValue(proportions.y, notification);
}

void StylablePadXY::movePinFromControl(juce::Point<int> position)
{
    // The pin reports its move before setTopLeftPosition returns, so the flag need only be up for
    // this scope.
    const juce::ScopedValueSetter<bool> moving(movingFromControl, true);
    pin.setTopLeftPosition(position);
}

void StylablePadXY::setControlValue(const control::ControlAddress& address, const control::ControlValue& value)
{
    if (!bound)
        return;
    if (padAddressIs(address, xHolder.addresses.inputs[0]))
    {
        xProportion = value.getNormal();
        movePinFromControl({ pinPositionFor(xProportion, 1.0 - yProportion).x, pin.getY() });
    }
    else if (padAddressIs(address, yHolder.addresses.inputs[0]))
    {
        // yProportion is kept from the top, unlike the control's value: 0.25 is stored as 0.75 and
        // turned back to 0.25 for pinPositionFor. Each branch moves one axis and leaves the pin's
        // other coordinate as it is.
        yProportion = 1.0 - value.getNormal();
        movePinFromControl({ pin.getX(), pinPositionFor(xProportion, 1.0 - yProportion).y });
    }
}

control::ControlValue StylablePadXY::getControlValue(const control::ControlAddress& address) const
{
    if (!bound)
        return {};
    if (padAddressIs(address, xHolder.addresses.inputs[0]))
        return xHolder.getComponentValue(address);
    if (padAddressIs(address, yHolder.addresses.inputs[0]))
        return yHolder.getComponentValue(address);
    return {};
}

void StylablePadXY::resized()
{
    // With the holder's bounds equal to the pad's area, the pin's position can be measured
    // directly against the pad's size.
    pinHolder.setBounds(getLocalBounds());
    StylableGenericComponent::resized();
    if (!pinShown)
        return;
    const auto length = [](const LayoutPosition& position, int reference) {
        // A relative length is a percentage of the pad: 20 on a pad 200 wide gives 40.
        return position.isRelative() ? position.getValue() * reference / 100 : position.getValue();
    };
    pin.setSize(length(pinStyle.width, getWidth()), length(pinStyle.height, getHeight()));
    // Comes after setSize because the centre is reckoned from the pin's size. The proportions are
    // those last set by control values, or 0.5 at the start; dragging does not change them.
    // yProportion already counts from the top and needs no flip.
    pin.setCentrePosition(padRound(getWidth() * xProportion), padRound(getHeight() * yProportion));
}

void StylablePadXY::mouseDown(const juce::MouseEvent& event)
{
    if (!pinShown)
        return;
    // Jumps the pin to the pointer. The button is already down, so componentMovedOrResized sets
    // the sliders with notification. The events below are converted after this move and so fit the
    // pin's new place.
    pin.setCentrePosition(event.getPosition());
    const juce::Component::SafePointer<juce::Component> self(this);
    // The base class handler is named outright to pass by PadButton's override, which would start
    // the drag itself without checking that the pad still exists.
    pin.StylableImageButtonComponent::mouseDown(event.getEventRelativeTo(&pin));
    if (self != nullptr)
        pin.getDragger().startDraggingComponent(&pin, event.getEventRelativeTo(&pin));
}

void StylablePadXY::mouseDrag(const juce::MouseEvent& event)
{
    if (!pinShown)
        return;
    const juce::Component::SafePointer<juce::Component> self(this);
    pin.StylableImageButtonComponent::mouseDrag(event.getEventRelativeTo(&pin));
    // The drag began on the pad, so its events keep coming here and the pad has to move the pin
    // itself, within the pin's own constrainer.
    if (self != nullptr)
        pin.getDragger().dragComponent(&pin, event.getEventRelativeTo(&pin), &pin.getConstrainer());
}

void StylablePadXY::mouseUp(const juce::MouseEvent& event)
{
    if (pinShown)
        pin.StylableImageButtonComponent::mouseUp(event.getEventRelativeTo(&pin));
}

void StylablePadXY::mouseDoubleClick(const juce::MouseEvent&)
{
    const juce::Component::SafePointer<juce::Component> self(this);
    // Each axis is set only if it has a default. The pin is not moved here; it follows when a
    // control value arrives through setControlValue.
    if (defaultX != -1.0)
        xSlider.setValue(defaultX, juce::sendNotificationSync);
    if (self != nullptr && defaultY != -1.0)
        ySlider.setValue(defaultY, juce::sendNotificationSync);
}

void StylablePadXY::ancestorVisibilityChanged()
{
    auto* holder = dynamic_cast<LayoutComponent*>(getParentComponent());
    if (holder == nullptr || !pinShown)
        return;
    // The parent holder takes over the pin's left button addresses and is registered again, so
    // that the registry knows it under them. A parent that is not a LayoutComponent is left alone.
    holder->addresses.leftUp = pinHolder.addresses.leftUp;
    holder->addresses.leftDown = pinHolder.addresses.leftDown;
    padRegister(*holder);
}
} // namespace ormolay
