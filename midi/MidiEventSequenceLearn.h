#pragma once

#include "control/ChannelChooser.h"
#include "control/LiveMapper.h"
#include "control/SingleEventMappingWindow.h"
#include "midi/MidiEventMappingSet.h"
#include "midi/MidiMappingTableModel.h"
#include "midi/MidiPresetCatalogue.h"
#include "plinth/layout/LayoutManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Learning a group of MIDI events (a jog wheel's touch and turn, a pair of buttons) for one control
// with a category: the events received become the rows of a table, and the user tells which of the
// chosen preset's events each row is.
namespace midi
{
/** The event-sequence learn engine's way to the MIDI preset list and the event table. */
class MidiEventSequenceLiveMappingEngineAdapter : public control::EventSequenceLiveMappingEngineAdapter
{
public:
    MidiEventSequenceLiveMappingEngineAdapter(MidiPresetListModel& presets, MidiMappingTableModel& table,
                                              control::LiveMapper& source)
        : presetListModel(presets), tableModel(table), source(source)
    {
    }

    void setActive(bool capturing) override { tableModel.setCapturing(capturing); }
    /** Empties the table, lists the events in order and gives row i the selected preset's i-th
        event name. */
    void showEvents(const control::EventMapping::Events& events) override;
    /** The received events in the selected preset's event order; false while the table is not
        fully assigned or no preset is selected. */
    bool readEvents(control::EventMapping::Events& events) override;
    /** The preset's event names become the table's choices; the assignments go. */
    void setPreset(mapping::MappingPreset* preset) override;
    void showParameters(const mapping::PresetParameters& parameters) override
    {
        presetListModel.selectPresetOf(parameters);
    }
    bool readParameters(mapping::PresetParameters& parameters) override;
    control::LiveMapper* getSource() override { return &source; }

    MidiPresetListModel& getPresetListModel() noexcept { return presetListModel; }

private:
    MidiPresetListModel& presetListModel;
    MidiMappingTableModel& tableModel;
    control::LiveMapper& source;
};

/** The dialog's table: a line of help, the events with their assignments, and "Reset Table". */
class MidiEventSequenceComponent : public juce::Component,
                                   public juce::Button::Listener,
                                   public MidiMappingTableModelListener
{
public:
    explicit MidiEventSequenceComponent(MidiMappingTableModel& model);
    ~MidiEventSequenceComponent() override;

    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void mappingTableChanged(const MidiMappingTableModel* model) override;

    juce::TableListBox& getTable() noexcept { return table; }
    juce::TextButton& getResetButton() noexcept { return resetButton; }

private:
    MidiMappingTableModel& model;
    juce::Label infoLabel;
    juce::TextButton resetButton;
    juce::TableListBox table;
    plinth::VerticalLayoutManager layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiEventSequenceComponent)
};

/** The dialog's content, 620 by 500: presets and table side by side, the options below, then the
    name. The device chooser is there, hidden: this dialog offers no device choice. Holds its
    children without owning them. */
class MidiEventSequenceMappingWindowComponent : public juce::Component
{
public:
    static constexpr int contentWidth = 620;
    static constexpr int contentHeight = 500;

    MidiEventSequenceMappingWindowComponent(mapping::PresetSelector* presetSelector,
                                            MidiEventSequenceComponent* tableComponent,
                                            mapping::PresetOptionsViewport* optionsViewport, juce::Label* deviceLabel,
                                            control::ChannelChooser* deviceChooser, juce::Label* nameLabel,
                                            juce::TextEditor* nameEditor);
    void resized() override;
};

/** The event-sequence learn dialog. "OK" (result 0) is enabled only while every event of the chosen
    preset is assigned to a received event; it stores the name and asks the engine to confirm (which
    may ask about conflicts). "Cancel" (result 1) restores the mapping as it was. Message thread,
    except preset notices, which are brought there. */
