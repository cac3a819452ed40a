/*
 * Judges a command by its origin first and then by its address space, and holds back application
 * commands until the message thread can run them. One mutex guards both the allow-list and the
 * queue, and it is released before listeners or commands run, so either may call back into the
 * gate.
 */
#include "control/ControlCenterCommandGate.h"

namespace control::centre
{
CommandGate::CommandGate(std::function<bool(juce::CommandID)> invokeCommand) : invoke(std::move(invokeCommand)) {}

juce::String CommandGate::checkOrigin(const ControlCommand& command) const
{
    if (ControlCenter::isTrustedOrigin(command.origin))
        return {};
    switch (command.address.getSpace())
    {
        case ControlAddress::controlSpace:
        case ControlAddress::modifierSpace: return {};
        case ControlAddress::applicationSpace:
            // The allow-list matters just for origins that are not trusted; an ID missing from it
            // is refused.
            if (isAllowed(static_cast<juce::CommandID>(command.address.getApplicationCommand().get())))
                return {};
            return "application command not allowed for this origin";
        case ControlAddress::registerSpace: return "register commands are not allowed for this origin";
        default: return {}; // not performed anyway
    }
}

bool CommandGate::admit(const ControlCommand& command)
{
    const auto reason = checkOrigin(command);
    if (reason.isEmpty())
        return true;
    juce::Logger::writeToLog("ControlCenter: refused " + command.toString() + " from " + getOriginName(command.origin)
                             + ": " + reason);
    // The scratch list is local, so a listener that causes another refusal gets a list of its own.
    std::vector<ControlCenter::RefusedCommandListener*> round;
    listeners.callEach(round, [&](ControlCenter::RefusedCommandListener& l) { l.commandRefused(command, reason); });
    return false;
}

void CommandGate::allow(juce::CommandID commandID)
{
    const std::lock_guard<std::mutex> guard(lock);
    allowed.insert(commandID);
}

void CommandGate::disallow(juce::CommandID commandID)
{
    const std::lock_guard<std::mutex> guard(lock);
    allowed.erase(commandID);
}

bool CommandGate::isAllowed(juce::CommandID commandID) const
{
    const std::lock_guard<std::mutex> guard(lock);
    return allowed.count(commandID) != 0;
}

void CommandGate::invokeOnMessageThread(juce::CommandID commandID)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        queued.push_back(commandID);
    }
    // Requested after the push, so the timer round that answers it finds the command.
    relay.request();
}

void CommandGate::invokeQueued()
{
    std::vector<juce::CommandID> commands;
    {
        const std::lock_guard<std::mutex> guard(lock);
        // Swapping empties the queue under the lock; a command queued by an invoked one waits for
        // a later round.
        std::swap(commands, queued);
    }
    for (const auto id : commands)
        invoke(id);
}
} // namespace control::centre
