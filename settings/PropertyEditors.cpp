#include "settings/PropertyEditors.h"

#include "settings/ColourPropertyValue.h"

namespace settings
{
namespace
{
// The dedicated widgets (button, sliders, chooser, swatch, list, radio buttons) come with the
// preference pages; until then every descriptor edits its value in the value's text form, which
// reads and writes each of the kinds these editors suit.
juce::Component* createInterimComponent(PropertyValue& value) { return DefaultPropertyEditor().createComponent(value); }

bool isNumber(const PropertyValue& value) { return value.isInt() || value.isDouble(); }

bool isIndexOrText(const PropertyValue& value) { return value.isInt() || value.isString(); }

bool holdsOpaqueColour(const PropertyValue& value)
{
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

PropertyEditor* BoolPropertyEditor::clone() const { return new BoolPropertyEditor(*this); }
bool BoolPropertyEditor::acceptsValue(const PropertyValue& value) const { return value.isDefined(); }
juce::Component* BoolPropertyEditor::createComponent(PropertyValue& value) const
{
    return createInterimComponent(value);
}

//==============================================================================
IntPropertyEditor::IntPropertyEditor(int minimumValue, int maximumValue)
    : IntPropertyEditor(minimumValue, maximumValue, minimumValue - 1, 1.0)
{
}

IntPropertyEditor::IntPropertyEditor(int minimumValue, int maximumValue, int doubleClick, double displayFactor)
    : minimum(minimumValue), maximum(maximumValue), doubleClickValue(doubleClick), factor(displayFactor)
{
}

PropertyEditor* IntPropertyEditor::clone() const { return new IntPropertyEditor(*this); }
bool IntPropertyEditor::acceptsValue(const PropertyValue& value) const { return isNumber(value); }
juce::Component* IntPropertyEditor::createComponent(PropertyValue& value) const
{
    return createInterimComponent(value);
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
    return createInterimComponent(value);
}

//==============================================================================
FilePropertyEditor::FilePropertyEditor(const juce::String& buttonText, bool directory, const juce::String& chooserTitle,
                                       const juce::String& filePattern)
    : browseButtonText(buttonText), isDirectory(directory), title(chooserTitle), wildcard(filePattern)
{
}

PropertyEditor* FilePropertyEditor::clone() const { return new FilePropertyEditor(*this); }
bool FilePropertyEditor::acceptsValue(const PropertyValue& value) const { return value.isString(); }
juce::Component* FilePropertyEditor::createComponent(PropertyValue& value) const
{
    return createInterimComponent(value);
}

//==============================================================================
PropertyEditor* OpaqueColourPropertyEditor::clone() const { return new OpaqueColourPropertyEditor(); }
bool OpaqueColourPropertyEditor::acceptsValue(const PropertyValue& value) const { return holdsOpaqueColour(value); }
juce::Component* OpaqueColourPropertyEditor::createComponent(PropertyValue& value) const
{
    return createInterimComponent(value);
}

PropertyEditor* TransparentColourPropertyEditor::clone() const { return new TransparentColourPropertyEditor(); }
bool TransparentColourPropertyEditor::acceptsValue(const PropertyValue& value) const
{
    return holdsOpaqueColour(value);
}
juce::Component* TransparentColourPropertyEditor::createComponent(PropertyValue& value) const
{
    return createInterimComponent(value);
}

//==============================================================================
ListPropertyEditor::ListPropertyEditor(const juce::StringArray& entries) : items(entries) {}

PropertyEditor* ListPropertyEditor::clone() const { return new ListPropertyEditor(*this); }
bool ListPropertyEditor::acceptsValue(const PropertyValue& value) const { return isIndexOrText(value); }
juce::Component* ListPropertyEditor::createComponent(PropertyValue& value) const
{
    return createInterimComponent(value);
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
    return createInterimComponent(value);
}
} // namespace settings
