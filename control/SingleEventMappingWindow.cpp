/*
 * Builds the dialog in which the user finishes a live-learnt mapping, and forwards each choice to
 * the learn engine. Preset and option notices end in showSelectedPreset on the message thread,
 * which refreshes the option editor and then lets the engine rebuild its mapping; device and name
 * edits go to the engine directly. Both buttons are rewired to buttonPressed, so a click closes
 * the dialog only once the engine has agreed. The window owns the controls while the content
 * component merely arranges raw pointers to them, which dictates the order of teardown.
 */
#include "control/SingleEventMappingWindow.h"

namespace control
{
namespace
{
/** Asks the window to show the selected preset on the message thread. */
struct LearnWindowPresetMessage : public juce::Message
{
    // handleMessage acts on 0 only; a message with another value is ignored.
    int kind = 0;
};
} // namespace

LiveMapperWindow::LiveMapperWindow(const juce::String& title, const juce::String& message)
    : AlertWindow(title, message, juce::MessageBoxIconType::NoIcon, nullptr)
{
}

SingleEventMappingWindowComponent::SingleEventMappingWindowComponent(
    mapping::PresetOptionsViewport* optionsViewport, mapping::PresetSelector* presetSelector, juce::Label* deviceLabel,
    ChannelChooser* deviceChooser, juce::Label* nameLabel, juce::TextEditor* nameEditor)
{
    // The name editor is not in this list, so its own focus setting stays untouched and it can
    // take typed text. The casts give the braced list one element type.
    for (juce::Component* c :
         { static_cast<juce::Component*>(optionsViewport), static_cast<juce::Component*>(presetSelector),
           static_cast<juce::Component*>(deviceLabel), static_cast<juce::Component*>(deviceChooser),
           static_cast<juce::Component*>(nameLabel) })
        c->setWantsKeyboardFocus(false);
    // The order of these six calls matters: resized finds the children by index, from 0 for the
    // selector to 5 for the name editor.
    addAndMakeVisible(presetSelector);
    addAndMakeVisible(optionsViewport);
    // Added without being made visible, yet the label and chooser still take indices 2 and 3,
    // which is why resized goes from child 1 to child 4.
    addChildComponent(deviceLabel);
    addChildComponent(deviceChooser);
    addAndMakeVisible(nameLabel);
    addAndMakeVisible(nameEditor);
}

// Needs all six children in place. The rows are stacked with gaps of 10: the selector ends at 150,
// the options run from 160 to 380, the name label from 390 to 410 and the editor from there to
// 430.
void SingleEventMappingWindowComponent::resized()
{
    const int w = getWidth();
    getChildComponent(0)->setBounds(0, 0, w, 150);
    getChildComponent(1)->setBounds(0, 160, w, 220);
    getChildComponent(4)->setBounds(0, 390, w, 20);
    getChildComponent(5)->setBounds(0, 410, w, 20);
}

//======================================================================================================

SingleEventMappingWindow::SingleEventMappingWindow(SingleEventLiveMappingEngine& learnEngine, const juce::String& title,
                                                   const juce::String& message, const ChannelList& deviceChannels)
    : LiveMapperWindow(title, message), engine(learnEngine), shownMessage(message),
      deviceChooser(std::make_unique<ChannelChooser>()),
      optionsViewport(std::make_unique<mapping::PresetOptionsViewport>())
{
    optionsViewport->addListener(this);
    auto* model = engine.getPresetListModel();
    model->addListener(this);
    presetSelector = std::make_unique<mapping::PresetSelector>(model);

    deviceLabel = std::make_unique<juce::Label>("DeviceChannelLabel", "Target Device");
    // Filled before the window listens, so a synchronous notice sent while filling does not reach
    // the engine as a choice of device.
    deviceChooser->setChannels(deviceChannels);
    deviceChooser->addListener(this);

    nameLabel = std::make_unique<juce::Label>("NameLabel", juce::translate("Optional name"));
    nameEditor = std::make_unique<juce::TextEditor>();
    nameEditor->addListener(this);
    nameEditor->setText(engine.getMappingName(), false);

    content = std::make_unique<SingleEventMappingWindowComponent>(optionsViewport.get(), presetSelector.get(),
                                                                  deviceLabel.get(), deviceChooser.get(),
                                                                  nameLabel.get(), nameEditor.get());
    // Triggers resized, so it has to follow the construction that adds the children.
    content->setSize(450, 450);
    addCustomComponent(content.get());

    // Escape is a key to learn, not a way out.
    setEscapeKeyCancels(false);
    addButton(juce::translate("OK"), 0);
    addButton(juce::translate("Cancel"), 1);
    // The buttons ask the engine before the window closes.
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
        {
            // The button's name is its translated caption, so the comparison must use the same
            // translation as addButton above.
            const int result = button->getName() == juce::translate("Cancel") ? 1 : 0;
            // Replaces the handler installed by addButton, which would end the modal state without
            // asking the engine.
            button->onClick = [this, result] { buttonPressed(result); };
        }
}

SingleEventMappingWindow::~SingleEventMappingWindow()
{
    // The preset model is reached through the engine and is not owned here, so it must not be left
    // with a pointer to this window. The engine therefore has to outlive the window.
    deviceChooser->removeListener(this);
    optionsViewport->removeListener(this);
    engine.getPresetListModel()->removeListener(this);
    removeChildComponent(content.get()); // owned here, not by the alert window
    // The content holds plain pointers to the controls, so it is emptied before any of them is
    // destroyed.
    content->removeAllChildren();
    deviceChooser.reset();
    deviceLabel.reset();
    content.reset();
    optionsViewport.reset();
    presetSelector.reset();
    nameLabel.reset();
    nameEditor.reset();
}

void SingleEventMappingWindow::showMessage(const juce::String& text)
{
    shownMessage = text;
    setMessage(text);
}

void SingleEventMappingWindow::showSelectedPreset()
{
    auto* preset = engine.getPresetListModel()->getSelectedPreset();
    // Comes before applyPreset because the engine applies the preset with the values held by the
    // option editors.
    optionsViewport->getOptionsEditor()->setPreset(preset);
    engine.applyPreset();
}

// The argument is ignored and the model's current selection is read when the preset is shown. A
// notice from another thread is only queued, so several queued notices all show whatever is
// selected by then.
void SingleEventMappingWindow::presetChanged(const mapping::MappingPreset*)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        showSelectedPreset();
    else
        postMessage(new LearnWindowPresetMessage());
}

