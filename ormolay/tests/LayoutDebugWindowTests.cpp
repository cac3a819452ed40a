// The layout debug window of an application's layout manager, on a display of the suite's own:
// the private manager's own window, its toolbar, lists and switch clicked with xdotool.
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/layout/SkinManager.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/tools/DebugBodyProxyComponent.h"
#include "ormolay/tools/LayoutDebugWindow.h"

#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/IsolatedRun.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <vector>

namespace ormolay
{
namespace
{
class LayoutDebugApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "LayoutDebug"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise(const juce::String&) override {}
    void shutdown() override {}
};

juce::JUCEApplicationBase* layoutDebugNoApplication() { return nullptr; }

// The debug window is 850 x 700: each test runs in a process of its own on a display that holds it
// (the suites sharing a process share one display size), 1280 x 800.
tarvelion::test::Isolation debugWindowScreen()
{
    tarvelion::test::Isolation isolation;
    isolation.display = std::make_pair(1280, 800);
    return isolation;
}

const char* const layoutDebugSkin = R"(<application><head><style><frame width="400px" height="300px"/></style>
    <style source="styles/extra.xml"/></head>
    <body class="frame"><block id="a"/></body></application>)";
const char* const layoutDebugExtraStyles = R"(<styles><head><style><extra margin-top="2"/></style></head></styles>)";

/** The commands the command manager was asked to invoke, in order. */
class LayoutDebugCommandLog : public juce::ApplicationCommandManagerListener
{
public:
    void applicationCommandInvoked(const juce::ApplicationCommandTarget::InvocationInfo& info) override
    {
        ids.push_back(info.commandID);
    }
    void applicationCommandListChanged() override {}
    std::vector<int> ids;
};

/** Counts the loads the manager completes. */
class LayoutDebugLoadCounter : public LayoutManagerListener
{
public:
    LayoutDebugLoadCounter() : LayoutManagerListener(false) {}
    void layoutInitializationComplete(const LayoutManager*) override { ++loads; }
    int loads = 0;
};

class LayoutDebugWindowTest : public test::ConsoleFixture
{
protected:
    /** The application with its manager in debug mode; false in the test runner's process, which
        has run the test in a process of its own instead. */
    bool start()
    {
        if (tarvelion::test::rerunIsolated(debugWindowScreen()))
            return false;
        folder.write("manifest.xml", "<manifest><name>Debugged</name></manifest>");
        folder.write("application.xml", layoutDebugSkin);
        folder.write("styles/extra.xml", layoutDebugExtraStyles);
        juce::JUCEApplicationBase::createInstance = &layoutDebugNoApplication;
        application = std::make_unique<LayoutDebugApplication>();
        manager = &LayoutManager::getInstance();
        manager->initialise(nullptr, nullptr, -1, -1, true, false);
        return true;
    }
    ~LayoutDebugWindowTest() override
    {
        if (manager == nullptr)
            return;
        if (manager->getCommandManager() != nullptr)
            manager->getCommandManager()->removeListener(&commands);
        manager->removeListener(&counter);
        LayoutManager::deleteInstance();
        application.reset();
        juce::JUCEApplicationBase::createInstance = nullptr;
    }

