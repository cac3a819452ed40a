#pragma once

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Pieces shared by the parts of the control centre: lists of plain pointers, and a listener list
// whose removal waits for the listener's running calls.

namespace control::centre
{
template <typename T>
bool contains(const std::vector<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

template <typename T>
void appendOnce(std::vector<T*>& list, T* item)
{
    if (!contains(list, item))
        list.push_back(item);
}

template <typename T>
void erase(std::vector<T*>& list, const T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

/** Listeners (not owned) that some threads call while others add and remove them. The lock is held
    only for the bookkeeping, never while a listener runs, so a listener may add or remove listeners,
    itself included, from inside its call. A removal returns once every call of that listener running
    on another thread has ended, and nothing reaches the listener afterwards; a listener must
    therefore not remove, from inside its call, a listener whose running call waits for it. */
template <typename Listener>
class ListenerList
{
public:
    void add(Listener& listener)
    {
        const std::lock_guard<std::mutex> guard(lock);
        appendOnce(listeners, &listener);
    }

    void remove(Listener& listener)
    {
        std::unique_lock<std::mutex> guard(lock);
        erase(listeners, &listener);
        const auto self = std::this_thread::get_id();
        callEnded.wait(guard, [&] {
            return std::none_of(running.begin(), running.end(),
                                [&](const RunningCall& c) { return c.listener == &listener && c.thread != self; });
        });
    }

    /** Calls call(listener) for every listener, in order of addition: one added meanwhile waits for
        the next round, one removed meanwhile is skipped. scratch holds the round's copy of the list
        (kept by the caller so that a thread that calls often does not allocate each time); a call
        nested inside a listener needs a scratch of its own. */
    template <typename Call>
    void callEach(std::vector<Listener*>& scratch, Call&& call)
    {
        const auto self = std::this_thread::get_id();
        {
            const std::lock_guard<std::mutex> guard(lock);
            scratch = listeners;
        }
        for (auto* listener : scratch)
        {
            {
                const std::lock_guard<std::mutex> guard(lock);
                if (!contains(listeners, listener))
                    continue;
                running.push_back({ listener, self });
            }
            call(*listener);
            {
                const std::lock_guard<std::mutex> guard(lock);
                running.erase(std::find_if(running.begin(), running.end(), [&](const RunningCall& c) {
                    return c.listener == listener && c.thread == self;
                }));
            }
            callEnded.notify_all();
        }
    }

private:
    struct RunningCall
    {
        Listener* listener;
        std::thread::id thread;
    };

    std::mutex lock;
    std::condition_variable callEnded;
    std::vector<Listener*> listeners;
    std::vector<RunningCall> running;
};
} // namespace control::centre
