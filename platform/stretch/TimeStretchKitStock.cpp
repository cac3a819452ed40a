#include "platform/stretch/TimeStretchKitStock.h"

#include "foundation/realtime/AudioWorkerPool.h"

#include <juce_events/juce_events.h>

#include <algorithm>

#if JUCE_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace platform::stretch
{
namespace
{
// The ranges create accepts, so that an order it would refuse makes nothing.
bool acceptable(const TimeStretchKitStock::Arguments& a)
{
    return a.outputBlockSize >= 1 && a.outputBlockSize <= 65536 && a.channels >= 1 && a.channels <= 64
           && a.sampleRate >= 8000.0f && a.sampleRate <= 384000.0f
           && (a.mode == TimeStretchKit::faster || a.mode == TimeStretchKit::finer
               || a.mode == TimeStretchKit::finerShortWindow)
           && a.minFactor > 0.0f && a.minFactor <= 1.0f;
}

constexpr int makerNiceness = 10;

// The cores the process may run on (taskset), one of them left to the thread that orders.
int defaultMakers()
{
    return std::clamp(realtime::AudioWorkerPool::usableCores() - 1, 1, TimeStretchKitStock::maxMakers);
}
} // namespace

TimeStretchKitStock::TimeStretchKitStock(int keep, int makerCount)
    : keepMs(std::max(keep, 0)), makers(makerCount > 0 ? std::min(makerCount, maxMakers) : defaultMakers())
{
}

TimeStretchKitStock::~TimeStretchKitStock()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
        orders.clear();
    }
    wake.notify_all();
    madeOne.notify_all();
    for (auto& thread : threads)
        if (thread.joinable())
            thread.join();
}

namespace
{
/** The process's stock goes with the framework's shutdown, before the static objects that count
    the instances still alive (and would count those it keeps). */
struct SharedStock final : TimeStretchKitStock, juce::DeletedAtShutdown
{
    ~SharedStock() override;
};

std::mutex sharedLock;
SharedStock* shared = nullptr;

SharedStock::~SharedStock()
{
    const std::lock_guard<std::mutex> guard(sharedLock);
    if (shared == this)
        shared = nullptr;
}
} // namespace

TimeStretchKitStock& TimeStretchKitStock::getShared()
{
    const std::lock_guard<std::mutex> guard(sharedLock);
    if (shared == nullptr)
        shared = new SharedStock();
    return *shared;
}

void TimeStretchKitStock::order(const Arguments& arguments, int count)
{
    if (count < 1 || !acceptable(arguments))
        return;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (stopping)
            return;
        const auto held = [this] { return static_cast<int>(orders.size() + ready.size() + making.size()); };
        for (int i = 0; i < count && held() < maxStock; ++i)
            orders.push_back(arguments);
        // A thread for each order waiting, as many as the stock may run; the one waiting to delete
        // what no one takes counts too, as it makes the next order as well.
        for (int slot = 0; slot < makers && running < makers && running < static_cast<int>(orders.size()); ++slot)
        {
            if (slotRunning[slot])
                continue;
            // A thread of this slot has left its loop (it said so under the lock) and only returns.
            if (threads[slot].joinable())
                threads[slot].join();
            slotRunning[slot] = true;
            ++running;
            threads[slot] = std::thread([this, slot] { run(slot); });
        }
    }
    wake.notify_all();
}

bool TimeStretchKitStock::isBeingMade(const Arguments& arguments) const
{
    return std::find(making.begin(), making.end(), arguments) != making.end();
}

std::unique_ptr<TimeStretchKit> TimeStretchKitStock::take(const Arguments& arguments)
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;)
    {
        const auto found = std::find_if(ready.begin(), ready.end(),
                                        [&arguments](const Ready& entry) { return entry.arguments == arguments; });
        if (found != ready.end())
        {
            auto kit = std::move(found->kit);
            ready.erase(found);
            return kit;
        }
        // The caller makes its own: the stock makes one fewer.
        if (const auto order = std::find(orders.begin(), orders.end(), arguments); order != orders.end())
        {
            orders.erase(order);
            return nullptr;
        }
        if (stopping || !isBeingMade(arguments))
            return nullptr;
        madeOne.wait(guard);
    }
}

int TimeStretchKitStock::getReadyCount() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return static_cast<int>(ready.size());
}

int TimeStretchKitStock::getOrderedCount() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return static_cast<int>(orders.size() + making.size());
}

int TimeStretchKitStock::getMadeCount() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return made;
}

void TimeStretchKitStock::run(int slot)
{
#if JUCE_LINUX
    // Made ahead of need, beside the work that shows the window: on busy cores that work goes
    // first. A take that waits for one of these leaves its core to it.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), makerNiceness);
#endif
    const auto keep = std::chrono::milliseconds(keepMs);
    std::unique_lock<std::mutex> guard(lock);
    for (;;)
    {
        // Instances no one took in time go, outside the lock.
        while (!ready.empty() && std::chrono::steady_clock::now() - ready.front().madeAt >= keep)
        {
            auto expired = std::move(ready.front().kit);
            ready.pop_front();
            guard.unlock();
            expired.reset();
            guard.lock();
        }
        if (stopping)
            break;
        if (!orders.empty())
        {
            const auto arguments = orders.front();
            orders.pop_front();
            making.push_back(arguments);
            guard.unlock();
            auto kit = TimeStretchKit::create(arguments.outputBlockSize, arguments.channels, arguments.sampleRate,
                                              arguments.mode, arguments.minFactor);
            // A player starts at its media's own speed and pitch: its settle there finds this done.
            if (kit != nullptr)
            {
                float one = 1.0f;
                kit->settle(one, 1.0f);
            }
            guard.lock();
            making.erase(std::find(making.begin(), making.end(), arguments));
            if (kit != nullptr)
            {
                ready.push_back({ arguments, std::move(kit), std::chrono::steady_clock::now() });
                ++made;
            }
            // A take waiting for this one finds it, or makes its own when it failed.
            madeOne.notify_all();
            continue;
        }
        // Nothing to make: one thread stays while instances are kept, to delete them in time; the
        // next order starts the others again.
        if (ready.empty() || running > 1)
            break;
        wake.wait_until(guard, ready.front().madeAt + keep);
    }
    --running;
    slotRunning[slot] = false;
}
} // namespace platform::stretch
