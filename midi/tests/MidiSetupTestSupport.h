#pragma once

// The controller mapping and set-up tests' world: the mapping tests' control centre on loopback
// devices, controller documents written on the spot, and a counter of delivered states.

#include "control/Controller.h"
#include "midi/MidiControllerList.h"
#include "midi/MidiControllerMapping.h"
#include "midi/tests/MidiMapsTestSupport.h"
#include "midi/tests/MidiOutputTestSupport.h"
#include "midi/tests/MidiTestSupport.h"

#include <atomic>
#include <string>
#include <vector>

namespace midi::test
{
/** A MIDI controller document; the blocks are the inner text of "input-mappings" and
    "output-mappings". */
inline juce::String setupDocument(const juce::String& macDevice, const juce::String& inputs,
                                  const juce::String& outputs, const juce::String& hiRes = "off")
{
    return "<main><version major=\"1\" minor=\"0\"/><controller kind=\"midi\"><id ID=\"77\"/>"
           "<properties Model=\"Test pads\" Manufacturer=\"Test\" MacDevice=\""
           + macDevice + "\" HiRes=\"" + hiRes + "\"/><icon/><mappings><input-mappings>" + inputs
           + "</input-mappings><output-mappings>" + outputs + "</output-mappings></mappings></controller></main>";
}

inline core::Ref<control::Controller> setupController(const juce::String& text)
{
    return core::Ref<control::Controller>(new control::BuiltinController(text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

/** A document's text as a built-in entry (the text outlives the entry). */
struct SetupDocumentText
{
    juce::String text;
    BuiltinControllerEntry entry() const
    {
        return { text.toRawUTF8(), static_cast<int32_t>(text.getNumBytesAsUTF8()), false };
    }
};

/** An input mapping of one MIDI event (type "Note" or "CC") to the alias through the preset. */
inline juce::String setupInput(const juce::String& type, int number, const juce::String& alias,
                               const juce::String& preset, const juce::String& parameters = {})
{
    return "<mapping><events><midi type=\"" + type + "\" parameter=\"0x" + juce::String::toHexString(number)
           + "\" channel=\"0x1\" value=\"127\"/></events><controls><control alias=\"" + alias
           + "\"/></controls><preset name=\"" + preset + "\"><parameters>" + parameters
           + "<parameter object=\"invert\" key=\"on\" value=\"off\"/></parameters></preset></mapping>";
}

/** The output mapping sending a note at the velocity when the control takes the value. */
inline juce::String setupOutput(const juce::String& alias, const juce::String& value, int note, int velocity)
{
    return "<mapping><control alias=\"" + alias + "\" value=\"" + value + "\"/><midi type=\"Note\" parameter=\"0x"
           + juce::String::toHexString(note) + "\" channel=\"0x1\" value=\"" + juce::String(velocity)
           + "\"/></mapping>";
}

/** Counts the states the centre delivers. */
struct SetupStateCounter : control::StateChangeListener
{
    explicit SetupStateCounter(control::ControlCenter& c) : centre(c) { centre.addStateChangeListener(*this); }
    ~SetupStateCounter() override { centre.removeStateChangeListener(*this); }
    void stateChanged(const control::ControlCenter*, const control::ControlState&) override { ++count; }

    control::ControlCenter& centre;
    std::atomic<int> count { 0 };
};

struct SetupTest : miditest::LoopbackTest
{
    std::vector<std::string> captured(const juce::String& name)
    {
        std::vector<std::string> texts;
        for (const auto& message : backend.getCaptured(name))
            texts.push_back(outputHex(message));
        return texts;
    }
    /** Lists an input and an output of the name on one client, and has the inputs see them. */
    void plug(const juce::String& name, int client)
    {
        backend.addInput(name, client);
        backend.addOutput(name, client);
        inputs().refreshInputs();
    }

    MapsWorld world;
};
} // namespace midi::test
