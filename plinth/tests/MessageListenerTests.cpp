/*
 * Checks how posted messages travel from a sending thread through the poster's queue to
 * handleMessage on the message thread, and when a waiting sender is woken. Listeners append
 * "name:code" to one shared log, which the tests compare with the expected order. Delivery happens
 * by hand through deliverBatch, on the test's own thread, or by pumping the message loop. The log
 * outlives a test, so the fixture drains the queue first and clears the log after that.
 */
#include "plinth/events/MessageListener.h"
#include "plinth/tests/MessageLoopSupport.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using plinth::MessageListener;
using Message = plinth::MessageListener::Message;
using plinth::test::pump;
using plinth::test::pumpUntil;

namespace
{
// Needs no lock: handleMessage writes it on the message thread, which is also the thread the tests
// read it on.
std::vector<juce::String>& deliveries()
{
    static std::vector<juce::String> log;
    return log;
}

struct NamedListener : MessageListener
{
    explicit NamedListener(juce::String n) : name(std::move(n)) {}
    void handleMessage(const Message& m) override
    {
        EXPECT_TRUE(juce::MessageManager::existsAndIsCurrentThread());
        deliveries().push_back(name + ":" + juce::String(m.intArg1));
        if (onMessage)
            onMessage(m);
    }
    juce::String name;
    std::function<void(const Message&)> onMessage;
};

struct TrackedMessage : Message
{
    // The flag is held by reference, so it has to outlive the message.
    explicit TrackedMessage(std::atomic<bool>& deleted) : wasDeleted(deleted) {}
    ~TrackedMessage() override { wasDeleted = true; }
    std::atomic<bool>& wasDeleted;
};

Message::Ptr makeMessage(int code)
{
    Message::Ptr m = new Message();
    m->intArg1 = code;
    return m;
}

class MessageListenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pump(10); // deliver what earlier tests left, so every test starts with an empty queue
        deliveries().clear();
    }
    // Members are destroyed after TearDown, so the last messages are delivered while the JUCE
    // initialiser is still alive.
    void TearDown() override { pump(10); }

    // Runs one delivery batch by hand, as the framework's update would.
    static void deliverBatch() { MessageListener::MessagePoster::getInstance().handleAsyncUpdate(); }

    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F(MessageListenerTest, PostsFromAnotherThreadArriveInOneBatchInPostingOrder)
{
    NamedListener a("a"), b("b");
    std::thread sender([&] {
        a.postMessage(makeMessage(1));
        b.postMessage(makeMessage(2));
        a.postMessage(makeMessage(3));
    });
    sender.join();
    EXPECT_TRUE(deliveries().empty()) << "nothing is delivered on the sending thread";
    deliverBatch();
    EXPECT_EQ(deliveries(), (std::vector<juce::String> { "a:1", "b:2", "a:3" }));
    // Gives an update still pending from the posts a chance to run; a message left in the queue
    // would show as a fourth entry.
    pump(20);
    EXPECT_EQ(deliveries().size(), 3u) << "each message once";
}

TEST_F(MessageListenerTest, MessagePostedWhileHandlingGoesToTheNextBatch)
{
    NamedListener a("a");
    // Only code 1 posts again, so the chain ends with message 2.
    a.onMessage = [&a](const Message& m) {
        if (m.intArg1 == 1)
            a.postMessage(makeMessage(2));
    };
    a.postMessage(makeMessage(1));
    deliverBatch();
    EXPECT_EQ(deliveries(), (std::vector<juce::String> { "a:1" }));
    ASSERT_TRUE(pumpUntil([] { return deliveries().size() == 2; })) << "its own post triggers the next update";
    EXPECT_EQ(deliveries().back(), "a:2");
}

TEST_F(MessageListenerTest, QueueKeepsAMessageAliveUntilDeliveredThenReleasesIt)
{
    std::atomic<bool> deleted { false };
    NamedListener a("a");
    {
        Message::Ptr m = new TrackedMessage(deleted);
        m->intArg1 = 7;
        std::thread([&a, m] { a.postMessage(m); }).join();
    } // the sender's references are gone
    // The test holds no reference any more, so the queue must have its own; the batch below then
    // drops it.
    EXPECT_FALSE(deleted);
    deliverBatch();
    EXPECT_EQ(deliveries(), (std::vector<juce::String> { "a:7" }));
    EXPECT_TRUE(deleted);
}