void SingleEventMappingWindow::handleMessage(const juce::Message& message)
{
    if (const auto* preset = dynamic_cast<const LearnWindowPresetMessage*>(&message);
        preset != nullptr && preset->kind == 0)
        showSelectedPreset();
}

void SingleEventMappingWindow::comboBoxChanged(juce::ComboBox*)
{
    engine.setTargetDevice(deviceChooser->getSelectedChannel());
}

void SingleEventMappingWindow::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    engine.setMappingName(editor.getText());
}

void SingleEventMappingWindow::textEditorFocusLost(juce::TextEditor& editor)
{
    engine.setMappingName(editor.getText());
}

void SingleEventMappingWindow::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    // Drops the unsaved typing by going back to the last name the engine was given.
    editor.setText(engine.getMappingName(), true);
}

void SingleEventMappingWindow::lookAndFeelChanged()
{
    AlertWindow::lookAndFeelChanged();
    // The editor is null until the constructor has made it. Text already in a TextEditor keeps its
    // old font unless the font is applied again.
    if (nameEditor != nullptr)
        nameEditor->applyFontToAllText(nameEditor->getFont());
}

void SingleEventMappingWindow::buttonPressed(int result)
{
    if (result == 1)
    {
        if (engine.cancel())
            exitModalState(1);
        return;
    }
    // Takes over a name typed without Return or a loss of focus. It is stored before the conflict
    // question, so it stays set even when the answer keeps the window open.
    engine.setMappingName(nameEditor->getText());
    if (engine.confirmConflicts())
        exitModalState(0);
}
} // namespace control
