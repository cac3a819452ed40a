/*
 * Checks what drives the relay's passes: the display's frames while the paced window has a native
 * window, the relay's own timer otherwise. The passes are observed through relay clients, one that
 * requests a single delivery and one that is called on every tick. The tests add the window to the
 * desktop and remove it again to switch between the two sources, on a private display.
 */
#include "foundation/realtime/AudioToMessageRelay.h"
#include "plinth/events/DisplayPace.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using realtime::AudioToMessageRelay;
using tarvelion::test::pumpUntil;

class DisplayPaceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    /** Requests a delivery and pumps until it came, counting the passes' ticks over about 300 ms. */
    void deliveredWhileCounting(int& passesInto)
    {
        // Both clients are locals, so the counting ends when this returns. Passes during the wait
        // for the delivery are counted too, besides those of the 300 ms.
        bool delivered = false;
        AudioToMessageRelay::Client client([&] { delivered = true; });
        AudioToMessageRelay::Client poll([&] { ++passesInto; }, AudioToMessageRelay::Mode::everyTick);
        client.request();
        // A failed assertion here leaves this helper only; the calling test goes on to its own
        // checks.
        ASSERT_TRUE(pumpUntil([&] { return delivered; }));
        tarvelion::test::pump(300);
    }

    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F(DisplayPaceTest, AWindowsDisplayFramesTickTheRelayWhileItHasANativeWindowAndTheTimerTicksWithout)
{
    juce::Component window;
    window.setBounds(0, 0, 200, 100);
    // The pace is made before the native window exists and has to notice by itself when it comes
    // and goes.
    plinth::DisplayPace pace(window);
    EXPECT_FALSE(pace.isPacing()) << "no native window yet";

    window.addToDesktop(0);
    window.setVisible(true);
    ASSERT_TRUE(pumpUntil([&] { return window.isShowing(); }));
    EXPECT_TRUE(pace.isPacing());
    int framePasses = 0;
    deliveredWhileCounting(framePasses);
    // A 60 Hz display has about 18 frames in 300 ms, so more than 5 leaves room for a slow one.
    EXPECT_GT(framePasses, 5) << "the display's frames run the relay's passes";

    window.removeFromDesktop();
    EXPECT_FALSE(pace.isPacing());
    int watchedPasses = 0;
    deliveredWhileCounting(watchedPasses);
    // One pass is enough here: it shows that a request still gets delivered without frames.
    EXPECT_GE(watchedPasses, 1) << "the relay's timer ticks for the frames that stopped";

    window.addToDesktop(0);
    ASSERT_TRUE(pumpUntil([&] { return window.getPeer() != nullptr; }));
    EXPECT_TRUE(pace.isPacing()) << "back on the desktop, the new native window's frames";
    framePasses = 0;
    deliveredWhileCounting(framePasses);
    EXPECT_GT(framePasses, 5);
}

TEST_F(DisplayPaceTest, ANativeWindowThatGoesHandsTheTicksBackToTheRelaysOwnTimerAtOnce)
{
    juce::Component window;
    window.setBounds(0, 0, 200, 100);
    plinth::DisplayPace pace(window);
    window.addToDesktop(0);
    window.setVisible(true);
    ASSERT_TRUE(pumpUntil([&] { return window.isShowing() && pace.isPacing(); }));

    // Gone without a word to the window: the passes that follow are the relay's own ticks, one
    // each, not a held pace's watch standing for the frames that stopped.
    window.removeFromDesktop();
    int passes = 0, mostTicks = 0;
    AudioToMessageRelay::Client poll(
        [&] {
            ++passes;
            // Keeps the largest count rather than the last, so a single pass standing for several
            // ticks is enough to fail the check.
            mostTicks = std::max(mostTicks, AudioToMessageRelay::ticksOfThisPass());
        },
        AudioToMessageRelay::Mode::everyTick);
    ASSERT_TRUE(pumpUntil([&] { return passes >= 3; }));
    EXPECT_EQ(mostTicks, 1);
}
} // namespace
