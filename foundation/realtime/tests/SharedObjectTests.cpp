// Two-thread tests of the process-wide holder and the shared worker thread: long sequences of
// creations, ends, registrations and removals from two threads, every element checked.
#include "foundation/realtime/SharedInstance.h"
#include "foundation/realtime/SharedWorkerThread.h"
#include "tests/MessageLoop.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace
{
constexpr int sharedObjectAliveMark = 0x5eed;

struct Numbered
{
    static inline std::atomic<int> created { 0 };
    static inline std::atomic<int> destroyed { 0 };
    Numbered() : number(created++) {}
    ~Numbered()
    {
        mark = 0;
        ++destroyed;
        realtime::SharedInstance<Numbered>::forget(this);
    }
    const int number;
    int mark = sharedObjectAliveMark;
};
using NumberedHolder = realtime::SharedInstance<Numbered>;

TEST(SharedInstance, EveryObjectIsCreatedOnceAndSeenWholeWhileAnotherThreadEndsIt)
{
    constexpr int uses = 20000;
    constexpr int endEvery = 16;
    // Counted from zero in each run of the test (a repeated run finds the counts of the one before).
    Numbered::created = 0;
    Numbered::destroyed = 0;
    struct Seen
    {
        std::vector<int> numbers;
        bool backwards = false, dead = false;
        void note(const Numbered& n)
        {
            dead |= n.mark != sharedObjectAliveMark;
            backwards |= !numbers.empty() && n.number < numbers.back();
            if (numbers.empty() || numbers.back() != n.number)
                numbers.push_back(n.number);
        }
    };
    Seen first, second;
    auto make = [] { return new Numbered(); };
    std::thread other([&] {
        for (int i = 0; i < uses; ++i)
            NumberedHolder::use(make, [&](Numbered& n) { second.note(n); });
    });
    tarvelion::test::ThreadJoiner joinOther(other);
    for (int i = 0; i < uses; ++i)
    {
        NumberedHolder::use(make, [&](Numbered& n) { first.note(n); });
        if (i % endEvery == 0)
            NumberedHolder::end();
    }
    other.join();
    NumberedHolder::end();
    EXPECT_EQ(NumberedHolder::getWithoutCreating(), nullptr);
    EXPECT_FALSE(first.backwards || second.backwards);
    EXPECT_FALSE(first.dead || second.dead) << "an object was used after its end";
    EXPECT_EQ(Numbered::created.load(), Numbered::destroyed.load());
    // Every object made was made inside one use, so one of the two threads saw it: no number is
    // missing and none came twice (two creations racing).
    std::vector<bool> seen((size_t) Numbered::created.load(), false);
    for (const auto* s : { &first, &second })
        for (int n : s->numbers)
            seen[(size_t) n] = true;
    for (size_t n = 0; n < seen.size(); ++n)
        EXPECT_TRUE(seen[n]) << "object " << n;
    EXPECT_GE(Numbered::created.load(), uses / endEvery);
}

struct AsksForItself
{
    static inline AsksForItself* duringConstruction = reinterpret_cast<AsksForItself*>(1);
    AsksForItself()
    {
        duringConstruction = realtime::SharedInstance<AsksForItself>::get([] { return new AsksForItself(); });
    }
    ~AsksForItself() { realtime::SharedInstance<AsksForItself>::forget(this); }
};

TEST(SharedInstance, ANestedCreationGetsNullAndAStaleObjectDoesNotHideTheLiveOne)
{
    using Holder = realtime::SharedInstance<AsksForItself>;
    auto* made = Holder::get([] { return new AsksForItself(); });
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(AsksForItself::duringConstruction, nullptr);
    EXPECT_EQ(Holder::get([] { return new AsksForItself(); }), made);
    EXPECT_TRUE(Holder::useIfExists([](AsksForItself&) {}));

    AsksForItself stale; // asks while the live one exists: gets it, and its end leaves it alone
    EXPECT_EQ(AsksForItself::duringConstruction, made);
    Holder::forget(&stale);
    EXPECT_EQ(Holder::getWithoutCreating(), made);
    Holder::end();
    EXPECT_EQ(Holder::getWithoutCreating(), nullptr);
    EXPECT_FALSE(Holder::useIfExists([](AsksForItself&) {}));
}

// --- SharedWorkerThread ------------------------------------------------------------------------

struct CountedJob
{
    int id = 0;
    int stepsLeft = 3;
    std::atomic<bool> left { false }; // set once unregisterFrom returned
    std::atomic<bool> touchedAfterLeaving { false };
    std::atomic<int> finishedCount { 0 };
};

class CountingThread final : public realtime::SharedWorkerThread<CountedJob>
{
public:
    static Options options(int idleMs)
    {
        Options o;
        o.name = "CountingWorker";
        o.priority = juce::Thread::Priority::low;
        o.idleMs = idleMs;
        return o;
    }
    static inline std::atomic<int> idleMs { 0 };
    static inline std::atomic<bool> priorityWrong { false };
    // The idle timer's starts posted from the worker, and those the message thread has run.
    static inline std::atomic<int> posted { 0 };
    static inline std::atomic<int> delivered { 0 };
    static CountingThread* make() { return new CountingThread(); }

    ~CountingThread() override { stopWorker(); }

private:
    CountingThread() : SharedWorkerThread(options(idleMs.load())) {}

    Step runStep(CountedJob& job) override
    {
        if (getPriority() != juce::Thread::Priority::low)
            priorityWrong = true;
        if (job.left.load())
            job.touchedAfterLeaving = true;
        return --job.stepsLeft > 0 ? Step::worked : Step::finished;
    }

    void jobFinished(CountedJob& job) override { ++job.finishedCount; }

    bool postToMessageThread(std::function<void()> call) override
    {
        ++posted;
        return juce::MessageManager::callAsync([call = std::move(call)] {
            call();
            ++delivered;
        });
    }
};

bool countingThreadGone() { return realtime::SharedWorkerThread<CountedJob>::Holder::getWithoutCreating() == nullptr; }

TEST(SharedWorkerThread, EveryJobRegisteredFromAnotherThreadFinishesOnceAndNoneIsTouchedAfterLeaving)
{
    constexpr int jobCount = 3000;
    constexpr int removeEvery = 5;
    CountingThread::idleMs = 0;
    std::vector<CountedJob> jobs(jobCount);
    std::thread producer([&] {
        for (int i = 0; i < jobCount; ++i)
        {
            jobs[(size_t) i].id = i;
            EXPECT_TRUE(CountingThread::registerWith(&jobs[(size_t) i], &CountingThread::make));
            if (i % removeEvery == 0)
            {
                CountingThread::unregisterFrom(&jobs[(size_t) i]);
                jobs[(size_t) i].left = true;
            }
        }
    });
    tarvelion::test::ThreadJoiner joinProducer(producer);
    producer.join();
    auto allDone = [&] {
        for (int i = 0; i < jobCount; ++i)
            if (i % removeEvery != 0 && jobs[(size_t) i].finishedCount.load() == 0)
                return false;
        return true;
    };
    EXPECT_TRUE(tarvelion::test::pumpUntil(allDone, 20000));
    for (int i = 0; i < jobCount; ++i)
    {
        const auto& job = jobs[(size_t) i];
        EXPECT_FALSE(job.touchedAfterLeaving.load()) << "job " << i;
        if (i % removeEvery != 0)
            EXPECT_EQ(job.finishedCount.load(), 1) << "job " << i;
        else
            EXPECT_LE(job.finishedCount.load(), 1) << "job " << i;
    }
    EXPECT_FALSE(CountingThread::priorityWrong.load()) << "run() sets the thread's own priority";
    CountingThread::endInstance();
    EXPECT_TRUE(countingThreadGone());
}

TEST(SharedWorkerThread, AnIdleThreadEndsItselfAndAThreadBeingEndedIsNeverRestarted)
{
    juce::ScopedJuceInitialiser_GUI gui;
    CountingThread::idleMs = 20;
    CountedJob first;
    ASSERT_TRUE(CountingThread::registerWith(&first, &CountingThread::make));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return first.finishedCount.load() == 1 && countingThreadGone(); }));

    // One thread keeps registering while this one ends the shared thread again and again: a
    // registration either reaches a live thread or is refused, and the thread of an object being
    // destroyed never starts again (JUCE would report the running thread, ASan the freed object).
    constexpr int rounds = 300;
    std::vector<CountedJob> jobs(rounds * 4);
    std::atomic<bool> producerDone { false };
    std::atomic<int> accepted { 0 };
    std::thread producer([&] {
        for (auto& job : jobs)
        {
            job.stepsLeft = 1000000; // never finishes: stays registered until its thread ends
            if (CountingThread::registerWith(&job, &CountingThread::make))
                ++accepted;
        }
        producerDone = true;
    });
    tarvelion::test::ThreadJoiner joinProducer(producer);
    // Ends the thread at least rounds times, and until every registration has been tried.
    for (int i = 0; i < rounds || !producerDone.load(); ++i)
    {
        CountingThread::endInstance();
        std::this_thread::yield();
    }
    producer.join();
    CountingThread::endInstance();
    EXPECT_GT(accepted.load(), 0);
    EXPECT_TRUE(countingThreadGone());
    CountingThread::idleMs = 0;
}
TEST(SharedWorkerThread, AListEmptyingAgainAndAgainWhileTheMessageThreadIsBusyPostsOneIdleStart)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ASSERT_TRUE(countingThreadGone());
    CountingThread::idleMs = 60000; // the object outlives the test's own end of it
    CountingThread::posted = 0;
    CountingThread::delivered = 0;
    auto finishOneJob = [](CountedJob& job) {
        job.stepsLeft = 1;
        if (!CountingThread::registerWith(&job, &CountingThread::make))
            return false;
        while (job.finishedCount.load() == 0)
            std::this_thread::yield();
        return true;
    };
    // The message thread runs no message meanwhile: every emptying finds the first start waiting.
    constexpr int jobCount = 1000;
    std::vector<CountedJob> jobs(jobCount + 1);
    std::atomic<int> finished { 0 };
    std::thread producer([&] {
        for (int i = 0; i < jobCount; ++i)
            if (finishOneJob(jobs[(size_t) i]))
                ++finished;
    });
    tarvelion::test::ThreadJoiner joinProducer(producer);
    producer.join();
    EXPECT_EQ(finished.load(), jobCount);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (CountingThread::posted.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(CountingThread::posted.load(), 1);

    // Once that start has run, the next emptying posts again.
    EXPECT_TRUE(tarvelion::test::pumpUntil([] { return CountingThread::delivered.load() == 1; }));
    std::thread last([&] { EXPECT_TRUE(finishOneJob(jobs[jobCount])); });
    tarvelion::test::ThreadJoiner joinLast(last);
    last.join();
    EXPECT_TRUE(tarvelion::test::pumpUntil([] { return CountingThread::delivered.load() == 2; }));
    EXPECT_EQ(CountingThread::posted.load(), 2);
    CountingThread::endInstance();
    EXPECT_TRUE(countingThreadGone());
    CountingThread::idleMs = 0;
}
} // namespace
