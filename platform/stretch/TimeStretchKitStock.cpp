#include "platform/stretch/TimeStretchKitStock.h"

#include <juce_events/juce_events.h>

#include <algorithm>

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
} // namespace

TimeStretchKitStock::TimeStretchKitStock(int keep) : keepMs(std::max(keep, 0)) {}

TimeStretchKitStock::~TimeStretchKitStock()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
        orders.clear();
    }
    wake.notify_all();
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
        const auto held = [this] { return static_cast<int>(orders.size() + ready.size()) + (making ? 1 : 0); };
        for (int i = 0; i < count && held() < maxStock; ++i)
            orders.push_back(arguments);
        if (!threadRunning)
        {
            // The last thread has left its loop (it said so under the lock) and only returns.
            if (thread.joinable())
                thread.join();
            threadRunning = true;
            thread = std::thread([this] { run(); });
        }
    }
    wake.notify_all();
}

std::unique_ptr<TimeStretchKit> TimeStretchKitStock::take(const Arguments& arguments)
{
    const std::lock_guard<std::mutex> guard(lock);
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
        orders.erase(order);
    return nullptr;
}

int TimeStretchKitStock::getReadyCount() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return static_cast<int>(ready.size());
}

int TimeStretchKitStock::getOrderedCount() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return static_cast<int>(orders.size()) + (making ? 1 : 0);
}

int TimeStretchKitStock::getMadeCount() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return made;
}

void TimeStretchKitStock::run()
{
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
            making = true;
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
            making = false;
            if (kit != nullptr)
            {
                ready.push_back({ arguments, std::move(kit), std::chrono::steady_clock::now() });
                ++made;
            }
            continue;
        }
        if (ready.empty())
            break; // nothing to make or keep: the next order starts a thread again
        wake.wait_until(guard, ready.front().madeAt + keep);
    }
    threadRunning = false;
}
} // namespace platform::stretch
