/*
 * Runs jobs through a task manager whose lanes each have a worker, and checks order, deferral,
 * pausing, removal, listener calls and the life of the worker threads. Work bundles a task, its
 * job and a recorder; the function's result decides whether the recorder hears completed or
 * stopped. Gates tell a test that a job is really running, or hold a worker in place, so that the
 * order of events does not hang on timing. Waits for other threads have a time limit, and a
 * failure does not block the run.
 */
#include "foundation/task/TaskManager.h"
#include "foundation/tests/TaskTestSupport.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <thread>

using task::TaskManager;
using task::ThreadPoolTaskJob;
using tasktest::FunctionTask;
using tasktest::Gate;
using tasktest::JobRecorder;
using tasktest::Log;
using tasktest::waitFor;

// Each test declares its manager after what the jobs use, so that the manager is destroyed first:
// its destructor waits until no worker is still telling a listener.

namespace
{
/** A task with its job; the job reports to a shared recorder. */
struct Work
{
    // The job takes the task's address, so task is declared before job: it is built first and
    // destroyed last. The listener is set here, before a test can add the job.
    Work(const juce::String& name, int lane, float priority, std::function<bool(FunctionTask&)> body,
         JobRecorder* recorder)
        : task(name, std::move(body)), job(&task, nullptr, lane, priority)
    {
        job.setListener(recorder);
    }
    FunctionTask task;
    ThreadPoolTaskJob job;
};

/** Work that logs its name and completes. */
std::function<bool(FunctionTask&)> logs(Log& order)
{
    // Captures the log by reference, so the log must outlive the job's run.
    return [&order](FunctionTask& t) {
        order.add(t.getName().toStdString());
        return true;
    };
}

/** Work that keeps running until asked to stop or pause, then says it stopped early. */
std::function<bool(FunctionTask&)> runsUntilStopped(Gate& entered)
{
    // The gate opens from inside the run, so a test that waits on it knows the job has left the
    // queue. The loop looks for a request about once a millisecond.
    return [&entered](FunctionTask& t) {
        entered.open();
        while (t.shouldContinue())
            juce::Thread::sleep(1);
        return false;
    };
}

/** Holds the lane's worker until the gate opens. */
std::function<bool(FunctionTask&)> blocksOn(Gate& gate, Gate& entered)
{
    // Does not look at shouldContinue, so requests to stop or pause have no effect while the gate
    // holds it.
    return [&gate, &entered](FunctionTask&) {
        entered.open();
        gate.wait();
        return true;
    };
}
} // namespace

TEST(TaskManager, OneLaneRunsTheHighestPriorityFirstAndTheLatestAmongEquals)
{
    JobRecorder recorder;
    Log order;
    Gate release, entered;
    Work blocker("blocker", 0, 0.0f, blocksOn(release, entered), &recorder);
    Work a("A", 0, 1.0f, logs(order), &recorder), b("B", 0, 1.0f, logs(order), &recorder),
        c("C", 0, 5.0f, logs(order), &recorder);

    TaskManager manager(1);
    manager.addJob(&blocker.job);
    // The lane's one worker is now busy, so the next three jobs pile up and are chosen from
    // together. Without this wait, A could run before C is added.
    ASSERT_TRUE(entered.wait());
    manager.addJob(&a.job);
    manager.addJob(&b.job);
    manager.addJob(&c.job);
    // The running job counts as well: one running and three queued.
    EXPECT_EQ(manager.getNumJobs(), 4);
    EXPECT_TRUE(manager.isJobRunning(&blocker.job));
    EXPECT_FALSE(manager.isJobRunning(&a.job));
    EXPECT_GT(b.job.getSequence(), a.job.getSequence());

    release.open();
    ASSERT_TRUE(waitFor([&] { return manager.getNumJobs() == 0; }));
    // C has priority 5 and goes first. A and B tie at 1, and B, with the higher sequence number,
    // goes before A.
    EXPECT_EQ(order.get(), (std::vector<std::string> { "C", "B", "A" }));
    EXPECT_EQ(recorder.log.size(), 4u);
    EXPECT_EQ(a.job.getManager(), nullptr) << "a job that left has no manager";
}

