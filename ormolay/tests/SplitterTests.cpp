/*
 * Drags splitter bars with a real pointer on a private X display and checks how the neighbours'
 * sizes and stored styles change. The fixture writes a skin, opens a window of the skin's page
 * size and lets the layout manager build the body in it; each test then calls drag, which presses,
 * moves, waits and releases through xdotool. Because the events come from the X server, the
 * message loop has to be pumped after each step before its effect can be seen. A probe component
 * in the body counts layout passes, which shows whether a release laid out the whole body.
 */
#include "ormolay/components/StylableSplitterComponent.h"
#include "ormolay/layout/LayoutManager.h"

#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ormolay
{
namespace
{
// Rows of neighbours with a bar between them, columns of neighbours with a bar between them, and a
// probe outside all of them that only a layout of the whole body reaches.
const char* const splitterSkin = R"(<application><head><style>
  <page width="808px" height="600px" background-color="ff000000"/>
  <row yPositionning="top" width="808px" height="50px"/>
  <cell xPositionning="left" height="100%" background-color="ff3060c0"/>
  <narrow inherit-from="cell" width="300px"/>
  <wide inherit-from="cell" width="500px" background-color="ff30c060"/>
  <quarter inherit-from="cell" width="25%"/>
  <bar xPositionning="left" width="8px" height="100%" background-color="ffe0e0e0"/>
  <columns yPositionning="top" width="808px" height="300px"/>
  <column xPositionning="left" width="200px" height="300px" margin-right="10"/>
  <stacked yPositionning="top" width="100%" background-color="ff3060c0"/>
  <upper inherit-from="stacked" height="100px"/>
  <firm inherit-from="upper" min-height="95px"/>
  <tall inherit-from="upper" height="30%"/>
  <lower inherit-from="stacked" height="150px" background-color="ff30c060"/>
  <hbar yPositionning="top" width="100%" height="8px" background-color="ffe0e0e0"/>
  <probe yPositionning="top" width="20px" height="20px"/>
</style></head>
<body class="page">
  <block id="row" class="row">
    <block id="left" class="narrow"/><splitter id="bar" class="bar"/><block id="right" class="wide"/>
  </block>
  <block id="percentRow" class="row">
    <block id="quarter" class="quarter"/><splitter id="percentBar" class="bar"/><block id="quarterRight" class="wide"/>
  </block>
  <block id="firstRow" class="row">
    <splitter id="firstBar" class="bar"/><block id="afterFirst" class="wide"/>
  </block>
  <block id="lastRow" class="row">
    <block id="beforeLast" class="narrow"/><splitter id="lastBar" class="bar"/>
  </block>
  <block id="columns" class="columns">
    <block id="free" class="column">
      <block id="top" class="upper"/><splitter id="freeBar" class="hbar"/><block id="bottom" class="lower"/>
    </block>
    <block id="limited" class="column">
      <block id="firmTop" class="firm"/><splitter id="firmBar" class="hbar"/><block id="firmBottom" class="lower"/>
    </block>
    <block id="relative" class="column">
      <block id="tallTop" class="tall"/><splitter id="tallBar" class="hbar"/><block id="tallBottom" class="lower"/>
    </block>
  </block>
  <block id="probe" class="probe"/>
</body></application>)";

/** Counts the layout passes that reach it. */
class LayoutProbe : public juce::Component, public ComponentAdditionalBehaviour
{
public:
    juce::String getTypeName() const override { return "probe"; }
    void componentLaidOut() override { ++passes; }
    int passes = 0;
};

// Releases the mouse button when it goes out of scope. The display is shared by the tests of the
// suite, so a button left down by an early exit would spoil the next drag.
struct SplitterButtonRelease
{
    ~SplitterButtonRelease() { tarvelion::test::xdotool("mouseup 1"); }
};

// The host and the probe are members that the manager is given by address. They therefore have to
// outlive it, which TearDown ensures by deleting the manager first.
class SplitterTest : public test::ConsoleFixture
{
protected:
    // Runs once before the suite's first test, because the display has to exist before any window
    // is opened on it.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    void SetUp() override
    {
        folder.write("manifest.xml", "<manifest><name>Splitters</name></manifest>");
        folder.write("application.xml", splitterSkin);
        // The window sits at the screen's origin and has the page's size, so everything in the
        // skin lies where the pointer can reach it.
        window = std::make_unique<tarvelion::test::DesktopWindow>(host, 0, 0, 808, 600);
        // A window that is not yet mapped receives no pointer events.
        ASSERT_TRUE(window->waitUntilMapped());
        manager = &LayoutManager::getInstance();
        manager->initialise(&host, nullptr, -1, -1, false, true);
        // Has to come before loadSkin, which builds the body and must already find the component
        // for the block with the id probe.
        manager->registerPrebuiltComponent(&probe, "probe");
        // Zero is the answer for success. The assertion stops the set-up here, since the tests use
        // the body's components without further checks.
        ASSERT_EQ(
            manager->loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, true, true, nullptr),
            0);
        ASSERT_NE(manager->getBodyComponent(), nullptr);
        manager->getBodyComponent()->setBounds(0, 0, 808, 600);
        tarvelion::test::pump(50);
    }
    void TearDown() override
    {
        // The manager goes first, while the window and the host it was initialised with still
        // exist.
        LayoutManager::deleteInstance();
        window.reset();
    }

    LayoutComponent* holder(const juce::String& id) const { return test::findLayoutComponent(*manager, id); }
    // Gives null both for an unknown id and for a component that is no splitter, so a caller has
    // one case to test.
    StylableSplitterComponent* splitter(const juce::String& id) const
    {
        auto* component = holder(id);
        return component != nullptr ? dynamic_cast<StylableSplitterComponent*>(component->getStylableComponent())
                                    : nullptr;
    }
    // The id must be one of the skin's, because the result of the lookup is used directly.
    int widthOf(const juce::String& id) const { return holder(id)->getWidth(); }
    int heightOf(const juce::String& id) const { return holder(id)->getHeight(); }

    /** Moves the pointer there and waits until it is there (at once when it already is: xdotool
        would wait for a motion that never comes). */
    static void movePointerTo(juce::Point<int> point)
    {
        // The answer begins like "x:290 y:25 screen:0". The space at the end of the compared text
        // keeps y:2 from matching y:25.
        const auto location = tarvelion::test::runXTool({ "xdotool", "getmouselocation" });
        if (location.startsWith("x:" + juce::String(point.x) + " y:" + juce::String(point.y) + " "))
            return;
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(point.x), juce::String(point.y) });
    }
    static void keepScreenshot(const char* name)
    {
        // Pictures are taken only when the variable names a folder to put them in; otherwise the
        // test does no extra work.
        if (const char* target = std::getenv("TARVELION_SCREENSHOTS"))
            tarvelion::test::runAndRead(std::string("import -window root ") + target + "/" + name + ".png");
    }

    /** Presses the bar in its middle, moves the pointer by the offset, waits until the condition
        holds (or a while), then releases. The probe's passes counted during the release. */
    int drag(const juce::String& id, juce::Point<int> offset, const std::function<bool()>& moved)
    {
        auto* bar = splitter(id);
        if (bar == nullptr)
        {
            // GoogleTest's ASSERT macros return nothing and so cannot be used in a function with a
            // result. The failure is recorded here, and -1 is a count that no real drag gives.
            ADD_FAILURE() << "no splitter " << id;
            return -1;
        }
        // Taken once before the press: the bar moves with the drag, so its centre is no fixed
        // point afterwards.
        const auto start = bar->getScreenBounds().getCentre();
        const SplitterButtonRelease release;
        movePointerTo(start);
        tarvelion::test::xdotool("mousedown 1");
        // The motion must not be sent before the press has been handled, or it would count as a
        // plain move.
        tarvelion::test::pumpUntil([bar] { return bar->isDragging(); });
        movePointerTo(start + offset);
        // The condition may never hold, as with the bars that move nothing; the wait then simply
        // ends after its time.
        tarvelion::test::pumpUntil(moved, 1500);
        tarvelion::test::pump(30);
        // Read as late as possible, so passes caused by the dragging itself are not counted with
        // the release.
        const int before = probe.passes;
        tarvelion::test::xdotool("mouseup 1");
        // The layout after the release may delete the bar. This pointer turns null in that case,
        // and it is set up before the loop runs again, so before the release can be handled.
        const juce::Component::SafePointer<juce::Component> kept(bar);
        tarvelion::test::pumpUntil([&kept] {
            auto* still = dynamic_cast<StylableSplitterComponent*>(kept.getComponent());
            return still == nullptr || !still->isDragging();
        });
        tarvelion::test::pump(30);
        return probe.passes - before;
    }

    juce::Component host;
    LayoutProbe probe;
    std::unique_ptr<tarvelion::test::DesktopWindow> window;
    LayoutManager* manager = nullptr;
    test::TemporaryFolder folder;
};
} // namespace

