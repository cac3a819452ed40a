#pragma once

// Helpers shared by the task tests: a task whose work is a function, a gate to hold a worker, a
// message pump, and a look at the process's thread names.

#include "foundation/task/Task.h"
#include "foundation/task/ThreadPoolTaskJob.h"
#include "tests/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tasktest
{
/** Generous limit for conditions that normally hold within milliseconds. */
constexpr int patience = 10000;

/** A task whose run calls body; counts its runs. */
class FunctionTask : public task::Task
{
public:
    FunctionTask(const juce::String& name, std::function<bool(FunctionTask&)> work) : Task(name), body(std::move(work))
    {
    }
    bool run() override
    {
        ++runs;
        return body ? body(*this) : true;
    }
    bool isPausable() const override { return pausable; }

    std::function<bool(FunctionTask&)> body;
    std::atomic<int> runs { 0 };
    bool pausable = true;
};

/** Closed until open(); wait() blocks until then. */
class Gate
{
public:
    void open()
    {
        const std::lock_guard<std::mutex> guard(mutex);
        isOpen = true;
        changed.notify_all();
    }
    bool wait(int timeoutMs = patience, WAIT_SITE_ARGUMENTS)
    {
        const tarvelion::test::WaitClock clock(timeoutMs, file, line);
        std::unique_lock<std::mutex> held(mutex);
        return changed.wait_for(held, std::chrono::milliseconds(timeoutMs), [this] { return isOpen; });
    }
    bool opened()
    {
        const std::lock_guard<std::mutex> guard(mutex);
        return isOpen;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool isOpen = false;
};

/** A thread-safe list of texts. */
class Log
{
public:
    void add(const std::string& entry)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        entries.push_back(entry);
    }
    std::vector<std::string> get()
    {
        const std::lock_guard<std::mutex> guard(mutex);
        return entries;
    }
    size_t size()
    {
        const std::lock_guard<std::mutex> guard(mutex);
        return entries.size();
    }

private:
    std::mutex mutex;
    std::vector<std::string> entries;
};

/** Polls condition (pumping messages when called on the message thread) until it holds or
    timeoutMs passed; returns its last answer. */
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = patience, WAIT_SITE_ARGUMENTS)
{
    return tarvelion::test::pumpUntil(condition, timeoutMs, file, line);
}

using tarvelion::test::pump;

/** How many threads of this process carry the given name (from /proc/self/task/<id>/comm). */
inline int countThreadsNamed(const std::string& name)
{
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error))
    {
        std::ifstream comm(entry.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            ++count;
    }
    return count;
}

/** Records what a job's listener is told. */
class JobRecorder : public task::ThreadPoolTaskJobListener
{
public:
    void jobStopped(task::ThreadPoolTaskJob* job) override { record(job, "stopped"); }
    void jobCompleted(task::ThreadPoolTaskJob* job) override { record(job, "completed"); }

    std::function<void(task::ThreadPoolTaskJob*, const std::string&)> onEvent;
    Log log;

private:
    void record(task::ThreadPoolTaskJob* job, const std::string& what)
    {
        log.add(job->getName().toStdString() + ":" + what);
        if (onEvent)
            onEvent(job, what);
    }
};
} // namespace tasktest
