#include "midi/MidiEventSequenceLearn.h"

#include "control/ControlCenter.h"

namespace midi
{
void MidiEventSequenceLiveMappingEngineAdapter::showEvents(const control::EventMapping::Events& events)
{
    tableModel.clearAssignments();
    for (const auto& event : events)
        if (const auto* midiEvent = dynamic_cast<const MidiEvent*>(event.get()))
            tableModel.addReceivedEvent(*midiEvent);
    const auto* preset = presetListModel.getSelectedPreset();
    if (preset == nullptr)
        return;
    // Events of one key are listed once, so a row may be missing: only rows that exist are given a
    // name, and the table then stays incomplete.
    const int rows = tableModel.getNumRows();
    for (int i = 0; i < preset->getNumExtraEvents() && i < rows; ++i)
        tableModel.assign(i, preset->getExtraEventName(i));
}

bool MidiEventSequenceLiveMappingEngineAdapter::readEvents(control::EventMapping::Events& events)
{
    events.clear();
    const auto* preset = presetListModel.getSelectedPreset();
    if (preset == nullptr || !tableModel.isFullyAssigned())
        return false;
    for (int i = 0; i < preset->getNumExtraEvents(); ++i)
    {
        auto event = tableModel.getEventForChoice(preset->getExtraEventName(i));
        events.emplace_back(event.release());
    }
    return true;
}

void MidiEventSequenceLiveMappingEngineAdapter::setPreset(mapping::MappingPreset* preset)
{
    tableModel.clearChoices();
    if (preset == nullptr)
        return;
    for (int i = 0; i < preset->getNumExtraEvents(); ++i)
        tableModel.addChoice(preset->getExtraEventName(i));
}

bool MidiEventSequenceLiveMappingEngineAdapter::readParameters(mapping::PresetParameters& parameters)
{
    auto* preset = presetListModel.getSelectedPreset();
    if (preset == nullptr)
        return false;
    preset->fillParameters(parameters);
    return true;
}

//======================================================================================================

MidiEventSequenceComponent::MidiEventSequenceComponent(MidiMappingTableModel& tableModel)
    : model(tableModel), infoLabel("infoLabel", "Please assign all midi events to a group control."),
      resetButton("Reset Table"), table("MidiEventsListBox", &tableModel)
{
    infoLabel.setFont(juce::Font(12.0f, juce::Font::italic));
    table.setHeaderHeight(20);
    table.setRowHeight(20);
    auto& header = table.getHeader();
    header.addColumn("#", MidiMappingTableModel::numberColumn, 20, 30, -1);
    header.addColumn("Event", MidiMappingTableModel::eventColumn, 100, 30, -1);
    header.addColumn("Control", MidiMappingTableModel::controlColumn, 100, 30, -1);
    addAndMakeVisible(infoLabel);
    addAndMakeVisible(table);
    addAndMakeVisible(resetButton);
    layout.addComponent(&infoLabel, 20);
    layout.addComponent(&table);
    layout.addComponent(&resetButton, 20);
    resetButton.addListener(this);
    model.addListener(this);
}

MidiEventSequenceComponent::~MidiEventSequenceComponent()
{
    model.removeListener(this);
    resetButton.removeListener(this);
}

void MidiEventSequenceComponent::resized() { layout.layOut(getLocalBounds()); }

void MidiEventSequenceComponent::buttonClicked(juce::Button* button)
{
    if (button == &resetButton)
        model.clearAssignments();
}

void MidiEventSequenceComponent::mappingTableChanged(const MidiMappingTableModel*) { table.updateContent(); }

//======================================================================================================

MidiEventSequenceMappingWindowComponent::MidiEventSequenceMappingWindowComponent(
    mapping::PresetSelector* presetSelector, MidiEventSequenceComponent* tableComponent,
    mapping::PresetOptionsViewport* optionsViewport, juce::Label* deviceLabel, control::ChannelChooser* deviceChooser,
    juce::Label* nameLabel, juce::TextEditor* nameEditor)
{
    addAndMakeVisible(presetSelector);
    addAndMakeVisible(tableComponent);
    addAndMakeVisible(optionsViewport);
    addChildComponent(deviceLabel);
    addChildComponent(deviceChooser);
    addAndMakeVisible(nameLabel);
    addAndMakeVisible(nameEditor);
    setSize(contentWidth, contentHeight);
}

void MidiEventSequenceMappingWindowComponent::resized()
{
    const int w = getWidth();
    getChildComponent(0)->setBounds(0, 0, 260, 200);
    getChildComponent(1)->setBounds(280, 0, w - 280, 200);
    getChildComponent(2)->setBounds(0, 210, w, 220);
    getChildComponent(5)->setBounds(0, 440, w, 20);
    getChildComponent(6)->setBounds(0, 470, w, 20);
}

//======================================================================================================

MidiEventSequenceMappingWindow::MidiEventSequenceMappingWindow(control::EventSequenceLiveMappingEngine& learnEngine,
                                                               MidiEventSequenceLiveMappingEngineAdapter& engineAdapter,
                                                               MidiMappingTableModel& table, const juce::String& title,
                                                               const juce::String& message,
                                                               const control::ChannelList& deviceChannels)
    : LiveMapperWindow(title, message), engine(learnEngine), adapter(engineAdapter), tableModel(table),
      deviceChooser(std::make_unique<control::ChannelChooser>())
{
    auto& presets = adapter.getPresetListModel();
    presets.addListener(this);
    presetSelector = std::make_unique<mapping::PresetSelector>(&presets);
    tableModel.addListener(this);
    optionsViewport = std::make_unique<mapping::PresetOptionsViewport>();
    optionsViewport->addListener(this);
    tableComponent = std::make_unique<MidiEventSequenceComponent>(tableModel);

    deviceLabel = std::make_unique<juce::Label>("DeviceChannelLabel", juce::translate("Target Device"));
    deviceChooser->setChannels(deviceChannels);
    deviceChooser->addListener(this);
    nameLabel = std::make_unique<juce::Label>("NameLabel", juce::translate("Optional name"));
    nameEditor = std::make_unique<juce::TextEditor>();
    nameEditor->setText(engine.getName(), false);
    nameEditor->addListener(this);

    content = std::make_unique<MidiEventSequenceMappingWindowComponent>(
        presetSelector.get(), tableComponent.get(), optionsViewport.get(), deviceLabel.get(), deviceChooser.get(),
        nameLabel.get(), nameEditor.get());
    addCustomComponent(content.get());

    setEscapeKeyCancels(false);
    addButton(juce::translate("OK"), 0);
    addButton(juce::translate("Cancel"), 1);
    // The buttons ask the engine before the window closes.
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
        {
            const bool cancel = button->getName() == juce::translate("Cancel");
            if (!cancel)
                okButton = button;
            button->onClick = [this, cancel] { buttonPressed(cancel ? 1 : 0); };
        }
    if (okButton != nullptr)
        okButton->setEnabled(false);

    presets.listPresetsForCategory();
}

MidiEventSequenceMappingWindow::~MidiEventSequenceMappingWindow()
{
    cancelPendingUpdate();
    deviceChooser->removeListener(this);
    optionsViewport->removeListener(this);
    tableModel.removeListener(this);
    adapter.getPresetListModel().removeListener(this);
    removeChildComponent(content.get()); // owned here, not by the alert window
    content->removeAllChildren();
    content.reset();
    tableComponent.reset();
    optionsViewport.reset();
    presetSelector.reset();
    deviceChooser.reset();
    deviceLabel.reset();
    nameLabel.reset();
    nameEditor.reset();
}

void MidiEventSequenceMappingWindow::showSelectedPreset()
{
    auto* preset = adapter.getPresetListModel().getSelectedPreset();
    optionsViewport->getOptionsEditor()->setPreset(preset);
    engine.setPreset(preset);
    tableComponent->getTable().updateContent();
}

void MidiEventSequenceMappingWindow::presetChanged(const mapping::MappingPreset*)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        showSelectedPreset();
    else
        triggerAsyncUpdate();
}

