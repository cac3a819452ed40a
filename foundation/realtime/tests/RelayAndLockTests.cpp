/*
 * Checks how requests made on one thread reach callbacks on the message thread, how polls and
 * timers count the relay's ticks, and how a spin lock orders two threads. The relay, poll and
 * timer tests open with a JUCE initialiser, which makes the test's thread the message thread; as
 * the first local it is also destroyed last, after the clients. Ticks come in two ways:
 * deliverPending() runs one on the spot, which allows exact counts, while pump() and pumpUntil()
 * let the message loop run in real time, where the number of ticks is not fixed.
 */
#include "foundation/realtime/AudioToMessageRelay.h"
#include "foundation/realtime/RealtimeSpinLock.h"
#include "foundation/realtime/SharedPoll.h"
#include "foundation/realtime/TickTimer.h"
#include "tests/MessageLoop.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using realtime::AudioToMessageRelay;

TEST(AudioToMessageRelay, RequestsFromAnotherThreadAreDeliveredOnTheMessageThreadAndCoalesced)
{
    juce::ScopedJuceInitialiser_GUI gui;
    constexpr int requests = 5000;
    std::atomic<int> deliveries { 0 };
    bool offMessageThread = false;
    std::atomic<int> lastSeen { -1 };
    std::atomic<int> lastRequested { -1 };
    AudioToMessageRelay::Client client([&] {
        if (!juce::MessageManager::existsAndIsCurrentThread())
            offMessageThread = true;
        lastSeen = lastRequested.load();
        ++deliveries;
    });
    std::thread audio([&] {
        for (int i = 0; i < requests; ++i)
        {
            // Stored before the request, so a delivery that follows request i reads at least i.
            // The other way round, the last delivery could read 4998 with no further request to
            // correct it, and the wait for 4999 would fail.
            lastRequested = i;
            client.request();
            if (i % 500 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    tarvelion::test::ThreadJoiner joinAudio(audio);
    // Blocks the message thread until all 5000 requests are in; its loop runs again only in the
    // pumping below.
    audio.join();
    // Every request is followed by a delivery that sees it: the last one included.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return lastSeen.load() == requests - 1; }));
    EXPECT_FALSE(offMessageThread);
    EXPECT_GE(deliveries.load(), 1);
    EXPECT_LT(deliveries.load(), requests) << "requests between two ticks give one delivery";
    const int before = deliveries.load();
    tarvelion::test::pump(3 * AudioToMessageRelay::intervalMs);
    EXPECT_EQ(deliveries.load(), before) << "no request, no delivery";
}

TEST(AudioToMessageRelay, ClientsMayGoInsideADeliveryAndPollsRunEveryTick)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const int clientsBefore = AudioToMessageRelay::getNumClients();
    int firstCalls = 0, secondCalls = 0, polls = 0;
    std::unique_ptr<AudioToMessageRelay::Client> second;
    std::unique_ptr<AudioToMessageRelay::Client> first;
    // The callback still uses its capture of second after destroying its own client, so the test
    // relies on the closure living until the call returns.
    first = std::make_unique<AudioToMessageRelay::Client>([&] {
        ++firstCalls;
        first.reset(); // itself
        second.reset();
    });
    second = std::make_unique<AudioToMessageRelay::Client>([&] { ++secondCalls; });
    AudioToMessageRelay::Client poll([&] { ++polls; }, AudioToMessageRelay::Mode::everyTick);
    first->request();
    second->request();
    // Runs one tick by hand. No message loop runs between the requests and the checks, so the
    // counts of exactly 1 and 0 hold.
    AudioToMessageRelay::deliverPending();
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0) << "destroyed before its turn";
    EXPECT_EQ(polls, 1) << "the client after the removed ones is not skipped";
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return polls >= 3; }));
    EXPECT_EQ(AudioToMessageRelay::getNumClients(), clientsBefore + 1);

    // A tick without a request runs the polls alone; one may end itself and the next poll.
    int selfEnding = 0, ended = 0, last = 0, requested = 0;
    std::unique_ptr<AudioToMessageRelay::Client> endedPoll, selfEndingPoll;
    AudioToMessageRelay::Client waiting([&] { ++requested; });
    // Creation order matters here: this poll must have its turn before endedPoll and lastPoll, or
    // endedPoll would run once before being destroyed.
    selfEndingPoll = std::make_unique<AudioToMessageRelay::Client>(
        [&] {
            ++selfEnding;
            selfEndingPoll.reset();
            endedPoll.reset();
        },
        AudioToMessageRelay::Mode::everyTick);
    endedPoll = std::make_unique<AudioToMessageRelay::Client>([&] { ++ended; }, AudioToMessageRelay::Mode::everyTick);
    AudioToMessageRelay::Client lastPoll([&] { ++last; }, AudioToMessageRelay::Mode::everyTick);
    const int pollsBefore = polls;
    AudioToMessageRelay::deliverPending();
    EXPECT_EQ(selfEnding, 1);
    EXPECT_EQ(ended, 0) << "destroyed before its turn";
    EXPECT_EQ(last, 1) << "the poll after the removed ones is not skipped";
    EXPECT_EQ(polls, pollsBefore + 1);
    EXPECT_EQ(requested, 0) << "no request, no delivery";
    waiting.request();
    AudioToMessageRelay::deliverPending();
    EXPECT_EQ(requested, 1);
    EXPECT_EQ(last, 2);
}

