/*
 * Exercises the asynchronous task layer on a live message loop: a worker runs the body, its
 * reports wait for the message thread, and the listener log made there is compared with the
 * expected entries. The test thread is the message thread, so nothing posted arrives until the
 * test pumps the loop or calls something that does. Bodies come from work(), Recorder turns
 * callbacks into strings, and gates hold a test back until a worker has reached a known point. The
 * later tests cover the task owner, pausing, the telltale registry and delayed calls.
 */
#include "foundation/task/AsyncTaskOwner.h"
#include "foundation/task/AsyncThreadedTask.h"
#include "foundation/task/DelayedCalls.h"
#include "foundation/task/TaskManager.h"
#include "foundation/task/TaskTelltale.h"
#include "foundation/task/ThreadSafeAsyncUpdater.h"
#include "foundation/tests/TaskTestSupport.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using task::AsyncThreadedTask;
using task::Task;
using task::TaskManager;
using tasktest::FunctionTask;
using tasktest::Gate;
using tasktest::Log;
using tasktest::waitFor;

namespace
{
/** Every test runs with the message thread being the test thread. */
class AsyncTaskTest : public ::testing::Test
{
protected:
    void SetUp() override { tasktest::pump(5); }
    void TearDown() override { tasktest::pump(5); }

    // As a fixture member it is built before SetUp and destroyed after TearDown, so a message
    // manager exists for the whole test; the constructing thread becomes the message thread.
    juce::ScopedJuceInitialiser_GUI gui;
};

/** Records the callbacks of a task, with the thread each arrived on. */
struct Recorder : task::TaskListener
{
    void taskStarted(const Task*) override { add("started"); }
    // The progress is read from the task while the callback runs, so the entry shows the value
    // left at the end: the tests expect "cancelled 0" after a stop and "terminated 100" after a
    // completion.
    void taskCancelled(const Task* t) override { add("cancelled " + juce::String(t->getProgress()).toStdString()); }
    void taskTerminated(const Task* t) override { add("terminated " + juce::String(t->getProgress()).toStdString()); }
    void taskProgressChanged(const Task*, float p) override { add("progress " + juce::String(p).toStdString()); }
    void taskTitleChanged(const Task* t) override { add("title " + t->getTitle().toStdString()); }
    void taskDescriptionChanged(const Task* t) override { add("description " + t->getDescription().toStdString()); }
    void taskReportDataChanged(const Task*, const slyde::Id& id) override
    {
        add("report " + std::to_string(id.getValue()));
    }
    void taskAboutToBeDeleted(const Task*) override { add("deleted"); }

    void add(const std::string& what)
    {
        if (!juce::MessageManager::existsAndIsCurrentThread())
            offMessageThread = true;
        log.add(what);
    }
    bool ended()
    {
        // rfind with position 0 can only match at the start, so this is a prefix test: "terminated
        // 100" counts as an end, whatever progress follows the word, and "deleted" does not.
        for (const auto& e : log.get())
            if (e.rfind("terminated", 0) == 0 || e.rfind("cancelled", 0) == 0)
                return true;
        return false;
    }

    Log log;
    std::atomic<bool> offMessageThread { false };
};

struct CountingUpdater : task::ThreadSafeAsyncUpdater
{
    void handleAsyncUpdate() override { ++handled; }
    std::atomic<int> handled { 0 };
};

struct Platform : core::RefCounted
{
    explicit Platform(int l) : lane(l) {}
    const int lane;
};

using Owner = task::AsyncTaskOwner<Platform>;

// The body's result decides the ending: true lets the run complete, false makes it end as stopped,
// or as paused when a pause was requested. The caller owns the returned task until it moves it
// into an AsyncThreadedTask or an owner.
std::unique_ptr<FunctionTask> work(const juce::String& name, std::function<bool(FunctionTask&)> body)
{
    return std::make_unique<FunctionTask>(name, std::move(body));
}
} // namespace

