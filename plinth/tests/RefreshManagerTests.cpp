#include "plinth/events/RefreshManager.h"
#include "plinth/tests/MessageLoopSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <thread>

using plinth::Refreshable;
using plinth::RefreshManager;
using plinth::RefreshManagerCallback;
using plinth::test::pump;
using plinth::test::pumpUntil;

namespace
{
std::vector<juce::String>& events()
{
    static std::vector<juce::String> log;
    return log;
}

struct Probe : Refreshable
{
    explicit Probe(juce::String n) : Refreshable(n), name(std::move(n)) {}
    void refresh(double time) override
    {
        EXPECT_TRUE(juce::MessageManager::existsAndIsCurrentThread());
        events().push_back(name);
        lastTime = time;
        ++count;
        if (onRefresh)
            onRefresh();
    }
    juce::String name;
    double lastTime = -1;
    int count = 0;
    std::function<void()> onRefresh;
};

struct FrameObserver : RefreshManagerCallback
{
    void frameStart(const RefreshManager*, double time) override
    {
        events().push_back("start");
        startTime = time;
        if (onStart)
            onStart();
    }
    void frameStop(const RefreshManager*, double) override { events().push_back("stop"); }
    double startTime = -1;
    std::function<void()> onStart;
};

class RefreshManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { events().clear(); }

    // One frame, run by hand; the manager's own timer only fires while the loop runs.
    void frame()
    {
        juce::Thread::sleep(1); // frame times must grow
        manager->timerCallback();
    }

    juce::ScopedJuceInitialiser_GUI gui; // deletes the manager at the end of every test
    RefreshManager* manager = RefreshManager::getInstance();
};
} // namespace

TEST_F(RefreshManagerTest, FrameTimerAndFrameRate)
{
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(RefreshManager::getInstance(), manager);
    EXPECT_EQ(manager->getFrameInterval(), 25);
    EXPECT_FLOAT_EQ(manager->getFrameRate(), 40.0f);
    EXPECT_FLOAT_EQ(manager->getMeasuredFrameRate(), 0.0f) << "before the first frame";

    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback(juce::ChangeBroadcaster*) override { ++changes; }
        int changes = 0;
    } counter;
    manager->addChangeListener(&counter);

    manager->setFrameRate(40.0f);
    pump(30);
    EXPECT_EQ(counter.changes, 0) << "the same rate changes nothing";

    manager->setFrameRate(50.0f);
    EXPECT_EQ(manager->getFrameInterval(), 20);
    pump(30);
    EXPECT_EQ(counter.changes, 1);

    for (const float refused : { 0.0f, -10.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        manager->setFrameRate(refused);
        EXPECT_FLOAT_EQ(manager->getFrameRate(), 50.0f);
        EXPECT_EQ(manager->getFrameInterval(), 20);
    }
    pump(30);
    EXPECT_EQ(counter.changes, 1) << "a refused rate sends nothing";
    // The timer's frames run while the loop does (on a loaded machine perhaps late).
    EXPECT_TRUE(pumpUntil([this] { return manager->getMeasuredFrameRate() > 0.0f; }))
        << "the frames ran while the loop did";
    manager->removeChangeListener(&counter);
}

TEST_F(RefreshManagerTest, TheMeasuredRateCountsFramesBetweenTheirStarts)
{
    // Frames with nothing to refresh take less than the clock's microsecond in an optimised
    // build: the rate must not take their own length for the time they span.
    frame();
    EXPECT_FLOAT_EQ(manager->getMeasuredFrameRate(), 40.0f) << "one frame: the set rate";
    frame();
    frame();
    const double seconds = (manager->getFrameTime() + 25.0) / 1000.0;
    EXPECT_FLOAT_EQ(manager->getMeasuredFrameRate(), static_cast<float>(3.0 / seconds));
    EXPECT_GT(manager->getFrameTime(), 0.0);
}

