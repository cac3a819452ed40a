/*
 * Makes a new corner editor bound to the given value on each call.
 */
#include "settings/PlaneTransformPropertyEditor.h"

#include "settings/PlaneTransformEditorComponent.h"

namespace settings
{
juce::Component* PlaneTransformPropertyEditor::createComponent(PropertyValue& value) const
{
    return new PlaneTransformEditorComponent(value);
}
} // namespace settings