class MidiEventSequenceMappingWindow : public control::LiveMapperWindow,
                                       public mapping::MappingPresetListener,
                                       public MidiMappingTableModelListener,
                                       public juce::ComboBox::Listener,
                                       public juce::TextEditor::Listener,
                                       private juce::AsyncUpdater
{
public:
    MidiEventSequenceMappingWindow(control::EventSequenceLiveMappingEngine& engine,
                                   MidiEventSequenceLiveMappingEngineAdapter& adapter, MidiMappingTableModel& table,
                                   const juce::String& title, const juce::String& message,
                                   const control::ChannelList& deviceChannels);
    ~MidiEventSequenceMappingWindow() override;

    void presetChanged(const mapping::MappingPreset* preset) override;
    void presetOptionChanged(const mapping::MappingPreset* preset) override;
    void mappingTableChanged(const MidiMappingTableModel* model) override;
    void comboBoxChanged(juce::ComboBox* comboBox) override;
    void textEditorTextChanged(juce::TextEditor&) override {}
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    /** OK: the name, then the engine's confirmation; Cancel: the engine's revert. */
    void buttonPressed(int result);

    juce::TextButton* getOkButton() const noexcept { return okButton; }
    juce::TextEditor& getNameEditor() noexcept { return *nameEditor; }
    MidiEventSequenceComponent& getTableComponent() noexcept { return *tableComponent; }
    mapping::PresetSelector& getPresetSelector() noexcept { return *presetSelector; }
    mapping::PresetOptionsViewport& getOptionsViewport() noexcept { return *optionsViewport; }
    juce::Component& getContent() noexcept { return *content; }

private:
    void handleAsyncUpdate() override { showSelectedPreset(); }
    void showSelectedPreset();

    control::EventSequenceLiveMappingEngine& engine;
    MidiEventSequenceLiveMappingEngineAdapter& adapter;
    MidiMappingTableModel& tableModel;
    std::unique_ptr<control::ChannelChooser> deviceChooser;
    std::unique_ptr<mapping::PresetSelector> presetSelector;
    std::unique_ptr<mapping::PresetOptionsViewport> optionsViewport;
    std::unique_ptr<MidiEventSequenceComponent> tableComponent;
    std::unique_ptr<juce::Label> deviceLabel;
    std::unique_ptr<juce::Label> nameLabel;
    std::unique_ptr<juce::TextEditor> nameEditor;
    std::unique_ptr<MidiEventSequenceMappingWindowComponent> content;
    juce::TextButton* okButton = nullptr; // the alert window's

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiEventSequenceMappingWindow)
};

/** The MIDI side of one event-sequence learn run: the device's events arrive on "input", go into the
    table (unless they work a modifier of the set while another control is learnt) and on to
    "output", so that they still reach the set behind. */
class MidiEventSequenceLiveMapper : public control::LiveMapper, public mapping::Chip
{
public:
    /** index: the mapping of the target being edited, -1 for a new one. The target needs a command. */
    MidiEventSequenceLiveMapper(MidiEventMappingSet& set, const control::EventMapping& target, int index);
    /** Also releases the MIDI presets' option editors, so the next dialog gets new ones. */
    ~MidiEventSequenceLiveMapper() override;

    mapping::ChipPin* getEventPin() override { return inputPin; }
    mapping::ChipPin* getOutputPin() override { return outputPin; }
    juce::AlertWindow* createWindow(control::LookAndFeelSource* lookAndFeelSource) override;
    void closeWindow() override { window.reset(); }
    void inputChanged(mapping::ChipPin* pin) override;

    control::EventSequenceLiveMappingEngine& getEngine() noexcept { return *engine; }
    MidiMappingTableModel& getTableModel() noexcept { return *tableModel; }
    MidiPresetListModel& getPresetListModel() noexcept { return *presetListModel; }
    MidiEventSequenceMappingWindow* getWindow() const noexcept { return window.get(); }

private:
    MidiEventMappingSet& set;
    MidiEventPin* const inputPin;
    MidiEventPin* const outputPin;
    std::unique_ptr<MidiPresetListModel> presetListModel;
    std::unique_ptr<MidiMappingTableModel> tableModel;
    std::unique_ptr<MidiEventSequenceLiveMappingEngineAdapter> adapter;
    std::unique_ptr<control::EventSequenceLiveMappingEngine> engine;
    std::unique_ptr<MidiEventSequenceMappingWindow> window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiEventSequenceLiveMapper)
};
} // namespace midi
