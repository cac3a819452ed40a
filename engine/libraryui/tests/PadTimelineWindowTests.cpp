// The focused pad's timeline in a window on a display of the suite's own: the envelope and its
// handles as drawn, a double-click on the sustain handle and a drag of the end handle with xdotool.
#include "engine/libraryui/tests/PadTimelineTestSupport.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarvelion_engine
{
namespace
{
struct ButtonRelease
{
    ~ButtonRelease() { tarvelion::test::xdotool("mouseup 1"); }
};

class PadTimelineWindowTest : public timeline_test::PadTimelineTest
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    /** The 120 BPM loop in the focused pad, its timeline 400 x 100 in a window at the screen's corner,
        the envelope's sustain at half. */
    Pad& showTimeline()
    {
        startSession(false);
        auto& pad = startLoading(0);
        EXPECT_TRUE(loaded(pad));
        EXPECT_EQ(focused().getPad(), &pad);
        const ADSR half(0.0f, 1.0f, 0.0f, 0.5f, 0.5f, 0.0f);
        pad.applyAdsr(half);
        timeline().setAdsr(half);
        window = std::make_unique<tarvelion::test::DesktopWindow>(timeline(), 0, 0, 400, 100);
        EXPECT_TRUE(window->waitUntilMapped());
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return timeline().getContentLength() > 0.0; }));
        return pad;
    }
    void TearDown() override
    {
        window.reset();
        PadTimelineTest::TearDown();
    }

    /** "#RRGGBB" of a pixel of the screen as the X server shows it. */
    static juce::String screenPixelAt(juce::Point<int> point)
    {
        const auto command = "import -window root png:- 2>/dev/null | convert png:- -crop 1x1+"
                             + std::to_string(point.x) + "+" + std::to_string(point.y) + " txt:- 2>/dev/null";
        return juce::String(tarvelion::test::runAndRead(command))
            .fromFirstOccurrenceOf("0,0:", false, false)
            .fromFirstOccurrenceOf("#", true, false)
            .substring(0, 7);
    }
    /** With $TARVELION_SCREENSHOTS naming a folder, the screen goes there as <name>.png. */
    static void keepScreenshot(const char* name)
    {
        if (const char* folder = std::getenv("TARVELION_SCREENSHOTS"))
            tarvelion::test::runAndRead(std::string("import -window root ") + folder + "/" + name + ".png");
    }
    juce::Point<int> onScreen(int x, int y) { return timeline().localPointToGlobal(juce::Point<int>(x, y)); }
    static void movePointerTo(juce::Point<int> point)
    {
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(point.x), juce::String(point.y) });
    }

    std::unique_ptr<tarvelion::test::DesktopWindow> window;
};

TEST_F(PadTimelineWindowTest, TheEnvelopeIsDrawnAndItsSustainHandleGoesBackTo1OnADoubleClick)
{
    auto& pad = showTimeline();
    auto& t = timeline();
    // Inset 11: the decay point's dot (20 wide) at (200, 50), white over the red waveform.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return screenPixelAt(onScreen(204, 52)) == "#FFFFFF"; }, 30000))
        << screenPixelAt(onScreen(204, 52));
    // The waveform, clear of the lines: its thumbnail is read on a thread of its own and may come
    // later (on a loaded machine over five seconds later). Each look captures the screen.
    const auto waveformRow = [&] {
        juce::String row;
        for (int x = 40; x <= 360; x += 40)
            row << x << ": " << screenPixelAt(onScreen(x, 60)) << ", ";
        return row + "the timeline's image " + (t.isImageDirty() ? "dirty" : "rendered");
    };
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return screenPixelAt(onScreen(120, 60)) == "#FF0000"; }, 30000))
        << waveformRow();
    keepScreenshot("pad-timeline-envelope");

    // The sustain handle spans x 230 to 350 between the decay and release dots; its thumb at half
    // of the inner height (20 to 80) is at y 50.
    auto& sustain = *t.getHandle(PadTimeline::sustainHandle);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        return sustain.getBounds() == juce::Rectangle<int>(230, 20, 120, 60);
    })) << sustain.getBounds().toString();
    const ButtonRelease release;
    movePointerTo(onScreen(290, 50));
    tarvelion::test::runXdotool({ "click", "--repeat", "2", "--delay", "60", "1" });
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return pad.getEnvelope().getADSR().sustain == 1.0f; }))
        << pad.getEnvelope().getADSR().sustain;
    EXPECT_EQ(sustain.getValue(), 1.0);
    EXPECT_EQ(focused().getAdsrProperty(), 4);
}

TEST_F(PadTimelineWindowTest, DraggingTheEndHandleInLoopEditModeSetsTheFocusedPadsRange)
{
    auto& pad = showTimeline();
    auto& t = timeline();
    focused().setEditLoopBpmMode(true);
    ASSERT_TRUE(t.isLoopEditMode());
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !t.getHandle(PadTimeline::attackHandle)->isVisible(); }));
    auto& end = *t.getHandle(PadTimeline::endHandle);
    ASSERT_EQ(end.getBounds(), juce::Rectangle<int>(20, 20, 360, 60));
    ASSERT_EQ(end.getInterval(), 0.01);

    // The end's thumb at 1 takes the pointer from x 360 on; dragged to the middle of the inner area.
    const ButtonRelease release;
    movePointerTo(onScreen(372, 50));
    tarvelion::test::xdotool("mousedown 1");
    for (int x = 350; x >= 200; x -= 30)
        movePointerTo(onScreen(x, 50));
    tarvelion::test::xdotool("mouseup 1");
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return std::abs(pad.getRegionLength() - 0.5) < 0.011; }))
        << pad.getRegionStart() << " " << pad.getRegionLength();
    EXPECT_EQ(pad.getRegionStart(), 0.0);
    EXPECT_EQ(focused().getAdsrProperty(), 1);
    // The file's part after the region is shaded.
    EXPECT_NEAR(t.getPartialLength(), pad.getRegionLength(), 1e-9);
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return screenPixelAt(onScreen(300, 60)) == "#7F0000"; }, 30000))
        << screenPixelAt(onScreen(300, 60));
    EXPECT_EQ(screenPixelAt(onScreen(120, 60)), "#FF0000");
    keepScreenshot("pad-timeline-loop-edit");
    focused().setEditLoopBpmMode(false);
}
} // namespace
} // namespace tarvelion_engine
