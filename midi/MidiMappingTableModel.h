#pragma once

#include "foundation/core/Notifier.h"
#include "midi/MidiEventQueue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <map>
#include <memory>

namespace midi
{
class MidiMappingTableModel;

class MidiMappingTableModelListener
{
public:
    virtual ~MidiMappingTableModelListener() = default;
    /** Message thread, after any change of the events, the choices or the assignments. */
    virtual void mappingTableChanged(const MidiMappingTableModel* model) = 0;
};

/** The table of an event-sequence learn run: one row per distinct event received (by key: kind,
    channel, number and modifiers), and in each row a combo box of the names the chosen preset
    expects. Each name is assigned to at most one row; giving it to another row takes it from the
    first. Events arrive on the device's thread; everything else is the message thread's. */
class MidiMappingTableModel : public juce::TableListBoxModel,
                              public juce::ComboBox::Listener,
                              public juce::AsyncUpdater,
                              public core::Notifier<MidiMappingTableModel, MidiMappingTableModelListener>
{
public:
    enum Column
    {
        numberColumn = 1,
        eventColumn = 2,
        controlColumn = 3
    };

    MidiMappingTableModel() = default;
    ~MidiMappingTableModel() override;

    /** Any thread. Off: received events are not taken. */
    void setCapturing(bool on) noexcept { capturing = on; }
    bool isCapturing() const noexcept { return capturing; }
    /** The device's thread: lists a copy unless an event of the same key is listed; the listeners
        hear of it on the message thread. */
    void addReceivedEvent(const MidiEvent& event);

    void addChoice(const juce::String& name) { choices.add(name); }
    /** Empties the choices and the assignments; the rows stay. */
    void clearChoices();
    /** Empties the rows and the assignments; the choices stay. */
    void clearAssignments();
    /** Gives the name to the row, taking it from any other row. */
    void assign(int row, const juce::String& name);
    /** Every choice is assigned (and there is at least one). */
    bool isFullyAssigned() const;
    /** A copy of the event of the first row the name is assigned to; null when none is. */
    std::unique_ptr<MidiEvent> getEventForChoice(const juce::String& name) const;

    const juce::StringArray& getChoices() const noexcept { return choices; }
    /** Empty when the row has no assignment. */
    juce::String getAssignment(int row) const;
    MidiEvent getReceivedEvent(int row) const { return receivedEvents.getEvent(row); }

    int getNumRows() override { return receivedEvents.getNumEvents(); }
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int column, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell(int row, int column, bool selected, juce::Component* existing) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void handleAsyncUpdate() override;

private:
    std::atomic<bool> capturing { true };
    MidiEventList receivedEvents;
    juce::StringArray choices;
    std::map<int32_t, juce::String> assignments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiMappingTableModel)
};
} // namespace midi
