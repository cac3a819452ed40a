// The start-up reload of the last pack, skipped while Shift is held: the key is pressed on a display
// of the test's own, in a window that has the keyboard focus.
#include "control/ControlCenter.h"
#include "control/tests/ControlTestSupport.h"
#include "engine/media/AsyncReaderFactory.h"
#include "engine/session/Session.h"
#include "engine/tests/GraphTestSupport.h"
#include "samples/Collection.h"
#include "samples/tests/SamplesTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvelion_engine
{
namespace
{
// The centre is a member, so it outlives what TearDown does and is no longer the program's centre
// by the time it is destroyed.
class SessionStartUpTest : public samples::test::LibraryFolderTest
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(1024, 768); }

    void SetUp() override
    {
        LibraryFolderTest::SetUp();
        control::ControlCenter::setProgramControlCenter(&centre);
        ASSERT_TRUE(control::test::finishRegistration(centre));
    }
    void TearDown() override
    {
        AsyncReaderFactory::deleteInstance();
        control::ControlCenter::setProgramControlCenter(nullptr);
        LibraryFolderTest::TearDown();
    }

    control::ControlCenter centre;
};

TEST_F(SessionStartUpTest, HoldingShiftKeepsTheGridEmptyAlthoughALastPackIsNamed)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    // Starts as -1, the id a session without a pack reports, so the check below proves that a pack
    // was made.
    juce::int64 packId = -1;
    {
        Session first(nullptr, false, &centre);
        packId = first.createSamplePack(R"({"name":"Last","columnCount":2,"rowCount":2})");
    }
    ASSERT_NE(packId, -1);

    juce::Component window;
    // Kept in a variable, not asserted here: a failed ASSERT would leave the test before the keyup
    // below and Shift would stay pressed.
    const bool held = tarvelion::test::holdShiftInFocusedWindow(window);
    if (held)
    {
        Session session(nullptr, false, &centre);
        // The reload may come through the message loop, so it gets time to happen; checked at
        // once, an empty grid would prove nothing.
        tarvelion::test::pump(300);
        EXPECT_EQ(session.getPackId(), -1);
        EXPECT_EQ(session.getColumnCount(), 0);
        EXPECT_EQ(session.getStringOutput(Session::samplePackNameId), "BROWSE PACKS");
    }
    tarvelion::test::xdotool("keyup shift");
    ASSERT_TRUE(held) << "Shift was never seen held";
    // The release reaches the program with a delay. A session built before it is seen could still
    // find Shift held and skip the reload expected below.
    ASSERT_TRUE(
        tarvelion::test::pumpUntil([] { return !juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown(); }));

    // Without it, the same library reloads the pack.
    Session released(nullptr, false, &centre);
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return released.getPackId() == packId; }));
}
} // namespace
} // namespace tarvelion_engine
