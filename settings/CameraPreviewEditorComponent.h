#pragma once

#include "platform/camera/CameraDevices.h"
#include "settings/PropertyComponent.h"
#include "settings/PropertyEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace settings
{
/** Shows the live picture of the camera whose index (low 8 bits) an integer value holds, while the
    component is showing. It never changes the value and stays enabled. Message thread. */
class CameraPreviewEditorComponent : public juce::Component, public PropertyComponent
{
public:
    explicit CameraPreviewEditorComponent(PropertyValue& value);
    ~CameraPreviewEditorComponent() override;

    /** Opens the selected camera when any exists; cameraOpened turns false when it cannot be opened. */
    void openCamera();
    /** Shows the camera's viewer while showing, and deletes it otherwise. */
    void updatePreview();

    bool hasPreview() const noexcept { return preview != nullptr; }

    void propertyValueChangedAsync(const PropertyValue* value, int code) override;
    void parentHierarchyChanged() override;
    void resized() override;

private:
    // The framework tells a component only of its own visibility; this watches the ancestors too.
    class AncestorWatcher;

    void deletePreview();

    std::unique_ptr<platform::camera::CameraDevice> camera;
    std::unique_ptr<juce::Component> preview;
    bool cameraOpened = true;
    std::unique_ptr<AncestorWatcher> watcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CameraPreviewEditorComponent)
};

/** Builds a settings::CameraPreviewEditorComponent for any value, in a row of 300 pixels. */
class CameraPropertyEditor final : public PropertyEditor
{
public:
    CameraPropertyEditor() = default;

    PropertyEditor* clone() const override { return new CameraPropertyEditor(); }
    bool acceptsValue(const PropertyValue&) const override { return true; }
    juce::Component* createComponent(PropertyValue& value) const override;
    bool hasFixedHeight() const override { return true; }
    int getFixedHeight() const override { return 300; }

private:
    JUCE_LEAK_DETECTOR(CameraPropertyEditor)
};
} // namespace settings
