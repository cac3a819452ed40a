/*
 * Shows a live camera picture for the device chosen by a property value. The camera stays open
 * while the component exists, but the preview is built only while the component is showing and
 * dropped when it is not. A changed value closes the camera and opens the newly chosen one.
 */
#include "settings/CameraPreviewEditorComponent.h"

namespace settings
{
class CameraPreviewEditorComponent::AncestorWatcher final : public juce::ComponentMovementWatcher
{
public:
    explicit AncestorWatcher(CameraPreviewEditorComponent& watched)
        : juce::ComponentMovementWatcher(&watched), owner(watched)
    {
    }

    void componentMovedOrResized(bool, bool) override {}
    void componentPeerChanged() override {}
    // Also reports when a parent is hidden or shown, which the component's own visibility would
    // not reveal.
    void componentVisibilityChanged() override { owner.updatePreview(); }

private:
    CameraPreviewEditorComponent& owner;
};

CameraPreviewEditorComponent::CameraPreviewEditorComponent(PropertyValue& valueToShow) : PropertyComponent(valueToShow)
{
    openCamera();
    setSize(16, 11);
    watcher = std::make_unique<AncestorWatcher>(*this);
}

CameraPreviewEditorComponent::~CameraPreviewEditorComponent()
{
    // The watcher goes first, so tearing down cannot call updatePreview; the preview goes before
    // the camera that created it.
    watcher.reset();
    deletePreview();
    camera.reset();
    deleteAllChildren();
}

void CameraPreviewEditorComponent::openCamera()
{
    if (platform::camera::getAvailableDevices().isEmpty())
        return;
    cameraOpened = true;
    // The low byte of the value picks the device: 258 & 0xff is 2.
    camera = platform::camera::openDevice(value->getIntValue() & 0xff, 128, 64, 1024, 768, true);
    if (camera == nullptr)
        cameraOpened = false;
}

void CameraPreviewEditorComponent::deletePreview()
{
    if (preview == nullptr)
        return;
    removeChildComponent(preview.get());
    preview.reset();
}

void CameraPreviewEditorComponent::updatePreview()
{
    if (!isShowing())
    {
        deletePreview();
        return;
    }
    if (camera == nullptr)
        return;
    if (cameraOpened && preview == nullptr)
    {
        preview.reset(camera->createViewerComponent());
        if (preview != nullptr)
            addAndMakeVisible(*preview);
    }
    // Called directly, because a new preview has no bounds yet and the component's own size has
    // not changed.
    resized();
}

void CameraPreviewEditorComponent::propertyValueChangedAsync(const PropertyValue*, int)
{
    deletePreview();
    camera.reset();
    openCamera();
    updatePreview();
}

void CameraPreviewEditorComponent::parentHierarchyChanged() { updatePreview(); }

void CameraPreviewEditorComponent::resized()
{
    // Leaves 40 pixels free at the bottom: height 100 gives 60, and height 30 gives 0 instead of
    // -10.
    if (preview != nullptr)
        preview->setBounds(0, 0, getWidth(), juce::jmax(0, getHeight() - 40));
}

juce::Component* CameraPropertyEditor::createComponent(PropertyValue& value) const
{
    return new CameraPreviewEditorComponent(value);
}
} // namespace settings
