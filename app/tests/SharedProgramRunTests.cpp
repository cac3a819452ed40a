// A process of its own (OWN_PROCESS). One program run serves the suite (so its tests must not be
// split over gtest shards), in a network of its own (the script debugger's fixed port).
// Checks that each only look at the running program or do one thing and put it back: they share one
// start on an empty home, with the script debugger on, made at the first test that needs it and
// ended, with its exit status checked, at the suite's end. A test that fails ends the program, and
// the next one starts it again on a new home.
#include "app/tests/ProgramRunSupport.h"
#include "app/tests/SkinDebugger.h"
#include "tests/IsolatedRun.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
using tarvelion::test::evaluateInSkin;
using tarvelion::test::pollUntil;
using tarvelion::test::runAndRead;

/** The program on an empty home (HOME and the XDG folders in a new temporary folder), shared by
    the suite's tests. */
class SharedProgramRun : public testing::Test
{
protected:
    static void TearDownTestSuite()
    {
        if (pid > 0)
        {
            EXPECT_EQ(terminate(), 0) << programErrors();
            if (pid > 0)
                endProgram();
        }
        removeHome();
    }

    void SetUp() override
    {
        // The outer run of the loopback rerun starts nothing: the program lives in the inner one.
        if (!tarvelion::test::inIsolatedRun())
            return;
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == pid)
        {
            ADD_FAILURE() << "the shared program had ended:\n" << programErrors();
            pid = 0;
        }
        if (pid == 0)
            ASSERT_NO_FATAL_FAILURE(startProgram());
        outputBefore = programOutput().size();
    }

    void TearDown() override
    {
        if (!HasFailure() || pid == 0)
            return;
        // The next test gets a program of its own; what this one wrote goes to the failure's log.
        std::fputs(runAndRead("grep -v BadAtom '" + home + "'/stderr.log 2>/dev/null | tail -n 80").c_str(), stderr);
        endProgram();
        removeHome();
    }

    /** The program on a new home, with its script debugger on, once its main window shows and the
        debugger listens on 127.0.0.1:9222 only. */
    static void startProgram()
    {
        // A display of the suite's own: keyboard focus matters, and other tests' windows come and
        // go under the window searches on a shared one.
        ASSERT_TRUE(tarvelion::test::usePrivateDisplay(1280, 800));
        home = tarvelion::test::makeEmptyHome("/tmp/tarvelion-shared-XXXXXX");
        ASSERT_FALSE(home.empty());
        dataFolder = home + "/data";

        std::vector<char*> argv { const_cast<char*>(TARVELION_PROGRAM), nullptr };
        posix_spawn_file_actions_t output;
        posix_spawn_file_actions_init(&output);
        posix_spawn_file_actions_addopen(&output, STDERR_FILENO, (home + "/stderr.log").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&output, STDOUT_FILENO, (home + "/stdout.log").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::setenv("TARVELION_SKIN_DEBUGGER", "1", 1);
        const int spawned = ::posix_spawn(&pid, TARVELION_PROGRAM, &output, nullptr, argv.data(), environ);
        ::unsetenv("TARVELION_SKIN_DEBUGGER");
        posix_spawn_file_actions_destroy(&output);
        ASSERT_EQ(spawned, 0);
        // A sanitized start with its skin's scripts takes over ten seconds on a small busy machine.
        ASSERT_FALSE(mainWindow(120000).empty()) << "no main window appeared";
        ASSERT_TRUE(pollUntil([] { return debuggerListeners() == "127.0.0.1:9222\n"; }, 120000)) << debuggerListeners();
    }

    /** SIGTERM, then the exit status (tarvelion::test::terminateProgram). */
    static int terminate() { return tarvelion::test::terminateProgram(pid); }

    static void endProgram()
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = 0;
    }

    static void removeHome()
    {
        if (!home.empty())
            runAndRead("rm -rf '" + home + "'");
        home.clear();
    }

    /** The program's main window once the X server shows it: the viewable window of its process
        with the program's class and name as its title; empty after the timeout. */
    static std::string mainWindow(int timeoutMs) { return tarvelion::test::mainWindowOf(pid, timeoutMs); }

    static std::string debuggerListeners() { return tarvelion::test::debuggerListeners(); }
    /** Everything the program wrote on stderr. */
    static std::string programErrors() { return runAndRead("cat '" + home + "'/stderr.log 2>/dev/null"); }
    /** Everything the program wrote on stdout. */
    static std::string programOutput() { return runAndRead("cat '" + home + "'/stdout.log 2>/dev/null"); }
    /** What the program wrote on stdout during this test. */
    std::string outputOfThisTest() { return programOutput().substr(outputBefore); }

    static inline std::string home, dataFolder;
    static inline pid_t pid = 0;
    std::string::size_type outputBefore = 0;
};
} // namespace

