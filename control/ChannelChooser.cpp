/*
 * Keeps a list of labelled channel values and shows it in a combo box, mapping the chosen item
 * back to its value.
 */
#include "control/ChannelChooser.h"

namespace control
{
void ChannelList::add(int32_t value, const juce::String& label)
{
    items.push_back({ value, label });
    if (items.size() == 1)
        selectedIndex = 0;
}

void ChannelChooser::setChannels(const ChannelList& list)
{
    channels = list;
    clear(juce::dontSendNotification);
    // Ids start at 1 because a combo box reserves 0 for no selection.
    for (int i = 0; i < channels.size(); ++i)
        addItem(channels.getItem(i).label, i + 1);
    setSelectedItemIndex(channels.getSelectedIndex(), juce::dontSendNotification);
}

int32_t ChannelChooser::getSelectedChannel() const
{
    const int index = getSelectedId() - 1;
    return index >= 0 && index < channels.size() ? channels.getItem(index).value : -1;
}
} // namespace control
