#pragma once

#include "ormolay/components/StylableImageButtonComponent.h"

namespace ormolay
{
/** The skin's "splitter": a bar between two siblings of a row or a column. Dragging it moves the
    border between them, taking width (or height) from one and giving it to the other; everything
    else, painting and clicks included, is the image button's. A bar as tall as its container moves
    the border sideways, one as wide as its container up and down. Message thread. */
class StylableSplitterComponent : public StylableImageButtonComponent
{
public:
    static constexpr const char* typeName = "splitter";

    StylableSplitterComponent();

    juce::String getTypeName() const override { return typeName; }

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    /** Lays the whole body out once the drag is over. */
    void mouseUp(const juce::MouseEvent& event) override;

    bool isDragging() const noexcept { return dragging; }

private:
    void moveHorizontally(int distance, LayoutComponent& container, LayoutComponent& previous, LayoutComponent& next);
    void moveVertically(int distance, LayoutComponent& container, LayoutComponent& previous, LayoutComponent& next);

    int lastDragX = 0; // the part of the drag already applied
    int lastDragY = 0;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StylableSplitterComponent)
};
} // namespace ormolay
