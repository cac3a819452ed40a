/*
 * Turns a device list and a toggle button into two string pins, so that the choice of a MIDI
 * device leaves as plain text. User actions arrive through the listener callbacks, which write the
 * pins, while setInput() and setOutput() move the controls from code. refreshDevices() rebuilds
 * the list without a message unless the chosen device has vanished, so repeated refreshes do not
 * send the same choice again.
 */
#include "midi/MidiIOSelector.h"

#include "midi/MidiInputs.h"
#include "platform/midi/MidiDevices.h"

#include <cmath>

namespace midi
{
MidiIOSelector::MidiIOSelector()
    : IOSelector(refreshPeriodMs), midiIn(mapping::addOutput<mapping::StringPin>(*this, "midiIn")),
      midiOut(mapping::addOutput<mapping::StringPin>(*this, "midiOut")), inputBox("Midi Input ComboBox"),
      outputToggle("Midi OUT", "Midi OUT")
{
    outputToggle.setClickingTogglesState(true);
    addAndMakeVisible(inputBox);
    addAndMakeVisible(outputToggle);
    inputBox.addListener(this);
    outputToggle.addListener(this);
    layout.addComponent(&inputBox);
    layout.addComponent(&outputToggle, 80);
    refreshDevices();
}

MidiIOSelector::~MidiIOSelector()
{
    inputBox.removeListener(this);
    outputToggle.removeListener(this);
}

int MidiIOSelector::itemIdOf(const juce::String& name)
{
    // A combo box refuses the id 0, which stands for no selection.
    const int hash = name.hashCode();
    return hash != 0 ? hash : 1;
}

void MidiIOSelector::resized()
{
    // A width of 400 gives x = 50; a width of 200 gives -50, so the strip overhangs both sides
    // equally.
    const int x = (int) std::lround((getWidth() - 300) * 0.5);
    const int y = (int) std::lround((getHeight() - 16) * 0.5);
    layout.layOut({ x, y, 300, 16 });
}

void MidiIOSelector::getSelection(juce::String& inputName, juce::String& outputName)
{
    inputName = inputBox.getText();
    outputName = outputToggle.getToggleState() ? midiOut->getValue() : juce::String();
}

void MidiIOSelector::setInput(const juce::String& name)
{
    // The message arrives after setOutput() below has set the toggle, so comboBoxChanged() sends a
    // new name to both pins.
    inputBox.setSelectedId(name.isNotEmpty() ? itemIdOf(name) : 0, juce::sendNotificationAsync);
    setOutput(name);
}

void MidiIOSelector::setOutput(const juce::String& name)
{
    outputToggle.setToggleState(name.isNotEmpty(), juce::dontSendNotification);
}

void MidiIOSelector::refreshDevices()
{
    // Read before clear(), which drops the selection along with the items.
    const int selected = inputBox.getSelectedId();
    inputBox.clear(juce::dontSendNotification);
    inputBox.setTextWhenNothingSelected("Select a Midi Input");
    inputBox.setTextWhenNoChoicesAvailable("No available Midi Input");
    MidiInputs::getInstance().startScanning(true);
    // Devices that share a name share an id, so only the first of them gets an item.
    for (const auto& device : platform::midi::getBackend().getAvailableInputs())
        if (inputBox.indexOfItemId(itemIdOf(device.name)) < 0)
            inputBox.addItem(device.name, itemIdOf(device.name));

    if (selected != 0 && inputBox.indexOfItemId(selected) >= 0)
        inputBox.setSelectedId(selected, juce::dontSendNotification);
    else if (selected != 0)
        comboBoxChanged(&inputBox); // the chosen device has gone: the pins say so
    else
        inputBox.setSelectedId(0, juce::dontSendNotification);
}

void MidiIOSelector::comboBoxChanged(juce::ComboBox* comboBox)
{
    if (comboBox != &inputBox)
        return;
    const auto name = inputBox.getText();
    midiIn->setValue(name);
    // With the toggle off, the output pin is left as it is.
    if (outputToggle.getToggleState())
        midiOut->setValue(name);
}

void MidiIOSelector::buttonClicked(juce::Button* button)
{
    if (button == &outputToggle)
        midiOut->setValue(outputToggle.getToggleState() ? inputBox.getText() : juce::String());
}
} // namespace midi