// The neighbours share a constant 800 pixels, which with the bar's 8 fill the row of 808. What one
// side loses the other gains: 300 and 500 become 290 and 510.
TEST_F(SplitterTest, DraggingLeftMovesTheBorderAndTheReleaseLaysTheBodyOutOnce)
{
    ASSERT_EQ(widthOf("left"), 300);
    ASSERT_EQ(widthOf("right"), 500);
    keepScreenshot("splitter-before");
    const int bodyPasses = drag("bar", { -10, 0 }, [this] { return widthOf("right") == 510; });
    EXPECT_EQ(widthOf("left"), 290);
    EXPECT_EQ(widthOf("right"), 510);
    EXPECT_EQ(holder("bar")->getX(), 290);
    // The new width must be in the style as well as in the bounds, since the next layout computes
    // the bounds from the style.
    EXPECT_EQ(holder("left")->getStyle().width.getValue(), 290);
    EXPECT_EQ(holder("right")->getStyle().width.getValue(), 510);
    EXPECT_EQ(bodyPasses, 1);
    keepScreenshot("splitter-after");

    // Back to the right, by more than it took.
    drag("bar", { 25, 0 }, [this] { return widthOf("left") == 315; });
    // Counted from the last result and not from the skin's widths: 290 + 25 = 315 and 510 - 25 =
    // 485.
    EXPECT_EQ(widthOf("left"), 315);
    EXPECT_EQ(widthOf("right"), 485);
}

