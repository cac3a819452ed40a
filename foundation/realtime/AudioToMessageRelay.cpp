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
            polls.push_back(client);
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
        clients.erase(it);
        // A pass in progress (this thread, inside a delivery) must not skip the next client.
        if (delivering && index < nextIndex)
            --nextIndex;
        if (const auto poll = std::find(polls.begin(), polls.end(), client); poll != polls.end())
        {
            if (delivering && (size_t) (poll - polls.begin()) < nextPoll)
                --nextPoll;
            polls.erase(poll);
        }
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
        const bool requested = anyRequested.exchange(false, std::memory_order_acq_rel);
        if (!requested && polls.empty())
            return;
        delivering = true;
        if (requested)
        {
            for (nextIndex = 0; nextIndex < clients.size();)
            {
                auto* client = clients[nextIndex++];
                if (client->mode == Mode::everyTick || client->pending.exchange(false, std::memory_order_acq_rel))
                    deliverOne(*client);
            }
        }
        else
        {
            // Without a request only the polls run: the other clients' flags are not looked at.
            for (nextPoll = 0; nextPoll < polls.size();)
                deliverOne(*polls[nextPoll++]);
        }
        delivering = false;
    }

private:
    void timerCallback() override { deliverAll(); }

    static void deliverOne(Client& client)
    {
        if (!client.deliver)
            return;
        // A copy: the delivery may destroy its own client, and with it the function.
        const auto deliverNow = client.deliver;
        deliverNow();
    }

    juce::CriticalSection lock;
    std::vector<Client*> clients;
    std::vector<Client*> polls; // the clients of Mode::everyTick, in the same order
    size_t nextIndex = 0, nextPoll = 0;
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
