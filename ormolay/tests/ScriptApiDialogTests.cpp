#include "ormolay/layout/SkinSource.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/ThreadJoiner.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace ormolay
{
namespace
{
using tarvelion::test::runAndRead;

/** Gives the X window of that id (as xdotool prints it) the keyboard focus and waits (on the user's
    thread) until the message thread has its focused component there: a key sent before then can be
    lost. The message thread is asked without waiting for it, as it may be closing the dialog
    meanwhile. False when the focus did not come, or once stop holds. */
bool scriptDialogFocus(const std::string& window, const std::atomic<bool>& stop)
{
    const auto id = std::strtoul(window.c_str(), nullptr, 0);
    runAndRead("xdotool windowraise " + window + " windowfocus --sync " + window);
    // 0 while a question is out, then 1 (elsewhere) or 2 (in the window).
    auto answer = std::make_shared<std::atomic<int>>(1);
    const auto ask = [answer, id] {
        answer->store(0);
        juce::MessageManager::callAsync([answer, id] {
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            auto* peer = focused != nullptr ? focused->getPeer() : nullptr;
            const bool inWindow =
                peer != nullptr
                && static_cast<unsigned long>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle()))
                       == id;
            answer->store(inWindow ? 2 : 1);
        });
    };
    return tarvelion::test::pumpUntil(
               [&] {
                   if (answer->load() == 1 && !stop)
                       ask();
                   return stop || answer->load() == 2;
               },
               20000)
           && !stop;
}

/** Scripts open their dialogs while the test's message thread waits for them, as a console
    command or a skin's onLoad does; a second thread plays the user with xdotool. */
class ScriptApiDialogTest : public test::ConsoleFixture
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    void SetUp() override
    {
        actions().layoutWillBeReInitialized(nullptr, nullptr);
        actions().loadScript("", "dialogs.js");
    }
    void TearDown() override { GuiActionManager::deleteInstance(); }

    static GuiActionManager& actions() { return GuiActionManager::getInstance(); }

    /** Runs the script while the user waits for the window of that title, focuses it and runs the
        xdotool commands (%W stands for the window); a dialog still open after 20 s is cancelled so that the test ends.
     */
    static std::string runAsUser(const juce::String& script, const std::string& title,
                                 const std::vector<std::string>& commands, bool* windowSeen = nullptr)
    {
        std::atomic<bool> done { false }, seen { false };
        std::thread user([&] {
            const auto window = juce::String(runAndRead("timeout 20 xdotool search --sync --onlyvisible --name '^"
                                                        + title + "$' 2>/dev/null | head -n 1"))
                                    .trim()
                                    .toStdString();
            if (!window.empty())
            {
                seen = true;
                if (scriptDialogFocus(window, done))
                    for (const auto& command : commands)
                        runAndRead("xdotool " + juce::String(command).replace("%W", window).toStdString());
            }
            for (int waited = 0; !done && waited < 20000; waited += 50)
                juce::Thread::sleep(50);
            if (!done)
                juce::MessageManager::callAsync(
                    [] { juce::ModalComponentManager::getInstance()->cancelAllModalComponents(); });
        });
        tarvelion::test::ThreadJoiner joiner(user, [&] { done = true; });
        juce::String result;
        actions().runScript(script, result, "console", 0, true);
        done = true;
        joiner.joinAll();
        if (windowSeen != nullptr)
            *windowSeen = seen;
        return result.toStdString();
    }
};
} // namespace

TEST_F(ScriptApiDialogTest, APromptGivesTheTypedTextOnReturnAndNothingOnEscape)
{
    bool seen = false;
    EXPECT_EQ(runAsUser("prompt('Name please', 'Your name:', 'x')", "Name please",
                        { "key ctrl+a BackSpace", "type --delay 30 'typed it'", "key Return" }, &seen),
              "typed it");
    EXPECT_TRUE(seen);
    EXPECT_EQ(runAsUser("'[' + prompt('Name again', 'Your name:', 'kept') + ']'", "Name again", { "key Escape" }),
              "[]");
    EXPECT_EQ(runAsUser("'[' + prompt('Untouched', 'Your name:', 'kept') + ']'", "Untouched", { "key Return" }),
              "[kept]");
}