void MidiEventSequenceMappingWindow::presetOptionChanged(const mapping::MappingPreset*)
{
    mapping::PresetParameters parameters;
    engine.applyParameters(parameters);
}

void MidiEventSequenceMappingWindow::mappingTableChanged(const MidiMappingTableModel*)
{
    if (okButton != nullptr)
        okButton->setEnabled(tableModel.isFullyAssigned());
    engine.update();
}

void MidiEventSequenceMappingWindow::comboBoxChanged(juce::ComboBox* comboBox)
{
    if (comboBox == deviceChooser.get())
        engine.setDevice(deviceChooser->getSelectedChannel());
}

void MidiEventSequenceMappingWindow::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    engine.setName(editor.getText());
}

void MidiEventSequenceMappingWindow::textEditorFocusLost(juce::TextEditor& editor) { engine.setName(editor.getText()); }

void MidiEventSequenceMappingWindow::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    editor.setText(engine.getName(), true);
}

void MidiEventSequenceMappingWindow::buttonPressed(int result)
{
    if (result == 1)
    {
        if (engine.revert())
            exitModalState(1);
        return;
    }
    engine.setName(nameEditor->getText());
    if (engine.confirmConflicts())
        exitModalState(0);
}

//======================================================================================================

MidiEventSequenceLiveMapper::MidiEventSequenceLiveMapper(MidiEventMappingSet& mappingSet,
                                                         const control::EventMapping& target, int index)
    : LiveMapper(mappingSet.getControlCenter()), set(mappingSet), inputPin(new MidiEventPin(this)),
      outputPin(new MidiEventPin(this))
{
    addInputPin("input", inputPin, inputPin->getDefaultValueString());
    addOutputPin("output", outputPin);
    presetListModel = std::make_unique<MidiPresetListModel>(mappingSet.getControlCenter(), target);
    tableModel = std::make_unique<MidiMappingTableModel>();
    adapter = std::make_unique<MidiEventSequenceLiveMappingEngineAdapter>(*presetListModel, *tableModel, *this);
    engine = std::make_unique<control::EventSequenceLiveMappingEngine>(*adapter, mappingSet, target, index);
}