TEST(TaskManager, DeferredJobsRunInOrderOfAdditionAfterTheOutermostDeferralEnds)
{
    JobRecorder recorder;
    Log order;
    Work a("A", 0, 1.0f, logs(order), &recorder), b("B", 0, 1.0f, logs(order), &recorder),
        c("C", 0, 1.0f, logs(order), &recorder);

    TaskManager manager(1);
    // Deferrals nest: two begins need two ends, and the jobs stay back after the first end.
    manager.beginDeferring();
    manager.beginDeferring();
    manager.addJob(&a.job);
    manager.addJob(&b.job);
    manager.addJob(&c.job);
    EXPECT_EQ(manager.getNumJobs(), 0) << "held back while deferring";
    manager.endDeferring();
    EXPECT_TRUE(manager.isDeferring());
    EXPECT_EQ(manager.getNumJobs(), 0);
    manager.endDeferring();
    EXPECT_FALSE(manager.isDeferring());

    ASSERT_TRUE(waitFor([&] { return order.size() == 3; }));
    // Equal priorities would otherwise favour the latest job, as the test above shows; jobs
    // released from a deferral keep the order in which they were added.
    EXPECT_EQ(order.get(), (std::vector<std::string> { "A", "B", "C" }));
    manager.endDeferring(); // unbalanced: ignored
    EXPECT_FALSE(manager.isDeferring());
}

TEST(TaskManager, AddingIsRefusedWhileAJobBelongsToAManagerAndAllowedAfterItLeft)
{
    JobRecorder recorder;
    Log order;
    Work orphan("orphan", 5, 1.0f, logs(order), &recorder); // lane 5 has no worker

    // Lanes count from 0, so these managers serve lanes 0 and 1, and lane 0. The orphan therefore
    // stays queued, which keeps it in its manager while the further additions are tried.
    TaskManager manager(2), other(1);
    manager.addJob(&orphan.job);
    manager.addJob(&orphan.job);
    other.addJob(&orphan.job);
    // The repeated addition is dropped without a second entry, and the other manager does not take
    // the job over.
    EXPECT_EQ(manager.getNumJobs(), 1);
    EXPECT_EQ(other.getNumJobs(), 0);
    EXPECT_EQ(orphan.job.getManager(), &manager);

    EXPECT_TRUE(manager.removeAllJobs(true, tasktest::patience));
    EXPECT_FALSE(manager.contains(&orphan.job));
    EXPECT_EQ(order.size(), 0u) << "a job whose lane has no worker never runs";
    EXPECT_EQ(recorder.log.size(), 0u) << "removeAllJobs does not tell listeners";

    Work again("again", 0, 1.0f, logs(order), &recorder);
    for (int round = 0; round < 2; ++round)
    {
        manager.addJob(&again.job);
        // The job must have left before the next round, or the second addition would be refused
        // and the run count would stay at 1.
        ASSERT_TRUE(manager.waitForJobToFinish(&again.job, tasktest::patience));
    }
    EXPECT_EQ(again.task.runs, 2);
    EXPECT_EQ(recorder.log.get(), (std::vector<std::string> { "again:completed", "again:completed" }));
}

TEST(TaskManager, RunResultsDecideWhatTheListenerHears)
{
    JobRecorder recorder;
    Work done(
        "done", 0, 1.0f, [](FunctionTask&) { return true; }, &recorder);
    Work gaveUp(
        "gaveUp", 0, 1.0f, [](FunctionTask&) { return false; }, &recorder);

    TaskManager manager(1);
    manager.addJob(&done.job);
    // Waiting between the two additions fixes the order of the recorder's entries.
    ASSERT_TRUE(manager.waitForJobToFinish(&done.job, tasktest::patience));
    manager.addJob(&gaveUp.job);
    ASSERT_TRUE(manager.waitForJobToFinish(&gaveUp.job, tasktest::patience));
    EXPECT_EQ(recorder.log.get(), (std::vector<std::string> { "done:completed", "gaveUp:stopped" }));
    // A run that returns false without being asked to stop still ends the job; it is not queued
    // for another try.
    EXPECT_FALSE(manager.contains(&gaveUp.job));
}

