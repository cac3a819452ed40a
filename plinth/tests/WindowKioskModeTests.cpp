/*
 * Drives kiosk mode on a real X window and compares both the program's own state and the geometry
 * the X server reports. Each test gets a new visible window of 1280x720 on a display of 1280x800,
 * so entering and leaving are told apart by size and position. Because the server's answer can lag
 * behind the call, geometry is polled while messages are pumped. The last test reaches full screen
 * through the registered main window instead of the kiosk object.
 */
#include "plinth/tests/MessageLoopSupport.h"
#include "plinth/widgets/MainWindow.h"
#include "plinth/windows/Window.h"
#include "plinth/windows/WindowKioskMode.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

using plinth::test::pumpUntil;
using tarvelion::test::xGeometryOf;
using tarvelion::test::xWindowOf;

namespace
{
class KioskTest : public ::testing::Test
{
protected:
    // Kiosk mode fills the display: the checks need a screen of a known size.
    static void SetUpTestSuite() { ASSERT_TRUE(tarvelion::test::usePrivateDisplay(1280, 800)); }

    void SetUp() override
    {
        window.setBounds(50, 40, 1280, 720);
        window.setVisible(true);
        ASSERT_TRUE(showsGeometry("1280x720+50+40"));
    }

    bool showsGeometry(const juce::String& geometry)
    {
        return pumpUntil([&] { return xGeometryOf(xWindowOf(window)) == geometry; });
    }

    // Members are built in this order and destroyed in reverse: JUCE is up before the window, and
    // the kiosk object goes before the window it points to.
    juce::ScopedJuceInitialiser_GUI gui;
    plinth::Window window { "Kiosk", juce::Colours::black, juce::DocumentWindow::allButtons, true };
    plinth::WindowKioskMode kiosk { &window };
};
} // namespace

TEST_F(KioskTest, FillsTheDisplayAndComesBack)
{
    EXPECT_TRUE(kiosk.setKioskMode(true));
    EXPECT_TRUE(kiosk.isKioskMode());
    EXPECT_TRUE(showsGeometry("1280x800+0+0")) << xGeometryOf(xWindowOf(window));

    EXPECT_TRUE(kiosk.setKioskMode(true)) << "already on";
    EXPECT_TRUE(kiosk.isKioskMode());
    EXPECT_TRUE(showsGeometry("1280x800+0+0"));

    EXPECT_TRUE(kiosk.setKioskMode(false));
    EXPECT_FALSE(kiosk.isKioskMode());
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_TRUE(showsGeometry("1280x720+50+40")) << xGeometryOf(xWindowOf(window));

    EXPECT_TRUE(kiosk.toggleKioskMode());
    EXPECT_TRUE(showsGeometry("1280x800+0+0"));
    // Only the flag is cleared; the window still fills the display, so a plain toggle would leave
    // full screen and fail the last check.
    kiosk.setKioskFlag(false); // as after the window left full screen by itself
    EXPECT_TRUE(kiosk.setKioskMode(true)) << "enters again instead of toggling out";
    EXPECT_TRUE(window.isFullScreen());
}

TEST_F(KioskTest, RefusedForAHiddenWindow)
{
    window.setVisible(false);
    EXPECT_FALSE(kiosk.setKioskMode(true));
    EXPECT_FALSE(kiosk.isKioskMode());
    EXPECT_FALSE(window.isFullScreen());
}

TEST_F(KioskTest, FullScreenOfTheMainWindow)
{
    EXPECT_FALSE(plinth::FullScreenLionUtility::toggleFullScreen()) << "no main window";
    plinth::setMainWindow(&window);
    EXPECT_TRUE(plinth::FullScreenLionUtility::toggleFullScreen());
    EXPECT_TRUE(plinth::FullScreenLionUtility::isFullScreen());
    EXPECT_TRUE(plinth::FullScreenLionUtility::toggleFullScreen());
    EXPECT_FALSE(plinth::FullScreenLionUtility::isFullScreen());
    window.setVisible(false);
    EXPECT_FALSE(plinth::FullScreenLionUtility::toggleFullScreen());
    EXPECT_FALSE(window.isFullScreen());
    // Unregisters the window before the fixture destroys it.
    plinth::setMainWindow(nullptr);
}
