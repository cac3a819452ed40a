#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/PlaceholderComponents.h"

#include "ormolay/tests/OrmolayTestSupport.h"
#include "plinth/widgets/MainWindow.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
/** A component that may go onto the desktop, named "video", with the main window registered. */
class LayoutComponentDesktopTest : public test::ConsoleFixture
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    void SetUp() override
    {
        mainWindow = std::make_unique<juce::DocumentWindow>("main", juce::Colours::grey, 0, true);
        mainWindow->setBounds(100, 100, 300, 200);
        mainWindow->setVisible(true);
        plinth::setMainWindow(mainWindow.get());
        LayoutComponentStyle style;
        component = std::make_unique<LayoutComponent>(new PlaceholderWidget("block", false), &style, nullptr, true);
        component->setName("video");
        component->setBounds(20, 30, 160, 90);
    }

    void TearDown() override
    {
        component.reset();
        plinth::setMainWindow(nullptr);
        mainWindow.reset();
    }

    static juce::Rectangle<int> onlyDisplay()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    }

    std::unique_ptr<juce::DocumentWindow> mainWindow;
    std::unique_ptr<LayoutComponent> component;
};

juce::String valueOf(const juce::String& document, const juce::String& key)
{
    const auto file = juce::File::createTempFile(".xml");
    file.replaceWithText(document);
    const auto value = tarvelion::test::runXTool(
        { "xmllint", "--xpath", "string(/video/VALUE[@name='" + key + "']/@val)", file.getFullPathName() });
    file.deleteFile();
    return value.trim();
}
} // namespace

TEST_F(LayoutComponentDesktopTest, OnTheOnlyDisplayModeThreeChangesNothingAndModeFourCoversItBehindTheMainWindow)
{
    ASSERT_EQ(juce::Desktop::getInstance().getDisplays().displays.size(), 1);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        mainWindow->toFront(true);
        return mainWindow->getPeer() != nullptr && mainWindow->getPeer()->isFocused();
    }));

    component->setOnDesktop(3, false); // no other display: back to the old mode
    EXPECT_FALSE(component->isOnDesktop());
    EXPECT_EQ(component->getStyle().isOnDesktop.getValue(), 0);
    EXPECT_EQ(component->getDisplayedStyle().isOnDesktop.getValue(), 0);
    EXPECT_TRUE(component->getSavedBounds().isEmpty());

    component->setOnDesktop(4, false);
    ASSERT_TRUE(component->isOnDesktop());
    EXPECT_EQ(component->getBounds(), onlyDisplay());
    EXPECT_EQ(component->getDisplayedStyle().width.getValue(), onlyDisplay().getWidth());
    EXPECT_EQ(component->getSavedBounds(), "20 30 160 90") << "the window's place before";
    const auto area = onlyDisplay();
    const auto expected = juce::String(area.getWidth()) + "x" + juce::String(area.getHeight()) + "+0+0";
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] {
        return tarvelion::test::xGeometryOf(tarvelion::test::xWindowOf(*component)) == expected;
    })) << tarvelion::test::xGeometryOf(tarvelion::test::xWindowOf(*component));
    tarvelion::test::pump(100);
    EXPECT_TRUE(mainWindow->getPeer()->isFocused()) << "the keys stay with the main window";
    EXPECT_FALSE(component->getPeer()->isFocused());

    // The saved state holds the window's bounds from before, and the mode.
    const auto state = component->saveState();
    EXPECT_TRUE(state.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << state;
    EXPECT_EQ(valueOf(state, "displayedStyle.xPosition"), "20");
    EXPECT_EQ(valueOf(state, "displayedStyle.yPosition"), "30");
    EXPECT_EQ(valueOf(state, "displayedStyle.width"), "160");
    EXPECT_EQ(valueOf(state, "displayedStyle.height"), "90");
    EXPECT_EQ(valueOf(state, "describedStyle.isOnDesktop"), "4");

    EXPECT_TRUE(component->isAlwaysOnTop()) << "a full-screen window stays above the others";

    component->setOnDesktop(4, false); // the same mode: nothing
    EXPECT_EQ(component->getSavedBounds(), "20 30 160 90");
    component->setOnDesktop(1, false); // a window again, where it was
    ASSERT_TRUE(component->isOnDesktop());
    EXPECT_EQ(component->getPeer()->getBounds(), juce::Rectangle<int>(20, 30, 160, 90));
    EXPECT_FALSE(component->isAlwaysOnTop());
    component->setOnDesktop(0, false);
    EXPECT_FALSE(component->isOnDesktop());
    EXPECT_EQ(mainWindow->getBounds(), juce::Rectangle<int>(100, 100, 300, 200)) << "the main window keeps its place";
}

