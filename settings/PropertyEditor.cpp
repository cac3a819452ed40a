/*
 * Builds text fields for settings: one editor takes any defined value and asks for the text-form
 * mode, the other takes strings and asks for the string mode. Neither has parameters, so cloning
 * makes a fresh object. Ask acceptsValue before createComponent, which does not check.
 */
#include "settings/PropertyEditor.h"

#include "settings/StringPropertyEditorComponent.h"

namespace settings
{
PropertyEditor* DefaultPropertyEditor::clone() const { return new DefaultPropertyEditor(); }

bool DefaultPropertyEditor::acceptsValue(const PropertyValue& value) const { return value.isDefined(); }

juce::Component* DefaultPropertyEditor::createComponent(PropertyValue& value) const
{
    return new StringPropertyEditorComponent(value, StringPropertyEditorComponent::Mode::textForm);
}

PropertyEditor* StringPropertyEditor::clone() const { return new StringPropertyEditor(); }

bool StringPropertyEditor::acceptsValue(const PropertyValue& value) const { return value.isString(); }

juce::Component* StringPropertyEditor::createComponent(PropertyValue& value) const
{
    return new StringPropertyEditorComponent(value, StringPropertyEditorComponent::Mode::string);
}
} // namespace settings
