#pragma once

// Joins the threads a test starts on every way out of its scope. A std::thread still joinable when
// it is destroyed ends the whole binary through std::terminate, and a failed ASSERT_* returns from
// the test body at once, past the test's own join(): a guard declared just after the thread joins it
// there instead, after telling it to stop.
//
//     std::atomic<bool> stop { false };
//     std::thread worker([&] { while (!stop) work(); });
//     tarvelion::test::ThreadJoiner joiner(worker, [&] { stop = true; });
//     ASSERT_TRUE(...); // may return: the joiner sets stop and joins
//     stop = true;
//     worker.join();    // the ordinary way; the joiner then has nothing left to do
//
// The stop action runs only when a thread is still joinable at the end of the scope, on the test's
// thread, before the joins; it must make every guarded thread finish (set its flag, signal its
// event, close its socket).

#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace tarvelion::test
{
class ThreadJoiner
{
public:
    explicit ThreadJoiner(std::thread& thread, std::function<void()> stop = {})
        : single(&thread), stopAction(std::move(stop))
    {
    }
    /** Every thread the vector holds when the scope ends (threads may be added after this). */
    explicit ThreadJoiner(std::vector<std::thread>& threads, std::function<void()> stop = {})
        : many(&threads), stopAction(std::move(stop))
    {
    }
    ThreadJoiner(const ThreadJoiner&) = delete;
    ThreadJoiner& operator=(const ThreadJoiner&) = delete;

    ~ThreadJoiner() { joinAll(); }

    /** Stops (when any thread still runs) and joins now; a later call or the destructor does nothing. */
    void joinAll()
    {
        bool running = single != nullptr && single->joinable();
        if (many != nullptr)
            for (const auto& thread : *many)
                running = running || thread.joinable();
        if (!running)
            return;
        if (stopAction)
            stopAction();
        if (single != nullptr && single->joinable())
            single->join();
        if (many != nullptr)
            for (auto& thread : *many)
                if (thread.joinable())
                    thread.join();
    }

private:
    std::thread* single = nullptr;
    std::vector<std::thread>* many = nullptr;
    std::function<void()> stopAction;
};
} // namespace tarvelion::test
