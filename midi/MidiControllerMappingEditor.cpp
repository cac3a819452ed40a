/*
 * Shows one MIDI controller mapping and lets the user switch its input, output, 14-bit mode and
 * take-over. Clicks leave through output pins connected to the mapping, while the plug state and
 * the hi-res value come back through input pins. setObject joins the two sides and then copies the
 * mapping's present values into the toggles. After a click the MIDI set-up is asked what is really
 * open, and a toggle whose device is closed goes back to off. A missing or built-in controller
 * locks the 14-bit toggle and the take-over buttons, but not the input and output toggles.
 */
#include "midi/MidiControllerMappingEditor.h"

#include "midi/MidiControllerList.h"
#include "midi/MidiSetup.h"

namespace midi
{
namespace
{
const juce::Colour statusOnline(0xff008000);
const juce::Colour statusOffline(0xffff0000);
} // namespace

MidiControllerStatus::MidiControllerStatus()
    : plugged(mapping::addInput<mapping::LogicPin>(*this, "plugged")),
      enableMidiIn(mapping::addOutput<mapping::LogicPin>(*this, "enableMidiIn")),
      enableMidiOut(mapping::addOutput<mapping::LogicPin>(*this, "enableMidiOut")),
      enableHiResMidi(mapping::addOutput<mapping::LogicPin>(*this, "enableHiResMidi")),
      hiResPinFeedback(mapping::addInput<mapping::LogicPin>(*this, "hiResPinFeedback")),
      stateLabel("plugState", "Offline"), midiInButton("MIDI IN"), midiOutButton("MIDI OUT"), hiResButton("14 BITS"),
      layout(std::make_unique<plinth::HorizontalLayoutManager>())
{
    // The widths are fixed, so the layout is filled once here and resized only applies it; three
    // buttons and the label take 4 x 100 = 400 pixels.
    for (auto* button : { &midiInButton, &midiOutButton, &hiResButton })
    {
        addAndMakeVisible(*button);
        button->addListener(this);
        layout->addComponent(button, 100);
    }
    addAndMakeVisible(stateLabel);
    layout->addComponent(&stateLabel, 100);
}

MidiControllerStatus::~MidiControllerStatus()
{
    for (auto* button : { &midiInButton, &midiOutButton, &hiResButton })
        button->removeListener(this);
}

// Plugging in enables the 14-bit toggle only when the controller is not locked: with plugged true
// and hiResLocked true, the input and output toggles become usable and "14 BITS" stays disabled.
void MidiControllerStatus::inputChanged(mapping::ChipPin* pin)
{
    if (pin == plugged)
    {
        const bool on = plugged->getValue();
        stateLabel.setText(on ? "Online" : "Offline", juce::dontSendNotification);
        stateLabel.setColour(juce::Label::textColourId, on ? statusOnline : statusOffline);
        midiInButton.setEnabled(on);
        midiOutButton.setEnabled(on);
        hiResButton.setEnabled(on && !hiResLocked);
    }
    else if (pin == hiResPinFeedback)
        hiResButton.setToggleState(hiResPinFeedback->getValue(), juce::dontSendNotification);
}

// A toggle button has already flipped when its click arrives, so the state read here is the new
// one.
void MidiControllerStatus::buttonClicked(juce::Button* button)
{
    if (button == &midiInButton)
        enableMidiIn->setValue(midiInButton.getToggleState());
    else if (button == &midiOutButton)
        enableMidiOut->setValue(midiOutButton.getToggleState());
    else if (button == &hiResButton)
        enableHiResMidi->setValue(hiResButton.getToggleState());
    // Must follow the pin change, because the pin carries the switch to the mapping and the check
    // asks for the state after it.
    checkDevice();
}

// Turning a toggle off sends a synchronous click, so buttonClicked writes false to the pin and
// calls this method again. The nesting ends because only toggles that are on are tested, and each
// pass has one fewer.
void MidiControllerStatus::checkDevice()
{
    // The check only looks: it does not create the set-up, and without one, or without a device
    // name, the toggles stay as they are.
    auto* setup = MidiSetup::getInstanceWithoutCreating();
    if (deviceName.isEmpty() || setup == nullptr)
        return;
    const auto [inputOpen, outputOpen] = setup->getDeviceStatus(deviceName);
    if (midiInButton.getToggleState() && !inputOpen)
        midiInButton.setToggleState(false, juce::sendNotificationSync);
    if (midiOutButton.getToggleState() && !outputOpen)
        midiOutButton.setToggleState(false, juce::sendNotificationSync);
}

// The toggles are set silently so that showing the mapping's values does not write them back
// through the pins. The final check may still switch input or output off, and that change does
// reach the pins.
void MidiControllerStatus::setStates(bool inputOn, bool outputOn, bool hiResOn, bool locked)
{
    midiInButton.setToggleState(inputOn, juce::dontSendNotification);
    midiOutButton.setToggleState(outputOn, juce::dontSendNotification);
    hiResButton.setToggleState(hiResOn, juce::dontSendNotification);
    // Kept for inputChanged, which needs the lock again when the device is plugged in later.
    hiResLocked = locked;
    hiResButton.setEnabled(!locked && plugged->getValue());
    checkDevice();
}

void MidiControllerStatus::resized() { layout->layOut(getLocalBounds()); }

//==============================================================================
MidiControllerTakeOverTriggers::MidiControllerTakeOverTriggers()
    : allTakeOver(mapping::addOutput<mapping::TriggerPin>(*this, "allTakeOver")),
      noTakeOver(mapping::addOutput<mapping::TriggerPin>(*this, "noTakeOver")), allButton("ALL"), noneButton("NONE"),
      layout(std::make_unique<plinth::HorizontalLayoutManager>())
{
    for (auto* button : { &allButton, &noneButton })
    {
        addAndMakeVisible(*button);
        button->addListener(this);
    }
}

MidiControllerTakeOverTriggers::~MidiControllerTakeOverTriggers()
{
    allButton.removeListener(this);
    noneButton.removeListener(this);
}

void MidiControllerTakeOverTriggers::buttonClicked(juce::Button* button)
{
    if (button == &allButton)
        allTakeOver->trigger();
    else if (button == &noneButton)
        noTakeOver->trigger();
}

void MidiControllerTakeOverTriggers::setLocked(bool isLocked)
{
    locked = isLocked;
    allButton.setEnabled(!locked);
    noneButton.setEnabled(!locked);
}

// The button widths depend on the component's width, so the layout is rebuilt on each resize;
// without the clear, the buttons would be added again each time. At 101 x 40 each button is 50
// wide, and the row is 30 high with 5 pixels free above and below.
void MidiControllerTakeOverTriggers::resized()
{
    layout->clear();
    layout->addComponent(&allButton, getWidth() / 2);
    layout->addComponent(&noneButton, getWidth() / 2);
    layout->layOut({ 0, 5, getWidth(), getHeight() - 10 });
}

//==============================================================================
MidiControllerMappingEditor::MidiControllerMappingEditor()
    : controllerEditor(std::make_unique<control::ControllerMappingEditor>(getMidiControllerList())),
      status(new MidiControllerStatus()), takeOverTriggers(new MidiControllerTakeOverTriggers()),
      deviceFrame(std::make_unique<plinth::Frame>(status, TRANS("Device"), plinth::Frame::defaultInsets)),
      takeOverFrame(
          std::make_unique<plinth::Frame>(takeOverTriggers, TRANS("Take-Over Batch"), plinth::Frame::defaultInsets)),
      rowLayout(new plinth::HorizontalLayoutManager()), columnLayout(std::make_unique<plinth::VerticalLayoutManager>())
{
    addAndMakeVisible(*controllerEditor);
    addAndMakeVisible(*deviceFrame);
    addAndMakeVisible(*takeOverFrame);
    // The row is still empty here; resized fills it, since the device frame's width depends on the
    // editor's.
    columnLayout->addLayoutManager(rowLayout, rowHeight);
    columnLayout->addComponent(controllerEditor.get());
}

MidiControllerMappingEditor::~MidiControllerMappingEditor()
{
    // These calls use pins of the status and the triggers, so they come before the reset of the
    // frames that own those two.
    if (mapping != nullptr)
    {
        mapping->removeListener(this);
        mapping->getPlugStatePin()->disconnect(status->getPluggedPin());
        takeOverTriggers->getAllTakeOverPin()->disconnect(mapping->getAllTakeOverPin());
        takeOverTriggers->getNoTakeOverPin()->disconnect(mapping->getNoTakeOverPin());
        mapping->getHiResPin()->removeListener(this);
    }
    // The layouts refer to the frames and the controller editor, so they are emptied before those
    // are deleted. The row is cleared before the column is reset, because the column owns it and
    // the pointer dangles afterwards.
    rowLayout->clear();
    columnLayout->clear();
    columnLayout.reset();
    controllerEditor.reset();
    deviceFrame.reset();   // with the status
    takeOverFrame.reset(); // with the triggers
    mapping = nullptr;
}

bool MidiControllerMappingEditor::setObject(core::Ref<MidiControllerMapping> object)
{
    // clearObject also ends up here: it leaves the mapping in place and returns true if there is
    // one.
    if (object == nullptr)
        return mapping != nullptr;
    // Given once; a second mapping first lets go of the first one's pins.
    if (mapping != nullptr && mapping != object)
    {
        mapping->removeListener(this);
        mapping->getPlugStatePin()->disconnect(status->getPluggedPin());
        status->getEnableMidiInPin()->disconnect(mapping->getInputEnablingPin());
        status->getEnableMidiOutPin()->disconnect(mapping->getOutputEnablingPin());
        status->getEnableHiResMidiPin()->disconnect(mapping->getHiResPin());
        takeOverTriggers->getAllTakeOverPin()->disconnect(mapping->getAllTakeOverPin());
        takeOverTriggers->getNoTakeOverPin()->disconnect(mapping->getNoTakeOverPin());
        mapping->getHiResPin()->removeListener(this);
    }
    mapping = object;
    mapping->addListener(this);
    // The name has to be set before showController below, whose device check does nothing while
    // the name is empty.
    status->setDeviceName(mapping->getMidiInputPin()->getValue());
    // The switches are connected before the toggles are filled, so that a toggle the device check
    // turns off at once also switches the mapping off.
    status->getEnableMidiInPin()->connect(mapping->getInputEnablingPin());
    status->getEnableMidiOutPin()->connect(mapping->getOutputEnablingPin());
    status->getEnableHiResMidiPin()->connect(mapping->getHiResPin());
    mapping->getPlugStatePin()->connect(status->getPluggedPin());
    takeOverTriggers->getNoTakeOverPin()->connect(mapping->getNoTakeOverPin());
    takeOverTriggers->getAllTakeOverPin()->connect(mapping->getAllTakeOverPin());
    mapping->getHiResPin()->addListener(this);
    // Copies the present plug state by hand, before showController, which reads this pin to decide
    // whether "14 BITS" is enabled.
    status->getPluggedPin()->setValue(mapping->getPlugStatePin()->getValue());
    showController(mapping->getController());
    controllerEditor->setObject(mapping);
    return true;
}

// Expects a mapping to be set, as both callers ensure. The values come from the mapping's pins;
// the controller only decides the lock.
void MidiControllerMappingEditor::showController(const core::Ref<control::Controller>& controller)
{
    const bool locked = controller == nullptr || controller->isBuiltin();
    status->setStates(mapping->getInputEnablingPin()->getValue(), mapping->getOutputEnablingPin()->getValue(),
                      mapping->getHiResPin()->getValue(), locked);
    takeOverTriggers->setLocked(locked);
}

void MidiControllerMappingEditor::controllerChanged(const control::ControllerMapping* subject,
                                                    core::Ref<control::Controller> controller)
{
    if (mapping != nullptr && subject == mapping.get())
        showController(controller);
}

// Brings a hi-res change made in the mapping back to the toggle. The status sets the toggle
// without notification, so the value does not run round in a loop.
void MidiControllerMappingEditor::pinTraversed(const mapping::ChipPin* pin)
{
    if (mapping != nullptr && pin == mapping->getHiResPin())
        status->getHiResPinFeedbackPin()->setValue(mapping->getHiResPin()->getValue());
}

void MidiControllerMappingEditor::localisationChanged(const lexarium::Localisation*)
{
    deviceFrame->setTitle(TRANS("Device"));
    takeOverFrame->setTitle(TRANS("Take-Over"));
}

void MidiControllerMappingEditor::resized()
{
    const int w = getWidth();
    rowLayout->clear();
    // Multiplies before dividing, as 31 / 48 alone is 0 in integers: a width of 480 gives 480 * 31
    // / 48 = 310.
    rowLayout->addComponent(deviceFrame.get(), w * 31 / 48);
    rowLayout->addComponent(takeOverFrame.get());
    // Only the row is refilled above; the column keeps the two entries from the constructor and is
    // just applied to the new bounds.
    columnLayout->layOut(getLocalBounds());
}
} // namespace midi
