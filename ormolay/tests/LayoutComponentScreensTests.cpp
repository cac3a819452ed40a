#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/PlaceholderComponents.h"

#include "ormolay/tests/OrmolayTestSupport.h"
#include "plinth/widgets/MainWindow.h"
#include "tests/IsolatedRun.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ormolay
{
namespace
{
/** The open pop-up menu's window, or none. */
juce::Component* findOpenMenu()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int index = 0; index < desktop.getNumComponents(); ++index)
        if (auto* window = desktop.getComponent(index); window != nullptr && window->isShowing())
            if (auto* handler = window->getAccessibilityHandler();
                handler != nullptr && handler->getRole() == juce::AccessibilityRole::popupMenu)
                return window;
    return nullptr;
}

/** The menu's entries as they show, those that cannot be chosen (a section header) in brackets,
    and each entry's window. */
juce::String describeMenu(juce::Component& menu, std::map<juce::String, juce::Component*>& items)
{
    juce::StringArray texts;
    for (auto* item : menu.getChildren())
        if (auto* handler = item->getAccessibilityHandler())
        {
            const auto text = handler->getTitle();
            const bool choosable = handler->getActions().contains(juce::AccessibilityActionType::press);
            texts.add(choosable ? text : "[" + text + "]");
            items[text] = item;
        }
    return texts.joinIntoString(", ");
}

juce::Rectangle<int> screenArea(int screen)
{
    const auto* area = tarvelion::test::threeScreenAreas[screen];
    return { area[0], area[1], area[2], area[3] };
}

void clickAt(juce::Point<int> point)
{
    tarvelion::test::runXdotool({ "mousemove", juce::String(point.x), juce::String(point.y) });
    tarvelion::test::pump(50);
    tarvelion::test::runXdotool({ "click", "1" });
}
} // namespace

TEST(LayoutComponentScreensTest, WithThreeDisplaysAMenuOffersTheOthersADismissalKeepsTheModeAndAChoiceIsCovered)
{
    // The test needs a desktop of three displays, which the toolkit learns of when it first connects
    // to the X server and keeps for the whole process: it runs in a process of its own.
    if (tarvelion::test::rerunIsolated({}))
        return;

    ASSERT_TRUE(tarvelion::test::useThreeScreenDisplay());
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    ASSERT_EQ(displays.size(), 3);
    for (int screen = 0; screen < 3; ++screen)
        ASSERT_EQ(displays[screen].totalArea, screenArea(screen)) << screen;

    // The main window's centre lies on the first display.
    juce::DocumentWindow mainWindow("main", juce::Colours::grey, 0, true);
    mainWindow.setBounds(100, 100, 300, 200);
    mainWindow.setVisible(true);
    plinth::setMainWindow(&mainWindow);
    LayoutComponentStyle style;
    auto component = std::make_unique<LayoutComponent>(new PlaceholderWidget("block", false), &style, nullptr, true);
    component->setName("video");
    component->setBounds(20, 30, 160, 90);
    // The menu goes away by itself when none of the program's windows has the keys.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        mainWindow.toFront(true);
        return mainWindow.getPeer() != nullptr && mainWindow.getPeer()->isFocused();
    }));

    const auto openMenu = [&](int mode, std::map<juce::String, juce::Component*>& items) {
        // The menu opens at the pointer, away from the main window.
        tarvelion::test::runXdotool({ "mousemove", "500", "60" });
        component->setOnDesktop(mode, false);
        juce::Component* menu = nullptr;
        // The menu takes clicks only once it has been open a moment.
        const auto opened = juce::Time::getMillisecondCounter();
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] {
            menu = findOpenMenu();
            return menu != nullptr && juce::Time::getMillisecondCounter() > opened + 400;
        }));
        return menu != nullptr ? describeMenu(*menu, items) : juce::String();
    };

    std::map<juce::String, juce::Component*> items;
    EXPECT_EQ(openMenu(3, items), "[Available Screens], Screen 2, Screen 3");
    EXPECT_EQ(component->getBounds(), juce::Rectangle<int>(20, 30, 160, 90)) << "nothing covered while it asks";
    clickAt(mainWindow.getScreenBounds().getCentre()); // a click elsewhere dismisses the menu
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return findOpenMenu() == nullptr && !component->isOnDesktop(); }));
    EXPECT_EQ(component->getStyle().isOnDesktop.getValue(), 0);
    EXPECT_EQ(component->getDisplayedStyle().isOnDesktop.getValue(), 0);
    EXPECT_EQ(component->getBounds(), juce::Rectangle<int>(20, 30, 160, 90));

    // Mode 4 asks as well; the chosen screen is covered.
    items.clear();
    EXPECT_EQ(openMenu(4, items), "[Available Screens], Screen 2, Screen 3");
    ASSERT_EQ(items.count("Screen 3"), 1u);
    // Chosen as a screen reader does: the pointer's own way depends on the button state the
    // toolkit remembers from the click before.
    ASSERT_TRUE(
        items["Screen 3"]->getAccessibilityHandler()->getActions().invoke(juce::AccessibilityActionType::press));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return component->getBounds() == screenArea(2); }))
        << component->getBounds().toString();
    EXPECT_EQ(component->getStyle().isOnDesktop.getValue(), 4);
    EXPECT_EQ(component->getDisplayedStyle().x.getValue(), 1440);
    EXPECT_EQ(component->getSavedBounds(), "20 30 160 90");
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] {
        return tarvelion::test::xGeometryOf(tarvelion::test::xWindowOf(*component)) == "800x600+1440+0";
    })) << tarvelion::test::xGeometryOf(tarvelion::test::xWindowOf(*component));

    component.reset();
    plinth::setMainWindow(nullptr);
}
} // namespace ormolay
