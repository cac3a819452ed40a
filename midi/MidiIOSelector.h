#pragma once

#include "control/LiveMapper.h"
#include "mapping/core/Pins.h"
#include "plinth/layout/LayoutManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace midi
{
/** Picks a MIDI input device by name and, with "Midi OUT" on, the same device for output; as a chip
    it sends the choices on "midiIn" and "midiOut". The list is refreshed every second (which keeps
    the MIDI inputs scanning); a chosen device that disappears empties the pins and is not chosen
    again when it comes back. Items carry their name's hash code as id, so the choice survives a
    rebuilt list. Message thread. */
class MidiIOSelector : public control::IOSelector,
                       public mapping::Chip,
                       public juce::ComboBox::Listener,
                       public juce::Button::Listener
{
public:
    static constexpr int refreshPeriodMs = 1000;

    MidiIOSelector();
    ~MidiIOSelector() override;

    void resized() override;
    void getSelection(juce::String& inputName, juce::String& outputName) override;
    /** Selects the device (none for the empty name) with an asynchronous change message, then
        switches "Midi OUT" to match. */
    void setInput(const juce::String& name) override;
    /** "Midi OUT" on for a name, off for none, without a message. */
    void setOutput(const juce::String& name) override;
    void refreshDevices() override;
    void inputChanged(mapping::ChipPin*) override {}
    void comboBoxChanged(juce::ComboBox* comboBox) override;
    void buttonClicked(juce::Button* button) override;

    /** The item id of a device name. */
    static int itemIdOf(const juce::String& name);

    juce::ComboBox& getInputBox() noexcept { return inputBox; }
    juce::TextButton& getOutputToggle() noexcept { return outputToggle; }
    mapping::StringPin* getMidiInPin() const noexcept { return midiIn; }
    mapping::StringPin* getMidiOutPin() const noexcept { return midiOut; }

private:
    mapping::StringPin* const midiIn;
    mapping::StringPin* const midiOut;
    juce::ComboBox inputBox;
    juce::TextButton outputToggle;
    plinth::HorizontalLayoutManager layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiIOSelector)
};
} // namespace midi
