/*
 * Fills a combo box with the names of the MIDI inputs found at construction and turns the user's
 * choices into pin values. Choosing a device writes its name to midiIn, and to midiOut as well
 * while the toggle is on.
 */
#include "midi/chips/MidiIOSelector.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace midi
{
MidiIOSelector::SelectionChip::SelectionChip()
    : midiIn(mapping::addOutput<mapping::StringPin>(*this, "midiIn")),
      midiOut(mapping::addOutput<mapping::StringPin>(*this, "midiOut"))
{
}

MidiIOSelector::MidiIOSelector() : chip(new SelectionChip()), inputs("Midi Input ComboBox"), output("Midi OUT")
{
    inputs.setTextWhenNothingSelected("Select a Midi Input");
    inputs.setTextWhenNoChoicesAvailable("No available Midi Input");
    // Item ids start at 1 because a ComboBox reserves 0 for no selection.
    int itemId = 1;
    for (const auto& device : juce::MidiInput::getAvailableDevices())
        inputs.addItem(device.name, itemId++);
    inputs.addListener(this);
    output.addListener(this);
    addAndMakeVisible(inputs);
    addAndMakeVisible(output);
}

MidiIOSelector::~MidiIOSelector()
{
    inputs.removeListener(this);
    output.removeListener(this);
}

void MidiIOSelector::resized()
{
    auto area = getLocalBounds().reduced(5);
    output.setBounds(area.removeFromRight(100));
    inputs.setBounds(area.removeFromLeft(area.getWidth() - 5));
}

juce::String MidiIOSelector::getChosenInput() const { return inputs.getItemText(inputs.getSelectedItemIndex()); }

void MidiIOSelector::comboBoxChanged(juce::ComboBox*)
{
    const juce::String chosen = getChosenInput();
    chip->midiIn->setValue(chosen);
    if (output.getToggleState())
        chip->midiOut->setValue(chosen);
}

void MidiIOSelector::buttonClicked(juce::Button*)
{
    // Switching the toggle off sends an empty name, withdrawing the earlier choice; midiIn keeps
    // its value.
    chip->midiOut->setValue(output.getToggleState() ? getChosenInput() : juce::String());
}
} // namespace midi
