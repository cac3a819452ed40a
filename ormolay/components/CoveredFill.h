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
        the later siblings' trees) surely covers it with opaque pixels in this paint. A kept face
        that nothing painted after the fill and before it overlaps is left out whole and fills
        beneath itself as it is drawn (each pixel then written once, the face's edges blended over
        the colour without reading the device); unless the component paints over the fill itself
        (paintsOverFill). Returns false, having painted nothing, where it does not apply: a
        context other than the software renderer moved by whole pixels and clipped to rectangles,
        or a small area. The context must paint into the window's device (not into a picture being
        kept or a transparency layer of the component's own). */
    static bool fill(juce::Graphics& g, juce::Component& component, juce::Rectangle<int> area, juce::Colour colour,
                     bool paintsOverFill);

    /** Called as the component's paint ends, after its children: the faces left to fill beneath
        themselves by a fill of one of its children that were not drawn (hidden by what lies over
        them) forget it. */
    static void endOfChildren(const juce::Component& component);

    /** Has the component's paints within its parent's paint marked (the parent then paints the
        later siblings over it), through its cached-image hook, which paints as the component does
        without one. Nothing when the component has a cached image of another kind. */
    static void markPaintsWithinParent(juce::Component& component);

    /** A smaller fill costs less than the walk of what lies over it. */
    static constexpr int smallestArea = 256 * 256;
};
} // namespace ormolay
