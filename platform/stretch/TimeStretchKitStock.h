#pragma once

#include "platform/stretch/TimeStretchKit.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::stretch
{
/** Time-stretching instances made ahead on a thread of the stock's own, for a caller that knows
    it will soon make some (a pack's pads, whose media are being read) and should not spend the
    making on its own thread. An instance taken from the stock is one that TimeStretchKit::create
    made with the same arguments and that was then settled at both factors 1: built, warmed up and
    settled the same way, it plays the same, and a settle at those factors has nothing left to do.

    Threads: order, take and the queries on any thread but a processing one (they lock); the
    instances are made on up to makers threads of the stock's own at once (a pack orders dozens, and
    one thread alone fell behind the media's arrival) and, when no one took them within keepMs,
    deleted on the one of them that stays while some are kept. The threads run at niceness 10 (what
    they make is made ahead of need, beside the work that shows the window), only while there is
    something to make or keep, and are joined by the destructor. */
class TimeStretchKitStock
{
public:
    struct Arguments
    {
        int outputBlockSize = 0;
        int channels = 0;
        float sampleRate = 0.0f;
        int mode = 0;
        float minFactor = 1.0f;
        bool operator==(const Arguments&) const = default;
    };

    /** The most instances ordered and kept at once; orders beyond are left out. */
    static constexpr int maxStock = 256;
    /** An instance no one takes within this time after it is made is deleted. */
    static constexpr int defaultKeepMs = 10000;

    /** The most threads that make instances at once. */
    static constexpr int maxMakers = 4;

    /** makers 0 takes one fewer than the cores the process may run on, at least one, at most
        maxMakers. */
    explicit TimeStretchKitStock(int keepMs = defaultKeepMs, int makers = 0);
    virtual ~TimeStretchKitStock();

    /** The process's stock, made at the first call and deleted at the framework's shutdown. */
    static TimeStretchKitStock& getShared();

    /** count more instances for these arguments, made in the order of the orders. Arguments that
        create would refuse are refused here (nothing is made). */
    void order(const Arguments& arguments, int count = 1);
    /** A made instance for these arguments, the oldest first. When none is ready: null, and one
        order for them not yet begun is withdrawn (the caller makes its own instead, beside the
        stock's threads); with every order for them begun, it waits for the first to be made, which
        takes less than making another. */
    std::unique_ptr<TimeStretchKit> take(const Arguments& arguments);

    /** Instances made and waiting, and orders not yet made. */
    int getReadyCount() const;
    int getOrderedCount() const;
    /** Instances the stock has made since it was created. */
    int getMadeCount() const;

private:
    struct Ready
    {
        Arguments arguments;
        std::unique_ptr<TimeStretchKit> kit;
        std::chrono::steady_clock::time_point madeAt;
    };

    void run(int slot);
    bool isBeingMade(const Arguments& arguments) const;

    const int keepMs;
    const int makers;
    mutable std::mutex lock;
    std::condition_variable wake, madeOne;
    std::deque<Arguments> orders;
    std::deque<Ready> ready;
    std::deque<Arguments> making; // orders being made (taken off orders)
    int made = 0;
    int running = 0; // threads inside their loop
    bool stopping = false;
    bool slotRunning[maxMakers] {};
    std::thread threads[maxMakers];
};
} // namespace platform::stretch