MidiEventSequenceLiveMapper::~MidiEventSequenceLiveMapper()
{
    window.reset();
    engine.reset();
    adapter.reset();
    tableModel.reset();
    presetListModel.reset();
    auto& catalogue = tarvelion_engine::getMidiPresetCatalogue();
    for (int i = 0; i < catalogue.getNumPresets(); ++i)
        catalogue.getPreset(i)->deleteOptionEditors();
}

juce::AlertWindow* MidiEventSequenceLiveMapper::createWindow(control::LookAndFeelSource* lookAndFeelSource)
{
    auto& centre = getControlCenter();
    const auto title =
        juce::String("Complex midi control mapping for") + " \"" + engine->getKey().getDisplayName(centre) + "\"";
    control::ChannelList choices;
    centre.fillDeviceChoices(engine->getKey().getCommands(), choices);
    window = std::make_unique<MidiEventSequenceMappingWindow>(*engine, *adapter, *tableModel, title, juce::String(),
                                                              choices);
    applyLookAndFeel(*window, lookAndFeelSource);
    if (engine->getIndex() >= 0)
        engine->reload();
    return window.get();
}

void MidiEventSequenceLiveMapper::inputChanged(mapping::ChipPin* pin)
{
    if (pin != inputPin)
        return;
    const MidiEvent event(inputPin->getEvent());
    // A shift button works its modifier while another control is learnt: it is not one of the group.
    if (engine->getKey().isModifierMapping() || !set.isModifierEvent(event))
        tableModel->addReceivedEvent(event);
    outputPin->pushEvent(event);
}
} // namespace midi
