#include "ormolay/components/StylableDebugComponents.h"

#include "ormolay/components/TimedRepainter.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/scripting/GuiActionManager.h"

namespace ormolay
{
namespace
{
/** The skin's action manager as a listener of the given framework kind, when there is one. */
template <typename ListenerKind>
ListenerKind* debugWidgetListener()
{
    // The manager is only looked up, never created, so a widget built without one simply gets no
    // listener. The cast also gives null when the action manager does not implement the requested
    // listener kind.
    if (auto* layout = LayoutManager::getInstanceWithoutCreating())
        return dynamic_cast<ListenerKind*>(layout->getGuiActionManager());
    return nullptr;
}

/** Leaves the data source before the widget part goes. */
void leaveDebugWidgetSource(ComponentAdditionalBehaviour& widget)
{
    if (auto* source = widget.getDataSource())
        source->removeListener(&widget);
}
} // namespace

// StylableDebugComponent

StylableDebugComponent::~StylableDebugComponent() { leaveDebugWidgetSource(*this); }

void StylableDebugComponent::initialise(const LayoutComponentStyle& style, const juce::String&, SkinSource* source,
                                        const juce::XmlElement*)
{
    applyStyle(style, source, false);
}

void StylableDebugComponent::applyStyle(const LayoutComponentStyle& style, SkinSource*, bool repaintNow)
{
    // When the style has no background colour the stored one is kept, but paint picks random fills
    // until a later style sets one.
    backgroundFromStyle = style.backgroundColor.isSet();
    if (backgroundFromStyle)
        background = style.backgroundColor.getColour();
    if (repaintNow)
        TimedRepainter::requestRepaint(this);
}

void StylableDebugComponent::setBackgroundColor(const LayoutColor& colour)
{
    background = colour.getColour();
    TimedRepainter::requestRepaint(this);
}

void StylableDebugComponent::paint(juce::Graphics& g)
{
    auto fill = background.getColour();
    if (!backgroundFromStyle)
    {
        auto& random = juce::Random::getSystemRandom();
        // The casts and the float alpha select the constructor that takes 8-bit channels and an
        // opacity from 0 to 1. nextInt(255) gives 0 to 254, and 1.0f makes the fill opaque.
        fill =
            juce::Colour(static_cast<juce::uint8>(random.nextInt(255)), static_cast<juce::uint8>(random.nextInt(255)),
                         static_cast<juce::uint8>(random.nextInt(255)), 1.0f);
    }
    g.fillAll(fill);
    // A full contrast amount gives black or white, whichever stands out from the fill, so the text
    // stays readable on any random colour.
    g.setColour(fill.contrasting(1.0f));
    g.setFont(juce::Font());
    const auto bounds = getLocalBounds();
    const auto name = getName();
    // A block named "mixer" of 120 by 40 reads "mixer - 120x40"; text too long for the bounds is
    // cut with an ellipsis.
    g.drawText(name + " - " + juce::String(getWidth()) + "x" + juce::String(getHeight()), bounds,
               juce::Justification::centred, true);
    for (const auto corner : { juce::Justification::bottomLeft, juce::Justification::bottomRight,
                               juce::Justification::topLeft, juce::Justification::topRight })
        g.drawText(name, bounds, corner, true);
}

// StylableDebugButtonComponent

StylableDebugButtonComponent::~StylableDebugButtonComponent() { leaveDebugWidgetSource(*this); }

void StylableDebugButtonComponent::initialise(const LayoutComponentStyle& style, const juce::String& text,
                                              SkinSource* source, const juce::XmlElement*)
{
    applyStyle(style, source, false);
    if (auto* clicks = debugWidgetListener<juce::Button::Listener>())
        addListener(clicks);
    setButtonText(text);
}

void StylableDebugButtonComponent::applyStyle(const LayoutComponentStyle&, SkinSource*, bool repaintNow)
{
    if (repaintNow)
        TimedRepainter::requestRepaint(this);
}

void StylableDebugButtonComponent::setControlValue(const control::ControlAddress&, const control::ControlValue& value)
{
    // A string changes only the label and a logic value only the toggle. The latter is set
    // silently, so a state arriving from the control is not sent back to the action manager as a
    // click.
    if (value.isString())
        setButtonText(value.getString());
    else if (value.isLogic())
        setToggleState(value.getLogic(), juce::dontSendNotification);
}

control::ControlValue StylableDebugButtonComponent::getControlValue(const control::ControlAddress&) const
{
    return control::ControlValue::logic(getToggleState());
}

// StylableDebugEditComponent

StylableDebugEditComponent::StylableDebugEditComponent() : juce::TextEditor(juce::String(), 0) {}

StylableDebugEditComponent::~StylableDebugEditComponent() { leaveDebugWidgetSource(*this); }

void StylableDebugEditComponent::initialise(const LayoutComponentStyle& style, const juce::String& text,
                                            SkinSource* source, const juce::XmlElement*)
{
    applyStyle(style, source, false);
    // The listener joins before the text is set, because that call sends a change message which
    // the action manager is meant to receive.
    if (auto* edits = debugWidgetListener<juce::TextEditor::Listener>())
        addListener(edits);
    juce::TextEditor::setText(text, true);
}

void StylableDebugEditComponent::applyStyle(const LayoutComponentStyle&, SkinSource*, bool repaintNow)
{
    if (repaintNow)
        TimedRepainter::requestRepaint(this);
}

void StylableDebugEditComponent::setControlValue(const control::ControlAddress&, const control::ControlValue& value)
{
    // Silent, unlike the text set in initialise: a value that comes from the control must not
    // return to it as an edit.
    if (value.isString())
        juce::TextEditor::setText(value.getString(), false);
}

control::ControlValue StylableDebugEditComponent::getControlValue(const control::ControlAddress&) const
{
    return control::ControlValue::string(juce::TextEditor::getText());
}

// StylableDebugSliderComponent

StylableDebugSliderComponent::StylableDebugSliderComponent(SliderStyle initialStyle) { setSliderStyle(initialStyle); }

StylableDebugSliderComponent::~StylableDebugSliderComponent() { leaveDebugWidgetSource(*this); }

void StylableDebugSliderComponent::initialise(const LayoutComponentStyle& style, const juce::String&,
                                              SkinSource* source, const juce::XmlElement* element)
{
    applyStyle(style, source, false);
    // The tag replaces the style chosen in the constructor; without an element the constructor's
    // choice stays.
    if (element != nullptr)
        setSliderStyle(element->hasTagName("slider-vertical") ? LinearVertical
                       : element->hasTagName("slider-rotary") ? Rotary
                                                              : LinearHorizontal);
    setTextBoxStyle(NoTextBox, false, 0, 0);
    if (auto* moves = debugWidgetListener<juce::Slider::Listener>())
        addListener(moves);
}

void StylableDebugSliderComponent::applyStyle(const LayoutComponentStyle&, SkinSource*, bool repaintNow)
{
    if (repaintNow)
        TimedRepainter::requestRepaint(this);
}

void StylableDebugSliderComponent::setControlValue(const control::ControlAddress&, const control::ControlValue& value)
{
    // In the framework's default range of 0 to 10, a normal value of 0.25 sets the slider to 2.5,
    // and getControlValue turns 2.5 back into 0.25.
    setValue(proportionOfLengthToValue(value.getNormal()), juce::dontSendNotification);
}

control::ControlValue StylableDebugSliderComponent::getControlValue(const control::ControlAddress&) const
{
    // valueToProportionOfLength is not const in the framework, though it changes nothing.
    const auto proportion = const_cast<StylableDebugSliderComponent*>(this)->valueToProportionOfLength(getValue());
    // The limit keeps the result within the range of a normal value even if the conversion rounds
    // slightly past an end.
    return control::ControlValue::normal(juce::jlimit(0.0, 1.0, proportion));
}
} // namespace ormolay