TEST_F(SharedProgramRun, F12ShowsTheDeveloperWindowAndASecondF12RemovesIt)
{
    if (tarvelion::test::rerunSuiteIsolated(tarvelion::test::loopbackNetwork()))
        return;
    const std::string window = mainWindow(10000);
    ASSERT_FALSE(window.empty());
    const auto developerWindowSize = [] {
        const std::string info = runAndRead("xwininfo -name DeveloperWindow 2>/dev/null");
        std::smatch width, height;
        if (!std::regex_search(info, width, std::regex("Width: (\\d+)"))
            || !std::regex_search(info, height, std::regex("Height: (\\d+)")))
            return std::string();
        return width[1].str() + "x" + height[1].str();
    };
    EXPECT_EQ(developerWindowSize(), "");
    // F12 toggles. Early presses may be lost while the program starts, or heard late: F12 is
    // pressed again until the wanted state shows and holds.
    const auto pressF12Until = [&](bool wantShown) {
        for (int attempt = 0; attempt < 8; ++attempt)
        {
            // The main window as it is now: its first native window may have given way to another.
            const auto now = mainWindow(5000);
            runAndRead("xdotool windowfocus --sync " + (now.empty() ? window : now) + " key F12");
            const auto reached = [&] { return (developerWindowSize() == "500x400") == wantShown; };
            if (pollUntil(reached, 10000))
            {
                std::this_thread::sleep_for(std::chrono::seconds(2));
                if (reached())
                    return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(pressF12Until(true)) << developerWindowSize();
    EXPECT_TRUE(pressF12Until(false)) << developerWindowSize();
}

TEST_F(SharedProgramRun, ASkinScriptReadsTheLaidOutWidthOfTheBuiltInPackagesToolbar)
{
    if (tarvelion::test::rerunSuiteIsolated(tarvelion::test::loopbackNetwork()))
        return;
    // Evaluated on the script thread, which reads the component on the message thread: the body's
    // width (the window's first size, 1280 px wide) less the toolbar's margins of 5 px each side,
    // once the skin has loaded and been laid out.
    std::string width;
    EXPECT_TRUE(pollUntil(
        [&] {
            width = evaluateInSkin("getComponent('toolbar').width");
            return width == "1270\n";
        },
        120000))
        << width;
}

TEST_F(SharedProgramRun, ANativeElementThatASkinScriptAppendsIsAChildWindowOfTheSizeItReports)
{
    if (tarvelion::test::rerunSuiteIsolated(tarvelion::test::loopbackNetwork()))
        return;
    std::string answer;
    ASSERT_TRUE(pollUntil(
        [&] {
            answer = evaluateInSkin("typeof appendChild + ' ' + typeof getComponent");
            return answer == "\"function function\"\n";
        },
        120000))
        << answer;
    // A class of the built-in skin gives the element a size (without one it is laid out at 0 x 0): the
    // toolbar's.
    evaluateInSkin("appendChild('toolbar', '<native id=\"n\" class=\"fullSize\"/>'); 0");
    // The element is placed on the message thread: asked again until it has its size.
    std::string size;
    ASSERT_TRUE(pollUntil(
        [&] {
            size = evaluateInSkin("var n = getComponent('n'); n ? n.width + 'x' + n.height : ''");
            size = juce::String(size).trim().unquoted().toStdString();
            return std::regex_match(size, std::regex("[1-9][0-9]*x[1-9][0-9]*"));
        },
        120000))
        << size;
    const auto window = mainWindow(10000);
    ASSERT_FALSE(window.empty());
    std::string tree;
    EXPECT_TRUE(pollUntil(
        [&] {
            tree = runAndRead("xwininfo -tree -id " + window);
            return tree.find(" " + size + "+") != std::string::npos;
        },
        10000))
        << size << " not among the children:\n"
        << tree;

    // The toolbar as the next tests find it: without the element.
    evaluateInSkin("removeChild('n', 0); 0");
    EXPECT_TRUE(pollUntil([] { return evaluateInSkin("getComponent('n') ? 1 : 0") == "0\n"; }, 30000));
}

TEST_F(SharedProgramRun, ASecondStartHandsItsCommandLineToTheRunningProgramAndEndsWithoutOpeningTheLibrary)
{
    if (tarvelion::test::rerunSuiteIsolated(tarvelion::test::loopbackNetwork()))
        return;
    ASSERT_FALSE(mainWindow(120000).empty());
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR") != nullptr ? std::getenv("XDG_RUNTIME_DIR") : "/tmp";
    EXPECT_EQ(runAndRead("stat -c %a '" + runtime + "/tarvelion'"), "700\n");
    EXPECT_EQ(runAndRead("find '" + runtime + "/tarvelion' -type s -printf '%m\\n'"), "600\n");

    // Any opening of the library while the second start runs shows up here.
    const std::string library = home + "/Music/Brennock/tarvelion.tarveliondb";
    const std::string events = home + "/library-events.log";
    const std::string watchLog = home + "/library-watch.log";
    const std::string watch =
        "inotifywait -m -e open '" + library + "' > '" + events + "' 2> '" + watchLog + "' & echo $!";
    const std::string watcher = runAndRead(watch);
    // The watch is in place once inotifywait says so, some time after it started.
    ASSERT_TRUE(pollUntil(
        [&] { return runAndRead("cat '" + watchLog + "'").find("Watches established.") != std::string::npos; }, 30000))
        << runAndRead("cat '" + watchLog + "'");

    // The second start ends on the running program's acknowledgement: its own start-up, slow in a
    // sanitized build on a busy machine, is all it costs.
    const std::string document = home + "/x.zvxl";
    const std::string second =
        runAndRead(std::string("timeout 60 ") + TARVELION_PROGRAM + " '" + document + "' >/dev/null 2>&1; echo $?");
    EXPECT_EQ(second, "0\n");
    // The running program prints the line from its message thread, after the acknowledgement: on a
    // machine at load 55 it had not come within 10 s.
    EXPECT_TRUE(pollUntil([&] { return outputOfThisTest().find(document) != std::string::npos; }, 60000))
        << outputOfThisTest();
    EXPECT_EQ(outputOfThisTest(), "Started again with: " + std::string(TARVELION_PROGRAM) + " " + document + "\n");
    runAndRead("kill " + watcher);
    EXPECT_EQ(runAndRead("cat '" + events + "'"), "");

    // A client that sends far more than any command line is cut off; the program runs on.
    const std::string socket = runAndRead("find '" + runtime + "/tarvelion' -type s | head -1");
    const std::string client =
        "python3 -c \"import socket,sys\ns=socket.socket(socket.AF_UNIX)\ns.connect(sys.argv[1])\n"
        "try:\n  s.sendall(b'x'*(1<<20))\n  print('ok' if s.recv(16)==b'' else 'answered')\n"
        "except OSError:\n  print('ok')\" '"
        + socket.substr(0, socket.find('\n')) + "'";
    EXPECT_EQ(runAndRead(client), "ok\n");
    EXPECT_EQ(::kill(pid, 0), 0);
}

// Last: it ends the program, which the suite's end would otherwise do.
TEST_F(SharedProgramRun, LearnModeSwitchedOnWithoutAControllerLeavesAProgramThatEndsCleanly)
{
    if (tarvelion::test::rerunSuiteIsolated(tarvelion::test::loopbackNetwork()))
        return;
    // No MIDI device exists here, so learn mode has no controller to learn for and its overlay stays
    // out of sight (the switch comes from the script thread: the box saying so is dismissed with
    // every modal window).
    std::string answer;
    EXPECT_TRUE(pollUntil(
        [&] {
            answer = evaluateInSkin("dispatchLogicControl('fam(ControlLearning)[0x1].ShowControlLearningLayer', true);"
                                    " getLogicControlState('fam(ControlLearning)[0x1].ShowControlLearningLayer')");
            return answer == "false\n";
        },
        120000))
        << answer;
    EXPECT_EQ(terminate(), 0) << programErrors();
}