TEST(AudioToMessageRelay, AmongThousandsOfClientsATickDeliversThoseRequestedAndANewClientStartsUnrequested)
{
    // Enough clients for several blocks of flags; another thread requests every third one.
    juce::ScopedJuceInitialiser_GUI gui;
    constexpr int count = 9000;
    // Sized once and never grown, so the callbacks can index it by reference throughout.
    std::vector<int> calls(count, 0);
    std::vector<std::unique_ptr<AudioToMessageRelay::Client>> clients;
    for (int i = 0; i < count; ++i)
        clients.push_back(std::make_unique<AudioToMessageRelay::Client>([&calls, i] { ++calls[(size_t) i]; }));
    std::thread audio([&] {
        for (int i = 0; i < count; i += 3)
            clients[(size_t) i]->request();
    });
    tarvelion::test::ThreadJoiner joinAudio(audio);
    audio.join();
    // Checked before the tick, while the flags set by the other thread are still waiting: 0, 3, 6
    // and so on are pending, 3000 clients in all.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(clients[(size_t) i]->isPending(), i % 3 == 0) << i;
    AudioToMessageRelay::deliverPending();
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(calls[(size_t) i], i % 3 == 0 ? 1 : 0) << i;

    // Clients that go with a request waiting leave their slots to new ones, which wait for a
    // request of their own; the clients around them keep theirs.
    for (int i = 4000; i < 4200; ++i)
        clients[(size_t) i]->request();
    int newCalls = 0;
    for (int i = 4000; i < 4200; i += 2)
    {
        // The old client goes first, with its request still waiting. Assigning straight over it
        // would build the new client while the old one still held its slot, and the reuse would
        // not be tested.
        clients[(size_t) i].reset();
        clients[(size_t) i] = std::make_unique<AudioToMessageRelay::Client>([&newCalls] { ++newCalls; });
        EXPECT_FALSE(clients[(size_t) i]->isPending()) << i;
    }
    AudioToMessageRelay::deliverPending();
    EXPECT_EQ(newCalls, 0);
    // The odd clients were not replaced, so this second request adds one to their first count:
    // 4005 is a multiple of 3 and reaches 2, while 4001 was skipped in the first round and reaches
    // 1.
    for (int i = 4001; i < 4200; i += 2)
        EXPECT_EQ(calls[(size_t) i], i % 3 == 0 ? 2 : 1) << i;
    clients[4000]->request();
    AudioToMessageRelay::deliverPending();
    EXPECT_EQ(newCalls, 1);
}

