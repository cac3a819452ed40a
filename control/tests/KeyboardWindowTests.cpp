// The keyboard controller end to end: real key events from the X server (xdotool) into a window
// whose key listener is the keyboard's event pool, on a display of this process's own.
#include "control/ControllerFactory.h"
#include "control/KeyboardLiveMapper.h"
#include "control/tests/KeyboardTestSupport.h"
#include "plinth/widgets/MainWindow.h"
#include "plinth/windows/WindowKioskMode.h"
#include "tests/PrivateDisplay.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

namespace control
{
namespace
{
using test::KeyboardWorld;
using test::SessionStandIn;

ControlAction windowLogic(int32_t kind, bool on) { return ControlAction(kind, ControlValue::logic(on)); }

/** Runs a step on the message thread and waits for it (from the driving thread). */
void windowOnMessageThread(const std::function<void()>& step)
{
    juce::MessageManager::getInstance()->callFunctionOnMessageThread(
        [](void* s) -> void* {
            (*static_cast<const std::function<void()>*>(s))();
            return nullptr;
        },
        const_cast<std::function<void()>*>(&step));
}

/** The open keyboard learn dialog, or null (message thread). */
KeyboardSingleEventMappingWindow* windowLearnDialog()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* dialog = dynamic_cast<KeyboardSingleEventMappingWindow*>(juce::TopLevelWindow::getTopLevelWindow(i)))
            return dialog;
    return nullptr;
}

bool windowWaitFor(const std::function<bool()>& done, int timeoutMs = 8000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<uint32_t>(timeoutMs);
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep(30);
    }
    return true;
}
/** Waits (on the driving thread) until the X server shows the learn dialog, then gives it the
    keyboard focus (nobody else does without a window manager) and, once the dialog has it, presses
    the keys. */
bool windowPressInLearnDialog(const std::string& keys)
{
    std::string id;
    if (!windowWaitFor([&id] {
            id = test::runAndRead("xdotool search --onlyvisible --name 'Keyboard control mapping for \"State\"'");
            id = id.substr(0, id.find('\n'));
            return !id.empty();
        }))
        return false;
    // Focused again while the fresh dialog does not take it yet.
    const bool focused = windowWaitFor([&id] {
        test::runAndReadStatus("xdotool windowraise " + id + " windowfocus --sync " + id);
        bool inDialog = false;
        windowOnMessageThread([&inDialog] {
            auto* dialog = windowLearnDialog();
            inDialog = dialog != nullptr && dialog->hasKeyboardFocus(true);
        });
        return inDialog;
    });
    return focused && test::runAndReadStatus("xdotool key " + keys) == 0;
}
} // namespace

class KeyboardWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    void SetUp() override
    {
        factory.setControllersFolder(scratch);
        // A custom copy of "Mac QWERTY", so that write-backs reach a file.
        const auto builtin = createBuiltinKeyboards()[0];
        custom = factory.createController(0, builtin->getDocument().getInfo(), &builtin->getDocument().getMappings());
        ASSERT_NE(custom, nullptr);
        keyboard->setController(custom);
        ASSERT_EQ(keyboard->getKeyboardMappings().getCircuit().getNumMappings(), 85);

        window.setUsingNativeTitleBar(false); // no window manager: the window sizes itself for full screen
        window.setBounds(100, 100, 400, 300);
        window.setVisible(true);
        window.addKeyListener(keyboard->getEventPool());
        plinth::setMainWindow(&window);
        ASSERT_TRUE(focusWindow());
    }

    void TearDown() override
    {
        plinth::setMainWindow(nullptr);
        window.removeKeyListener(keyboard->getEventPool());
        scratch.deleteRecursively();
    }

    bool focusWindow() { return test::focusWindow(window); }

    static void xdotool(const std::string& arguments, int settleMs = 300)
    {
        EXPECT_EQ(test::runAndReadStatus("xdotool " + arguments), 0) << arguments;
        test::pump(settleMs);
    }

    juce::String geometry() { return tarvelion::test::xGeometryOf(tarvelion::test::xWindowOf(window)); }

    juce::ScopedJuceInitialiser_GUI juce;
    KeyboardWorld world;
    juce::File scratch { juce::File("/tmp").getChildFile("tarvelion-keyboard-window-" + juce::String(::getpid())) };
    ControllerFactory factory;
    core::Ref<Controller> custom;
    core::Ref<KeyboardControllerMapping> keyboard { new KeyboardControllerMapping(world.centre, &world.aliases) };
    juce::DocumentWindow window { "Keyboard test", juce::Colours::darkgrey, 0 };
};