TEST_F(LayoutComponentDesktopTest, ClosingADesktopWindowHidesItAndClearsItsVisibility)
{
    component->setOnDesktop(1, false);
    ASSERT_TRUE(component->isOnDesktop());
    component->setVisible(true);
    component->userTriedToCloseWindow();
    EXPECT_FALSE(component->isVisible());
    EXPECT_FALSE(component->getStyle().visible.getValue());
    EXPECT_FALSE(component->getDisplayedStyle().visible.getValue());
}

TEST_F(LayoutComponentDesktopTest, ARestoredStateTakesBackTheGeometryButNeverCoversTheOnlyDisplay)
{
    EXPECT_TRUE(component->saveState().isEmpty()) << "never laid out";
    component->restoreState(nullptr);

    struct Case
    {
        int mode, width;
        bool restored;
    };
    const Case cases[] = { { 1, 160, true }, { 2, 160, true }, { 4, 160, false }, { 1, 0, false } };
    for (const auto& c : cases)
    {
        LayoutComponentStyle style;
        LayoutComponent target(new PlaceholderWidget("block", false), &style, nullptr, true);
        target.setName("video");
        juce::XmlElement element("video");
        const auto add = [&element](const char* key, int value) {
            auto* child = element.createNewChildElement("VALUE");
            child->setAttribute("name", key);
            child->setAttribute("val", value);
        };
        add("displayedStyle.xPosition", 5);
        add("displayedStyle.yPosition", 6);
        add("displayedStyle.width", c.width);
        add("displayedStyle.height", 70);
        add("describedStyle.isOnDesktop", c.mode);
        target.restoreState(&element);
        EXPECT_EQ(target.getSavedBounds(), c.restored ? "5 6 160 70" : "") << c.mode << " " << c.width;
        EXPECT_EQ(target.getStyle().isOnDesktop.getValue(), c.restored ? c.mode : 0) << c.mode;
        EXPECT_EQ(target.getStyle().width.getValue(), c.restored ? 160 : style.width.getValue()) << c.mode;
        EXPECT_EQ(target.getStyle().x.isSet(), c.restored) << c.mode;
        EXPECT_TRUE(!c.restored || target.getStyle().x.isAbsolute()) << c.mode;
        EXPECT_FALSE(target.isOnDesktop()) << "applied by the next layout pass";
    }
}

TEST_F(LayoutComponentDesktopTest, TheScreenMenuListsTheDisplaysWithoutTheMainWindowsCentre)
{
    juce::Array<juce::Rectangle<int>> areas;
    areas.add({ 0, 0, 800, 600 });
    areas.add({ 800, 0, 800, 600 });
    areas.add({ 1600, 0, 640, 480 });
    const auto listed = [&](juce::Point<int> centre) {
        juce::StringArray items;
        auto menu = LayoutComponent::createScreenMenu(areas, centre);
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            const auto& item = it.getItem();
            items.add(item.isSectionHeader ? "[" + item.text + "]" : juce::String(item.itemID) + " " + item.text);
        }
        return items.joinIntoString(", ");
    };
    EXPECT_EQ(listed({ 400, 300 }), "[Available Screens], 2 Screen 2, 3 Screen 3");
    EXPECT_EQ(listed({ 800, 10 }), "[Available Screens], 1 Screen 1, 3 Screen 3") << "a right edge is outside";
    EXPECT_EQ(listed({ 5000, 10 }), "[Available Screens], 1 Screen 1, 2 Screen 2, 3 Screen 3");
}
} // namespace ormolay
