#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plinth
{
/** A temporary always-on-top window that shows one content component next to an anchor component,
    follows the anchor when it (or its window) moves, and hides itself autoHideDelayMs after the
    mouse has left both the pop-up and the anchor. Message thread. */
class PopupComponent : public juce::Component, public juce::ComponentListener, public juce::Timer
{
public:
    enum Placement
    {
        nowhere = 0,
        over = 1,
        above = 2,
        below = 3,
        toTheLeft = 4,
        toTheRight = 5
    };

    enum SizeMode
    {
        ownSize = 0,
        anchorWidth = 1,
        anchorHeight = 2,
        anchorSize = 3
    };

    /** The frame's colour id. */
    static constexpr int frameColourId = 0x1001a10;

    /** content is shown at (1, 1) inside a 1-pixel frame; it is not owned. */
    explicit PopupComponent(juce::Component* content);
    ~PopupComponent() override;

    /** Where the pop-up goes relative to the anchor (not owned) and how it takes the anchor's size. */
    void setAnchor(int placement, juce::Component* anchor, int sizeMode);
    /** 0 or less: the pop-up never hides by itself. */
    void setAutoHideDelay(int milliseconds) noexcept { autoHideDelayMs = milliseconds; }

    virtual void updatePosition();
    virtual void refreshAnchor();
    virtual void hidePopup();
    /** Puts the pop-up on the desktop as a temporary window with a drop shadow, placed by its anchor. */
    void showPopup();
    bool isPopupShowing() const noexcept { return showing; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void timerCallback() override;

    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentParentHierarchyChanged(juce::Component& component) override;
    void componentBeingDeleted(juce::Component& component) override;

private:
    void listenToAnchor();
    void stopListeningToAnchor();
    bool isOverPopupOrAnchor(juce::Point<int> screenPosition) const;

    juce::Component* content;
    bool showing = false;
    int autoHideDelayMs = 0;
    int placement = nowhere;
    int sizeMode = ownSize;
    juce::Component* anchor = nullptr;
    juce::Component* anchorTopLevel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PopupComponent)
};
} // namespace plinth