TEST(AudioToMessageRelay, APollThatRunsALoopOfItsOwnLeavesTheTicksInsideItDeliveringAndTheLockFree)
{
    juce::ScopedJuceInitialiser_GUI gui;
    int requested = 0, otherPolls = 0, loops = 0;
    bool inside = false, nestedDelivered = false;
    std::atomic<bool> made { false };
    std::thread maker;
    tarvelion::test::ThreadJoiner joinMaker(maker);
    AudioToMessageRelay::Client waiting([&] { ++requested; });
    AudioToMessageRelay::Client looping(
        [&] {
            // The ticks inside the loop call this same poll again. The first condition stops it
            // from nesting without end, the second keeps later ticks from starting another loop.
            if (inside || loops > 0)
                return;
            inside = true;
            ++loops;
            // What a modal dialog's loop does, as a click the X input watch hands on may open one:
            // inside it a request is delivered and the polls run, and another thread makes and
            // ends a client meanwhile.
            waiting.request();
            const int pollsBefore = otherPolls;
            // Making and ending a client on another thread would get stuck if the relay held its
            // lock while running callbacks; made would then stay false and the wait below would
            // fail.
            maker = std::thread([&] {
                AudioToMessageRelay::Client passing([] {});
                made = true;
            });
            // Two more runs of the other poll are asked for, so a single nested tick is not
            // enough. Only made is written by another thread, hence the one atomic among the
            // three.
            nestedDelivered =
                tarvelion::test::pumpUntil([&] { return requested == 1 && otherPolls >= pollsBefore + 2 && made; });
            inside = false;
        },
        AudioToMessageRelay::Mode::everyTick);
    AudioToMessageRelay::Client otherPoll([&] { ++otherPolls; }, AudioToMessageRelay::Mode::everyTick);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return loops == 1 && !inside; }, 20000));
    EXPECT_TRUE(nestedDelivered) << requested << " requests delivered, " << otherPolls << " polls, the other thread "
                                 << (made ? "made its client" : "waited");
    // The assertion above matters for this join: loops == 1 means the poll has started the thread,
    // and joining a std::thread that was never started throws.
    maker.join();
}

TEST(AudioToMessageRelay, AHeldPaceTicksOnItsFramesCountingTheTimeBetweenThemAndTheTimerTicksWhenTheyStop)
{
    juce::ScopedJuceInitialiser_GUI gui;
    int ticks = 0, passes = 0;
    AudioToMessageRelay::Client poll(
        [&] {
            // One pass may stand for several ticks or, with fast frames, several frames may share
            // a pass, so time is summed here and passes are counted apart.
            ticks += AudioToMessageRelay::ticksOfThisPass();
            ++passes;
        },
        AudioToMessageRelay::Mode::everyTick);
    {
        AudioToMessageRelay::Pace pace;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        // A 60 Hz display's frames, and one much faster: the ticks stand for the time either way.
        for (int i = 0; i < 24; ++i)
        {
            // Two frames of 16 ms, then one of 1 ms. Over 24 frames that makes 16 long and 8 short
            // ones, which gives the bounds below: at least the 16 long frames deliver, and at most
            // all 24.
            std::this_thread::sleep_for(std::chrono::milliseconds(i % 3 == 2 ? 1 : 16));
            pace.frame();
        }
        const auto elapsedTicks = (juce::Time::getMillisecondCounterHiRes() - start) / AudioToMessageRelay::intervalMs;
        // The elapsed time is a fraction of ticks while the passes add up whole ones, so up to one
        // tick may be outstanding.
        EXPECT_NEAR(ticks, elapsedTicks, 1.0);
        EXPECT_LE(passes, 24);
        EXPECT_GE(passes, 16) << "a frame half a tick or more after the last one delivers";

        // No more frames: the relay's timer ticks for them, once a watch interval went by without one.
        passes = ticks = 0;
        const auto lastFrame = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return passes > 0; }));
        // The 1 ms allowance covers rounding between the two clocks' readings; the timer must not
        // take over noticeably earlier than the watch interval.
        EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - lastFrame, AudioToMessageRelay::Pace::watchIntervalMs - 1);
        EXPECT_GE(ticks, AudioToMessageRelay::Pace::watchIntervalMs / AudioToMessageRelay::intervalMs - 1);
    }
    // The pace gone, the timer's passes are a tick each again.
    passes = ticks = 0;
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return passes >= 5; }));
    EXPECT_EQ(ticks, passes);
}

