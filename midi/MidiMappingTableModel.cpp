/*
 * Received events become rows, and a map from row number to name ties each row to one of the
 * choices. A combo box in the control column feeds its selection back through assign. Receiving,
 * assigning and clearing only trigger an async update. handleAsyncUpdate then notifies the
 * listeners, so several quick changes can reach them as a single notification.
 */
#include "midi/MidiMappingTableModel.h"

namespace midi
{
namespace
{
using TableChangedNotification = core::NullaryNotification<MidiMappingTableModel, MidiMappingTableModelListener,
                                                           &MidiMappingTableModelListener::mappingTableChanged>;
} // namespace

// An update still queued would otherwise be delivered to a destroyed object.
MidiMappingTableModel::~MidiMappingTableModel() { cancelPendingUpdate(); }

void MidiMappingTableModel::addReceivedEvent(const MidiEvent& event)
{
    if (!capturing)
        return;
    receivedEvents.addEventIfNew(event);
    triggerAsyncUpdate();
}

void MidiMappingTableModel::clearChoices()
{
    choices.clear();
    assignments.clear();
    triggerAsyncUpdate();
}

void MidiMappingTableModel::clearAssignments()
{
    receivedEvents.clear();
    assignments.clear();
    triggerAsyncUpdate();
}

// The name is first erased from whichever row holds it, then stored. With "A" on row 0, assign(2,
// "A") leaves only row 2 holding it. A name that row 2 had before is overwritten and becomes
// unassigned.
void MidiMappingTableModel::assign(int row, const juce::String& name)
{
    for (auto it = assignments.begin(); it != assignments.end();)
        it = it->second == name ? assignments.erase(it) : std::next(it);
    assignments[row] = name;
    triggerAsyncUpdate();
}

bool MidiMappingTableModel::isFullyAssigned() const
{
    // Counting is enough because assign keeps a name on one row. With three choices, rows 0 and 4
    // assigned give 2 < 3, so false; a third row completes the set.
    if (assignments.empty() || assignments.size() < (size_t) choices.size())
        return false;
    for (const auto& [row, name] : assignments)
        if (name.isEmpty())
            return false;
    return true;
}

std::unique_ptr<MidiEvent> MidiMappingTableModel::getEventForChoice(const juce::String& name) const
{
    // The map iterates in row order, and rows beyond the received events are skipped.
    for (const auto& [row, assigned] : assignments)
        if (assigned == name && row >= 0 && row < receivedEvents.getNumEvents())
            return std::make_unique<MidiEvent>(receivedEvents.getEvent(row));
    return nullptr;
}

juce::String MidiMappingTableModel::getAssignment(int row) const
{
    const auto found = assignments.find(row);
    return found != assignments.end() ? found->second : juce::String();
}

void MidiMappingTableModel::paintRowBackground(juce::Graphics& g, int, int, int, bool)
{
    g.fillAll(juce::Colour(21, 21, 21));
}

void MidiMappingTableModel::paintCell(juce::Graphics& g, int row, int column, int width, int height, bool)
{
    juce::String text;
    if (column == numberColumn)
        text = juce::String(row + 1);
    else if (column == eventColumn && row >= 0 && row < receivedEvents.getNumEvents())
        text = receivedEvents.getEvent(row).toString();
    g.setFont(juce::Font(12.0f));
    g.setColour(juce::Colour(198, 206, 217));
    g.drawText(text, 0, 0, width, height, juce::Justification::centredLeft, false);
}

juce::Component* MidiMappingTableModel::refreshComponentForCell(int row, int column, bool, juce::Component* existing)
{
    // The table leaves the component it passes to the model to delete.
    delete existing;
    if (column != controlColumn)
        return nullptr;
    // The box carries its row number as its component name, which comboBoxChanged parses back.
    // Item ids start at 1 because JUCE reserves 0 for no selection.
    auto* box = new juce::ComboBox(juce::String(row));
    for (int i = 0; i < choices.size(); ++i)
        box->addItem(choices[i], i + 1);
    box->addListener(this);
    const auto found = assignments.find(row);
    if (found != assignments.end())
    {
        for (int index = choices.size(); --index >= 0;)
            if (choices[index] == found->second)
            {
                // Without dontSendNotification, filling the box would call comboBoxChanged and
                // trigger another update.
                box->setSelectedItemIndex(index, juce::dontSendNotification);
                break;
            }
    }
    return box;
}

void MidiMappingTableModel::comboBoxChanged(juce::ComboBox* box)
{
    const int index = box->getSelectedItemIndex();
    if (index < 0)
        return;
    assign(box->getName().getIntValue(), index < choices.size() ? choices[index] : juce::String());
}

void MidiMappingTableModel::handleAsyncUpdate() { notify(this, TableChangedNotification()); }
} // namespace midi
