#pragma once

// Running a test of this binary again in a child process of its own, with the isolation it needs:
// a network of its own (no interface, the loopback interface alone, or remote/tests/
// in-private-network's namespaces with their own system bus and avahi daemon), mounts of its own, a
// private session bus with an unlocked keyring or no session bus at all, a display and a home of
// its own. The child's environment has no GTEST_ variables (the runner's filter and shard), keeps
// the sanitizers' settings and carries one marker, TARVELION_ISOLATED_RUN, by which a test knows
// it is the inner run (and, through its value, which run). A child past its time limit is killed
// with its process group, and its output so far is kept.
//
//     TEST(Suite, Name)
//     {
//         if (tarvelion::test::rerunIsolated(tarvelion::test::loopbackNetwork()))
//             return;
//         ... the test, in its own network ...
//     }

#include "tests/PrivateDisplay.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace tarvelion::test
{
/** What the child of an isolated run gets of its own. */
struct Isolation
{
    enum class Network
    {
        shared,                ///< the machine's
        none,                  ///< a network namespace without any interface up
        loopback,              ///< a network namespace with only its loopback interface up
        privateNetwork,        ///< remote/tests/in-private-network: loopback, a system bus and avahi
        privateNetworkTwoHosts ///< the same with a peer namespace (PEER_PID, PEER_ADDRESS, LOCAL_ADDRESS)
    };
    enum class SessionBus
    {
        inherited, ///< this process's environment, and with it its bus
        keyring,   ///< a cleared environment, a private session bus and an unlocked keyring
        none       ///< a cleared environment: no session bus
    };

    Network network = Network::shared;
    SessionBus bus = SessionBus::inherited;
    /** A display of the child's own of this size (an Xvfb server of this process's, stopped when
        the child ends); none: this process's DISPLAY. */
    std::optional<std::pair<int, int>> display;
    /** This process's DISPLAY for the child, where it has none of its own (also in a cleared
        environment). */
    bool keepDisplay = true;
    /** HOME and XDG_RUNTIME_DIR of the child; empty: this process's. */
    std::string home;
    /** A tmpfs of this size ("4m") mounted on each folder, in a mount namespace of the child's. */
    std::vector<std::pair<std::string, std::string>> tmpfsMounts;
    /** Each file bound over the path, in a mount namespace of the child's. */
    std::vector<std::pair<std::string, std::string>> bindMounts;
    /** More "NAME=value" settings for the child. */
    std::vector<std::string> environment;
    /** The marker's value, for a test run more than one way to tell which run it is. */
    std::string label = "1";
    /** gtest's brief output (failures and the summary only). */
    bool brief = false;
    /** The child is killed past this time; a guard against a hang only, so it lies beyond what a
        slow test takes on a loaded two-core machine (a look run's child took over 600 s there)
        and within the display runs' time-out of tests/launch-test (1,650 s), which stops the run. */
    std::chrono::seconds timeLimit { 1500 };
    /** remote/tests/in-private-network, for the private networks. */
    std::string privateNetworkScript;
};

/** How an isolated run ended: its exit status (128 + N when killed by signal N, -1 when it did not
    start or was killed at its time limit) and its output, stdout and stderr together. */
struct IsolatedRunResult
{
    int status = -1;
    bool timedOut = false;
    std::string output;

    /** Ended with 0 and gtest reported the tests passed. */
    bool passed(int tests = 1) const
    {
        return status == 0 && output.find("[  PASSED  ] " + std::to_string(tests) + " test") != std::string::npos;
    }
};

/** A network of the child's own with only the loopback interface: for a test whose program takes a
    fixed port, or serves on loopback, with other runs beside it. The display and the JACK server
    are reached through their socket files, which the namespace keeps. */
inline Isolation loopbackNetwork()
{
    Isolation isolation;
    isolation.network = Isolation::Network::loopback;
    isolation.brief = true;
    return isolation;
}

/** Whether the tools of a keyring session are there: dbus-run-session, gnome-keyring-daemon and
    secret-tool (which a test uses to read the keyring back). */
inline bool haveKeyringTools()
{
    return std::system("{ command -v dbus-run-session && command -v gnome-keyring-daemon && command -v secret-tool; } "
                       ">/dev/null 2>&1")
           == 0;
}

/** A private session bus with an unlocked keyring, in a cleared environment with the home given,
    labelled "keyring". */
inline Isolation keyringSession(const std::string& home)
{
    Isolation isolation;
    isolation.bus = Isolation::SessionBus::keyring;
    isolation.home = home;
    isolation.label = "keyring";
    return isolation;
}

/** The exit status in-private-network gives where namespaces cannot be made. */
inline constexpr int privateNetworkRefused = 77;

/** True in the child of an isolated run. */
inline bool inIsolatedRun() { return std::getenv("TARVELION_ISOLATED_RUN") != nullptr; }

/** The label of the isolated run this process is; empty outside one. */
inline std::string isolatedRunLabel()
{
    const char* label = std::getenv("TARVELION_ISOLATED_RUN");
    return label != nullptr ? label : "";
}

/** "Suite.Name" of the test running now. */
inline std::string currentTestName()
{
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

namespace detail
{
inline std::string selfPath()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName().toStdString();
}

inline std::string quotedForShell(const std::string& value)
{
    std::string quoted = "'";
    for (const char c : value)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

/** The child's environment: this one's without GTEST_ (or only PATH and the sanitizers' settings
    where the environment is cleared) and without what the isolation sets, then what it sets: the
    display (the child's own, or this one's unless left out), the home, the marker and the
    isolation's settings. */
inline std::vector<std::string> isolatedEnvironment(const Isolation& isolation, const std::string& ownDisplay)
{
    const bool cleared = isolation.bus != Isolation::SessionBus::inherited;
    std::vector<std::string> replaced { "TARVELION_ISOLATED_RUN=", "DISPLAY=" };
    if (!isolation.home.empty())
        replaced.insert(replaced.end(), { "HOME=", "XDG_RUNTIME_DIR=" });
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string setting(*entry);
        bool kept = !cleared;
        for (const char* name : { "PATH=", "ASAN_OPTIONS=", "LSAN_OPTIONS=", "UBSAN_OPTIONS=", "TSAN_OPTIONS=" })
            kept = kept || startsWith(setting, name);
        for (const auto& name : replaced)
            kept = kept && !startsWith(setting, name);
        if (kept && !startsWith(setting, "GTEST_"))
            environment.push_back(setting);
    }
    if (!ownDisplay.empty())
        environment.push_back("DISPLAY=" + ownDisplay);
    else if (const char* display = std::getenv("DISPLAY"); display != nullptr && isolation.keepDisplay)
        environment.push_back(std::string("DISPLAY=") + display);
    if (!isolation.home.empty())
    {
        environment.push_back("HOME=" + isolation.home);
        environment.push_back("XDG_RUNTIME_DIR=" + isolation.home);
    }
    environment.push_back("TARVELION_ISOLATED_RUN=" + isolation.label);
    environment.insert(environment.end(), isolation.environment.begin(), isolation.environment.end());
    return environment;
}

/** The command: the wrappers that make the isolation, outermost first, then the test binary. */
inline std::vector<std::string> isolatedCommand(const Isolation& isolation, const std::string& filter)
{
    std::vector<std::string> command;
    using Network = Isolation::Network;
    switch (isolation.network)
    {
        case Network::shared: break;
        case Network::none: command = { "unshare", "-n" }; break;
        case Network::loopback:
            command = { "unshare", "-n", "sh", "-c", "ip link set lo up && exec \"$@\"", "sh" };
            break;
        case Network::privateNetwork: command = { isolation.privateNetworkScript }; break;
        case Network::privateNetworkTwoHosts: command = { isolation.privateNetworkScript, "--two-hosts" }; break;
    }
    if (!isolation.tmpfsMounts.empty() || !isolation.bindMounts.empty())
    {
        std::string mounts;
        for (const auto& [folder, size] : isolation.tmpfsMounts)
            mounts += "mount -t tmpfs -o size=" + quotedForShell(size) + " tmpfs " + quotedForShell(folder) + " && ";
        for (const auto& [file, path] : isolation.bindMounts)
            mounts += "mount --bind " + quotedForShell(file) + " " + quotedForShell(path) + " && ";
        command.insert(command.end(), { "unshare", "-m", "sh", "-c", mounts + "exec \"$@\"", "sh" });
    }
    if (isolation.bus == Isolation::SessionBus::keyring)
        command.insert(command.end(), { "dbus-run-session", "--", "sh", "-c",
                                        "printf tarvelion-test | gnome-keyring-daemon --unlock --components=secrets "
                                        ">/dev/null; exec \"$@\"",
                                        "sh" });
    command.insert(command.end(), { selfPath(), "--gtest_filter=" + filter });
    if (isolation.brief)
        command.push_back("--gtest_brief=1");
    return command;
}

/** Stops the display server of an isolated run on every way out. */
struct ChildDisplay
{
    ~ChildDisplay()
    {
        if (pid > 0)
        {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = 0;
    std::string name;
};

/** The most of a child's output kept; the rest is left out with a note. */
inline constexpr size_t isolatedOutputLimit = 64 * 1024 * 1024;
} // namespace detail

/** Runs this binary with the gtest filter in a child with the isolation; waits for it to end, at
    most for the time limit (then kills it and everything it started in its process group). */
inline IsolatedRunResult runIsolated(const std::string& filter, const Isolation& isolation)
{
    IsolatedRunResult result;
    const bool privateNetwork = isolation.network == Isolation::Network::privateNetwork
                                || isolation.network == Isolation::Network::privateNetworkTwoHosts;
    if (privateNetwork && isolation.privateNetworkScript.empty())
    {
        result.output = "no private network script given";
        return result;
    }
    detail::ChildDisplay display;
    if (isolation.display)
    {
        const auto size = std::to_string(isolation.display->first) + "x" + std::to_string(isolation.display->second);
        int number = -1;
        display.pid = detail::startFreeXvfb({ "-screen", "0", size + "x24" }, number);
        if (display.pid <= 0)
        {
            result.output = "no display of the child's own: Xvfb did not start";
            return result;
        }
        display.name = ":" + std::to_string(number);
    }
    auto command = detail::isolatedCommand(isolation, filter);
    auto environment = detail::isolatedEnvironment(isolation, display.name);
    std::vector<char*> argv, envp;
    for (auto& argument : command)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (auto& setting : environment)
        envp.push_back(setting.data());
    envp.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
    {
        result.output = std::string("no pipe: ") + std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    // A process group of the child's own, so that a child past its time is killed with all it started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0)
    {
        ::close(fds[0]);
        result.output = "could not start " + command.front() + ": " + std::strerror(spawned);
        return result;
    }

    // Read until the child has ended; a daemon it left behind may hold the pipe open, so the end of
    // the child, not of the pipe, ends the reading, and what the pipe still holds is read after.
    const auto giveUp = std::chrono::steady_clock::now() + isolation.timeLimit;
    bool cut = false, open = true;
    int status = 0;
    char buffer[65536];
    const auto take = [&](ssize_t got) {
        const size_t room = detail::isolatedOutputLimit - std::min(detail::isolatedOutputLimit, result.output.size());
        cut = cut || static_cast<size_t>(got) > room;
        result.output.append(buffer, std::min(static_cast<size_t>(got), room));
    };
    while (::waitpid(pid, &status, WNOHANG) != pid)
    {
        if (std::chrono::steady_clock::now() > giveUp)
        {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            result.timedOut = true;
            break;
        }
        pollfd reading { fds[0], POLLIN, 0 };
        // With the pipe closed, the poll of nothing only paces the checks of the child's end.
        if (::poll(&reading, open ? 1 : 0, 100) <= 0)
            continue;
        const ssize_t got = ::read(fds[0], buffer, sizeof(buffer));
        if (got > 0)
            take(got);
        else if (got == 0 || errno != EINTR)
            open = false;
    }
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    for (ssize_t got = 0; open && (got = ::read(fds[0], buffer, sizeof(buffer))) > 0;)
        take(got);
    ::close(fds[0]);
    if (cut)
        result.output += "\n[the output past " + std::to_string(detail::isolatedOutputLimit) + " bytes is left out]\n";
    if (result.timedOut)
    {
        result.output += "\n[killed after " + std::to_string(isolation.timeLimit.count()) + " s]\n";
        result.status = -1;
    }
    else
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    return result;
}

/** In the outer run: runs the current test again with the isolation, expects it to pass, and
    returns true (the caller returns); where a private network cannot be made the test skips. In
    the isolated run itself: false, and the test goes on. */
inline bool rerunIsolated(const Isolation& isolation)
{
    if (inIsolatedRun())
        return false;
    const auto run = runIsolated(currentTestName(), isolation);
    const bool privateNetwork = isolation.network == Isolation::Network::privateNetwork
                                || isolation.network == Isolation::Network::privateNetworkTwoHosts;
    if (privateNetwork && run.status == privateNetworkRefused)
    {
        [] { GTEST_SKIP() << "network namespaces are not allowed here"; }();
        return true;
    }
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.passed()) << run.output;
    return true;
}

/** rerunIsolated for a suite whose tests share one program: the first call of the outer run runs
    every test of the current suite that this run would run (its filter and shard) in one isolated
    child, and each call judges its own test's part of that run. The suite's last test also fails
    when every test passed but the child did not end with 0 (the suite's end found a fault). */
inline bool rerunSuiteIsolated(const Isolation& isolation)
{
    if (inIsolatedRun())
        return false;
    static std::string suiteRun;
    static IsolatedRunResult run;
    const auto* unit = testing::UnitTest::GetInstance();
    const auto* suite = unit->current_test_suite();
    const std::string suiteName = suite->name();
    std::vector<std::string> selected;
    std::string filter;
    for (int index = 0; index < suite->total_test_count(); ++index)
        if (const auto* test = suite->GetTestInfo(index); test->should_run())
        {
            selected.push_back(suiteName + "." + test->name());
            filter += (filter.empty() ? "" : ":") + selected.back();
        }
    if (suiteRun != suiteName)
    {
        suiteRun = suiteName;
        auto whole = isolation;
        whole.brief = false; // each test's lines are read
        whole.timeLimit = isolation.timeLimit * static_cast<int>(selected.size());
        run = runIsolated(filter, whole);
    }
    const auto& output = run.output;
    const auto passed = [&](const std::string& name) {
        return output.find("[       OK ] " + name + " (") != std::string::npos;
    };
    const std::string name = currentTestName();
    // This test's lines of the inner run, from its start to the next test's.
    const auto begin = output.find("[ RUN      ] " + name + "\n");
    const std::string part =
        begin == std::string::npos ? output : output.substr(begin, output.find("[ RUN      ] ", begin + 1) - begin);
    EXPECT_TRUE(passed(name)) << part;
    if (name == selected.back() && std::all_of(selected.begin(), selected.end(), passed))
    {
        EXPECT_EQ(run.status, 0) << output.substr(output.size() - std::min<size_t>(output.size(), 6000));
    }
    return true;
}

/** Moves this process into a network namespace of its own with its loopback interface up: the
    sockets made afterwards by this thread and the threads it starts live there (for a program
    that is not a test binary, such as a fuzzer). False where namespaces cannot be made. */
inline bool enterOwnLoopbackNetwork()
{
    if (::unshare(CLONE_NEWNET) != 0)
        return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return up;
}
} // namespace tarvelion::test
