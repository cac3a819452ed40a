// Two-thread tests of the hand-offs: each runs a long sequence through the primitive with a real
// second thread and checks every element, so ThreadSanitizer sees every access pattern.
#include "foundation/realtime/ObjectHandOff.h"
#include "foundation/realtime/SpscQueue.h"
#include "foundation/realtime/TripleBuffer.h"
#include "foundation/realtime/ValueMailbox.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
constexpr int handOffCount = 2000;

struct Numbered
{
    static std::atomic<int> alive;
    explicit Numbered(int n) : number(n) { ++alive; }
    ~Numbered() { --alive; }
    int number;
};
std::atomic<int> Numbered::alive { 0 };

TEST(ObjectHandOff, AudioSideSeesOffersInOrderAndEverythingIsDeletedOnTheMessageThread)
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::atomic<bool> stop { false };
    std::atomic<int> lastSeen { -1 };
    std::atomic<bool> outOfOrder { false };
    {
        realtime::ObjectHandOff<Numbered> handOff;
        std::thread audio([&] {
            // The audio side's object is its own; it reads it freely between exchanges.
            Numbered* current = nullptr;
            while (!stop.load())
            {
                if (auto* next = handOff.exchange(current))
                {
                    if (next->number <= lastSeen.load())
                        outOfOrder = true;
                    lastSeen = next->number;
                    current = next;
                }
                if (current != nullptr && current->number < 0)
                    outOfOrder = true;
                std::this_thread::yield();
            }
            handOff.exchange(current); // nothing may wait; current goes back below
            delete current;
        });
        for (int i = 0; i < handOffCount; ++i)
        {
            handOff.publish(new Numbered(i));
            if (i % 64 == 0)
                tarvelion::test::pump(1);
        }
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return lastSeen.load() == handOffCount - 1; }));
        stop = true;
        audio.join();
        EXPECT_FALSE(outOfOrder.load());
    }
    EXPECT_EQ(Numbered::alive.load(), 0);
}

TEST(ValueMailbox, TheLastValuePostedToEachSlotArrivesAndValuesNeverGoBack)
{
    constexpr int slots = 4;
    constexpr int posts = 20000;
    realtime::ValueMailbox<double> mailbox;
    mailbox.allocate(slots, -1.0);
    std::atomic<bool> done { false };
    double seen[slots] = { -1.0, -1.0, -1.0, -1.0 };
    bool backwards = false;
    std::thread audio([&] {
        auto takeAll = [&] {
            mailbox.take([&](int index, double value) {
                if (value < seen[index])
                    backwards = true;
                seen[index] = value;
            });
        };
        while (!done.load())
            takeAll();
        takeAll();
    });
    for (int i = 0; i < posts; ++i)
        mailbox.post(i % slots, (double) i);
    done = true;
    audio.join();
    EXPECT_FALSE(backwards);
    for (int s = 0; s < slots; ++s)
        EXPECT_EQ(seen[s], (double) (posts - slots + s)) << "slot " << s;

    realtime::PendingValue<int> single(7);
    int out = 0;
    EXPECT_FALSE(single.take(out));
    single.post(9);
    EXPECT_TRUE(single.take(out));
    EXPECT_EQ(out, 9);
    EXPECT_FALSE(single.take(out));
    mailbox.post(slots, 1.0); // out of range: ignored
    EXPECT_EQ(mailbox.latest(slots), 0.0);
}

struct Snapshot
{
    int sequence = 0;
    int values[64] = {};
};

TEST(TripleBuffer, TheReaderNeverSeesATornSnapshotAndEndsOnTheLastOne)
{
    constexpr int writes = 50000;
    realtime::TripleBuffer<Snapshot> buffer;
    std::atomic<bool> done { false };
    int torn = 0, backwards = 0, last = 0;
    std::thread reader([&] {
        auto check = [&] {
            if (!buffer.acquire())
                return;
            const auto& s = buffer.get();
            for (int v : s.values)
                if (v != s.sequence)
                    ++torn;
            if (s.sequence < last)
                ++backwards;
            last = s.sequence;
        };
        while (!done.load())
            check();
        check();
    });
    for (int i = 1; i <= writes; ++i)
    {
        auto& s = buffer.beginWrite();
        s.sequence = i;
        for (int& v : s.values)
            v = i;
        buffer.endWrite();
    }
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(last, writes);
    Snapshot copy;
    EXPECT_FALSE(buffer.read(copy)) << "nothing new after the last acquire";
}

struct Command
{
    enum class Kind
    {
        start,
        stop
    } kind;
    int value;
};

TEST(SpscQueue, EveryMessageArrivesOnceInOrderThroughAFullQueue)
{
    constexpr int messages = 100000;
    realtime::SpscQueue<Command> queue(16);
    EXPECT_EQ(queue.getCapacity(), 16);
    int expected = 0;
    bool wrong = false;
    std::thread consumer([&] {
        while (expected < messages)
        {
            queue.popAll([&](const Command& c) {
                if (c.value != expected || c.kind != (expected % 2 == 0 ? Command::Kind::start : Command::Kind::stop))
                    wrong = true;
                ++expected;
            });
            Command one;
            if (queue.pop(one))
            {
                if (one.value != expected)
                    wrong = true;
                ++expected;
            }
        }
    });
    int refused = 0;
    for (int i = 0; i < messages;)
    {
        if (queue.push({ i % 2 == 0 ? Command::Kind::start : Command::Kind::stop, i }))
            ++i;
        else
            ++refused;
    }
    consumer.join();
    EXPECT_FALSE(wrong);
    EXPECT_EQ(expected, messages);
    EXPECT_EQ(queue.getNumReady(), 0);

    realtime::SpscQueue<Command> small(2);
    EXPECT_TRUE(small.push({ Command::Kind::start, 1 }));
    EXPECT_TRUE(small.push({ Command::Kind::start, 2 }));
    EXPECT_FALSE(small.push({ Command::Kind::start, 3 })) << "full: refused, nothing overwritten";
    Command c;
    ASSERT_TRUE(small.pop(c));
    EXPECT_EQ(c.value, 1);
    small.clear();
    EXPECT_FALSE(small.pop(c));
}
} // namespace
