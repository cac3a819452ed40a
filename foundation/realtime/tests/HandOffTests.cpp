// Two-thread tests of the hand-offs: each runs a long sequence through the primitive with a real
// second thread and checks every element, so ThreadSanitizer sees every access pattern.
#include "foundation/realtime/MpscQueue.h"
#include "foundation/realtime/ObjectHandOff.h"
#include "foundation/realtime/SpscQueue.h"
#include "foundation/realtime/TripleBuffer.h"
#include "foundation/realtime/ValueMailbox.h"
#include "tests/MessageLoop.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
constexpr int handOffCount = 2000;

// Counts its living instances, so an object left undeleted shows as a count above zero and one
// deleted twice as a count below. The count is atomic because objects are made on the test's
// thread and may be deleted on another.
struct HandedOffObject
{
    static std::atomic<int> alive;
    explicit HandedOffObject(int n) : number(n) { ++alive; }
    ~HandedOffObject() { --alive; }
    int number;
};
std::atomic<int> HandedOffObject::alive { 0 };

TEST(ObjectHandOff, AudioSideSeesOffersInOrderAndEverythingIsDeletedOnTheMessageThread)
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::atomic<bool> stop { false };
    std::atomic<int> lastSeen { -1 };
    std::atomic<bool> outOfOrder { false };
    {
        realtime::ObjectHandOff<HandedOffObject> handOff;
        std::thread audio([&] {
            // The audio side's object is its own; it reads it freely between exchanges.
            HandedOffObject* current = nullptr;
            while (!stop.load())
            {
                // A null result leaves current in use. Otherwise the old object has gone back
                // through the exchange and must not be touched here again.
                if (auto* next = handOff.exchange(current))
                {
                    // Skipped numbers pass, a repeated or older one does not. lastSeen starts at
                    // -1, so object 0 counts as newer.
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
        // A failed ASSERT returns from the test at once, and destroying a std::thread that is
        // still joinable ends the process. The joiner is declared last so that it is destroyed
        // before the thread and the hand-off.
        tarvelion::test::ThreadJoiner joinAudio(audio, [&] { stop.store(true); });
        for (int i = 0; i < handOffCount; ++i)
        {
            handOff.publish(new HandedOffObject(i));
            if (i % 64 == 0)
                tarvelion::test::pump(1);
        }
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return lastSeen.load() == handOffCount - 1; }));
        stop = true;
        audio.join();
        EXPECT_FALSE(outOfOrder.load());
    }
    EXPECT_EQ(HandedOffObject::alive.load(), 0);
}

TEST(ValueMailbox, TheLastValuePostedToEachSlotArrivesAndValuesNeverGoBack)
{
    constexpr int slots = 4;
    constexpr int posts = 20000;
    realtime::ValueMailbox<double> mailbox;
    mailbox.allocate(slots, -1.0);
    std::atomic<bool> done { false };
    // Plain variables: the audio thread alone touches them until the join, which orders its writes
    // before the checks.
    double seen[slots] = { -1.0, -1.0, -1.0, -1.0 };
    bool backwards = false;
    std::thread audio([&] {
        auto takeAll = [&] {
            mailbox.take([&](int index, double value) {
                // Equal values are allowed, because post stores the value before the flag. If take
                // clears the flag of post 4 just after post 8 stored its value, it reads 8; post 8
                // then sets the flag and the next take delivers 8 again.
                if (value < seen[index])
                    backwards = true;
                seen[index] = value;
            });
        };
        while (!done.load())
            takeAll();
        // Values posted between the loop's last take and done being set still wait here; without
        // this pass a slot could end on an older value.
        takeAll();
    });
    tarvelion::test::ThreadJoiner joinAudio(audio, [&] { done.store(true); });
    for (int i = 0; i < posts; ++i)
        mailbox.post(i % slots, (double) i);
    done = true;
    audio.join();
    EXPECT_FALSE(backwards);
    // Posts go round the slots, so the last four, 19996 to 19999, land in slots 0 to 3.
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
    // Outside the range latest gives T {}, not the -1.0 the slots were allocated with.
    EXPECT_EQ(mailbox.latest(slots), 0.0);
}

TEST(PendingValue, AWithdrawnValueNeverArrivesAndEveryOtherOneDoes)
{
    constexpr int posts = 20000;
    realtime::PendingValue<int> value(0);
    std::atomic<int> lastTaken { 0 };
    std::atomic<bool> done { false };
    std::vector<int> taken;
    std::thread audio([&] {
        int out = 0;
        while (!done.load())
            if (value.take(out))
            {
                taken.push_back(out);
                lastTaken.store(out);
            }
    });
    tarvelion::test::ThreadJoiner joinAudio(audio, [&] { done.store(true); });
    std::vector<int> expected;
    for (int i = 1; i <= posts; ++i)
    {
        value.post(i);
        // withdraw and take both exchange the same flag to false, so one post gives true to just
        // one of them. False here means the audio thread has the value or is about to read it.
        if (value.withdraw())
            continue;
        // Taken: wait for it to be read before the next post can replace it.
        expected.push_back(i);
        // take clears the flag before it loads the value. If 6 were posted between those steps of
        // taking 5, take would return 6, the new flag would deliver 6 again, and 5 would be lost.
        while (lastTaken.load() != i)
            std::this_thread::yield();
    }
    // Every post has been withdrawn or confirmed as taken by now, so the audio thread needs no
    // last take after its loop.
    done = true;
    audio.join();
    EXPECT_EQ(taken, expected);
    EXPECT_FALSE(value.withdraw()) << "nothing waits";
}

