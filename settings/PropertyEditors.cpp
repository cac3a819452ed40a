/*
 * Turns stored parameters into editor components. An editor is first asked through acceptsValue
 * whether a value's type suits it; createComponent then relies on that answer and builds a new
 * component from the parameters, bound to the value and owned by the caller. The editor keeps no
 * link to what it built, so one editor can serve several values. A clone carries the same
 * parameters and is independent of the original.
 */
#include "settings/PropertyEditors.h"

#include "settings/ColourPropertyValue.h"
#include "settings/PropertyEditorComponents.h"

namespace settings
{
namespace
{
// Both number types suit the sliders, which read an int as a real and round when storing into an
// int.
bool isNumber(const PropertyValue& value) { return value.isInt() || value.isDouble(); }

// An int is taken as the index of an entry and a string as its text; the component picks one of
// the two from the value's type.
bool isIndexOrText(const PropertyValue& value) { return value.isInt() || value.isString(); }

bool holdsOpaqueColour(const PropertyValue& value)
{
    // Only a custom value is asked for its custom content. A custom value of another class fails
    // the cast and gives false, as does any alpha below 255, such as 128.
    if (!value.isCustom())
        return false;
    const auto* colour = dynamic_cast<const ColourPropertyValue*>(&value.getCustomValue());
    return colour != nullptr && colour->getColour().getAlpha() == 255;
}
} // namespace

//==============================================================================
BoolPropertyEditor::BoolPropertyEditor(const juce::String& buttonText, bool textButton, bool invert)
    : text(buttonText), asTextButton(textButton), inverted(invert)
{
}

// Copying the whole object carries every member along, so a parameter added as a member later
// needs no change here.
PropertyEditor* BoolPropertyEditor::clone() const { return new BoolPropertyEditor(*this); }
// Any defined value will do, not just a bool, because the component reads it through getBoolValue;
// an edit then assigns a bool.
bool BoolPropertyEditor::acceptsValue(const PropertyValue& value) const { return value.isDefined(); }
juce::Component* BoolPropertyEditor::createComponent(PropertyValue& value) const
{
    // The casts give both branches one type, since pointers to the two button classes have no
    // common type by themselves. The text becomes the button's name, which the component
    // translates for the caption; an empty text gives the 30 × 30 size. The component takes
    // ownership of the button.
    juce::Button* button = asTextButton ? static_cast<juce::Button*>(new juce::TextButton(text))
                                        : static_cast<juce::Button*>(new juce::ToggleButton(text));
    return new BoolPropertyEditorComponent(value, button, inverted);
}

//==============================================================================
IntPropertyEditor::IntPropertyEditor(int minimumValue, int maximumValue)
    : IntPropertyEditor(minimumValue, maximumValue, minimumValue - 1, 1.0)
{
}

// The shorter constructor passes minimum − 1 as the double-click value and 1 as the factor. For 0
// to 10 that is −1, outside the range, which switches the double-click return off. The lowest int
// cannot be the minimum there, as the subtraction would overflow.
IntPropertyEditor::IntPropertyEditor(int minimumValue, int maximumValue, int doubleClick, double displayFactor)
    : minimum(minimumValue), maximum(maximumValue), doubleClickValue(doubleClick), factor(displayFactor)
{
}

PropertyEditor* IntPropertyEditor::clone() const { return new IntPropertyEditor(*this); }
bool IntPropertyEditor::acceptsValue(const PropertyValue& value) const { return isNumber(value); }
juce::Component* IntPropertyEditor::createComponent(PropertyValue& value) const
{
    // Without a double-click value inside the range the slider has no double-click return.
    return new IntPropertyEditorComponent(sliderStyle, value, minimum, maximum, doubleClickValue, factor);
}

//==============================================================================
DoublePropertyEditor::DoublePropertyEditor(int style, int textBox, double minimumValue, double maximumValue,
                                           double step)
    : sliderStyle(style), textBoxPosition(textBox), minimum(minimumValue), maximum(maximumValue), interval(step)
{
}

PropertyEditor* DoublePropertyEditor::clone() const { return new DoublePropertyEditor(*this); }
bool DoublePropertyEditor::acceptsValue(const PropertyValue& value) const { return isNumber(value); }
juce::Component* DoublePropertyEditor::createComponent(PropertyValue& value) const
{
    // The component casts the two style numbers to JUCE's slider enums without a check, so they
    // must be valid enumerators.
    return new DoublePropertyEditorComponent(value, sliderStyle, textBoxPosition, minimum, maximum, interval);
}

//==============================================================================
FilePropertyEditor::FilePropertyEditor(const juce::String& buttonText, bool directory, const juce::String& chooserTitle,
                                       const juce::String& filePattern)
    : browseButtonText(buttonText), isDirectory(directory), title(chooserTitle), wildcard(filePattern)
{
}

PropertyEditor* FilePropertyEditor::clone() const { return new FilePropertyEditor(*this); }
// The path is read and written as a string, so no other type suits.
bool FilePropertyEditor::acceptsValue(const PropertyValue& value) const { return value.isString(); }
juce::Component* FilePropertyEditor::createComponent(PropertyValue& value) const
{
    return new FilePropertyEditorComponent(value, browseButtonText, isDirectory, title, wildcard);
}

//==============================================================================
PropertyEditor* OpaqueColourPropertyEditor::clone() const { return new OpaqueColourPropertyEditor(); }
bool OpaqueColourPropertyEditor::acceptsValue(const PropertyValue& value) const { return holdsOpaqueColour(value); }
juce::Component* OpaqueColourPropertyEditor::createComponent(PropertyValue& value) const
{
    // The flag asks the selector for opaque colours. The component expects the value to hold a
    // ColourPropertyValue, which acceptsValue has tested.
    return new ColourPropertyEditorComponent(value, true);
}

PropertyEditor* TransparentColourPropertyEditor::clone() const { return new TransparentColourPropertyEditor(); }
bool TransparentColourPropertyEditor::acceptsValue(const PropertyValue& value) const
{
    return holdsOpaqueColour(value);
}
juce::Component* TransparentColourPropertyEditor::createComponent(PropertyValue& value) const
{
    return new ColourPropertyEditorComponent(value, false);
}

//==============================================================================
ListPropertyEditor::ListPropertyEditor(const juce::StringArray& entries) : items(entries) {}

PropertyEditor* ListPropertyEditor::clone() const { return new ListPropertyEditor(*this); }
bool ListPropertyEditor::acceptsValue(const PropertyValue& value) const { return isIndexOrText(value); }
juce::Component* ListPropertyEditor::createComponent(PropertyValue& value) const
{
    // The component fixes index or text mode from the value's type at this moment, so the value
    // should already have its final type.
    return new ListPropertyEditorComponent(value, items);
}

//==============================================================================
EnumerablePropertyEditor::EnumerablePropertyEditor(const juce::StringArray& captions,
                                                   const juce::StringArray& buttonTooltips, bool stackVertically)
    : items(captions), tooltips(buttonTooltips), vertical(stackVertically)
{
}

PropertyEditor* EnumerablePropertyEditor::clone() const { return new EnumerablePropertyEditor(*this); }
bool EnumerablePropertyEditor::acceptsValue(const PropertyValue& value) const { return isIndexOrText(value); }
juce::Component* EnumerablePropertyEditor::createComponent(PropertyValue& value) const
{
    // The tooltips go along even when their number differs from that of the items; the component
    // then ignores them all.
    return new EnumerablePropertyEditorComponent(value, items, tooltips, vertical);
}
} // namespace settings