TEST(TaskManager, RemovingJobs)
{
    JobRecorder recorder;
    Log order;
    Gate release, entered, stubbornEntered, stoppableEntered;
    Work blocker("blocker", 0, 9.0f, blocksOn(release, entered), &recorder);
    Work queued("queued", 0, 1.0f, logs(order), &recorder);

    TaskManager manager(1);
    manager.addJob(&blocker.job);
    ASSERT_TRUE(entered.wait());
    manager.addJob(&queued.job);
    // A job that has not started can be taken out at once, so neither an interruption nor a
    // waiting time is needed.
    EXPECT_TRUE(manager.removeJob(&queued.job, false, 0));
    EXPECT_EQ(recorder.log.get(), (std::vector<std::string> { "queued:stopped" })) << "told at once";
    EXPECT_FALSE(manager.contains(&queued.job));
    EXPECT_EQ(queued.job.getManager(), nullptr);

    // A running job that ignores stop requests: the wait times out and it stays.
    EXPECT_FALSE(manager.removeJob(&blocker.job, true, 50));
    // After a timeout the manager still holds the job, so its owner must not destroy it yet.
    EXPECT_TRUE(manager.isJobRunning(&blocker.job));
    release.open();
    ASSERT_TRUE(manager.waitForJobToFinish(&blocker.job, tasktest::patience));

    // One that polls shouldContinue is interrupted and waited for.
    Work stoppable("stoppable", 0, 1.0f, runsUntilStopped(stoppableEntered), &recorder);
    manager.addJob(&stoppable.job);
    // Makes sure the removal meets a running job and not one still in the queue, which is the case
    // tested above.
    ASSERT_TRUE(stoppableEntered.wait());
    // True means the job is gone. That matters here because stoppable is declared after the
    // manager and is destroyed before it.
    EXPECT_TRUE(manager.removeJob(&stoppable.job, true, tasktest::patience));
    EXPECT_FALSE(manager.contains(&stoppable.job));
    EXPECT_EQ(recorder.log.get().back(), "stoppable:stopped");

    // With no job there is nothing to remove or wait for, and both calls report success.
    EXPECT_TRUE(manager.removeJob(nullptr, true, 0));
    EXPECT_TRUE(manager.waitForJobToFinish(nullptr, 0));
    // The queued job was removed while the blocker held the lane, so its work did not run.
    EXPECT_EQ(order.size(), 0u);
}

TEST(TaskManager, ADeferredJobThatIsRemovedIsToldItStopped)
{
    // Its owner waits for the end; a silent removal would leave it waiting for ever.
    JobRecorder recorder;
    Log order;
    Work held("held", 0, 1.0f, logs(order), &recorder);
    TaskManager manager(1);
    manager.beginDeferring();
    manager.addJob(&held.job);
    // The job is still held back and not in the queue, yet the removal finds it and succeeds
    // without waiting.
    EXPECT_TRUE(manager.removeJob(&held.job, true, 0));
    // Ending the deferral must not bring the removed job back, as the final count of 0 confirms.
    manager.endDeferring();
    EXPECT_EQ(recorder.log.get(), (std::vector<std::string> { "held:stopped" }));
    EXPECT_EQ(held.job.getManager(), nullptr);
    EXPECT_EQ(manager.getNumJobs(), 0);
}

