/*
 * Drives blinkers with hand-made clock ticks and refresh frames, and checks which on and off
 * phases reach their elements. A tick of the blinker changes the phase, and the next frame of the
 * refresh manager delivers it to blink, where a Led records the value and the time. Tests that
 * step by hand spend one frame first, because the manager's first one refreshes nothing. The last
 * test lets the real timers run in a pumped message loop instead.
 */
#include "plinth/events/Blinker.h"
#include "plinth/tests/MessageLoopSupport.h"

#include <gtest/gtest.h>

using plinth::Blinker;
using plinth::BlinkingElement;
using plinth::FastBlinker;
using plinth::RefreshManager;
using plinth::SlowBlinker;

namespace
{
// Records each delivery before calling onBlink, so a Led that leaves from inside onBlink still
// counts the delivery it was in.
struct Led : BlinkingElement
{
    void blink(bool on) override
    {
        phases.push_back(on);
        times.push_back(juce::Time::getMillisecondCounterHiRes());
        if (onBlink)
            onBlink();
    }
    std::vector<bool> phases;
    std::vector<double> times;
    std::function<void()> onBlink;
};

class BlinkerTest : public ::testing::Test
{
protected:
    // One frame of the refresh manager, by hand (its timer only fires while the loop runs).
    static void frame()
    {
        juce::Thread::sleep(1);
        RefreshManager::getInstance()->timerCallback();
    }

    // As a fixture member it outlives the blinkers and Leds, which are locals of the test bodies.
    juce::ScopedJuceInitialiser_GUI gui; // deletes the blinker singletons and the manager at the end
};
} // namespace

TEST_F(BlinkerTest, PhasesStartOnAndAlternateOnePerFlip)
{
    Blinker blinker(500);
    Led led;
    frame(); // the manager's first frame refreshes nothing
    EXPECT_FALSE(blinker.isOn());
    blinker.addElement(&led);
    blinker.addElement(&led); // once is enough
    EXPECT_TRUE(blinker.isOn()) << "a starting blinker is on at once";
    EXPECT_TRUE(blinker.isTimerRunning());
    EXPECT_EQ(blinker.getNumElements(), 1);
    EXPECT_EQ(led.getBlinker(), &blinker);
    EXPECT_TRUE(led.isBlinkOn());

    // Each flip is delivered at the next frame; frames without a flip deliver nothing.
    frame();
    frame();
    // Four flips after the starting on give off, on, off, on: five phases in all. The second frame
    // of each round has no flip to deliver, so a repeated delivery would show as an extra entry.
    for (int flip = 0; flip < 4; ++flip)
    {
        blinker.timerCallback();
        frame();
        frame();
    }
    EXPECT_EQ(led.phases, (std::vector<bool> { true, false, true, false, true }));
}

TEST_F(BlinkerTest, RemovingTheLastElementStopsTheClockAndAddingRestartsItOn)
{
    Blinker blinker(300);
    Led led, stranger;
    frame();
    blinker.addElement(&led);
    blinker.timerCallback(); // now off
    EXPECT_FALSE(blinker.isOn());

    stranger.stopBlinking();
    blinker.removeElement(&stranger); // never added: nothing changes for the others
    EXPECT_EQ(blinker.getNumElements(), 1);
    EXPECT_EQ(stranger.getBlinker(), nullptr);

    // The led is the last element, so its removal also stops the timer; the phase stays off from
    // the flip above.
    blinker.removeElement(&led);
    EXPECT_FALSE(blinker.isTimerRunning());
    EXPECT_FALSE(blinker.isOn()) << "the phase keeps its value";
    EXPECT_EQ(led.getBlinker(), nullptr);
    EXPECT_FALSE(led.isBlinkOn());

    blinker.addElement(&led);
    EXPECT_TRUE(blinker.isOn());
    EXPECT_TRUE(blinker.isTimerRunning());
    frame();
    // No frame ran between the first start, the flip to off and the removal, so neither of those
    // phases was delivered. Only the on of the restart is recorded.
    EXPECT_EQ(led.phases, (std::vector<bool> { true })) << "on is delivered at once (at the next frame)";
}

