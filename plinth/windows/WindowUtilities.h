#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plinth
{
/** A path from a's centre to b's centre (both in their common parent's coordinates): one cubic curve
    that leaves and arrives along the link's longer direction. */
void createCurveBetweenCentres(const juce::Component& a, const juce::Component& b, juce::Path& path);

/** An S-shaped path from a's centre to b's centre bending at half height. With a target, the points
    are taken on the screen and the path is in the target's coordinates. */
void createVerticalCurveBetweenCentres(const juce::Component& a, const juce::Component& b, juce::Path& path,
                                       const juce::Component* target = nullptr);

/** Gives the component the user area of the display holding its centre (panels left out). */
void fitToDisplay(juce::Component& component);

/** The largest width and the largest height among the displays' total areas (0, 0 without one). */
void getLargestDisplaySize(int& width, int& height);

/** Resize limits from the given minimum up to the largest display size. */
void setResizeLimitsToLargestDisplay(juce::ResizableWindow& window, int minimumWidth, int minimumHeight);

/** Shows the model as the main window's in-window menu bar, unless it already is; nothing without a
    registered main window. */
void setMainMenuBar(juce::MenuBarModel* model);

/** Removes the main window's menu bar. */
void clearMainMenuBar();
} // namespace plinth