TEST_F(RefreshManagerTest, FrameOrderFirstFrameAndFlags)
{
    Probe a("a"), b("b"), continuous("continuous");
    continuous.setContinuous(true);
    FrameObserver observer;
    manager->addListener(&observer);
    a.requestRefresh();
    b.requestRefresh();

    frame();
    EXPECT_EQ(events(), (std::vector<juce::String> { "start", "stop" })) << "the first frame refreshes nothing";
    EXPECT_DOUBLE_EQ(observer.startTime, 0.0);

    events().clear();
    frame();
    // Refreshables are visited in address order, between the observers' start and stop.
    std::vector<Probe*> byAddress = { &a, &b, &continuous };
    std::sort(byAddress.begin(), byAddress.end());
    std::vector<juce::String> expected = { "start" };
    for (auto* p : byAddress)
        expected.push_back(p->name);
    expected.push_back("stop");
    EXPECT_EQ(events(), expected);
    EXPECT_DOUBLE_EQ(a.lastTime, manager->getFrameTime());
    EXPECT_GT(a.lastTime, 0.0);

    frame();
    frame();
    EXPECT_EQ(a.count, 1) << "once per raised flag";
    EXPECT_EQ(continuous.count, 3) << "every frame from the second on";
    manager->removeListener(&observer);
}

TEST_F(RefreshManagerTest, RequestInsideAFrameOnTheMessageThreadRefreshesAtOnce)
{
    Probe a("a");
    FrameObserver observer;
    observer.onStart = [&a] { a.requestRefresh(); };
    manager->addListener(&observer);
    frame();
    EXPECT_EQ(events(), (std::vector<juce::String> { "start", "a", "stop" }));

    // From another thread only the flag goes up, even while a frame runs.
    observer.onStart = [&a] { std::thread([&a] { a.requestRefresh(); }).join(); };
    events().clear();
    frame();
    EXPECT_EQ(a.count, 2) << "refreshed by the loop of that frame, on the message thread";
    manager->removeListener(&observer);
}

TEST_F(RefreshManagerTest, ChangesDuringAFrameTakeEffectAtItsEnd)
{
    // Members lie at growing addresses, so the frame visits first, then victim.
    struct Objects
    {
        Probe first { "first" };
        std::optional<Probe> victim;
    } objects;
    objects.victim.emplace("victim");
    objects.first.setContinuous(true);
    objects.victim->setContinuous(true);
    std::unique_ptr<Probe> created;
    frame();

    const int registeredBefore = manager->getNumRefreshables();
    bool done = false;
    objects.first.onRefresh = [&] {
        if (std::exchange(done, true))
            return;
        created = std::make_unique<Probe>("created");
        created->setContinuous(true);
        objects.victim.reset();
        Probe fleeting("fleeting"); // created and destroyed within the frame
        fleeting.setContinuous(true);
        EXPECT_FALSE(manager->isRegistered(created.get()));
    };
    events().clear();
    frame();
    EXPECT_EQ(events(), (std::vector<juce::String> { "first" }))
        << "the victim is not refreshed later in the frame, the new ones not at all";
    EXPECT_TRUE(manager->isRegistered(created.get()));
    EXPECT_EQ(manager->getNumRefreshables(), registeredBefore) << "one in, one out, the fleeting one never";

    events().clear();
    frame();
    EXPECT_EQ(std::count(events().begin(), events().end(), "created"), 1);
}

TEST_F(RefreshManagerTest, RefreshableThatDeletesItselfInRefreshIsNotTouchedAfterwards)
{
    auto* self = new Probe("self");
    self->setContinuous(true);
    self->onRefresh = [self] { delete self; }; // AddressSanitizer checks nothing touches it after this
    frame();
    frame();
    EXPECT_EQ(std::count(events().begin(), events().end(), "self"), 1);
    EXPECT_EQ(manager->getNumRefreshables(), 0);
}

