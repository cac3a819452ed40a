#pragma once

#include "control/KeyboardEvent.h"
#include "control/KeyboardPresets.h"
#include "control/LiveMapper.h"
#include "control/SingleEventMappingWindow.h"

#include <memory>

namespace control
{
/** The single-event learn engine's way to the keyboard presets: every preset that suits the control,
    whatever the key. */
class KeyboardSingleEventLiveMappingEngineAdapter : public SingleEventLiveMappingEngineAdapter
{
public:
    explicit KeyboardSingleEventLiveMappingEngineAdapter(KeyboardPresetListModel* model) : model(model) {}

    mapping::PresetListModel* getPresetListModel() override { return model; }
    void eventLearnt(const Event&) override { model->refresh(); }
    void showMapping(const EventMapping&, const mapping::PresetParameters& parameters) override
    {
        model->showParameters(parameters);
    }
    bool getSelectedPreset(mapping::PresetParameters& parameters) override;
    bool hasPreferredPreset() override { return false; }
    void selectPreferredPreset() override {}

private:
    KeyboardPresetListModel* model;
};

/** The keyboard's side of one learn dialog: keys arrive on "input", go to the learn engine and on to
    "output"; the dialog's message shows the learnt key. Message thread. */
class KeyboardLiveMapper : public LiveMapper, public mapping::Chip, private juce::ChangeListener
{
public:
    KeyboardLiveMapper(EventMappingSet& set, const EventMapping& mapping, int index);
    /** Also releases the keyboard presets' option editors, so the next dialog gets new ones. */
    ~KeyboardLiveMapper() override;

    mapping::ChipPin* getEventPin() override { return input; }
    mapping::ChipPin* getOutputPin() override { return output; }
    juce::AlertWindow* createWindow(LookAndFeelSource* lookAndFeelSource) override;
    void closeWindow() override { window.reset(); }
    void inputChanged(mapping::ChipPin* pin) override;

    SingleEventLiveMappingEngine& getEngine() noexcept { return *engine; }
    KeyboardSingleEventMappingWindow* getWindow() const noexcept { return window.get(); }
    /** "Keyboard event: " and the learnt key's localised description. */
    juce::String makeEventLine() const;

private:
    void changeListenerCallback(juce::ChangeBroadcaster*) override;

    KeyboardEventPin* input;
    KeyboardEventPin* output;
    std::unique_ptr<KeyboardPresetListModel> model;
    std::unique_ptr<KeyboardSingleEventLiveMappingEngineAdapter> adapter;
    std::unique_ptr<SingleEventLiveMappingEngine> engine;
    std::unique_ptr<KeyboardSingleEventMappingWindow> window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeyboardLiveMapper)
};
} // namespace control
