#include "qorv/processors/ChangeMessageRelay.h"

#include <algorithm>

namespace qorv
{
ChangeMessageRelay::Client::Client(juce::ChangeBroadcaster& target) : broadcaster(target) { getInstance().add(this); }

ChangeMessageRelay::Client::~Client() { getInstance().remove(this); }

ChangeMessageRelay& ChangeMessageRelay::getInstance()
{
    static ChangeMessageRelay relay;
    return relay;
}

void ChangeMessageRelay::add(Client* client)
{
    const juce::ScopedLock sl(lock);
    clients.push_back(client);
    if (clients.size() == 1)
        startTimer(intervalMs);
}

void ChangeMessageRelay::remove(Client* client)
{
    const juce::ScopedLock sl(lock);
    clients.erase(std::remove(clients.begin(), clients.end(), client), clients.end());
    if (clients.empty())
        stopTimer();
}

void ChangeMessageRelay::timerCallback()
{
    // Message thread. sendChangeMessage only posts; the listeners run later, outside this lock.
    const juce::ScopedLock sl(lock);
    for (Client* client : clients)
        if (client->pending.exchange(false, std::memory_order_acq_rel))
            client->broadcaster.sendChangeMessage();
}
} // namespace qorv