TEST_F(KeyboardWindowTest, KeysPerformTheirMappedCommands)
{
    xdotool("key space");
    const ControlAddress startStop(SessionStandIn::beatClockFamily, 1, 1);
    ASSERT_TRUE(test::pumpUntil([&] { return !world.session.performedOn(startStop).empty(); }, 5000));
    test::pump(300);
    const auto toggles = world.session.performedOn(startStop);
    ASSERT_EQ(toggles.size(), 1u);
    EXPECT_EQ(toggles[0].action.getKind(), ControlAction::toggleLogicKind);
    EXPECT_EQ(toggles[0].origin, CommandOrigin::keyboard);

    xdotool("keydown a", 1000);
    xdotool("keyup a");
    const auto pad = world.session.performedOn(test::padAddress(1, 3));
    ASSERT_EQ(pad.size(), 2u);
    EXPECT_EQ(pad[0].action, windowLogic(ControlAction::setLogicKind, true));
    EXPECT_EQ(pad[1].action, windowLogic(ControlAction::setLogicKind, false));

    // Inverted, a holder sets its control off on press and on on release.
    keyboard->getKeyboardMappings().addMapping(test::padAddress(5, 1), test::keyboardPress('J', 0),
                                               KeyboardWorld::preset("Holder Button", { { "invert", "on", "on" } }),
                                               -1);
    xdotool("keydown j", 300);
    xdotool("keyup j");
    const auto inverted = world.session.performedOn(test::padAddress(5, 1));
    ASSERT_EQ(inverted.size(), 2u);
    EXPECT_EQ(inverted[0].action, windowLogic(ControlAction::setLogicKind, false));
    EXPECT_EQ(inverted[1].action, windowLogic(ControlAction::setLogicKind, true));

    xdotool("key Up");
    const auto row = world.session.performedOn(ControlAddress(SessionStandIn::focusedPadFamily, 254, 1));
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0].action, ControlAction(ControlAction::addIntegerKind, ControlValue::integer(-1)));

    // app(Preferences) reaches the application command only once it is allowed for the keyboard.
    xdotool("key ctrl+comma");
    const ControlAddress preferences { Channel<App>(SessionStandIn::preferencesCommand) };
    EXPECT_TRUE(world.session.performedOn(preferences).empty());
    world.centre.allowApplicationCommand(SessionStandIn::preferencesCommand);
    xdotool("key ctrl+comma");
    EXPECT_EQ(world.session.performedOn(preferences).size(), 1u);
}

TEST_F(KeyboardWindowTest, AnUnmappedPlainEscapeLeavesFullScreen)
{
    const auto normal = geometry();
    const auto fullScreen = [&] {
        EXPECT_TRUE(plinth::FullScreenLionUtility::toggleFullScreen());
        EXPECT_TRUE(test::pumpUntil([&] { return geometry().startsWith("800x600"); }, 5000)) << geometry();
        ASSERT_TRUE(focusWindow());
    };

    fullScreen();
    xdotool("key shift+Escape", 600);
    EXPECT_TRUE(geometry().startsWith("800x600")) << "a shifted Escape left full screen";
    xdotool("key Escape");
    EXPECT_TRUE(test::pumpUntil([&] { return geometry() == normal; }, 5000)) << geometry() << " not " << normal;

    ASSERT_TRUE(focusWindow());
    fullScreen();
    keyboard->getKeyboardMappings().addMapping(test::padAddress(8, 4),
                                               KeyboardEvent(juce::KeyPress(juce::KeyPress::escapeKey)),
                                               KeyboardWorld::preset("Holder Button"), -1);
    xdotool("key Escape", 600);
    EXPECT_TRUE(geometry().startsWith("800x600")) << "a mapped Escape left full screen";
    EXPECT_EQ(world.session.performedOn(test::padAddress(8, 4)).size(), 2u);
    plinth::FullScreenLionUtility::toggleFullScreen();
}

