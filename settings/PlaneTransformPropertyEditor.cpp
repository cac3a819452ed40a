#include "settings/PlaneTransformPropertyEditor.h"

#include "settings/StringPropertyEditorComponent.h"

namespace settings
{
juce::Component* PlaneTransformPropertyEditor::createComponent(PropertyValue& value) const
{
    return new StringPropertyEditorComponent(value, StringPropertyEditorComponent::Mode::textForm);
}
} // namespace settings
