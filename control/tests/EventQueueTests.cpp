/*
 * Checks that events added from several threads are processed in order on the message thread.
 * Three threads fill the queue while the message loop stands still, then the loop is pumped until
 * everything has arrived. The values tell afterwards which events came from the first thread and
 * which were stamped while being added.
 */
#include "control/EventQueue.h"
#include "tests/MessageLoop.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
/** Records each processed event with the thread it was processed on and the batch it came in. */
class EventQueueRecorder : public control::EventQueue<int>
{
public:
    void processEvent(int& event) override
    {
        events.push_back(event);
        // Once false it stays false, so a single event on the wrong thread is enough to fail the
        // test.
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    }

    std::vector<int> events;
    bool onMessageThread = true;
};
} // namespace

TEST(EventQueue, EventsFromOtherThreadsArriveInOrderOnTheMessageThread)
{
    juce::ScopedJuceInitialiser_GUI gui;
    EventQueueRecorder queue;
    constexpr int perThread = 500;
    std::atomic<int> stamp { 0 };
    std::vector<std::thread> threads;
    tarvelion::test::ThreadJoiner joinThreads(threads);
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i)
                if (t == 0)
                    queue.addEvent(i); // one thread's own order must survive
                else
                    queue.addEvent(0, [&](int& event) { event = 1000000 + stamp++; });
        });
    // All threads end before the loop is pumped, so the check below can read the recorded events
    // without a lock.
    for (auto& thread : threads)
        thread.join();
    EXPECT_TRUE(queue.events.empty()) << "nothing is processed on the adding threads";

    // Three threads with 500 events each make 1500; a lost event would let the wait run out.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return queue.events.size() == 3 * perThread; }));
    EXPECT_TRUE(queue.onMessageThread);
    std::vector<int> own, stamped;
    // The first thread adds 0 to 499 and the stamps start at 1000000, so the value alone separates
    // them.
    for (const int event : queue.events)
        (event < 1000000 ? own : stamped).push_back(event);
    ASSERT_EQ(own.size(), static_cast<size_t>(perThread));
    for (int i = 0; i < perThread; ++i)
        EXPECT_EQ(own[static_cast<size_t>(i)], i);
    // What was prepared under the lock is in arrival order too.
    for (size_t i = 1; i < stamped.size(); ++i)
        EXPECT_LT(stamped[i - 1], stamped[i]);
}