TEST(TaskManager, PauseStopsPickingAndParksRunningJobsUntilResume)
{
    JobRecorder recorder;
    Log order;
    Gate entered, finish;
    // Runs until it is asked to pause (then parks) or until finish opens (then completes).
    Work resumable(
        "resumable", 0, 1.0f,
        [&](FunctionTask& t) {
            // Opened again in the second run, which is harmless because the test waits on it once.
            entered.open();
            while (t.shouldContinue())
            {
                if (finish.opened())
                    return true;
                juce::Thread::sleep(1);
            }
            return false;
        },
        &recorder);
    Work later("later", 0, 1.0f, logs(order), &recorder);

    TaskManager manager(1);
    manager.addJob(&resumable.job);
    ASSERT_TRUE(entered.wait());
    // Returns true once the running task has answered the request and its job is parked.
    ASSERT_TRUE(manager.pause(tasktest::patience));
    EXPECT_TRUE(manager.isPaused());
    EXPECT_TRUE(manager.contains(&resumable.job)) << "a paused job stays queued";
    EXPECT_FALSE(manager.isJobRunning(&resumable.job));
    EXPECT_TRUE(resumable.task.wasPauseRequested());
    // Parking is not an end, so the listener hears neither completed nor stopped.
    EXPECT_EQ(recorder.log.size(), 0u);

    // Jobs can be added during a pause; they wait in the queue until the last resume.
    manager.addJob(&later.job);
    EXPECT_TRUE(manager.pause(0)) << "nested: returns at once";
    manager.resume();
    EXPECT_TRUE(manager.isPaused()) << "two pauses need two resumes";
    juce::Thread::sleep(50); // give a wrongly woken worker the chance to run something
    EXPECT_EQ(order.size(), 0u);
    // Neither the new job nor the parked one ran after the first of the two resumes.
    EXPECT_EQ(resumable.task.runs, 1);

    // Opened before the resume, so the second run finds it open in its first round and completes.
    // Otherwise the task would keep looping.
    finish.open();
    manager.resume();
    EXPECT_FALSE(manager.isPaused());
    ASSERT_TRUE(waitFor([&] { return manager.getNumJobs() == 0; }));
    EXPECT_EQ(resumable.task.runs, 2) << "a paused task starts its work again";
    EXPECT_EQ(order.get(), (std::vector<std::string> { "later" }));
    EXPECT_EQ(recorder.log.size(), 2u);

    manager.resume(); // unbalanced: ignored
    EXPECT_FALSE(manager.isPaused());
}

TEST(TaskManager, PauseLeavesJobsOfUnpausableTasksRunning)
{
    JobRecorder recorder;
    Gate entered;
    Work unpausable("unpausable", 0, 1.0f, runsUntilStopped(entered), &recorder);
    // Set before the job is added, so the worker does not read the flag while it changes.
    unpausable.task.pausable = false;
    TaskManager manager(1);
    manager.addJob(&unpausable.job);
    ASSERT_TRUE(entered.wait());
    {
        // Pauses for the length of this block and resumes at its end. It does not hold out for the
        // unpausable job, which goes on running.
        task::TaskManagerScopedPause paused(manager);
        EXPECT_TRUE(manager.isPaused());
        EXPECT_TRUE(manager.isJobRunning(&unpausable.job));
        // The task was not asked to pause, so its loop has no reason to leave.
        EXPECT_TRUE(unpausable.task.shouldContinue());
    }
    EXPECT_FALSE(manager.isPaused());
    // Being unpausable does not protect it from a stop request: removal still interrupts it.
    EXPECT_TRUE(manager.removeJob(&unpausable.job, true, tasktest::patience));
}

TEST(TaskManager, PauseTimesOutButStaysPaused)
{
    JobRecorder recorder;
    Gate release, entered;
    Work deaf("deaf", 0, 1.0f, blocksOn(release, entered), &recorder);
    TaskManager manager(1);
    manager.addJob(&deaf.job);
    ASSERT_TRUE(entered.wait());
    // The task does not react within 30 ms, so the call reports failure. The pause itself stands
    // and needs its own resume.
    EXPECT_FALSE(manager.pause(30));
    EXPECT_TRUE(manager.isPaused());
    release.open();
    // A job already running may finish during a pause, since the pause only keeps new ones from
    // starting.
    ASSERT_TRUE(manager.waitForJobToFinish(&deaf.job, tasktest::patience));
    manager.resume();
}

