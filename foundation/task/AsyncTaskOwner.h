#pragma once

#include "foundation/core/RefCounted.h"
#include "foundation/task/AsyncThreadedTask.h"
#include "foundation/task/TaskTelltale.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace task
{
namespace detail
{
/** Whether a message thread exists and the caller is not on it. */
inline bool isOffMessageThread()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && !manager->isThisTheMessageThread();
}

/** Runs f on the message thread and waits for it (at once when already there, or when there is
    no message thread any more). */
inline void callOnMessageThreadAndWait(const std::function<void()>& f)
{
    if (!isOffMessageThread())
    {
        f();
        return;
    }
    juce::MessageManager::getInstance()->callFunctionOnMessageThread(
        [](void* call) -> void* {
            (*static_cast<const std::function<void()>*>(call))();
            return nullptr;
        },
        const_cast<std::function<void()>*>(&f));
}

/** Orders counted pointers by the address they hold. */
struct ByAddress
{
    template <typename T>
    bool operator()(const core::Ref<T>& a, const core::Ref<T>& b) const noexcept
    {
        return std::less<const T*>()(a.get(), b.get());
    }
};
} // namespace detail

/** Keeps one running asynchronous task per object of T (a reference-counted class), starts and
    cancels them, and releases ended tasks on a later turn of the message loop, so that none is
    released inside its own notification. Works on the message thread. Called on another thread,
    cancelTask and cancelAllTasks are posted there and return at once; the other operations are
    handed over and waited for (the task pool keeps the message loop running while the message
    thread waits for a worker, so such a hand-over cannot deadlock). */
template <typename T>
class AsyncTaskOwner : public TaskListener, public juce::AsyncUpdater
{
public:
    using TaskRef = core::Ref<AsyncThreadedTask>;
    using ObjectRef = core::Ref<T>;

    AsyncTaskOwner()
    {
        // Created here, on one thread: posts from workers take weak references to this owner.
        const juce::WeakReference<AsyncTaskOwner> created(this);
        juce::ignoreUnused(created);
    }

    ~AsyncTaskOwner() override
    {
        detail::callOnMessageThreadAndWait([this] { cancelAllTasksNow(); });
        cancelPendingUpdate();
    }

    /** Creates the asynchronous task for wrapped, registers it with the telltale and stores it as
        the object's task (start only for an object without one). The caller then starts it with
        the task manager. */
    virtual TaskRef startTask(const ObjectRef& object, std::unique_ptr<Task> wrapped, int threadIndex, float priority)
    {
        TaskRef result;
        detail::callOnMessageThreadAndWait([&] {
            result = new AsyncThreadedTask(std::move(wrapped), threadIndex, priority);
            result->addListener(this);
            if (auto* telltale = TaskTelltale::getInstance())
                telltale->watchTask(result.get());
            tasks[object] = result;
            reportTaskCount();
        });
        return result;
    }

    /** Stops the object's task; its end arrives later. False when the object has none (on another
        thread: true, the call being posted). */
    bool cancelTask(const ObjectRef& object)
    {
        if (detail::isOffMessageThread())
        {
            // Posted rather than waited for: the message thread may be waiting for this thread.
            postToMessageThread([object](AsyncTaskOwner& owner) { owner.cancelTask(object); });
            return true;
        }

        const auto found = tasks.find(object);
        if (found == tasks.end())
            return false;
        TaskRef task = found->second;
        cancellingTasks.insert(task);
        // Removed before stopping: stopping may wait for the pool, which keeps the message loop
        // running, and a call made meanwhile may store a new task for the object.
        tasks.erase(found);
        task->stop();
        reportTaskCount();
        return true;
    }

    /** Stops every task and stops listening to all of them. */
    void cancelAllTasks()
    {
        if (detail::isOffMessageThread())
        {
            postToMessageThread([](AsyncTaskOwner& owner) { owner.cancelAllTasksNow(); });
            return;
        }
        cancelAllTasksNow();
    }

    /** The object's task, or null. Message thread. */
    TaskRef getTask(const ObjectRef& object) const
    {
        const auto found = tasks.find(object);
        return found != tasks.end() ? found->second : TaskRef();
    }

    /** Message thread. */
    int getNumTasks() const noexcept { return static_cast<int>(tasks.size()); }
    int getNumFinishedTasks() const noexcept { return static_cast<int>(finishedTasks.size()); }
    int getNumCancellingTasks() const noexcept { return static_cast<int>(cancellingTasks.size()); }

    void taskTerminated(const Task* task) override
    {
        detail::callOnMessageThreadAndWait([this, task] {
            for (auto it = tasks.begin(); it != tasks.end(); ++it)
            {
                if (static_cast<const Task*>(it->second.get()) == task)
                {
                    TaskRef ended = it->second;
                    ended->removeListener(this);
                    finishedTasks.insert(ended);
                    triggerAsyncUpdate();
                    tasks.erase(it);
                    reportTaskCount();
                    return;
                }
            }
            taskCancelledNow(task);
        });
    }

    void taskCancelled(const Task* task) override
    {
        detail::callOnMessageThreadAndWait([this, task] { taskCancelledNow(task); });
    }

    /** Releases the ended tasks (a task is deleted with its last reference). */
    virtual void releaseFinishedTasks()
    {
        detail::callOnMessageThreadAndWait([this] {
            auto released = std::move(finishedTasks);
            finishedTasks.clear();
        });
    }

    void handleAsyncUpdate() override { releaseFinishedTasks(); }

private:
    void taskCancelledNow(const Task* task)
    {
        for (auto it = cancellingTasks.begin(); it != cancellingTasks.end(); ++it)
        {
            if (static_cast<const Task*>(it->get()) == task)
            {
                TaskRef ended = *it;
                ended->removeListener(this);
                finishedTasks.insert(ended);
                triggerAsyncUpdate();
                cancellingTasks.erase(it);
                return;
            }
        }
    }

    void cancelAllTasksNow()
    {
        std::vector<TaskRef> running, ended;
        for (auto& entry : tasks)
            running.push_back(entry.second);
        // Tasks being cancelled or already ended are let go as well; they must not report to an
        // owner that no longer holds them (it may be gone by then).
        ended.insert(ended.end(), cancellingTasks.begin(), cancellingTasks.end());
        ended.insert(ended.end(), finishedTasks.begin(), finishedTasks.end());
        tasks.clear();
        finishedTasks.clear();
        cancellingTasks.clear();

        for (auto& task : running)
        {
            task->stop();
            task->removeListener(this);
        }
        for (auto& task : ended)
            task->removeListener(this);
        reportTaskCount();
    }

    void reportTaskCount()
    {
        // Without creating one: startTask made it, and one deleted at shutdown stays deleted.
        if (auto* telltale = TaskTelltale::getInstanceWithoutCreating())
            telltale->setRunningTaskCount(static_cast<int>(tasks.size()));
    }

    template <typename Call>
    void postToMessageThread(Call call)
    {
        juce::WeakReference<AsyncTaskOwner> weak(this);
        juce::MessageManager::callAsync([weak, call]() mutable {
            if (auto* owner = weak.get())
                call(*owner);
        });
    }

    std::map<ObjectRef, TaskRef, detail::ByAddress> tasks;
    std::set<TaskRef, detail::ByAddress> finishedTasks;
    std::set<TaskRef, detail::ByAddress> cancellingTasks;

    JUCE_DECLARE_WEAK_REFERENCEABLE(AsyncTaskOwner)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AsyncTaskOwner)
};
} // namespace task
