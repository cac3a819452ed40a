/*
 * Checks how a DropZone that covers another drop target shares drags with it: the target below
 * comes first, and the zone shows its overlay and takes the drop when that target declines.
 * Component drags are made with a real pointer through xdotool on a private display, while file
 * drags are fed to the zone by direct calls. The neighbour writes what reaches it into a log and
 * the zone collects its own drops, so each test can tell who received what. Pointer steps
 * alternate with pumping the message loop, because the framework handles the input there.
 */
#include "plinth/tests/MessageLoopSupport.h"
#include "plinth/widgets/DropZone.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

using plinth::test::pump;
using plinth::test::pumpUntil;
using tarvelion::test::runXdotool;

namespace
{
struct DropZoneRoot : juce::Component, juce::DragAndDropContainer
{
};

// Starts a component drag of "item" when dragged.
struct DragSource : juce::Component
{
    // The source has to sit somewhere below a drag container, which is looked up through its
    // parents. Mouse drag events keep coming while the button is down, so a drag is started only
    // if none is active.
    void mouseDrag(const juce::MouseEvent&) override
    {
        if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
            !container->isDragAndDropActive())
            container->startDragging("item", this);
    }
};

// A neighbouring target: logs what reaches it; takes component drags and ".wav" files only.
struct NeighbourTarget : juce::Component, juce::DragAndDropTarget, juce::FileDragAndDropTarget
{
    explicit NeighbourTarget(juce::StringArray& l) : log(l)
    {
        addAndMakeVisible(leaf);
        // The neighbour itself is not hit by the pointer, but its child is. The component found at
        // a position is therefore the leaf, and the target has to be reached through the leaf's
        // parents.
        setInterceptsMouseClicks(false, true);
    }
    void resized() override { leaf.setBounds(getLocalBounds()); }

    bool isInterestedInDragSource(const SourceDetails&) override { return interested; }
    void itemDragEnter(const SourceDetails&) override { log.add("enter"); }
    void itemDragMove(const SourceDetails&) override { log.add("move"); }
    void itemDragExit(const SourceDetails&) override { log.add("exit"); }
    void itemDropped(const SourceDetails& d) override { log.add("drop " + d.localPosition.toString()); }

    // One file with another ending is enough to refuse the whole drag. The comparison is
    // case-sensitive, and an empty list is accepted.
    bool isInterestedInFileDrag(const juce::StringArray& files) override
    {
        for (const auto& f : files)
            if (!f.endsWith(".wav"))
                return false;
        return true;
    }
    void fileDragEnter(const juce::StringArray& files, int, int) override { log.add("file enter " + files[0]); }
    void fileDragMove(const juce::StringArray&, int, int) override { log.add("file move"); }
    void fileDragExit(const juce::StringArray&) override { log.add("file exit"); }
    void filesDropped(const juce::StringArray& files, int x, int y) override
    {
        log.add("file drop " + files.joinIntoString(",") + " " + juce::Point<int>(x, y).toString());
    }

    // The list belongs to the fixture, so it can still be read after the neighbour has been
    // deleted.
    juce::StringArray& log;
    bool interested = true;
    juce::Component leaf;
};

struct Zone : juce::Component, plinth::DropZone
{
    // The plain white ground gives zonePixel a known colour, so any other value means that the
    // overlay is showing.
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::white); }
    void paintOverChildren(juce::Graphics& g) override { paintDropIndicatorIfShowing(g); }
    bool isInterestedInDescription(const juce::String& description, juce::Component*) override
    {
        return interested && description == "item";
    }
    void itemDroppedOnZone(const juce::String& description, juce::Component*, int x, int y) override
    {
        drops.add(description + " " + juce::Point<int>(x, y).toString());
    }
    bool isInterestedInFiles(const juce::StringArray&) override { return true; }
    // The framework's dragging-hand cursor is decoded from a GIF by code that the sanitizers stop on.
    juce::MouseCursor getDragCursor(int, int) override { return juce::MouseCursor::PointingHandCursor; }
    void filesDroppedOnZone(const juce::StringArray& files, int x, int y) override
    {
        drops.add(files.joinIntoString(",") + " " + juce::Point<int>(x, y).toString());
    }

    bool interested = false;
    juce::StringArray drops;
};

class DropZoneTest : public ::testing::Test
{
protected:
    // Real pointer drags: windows of other test processes must not be in the way.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    // The root (the zone's grandparent) holds the source, the neighbour and, on top, the zone's parent;
    // the zone covers the neighbour.
    void SetUp() override
    {
        // The root is placed at the screen's origin, so its coordinates are also those given to
        // xdotool. The neighbour starts at x 300 and the zone at 100, and the zone's parent is
        // added last, which puts it on top.
        root.setBounds(0, 0, 600, 300);
        root.addAndMakeVisible(source);
        source.setBounds(0, 0, 100, 300);
        root.addAndMakeVisible(*neighbour);
        neighbour->setBounds(300, 0, 300, 300);
        root.addAndMakeVisible(zoneParent);
        zoneParent.setBounds(100, 0, 500, 300);
        zoneParent.addAndMakeVisible(zone);
        zone.setBounds(zoneParent.getLocalBounds());
        root.addToDesktop(0);
        root.setVisible(true);
        ASSERT_TRUE(pumpUntil([&] { return root.isShowing(); }));
    }

