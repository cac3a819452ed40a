#pragma once

#include "control/ControlAddress.h"
#include "control/ControlDirection.h"
#include "control/ControlValue.h"

namespace control
{
/** How a controllable announces one control: where it lives, what it holds, which way it works,
    its names and the flags the application-command machinery shows. A plain value record. */
class ControlDescription
{
public:
    ControlDescription() = default;

    /** A defined type, a concrete address, an owner, a name and a direction. */
    bool isValid() const;

    /** Reads enabled, ticked, hidden and alertSound from a juce::ApplicationCommandInfo flag word. */
    void setCommandFlags(int flags) noexcept;
    /** Writes those four flags into the word, leaving its other bits as they are. */
    void getCommandFlags(int& flags) const noexcept;

    /** A debug line: "@ctl[0x1][0x1][][0x2] .: Logic (Mute, of Column, in Mixer)". */
    juce::String toString() const;

    bool enabled = true;
    /** Hidden from key-mapping editors. */
    bool hidden = false;
    bool ticked = false;
    /** The framework may play its alert sound for it. */
    bool alertSound = true;
    /** Carried with the record; nothing in the control framework sets it. */
    bool reservedFlag = false;
    ControlDirection direction { 1 }; // In
    /** A ControlValue type code. */
    int32_t type = ControlValue::invalidType;
    ControlAddress address;
    juce::String name;
    /** The text shown to users. */
    juce::String label;
    /** Carried with the record. */
    bool extraFlag = false;
    /** The controllable that owns the control, for example "Modifiers". */
    juce::String owner;
    /** The group the control is listed under. */
    juce::String category;

private:
    JUCE_LEAK_DETECTOR(ControlDescription)
};
} // namespace control
