#pragma once

#include "ormolay/style/BackgroundPainter.h"
#include "ormolay/style/BorderPainter.h"
#include "ormolay/style/LayoutComponentStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
class SkinSource;

/** A styled pop-up window with an arrow pointing at a target component. Its owner makes it with a
    content component (not owned) and a style, opens it with showFor, and deletes it. The box places
    itself beside the target on the screen, paints its background and border from the style inside
    a rounded outline with the arrow, and while modal closes on a click outside it, on Escape, or
    when the keyboard focus leaves it; a click on the target itself closes it without reopening it.
    Message thread. */
class StylableCalloutBox : public juce::Component, public juce::FocusChangeListener, public juce::ComponentListener
{
public:
    /** The command the box posts itself to close after a click on its target. */
    static constexpr int dismissCommandId = 0x4f83a04b;
    /** The command of closeLater. */
    static constexpr int closeLaterCommandId = 0x4f83a04c;
    /** The margin around the content on each side where the style sets none. */
    static constexpr int defaultPadding = 12;

    /** The painters take the style now; its size, placement, radii and paddings are read only by
        applyStyle. The content is added as a visible child. */
    StylableCalloutBox(juce::Component* content, const LayoutComponentStyle& style);
    ~StylableCalloutBox() override;

    /** Makes the component the content, added as a visible child (a previous one stays a child). */
    void setContentComponent(juce::Component* newContent);
    juce::Component* getContentComponent() const noexcept { return content; }

    /** The painters take the style; the set properties "width", "height", "xPositionning",
        "yPositionning", the four "border-radius-..." and the four "padding-..." replace the box's. */
    void applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow);

    /** Places the box beside the target and puts it on the desktop: modal (taking the keyboard
        focus, dismissed when the modal state ends) or always on top. */
    void showFor(juce::Component* target, bool modal);
    /** Hides the box, takes it off the desktop and stops watching the focus and the target. */
    void dismiss();
    /** Leaves the modal state when the box is modal, and dismisses it at once. */
    void hide();
    /** On the desktop and visible. */
    bool isOpen() const;
    /** What a click outside does (inputAttemptWhenModal), from the message queue once the caller's
        work is done, and only while the box is modal then: the focus moving to another window (an
        alert) or the target hidden is told in the middle of the framework's walks over its
        components and listeners, which a box leaving the modal state there (bringing the other
        modal windows to the front, sending mouse events to the components under the pointer) would
        change under them. Nothing comes of it once the box is deleted. */
    void closeLater();

    /** Places the box for a target area within an available area, both in screen coordinates:
        on the style's forced side unless automaticOnly, else on the side whose placement lies
        nearest the middle of the available area; then kept on the displays. */
    void updatePosition(juce::Rectangle<int> targetArea, juce::Rectangle<int> availableArea, bool automaticOnly);
    /** Rebuilds the outline from the box's bounds and the arrow tip and centres the content. */
    void updateOutline();

    /** In screen coordinates. */
    juce::Point<float> getArrowTip() const noexcept { return arrowTip; }
    /** In the box's coordinates; empty when the arrow tip lies on none of the box's edges. */
    const juce::Path& getOutline() const noexcept { return outline; }
    /** The arrow's depth on the side that carries it, 0 on the others. */
    juce::BorderSize<int> getArrowInsets() const noexcept { return arrowInsets; }
    juce::Rectangle<int> getTargetArea() const noexcept { return targetArea; }
    juce::Rectangle<int> getAvailableArea() const noexcept { return availableArea; }
    int getDesiredWidth() const noexcept { return desiredWidth; }
    int getDesiredHeight() const noexcept { return desiredHeight; }
    juce::Time getShownTime() const noexcept { return shownTime; }

    // juce::Component
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void moved() override;
    bool keyPressed(const juce::KeyPress& key) override;
    /** Also the box's answer to Escape and to the focus leaving it: after the first 200 ms, a
        mouse outside the target and outside the outline closes the box, a mouse over the target
        closes it through a posted command, so that the click on the target is used up. */
    void inputAttemptWhenModal() override;
    /** An alert's window (one that is not modal itself, as a remote client's question) takes its
        clicks and keys while the box is open: a pop-over does not hold up its answer. */
    bool canModalEventBeSentToComponent(const juce::Component* target) override;
    void handleCommandMessage(int commandId) override;

    // juce::FocusChangeListener
    void globalFocusChanged(juce::Component* focusedComponent) override;

    // juce::ComponentListener (the content and the watched target)
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted(juce::Component& component) override;

private:
    void watchTarget(juce::Component* newTarget);
    void placeForWatchedTarget();
    /** The lengths the style gives in no pixels: the content's with the padding. */
    void fitContent();
    /** The program's windows below the box, drawn at the box's place on the screen. */
    juce::Image drawWhatLiesBelow() const;

    juce::Path outline;
    // What lies below the box where the desktop cannot blend windows; redrawn after a move.
    juce::Image backdrop;
    juce::Component* watchedTarget = nullptr;
    juce::Component* content = nullptr;
    juce::Point<float> arrowTip;
    juce::Rectangle<int> availableArea, targetArea;
    BorderPainter borderPainter;
    BackgroundPainter backgroundPainter;
    int desiredWidth = 0, desiredHeight = 0;
    bool widthFitsContent = false, heightFitsContent = false;
    LayoutRelativeTo xPlacement, yPlacement;
    int radiusTopLeft = 9, radiusBottomLeft = 9, radiusTopRight = 9, radiusBottomRight = 9;
    int paddingTop = defaultPadding, paddingBottom = defaultPadding, paddingLeft = defaultPadding,
        paddingRight = defaultPadding;
    juce::BorderSize<int> arrowInsets;
    juce::Time shownTime;
    bool listensToFocus = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(StylableCalloutBox)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StylableCalloutBox)
};
} // namespace ormolay