TEST_F(ScriptApiDialogTest, YesNoAlertIsTrueForOkAndAlertReturnsWhenClosed)
{
    EXPECT_EQ(runAsUser("yesNoAlert('Sure', 'Go on?', 'WarningIcon')", "Sure", { "key Return" }), "true");
    EXPECT_EQ(runAsUser("yesNoAlert('Sure again', 'Go on?', 'warningicon')", "Sure again", { "key Escape" }), "false");
    bool seen = false;
    EXPECT_EQ(runAsUser("alert('Hello'); 'closed'", "Alert", { "key Return" }, &seen), "closed");
    EXPECT_TRUE(seen);
}

TEST_F(ScriptApiDialogTest, AnOnLoadAlertShowsItsBoxAndTheLoadCompletesOnceClosed)
{
    test::TemporaryFolder folder;
    folder.write("manifest.xml", "<manifest><name>Alerting</name></manifest>");
    folder.write("application.xml", R"xml(<application><head><style><page width="100px" height="100px"/></style></head>
        <body class="page"><block id="loader" onLoad="alert('Loaded'); log('after alert')"/></body></application>)xml");
    juce::Component host;
    auto& manager = LayoutManager::getInstance();
    manager.initialise(&host, nullptr, -1, -1, false, true);
    std::atomic<bool> done { false }, seen { false };
    std::thread user([&] {
        const auto window = juce::String(runAndRead("timeout 20 xdotool search --sync --onlyvisible --name '^Alert$' "
                                                    "2>/dev/null | head -n 1"))
                                .trim()
                                .toStdString();
        if (!window.empty())
        {
            seen = true;
            if (scriptDialogFocus(window, done))
                runAndRead("xdotool key Return");
        }
        for (int waited = 0; !done && waited < 20000; waited += 50)
            juce::Thread::sleep(50);
        if (!done)
            juce::MessageManager::callAsync(
                [] { juce::ModalComponentManager::getInstance()->cancelAllModalComponents(); });
    });
    tarvelion::test::ThreadJoiner joiner(user, [&] { done = true; });
    const int loaded =
        manager.loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, true, true, nullptr);
    done = true;
    joiner.joinAll();
    EXPECT_EQ(loaded, 0);
    EXPECT_TRUE(seen) << "the box was shown";
    EXPECT_TRUE(manager.isSkinLoaded());
    juce::String ignored;
    actions().runScript("0", ignored, "console", 0, true);
    bool logged = false;
    for (const auto& line : DeveloperConsole::getInstance().getLines())
        logged = logged || line.text == "after alert";
    EXPECT_TRUE(logged);
    EXPECT_EQ(DeveloperConsole::getInstance().getLinesStartingWith("Script stopped").size(), 0u)
        << "the time the box was open does not count against the run limit";
    LayoutManager::deleteInstance();
}

TEST_F(ScriptApiDialogTest, AFileChooserGivenAMissingFolderOpensInTheHomeFolderAndGivesThePathChosen)
{
    test::TemporaryFolder home;
    const auto chosen = home.write("chosen.txt", "x");
    const juce::String previousHome = std::getenv("HOME");
    ::setenv("HOME", home.get().getFullPathName().toRawUTF8(), 1);
    bool seen = false;
    // The chooser lists the home folder's file where its first row is.
    const auto path = runAsUser("fileChooser('Pick one', '/no/such/folder', '*.txt')", "Pick one",
                                { "mousemove --window %W 90 94 click 1", "key Return" }, &seen);
    EXPECT_EQ(runAsUser("typeof fileChooser('Pick none', '', '*')", "Pick none", { "key Escape" }), "undefined");
    ::setenv("HOME", previousHome.toRawUTF8(), 1);
    EXPECT_TRUE(seen);
    EXPECT_EQ(path, chosen.getFullPathName().toStdString());
}
} // namespace ormolay
