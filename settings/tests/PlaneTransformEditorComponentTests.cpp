/*
 * Tests the plane transform editor, whose four handles edit a text of four corners, and the camera
 * preview editor, each on its own PropertyValue. A RecordingValueListener on the value shows
 * whether anything was written, including writes that leave the text as it was. The drag and the
 * double click are made by xdotool on a window on a private display. The pixel numbers follow from
 * an editor of 540 by 300 whose reference square covers the middle half in both directions.
 */
#include "settings/CameraPreviewEditorComponent.h"
#include "settings/PlaneTransformEditorComponent.h"
#include "settings/PlaneTransformPropertyEditor.h"
#include "settings/tests/SettingsTestSupport.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <memory>

using namespace settings;
using settings::test::RecordingValueListener;

namespace
{
// The form the editor writes: corners separated by semicolons in the order top left, top right,
// bottom right, bottom left, each number with ten decimals.
constexpr const char* tenDecimalIdentity =
    "0.0000000000,0.0000000000;1.0000000000,0.0000000000;1.0000000000,1.0000000000;0.0000000000,1.0000000000";

class PlaneTransformEditorTest : public testing::Test
{
protected:
    // Runs before the first fixture object and its gui member are constructed, so the display is
    // chosen before this fixture starts JUCE.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    // The window was built on the editor and goes first, then the editor, which works on the
    // value. One test also calls this between two builds, so that writes is not added to the value
    // a second time.
    void TearDown() override
    {
        window.reset();
        editor.reset();
        value.removeListener(&writes);
    }

    void build(const juce::String& text)
    {
        value = text;
        value.addListener(&writes);
        // Cleared after the assignment above but before the editor is created, so that writes made
        // during construction are counted too.
        writes = {};
        std::unique_ptr<juce::Component> built(PlaneTransformPropertyEditor().createComponent(value));
        editor.reset(dynamic_cast<PlaneTransformEditorComponent*>(built.release()));
        ASSERT_NE(editor, nullptr);
    }

    juce::Point<int> centreOf(int handle) const { return editor->getDragger(handle).getBounds().getCentre(); }

    // Declared first, so that JUCE is running before the other members exist and until they are
    // gone.
    juce::ScopedJuceInitialiser_GUI gui;
    PropertyValue value;
    RecordingValueListener writes;
    std::unique_ptr<PlaneTransformEditorComponent> editor;
    std::unique_ptr<tarvelion::test::DesktopWindow> window;
};
} // namespace

TEST_F(PlaneTransformEditorTest, ShowingLayingOutAndResizingWriteNothing)
{
    build("0,0;1,0;1,1;0,1");
    EXPECT_EQ(editor->getWidth(), 540);
    EXPECT_EQ(editor->getHeight(), 300);
    // The identity puts the handles at a quarter and three quarters of the editor: 540 / 4 = 135
    // and 300 / 4 = 75.
    EXPECT_EQ(centreOf(0), juce::Point<int>(135, 75));
    EXPECT_EQ(centreOf(1), juce::Point<int>(405, 75));
    EXPECT_EQ(centreOf(2), juce::Point<int>(405, 225));
    EXPECT_EQ(centreOf(3), juce::Point<int>(135, 225));

    editor->setSize(1080, 600);
    // Three quarters of the new size: 0.75 * 1080 = 810 and 0.75 * 600 = 450.
    EXPECT_EQ(centreOf(2), juce::Point<int>(810, 450)) << "the same fraction of the editor";
    value = juce::String("0.1,0;1,0;1,1;0,1");
    EXPECT_EQ(centreOf(0), juce::Point<int>(270, 150)) << "a change made elsewhere is not shown";
    EXPECT_EQ(writes.count(), 1) << "only the test's own assignment";

    // A malformed value leaves the handles at the top-left corner, and still nothing is written.
    TearDown();
    build("1,2,3");
    EXPECT_EQ(centreOf(0), juce::Point<int>(0, 0));
    EXPECT_EQ(centreOf(3), juce::Point<int>(0, 0));
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(value.getStringValue(), "1,2,3");
}

