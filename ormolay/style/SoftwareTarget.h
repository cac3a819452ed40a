#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
/** What a software renderer paints into at this moment: its state (the image it paints, a
    transparency layer's while one is open, where the context's origin lies on that image, and the
    clip), which the renderer shows only to the classes built on it. Message thread. */
struct SoftwareTarget
{
    using State = juce::RenderingHelpers::SoftwareRendererSavedState;

    /** The state under the context, or nullptr when the context is not the software renderer. */
    static State* stateOf(juce::Graphics& g) noexcept;

    /** The state's clip as rectangles of whole device pixels, or nullptr when it is not one (an
        outline's clip covers its edge pixels in part) or when nothing is visible. */
    static const juce::RectangleList<int>* rectanglesOf(const State& state) noexcept;

    /** Whether the context is the software renderer moved by whole pixels only and clipped to
        rectangles of whole pixels (or to nothing). */
    static bool paintsWholePixels(juce::Graphics& g) noexcept;
};
} // namespace ormolay