TEST(TaskManager, ListenersMayCallBackIntoTheManager)
{
    // Listeners are told without the manager's lock: a listener that adds, queries or removes
    // jobs must not deadlock the worker.
    JobRecorder recorder;
    Log order;
    Work first("first", 0, 1.0f, logs(order), &recorder);
    Work second("second", 1, 1.0f, logs(order), &recorder);
    // Written by a worker and read by the test, hence atomic. Both start with the opposite of the
    // expected value, so a callback that did not run makes the checks fail.
    std::atomic<int> seenJobs { -1 };
    std::atomic<bool> sawContains { true };
    TaskManager manager(2);
    recorder.onEvent = [&](ThreadPoolTaskJob* job, const std::string&) {
        // Without this condition the end of the second job would add that job again, over and
        // over.
        if (job == &first.job)
        {
            seenJobs = manager.getNumJobs();
            sawContains = manager.contains(job);
            manager.removeJob(job, true, 1000); // its own job, already gone: returns at once
            manager.addJob(&second.job);
        }
    };
    manager.addJob(&first.job);
    ASSERT_TRUE(waitFor([&] { return order.size() == 2; }));
    ASSERT_TRUE(manager.waitForJobToFinish(&second.job, tasktest::patience));
    // The job had already left the manager when its listener was told, so the listener may add or
    // query jobs as if it were gone.
    EXPECT_EQ(seenJobs, 0);
    EXPECT_FALSE(sawContains);
    EXPECT_EQ(order.get(), (std::vector<std::string> { "first", "second" }));
}

TEST(TaskManager, ManyThreadsAddingToAllLanes)
{
    constexpr int lanes = 3, perThread = 20, threadsAdding = 4;
    JobRecorder recorder;
    std::atomic<int> ran { 0 };
    // Holds pointers, so the jobs keep their addresses while the vector grows. Declared before the
    // manager, it also outlives the workers.
    std::vector<std::unique_ptr<Work>> work;
    TaskManager manager(lanes);
    for (int i = 0; i < perThread * threadsAdding; ++i)
        work.push_back(std::make_unique<Work>(
            "w" + juce::String(i), i % lanes, static_cast<float>(i % 7),
            [&](FunctionTask&) {
                ++ran;
                return true;
            },
            &recorder));

    std::vector<std::thread> adders;
    tarvelion::test::ThreadJoiner joinAdders(adders);
    for (int t = 0; t < threadsAdding; ++t)
        adders.emplace_back([&, t] {
            // Thread t takes the 20 jobs from t * 20 onwards, for example 40 to 59 for t = 2. The
            // ranges do not overlap, so no job is added twice.
            for (int i = 0; i < perThread; ++i)
                manager.addJob(&work[static_cast<size_t>(t * perThread + i)]->job);
        });
    for (auto& a : adders)
        a.join();

    // Waits for the 80 reports, not for the runs, so the counter below has its final value by
    // then.
    ASSERT_TRUE(waitFor([&] { return recorder.log.size() == work.size(); }));
    EXPECT_EQ(ran, static_cast<int>(work.size()));
    EXPECT_EQ(manager.getNumJobs(), 0);
}

TEST(TaskManager, DestructionInterruptsRunningJobs)
{
    JobRecorder recorder;
    Gate entered;
    Work endless("endless", 0, 1.0f, runsUntilStopped(entered), &recorder);
    {
        TaskManager manager(1);
        manager.addJob(&endless.job);
        ASSERT_TRUE(entered.wait());
    }
    // The manager's destructor interrupted the job and returned after the listener had been told,
    // so the log can be read without another wait.
    EXPECT_EQ(recorder.log.get(), (std::vector<std::string> { "endless:stopped" }));
    // A stopped worker's thread may take a moment to leave the process's thread list.
    EXPECT_TRUE(waitFor([] { return tasktest::countThreadsNamed("Pool") == 0; }));
}

