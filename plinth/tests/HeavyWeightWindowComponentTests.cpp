/*
 * Checks that a native child window stays in step with the component that holds it: bounds,
 * visibility, pointer input and a change of host window. The fixture builds host, holder and heavy
 * component, shows them on a private display and creates the native view. The tests then change
 * the component side and ask the X server what the native window really looks like, so a result
 * does not rest on the component's own bookkeeping.
 */
#include "plinth/tests/MessageLoopSupport.h"
#include "plinth/windows/HeavyWeightWindowComponent.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

using plinth::test::pump;
using plinth::test::pumpUntil;
using tarvelion::test::xChildrenOf;
using tarvelion::test::xId;
using tarvelion::test::xMapStateOf;
using tarvelion::test::xWindowOf;

namespace
{
// A locker whose readiness the test switches by hand, to hold back a resize and then let it
// through.
class ReadyLocker : public plinth::HeavyWeightWindowComponentResizeLocker
{
public:
    bool isReady() override { return ready; }
    bool ready = true;
};

// Writes visibility changes to a log that several listeners share, so the order of the entries is
// the order of the calls. Bounds changes are left out to keep them from mixing in.
class HeavyWeightLoggingListener : public plinth::HeavyWeightListener
{
public:
    HeavyWeightLoggingListener(juce::StringArray& l, juce::String n) : log(l), name(std::move(n)) {}
    void nativeViewBoundsChanged(platform::NativeChildWindow*, int, int, int, int) override {}
    void nativeViewVisibilityChanged(platform::NativeChildWindow*, bool visible) override
    {
        log.add(name + (visible ? " shown" : " hidden"));
    }

private:
    // Held by reference: the log has to outlive the listener.
    juce::StringArray& log;
    juce::String name;
};

class HeavyWeightTest : public ::testing::Test
{
protected:
    // Real pointer input: windows of other test processes must not be in the way.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    void SetUp() override
    {
        host.setBounds(10, 10, 640, 400);
        host.addAndMakeVisible(holder);
        holder.setBounds(host.getLocalBounds());
        holder.addAndMakeVisible(heavy);
        heavy.setBounds(100, 80, 320, 180);
        host.addToDesktop(0);
        host.setVisible(true);
        // The native view is created only once the host is on screen, because it is to become a
        // child of the host's window.
        ASSERT_TRUE(pumpUntil([&] { return host.isShowing(); }));
        heavy.createNativeView();
        ASSERT_NE(heavy.getNativeView(), nullptr);
        // The holder fills the host from (0, 0), so the position in the host window is the heavy
        // component's own, (100, 80). The host's place on the desktop does not enter into it.
        ASSERT_TRUE(childShowsAt("320x180+100+80")) << xChildrenOf(xWindowOf(host)).joinIntoString(", ");
    }

    juce::String child() const { return xId(heavy.getNativeView()->getWindowId()); }

    // The host window's one child, at the geometry given.
    bool childShowsAt(const juce::String& geometry, int timeoutMs = 3000)
    {
        // The whole list is compared with a list of one entry, so a leftover second child window
        // fails the check as well as a wrong geometry.
        return pumpUntil([&] { return xChildrenOf(xWindowOf(host)) == juce::StringArray(child() + " " + geometry); },
                         timeoutMs);
    }

    // Counts the native windows it was given.
    struct CountingHeavyWeight : plinth::HeavyWeightWindowComponent
    {
        CountingHeavyWeight() : plinth::HeavyWeightWindowComponent(true) {}
        void nativeViewAttached(platform::NativeChildWindow&) override { ++attached; }
        int attached = 0;
    };

    // Declared first, so JUCE is running before the components are built and until they are gone.
    // The components are destroyed in reverse order, children before parents.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component host;
    juce::Component holder;
    CountingHeavyWeight heavy;
};
} // namespace

