#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
/** A large plain fill that leaves out what the widgets painted after it cover with opaque pixels
    (the opaque middles of their kept faces, and opaque components), so that each pixel of the
    window is written once where it would be written twice. Message thread. */
struct CoveredFill
{
    /** Fills the area of the component (in its own coordinates) with the opaque colour, as
        Graphics::fillRect does, except where what is painted after the component (its children and
        the later siblings' trees) surely covers it with opaque pixels in this paint. Returns false,
        having painted nothing, where it does not apply: a context other than the software renderer
        moved by whole pixels and clipped to rectangles, or a small area. The context must paint
        into the window's device (not into a picture being kept or a transparency layer of the
        component's own). */
    static bool fill(juce::Graphics& g, juce::Component& component, juce::Rectangle<int> area, juce::Colour colour);

    /** Has the component's paints within its parent's paint marked (the parent then paints the
        later siblings over it), through its cached-image hook, which paints as the component does
        without one. Nothing when the component has a cached image of another kind. */
    static void markPaintsWithinParent(juce::Component& component);

    /** A smaller fill costs less than the walk of what lies over it. */
    static constexpr int smallestArea = 256 * 256;
};
} // namespace ormolay
