/*
 * Turns clicks, String control values and script calls into a key colour for the background
 * painter, and mirrors that colour as text in a hidden editor. The different ways in set the
 * colour on backgroundPainter and then meet in updateValue, which compares the text, tells the
 * listeners if asked and repaints. The painter holds the real colour; the editor's text serves to
 * detect a change and is what listeners read. initialise registers the action manager as a
 * listener when it can take text changes.
 */
#include "ormolay/components/StylableImageColorPickerComponent.h"

#include "ormolay/layout/LayoutManager.h"
#include "ormolay/scripting/GuiActionManager.h"

namespace ormolay
{
StylableImageColorPickerComponent::StylableImageColorPickerComponent()
{
    backgroundPainter.setKeyColour(juce::Colour(0xff000000));
    backgroundPainter.setKeyParameter(0, 0.0f);
    backgroundPainter.setKeyParameter(1, 0.5f);
    backgroundPainter.setKeying(true);
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
    setInterceptsMouseClicks(true, true);
}

StylableImageColorPickerComponent::~StylableImageColorPickerComponent() = default;

void StylableImageColorPickerComponent::initialise(const LayoutComponentStyle& style, const juce::String& text,
                                                   SkinSource* source, const juce::XmlElement* element)
{
    StylableGenericComponent::initialise(style, text, source, element);
    valueEditor.setText(text, false);
    if (auto* layout = LayoutManager::getInstanceWithoutCreating())
        if (auto* listener = dynamic_cast<juce::TextEditor::Listener*>(layout->getGuiActionManager()))
            addTextEditorListener(listener);
    // addChildComponent leaves the editor invisible, so it neither covers the picture nor appears
    // in the snapshot that pickAt samples.
    addChildComponent(valueEditor);
}

void StylableImageColorPickerComponent::addTextEditorListener(juce::TextEditor::Listener* listener)
{
    if (listener != nullptr)
        textEditorListeners.addIfNotAlreadyThere(listener);
}

void StylableImageColorPickerComponent::removeTextEditorListener(juce::TextEditor::Listener* listener)
{
    textEditorListeners.removeFirstMatchingValue(listener);
}

void StylableImageColorPickerComponent::setControlValue(const control::ControlAddress& address,
                                                        const control::ControlValue& value)
{
    if (!value.isString())
    {
        StylableGenericComponent::setControlValue(address, value);
        return;
    }
    backgroundPainter.setKeyColour(juce::Colour::fromString(value.getString()));
    updateValue(true);
}

control::ControlValue StylableImageColorPickerComponent::getControlValue(const control::ControlAddress&) const
{
    return control::ControlValue::string(backgroundPainter.getKeyColour().toString());
}

void StylableImageColorPickerComponent::invokeMethod(const juce::String& method, const juce::String& argument)
{
    if (method == "setKeyColour")
    {
        if (backgroundPainter.setKeyColour(juce::Colour::fromString(argument)))
            updateValue(true);
    }
    else if (method == "setKeyColourWithoutNotifying")
    {
        if (backgroundPainter.setKeyColour(juce::Colour::fromString(argument)))
            updateValue(false);
    }
    else if (method == "setKeyParam0" || method == "setKeyParam1")
    {
        // The colour's text is not touched here, so updateValue normally just repaints; listeners
        // hear of it only if the editor still held another text, such as the one from initialise.
        if (backgroundPainter.setKeyParameter(method.getLastCharacter() == '0' ? 0 : 1, argument.getFloatValue()))
            updateValue(true);
    }
}

void StylableImageColorPickerComponent::mouseDown(const juce::MouseEvent& event) { mouseDrag(event); }

void StylableImageColorPickerComponent::mouseDrag(const juce::MouseEvent& event)
{
    pickAt(event.getEventRelativeTo(this).position);
}

void StylableImageColorPickerComponent::pickAt(juce::Point<float> position)
{
    // The painter keys its pictures when the key changes, so keying goes off with a different key
    // (which leaves the plain pictures) and comes back with the old one.
    const auto key = backgroundPainter.getKeyColour();
    backgroundPainter.setKeying(false);
    // Flipping the lowest alpha bit gives a different key whatever the old one was: ff000000
    // becomes fe000000, and alpha 0 becomes 1.
    backgroundPainter.setKeyColour(key.withAlpha(static_cast<juce::uint8>(key.getAlpha() ^ 1)));
    const auto snapshot = createComponentSnapshot(getLocalBounds(), true, 1.0f);
    backgroundPainter.setKeying(true);
    // Going back through the old key first means that a picked colour equal to the temporary key
    // still counts as a change for the painter.
    backgroundPainter.setKeyColour(key);
    // A drag can leave the block; getPixelAt then returns transparent black, whose text is "0".
    backgroundPainter.setKeyColour(snapshot.getPixelAt(juce::roundToInt(position.x), juce::roundToInt(position.y)));
    updateValue(true);
}

void StylableImageColorPickerComponent::updateValue(bool notify)
{
    const auto text = backgroundPainter.getKeyColour().toString();
    if (text != valueEditor.getText())
    {
        // The editor sends no change message of its own; the loop below calls the listeners
        // directly, so a silent update stays silent.
        valueEditor.setText(text, false);
        if (notify)
        {
            const juce::WeakReference<StylableImageColorPickerComponent> self(this);
            for (int index = textEditorListeners.size(); --index >= 0;)
            {
                // A callback may remove listeners: if three shrink to one during the call at index
                // 2, the next index 1 is pulled back to 0.
                if (index >= textEditorListeners.size())
                    index = textEditorListeners.size() - 1;
                if (index < 0)
                    break;
                textEditorListeners.getUnchecked(index)->textEditorTextChanged(valueEditor);
                // A listener may delete this component, after which no member may be touched, not
                // even for the repaint.
                if (self == nullptr)
                    return;
            }
        }
    }
    repaint();
}
} // namespace ormolay
