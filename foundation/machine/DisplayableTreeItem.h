#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace machine
{
/** An item the user can be shown in a tree or picked from a pop-up menu. */
class DisplayableTreeItem
{
public:
    DisplayableTreeItem() = default;
    DisplayableTreeItem(const DisplayableTreeItem&) = default;
    DisplayableTreeItem& operator=(const DisplayableTreeItem&) = default;
    virtual ~DisplayableTreeItem() = default;

    /** The text the item is shown with. */
    virtual juce::String getName() const = 0;
    /** A second line of detail. */
    virtual juce::String getDescription() const = 0;
    /** Brings cached state up to date before the item is shown again. */
    virtual void refresh() = 0;
    /** Adds the item to a pop-up menu. */
    virtual void addToMenu(juce::PopupMenu& menu) const = 0;

private:
    JUCE_LEAK_DETECTOR(DisplayableTreeItem)
};
} // namespace machine
