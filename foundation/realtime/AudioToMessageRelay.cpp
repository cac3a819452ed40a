#include "foundation/realtime/AudioToMessageRelay.h"

#include <algorithm>

namespace realtime
{
class AudioToMessageRelay::Dispatcher : private juce::Timer
{
public:
    static Dispatcher& get()
    {
        // Never destroyed: clients may outlive static destruction order, and the timer is stopped
        // whenever the last client goes.
        static Dispatcher* dispatcher = new Dispatcher();
        return *dispatcher;
    }

    void add(Client* client)
    {
        const juce::ScopedLock sl(lock);
        clients.push_back(client);
        if (client->mode == Mode::everyTick)
            ++polls;
        if (clients.size() == 1)
            startTimer(intervalMs);
    }

    void remove(Client* client)
    {
        const juce::ScopedLock sl(lock);
        const auto it = std::find(clients.begin(), clients.end(), client);
        if (it == clients.end())
            return;
        const auto index = (size_t) (it - clients.begin());
        if (client->mode == Mode::everyTick)
            --polls;
        clients.erase(it);
        // A pass in progress (this thread, inside a delivery) must not skip the next client.
        if (delivering && index < nextIndex)
            --nextIndex;
        if (clients.empty())
            stopTimer();
    }

    int size()
    {
        const juce::ScopedLock sl(lock);
        return (int) clients.size();
    }

    void deliverAll()
    {
        // The lock is re-entrant: a delivery may add or remove clients (itself included); the
        // index is kept right by remove. Other threads wait; the audio thread never takes it.
        const juce::ScopedLock sl(lock);
        if (delivering)
            return;
        // Taken down before the clients' flags are read: a request raised after this is seen now
        // or at the next tick.
        if (!anyRequested.exchange(false, std::memory_order_acq_rel) && polls == 0)
            return;
        delivering = true;
        for (nextIndex = 0; nextIndex < clients.size();)
        {
            auto* client = clients[nextIndex++];
            const bool due =
                client->mode == Mode::everyTick || client->pending.exchange(false, std::memory_order_acq_rel);
            if (due && client->deliver)
            {
                // A copy: the delivery may destroy its own client, and with it the function.
                const auto deliverNow = client->deliver;
                deliverNow();
            }
        }
        delivering = false;
    }

private:
    void timerCallback() override { deliverAll(); }

    juce::CriticalSection lock;
    std::vector<Client*> clients;
    int polls = 0; // clients of Mode::everyTick
    size_t nextIndex = 0;
    bool delivering = false;
};

AudioToMessageRelay::Client::Client(std::function<void()> deliverFunction, Mode deliveryMode)
    : deliver(std::move(deliverFunction)), mode(deliveryMode)
{
    Dispatcher::get().add(this);
}

AudioToMessageRelay::Client::~Client() { Dispatcher::get().remove(this); }

void AudioToMessageRelay::deliverPending() { Dispatcher::get().deliverAll(); }

int AudioToMessageRelay::getNumClients() { return Dispatcher::get().size(); }
} // namespace realtime
