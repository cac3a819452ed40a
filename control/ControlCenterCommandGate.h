#pragma once

#include "control/ControlCenter.h"
#include "control/ControlCenterListeners.h"

#include "foundation/realtime/AudioToMessageRelay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <mutex>
#include <set>
#include <vector>

namespace control::centre
{
/** The control centre's command gate: which origins may send which commands (see ControlCenter),
    the listeners told of every refusal on the refused command's thread, and the way of application
    commands issued off the message thread onto it. Those are queued in issuing order; the issuer
    raises the relay's flag and the relay's message-thread timer invokes them. The queue has many
    producers (MIDI input, remote clients), so it is a short locked list. */
class CommandGate
{
public:
    /** invoke runs an application command on the message thread. */
    explicit CommandGate(std::function<bool(juce::CommandID)> invoke);

    /** True when the command's origin may send it; otherwise logs it, tells the refusal listeners
        and returns false. */
    bool admit(const ControlCommand& command);

    void allow(juce::CommandID commandID);
    void disallow(juce::CommandID commandID);
    bool isAllowed(juce::CommandID commandID) const;

    void addListener(ControlCenter::RefusedCommandListener& listener) { listeners.add(listener); }
    void removeListener(ControlCenter::RefusedCommandListener& listener) { listeners.remove(listener); }

    /** Any thread: the command runs on the message thread, after those queued before it. */
    void invokeOnMessageThread(juce::CommandID commandID);

private:
    /** An empty text when the origin may send the command, else why not. */
    juce::String checkOrigin(const ControlCommand& command) const;
    /** Message thread: invokes the queued commands, oldest first. */
    void invokeQueued();

    std::function<bool(juce::CommandID)> invoke;

    mutable std::mutex lock; // the allow-list and the queue
    std::set<juce::CommandID> allowed;
    std::vector<juce::CommandID> queued;

    ListenerList<ControlCenter::RefusedCommandListener> listeners;

    realtime::AudioToMessageRelay::Client relay { [this] { invokeQueued(); } };
};
} // namespace control::centre
