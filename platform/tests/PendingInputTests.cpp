// A click that the X client library read in while the program asked the server something else is
// handled without waiting for anything more from the server (a real window on a display of this
// process's own, the click from xdotool).
#include "platform/windows/PendingInput.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
class ClickProbe : public juce::Component
{
public:
    ClickProbe() { setName("pending-input-probe"); }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkgrey); }
    void mouseEnter(const juce::MouseEvent&) override { entered = true; }
    void mouseDown(const juce::MouseEvent&) override { ++downs; }
    void mouseUp(const juce::MouseEvent&) override { ++ups; }

    bool entered = false;
    int downs = 0, ups = 0;
};
} // namespace

class PendingInputTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F(PendingInputTest, AClickReadInByARoundTripIsHandledWithNothingArrivingAfterIt)
{
    using tarvelion::test::pumpUntil;
    using tarvelion::test::runAndRead;

    ClickProbe probe;
    probe.setBounds(100, 100, 200, 200);
    probe.addToDesktop(0);
    probe.setVisible(true);
    ASSERT_TRUE(pumpUntil(
        [] { return !runAndRead("xdotool search --onlyvisible --name pending-input-probe 2>/dev/null").empty(); },
        10000));
    // The pointer rests on it first: its crossing events are handled before the click.
    runAndRead("xdotool mousemove 200 200");
    ASSERT_TRUE(pumpUntil([&] { return probe.entered; }, 10000));

    // With the message loop not running, the click, then a question to the server: its reply
    // comes after the click's events, which the library reads into its queue on the way. The
    // connection's socket is then empty, so only a look at the queue finds them.
    bool queued = false;
    for (int attempt = 0; attempt < 20 && !queued; ++attempt)
    {
        if (attempt == 0)
            runAndRead("xdotool click 1");
        juce::Thread::sleep(50);
        juce::Desktop::getMousePosition();
        queued = platform::PendingInputWatch::queuedEvents() > 0;
    }
    ASSERT_TRUE(queued) << "the click never came in with the reply";
    ASSERT_EQ(probe.downs, 0);

    const platform::PendingInputWatch watch;
    EXPECT_TRUE(pumpUntil([&] { return probe.downs == 1 && probe.ups == 1; }, 5000))
        << probe.downs << " presses, " << probe.ups << " releases";
    probe.removeFromDesktop();
}
