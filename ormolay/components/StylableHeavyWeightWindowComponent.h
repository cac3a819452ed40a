#pragma once

#include "ormolay/components/ComponentAdditionalBehaviour.h"
#include "plinth/windows/HeavyWeightWindowComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
/** The skin's "native": a native X11 view in the layout, for content drawn by other means than the
    component tree. The view is made as soon as the component is in a window; the holder carries
    its other children above it in a native proxy. The component reads no parameters and no style,
    and leaves its mouse events to the holder. Message thread. */
class StylableHeavyWeightWindowComponent : public plinth::HeavyWeightWindowComponent,
                                           public ComponentAdditionalBehaviour
{
public:
    static constexpr const char* typeName = "native";

    StylableHeavyWeightWindowComponent();
    ~StylableHeavyWeightWindowComponent() override;

    // ComponentAdditionalBehaviour
    juce::String getTypeName() const override { return typeName; }
    bool handlesMouseEvents() const override { return true; }
    bool needsNativeProxy() const override { return true; }
    /** The platform::NativeChildWindow, null until the component is first in a window. */
    void* getNativeView() const override { return plinth::HeavyWeightWindowComponent::getNativeView(); }
    /** "setAcceptFileDrag": "true" or an empty argument accepts file drags on the view, anything else
        refuses them; without a view the call is dropped. Other methods are ignored. */
    void invokeMethod(const juce::String& method, const juce::String& argument) override;

    /** Told each native view attached, in the order added; a listener added twice is told twice.
        Not owned. */
    void addHeavyWeightListener(plinth::HeavyWeightListener* listener);
    /** Removes the first entry of the listener. */
    void removeHeavyWeightListener(plinth::HeavyWeightListener* listener);
    int getNumHeavyWeightListeners() const noexcept { return heavyWeightListeners.size(); }

    void parentHierarchyChanged() override;

protected:
    void nativeViewAttached(platform::NativeChildWindow& view) override;

private:
    juce::Array<plinth::HeavyWeightListener*> heavyWeightListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StylableHeavyWeightWindowComponent)
};

/** The skin's "nativeDraggable": a native view whose window a press and drag on it moves, unless
    that window is a layout component covering a display (isOnDesktop above 1). */
class StylableHeavyWeightWindowComponentWithDraggablePeer : public StylableHeavyWeightWindowComponent
{
public:
    static constexpr const char* typeName = "nativeDraggable";

    juce::String getTypeName() const override { return typeName; }

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;

private:
    /** The top-level component to move; null when it covers a display. */
    juce::Component* draggableTopLevel() const;

    juce::ComponentDragger dragger;
};
} // namespace ormolay
