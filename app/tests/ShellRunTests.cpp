// Runs the program and a small program on the same framework as processes: what their command
// lines print, and the main window's saved size, position and kiosk mode on a display of
// 1280 x 800 (the test script's Xvfb).
#include "app/tests/ProgramRunSupport.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
using tarvelion::test::pollUntil;
using tarvelion::test::runAndRead;

using tarvelion::test::shellQuoted;

struct ShellCommandLineCase
{
    const char* arguments;
    const char* expected;
};

/** The usage line of a program named tarvelion: two blanks end it. */
const std::string tarvelionUsage = "tarvelion [ -h | help ] [ -u | usage ] [ -- ] [ ... ]  \n";

TEST(ShellCommandLine, UsageAndHelpArePrintedAndTheRunEndsWithZero)
{
    const std::string help =
        "Brennock Tarvelion 2.0.4 (64bits) Copyright Brennock. All rights reserved.\n\n" + tarvelionUsage + "\n";
    const ShellCommandLineCase cases[] = {
        { "-u", tarvelionUsage.c_str() }, { "--usage", tarvelionUsage.c_str() }, { "-u -h", tarvelionUsage.c_str() },
        { "-h", help.c_str() },           { "--help -u", help.c_str() },
    };
    for (const auto& c : cases)
    {
        const std::string output =
            runAndRead(std::string(TARVELION_PROGRAM) + " " + c.arguments + "; echo \"exit $?\"");
        EXPECT_EQ(output, std::string(c.expected) + "exit 0\n") << c.arguments;
    }
}

TEST(ShellCommandLine, AMissingArgumentIsABadCommandLineThatStillEndsWithZero)
{
    const std::string usage = "shell_test_program [ -h | help ] [ -u | usage ] [ -- ] <mode> \n";
    EXPECT_EQ(runAndRead(std::string(SHELL_TEST_PROGRAM) + "; echo \"exit $?\""),
              "Error: Bad command line.\n\n" + usage + "exit 0\n");
    // The same text that diff compares: nothing else reaches the output.
    const std::string folder = ::testing::TempDir();
    runAndRead(std::string(SHELL_TEST_PROGRAM) + " > " + shellQuoted(folder + "/shell-out.txt"));
    juce::File(folder + "/shell-expected.txt")
        .replaceWithText("Error: Bad command line.\n\n" + usage, false, false, "\n");
    EXPECT_EQ(runAndRead("diff " + shellQuoted(folder + "/shell-expected.txt") + " "
                         + shellQuoted(folder + "/shell-out.txt") + " && echo same"),
              "same\n");
}

/** The small program in empty HOME and XDG folders of its own; its settings file is
    $XDG_DATA_HOME/Brennock/Shelltest.settings. */
class ShellWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        // A display of the test's own: on the run's shared one, other tests' windows come and go
        // under the window searches, which then fail for as long as the churn lasts.
        tarvelion::test::usePrivateDisplay(1280, 800);
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (the test script starts Xvfb)";
        char folder[] = "/tmp/shell-home-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        home = folder;
        dataFolder = home + "/data";
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", dataFolder.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        settingsFile = dataFolder + "/Brennock/Shelltest.settings";
    }

    void TearDown() override
    {
        if (pid > 0)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (HasFailure())
            std::fputs(runAndRead("cat " + shellQuoted(home) + "/out-*.log 2>/dev/null").c_str(), stderr);
        runAndRead("rm -rf " + shellQuoted(home));
    }

    /** A settings file holding these values before the start. */
    void writeSettings(const std::vector<std::pair<std::string, std::string>>& values)
    {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";
        for (const auto& [key, value] : values)
            xml += "  <VALUE name=\"" + key + "\" val=\"" + value + "\"/>\n";
        xml += "</PROPERTIES>\n";
        juce::File(settingsFile).getParentDirectory().createDirectory();
        ASSERT_TRUE(juce::File(settingsFile).replaceWithText(xml, false, false, "\n"));
    }

    /** Starts "shell_test_program window"; the id of its main window once it is viewable. */
    std::string start()
    {
        const char* program = SHELL_TEST_PROGRAM;
        char* argv[] = { const_cast<char*>(program), const_cast<char*>("window"), nullptr };
        output = home + "/out-" + std::to_string(++starts) + ".log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string errors = home + "/err-" + std::to_string(starts) + ".log";
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int spawned = ::posix_spawn(&pid, program, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return {};
        std::string id;
        pollUntil(
            [&] {
                std::istringstream windows(runAndRead("xdotool search --all --pid " + std::to_string(pid)
                                                      + " --class '^Shelltest$' 2>/dev/null"));
                // By its title: an untitled window of the process's own can show for a moment first.
                for (std::string window; windows >> window;)
                    if (tarvelion::test::isMainWindowOf(window, "Shelltest"))
                    {
                        id = window;
                        return true;
                    }
                return false;
            },
            30000);
        return id;
    }

    /** The signal (SIGTERM unless told), then the exit status (-1 when it did not end within 30 s
        or ended by a signal). */
    int terminate(int signal = SIGTERM) { return tarvelion::test::terminateProgram(pid, signal, 30000); }

    std::string setting(const std::string& key)
    {
        auto text = runAndRead("xmllint --xpath 'string(/PROPERTIES/VALUE[@name=\"" + key + "\"]/@val)' "
                               + shellQuoted(settingsFile) + " 2>/dev/null");
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    static std::string geometry(const std::string& window)
    {
        const std::string info = runAndRead("xwininfo -id " + window);
        std::smatch w, h;
        std::regex_search(info, w, std::regex("Width:\\s*(\\d+)"));
        std::regex_search(info, h, std::regex("Height:\\s*(\\d+)"));
        return w[1].str() + "x" + h[1].str();
    }

    static std::string position(const std::string& window)
    {
        const std::string info = runAndRead("xwininfo -id " + window);
        std::smatch x, y;
        std::regex_search(info, x, std::regex("Absolute upper-left X:\\s*(-?\\d+)"));
        std::regex_search(info, y, std::regex("Absolute upper-left Y:\\s*(-?\\d+)"));
        return x[1].str() + "," + y[1].str();
    }

    std::string home, dataFolder, settingsFile, output;
    int starts = 0;
    pid_t pid = 0;
};

TEST_F(ShellWindow, SigtermAndSigintEachQuitTheProgramTheWayItsCloseButtonDoes)
{
    int launches = 0;
    for (const int signal : { SIGTERM, SIGINT })
    {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        ASSERT_FALSE(start().empty());
        EXPECT_EQ(terminate(signal), 0);
        // The application's own end: the settings are written with this launch counted.
        EXPECT_EQ(setting("launchCount"), std::to_string(++launches));
    }
}

TEST_F(ShellWindow, SavedBoundsAreClampedIntoTheLimitsAndTheDisplayAndStartUpWritesNoneOfThem)
{
    struct
    {
        const char* saved;
        const char* shown;
        const char* savedPosition;
        const char* shownPosition;
    } const cases[] = { { "3000,2000", "1280x800", "0,0", "0,0" },
                        { "400,300", "800x500", "0,0", "0,0" },
                        { "900,600", "900x600", "0,0", "0,0" },
                        // Saved bounds that no longer fit the display move only as far as they must.
                        { "900,600", "900x600", "700,500", "380,200" },
                        { "1000,640", "1000x640", "-300,-20", "0,0" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.saved) + " at " + c.savedPosition);
        writeSettings({ { "mainWindowSize", c.saved }, { "mainWindowPosition", c.savedPosition } });
        const auto window = start();
        ASSERT_FALSE(window.empty());
        EXPECT_TRUE(pollUntil([&] { return geometry(window) == c.shown && position(window) == c.shownPosition; }, 5000))
            << "shown as " << geometry(window) << " at " << position(window);
        EXPECT_EQ(terminate(), 0);
        // Restoring the clamped bounds is no change of the user's: the saved values stay.
        EXPECT_EQ(setting("mainWindowSize"), c.saved);
        EXPECT_EQ(setting("mainWindowPosition"), c.savedPosition);
        EXPECT_EQ(setting("launchCount"), "1");
    }
}

TEST_F(ShellWindow, AMoveAndAResizeAreSavedAndOnlyTheFirstStartIsAFirstLaunch)
{
    auto window = start();
    ASSERT_FALSE(window.empty());
    // A first start's default size all on the 1280 x 800 display (the default place, 100, 100, would
    // run past its right and bottom edges).
    EXPECT_EQ(geometry(window), "1280x720");
    int x = -1, y = -1;
    std::sscanf(position(window).c_str(), "%d,%d", &x, &y);
    EXPECT_TRUE(x == 0 && y >= 0 && y + 720 <= 800) << position(window);
    // Without a window manager, a move made while the framework still settles the new window's
    // place can be undone by it (seen under load); the user's second try takes.
    bool movedAndSized = false;
    for (int attempt = 0; attempt < 5 && !movedAndSized; ++attempt)
    {
        runAndRead("xdotool windowmove " + window + " 210 160");
        runAndRead("xdotool windowsize " + window + " 1000 640");
        movedAndSized =
            pollUntil([&] { return position(window) == "210,160" && geometry(window) == "1000x640"; }, 5000);
    }
    EXPECT_TRUE(movedAndSized) << position(window) << " " << geometry(window);
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(setting("mainWindowPosition"), "210,160");
    EXPECT_EQ(setting("mainWindowSize"), "1000,640");
    EXPECT_EQ(setting("launchCount"), "1");
    EXPECT_EQ(setting("programVersion"), "2.1.0");
    EXPECT_EQ(runAndRead("cat " + shellQuoted(output)), "first launch\n");

    // The next start comes back where the window was left, and is no first launch.
    window = start();
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(position(window), "210,160");
    EXPECT_EQ(geometry(window), "1000x640");
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(setting("launchCount"), "2");
    EXPECT_EQ(runAndRead("cat " + shellQuoted(output)), "");
}

TEST_F(ShellWindow, AKioskModeTheWindowCannotEnterIsWrittenBackOff)
{
    writeSettings({ { "mainWindowKioskMode", "1" } });
    const auto window = start();
    ASSERT_FALSE(window.empty());
    // The window is still hidden when its saved state comes back: kiosk mode is refused.
    EXPECT_TRUE(pollUntil([&] { return geometry(window) == "1280x720"; }, 5000)) << geometry(window);
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(setting("mainWindowKioskMode"), "0");
}
} // namespace