TEST_F(AsyncTaskTest, UpdaterCoalescesTriggersFromAnyThread)
{
    CountingUpdater updater;
    std::vector<std::thread> triggering;
    tarvelion::test::ThreadJoiner joinTriggering(triggering);
    // Ten triggers race here, but only the one that swaps pending from 0 to 1 posts a message; the
    // other nine find 1 and return.
    for (int t = 0; t < 5; ++t)
        triggering.emplace_back([&] {
            for (int i = 0; i < 2; ++i)
                updater.triggerAsyncUpdate();
        });
    for (auto& t : triggering)
        t.join();
    EXPECT_TRUE(updater.isUpdatePending());
    EXPECT_EQ(updater.handled, 0) << "nothing before the message loop runs";
    ASSERT_TRUE(waitFor([&] { return updater.handled > 0; }));
    tasktest::pump(20);
    EXPECT_EQ(updater.handled, 1);
    EXPECT_FALSE(updater.isUpdatePending());

    updater.triggerAsyncUpdate();
    // Cancelling only sets pending back to 0; the posted message still arrives, finds nothing to
    // swap and leaves the count at 1.
    updater.cancelPendingUpdate();
    tasktest::pump(20);
    EXPECT_EQ(updater.handled, 1) << "a cancelled message does nothing";

    updater.triggerAsyncUpdate();
    updater.handleUpdateNowIfNeeded();
    EXPECT_EQ(updater.handled, 2) << "handled at once";
    updater.handleUpdateNowIfNeeded();
    tasktest::pump(20);
    EXPECT_EQ(updater.handled, 2);
}

TEST_F(AsyncTaskTest, MessagesForADestroyedUpdaterAreDropped)
{
    auto updater = std::make_unique<CountingUpdater>();
    updater->triggerAsyncUpdate();
    // The message is still queued but holds just a weak reference to the listener inside the
    // updater, which this destruction clears.
    updater.reset();
    tasktest::pump(20); // must not touch the freed updater (the sanitiser would say)
}

TEST_F(AsyncTaskTest, AsyncTaskMergesAWorkersReportsIntoOneDeliveryOnTheMessageThread)
{
    TaskManager manager(1);
    std::atomic<bool> workDone { false };
    core::Ref<AsyncThreadedTask> t =
        new AsyncThreadedTask(work("upload",
                                   [&](FunctionTask& self) {
                                       self.notifyTaskStarted();
                                       for (float p : { 10.0f, 20.0f, 30.0f })
                                           self.setProgress(p, true);
                                       for (const char* text : { "Converting", "Uploading" })
                                           self.setDescription(text, true);
                                       self.setTitle("upload 2", true);
                                       // Ids 7, 3, 7 store 701, 301 and 701 again, and the next
                                       // call replaces 701 with "final". The expected log names
                                       // each id once, 3 and then 7.
                                       for (uint64_t id : { 7u, 3u, 7u })
                                           self.setReportData(slyde::Id(id), slyde::Value(int64_t(id * 100 + 1)), true);
                                       self.setReportData(slyde::Id(7), slyde::Value("final"), true);
                                       // Set before the body returns, so the wait below also needs
                                       // the job to have left the manager before the pending state
                                       // is checked.
                                       workDone = true;
                                       return true;
                                   }),
                              0, 1.0f);
    Recorder recorder;
    t->addListener(&recorder);

    t->start(&manager);
    EXPECT_TRUE(t->isRunning());
    // The test thread is the message thread and does not run the loop until the job is gone, so
    // everything the worker reported waits for one delivery.
    for (int waited = 0; !(workDone && !manager.contains(&t->getJob())) && waited < tasktest::patience; waited += 2)
        juce::Thread::sleep(2); // a plain sleep: waitFor would run the message loop
    ASSERT_FALSE(manager.contains(&t->getJob()));
    EXPECT_TRUE(t->isUpdatePending());
    EXPECT_EQ(recorder.log.size(), 0u);

    ASSERT_TRUE(waitFor([&] { return recorder.ended(); }));
    // The delivery has its own order: the title comes before the description although the worker
    // set it after both descriptions. The end comes last and shows 100, not the 30 reported.
    EXPECT_EQ(recorder.log.get(),
              (std::vector<std::string> { "started", "title upload 2", "description Uploading", "progress 30",
                                          "report 3", "report 7", "terminated 100" }));
    EXPECT_FALSE(recorder.offMessageThread);
    EXPECT_TRUE(t->isCompleted());
    slyde::Value seen;
    ASSERT_TRUE(t->getReportData(slyde::Id(7), seen));
    EXPECT_EQ(seen.getString(), "final");
    t->removeListener(&recorder);
}