TEST_F(MessageListenerTest, WaitingSenderWakesOnlyAfterHandleMessageReturned)
{
    std::atomic<bool> handled { false };
    NamedListener a("a");
    a.onMessage = [&handled](const Message&) {
        // Widens the gap between the start and the end of handling: a sender woken too early would
        // read handled as false.
        juce::Thread::sleep(50);
        handled = true;
    };
    std::atomic<bool> senderDone { false };
    // Plain bools are enough, as the sender writes them and this thread reads them only after the
    // join.
    bool handledWhenWoken = false, result = false;
    std::thread sender([&] {
        result = a.postMessageAndWait(makeMessage(1), 10000);
        handledWhenWoken = handled;
        senderDone = true;
    });
    tarvelion::test::ThreadJoiner joinSender(sender);
    // The loop has to run before the join: delivery needs this thread, and joining first would
    // hold the sender until its 10000 ms ran out.
    EXPECT_TRUE(pumpUntil([&] { return senderDone.load(); }));
    sender.join();
    EXPECT_TRUE(result);
    EXPECT_TRUE(handledWhenWoken);

    // On the message thread itself the message is handled at once, never waited for.
    EXPECT_TRUE(a.postMessageAndWait(makeMessage(2)));
    EXPECT_EQ(deliveries().back(), "a:2");

    // A message without an event signals nothing (and needs none).
    Message::Ptr plain = makeMessage(3);
    EXPECT_FALSE(plain->hasCompletionEvent());
    plain->signalCompletion();
}

TEST_F(MessageListenerTest, NullListenerAndWithdrawnListenerStillSignalTheEvent)
{
    juce::WaitableEvent forNobody, forGone;
    Message::Ptr toNobody = makeMessage(1);
    toNobody->setCompletionEvent(&forNobody);
    MessageListener::MessagePoster::getInstance().post(toNobody, nullptr);

    Message::Ptr toGone = makeMessage(2);
    toGone->setCompletionEvent(&forGone);
    {
        NamedListener gone("gone");
        gone.postMessage(toGone);
    } // destroyed with its message still queued

    NamedListener alive("alive");
    alive.postMessage(makeMessage(3));
    deliverBatch();
    EXPECT_EQ(deliveries(), (std::vector<juce::String> { "alive:3" }));
    // A zero timeout only looks at the event, so both were signalled within the batch although
    // neither message reached a handler.
    EXPECT_TRUE(forNobody.wait(0));
    EXPECT_TRUE(forGone.wait(0));
}

TEST_F(MessageListenerTest, SenderThatGivesUpDetachesItsEventBeforeDelivery)
{
    NamedListener a("a");
    Message::Ptr m = makeMessage(1);
    // Starts as true, so that false can only come from the wait that timed out.
    bool result = true;
    // The message thread (this one) does not run its loop meanwhile, so the wait times out.
    std::thread([&] { result = a.postMessageAndWait(m, 20); }).join();
    EXPECT_FALSE(result);
    EXPECT_FALSE(m->hasCompletionEvent()) << "the event is gone with the sender's stack";
    deliverBatch(); // would touch the dead event if it were still attached (AddressSanitizer)
    // Giving up withdraws the event, not the message, which is still delivered.
    EXPECT_EQ(deliveries(), (std::vector<juce::String> { "a:1" }));

    // A copy shares only the event.
    juce::WaitableEvent event;
    m->setCompletionEvent(&event);
    m->intArg2 = 5;
    const Message copy(*m);
    EXPECT_TRUE(copy.hasCompletionEvent());
    // The original holds 1 and 5 here, the copy 0 and 0.
    EXPECT_EQ(copy.intArg1, 0);
    EXPECT_EQ(copy.intArg2, 0);
    EXPECT_EQ(copy.getReferenceCount(), 0);
    // The event is declared after the message and so destroyed first; the message must not keep
    // pointing to it.
    m->setCompletionEvent(nullptr);
}