TEST_F(BlinkerTest, ElementsMayLeaveDuringDeliveryAndOnDestruction)
{
    Blinker blinker(500);
    Led quitter, a, b;
    auto doomed = std::make_unique<Led>();
    quitter.onBlink = [&quitter] { quitter.stopBlinking(); };
    frame();
    // The quitter is added first, so a delivery in the order of adding still has a and b to serve
    // after it left.
    for (auto* led : { &quitter, &a, &b, doomed.get() })
        blinker.addElement(led);
    doomed.reset(); // its destructor leaves the blinker
    EXPECT_EQ(blinker.getNumElements(), 3);

    frame();
    EXPECT_EQ(quitter.phases.size(), 1u);
    EXPECT_EQ(a.phases.size(), 1u) << "the others are still served in that delivery";
    EXPECT_EQ(b.phases.size(), 1u);
    EXPECT_EQ(blinker.getNumElements(), 2);

    blinker.timerCallback();
    frame();
    EXPECT_EQ(quitter.phases.size(), 1u) << "not called again after leaving";
    EXPECT_EQ(a.phases, (std::vector<bool> { true, false }));
}

TEST_F(BlinkerTest, DestroyedBlinkerForgetsItsElements)
{
    Led led;
    {
        // The inner scope destroys the blinker before the Led, which must not keep a pointer to
        // it: stopBlinking below would follow that pointer.
        Blinker blinker(500);
        blinker.addElement(&led);
        EXPECT_EQ(led.getBlinker(), &blinker);
    }
    EXPECT_EQ(led.getBlinker(), nullptr);
    led.stopBlinking(); // nothing to leave
}

TEST_F(BlinkerTest, SlowAndFastSingletonsBlinkAtTheirOwnRates)
{
    auto* slow = SlowBlinker::getInstance();
    auto* fast = FastBlinker::getInstance();
    ASSERT_NE(slow, nullptr);
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(SlowBlinker::getInstance(), slow);
    EXPECT_EQ(slow->getBlinkPeriod(), 500);
    EXPECT_EQ(fast->getBlinkPeriod(), 300);

    Led slowLed, fastLed;
    slow->addElement(&slowLed);
    fast->addElement(&fastLed);
    // 1380 ms lies between the fast flips at 1200 and 1500 ms: about 5 fast and 3 slow deliveries.
    // The bounds below accept one more or one fewer of each.
    plinth::test::pump(1380);
    slow->removeElement(&slowLed);
    fast->removeElement(&fastLed);

    // Real clocks: flips at about 0, 500, 1000 and 0, 300, 600, 900, 1200 ms.
    auto checkAlternatingFromOn = [](const Led& led) {
        for (size_t i = 0; i < led.phases.size(); ++i)
            EXPECT_EQ(led.phases[i], i % 2 == 0) << "delivery " << i;
    };
    checkAlternatingFromOn(slowLed);
    checkAlternatingFromOn(fastLed);
    EXPECT_GE(slowLed.phases.size(), 2u);
    EXPECT_LE(slowLed.phases.size(), 4u);
    EXPECT_GE(fastLed.phases.size(), 4u);
    EXPECT_LE(fastLed.phases.size(), 6u);
    // A gap holds the lateness of both the blinker's timer and the frame that delivers, hence 120
    // ms of room either way.
    for (size_t i = 1; i < slowLed.times.size(); ++i)
        EXPECT_NEAR(slowLed.times[i] - slowLed.times[i - 1], 500.0, 120.0);
    for (size_t i = 1; i < fastLed.times.size(); ++i)
        EXPECT_NEAR(fastLed.times[i] - fastLed.times[i - 1], 300.0, 120.0);
}