TEST(PendingValue, BitsPostedBetweenTakesAddUpAndEachArrivesOnce)
{
    constexpr int rounds = 2000;
    realtime::PendingValue<uint32_t> bits(0);
    std::atomic<int> roundsSeen { 0 };
    bool twice = false;
    std::thread audio([&] {
        uint32_t seen = 0, out = 0;
        while (roundsSeen.load() < rounds)
        {
            // A true result can come with no bits. If bit 2 is ORed in while bit 1 is being taken,
            // this take may return 3; the flag that postBits sets afterwards then makes the next
            // one return 0, which the checks below tolerate.
            if (!bits.takeBits(out))
                continue;
            if ((seen & out) != 0)
                twice = true;
            seen |= out;
            if (seen == 0xffffffffu)
            {
                // Cleared before the round is counted: the count lets the poster start again with
                // the same 32 bits, which would otherwise look like repeats.
                seen = 0;
                ++roundsSeen;
            }
        }
    });
    tarvelion::test::ThreadJoiner joinAudio(audio, [&] { roundsSeen.store(rounds); });
    for (int r = 0; r < rounds; ++r)
    {
        for (int b = 0; b < 32; ++b)
            bits.postBits(1u << b);
        // A lost bit would leave the round unfinished: give up after a generous wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (roundsSeen.load() == r && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        if (roundsSeen.load() == r)
        {
            ADD_FAILURE() << "round " << r << " never completed";
            // Ends the audio thread's loop, which waits for this count; otherwise the join below
            // would never return.
            roundsSeen = rounds;
            break;
        }
    }
    audio.join();
    EXPECT_FALSE(twice);
    EXPECT_EQ(roundsSeen.load(), rounds);

    // A plain post replaces what waits; takeBits leaves none behind.
    bits.postBits(1);
    // Replaces the waiting 1, and the next postBits ORs 2 into the 4, giving 6.
    bits.post(4);
    bits.postBits(2);
    uint32_t out = 0;
    ASSERT_TRUE(bits.takeBits(out));
    EXPECT_EQ(out, 6u);
    bits.postBits(8);
    ASSERT_TRUE(bits.takeBits(out));
    EXPECT_EQ(out, 8u);
}

// The writer sets each value to the sequence number, so a copy mixed from two writes shows as a
// mismatch.
struct Snapshot
{
    int sequence = 0;
    int values[64] = {};
};

TEST(TripleBuffer, TheReaderNeverSeesATornSnapshotAndEndsOnTheLastOne)
{
    constexpr int writes = 20000;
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
    tarvelion::test::ThreadJoiner joinReader(reader, [&] { done.store(true); });
    for (int i = 1; i <= writes; ++i)
    {
        // The copy must be fetched anew for each write, since endWrite swaps it away: the first
        // write fills copy 0 and the second copy 2. It may hold an older snapshot, so every field
        // is overwritten.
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
    constexpr int messages = 20000;
    // Far smaller than the 20000 messages, so that the producer can run into a full queue and the
    // indices wrap many times.
    realtime::SpscQueue<Command> queue(32);
    EXPECT_EQ(queue.getCapacity(), 32);
    int expected = 0;
    bool wrong = false;
    std::thread consumer([&] {
        while (expected < messages)
        {
            // Both ways of reading share one expected count, so a message lost or repeated between
            // popAll and pop shows too.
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
            else
                std::this_thread::yield();
        }
    });
    // No stop function is needed: the loop ends by itself after the last message, and nothing
    // before the join returns early.
    tarvelion::test::ThreadJoiner joinConsumer(consumer);
    for (int i = 0; i < messages;)
    {
        if (queue.push({ i % 2 == 0 ? Command::Kind::start : Command::Kind::stop, i }))
            ++i;
        else
            std::this_thread::yield(); // full: the consumer catches up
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
// The queue links the nodes themselves: a producer allocates each one and whoever pops it deletes
// it.
struct QueuedNumber : realtime::MpscLink
{
    QueuedNumber(int p, int n) : producer(p), number(n) {}
    int producer, number;
};

TEST(MpscQueue, EveryNodeOfSeveralProducersArrivesOnceInEachProducersOrder)
{
    constexpr int producers = 4;
    constexpr int perProducer = 20000;
    realtime::MpscQueue<QueuedNumber> queue;
    EXPECT_EQ(queue.pop(), nullptr);
    EXPECT_TRUE(queue.isEmpty());

    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;
    tarvelion::test::ThreadJoiner joiner(threads, [&] { stop = true; });
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&queue, &stop, p] {
            for (int i = 0; i < perProducer && !stop.load(); ++i)
                queue.push(new QueuedNumber(p, i));
        });

    // One count per producer, because order holds only within a producer; nodes of different
    // producers may interleave freely.
    int expected[producers] = {};
    bool outOfOrder = false;
    int received = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // A lost node would keep received below 80000 for good, so the deadline ends the wait.
    while (received < producers * perProducer && std::chrono::steady_clock::now() < deadline)
    {
        // Taking everything queued so far also empties the queue to the stub now and then, while
        // the producers go on: the consumer's hardest case.
        while (auto* node = queue.pop())
        {
            outOfOrder = outOfOrder || node->number != expected[node->producer];
            expected[node->producer] = node->number + 1;
            ++received;
            delete node;
        }
        std::this_thread::yield();
    }
    for (auto& thread : threads)
        thread.join();
    // With the producers joined, this frees and counts whatever a missed deadline left, and a
    // surplus node would push received past 80000.
    while (auto* node = queue.pop())
    {
        ++received;
        delete node;
    }
    EXPECT_EQ(received, producers * perProducer);
    EXPECT_FALSE(outOfOrder);
    EXPECT_TRUE(queue.isEmpty());
}
} // namespace