TEST_F(HeavyWeightTest, FollowsTheComponentAtOnceOrWhenTheLockerIsReady)
{
    heavy.setBounds(120, 90, 200, 100);
    EXPECT_TRUE(childShowsAt("200x100+120+90", 0)) << "no locker: set at once";

    ReadyLocker locker;
    heavy.setResizeLocker(&locker);
    heavy.setTopLeftPosition(130, 95);
    EXPECT_TRUE(childShowsAt("200x100+130+95", 0)) << "a ready locker";
    EXPECT_TRUE(locker.wasResized());

    // The locker is closed and its flag cleared before the bounds change, so the flag can only
    // report what happens to this change.
    locker.ready = false;
    locker.clearResized();
    heavy.setBounds(40, 30, 300, 150);
    pump(250);
    EXPECT_TRUE(childShowsAt("200x100+130+95", 0)) << "waits for the locker";
    EXPECT_FALSE(locker.wasResized());
    locker.ready = true;
    // Nothing sets the bounds again after the locker opens, so the pending change has to be
    // applied by the component's own retry.
    EXPECT_TRUE(childShowsAt("300x150+40+30", 1000)) << "the retry sets it once the locker is ready";
    EXPECT_TRUE(locker.wasResized());
    // The locker is a local that dies before the heavy component, so it must be detached first.
    heavy.setResizeLocker(nullptr);
}

TEST_F(HeavyWeightTest, HidingAParentUnmapsTheViewAndTellsTheListenersLastFirst)
{
    juce::StringArray log;
    HeavyWeightLoggingListener first(log, "first"), second(log, "second");
    heavy.addNativeViewListener(&first);
    heavy.addNativeViewListener(&second);
    // The repeated listener and the null one must leave no trace: the log below has one entry per
    // listener. A single removal is then enough to silence the second.
    heavy.addNativeViewListener(&second);
    heavy.addNativeViewListener(nullptr);
    const auto id = heavy.getNativeView()->getWindowId();
    EXPECT_EQ(xMapStateOf(id), "IsViewable");

    holder.setVisible(false);
    EXPECT_EQ(xMapStateOf(id), "IsUnMapped");
    EXPECT_EQ(log, juce::StringArray({ "second hidden", "first hidden" }));

    heavy.removeNativeViewListener(&second);
    holder.setVisible(true);
    EXPECT_EQ(xMapStateOf(id), "IsViewable");
    EXPECT_EQ(log[2], "first shown");
    EXPECT_EQ(log.size(), 3);
}

TEST_F(HeavyWeightTest, PointerInputOnTheViewReachesTheComponentTree)
{
    struct Presses : juce::MouseListener
    {
        void mouseDown(const juce::MouseEvent& e) override
        {
            ++count;
            right = e.mods.isRightButtonDown();
            at = e.getPosition();
        }
        int count = 0;
        bool right = false;
        juce::Point<int> at;
    } presses;
    heavy.addMouseListener(&presses, false);
    // The click goes through the X server to the child window, and button 3 is the right one. The
    // view covers the component, so (10, 10) in the window is also (10, 10) in the component.
    tarvelion::test::runXdotool({ "mousemove", "--window", child(), "10", "10", "click", "3" });
    ASSERT_TRUE(pumpUntil([&] { return presses.count > 0; }));
    EXPECT_TRUE(presses.right);
    EXPECT_EQ(presses.at, juce::Point<int>(10, 10));
    heavy.removeMouseListener(&presses);
}

TEST_F(HeavyWeightTest, ANewPeerTakesTheViewAtTheNextPaint)
{
    EXPECT_EQ(heavy.attached, 1);
    // Leaving the desktop destroys the host's native window, and adding it again makes a new one.
    // The view moves over only when the host paints, hence the polling before the count is read.
    host.removeFromDesktop();
    host.addToDesktop(0);
    ASSERT_TRUE(pumpUntil([&] { return host.isShowing(); }));
    EXPECT_TRUE(childShowsAt("320x180+100+80")) << xChildrenOf(xWindowOf(host)).joinIntoString(", ");
    EXPECT_EQ(heavy.attached, 2) << "told of the new window";
}
