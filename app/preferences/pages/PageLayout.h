#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace tarvelion_engine::page_layout
{
/** The rows of the general, autopilot and MIDI pages: 50 pixels apart, a label on the left half
    and the editor at the right edge. */
constexpr int rowSpacing = 50;

/** Half the page width less the 10-pixel margins, never below 0. */
inline int half(int width) { return std::max(0, (width - 20) / 2); }
inline juce::Rectangle<int> labelBounds(int width, int y) { return { 10, y, half(width), 40 }; }
inline juce::Rectangle<int> listBounds(int width, int y) { return { width - 120, y + 5, 110, 30 }; }
inline juce::Rectangle<int> checkBoxBounds(int width, int y) { return { width - 40, y + 5, 30, 30 }; }

/** Behind the general, audio and autopilot pages. */
inline juce::Colour pageBackground() { return juce::Colour::fromRGB(237, 237, 237); }
} // namespace tarvelion_engine::page_layout
