#include "ormolay/components/StylableHeavyWeightWindowComponent.h"

#include "ormolay/components/LayoutComponent.h"

namespace ormolay
{
StylableHeavyWeightWindowComponent::StylableHeavyWeightWindowComponent() : plinth::HeavyWeightWindowComponent(false) {}

// The listeners are not told the component goes.
StylableHeavyWeightWindowComponent::~StylableHeavyWeightWindowComponent() = default;

void StylableHeavyWeightWindowComponent::invokeMethod(const juce::String& method, const juce::String& argument)
{
    if (method == "setAcceptFileDrag")
        setAcceptsFileDrags(argument.isEmpty() || argument == "true");
}

void StylableHeavyWeightWindowComponent::addHeavyWeightListener(plinth::HeavyWeightListener* listener)
{
    heavyWeightListeners.add(listener);
}

void StylableHeavyWeightWindowComponent::removeHeavyWeightListener(plinth::HeavyWeightListener* listener)
{
    heavyWeightListeners.removeFirstMatchingValue(listener);
}

void StylableHeavyWeightWindowComponent::parentHierarchyChanged()
{
    // The view is made once, with the first window; the base moves it to any later one.
    if (plinth::HeavyWeightWindowComponent::getNativeView() != nullptr || getPeer() == nullptr)
        return;
    createNativeView();
    setNativeViewVisible(isShowing());
    updateNativeView();
}

void StylableHeavyWeightWindowComponent::nativeViewAttached(platform::NativeChildWindow& view)
{
    // First added first; the count is read again, so a listener may remove itself.
    for (int index = 0; index < heavyWeightListeners.size(); ++index)
        if (auto* listener = heavyWeightListeners.getUnchecked(index))
            listener->nativeViewAttached(view);
}

juce::Component* StylableHeavyWeightWindowComponentWithDraggablePeer::draggableTopLevel() const
{
    auto* top = getTopLevelComponent();
    if (auto* layout = dynamic_cast<LayoutComponent*>(top);
        layout != nullptr && layout->getStyle().isOnDesktop.getValue() > 1)
        return nullptr;
    return top;
}

void StylableHeavyWeightWindowComponentWithDraggablePeer::mouseDown(const juce::MouseEvent& event)
{
    // Any other window takes its grab point here too, so that its drag never starts from an old one.
    if (auto* top = draggableTopLevel())
        dragger.startDraggingComponent(top, event);
}

void StylableHeavyWeightWindowComponentWithDraggablePeer::mouseDrag(const juce::MouseEvent& event)
{
    if (auto* top = draggableTopLevel())
        dragger.dragComponent(top, event, nullptr);
}
} // namespace ormolay
