#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plinth
{
/** Gives the keyboard focus to the nearest ancestor of the component (the component itself not
    counted) that wants it and is enabled; nothing for null or when there is none. */
void grabFocusOnFocusableParent(juce::Component* component);

/** Walks a component's children from start to end: forwards (start, start + 1, ..., end - 1) when
    start < end, else backwards (start - 1, ..., end). An end of -1 stands for the number of children. */
class ChildComponentIterator
{
public:
    ChildComponentIterator(juce::Component& parent, int start, int end = -1);

    bool isFinished() const noexcept { return index == end; }
    /** The next child, or null once finished. */
    juce::Component* next();

private:
    juce::Component* component;
    int index;
    int end;
};

/** Renders the whole component (its own area, wherever it sits in its parent) into an image at
    scale 1 and draws that image into the area of g as the placement says. */
void drawComponentSnapshot(juce::Component& component, juce::Graphics& g, juce::Rectangle<int> area,
                           juce::RectanglePlacement placement);
} // namespace plinth