TEST(TaskManager, WorkersEndAfterTheQuietPeriodAndComeBackForTheNextJob)
{
    TaskManager manager(2);
    // The limits further down are built on this value: they fit a quiet period of 5000 ms.
    ASSERT_EQ(manager.getIdleStopTimeout(), 5000);
    JobRecorder recorder;
    Log order;
    Work first("first", 1, 1.0f, logs(order), &recorder);
    // No other manager is alive; workers of earlier tests may take a moment to vanish.
    ASSERT_TRUE(waitFor([] { return tasktest::countThreadsNamed("Pool") == 0; }));

    manager.addJob(&first.job);
    ASSERT_TRUE(manager.waitForJobToFinish(&first.job, tasktest::patience));
    // Taken a little after the job ended, so the quiet period may already have begun. The check
    // below therefore asks for 4000 ms and not the full 5000.
    const auto lastJobSeen = juce::Time::getMillisecondCounter();
    // A new thread names itself when it begins, so its name may show a moment later.
    const auto bothWorkersRun = [&] { return tasktest::countThreadsNamed("Pool") == 2; };
    // Seeing both threads first gives the wait for zero its meaning; before they carry their names
    // the count would be zero too.
    EXPECT_TRUE(waitFor(bothWorkersRun)) << "both workers start with the first job";

    // Allows 15 s, well beyond the quiet period, so that a slow machine does not fail here.
    ASSERT_TRUE(waitFor([&] { return tasktest::countThreadsNamed("Pool") == 0; }, 15000));
    EXPECT_GE(juce::Time::getMillisecondCounter() - lastJobSeen, 4000u) << "not before the quiet period";

    // Uses the other lane than the first job. Both workers come back, not just the one whose lane
    // has work.
    Work second("second", 0, 1.0f, logs(order), &recorder);
    manager.addJob(&second.job);
    ASSERT_TRUE(manager.waitForJobToFinish(&second.job, tasktest::patience));
    EXPECT_EQ(order.get(), (std::vector<std::string> { "first", "second" }));
    EXPECT_TRUE(waitFor(bothWorkersRun));
}

TEST(TaskManager, TraceLinesHideCredentials)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // After "Authorization:" the scheme goes along with the value, while a bare Bearer or OAuth
    // keeps its word. A value ends at characters such as "&", ";", a quote or a space, and the
    // text behind it stays. The last rows must come out unchanged: "monkey" merely ends in "key",
    // and "status code: 200" is no credential.
    const Case cases[] {
        { "GET https://api.example.invalid/v1/me?access_token=abc123&format=json",
          "GET https://api.example.invalid/v1/me?access_token=<redacted>&format=json" },
        { "Authorization: Bearer eyJhbGciOi.J9.xyz", "Authorization: <redacted>" },
        { "sent header Bearer eyJhbGciOi", "sent header Bearer <redacted>" },
        { "Authorization: OAuth 1-23456-abcdef", "Authorization: <redacted>" },
        { "header OAuth 1-23456-abcdef sent", "header OAuth <redacted> sent" },
        { "{\"refresh_token\":\"r-77\",\"user\":\"ann\"}", "{\"refresh_token\":\"<redacted>\",\"user\":\"ann\"}" },
        { "login password=hunter2 ok", "login password=<redacted> ok" },
        { "client_secret: s3cr3t; api_key=K", "client_secret: <redacted>; api_key=<redacted>" },
        { "ftp://ann:pw@files.example.invalid/x", "ftp://<redacted>@files.example.invalid/x" },
        { "callback?code=xyz&state=1", "callback?code=<redacted>&state=1" },
        { "upload 3 of 4, monkey=banana, status code: 200", "upload 3 of 4, monkey=banana, status code: 200" },
        // A file whose name holds a credential's word, then the reason it failed.
        { "cannot write /tmp/s/tarvelion.settings.tmp-pwdvpx: No space left on device",
          "cannot write /tmp/s/tarvelion.settings.tmp-pwdvpx: No space left on device" },
        { "C:\\Users\\ann\\session.json: access denied", "C:\\Users\\ann\\session.json: access denied" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TaskManager::redactCredentials(c.in), c.out) << c.in;

    // Capturing starts before the trace call, so the line lands in the buffer and can be checked.
    testing::internal::CaptureStdout();
    TaskManager manager(1);
    manager.trace("upload", "token=abc");
    const std::string line = testing::internal::GetCapturedStdout();
    // The whole output must match, so exactly one line was written: a time with hours 01 to 12,
    // the category, and the message with its value already replaced.
    EXPECT_TRUE(std::regex_match(line, std::regex(R"((0[1-9]|1[0-2]):[0-5]\d:[0-5]\d : upload - token=<redacted>\n)")))
        << line;
}
