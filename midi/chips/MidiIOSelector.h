#pragma once

#include "mapping/core/Pins.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace midi
{
/** Picks a MIDI input and whether MIDI goes out to the same device; its chip sends the choices on
    "midiIn" and "midiOut". Message thread. */
class MidiIOSelector : public juce::Component, private juce::ComboBox::Listener, private juce::Button::Listener
{
public:
    MidiIOSelector();
    ~MidiIOSelector() override;

    /** The chip whose output pins "midiIn" and "midiOut" carry the chosen device names. */
    mapping::Chip* getChip() const noexcept { return chip.get(); }

    void resized() override;

private:
    /** Holds the two output pins; nothing arrives at it. */
    class SelectionChip : public mapping::Chip
    {
    public:
        SelectionChip();
        void inputChanged(mapping::ChipPin*) override {}

        mapping::StringPin* const midiIn;
        mapping::StringPin* const midiOut;
    };

    /** The chosen item's text; empty while nothing is chosen. */
    juce::String getChosenInput() const;
    void comboBoxChanged(juce::ComboBox* box) override;
    void buttonClicked(juce::Button* button) override;

    core::Ref<SelectionChip> chip;
    juce::ComboBox inputs;
    juce::ToggleButton output;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiIOSelector)
};
} // namespace midi
