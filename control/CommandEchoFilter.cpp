#include "control/CommandEchoFilter.h"

namespace control
{
namespace
{
// Created when the program loads, before any thread can ask for the filter.
juce::CriticalSection echoFilterLock;
CommandEchoFilter* instance = nullptr;

bool isRecordedKind(int32_t kind)
{
    return kind == ControlAction::setNormalKind || kind == ControlAction::setNormalTakeOverKind
           || kind == ControlAction::setPolarKind;
}
} // namespace

CommandEchoFilter& CommandEchoFilter::getInstance()
{
    const juce::ScopedLock sl(echoFilterLock);
    if (instance == nullptr)
        instance = new CommandEchoFilter();
    return *instance;
}

void CommandEchoFilter::deleteInstance()
{
    const juce::ScopedLock sl(echoFilterLock);
    delete instance;
    instance = nullptr;
}

void CommandEchoFilter::noteCommand(const ControlCommand& command)
{
    if (!isRecordedKind(command.action.getKind()))
        return;
    const juce::ScopedLock sl(echoFilterLock);
    commands.insert_or_assign(command.address, command);
}

bool CommandEchoFilter::shouldSend(const ControlState& state)
{
    const juce::ScopedLock sl(echoFilterLock);
    const auto found = commands.find(state.address);
    if (found == commands.end())
        return true;
    if (found->second.action.getParameterRef() != state.value)
    {
        commands.erase(found);
        return true;
    }
    return false;
}
} // namespace control