    /** Loads the skin, hides the application's own window (it would cover the debug window) and
        starts counting loads and commands. */
    bool loadAndWatch()
    {
        if (manager->loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, false, true, nullptr)
            != 0)
            return false;
        if (auto* own = manager->getMainComponent())
            own->setVisible(false);
        manager->addListener(&counter);
        manager->getCommandManager()->addListener(&commands);
        auto* top = debugTopWindow();
        return top != nullptr && tarvelion::test::pumpUntil([top] {
                   return tarvelion::test::xMapStateOf(tarvelion::test::xWindowOf(*top)) == "IsViewable";
               });
    }

    LayoutDebugWindow& debug() const { return *manager->getDebugWindow(); }
    juce::Component* debugTopWindow() const { return debug().getPrivateManager()->getMainComponent(); }

    static void clickAt(juce::Point<int> point)
    {
        tarvelion::test::runXdotool({ "mousemove", "--sync", "1", "1" });
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(point.x), juce::String(point.y) });
        tarvelion::test::runXdotool({ "click", "1" });
    }

    /** Clicks the centre of a tab's button and waits until that tab shows. */
    bool showTab(int index)
    {
        auto& tabs = debug().getTabs();
        clickAt(tabs.getTabbedButtonBar().getTabButton(index)->getScreenBounds().getCentre());
        return tarvelion::test::pumpUntil([&tabs, index] { return tabs.getCurrentTabIndex() == index; });
    }

    /** The code view's text with plain line feeds. */
    juce::String shownDocument() const { return debug().getDocument().getAllContent().replace("\r\n", "\n"); }

    StyleSourceOptionComponent* rowOf(juce::ListBox& list, int row) const
    {
        return dynamic_cast<StyleSourceOptionComponent*>(list.getComponentForRowNumber(row));
    }

    test::TemporaryFolder folder;
    std::unique_ptr<LayoutDebugApplication> application;
    LayoutManager* manager = nullptr;
    LayoutDebugCommandLog commands;
    LayoutDebugLoadCounter counter;
};
} // namespace

TEST_F(LayoutDebugWindowTest, TheToolbarButtonsReloadThroughTheCommands)
{
    if (!start())
        return;
    ASSERT_NE(manager->getDebugWindow(), nullptr);
    ASSERT_NE(manager->getDebugProxy(), nullptr);
    EXPECT_EQ(debug().getStructureList().getModel()->getNumRows(), 0) << "no rows before the first load";
    ASSERT_TRUE(loadAndWatch());
    EXPECT_TRUE(tarvelion::test::xGeometryOf(tarvelion::test::xWindowOf(*debugTopWindow())).startsWith("850x700"))
        << tarvelion::test::xGeometryOf(tarvelion::test::xWindowOf(*debugTopWindow()));
    // The widgets sit where the built-in layout puts them, with their own texts.
    EXPECT_EQ(debug().getReloadAllButton().getButtonText(), "Reload Layout and Style");
    EXPECT_TRUE(debug().getReloadAllButton().isShowing());
    EXPECT_EQ(debug().getTabs().getWidth(), 850 * 30 / 100);
    const auto tabs = debug().getTabs().getLocalBounds();
    EXPECT_EQ(debug().getStructureList().getBounds(),
              juce::Rectangle<int>(1, 30, tabs.getWidth() - 2, tabs.getHeight() - 31));

    struct Case
    {
        juce::Button& button;
        int command;
    };
    const Case cases[] = {
        { debug().getReloadAllButton(), LayoutManager::reloadLayoutAndStyleCommand },
        { debug().getReloadLayoutButton(), LayoutManager::reloadLayoutCommand },
        { debug().getReloadStyleButton(), LayoutManager::reloadStyleCommand },
    };
    std::vector<int> expected;
    for (const auto& c : cases)
    {
        const int loadsBefore = counter.loads;
        // A deleted body's memory may hold the next one: watch the old body itself, not its address.
        juce::Component::SafePointer<juce::Component> bodyBefore(manager->getBodyComponent());
        clickAt(c.button.getScreenBounds().getCentre());
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return counter.loads == loadsBefore + 1; })) << c.command;
        expected.push_back(c.command);
        EXPECT_EQ(commands.ids, expected);
        // Only the style reload keeps the body.
        EXPECT_EQ(bodyBefore != nullptr && manager->getBodyComponent() == bodyBefore.getComponent(),
                  c.command == LayoutManager::reloadStyleCommand)
            << c.command;
        EXPECT_EQ(manager->getBodyComponent()->getParentComponent(), manager->getDebugProxy());
    }
    tarvelion::test::pump(100);
    EXPECT_EQ(counter.loads, 3) << "one reload per click";
    // With the debug window the full reload has F5, the open command Ctrl+F5.
    auto* keys = manager->getCommandManager()->getKeyMappings();
    EXPECT_TRUE(keys->getKeyPressesAssignedToCommand(LayoutManager::reloadLayoutAndStyleCommand)
                    .contains(juce::KeyPress(juce::KeyPress::F5Key)));
    EXPECT_TRUE(keys->getKeyPressesAssignedToCommand(LayoutManager::openLayoutCommand)
                    .contains(juce::KeyPress(juce::KeyPress::F5Key, juce::ModifierKeys::ctrlModifier, 0)));
}