TEST_F(AsyncTaskTest, AsyncTaskStoppedWhileQueuedEndsCancelled)
{
    TaskManager manager(1);
    manager.beginDeferring(); // keeps the job queued
    core::Ref<AsyncThreadedTask> t = new AsyncThreadedTask(work("queued", [](FunctionTask&) { return true; }), 0, 1.0f);
    Recorder recorder;
    t->addListener(&recorder);
    t->start(&manager);
    t->setProgress(40.0f, false);
    // The job is stopped before deferral ends, so no worker gets to run the body and runs stays 0.
    // The 40 set above is not what the listener sees: progress reads 0 when the cancellation
    // arrives.
    t->stop();
    manager.endDeferring();
    ASSERT_TRUE(waitFor([&] { return recorder.ended(); }));
    EXPECT_EQ(recorder.log.get(), (std::vector<std::string> { "cancelled 0" }));
    EXPECT_FALSE(t->isRunning());
    EXPECT_EQ(dynamic_cast<FunctionTask*>(t->getDecoratedTask())->runs, 0);
    t->removeListener(&recorder);
}

TEST_F(AsyncTaskTest, AsyncTaskEndDeliveryPrefersCompletionAndRunsBeforeDestruction)
{
    struct Case
    {
        const char* what;
        bool stopped, completed;
        std::vector<std::string> sent;
    };
    // The first case signals both endings before any delivery: the completion wins and one end is
    // sent, not two. With no ending signalled, destruction alone sends just "deleted".
    const std::vector<Case> cases {
        { "both ends", true, true, { "terminated 100", "deleted" } },
        { "stopped", true, false, { "cancelled 0", "deleted" } },
        { "nothing pending", false, false, { "deleted" } },
    };
    for (const auto& c : cases)
    {
        Recorder recorder;
        {
            AsyncThreadedTask t(work("t", [](FunctionTask&) { return true; }), 0, 1.0f);
            t.addListener(&recorder);
            // The job callbacks are called directly, with no manager or worker, so each
            // combination of endings is exact and not left to timing.
            if (c.stopped)
                t.jobStopped(&t.getJob());
            if (c.completed)
                t.jobCompleted(&t.getJob());
            EXPECT_EQ(recorder.log.size(), 0u) << c.what;
        } // destroyed with the delivery pending: it is made first
        EXPECT_EQ(recorder.log.get(), c.sent) << c.what;
        tasktest::pump(10);
        EXPECT_EQ(recorder.log.get(), c.sent) << c.what << ": nothing after destruction";
    }
}

TEST_F(AsyncTaskTest, OwnerRunsTasksOnThreeLanesInPriorityOrderAndReleasesThem)
{
    constexpr int lanes = 3;
    TaskManager manager(lanes);
    Owner owner;
    auto* telltale = task::TaskTelltale::getInstance();
    ASSERT_NE(telltale, nullptr);

    struct CountWatcher : task::TaskTelltaleListener
    {
        void telltaleTasksChanged(task::TaskTelltale*) override { ++changes; }
        void telltaleRunningTaskCountChanged(task::TaskTelltale*, int count) override { counts.push_back(count); }
        int changes = 0;
        std::vector<int> counts;
    } watcher;
    telltale->addListener(&watcher);

    std::array<Log, lanes> ranOnLane; // one per lane, made before any worker writes
    std::vector<core::Ref<Platform>> platforms;
    // Not sorted: added as 1, 3, 2, the jobs must run as 3, 2, 1 in each lane, which is neither
    // the order of adding nor its reverse.
    const float priorities[] = { 1.0f, 3.0f, 2.0f };
    Recorder endings;

    // Without this, lane 0 could take its priority 1 job before the priority 3 job was added, and
    // the order of the runs would depend on timing.
    manager.beginDeferring(); // every job is queued before any lane picks one
    for (int lane = 0; lane < lanes; ++lane)
    {
        for (float priority : priorities)
        {
            core::Ref<Platform> platform = new Platform(lane);
            platforms.push_back(platform);
            const auto name = "lane" + juce::String(lane) + "-p" + juce::String(static_cast<int>(priority));
            // startTask only registers the task with the owner; it is queued by the start call
            // below, after the listener is in place.
            auto t = owner.startTask(platform,
                                     work(name,
                                          [&ranOnLane, lane](FunctionTask& self) {
                                              ranOnLane[static_cast<size_t>(lane)].add(self.getName().toStdString());
                                              return true;
                                          }),
                                     lane, priority);
            t->addListener(&endings);
            t->start(&manager);
        }
    }
    EXPECT_EQ(owner.getNumTasks(), 9);
    EXPECT_EQ(telltale->getNumWatchedTasks(), 9);
    juce::StringArray texts;
    EXPECT_TRUE(telltale->getTaskTexts(texts));
    EXPECT_TRUE(texts.contains("lane1-p3;lane1-p3"));
    manager.endDeferring();

    // A task that left the task count can still be among the finished ones awaiting release, so
    // both must reach 0; checking the first alone could end the wait too early.
    ASSERT_TRUE(waitFor([&] { return owner.getNumTasks() == 0 && owner.getNumFinishedTasks() == 0; }));
    for (int lane = 0; lane < lanes; ++lane)
    {
        const auto l = "lane" + std::to_string(lane);
        EXPECT_EQ(ranOnLane[static_cast<size_t>(lane)].get(),
                  (std::vector<std::string> { l + "-p3", l + "-p2", l + "-p1" }))
            << l;
    }
    EXPECT_FALSE(endings.offMessageThread);
    EXPECT_EQ(telltale->getNumWatchedTasks(), 0) << "released tasks are forgotten";
    EXPECT_EQ(telltale->getRunningTaskCount(), 0);
    // setRunningTaskCount reports changes only, so from 0 the first report is 1 and, with
    // everything released, the last is 0; the values in between depend on timing.
    ASSERT_FALSE(watcher.counts.empty());
    EXPECT_EQ(watcher.counts.front(), 1);
    EXPECT_EQ(watcher.counts.back(), 0);
    // The process-wide telltale outlives this local watcher and its destructor still notifies its
    // listeners, so a watcher left registered would be called after it is gone.
    telltale->removeListener(&watcher);
}

