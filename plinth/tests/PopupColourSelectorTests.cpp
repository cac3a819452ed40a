/*
 * Checks how colours read as text and when the selector sends change messages, then works a swatch
 * with real pointer movements and clicks through xdotool. The pop-up's size and position are read
 * back with xwininfo, so the window system's view is compared with the component's. Pointer,
 * window and loop run independently of each other, so the steps poll with a time limit.
 */
#include "plinth/widgets/PopupColourSelector.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

namespace
{
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

// Looks through the top-level components on the desktop and returns the first pop-up, or null when
// there is none.
plinth::PopupComponent* findShownPopup()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* popup = dynamic_cast<plinth::PopupComponent*>(desktop.getComponent(i)))
            return popup;
    return nullptr;
}

int xwininfoField(const std::string& info, const std::string& field)
{
    std::smatch match;
    // The field goes into the pattern as it is, so it must hold no special regex characters.
    // "Width: 120" gives 120, a missing field -1.
    if (!std::regex_search(info, match, std::regex(field + ":\\s*(-?\\d+)")))
        return -1;
    return std::stoi(match[1]);
}
} // namespace

TEST(PopupColourSelector, ColourTextsAndChangeMessages)
{
    juce::ScopedJuceInitialiser_GUI gui;
    plinth::ColourDisplay display;
    display.setDisplayedColour(juce::Colour(0xffff0000));
    EXPECT_EQ(display.getColourText(), "#FFFF0000");
    display.setShowAlpha(false);
    EXPECT_EQ(display.getColourText(), "#FF0000");

    plinth::PopupColourSelector opaque(true, juce::Colour(0xff000000));
    ChangeCounter counter;
    opaque.addChangeListener(&counter);
    opaque.setColour(juce::Colour(0x80102030), false);
    // The alpha 0x80 became 0xff, so setting 0xff102030 further down is no change and sends
    // nothing.
    EXPECT_EQ(opaque.getColour(), juce::Colour(0xff102030)) << "opaque only";
    tarvelion::test::pump(30);
    EXPECT_EQ(counter.changes, 1);
    opaque.setColour(juce::Colour(0xff102030), true);
    tarvelion::test::pump(30);
    EXPECT_EQ(counter.changes, 1) << "the colour it has already";
    EXPECT_FALSE(opaque.isPopupShowing());
    // The counter is declared after the selector and destroyed before it, so it has to leave the
    // listener list first.
    opaque.removeChangeListener(&counter);
}

TEST(PopupColourSelector, AClickOpensAPopupBelowTheSwatchThatHidesWhenThePointerLeaves)
{
    tarvelion::test::usePrivateDisplay();
    juce::ScopedJuceInitialiser_GUI gui;
    plinth::PopupColourSelector swatch(false, juce::Colour(0x80ff0000));
    juce::Component content;
    content.addAndMakeVisible(swatch);
    tarvelion::test::DesktopWindow window(content, 100, 100, 200, 60);
    swatch.setBounds(20, 10, 120, 24);
    ASSERT_TRUE(window.waitUntilMapped());

    // The pop-up closes again when the pointer does not reach it within 500 ms; on a busy machine
    // that can happen before the pointer is moved there, and then the swatch is clicked again.
    const auto centre = swatch.getScreenBounds().getCentre();
    const std::string onSwatch = std::to_string(centre.x) + " " + std::to_string(centre.y);
    // The swatch is 24 high, so its bottom edge is 12 below the centre; 60 below the centre is 48
    // into the 200 high pop-up.
    const std::string inPopup = std::to_string(centre.x) + " " + std::to_string(centre.y + 60);
    bool reached = false;
    for (int attempt = 0; attempt < 3 && !reached; ++attempt)
    {
        tarvelion::test::xdotool("mousemove " + onSwatch + " click 1", 0);
        ASSERT_TRUE(tarvelion::test::pumpUntil([&swatch] { return swatch.isPopupShowing(); }, 2000));
        tarvelion::test::xdotool("mousemove " + inPopup);
        reached = swatch.isPopupShowing();
    }
    ASSERT_TRUE(reached);
    auto* popup = findShownPopup();
    ASSERT_NE(popup, nullptr);
    const std::string query = "xwininfo -id " + tarvelion::test::windowIdOf(*popup);
    // The window can exist before it is mapped, so its geometry is read only once it is viewable.
    ASSERT_TRUE(tarvelion::test::pumpUntil(
        [&query] { return tarvelion::test::runAndRead(query).find("IsViewable") != std::string::npos; }, 2000));
    const std::string info = tarvelion::test::runAndRead(query);
    const auto swatchOnScreen = swatch.getScreenBounds();
    EXPECT_EQ(xwininfoField(info, "Width"), swatchOnScreen.getWidth());
    EXPECT_EQ(xwininfoField(info, "Height"), 200);
    EXPECT_EQ(xwininfoField(info, "Absolute upper-left X"), swatchOnScreen.getX());
    EXPECT_EQ(xwininfoField(info, "Absolute upper-left Y"), swatchOnScreen.getBottom());
    // Longer than the 500 ms limit, so a pop-up that did not notice the pointer would have closed
    // by now.
    tarvelion::test::pump(600);
    EXPECT_TRUE(swatch.isPopupShowing()) << "the pointer is over the pop-up";

    // Away from both: gone within the hide delay.
    tarvelion::test::xdotool("mousemove 700 550", 0);
    EXPECT_TRUE(tarvelion::test::pumpUntil([&swatch] { return !swatch.isPopupShowing(); }, 2000));
    // The pop-up must be off the desktop too, not just reported as hidden.
    EXPECT_EQ(findShownPopup(), nullptr);
}
