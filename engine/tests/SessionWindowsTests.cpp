// The windows the session's controls open, on a display of the suite's own.
#include "engine/store/Store.h"
#include "engine/store/StoreComponent.h"
#include "engine/tests/GraphTestSupport.h"
#include "engine/tests/SessionControlsTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace tarvelion_engine
{
namespace
{
using control::ControlAction;
using control::ControlValue;
using session_test::SessionControlsTest;

/** The windows' tests: on a display of the suite's own, shared with the other window suites. */
class SessionWindowsTest : public SessionControlsTest
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(1024, 768); }
};

/** The application object the warning waits for: its start-up phase ends with initialiseApp. */
class SessionControlsApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Tarvelion"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise(const juce::String&) override {}
    void shutdown() override {}
};

juce::JUCEApplicationBase* sessionControlsNoApplication() { return nullptr; }

/** The top-level windows titled exactly so that are showing. */
int showingWindowsTitled(const juce::String& title)
{
    int count = 0;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow(i);
            window->getName() == title && window->isShowing())
            ++count;
    return count;
}

TEST_F(SessionWindowsTest, TheVideoEditionWarnsOfNonExclusiveColumnsOnlyOnceTheApplicationRuns)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false, true) };
    auto& s = openSession();
    const auto searchWarning = "xdotool search --onlyvisible --name '^Warning$' 2>/dev/null";
    // No application: nothing is shown.
    EXPECT_TRUE(perform(Session::exclusiveModeId, ControlAction::setIntegerKind, ControlValue::integer(3)));
    EXPECT_EQ(s.getExclusiveMode(), 3);
    {
        juce::JUCEApplicationBase::createInstance = &sessionControlsNoApplication;
        auto application = std::make_unique<SessionControlsApplication>();
        // Still starting up: stored, not shown.
        EXPECT_TRUE(perform(Session::exclusiveModeId, ControlAction::setIntegerKind, ControlValue::integer(3)));
        tarvelion::test::pump(300);
        EXPECT_EQ(showingWindowsTitled("Warning"), 0);

        ASSERT_TRUE(static_cast<juce::JUCEApplicationBase*>(application.get())->initialiseApp());
        EXPECT_TRUE(perform(Session::exclusiveModeId, ControlAction::setIntegerKind, ControlValue::integer(3)));
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return showingWindowsTitled("Warning") == 1; }));
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !tarvelion::test::runAndRead(searchWarning).empty(); }));
        // Other modes warn of nothing.
        EXPECT_TRUE(perform(Session::exclusiveModeId, ControlAction::setIntegerKind, ControlValue::integer(2)));
        tarvelion::test::pump(200);
        EXPECT_EQ(showingWindowsTitled("Warning"), 1);
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        tarvelion::test::pump(200);
        EXPECT_EQ(showingWindowsTitled("Warning"), 0);
        application.reset();
        juce::JUCEApplicationBase::createInstance = nullptr;
    }
}

TEST_F(SessionWindowsTest, ShowStoreOpensTheStoreWindowAndHidingDeletesIt)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    auto& s = openSession();
    EXPECT_TRUE(perform(Session::showStoreId, ControlAction::setLogicKind, ControlValue::logic(false)));
    EXPECT_EQ(s.getStoreWindow(), nullptr);

    tarvelion::test::RootWindowEvents events;
    ASSERT_TRUE(events.waitUntilListening());
    events.mark();
    EXPECT_TRUE(perform(Session::showStoreId, ControlAction::setLogicKind, ControlValue::logic(true)));
    ASSERT_NE(s.getStoreWindow(), nullptr);
    EXPECT_TRUE(s.isStoreShowing());
    EXPECT_NE(s.getStoreWindow()->getStoreComponent(), nullptr);
    EXPECT_EQ(s.getStoreWindow()->getBackgroundColour(), juce::Colour(0xff1f1f1fu));
    const auto search = "xdotool search --onlyvisible --name '^Store$' 2>/dev/null";
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !tarvelion::test::runAndRead(search).empty(); }));

    // The one native window it shows is the one it keeps: none is shown and then made anew, which
    // flashed up a window that vanished at once.
    const auto store = tarvelion::test::windowIdOf(*s.getStoreWindow());
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return events.windows("MapNotify").count(store) > 0; }));
    EXPECT_EQ(events.windows("MapNotify"), std::set<std::string> { store });

    // A panel for the store on view; from another thread the request is carried to the message thread.
    s.showStorePanel(2);
    EXPECT_EQ(s.getStoreWindow()->getStoreComponent()->getCurrentPanel(), 2);
    std::thread([&] { s.showStore(false); }).join();
    EXPECT_NE(s.getStoreWindow(), nullptr);
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return s.getStoreWindow() == nullptr; }));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return tarvelion::test::runAndRead(search).empty(); }));
    EXPECT_FALSE(s.isStoreShowing());
    // The store the window's content made (and its catalogue thread) ends with the test.
    Store::shutdown();
    EXPECT_EQ(Store::getInstanceWithoutCreating(), nullptr);
}

TEST_F(SessionWindowsTest, TheStoreLeavesAnEarlierAlertAboveItEscapeKeepsItAndItsCloseButtonDeletesIt)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    auto& s = openSession();
    using tarvelion::test::pumpUntil;
    using tarvelion::test::runAndRead;
    // An alert of the program, open when the store comes.
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Earlier", "An alert first");
    juce::Component* alert = juce::ModalComponentManager::getInstance()->getModalComponent(0);
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(perform(Session::showStoreId, ControlAction::setLogicKind, ControlValue::logic(true)));
    auto* store = s.getStoreWindow();
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return store->isShowing() && alert->isShowing(); }));

    // The root's children top-most first: the alert's window above the store's.
    const auto stackIndex = [&](juce::Component& window) {
        return runAndRead("xwininfo -root -children 2>/dev/null").find(tarvelion::test::windowIdOf(window) + " ");
    };
    std::string tree;
    EXPECT_TRUE(pumpUntil([&] {
        tree = runAndRead("xwininfo -root -children 2>/dev/null");
        return stackIndex(*alert) != std::string::npos && stackIndex(*store) != std::string::npos
               && stackIndex(*alert) < stackIndex(*store);
    })) << tree;
    EXPECT_TRUE(alert->isCurrentlyModal());
    alert->exitModalState(0);
    ASSERT_TRUE(pumpUntil([&] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));

    // Escape in the store leaves it open; its close button deletes it.
    store->toFront(true);
    ASSERT_TRUE(pumpUntil([&] {
        if (!store->hasKeyboardFocus(true))
            store->grabKeyboardFocus();
        return store->hasKeyboardFocus(true);
    }));
    tarvelion::test::xdotool("key Escape", 300);
    EXPECT_EQ(s.getStoreWindow(), store);
    EXPECT_TRUE(s.isStoreShowing());
    store->closeButtonPressed();
    EXPECT_EQ(s.getStoreWindow(), nullptr);
    EXPECT_FALSE(s.isStoreShowing());
    Store::shutdown();
}
} // namespace
} // namespace tarvelion_engine