TEST_F(AsyncTaskTest, OwnerCancelsTasks)
{
    TaskManager manager(1);
    Owner owner;
    core::Ref<Platform> busy = new Platform(0), idle = new Platform(0);
    EXPECT_FALSE(owner.cancelTask(idle)) << "no task for the object";

    Gate entered;
    auto t = owner.startTask(busy,
                             work("endless",
                                  [&](FunctionTask& self) {
                                      entered.open();
                                      // Polling is what makes the body stoppable: it leaves the
                                      // loop once a stop is requested and returns false, which
                                      // ends the task as cancelled.
                                      while (self.shouldContinue())
                                          juce::Thread::sleep(1);
                                      return false;
                                  }),
                             0, 1.0f);
    Recorder recorder;
    t->addListener(&recorder);
    t->start(&manager);
    ASSERT_TRUE(entered.wait());

    EXPECT_TRUE(owner.cancelTask(busy));
    EXPECT_EQ(owner.getNumTasks(), 0);
    EXPECT_FALSE(manager.contains(&t->getJob())) << "the running job was stopped and waited for";
    ASSERT_TRUE(waitFor([&] { return recorder.ended(); }));
    EXPECT_EQ(recorder.log.get().back(), "cancelled 0");
    // The cancelled task has left the task count already but may stay among the finished ones
    // until the message loop has run, so this needs a wait.
    ASSERT_TRUE(waitFor([&] { return owner.getNumFinishedTasks() == 0; }));
    EXPECT_EQ(owner.getNumCancellingTasks(), 0);
    t->removeListener(&recorder);
    EXPECT_EQ(t->getReferenceCount(), 1) << "only this test still holds it";

    // Called from another thread the cancellation is posted.
    auto second = owner.startTask(busy, work("queued", [](FunctionTask&) { return true; }), 0, 1.0f);
    bool answer = false;
    // The message thread sits in join here, so cancelTask has to return without waiting for it,
    // which is why the task is still counted below. The join also orders the write of answer
    // before its read.
    std::thread([&] { answer = owner.cancelTask(busy); }).join();
    EXPECT_TRUE(answer);
    EXPECT_EQ(owner.getNumTasks(), 1) << "not yet handled";
    ASSERT_TRUE(waitFor([&] { return owner.getNumTasks() == 0; }));
}