TEST_F(KeyboardWindowTest, LearnDialogMapsAKeyAndCancelRestores)
{
    auto& set = keyboard->getKeyboardMappings();
    const auto target = test::padAddress(2, 2);
    auto* holder = getKeyboardPresetCatalogue().getPresetByName("Holder Button");

    bool learnt = false;
    juce::String shown;
    std::thread driver([&] {
        // A key pressed before the fresh dialog takes input can be lost: pressed again, at most three times.
        for (int attempt = 0; attempt < 3 && !shown.contains("Q"); ++attempt)
        {
            ASSERT_TRUE(windowPressInLearnDialog("ctrl+shift+q"));
            windowWaitFor(
                [&] {
                    windowOnMessageThread(
                        [&] { shown = windowLearnDialog() ? windowLearnDialog()->getShownMessage() : ""; });
                    return shown.contains("Q");
                },
                2000);
        }
        windowOnMessageThread([&] {
            EventMapping applied;
            set.getMapping(target, -1, applied);
            learnt = applied.getNumEvents() == 1 && applied.getFirstEvent().toString() == "ctrl + shift + Q";
            if (auto* dialog = windowLearnDialog())
                dialog->triggerButtonClick(juce::translate("OK"));
        });
    });
    tarvelion::test::ThreadJoiner joinDriver(driver);
    keyboard->editMapping(target, -1, nullptr);
    driver.join();
    EXPECT_EQ(shown, "Keyboard event: ctrl + shift + Q");
    EXPECT_TRUE(learnt) << "applied while the dialog was open";
    ASSERT_EQ(set.getNumMappings(target), 2);
    EXPECT_EQ(holder->getNumOptionEditors(), 0) << "the dialog's option editors are released";
    ASSERT_TRUE(test::pumpUntil(
        [&] { return custom->getDocument().getInputMappings()->toString().contains("ctrl + shift + Q"); }, 5000));

    // A key mapped elsewhere loses that mapping at once; Cancel gives it back.
    const auto pad = test::padAddress(1, 3);
    int duringDialog = -1;
    std::thread canceller([&] {
        // As above, the fresh dialog may lose a first key on a busy machine: pressed again, at most three times.
        for (int attempt = 0; attempt < 3 && duringDialog != 0; ++attempt)
        {
            ASSERT_TRUE(windowPressInLearnDialog("a"));
            windowWaitFor(
                [&] {
                    windowOnMessageThread([&] { duringDialog = set.getNumMappings(pad); });
                    return duringDialog == 0;
                },
                3000);
        }
        windowOnMessageThread([&] {
            if (auto* dialog = windowLearnDialog())
                dialog->triggerButtonClick(juce::translate("Cancel"));
        });
    });
    tarvelion::test::ThreadJoiner joinCanceller(canceller);
    keyboard->editMapping(target, -1, nullptr);
    canceller.join();
    EXPECT_EQ(duringDialog, 0);
    EXPECT_EQ(set.getNumMappings(pad), 1);
    EXPECT_EQ(set.getNumMappings(target), 2);

    // After the dialog, keys run their mappings again. A key pressed again for the dialog may reach
    // the window late on a slow run: it settles before the count starts.
    ASSERT_TRUE(focusWindow());
    test::pump(300);
    world.session.performed.clear();
    xdotool("key a");
    EXPECT_EQ(world.session.performedOn(pad).size(), 2u);
}
} // namespace control