TEST_F(LayoutDebugWindowTest, TheListsShowTheDocumentsAndSwitchStyleSources)
{
    if (!start())
        return;
    ASSERT_TRUE(loadAndWatch());
    auto& structure = debug().getStructureList();
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return rowOf(structure, 0) != nullptr; }));
    EXPECT_EQ(rowOf(structure, 0)->getLabel(), "[root]");
    EXPECT_TRUE(rowOf(structure, 0)->getState());
    clickAt(rowOf(structure, 0)->getScreenPosition() + juce::Point<int>(40, 10));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return shownDocument() == layoutDebugSkin; })) << shownDocument();

    ASSERT_TRUE(showTab(1));
    auto& styles = debug().getStyleList();
    ASSERT_TRUE(
        tarvelion::test::pumpUntil([&] { return rowOf(styles, 1) != nullptr && rowOf(styles, 1)->isShowing(); }));
    EXPECT_EQ(rowOf(styles, 0)->getLabel(), "[root]");
    EXPECT_EQ(rowOf(styles, 1)->getLabel(), "styles/extra.xml");
    clickAt(rowOf(styles, 1)->getScreenPosition() + juce::Point<int>(40, 10));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return shownDocument() == layoutDebugExtraStyles; }));
    EXPECT_EQ(styles.getModel()->getNumRows(), 2) << "each document once";

    // Off, then on again: each records the state and reloads the style once.
    for (const bool state : { false, true })
    {
        const int loadsBefore = counter.loads;
        clickAt(rowOf(styles, 1)->getSwitch().getScreenBounds().getCentre());
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return counter.loads == loadsBefore + 1; })) << state;
        EXPECT_EQ(manager->getStyleDocumentEnablement("styles/extra.xml"), std::optional<bool>(state));
        EXPECT_EQ(manager->getStyleClasses().find("extra") != nullptr, state) << "the file's classes follow it";
        tarvelion::test::pump(100);
        EXPECT_EQ(counter.loads, loadsBefore + 1) << state;
    }
    EXPECT_EQ(commands.ids,
              (std::vector<int> { LayoutManager::reloadStyleCommand, LayoutManager::reloadStyleCommand }));
}

TEST_F(LayoutDebugWindowTest, TheDebugModeSwitchTurnsTrackingOnAndOff)
{
    if (!start())
        return;
    ASSERT_TRUE(loadAndWatch());
    ASSERT_TRUE(showTab(2));
    auto& debugSwitch = debug().getDebugModeSwitch();
    EXPECT_EQ(debugSwitch.getButtonText(), "Enable debug mode");
    EXPECT_EQ(debugSwitch.getBounds(), juce::Rectangle<int>(1, 0, debug().getTabs().getWidth() - 2, 20));
    auto& proxy = *manager->getDebugProxy();
    std::vector<int> expected;
    for (const bool on : { true, false })
    {
        clickAt(debugSwitch.getScreenBounds().getCentre());
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return proxy.isTracking() == on; })) << on;
        expected.push_back(on ? LayoutManager::enableDebugTrackingCommand : LayoutManager::disableDebugTrackingCommand);
        EXPECT_EQ(commands.ids, expected);
        EXPECT_EQ(proxy.getOverlay().isVisible(), on);
    }
}
} // namespace ormolay