TEST(SharedPoll, EveryPollRunsOnTheSameThirdTickOfTheRelayAndAPollMayEndItselfAndTheNext)
{
    juce::ScopedJuceInitialiser_GUI gui;
    int first = 0, second = 0, last = 0;
    std::unique_ptr<realtime::SharedPoll> firstPoll, secondPoll;
    firstPoll = std::make_unique<realtime::SharedPoll>([&] {
        // On its second run the first poll ends itself and its neighbour, so in that round second
        // stays at 1 while last still moves to 2.
        if (++first == 2)
        {
            firstPoll.reset();
            secondPoll.reset();
        }
    });
    secondPoll = std::make_unique<realtime::SharedPoll>([&] { ++second; });
    realtime::SharedPoll lastPoll([&] { ++last; });
    const auto ticks = [](int n) {
        for (int i = 0; i < n; ++i)
            AudioToMessageRelay::deliverPending();
    };
    // One tick short of the period. The steps of 3 further down fit a period of three ticks, so
    // this runs two.
    ticks(realtime::SharedPoll::periodMs / AudioToMessageRelay::intervalMs - 1);
    EXPECT_EQ(first + second + last, 0) << "before the period's tick";
    ticks(1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(last, 1);
    ticks(3);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1) << "ended before its turn";
    EXPECT_EQ(last, 2) << "the poll after the ended ones is not skipped";
    ticks(3);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 3);
}

TEST(TickTimer, RepeatsEveryPeriodOfTheRelaysTicksUntilStoppedAndMayRestartOrEndItselfInItsCallback)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto ticks = [](int n) {
        for (int i = 0; i < n; ++i)
            AudioToMessageRelay::deliverPending();
    };
    int fired = 0;
    std::unique_ptr<realtime::TickTimer> timer;
    timer = std::make_unique<realtime::TickTimer>([&] {
        // With the start below, the timer fires on ticks 10 and 20, is restarted here for 3 ticks,
        // fires on tick 23 and then destroys itself.
        if (++fired == 2)
            timer->startTimer(3 * AudioToMessageRelay::intervalMs);
        else if (fired == 3)
            timer.reset();
    });
    timer->startTimer(10 * AudioToMessageRelay::intervalMs);
    EXPECT_TRUE(timer->isTimerRunning());
    ticks(9);
    EXPECT_EQ(fired, 0) << "before its period's tick";
    ticks(1);
    EXPECT_EQ(fired, 1);
    ticks(9);
    EXPECT_EQ(fired, 1);
    ticks(1);
    EXPECT_EQ(fired, 2) << "it repeats";
    ticks(2);
    EXPECT_EQ(fired, 2) << "restarted in its callback with a shorter period";
    ticks(1);
    EXPECT_EQ(fired, 3);
    ASSERT_EQ(timer, nullptr) << "ended in its callback";
    // Twice the first period, so a timer that had survived its reset would show up as a fourth
    // call.
    ticks(20);
    EXPECT_EQ(fired, 3);

    // Stopped, it holds no client; a period shorter than a tick is one tick.
    const int clients = AudioToMessageRelay::getNumClients();
    int quickFired = 0;
    realtime::TickTimer quick([&] { ++quickFired; });
    quick.startTimer(1);
    EXPECT_EQ(AudioToMessageRelay::getNumClients(), clients + 1);
    ticks(2);
    EXPECT_EQ(quickFired, 2);
    quick.stopTimer();
    EXPECT_FALSE(quick.isTimerRunning());
    EXPECT_EQ(AudioToMessageRelay::getNumClients(), clients);
    ticks(5);
    EXPECT_EQ(quickFired, 2);
}

TEST(RealtimeSpinLock, GuardsAPlainCounterBetweenALockingThreadAndATryingOne)
{
    constexpr int rounds = 20000;
    realtime::RealtimeSpinLock lock;
    long counter = 0; // plain: only the lock orders the two threads' accesses
    std::atomic<int> tried { 0 }, got { 0 };
    std::thread audio([&] {
        while (tried.load() < rounds)
        {
            // Counts the attempt whether or not it succeeds, so the loop ends after 20000 tries
            // even when the lock is often taken.
            ++tried;
            if (lock.try_lock())
            {
                ++counter;
                ++got;
                lock.unlock();
            }
        }
    });
    tarvelion::test::ThreadJoiner joinAudio(audio);
    for (int i = 0; i < rounds; ++i)
    {
        const std::scoped_lock sl(lock);
        ++counter;
    }
    audio.join();
    // With 15000 successful tries, for example, the total must be 35000. Two overlapping
    // increments would lose one and leave it lower.
    EXPECT_EQ(counter, rounds + got.load());
    EXPECT_FALSE(lock.isLocked());
    {
        const std::unique_lock held(lock);
        // The same thread already holds the lock, so this also shows that it is not recursive.
        EXPECT_FALSE(lock.try_lock()) << "try_lock fails while held";
    }
    // Succeeds because the scope above released the lock; this success takes it, so it needs an
    // unlock of its own.
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}
} // namespace
