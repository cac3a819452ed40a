#include "control/ControlCenterStateDelivery.h"

#include "control/ControlCenter.h"

#include <algorithm>

namespace control::centre
{
class StateDelivery::OutThread final : public juce::Thread
{
public:
    explicit OutThread(StateDelivery& d) : juce::Thread(ControlCenter::stateOutThreadName), delivery(d) {}
    void run() override { delivery.run(); }

private:
    StateDelivery& delivery;
};

StateDelivery::StateDelivery(ControlCenter& owner, std::function<void(int32_t)> broadcast)
    : centre(owner), broadcastNow(std::move(broadcast)), thread(std::make_unique<OutThread>(*this))
{
    thread->startThread();
}

StateDelivery::~StateDelivery() { stop(); }

void StateDelivery::stop() { thread->stopThread(-1); }

bool StateDelivery::isDeliverable(const ControlState& state)
{
    ControlDescription description;
    if (centre.findControlDescription(state.address, description) && !description.enabled)
        return false;
    return centre.isEnabled(state.address);
}

void StateDelivery::post(const ControlState& state)
{
    // A look without the lock first: states mostly flow, and a post takes the lock once.
    if (holding.load() && holdIfHolding(state))
        return;
    if (!isDeliverable(state))
        return;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (holding.load())
        {
            held.push_back(state); // the start-up registration began meanwhile
            return;
        }
        inQueue.push_back(state);
    }
    thread->notify();
}

void StateDelivery::broadcast(int32_t origin)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (holding.load())
        {
            if (std::find(heldBroadcasts.begin(), heldBroadcasts.end(), origin) == heldBroadcasts.end())
                heldBroadcasts.push_back(origin);
            return;
        }
    }
    broadcastNow(origin);
}

void StateDelivery::beginHolding()
{
    const std::lock_guard<std::mutex> guard(lock);
    holding.store(true);
}

void StateDelivery::releaseHeld()
{
    std::vector<ControlState> states;
    std::vector<int32_t> broadcasts;
    for (;;)
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            if (held.empty() && heldBroadcasts.empty())
            {
                holding.store(false);
                return;
            }
            std::swap(states, held);
            std::swap(broadcasts, heldBroadcasts);
        }
        for (const auto& state : states)
            if (isDeliverable(state))
                enqueue(state);
        states.clear();
        for (const auto origin : broadcasts)
            broadcastNow(origin); // still held: taken on the next round, after the states above
        broadcasts.clear();
    }
}

bool StateDelivery::holdIfHolding(const ControlState& state)
{
    const std::lock_guard<std::mutex> guard(lock);
    if (!holding.load())
        return false;
    held.push_back(state);
    return true;
}

void StateDelivery::enqueue(const ControlState& state)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        inQueue.push_back(state);
    }
    thread->notify();
}

void StateDelivery::run()
{
    std::vector<ControlState> batch;
    while (!thread->threadShouldExit())
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            std::swap(batch, inQueue);
        }
        if (batch.empty())
        {
            thread->wait(-1);
            continue;
        }
        for (const auto& state : batch)
        {
            if (thread->threadShouldExit())
                break;
            listeners.callEach(round, [&](StateChangeListener& listener) { listener.stateChanged(&centre, state); });
        }
        batch.clear();
        // Lets a burst of posts gather into the next batch: a sleep that their notices do not cut
        // short (a wait would end at the next post's, and each post would wake the thread again).
        // A batch that came long after the last one (a state now and then, as a running clock's
        // progress posts) has no burst behind it: the thread waits for the next post at once,
        // which saves a sleep a batch; a burst gathers from its second batch on.
        const auto batchEnd = juce::Time::getMillisecondCounterHiRes();
        if (batchEnd - lastBatchEndMs < burstGapMs)
            juce::Thread::sleep(1);
        lastBatchEndMs = batchEnd;
    }
}
} // namespace control::centre
