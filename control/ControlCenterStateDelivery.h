#pragma once

#include "control/ControlCenterListeners.h"
#include "control/ControlState.h"
#include "control/StateChangeListener.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace control
{
class ControlCenter;

namespace centre
{
/** The control centre's state delivery. Posted states wait in one queue, in posting order, and the
    state-out thread hands them, one at a time, to the state listeners. While the start-up
    registration fills the registry, states and full broadcasts are held, and released in posting
    order when it ends. Posting takes the lock for one copy and wakes the thread; the thread takes
    the whole queue in one swap and calls the listeners outside the lock, so they may post too.

    The queue has many producers (every thread that changes a control) and must keep every
    accepted state, so it is a locked, growing list rather than a fixed-size lock-free queue; no
    audio-thread code posts here. */
class StateDelivery
{
public:
    /** broadcastNow posts the current value of every output control, marked with the origin.
        Starts the state-out thread. */
    StateDelivery(ControlCenter& centre, std::function<void(int32_t)> broadcastNow);
    ~StateDelivery();

    /** Stops the state-out thread, waiting for it; undelivered states are dropped. */
    void stop();

    /** Any thread: holds, drops or queues the state (see ControlCenter::postState). */
    void post(const ControlState& state);
    /** Any thread: broadcasts now, or once the start-up registration has ended (each origin once). */
    void broadcast(int32_t origin);

    /** From now on states and broadcasts are held. */
    void beginHolding();
    /** Checks and queues what was held, in posting order, until nothing is held any more; then
        states flow again. */
    void releaseHeld();
    /** Whether states are being held (lock-free). */
    bool isHolding() const noexcept { return holding.load(); }

    void addListener(StateChangeListener& listener) { listeners.add(listener); }
    void removeListener(StateChangeListener& listener) { listeners.remove(listener); }

private:
    class OutThread;

    /** Not described as disabled, and enabled where it lives. */
    bool isDeliverable(const ControlState& state);
    /** False (and nothing kept) while states are not held. */
    bool holdIfHolding(const ControlState& state);
    void enqueue(const ControlState& state);
    void run();

    ControlCenter& centre;
    std::function<void(int32_t)> broadcastNow;

    std::mutex lock; // the queue, the held states and broadcasts, and changes of holding
    std::vector<ControlState> inQueue;
    std::vector<ControlState> held;
    std::vector<int32_t> heldBroadcasts;
    std::atomic<bool> holding { false };

    ListenerList<StateChangeListener> listeners;
    std::vector<StateChangeListener*> round; // state-out thread only
    // State-out thread: a batch that ends within burstGapMs of the last one is part of a burst.
    static constexpr double burstGapMs = 5.0;
    double lastBatchEndMs = 0.0;

    std::unique_ptr<OutThread> thread; // last: started once everything above exists
};
} // namespace centre
} // namespace control