TEST_F(AsyncTaskTest, AWorkerCallingTheOwnerWhileTheMessageThreadWaitsForItDoesNotDeadlock)
{
    // The message thread cancels a running task and waits for its job; the task, on its way out,
    // calls the owner from the worker: one call is posted, the other waited for while the pool's
    // wait keeps the message loop running.
    TaskManager manager(2);
    Owner owner;
    core::Ref<Platform> first = new Platform(0), other = new Platform(1), late = new Platform(1);
    owner.startTask(other, work("other", [](FunctionTask&) { return true; }), 1, 1.0f); // never started

    Gate entered;
    std::atomic<bool> cancelAnswered { false };
    core::Ref<AsyncThreadedTask> startedFromWorker;
    auto t = owner.startTask(first,
                             work("calls back",
                                  [&](FunctionTask& self) {
                                      entered.open();
                                      while (self.shouldContinue())
                                          juce::Thread::sleep(1);
                                      // cancelTask can answer true as soon as its request is
                                      // posted, while startTask has to hand back the new task and
                                      // so waits for the message thread, which is itself waiting
                                      // for this body to return.
                                      cancelAnswered = owner.cancelTask(other);
                                      startedFromWorker = owner.startTask(
                                          late, work("late", [](FunctionTask&) { return true; }), 1, 1.0f);
                                      return false;
                                  }),
                             0, 1.0f);
    t->start(&manager);
    ASSERT_TRUE(entered.wait());

    EXPECT_TRUE(owner.cancelTask(first));
    EXPECT_FALSE(manager.contains(&t->getJob())) << "the wait for the job did not time out";
    EXPECT_TRUE(cancelAnswered);
    ASSERT_NE(startedFromWorker.get(), nullptr);
    EXPECT_EQ(owner.getTask(late), startedFromWorker);
    ASSERT_TRUE(waitFor([&] { return owner.getTask(other) == nullptr; })) << "the posted cancellation arrives";
    owner.cancelAllTasks();
    EXPECT_EQ(owner.getNumTasks(), 0);
    startedFromWorker = nullptr;
}

TEST_F(AsyncTaskTest, PauseAndResumeAnAsyncTaskFromTheMessageThread)
{
    TaskManager manager(1);
    Gate entered, finish;
    core::Ref<AsyncThreadedTask> t = new AsyncThreadedTask(work("resumable",
                                                                [&](FunctionTask& self) {
                                                                    entered.open();
                                                                    while (self.shouldContinue())
                                                                    {
                                                                        if (finish.opened())
                                                                            return true;
                                                                        juce::Thread::sleep(1);
                                                                    }
                                                                    return false;
                                                                }),
                                                           0, 1.0f);
    Recorder recorder;
    t->addListener(&recorder);
    t->start(&manager);
    ASSERT_TRUE(entered.wait());

    // The pause makes shouldContinue false, so the first run returns false; the job then stays in
    // the manager and the listener hears no ending.
    ASSERT_TRUE(manager.pause(tasktest::patience));
    tasktest::pump(20);
    EXPECT_FALSE(recorder.ended()) << "a paused task has not ended";
    EXPECT_TRUE(manager.contains(&t->getJob()));

    // Opened only now, since a first run that saw it open would have completed. After the resume
    // the body starts from the top, finds the gate open and returns true, which makes the number
    // of runs 2.
    finish.open();
    manager.resume();
    ASSERT_TRUE(waitFor([&] { return recorder.ended(); }));
    EXPECT_EQ(recorder.log.get().back(), "terminated 100");
    EXPECT_EQ(dynamic_cast<FunctionTask*>(t->getDecoratedTask())->runs, 2);
    t->removeListener(&recorder);
}

TEST_F(AsyncTaskTest, PauseOnTheMessageThreadKeepsTheMessageLoopRunning)
{
    // The task needs the message thread once before it can honour the pause; a pause that froze
    // the message thread would wait for it until the time-out.
    TaskManager manager(1);
    Gate entered;
    std::atomic<bool> calledBack { false };
    FunctionTask* inner = nullptr;
    core::Ref<AsyncThreadedTask> t =
        new AsyncThreadedTask(work("needs the UI",
                                   [&](FunctionTask& self) {
                                       entered.open();
                                       while (self.shouldContinue())
                                           juce::Thread::sleep(1);
                                       // Blocks the worker until the message thread has run the
                                       // function, so this run can end only if pause keeps
                                       // dispatching messages.
                                       juce::MessageManager::getInstance()->callFunctionOnMessageThread(
                                           [](void* flag) -> void* {
                                               *static_cast<std::atomic<bool>*>(flag) = true;
                                               return nullptr;
                                           },
                                           &calledBack);
                                       return false;
                                   }),
                              0, 1.0f);
    inner = dynamic_cast<FunctionTask*>(t->getDecoratedTask());
    t->start(&manager);
    ASSERT_TRUE(entered.wait());

    bool postedCallRan = false;
    juce::MessageManager::callAsync([&] { postedCallRan = true; });
    EXPECT_TRUE(manager.pause(tasktest::patience));
    EXPECT_TRUE(calledBack);
    EXPECT_TRUE(postedCallRan) << "messages were dispatched while pausing";
    EXPECT_TRUE(inner->wasPauseRequested());
    manager.resume();
    // Resuming runs the body again, and it loops until asked to stop, so the test has to end it
    // before its locals go.
    t->stop();
}