    // A test that fails in the middle of a drag would otherwise leave the button pressed for the
    // next one on the same display.
    void TearDown() override { runXdotool({ "mouseup", "1" }); }

    // Presses on the source and drags to (x, y) on the screen, in steps the framework sees.
    void dragTo(int x, int y)
    {
        runXdotool({ "mousemove", "50", "150", "mousedown", "1" });
        pump(20);
        // A short move within the source starts the drag. The pointer leaves for its goal only
        // once the container reports the drag as active.
        runXdotool({ "mousemove", "60", "150" });
        ASSERT_TRUE(pumpUntil([&] { return root.isDragAndDropActive(); }));
        moveTo(x, y);
    }

    // Moves twice so that a move event is sure to follow at the goal, and ends one pixel further
    // right. A call with 400 ends at 401, which is 301 in the zone and 101 in the neighbour.
    void moveTo(int x, int y)
    {
        runXdotool({ "mousemove", juce::String(x), juce::String(y) });
        pump(30);
        runXdotool({ "mousemove", juce::String(x + 1), juce::String(y) });
        pump(30);
    }

    juce::Colour zonePixel(int x, int y)
    {
        // Paints the zone alone into an image, so neither the neighbour nor the picture dragged
        // along with the pointer can change the result.
        return zone.createComponentSnapshot(zone.getLocalBounds(), false, 1.0f).getPixelAt(x, y);
    }

    // Has to come before the components: it is built first and destroyed last, so the framework is
    // running for their whole lifetime.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::StringArray log;
    DropZoneRoot root;
    DragSource source;
    std::unique_ptr<NeighbourTarget> neighbour = std::make_unique<NeighbourTarget>(log);
    juce::Component zoneParent;
    Zone zone;
};
} // namespace

TEST_F(DropZoneTest, ADragOverTheZoneReachesTheNeighbourBelow)
{
    dragTo(400, 150);
    ASSERT_TRUE(pumpUntil([&] { return log.contains("move"); }))
        << log.joinIntoString(", ") << " / " << zone.drops.joinIntoString(", ");
    EXPECT_EQ(log[0], "enter");
    EXPECT_EQ(zonePixel(30, 30), juce::Colour(juce::Colours::white)) << "no overlay";

    runXdotool({ "mouseup", "1" });
    ASSERT_TRUE(pumpUntil([&] { return log[log.size() - 1].startsWith("drop"); })) << log.joinIntoString(", ");
    EXPECT_EQ(log[log.size() - 1], "drop 101, 150") << "in the neighbour's coordinates";
    EXPECT_FALSE(log.contains("exit"));
    EXPECT_TRUE(zone.drops.isEmpty());
}

TEST_F(DropZoneTest, WithoutANeighbourTheZoneShowsItsOverlayAndTakesTheDrop)
{
    neighbour->interested = false;
    zone.interested = true;
    dragTo(400, 150);
    ASSERT_TRUE(pumpUntil([&] { return zonePixel(30, 30) != juce::Colour(juce::Colours::white); }));
    const auto darkened = zonePixel(30, 30);
    // 40 % of white remains under the overlay: 255 * 0.4 = 102.
    EXPECT_NEAR(darkened.getRed(), 102, 1) << "white under 60 % black";
    EXPECT_EQ(darkened.getRed(), darkened.getBlue());

    runXdotool({ "mouseup", "1" });
    ASSERT_TRUE(pumpUntil([&] { return !zone.drops.isEmpty(); }));
    EXPECT_EQ(zone.drops[0], "item 301, 150");
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(pumpUntil([&] { return zonePixel(30, 30) == juce::Colour(juce::Colours::white); })) << "overlay gone";
}

TEST_F(DropZoneTest, ANeighbourDeletedDuringTheDragReceivesNothingMore)
{
    dragTo(400, 150);
    ASSERT_TRUE(pumpUntil([&] { return log.contains("move"); }));
    // The drag has already reached the neighbour, so whatever remembers it as the current target
    // must notice that it is gone.
    neighbour.reset();
    const int seen = log.size();
    moveTo(450, 150);
    runXdotool({ "mouseup", "1" });
    ASSERT_TRUE(pumpUntil([&] { return !root.isDragAndDropActive(); }));
    EXPECT_EQ(log.size(), seen);
}

// The neighbour is asked first although the zone accepts any file. Positions are converted on the
// way: 310 in the zone is 410 in the root and 110 in the neighbour. The refused text file stays
// with the zone and keeps the zone's own coordinates.
TEST_F(DropZoneTest, FileDragsCarryTheirPathsToANeighbourThatTakesOnlySome)
{
    const juce::StringArray wav { "/music/loop.wav" }, text { "/notes/a.txt" };
    zone.fileDragEnter(wav, 300, 150);
    zone.fileDragMove(wav, 300, 150);
    zone.fileDragMove(wav, 310, 150);
    zone.filesDropped(wav, 310, 150);
    EXPECT_EQ(log,
              juce::StringArray({ "file enter /music/loop.wav", "file move", "file drop /music/loop.wav 110, 150" }));
    EXPECT_TRUE(zone.drops.isEmpty());

    log.clear();
    zone.fileDragEnter(text, 300, 150);
    zone.fileDragMove(text, 300, 150);
    zone.filesDropped(text, 300, 150);
    EXPECT_TRUE(log.isEmpty()) << "the neighbour refuses other files";
    EXPECT_EQ(zone.drops, juce::StringArray({ "/notes/a.txt 300, 150" }));
}
