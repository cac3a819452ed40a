#pragma once

#include "control/ControlCommand.h"
#include "control/ControlState.h"

#include <map>

namespace control
{
/** Holds back controller feedback that would only repeat the value a recorded command asked for.
    One process-wide instance, created and deleted under its holder's lock; every call takes the
    echo-filter lock, so the command threads and the state-out thread may use it at once. */
class CommandEchoFilter
{
public:
    /** The instance, created empty on first use (and again after deleteInstance). */
    static CommandEchoFilter& getInstance();
    /** Deletes the instance if there is one (the control centre's destructor does). */
    static void deleteInstance();

    /** Keeps a copy of a SetNormal, SetNormalTakeOver or SetPolar command under its address,
        replacing the earlier one; other kinds are ignored. */
    void noteCommand(const ControlCommand& command);
    /** False while the state only echoes the recorded command's value; a different value forgets
        the command and gives true. */
    bool shouldSend(const ControlState& state);

    /** What a state would echo: whether it repeats the recorded command's value, and who issued that
        command (null when the issuer did not say). */
    struct Echo
    {
        bool repeats = false;
        const void* issuer = nullptr;
    };
    /** As shouldSend: a repeated value keeps the record, a different one forgets it. */
    Echo check(const ControlState& state);

private:
    CommandEchoFilter() = default;

    std::map<ControlAddress, ControlCommand> commands;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CommandEchoFilter)
};
} // namespace control