TEST_F(PlaneTransformEditorTest, ADragWritesTheCornerAndADoubleClickWritesTheIdentity)
{
    build("0,0;1,0;1,1;0,1");
    // The window has the editor's own size, so the handle positions stay those of the 540 by 300
    // layout.
    window = std::make_unique<tarvelion::test::DesktopWindow>(*editor, 100, 100, 540, 300);
    ASSERT_TRUE(window->waitUntilMapped());
    ASSERT_EQ(writes.count(), 0);

    // "TL" 27 pixels to the left: a tenth of the reference square's width.
    const auto start = editor->getDragger(0).getScreenBounds().getCentre();
    const std::string x = std::to_string(start.x), y = std::to_string(start.y);
    // The pointer moves 10 pixels and then on to 27 with the button held down, which takes the
    // handle's centre from 135 to 108.
    tarvelion::test::xdotool("mousemove " + x + " " + y + " mousedown 1 mousemove " + std::to_string(start.x - 10) + " "
                             + y + " mousemove " + std::to_string(start.x - 27) + " " + y + " mouseup 1");
    ASSERT_TRUE(tarvelion::test::pumpUntil([this] { return centreOf(0).x == 108; }, 2000));
    ASSERT_GT(writes.count(), 0);
    juce::StringArray corners;
    corners.addTokens(value.getStringValue(), ";", "");
    ASSERT_EQ(corners.size(), 4);
    const auto topLeft = juce::StringArray::fromTokens(corners[0], ",", "");
    // The stored number grows as the handle goes left: 27 of 270 pixels give plus 0.1, not minus
    // 0.1.
    EXPECT_NEAR(topLeft[0].getDoubleValue(), 0.1, 1e-6);
    EXPECT_EQ(topLeft[0].fromFirstOccurrenceOf(".", false, false).length(), 10);
    // The pointer moved only sideways, so the other coordinate must still be an exact zero.
    EXPECT_EQ(topLeft[1], "0.0000000000");
    EXPECT_EQ(corners[2], "1.0000000000,1.0000000000");

    // Emptied so that the wait below ends on the double click's write and not on one left from the
    // drag.
    writes = {};
    // With the window at (100, 100) this is the point (10, 10) of the editor, far from the nearest
    // handle centre at (108, 75).
    tarvelion::test::xdotool("mousemove 110 110 click --repeat 2 --delay 80 1");
    ASSERT_TRUE(tarvelion::test::pumpUntil([this] { return writes.count() > 0; }, 2000));
    EXPECT_EQ(value.getStringValue(), tenDecimalIdentity);
    EXPECT_EQ(centreOf(0), juce::Point<int>(135, 75));
}

TEST(CameraPreviewEditor, WithoutACameraShowsNothingAndNeverWrites)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PropertyValue value(0);
    RecordingValueListener writes;
    value.addListener(&writes);
    {
        juce::Component parent;
        CameraPreviewEditorComponent camera(value);
        EXPECT_EQ(camera.getWidth(), 16);
        EXPECT_EQ(camera.getHeight(), 11);
        parent.addAndMakeVisible(camera);
        // Hiding and showing the parent takes the preview through a change of visibility without
        // needing a window.
        parent.setVisible(false);
        parent.setVisible(true);
        value = 1; // reopens: still no camera
        EXPECT_FALSE(camera.hasPreview());
        EXPECT_EQ(camera.getNumChildComponents(), 0);
        parent.removeChildComponent(&camera);
    }
    // The one recorded text is the test's own assignment, so neither construction, visibility
    // changes nor the reopening wrote anything.
    EXPECT_EQ(writes.texts, juce::StringArray { "1" });
    value.removeListener(&writes);
    EXPECT_EQ(CameraPropertyEditor().getFixedHeight(), 300);
}
