#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace control
{
/** Device choices for a mapping: channel values with their labels, and the selected one. */
class ChannelList
{
public:
    struct Item
    {
        int32_t value = 0;
        juce::String label;
    };

    /** The first item added becomes the selection. */
    void add(int32_t value, const juce::String& label);
    void setSelectedIndex(int32_t index) noexcept { selectedIndex = index; }
    int32_t getSelectedIndex() const noexcept { return selectedIndex; }
    int32_t getSelectedValue() const { return getItem(selectedIndex).value; }
    juce::String getSelectedLabel() const { return getItem(selectedIndex).label; }
    int size() const noexcept { return static_cast<int>(items.size()); }
    const Item& getItem(int index) const { return items[static_cast<size_t>(index)]; }

private:
    int32_t selectedIndex = -1;
    std::vector<Item> items;
};

/** A drop-down of a channel list; item ids are positions + 1. */
class ChannelChooser : public juce::ComboBox
{
public:
    ChannelChooser() : ComboBox("ChannelChooser") {}

    /** Shows a copy of the list with its selection, without a change message. */
    void setChannels(const ChannelList& list);
    /** The value of the chosen item; -1 while nothing is chosen. */
    int32_t getSelectedChannel() const;

private:
    ChannelList channels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ChannelChooser)
};
} // namespace control
