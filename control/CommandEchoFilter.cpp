#include "control/CommandEchoFilter.h"

#include "foundation/realtime/SharedInstance.h"

namespace control
{
namespace
{
// Guards the recorded commands. Created when the program loads, before any thread can ask for
// the filter.
juce::CriticalSection echoFilterLock;

bool isRecordedKind(int32_t kind)
{
    return kind == ControlAction::setNormalKind || kind == ControlAction::setNormalTakeOverKind
           || kind == ControlAction::setPolarKind;
}
} // namespace

CommandEchoFilter& CommandEchoFilter::getInstance()
{
    // Its constructor never asks for the instance, so the holder never answers null here.
    return *realtime::SharedInstance<CommandEchoFilter>::get([] { return new CommandEchoFilter(); });
}

void CommandEchoFilter::deleteInstance() { realtime::SharedInstance<CommandEchoFilter>::end(); }

void CommandEchoFilter::noteCommand(const ControlCommand& command)
{
    if (!isRecordedKind(command.action.getKind()))
        return;
    const juce::ScopedLock sl(echoFilterLock);
    commands.insert_or_assign(command.address, command);
}

bool CommandEchoFilter::shouldSend(const ControlState& state) { return !check(state).repeats; }

CommandEchoFilter::Echo CommandEchoFilter::check(const ControlState& state)
{
    const juce::ScopedLock sl(echoFilterLock);
    const auto found = commands.find(state.address);
    if (found == commands.end())
        return {};
    if (found->second.action.getParameterRef() != state.value)
    {
        commands.erase(found);
        return {};
    }
    return { true, found->second.issuer };
}
} // namespace control
