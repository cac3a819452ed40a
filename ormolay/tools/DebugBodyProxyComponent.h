#pragma once

#include "ormolay/components/LayoutComponentFactory.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
class LayoutDebugWindow;

// The body pointers are weak: the layout manager deletes the body on its own when it rebuilds it.
using DebugBodyPointer = juce::Component::SafePointer<LayoutComponentThatIsDragAndDropContainer>;

/** Over the skin's body while tracking: highlights the component under the pointer in translucent
    green and hands a clicked one's layout component to the debug window. Message thread. */
class DebugOverlayComponent : public juce::Component
{
public:
    explicit DebugOverlayComponent(LayoutDebugWindow* debugWindow);

    /** The component searched under the pointer (not owned). */
    void setBodyComponent(LayoutComponentThatIsDragAndDropContainer* bodyComponent) noexcept { body = bodyComponent; }
    juce::Rectangle<int> getHighlightArea() const noexcept { return highlightArea; }
    juce::Colour getHighlightColour() const noexcept { return highlightColour; }

    /** The deepest visible component containing the point (in c's coordinates), or null. */
    static juce::Component* findComponentAt(juce::Component* c, juce::Point<int> point);

    void paint(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;

private:
    juce::Colour highlightColour { static_cast<juce::uint8>(0), 255, 0, static_cast<juce::uint8>(127) };
    juce::Rectangle<int> highlightArea;
    DebugBodyPointer body;
    LayoutDebugWindow* debugWindow = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DebugOverlayComponent)
};

/** Holds the skin's body in debug mode, with the overlay above it; owns both. Message thread. */
class DebugBodyProxyComponent : public juce::Component
{
public:
    explicit DebugBodyProxyComponent(LayoutDebugWindow* debugWindow);
    ~DebugBodyProxyComponent() override;

    /** The body becomes a visible child under the always-on-top overlay. */
    void setBodyComponent(LayoutComponentThatIsDragAndDropContainer* bodyComponent);
    LayoutComponentThatIsDragAndDropContainer* getBodyComponent() const noexcept { return body.getComponent(); }
    /** Shows the overlay (on) or hides it. */
    void setTracking(bool on);
    bool isTracking() const noexcept { return tracking; }
    DebugOverlayComponent& getOverlay() noexcept { return *overlay; }

    void resized() override;

private:
    bool tracking = false;
    DebugBodyPointer body;
    DebugOverlayComponent* overlay = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DebugBodyProxyComponent)
};
} // namespace ormolay