TEST_F(AsyncTaskTest, TelltaleRegistryAndCount)
{
    task::TaskTelltale telltale; // a private instance, not the process-wide one
    struct Watcher : task::TaskTelltaleListener
    {
        void telltaleTasksChanged(task::TaskTelltale*) override { ++changes; }
        void telltaleRunningTaskCountChanged(task::TaskTelltale*, int count) override { counts.push_back(count); }
        int changes = 0;
        std::vector<int> counts;
    } watcher;
    telltale.addListener(&watcher);
    telltale.addListener(&watcher); // duplicates are allowed
    // Removing drops the first of the two entries, so one remains and the count change below is
    // recorded as one 2, not two.
    telltale.removeListener(&watcher);

    telltale.setRunningTaskCount(2);
    telltale.setRunningTaskCount(2);
    EXPECT_EQ(watcher.counts, (std::vector<int> { 2 })) << "an unchanged count tells nobody";

    auto a = work("A", [](FunctionTask&) { return true; });
    auto b = work("B", [](FunctionTask&) { return true; });
    b->setDescription("second", false);
    telltale.watchTask(a.get());
    telltale.watchTask(b.get());
    // Prefilled with A's text, the list gains only "B;second". The registry is ordered by task
    // address, so starting empty would give the two texts in no fixed order.
    juce::StringArray texts { "A;A" };
    EXPECT_TRUE(telltale.getTaskTexts(texts));
    EXPECT_EQ(texts, juce::StringArray({ "A;A", "B;second" }));
    juce::StringArray none;
    EXPECT_TRUE(telltale.getTaskTexts(none));

    a->markTerminated();
    EXPECT_FALSE(telltale.isWatching(a.get()));
    EXPECT_FALSE(a->isListening(&telltale));
    b.reset(); // forgotten on taskAboutToBeDeleted
    EXPECT_EQ(telltale.getNumWatchedTasks(), 0);
    // Two registrations and two removals make 4: A is forgotten when it terminates and B when it
    // is deleted.
    EXPECT_EQ(watcher.changes, 4);
    // The watcher is destroyed before the telltale, whose destructor still notifies its listeners,
    // so it must be off the list by then.
    telltale.removeListener(&watcher);
}

TEST_F(AsyncTaskTest, TelltaleDestructionDeletesOnlyTasksNobodyHolds)
{
    Recorder unheldEnd, heldEnd;
    // No Ref is taken to this task, so the telltale finds it without references and deletes it;
    // the pointer must not be used after the inner scope.
    auto* unheld = new FunctionTask("unheld", [](FunctionTask&) { return true; });
    core::Ref<FunctionTask> held = new FunctionTask("held", [](FunctionTask&) { return true; });
    unheld->addListener(&unheldEnd);
    held->addListener(&heldEnd);
    {
        task::TaskTelltale telltale;
        telltale.watchTask(unheld);
        telltale.watchTask(held.get());
    }
    EXPECT_EQ(unheldEnd.log.get(), (std::vector<std::string> { "deleted" }));
    EXPECT_EQ(heldEnd.log.size(), 0u);
    held->removeListener(&heldEnd);
}

// Each delayed call is made once, a call may ask for another, and those still waiting when their
// owner goes are dropped with it, unmade, with what they hold (a call left to the framework would
// outlive its owner and be left behind at exit).
TEST_F(AsyncTaskTest, DelayedCallsComeOnceAndGoWithTheirOwner)
{
    std::vector<std::string> made;
    auto held = std::make_shared<int>(0);
    {
        task::DelayedCalls calls;
        calls.callAfter(20, [&] { made.push_back("later"); });
        calls.callAfter(0, [&] {
            made.push_back("first");
            calls.callAfter(5, [&] { made.push_back("asked for by first"); });
        });
        ASSERT_TRUE(waitFor([&] { return made.size() == 3; })) << made.size();
        EXPECT_EQ(calls.waiting(), 0u);

        // The lambda owns a copy of held, so the use count tells whether the call still exists: 2
        // while it waits and 1 after the scope has destroyed calls.
        calls.callAfter(60000, [held, &made] { made.push_back("never"); });
        EXPECT_EQ(held.use_count(), 2);
    }
    EXPECT_EQ(held.use_count(), 1);
    tasktest::pump(30);
    // The order of "later" and the nested call depends on timing, so the entries are compared
    // sorted; "never" would show up as a fourth.
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string> { "asked for by first", "first", "later" }));
}
