#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/PlaceholderComponents.h"

#include "ormolay/tests/OrmolayTestSupport.h"
#include "plinth/widgets/MainWindow.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <thread>

namespace ormolay
{
namespace
{
// The test needs a desktop of three displays, which the toolkit learns of when it first connects
// to the X server and keeps for the whole process. So it runs itself again in a process of its own,
// marked by this variable, and the first run only waits for that one.
constexpr const char* ownProcessVariable = "ORMOLAY_THREE_SCREEN_PROCESS";

bool isOwnProcess() { return std::getenv(ownProcessVariable) != nullptr; }

/** Runs this binary with only the given test, in the environment without the test runner's
    filter and shard variables; its exit status (-1 when it did not end), its output in the file. */
int runTestInOwnProcess(const std::string& testName, const juce::File& output)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::string(*variable).rfind("GTEST_", 0) != 0)
            environment.emplace_back(*variable);
    environment.push_back(std::string(ownProcessVariable) + "=1");
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    std::string filter = "--gtest_filter=" + testName;
    std::string self =
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName().toStdString();
    char* argv[] = { self.data(), filter.data(), nullptr };
    const std::string outputPath = output.getFullPathName().toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    // A guard against a hang only: a sanitizer build on a busy machine takes its time.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > giveUp)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    if (!isOwnProcess())
    {
        const auto output = juce::File::createTempFile(".log");
        const int status = runTestInOwnProcess(name, output);
        EXPECT_EQ(status, 0) << output.loadFileAsString();
        output.deleteFile();
        return;
    }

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
