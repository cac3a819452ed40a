#pragma once

#include "control/LiveMapper.h"
#include "control/SingleEventMappingWindow.h"
#include "midi/MidiEventMappingSet.h"
#include "midi/MidiPresetCatalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <mutex>

// Learning one MIDI event for one control without a category: the user moves a knob, fader or
// button of the controller, the dialog names the event, and the chosen preset maps it.
namespace midi
{
/** The single-event learn engine's way to the MIDI preset list: the presets that suit the learnt
    event, and the preset a caller named in advance. */
class MidiSingleEventLiveMappingEngineAdapter : public control::SingleEventLiveMappingEngineAdapter
{
public:
    explicit MidiSingleEventLiveMappingEngineAdapter(MidiPresetListModel& presets) : presetListModel(presets) {}

    mapping::PresetListModel* getPresetListModel() override { return &presetListModel; }
    void eventLearnt(const control::Event& event) override { presetListModel.listPresetsForEvent(event); }
    void showMapping(const control::EventMapping& mapping, const mapping::PresetParameters& parameters) override
    {
        presetListModel.setMapping(mapping, parameters);
    }
    /** The selected preset's options, with its Auto MIDI OUT setting where the kind offers it. */
    bool getSelectedPreset(mapping::PresetParameters& parameters) override;
    bool hasPreferredPreset() override { return presetName.isNotEmpty(); }
    /** The first listed preset of the given name; the selection stays when none has it. */
    void selectPreferredPreset() override;

    void setPresetName(const juce::String& name) { presetName = name; }
    const juce::String& getPresetName() const noexcept { return presetName; }

private:
    MidiPresetListModel& presetListModel;
    juce::String presetName;
};

/** The MIDI learn dialog. */
class MidiSingleEventMappingWindow : public control::SingleEventMappingWindow
{
public:
    using SingleEventMappingWindow::SingleEventMappingWindow;
    ~MidiSingleEventMappingWindow() override = default;
};

/** The MIDI side of one single-event learn run: the device's events arrive on "input" (on any
    thread), go to the learn engine on the message thread and on to "output", so that they still
    reach the set behind. The run takes place in the mapper's own dialog, or in a component of the
    caller's, which ends its modal state once an event is learnt. Message thread, except events and
    preset notices, which are brought there. */
class MidiSingleEventLiveMapper : public control::LiveMapper,
                                  public mapping::Chip,
                                  public juce::ChangeListener,
                                  public juce::AsyncUpdater,
                                  public mapping::MappingPresetListener,
                                  public juce::MessageListener
{
public:
    /** index: the mapping of the target being edited, -1 for a new one. The target needs a command. */
    MidiSingleEventLiveMapper(MidiEventMappingSet& set, const control::EventMapping& target, int index);
    /** Also releases the MIDI presets' option editors, so the next dialog gets new ones. */
    ~MidiSingleEventLiveMapper() override;

    mapping::ChipPin* getEventPin() override { return inputPin; }
    mapping::ChipPin* getOutputPin() override { return outputPin; }
    juce::AlertWindow* createWindow(control::LookAndFeelSource* lookAndFeelSource) override;
    void closeWindow() override { window.reset(); }
    void setPresetName(const juce::String& name) override { adapter->setPresetName(name); }
    /** Runs the component's modal loop until it ends, unless the component is modal already. */
    void runModal(juce::Component* component) override;
    /** Writes the current options of the selected preset into the learnt mapping. */
    void storeMappings() override { engine->applyPreset(); }

    void inputChanged(mapping::ChipPin* pin) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    /** Hands the latest event received to the engine. */
    void handleAsyncUpdate() override;
    /** Creates the selected preset's option editors and applies it. */
    void presetChanged(const mapping::MappingPreset* preset) override;
    void presetOptionChanged(const mapping::MappingPreset*) override {}
    void handleMessage(const juce::Message& message) override;

    /** "MIDI event: " and the learnt event's long text. */
    juce::String makeEventLine() const;

    control::SingleEventLiveMappingEngine& getEngine() noexcept { return *engine; }
    MidiSingleEventLiveMappingEngineAdapter& getAdapter() noexcept { return *adapter; }
    MidiPresetListModel& getPresetListModel() noexcept { return *presetListModel; }
    MidiSingleEventMappingWindow* getWindow() const noexcept { return window.get(); }

private:
    MidiEventPin* const inputPin;
    MidiEventPin* const outputPin;
    std::unique_ptr<MidiPresetListModel> presetListModel;
    std::unique_ptr<MidiSingleEventLiveMappingEngineAdapter> adapter;
    std::unique_ptr<control::SingleEventLiveMappingEngine> engine;
    std::unique_ptr<MidiSingleEventMappingWindow> window;
    juce::Component::SafePointer<juce::Component> modalComponent;
    // The last event received, written on the delivering thread and read on the message thread.
    std::mutex latestLock;
    MidiEvent latest;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiSingleEventLiveMapper)
};
} // namespace midi
