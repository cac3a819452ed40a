#pragma once

#include "control/ControlAction.h"
#include "control/ControlAddress.h"

namespace control
{
/** Who issued a command. The control centre lets the local user interface and skin scripts reach
    every address space; controllers, remote clients and commands whose issuer did not say reach
    only the Control and Modifier spaces and the application commands on its allow-list. */
enum class CommandOrigin : int32_t
{
    unspecified = 0,
    userInterface = 1,
    keyboard = 2,
    midiController = 3,
    remoteClient = 4,
    script = 5,
};

/** "unspecified", "user interface", "keyboard", "MIDI controller", "remote client", "script". */
const char* getOriginName(CommandOrigin origin) noexcept;

/** An action asked for on an address: what controllers, the skin, the remote app and the
    command manager send to the control centre. A plain value record. */
class ControlCommand
{
public:
    /** The invalid address with no action. */
    ControlCommand() = default;
    explicit ControlCommand(const ControlAddress& target);
    ControlCommand(const ControlAddress& target, const ControlAction& actionToPerform);

    /** Equal addresses and actions; fromUser does not count. */
    bool operator==(const ControlCommand& other) const;
    bool operator!=(const ControlCommand& other) const { return !operator==(other); }
    /** By address, then by action. */
    bool operator<(const ControlCommand& other) const;

    /** Address " .= " action, for example @ctl[0x7][0x1][][0x1] .= SetNormal(.[0.5]). */
    juce::String toString() const;
    /** Reads the text form from the start of the text; text after it is ignored. On failure the
        address may hold a partly read value. */
    bool fromString(const juce::String& text);
    bool parse(const slyde::TokenStream& tokens);

    ControlAddress address;
    ControlAction action;
    /** 1 for every new command, kept by copies; a command with 0 is recorded in the command echo
        filter before it is performed. */
    int32_t fromUser = 1;
    /** Set by whoever issues the command; kept by copies and not part of equality or the text form. */
    CommandOrigin origin = CommandOrigin::unspecified;
    /** The object that issued it (a controller's mapping), opaque; kept by copies and not part of
        equality or the text form. Null when the issuer did not say. */
    const void* issuer = nullptr;

private:
    JUCE_LEAK_DETECTOR(ControlCommand)
};
} // namespace control