// Pixels cannot be added to a percentage, so the drag first turns the width into the 202 pixels
// shown and then takes ten away.
TEST_F(SplitterTest, APercentageWidthBecomesPixelsOnTheFirstDrag)
{
    ASSERT_EQ(widthOf("quarter"), 202); // 25 % of 808
    ASSERT_EQ(holder("quarter")->getStyle().width.getUnit(), LayoutPosition::percent);
    drag("percentBar", { -10, 0 }, [this] { return widthOf("quarterRight") == 510; });
    EXPECT_EQ(holder("quarter")->getStyle().width.getUnit(), LayoutPosition::px);
    EXPECT_EQ(widthOf("quarter"), 192);
    EXPECT_EQ(widthOf("quarterRight"), 510);
}

// A bar needs a neighbour on both sides to move anything. One bar here has none before it, the
// other none after it.
TEST_F(SplitterTest, ABarThatIsTheFirstOrTheLastChildMovesNothing)
{
    const struct
    {
        const char* bar;
        const char* neighbour;
        int width;
    } cases[] = { { "firstBar", "afterFirst", 500 }, { "lastBar", "beforeLast", 300 } };
    for (const auto& each : cases)
    {
        ASSERT_NE(splitter(each.bar), nullptr) << each.bar;
        // The condition is false by design, which gives a wrong movement the full waiting time to
        // show itself.
        const int bodyPasses = drag(each.bar, { -10, 0 }, [] { return false; });
        EXPECT_EQ(widthOf(each.neighbour), each.width) << each.bar;
        EXPECT_EQ(holder(each.neighbour)->getStyle().width.getValue(), each.width) << each.bar;
        EXPECT_EQ(bodyPasses, 1) << each.bar; // the release still lays the body out
    }
}

// Heights follow the same rule as widths, with limits. Each case has its own column, so one drag
// does not disturb the sizes that another starts from.
TEST_F(SplitterTest, AVerticalDragMovesSiblingsWithoutMaxHeightAndKeepsAMinimum)
{
    ASSERT_EQ(heightOf("top"), 100);
    ASSERT_EQ(heightOf("bottom"), 150);
    drag("freeBar", { 0, 10 }, [this] { return heightOf("top") == 110; });
    EXPECT_EQ(heightOf("top"), 110);
    EXPECT_EQ(heightOf("bottom"), 140);
    // The second drag starts from 110 and 140, so thirty pixels up give 80 and 170.
    drag("freeBar", { 0, -30 }, [this] { return heightOf("top") == 80; });
    EXPECT_EQ(heightOf("top"), 80);
    EXPECT_EQ(heightOf("bottom"), 170);
    keepScreenshot("splitter-vertical");

    // Upwards past the upper sibling's minimum: it keeps its height, the lower one still grows.
    drag("firmBar", { 0, -10 }, [this] { return heightOf("firmBottom") == 160; });
    // Ten pixels less would be 90, below the minimum of 95. The height is then left at 100 and not
    // cut to 95, so the two heights together grow from 250 to 260.
    EXPECT_EQ(heightOf("firmTop"), 100);
    EXPECT_EQ(heightOf("firmBottom"), 160);

    // A percentage height becomes the pixels it shows on the first vertical drag event.
    ASSERT_EQ(heightOf("tallTop"), 90); // 30 % of 300
    drag("tallBar", { 0, 10 }, [this] { return holder("tallTop")->getStyle().height.isAbsolute(); });
    EXPECT_TRUE(holder("tallTop")->getStyle().height.isAbsolute());
    // The wait ends as soon as the unit has changed, when part of the ten pixels may still be
    // outstanding. Only the starting height of 90 is certain by then.
    EXPECT_GE(holder("tallTop")->getStyle().height.getValue(), 90);
}
} // namespace ormolay
