#pragma once

#include "settings/PropertyEditor.h"

namespace settings
{
/** Edits a four-corner perspective mapping, "u,v;u,v;u,v;u,v" (top left, top right, bottom right,
    bottom left), with settings::PlaneTransformEditorComponent over a row of 300 pixels. */
class PlaneTransformPropertyEditor final : public PropertyEditor
{
public:
    PlaneTransformPropertyEditor() = default;

    PropertyEditor* clone() const override { return new PlaneTransformPropertyEditor(); }
    bool acceptsValue(const PropertyValue&) const override { return true; }
    juce::Component* createComponent(PropertyValue& value) const override;
    bool hasFixedHeight() const override { return true; }
    int getFixedHeight() const override { return 300; }

private:
    JUCE_LEAK_DETECTOR(PlaneTransformPropertyEditor)
};
} // namespace settings
