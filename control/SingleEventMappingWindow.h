#pragma once

#include "control/ChannelChooser.h"
#include "control/SingleEventLiveMappingEngine.h"
#include "mapping/core/PresetLists.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace control
{
/** The base of the learn dialogs: an alert window with a title and a message, without icon. */
class LiveMapperWindow : public juce::AlertWindow
{
public:
    LiveMapperWindow(const juce::String& title, const juce::String& message);
};

/** The learn dialog's content: the preset selector and its option editors, the hidden device
    chooser and the mapping's name. Holds its children without owning them. */
class SingleEventMappingWindowComponent : public juce::Component
{
public:
    SingleEventMappingWindowComponent(mapping::PresetOptionsViewport* optionsViewport,
                                      mapping::PresetSelector* presetSelector, juce::Label* deviceLabel,
                                      ChannelChooser* deviceChooser, juce::Label* nameLabel,
                                      juce::TextEditor* nameEditor);
    void resized() override;
};

/** The dialog of the single-event learn engine: every choice of preset, option, device and name goes
    to the engine at once; OK confirms (asking about conflicts), Cancel restores. OK returns 0,
    Cancel 1. Message thread, except preset notices, which are brought there. */
class SingleEventMappingWindow : public LiveMapperWindow,
                                 public mapping::MappingPresetListener,
                                 public juce::ComboBox::Listener,
                                 public juce::TextEditor::Listener,
                                 public juce::MessageListener
{
public:
    SingleEventMappingWindow(SingleEventLiveMappingEngine& engine, const juce::String& title,
                             const juce::String& message, const ChannelList& deviceChannels);
    ~SingleEventMappingWindow() override;

    void presetChanged(const mapping::MappingPreset* preset) override;
    void presetOptionChanged(const mapping::MappingPreset* preset) override { presetChanged(preset); }
    void comboBoxChanged(juce::ComboBox* comboBox) override;
    void textEditorTextChanged(juce::TextEditor&) override {}
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;
    void handleMessage(const juce::Message& message) override;
    void lookAndFeelChanged() override;

    /** OK: the name, then the engine's confirmation; Cancel: the engine's cancel. */
    void buttonPressed(int result);

    /** Replaces the message shown. */
    void showMessage(const juce::String& text);
    const juce::String& getShownMessage() const noexcept { return shownMessage; }
    juce::TextEditor& getNameEditor() noexcept { return *nameEditor; }
    mapping::PresetOptionsViewport& getOptionsViewport() noexcept { return *optionsViewport; }
    mapping::PresetSelector& getPresetSelector() noexcept { return *presetSelector; }

private:
    void showSelectedPreset();

    SingleEventLiveMappingEngine& engine;
    juce::String shownMessage;
    std::unique_ptr<ChannelChooser> deviceChooser;
    std::unique_ptr<mapping::PresetOptionsViewport> optionsViewport;
    std::unique_ptr<mapping::PresetSelector> presetSelector;
    std::unique_ptr<juce::Label> deviceLabel;
    std::unique_ptr<juce::Label> nameLabel;
    std::unique_ptr<juce::TextEditor> nameEditor;
    std::unique_ptr<SingleEventMappingWindowComponent> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SingleEventMappingWindow)
};

/** The keyboard's learn dialog. */
class KeyboardSingleEventMappingWindow : public SingleEventMappingWindow
{
public:
    using SingleEventMappingWindow::SingleEventMappingWindow;
    ~KeyboardSingleEventMappingWindow() override = default;
};
} // namespace control