TEST_F(RefreshManagerTest, RefreshPeriodRaisesTheFlagAndIdsAreNeverReused)
{
    auto gone = std::make_unique<Probe>("gone");
    const int firstId = manager->getRefreshableId(gone.get());
    gone.reset();
    Probe periodic("periodic");
    EXPECT_GT(manager->getRefreshableId(&periodic), firstId);

    // Timers may fire late on a loaded machine, never early: the counts are bounded by the time
    // that actually passed, not by a fixed window.
    const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
    const double started = now();
    periodic.setRefreshPeriod(100);
    ASSERT_TRUE(pumpUntil([&] { return periodic.count >= 3; })) << "the period raises the flag again and again";
    EXPECT_GE(now() - started, 190.0) << "three refreshes span at least two periods";
    const int countBefore = periodic.count;
    const double before = now();
    pump(300);
    EXPECT_LE(periodic.count - countBefore, static_cast<int>((now() - before) / 100.0) + 1) << "once per period only";

    periodic.setRefreshPeriod(0);
    FrameObserver observer;
    int frames = 0;
    observer.onStart = [&frames] { ++frames; };
    manager->addListener(&observer);
    ASSERT_TRUE(pumpUntil([&frames] { return frames >= 2; })); // a flag raised just before is served by now
    const int stoppedAt = periodic.count;
    pump(300);
    EXPECT_EQ(periodic.count, stoppedAt);
    manager->removeListener(&observer);
}

TEST_F(RefreshManagerTest, DefaultRefreshRepaintsAShowingComponent)
{
    struct Panel : juce::Component, Refreshable
    {
        Panel() : Refreshable("panel") {}
        void paint(juce::Graphics&) override { ++paints; }
        int paints = 0;
    } panel;
    panel.setSize(20, 20);
    panel.refresh(1.0); // not showing: no repaint asked
    panel.addToDesktop(0);
    panel.setVisible(true);
    ASSERT_TRUE(plinth::test::pumpUntil([&] { return panel.paints > 0; }));
    const int before = panel.paints;
    panel.refresh(2.0);
    EXPECT_TRUE(plinth::test::pumpUntil([&] { return panel.paints > before; }));
}

TEST_F(RefreshManagerTest, FramesRunOnTheRelaysTicksAtTheSetRateOnTheMean)
{
    // The loop does not run here: only the relay's passes, run by hand a tick apart, make frames.
    FrameObserver observer;
    int frames = 0;
    observer.onStart = [&frames] { ++frames; };
    manager->addListener(&observer);
    const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
    const auto waitUntil = [&now](double time) {
        while (now() < time)
            juce::Thread::sleep(1);
    };
    const double interval = manager->getFrameInterval();
    const double tick = realtime::AudioToMessageRelay::intervalMs;
    // The clock's start lies between the two readings: the waits take the later, the bounds the
    // earlier, and a check that a stall of the test itself could upset is made only when none came.
    const double before = now();
    manager->start();
    const double started = now();

    realtime::AudioToMessageRelay::deliverPending();
    if (now() + tick / 2 < before + interval)
        EXPECT_EQ(frames, 0) << "a frame waits for its interval";
    waitUntil(started + interval);
    realtime::AudioToMessageRelay::deliverPending();
    EXPECT_EQ(frames, 1) << "a due frame runs in the relay's pass";
    realtime::AudioToMessageRelay::deliverPending();
    if (now() + tick / 2 < before + 2 * interval)
        EXPECT_EQ(frames, 1) << "once";

    // Twenty more ticks: on time, 20 and 30 ms apart in turn (eight frames); late ticks on a loaded
    // machine give fewer, never more than the time allows.
    for (int k = 1; k <= 20; ++k)
    {
        waitUntil(started + interval + k * tick);
        realtime::AudioToMessageRelay::deliverPending();
    }
    const double spanned = now() - before;
    EXPECT_GE(frames, 2);
    EXPECT_LE(frames, static_cast<int>((spanned + tick / 2) / interval)) << "frames at the set rate, never above";

    manager->stopFrameTimer();
    EXPECT_EQ(manager->getFrameInterval(), 0);
    const int stoppedAt = frames;
    waitUntil(now() + 2 * interval);
    realtime::AudioToMessageRelay::deliverPending();
    EXPECT_EQ(frames, stoppedAt) << "a stopped clock runs no frame";
    manager->removeListener(&observer);
}
