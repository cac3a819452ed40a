#pragma once

// A display of this test process's own: window tests that depend on keyboard focus start an Xvfb
// server for themselves, so windows of tests running in parallel cannot take the focus away.
// Call usePrivateDisplay() before the first window of the process is created (the X connection
// is opened then, from $DISPLAY). Without Xvfb on the machine the shared display stays in use.
// A test that needs another screen size asks for it; a running server of another size is replaced,
// which is safe only while no JUCE GUI object of the process holds a connection to it (call it from
// SetUpTestSuite, before the fixture's initialiser). useThreeScreenDisplay gives a desktop of three
// displays side by side instead.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tarvelion::test
{
namespace detail
{
inline pid_t& privateDisplayServer()
{
    static pid_t pid = 0;
    return pid;
}

inline std::string& privateDisplaySize()
{
    static std::string size;
    return size;
}

inline void stopPrivateDisplay()
{
    if (const pid_t pid = privateDisplayServer(); pid > 0)
    {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        privateDisplayServer() = 0;
    }
}

/** The first display number from `from` on that no server holds: neither its lock file nor its
    socket is there. Xvfb's own choice (-displayfd without a number) takes a lock whose process it
    cannot see for a stale one, so a run in a process namespace of its own (remote/tests/
    in-private-network) took over the display of a run beside it, and removed its socket. */
inline int freeDisplayNumber(int from)
{
    for (int number = from; number < 1000; ++number)
    {
        const auto name = std::to_string(number);
        if (::access(("/tmp/.X" + name + "-lock").c_str(), F_OK) != 0
            && ::access(("/tmp/.X11-unix/X" + name).c_str(), F_OK) != 0)
            return number;
    }
    return -1;
}

/** Starts Xvfb with the screen arguments on the display number and waits until it is ready; the
    server's pid, 0 when it does not run (another server took the number meanwhile). */
inline pid_t startXvfbOn(int number, const std::vector<std::string>& screenArguments)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return 0;
    // Xvfb writes the display's number to the descriptor it is given once it accepts clients.
    const std::string display = ":" + std::to_string(number);
    const std::string fd = std::to_string(fds[1]);
    std::vector<const char*> argv { "Xvfb", display.c_str(), "-displayfd", fd.c_str() };
    for (const auto& argument : screenArguments)
        argv.push_back(argument.c_str());
    argv.push_back("-nolisten");
    argv.push_back("tcp");
    // The server otherwise resets when its last client leaves (between two suites, or two tools'
    // connections), and a client connecting meanwhile was seen to wait for ever for its set-up.
    argv.push_back("-noreset");
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0x1 /* O_WRONLY */, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0)
    {
        ::close(fds[0]);
        return 0;
    }
    std::string written;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        written += c;
    ::close(fds[0]);
    if (written != std::to_string(number))
    {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        return 0;
    }
    return pid;
}

/** Starts Xvfb with the screen arguments on a free display number, which it puts in number; the
    server's pid, 0 when it does not run. */
inline pid_t startFreeXvfb(const std::vector<std::string>& screenArguments, int& number)
{
    pid_t pid = 0;
    // A number found free can be taken by a run starting beside this one before its server is up.
    for (int attempt = 0, from = 0; attempt < 20 && pid == 0; ++attempt, from = number + 1)
    {
        number = freeDisplayNumber(from);
        if (number < 0)
            return 0;
        pid = startXvfbOn(number, screenArguments);
    }
    return pid;
}

/** Starts Xvfb with the screen arguments on a free display number and points $DISPLAY at it; the
    server's pid, 0 when it does not run. */
inline pid_t startXvfb(const std::vector<std::string>& screenArguments)
{
    int number = -1;
    const pid_t pid = startFreeXvfb(screenArguments, number);
    if (pid == 0)
        return 0;
    if (privateDisplaySize().empty())
        std::atexit(stopPrivateDisplay);
    privateDisplayServer() = pid;
    ::setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
    return pid;
}

/** Runs a program to its end; true when it ends with 0. */
inline bool runToEnd(const std::vector<std::string>& arguments)
{
    std::vector<const char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv.data()), environ) != 0)
        return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace detail

/** Starts Xvfb with a screen of width x height on a free display number and points $DISPLAY at it;
    true when it runs. */
inline bool usePrivateDisplay(int width = 800, int height = 600)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (detail::privateDisplayServer() > 0 && detail::privateDisplaySize() == size)
        return true;
    detail::stopPrivateDisplay();
    if (detail::startXvfb({ "-screen", "0", size + "x24" }) == 0)
        return false;
    detail::privateDisplaySize() = size;
    return true;
}

/** The screens of useThreeScreenDisplay, side by side from the left: x, y, width, height. */
inline constexpr int threeScreenAreas[3][4] = { { 0, 0, 800, 600 }, { 800, 0, 640, 480 }, { 1440, 0, 800, 600 } };

/** Starts Xvfb with the three screens of threeScreenAreas and points $DISPLAY at it; true when it
    runs. The toolkit finds displays through RandR, then Xinerama, then one per X screen from the
    work area on its root window. Xinerama would put every screen at 0, 0 and RandR gives one output
    per screen, so the server runs without both and each root gets a work area that places its screen
    beside the one before (kept since the server never resets: it would drop the properties when xprop
    disconnects). For a process of its own: the toolkit keeps the first display it connects to. */
inline bool useThreeScreenDisplay()
{
    detail::stopPrivateDisplay();
    std::vector<std::string> arguments;
    for (int screen = 0; screen < 3; ++screen)
    {
        const auto* area = threeScreenAreas[screen];
        arguments.insert(arguments.end(), { "-screen", std::to_string(screen),
                                            std::to_string(area[2]) + "x" + std::to_string(area[3]) + "x24" });
    }
    arguments.insert(arguments.end(), { "-extension", "RANDR" });
    if (detail::startXvfb(arguments) == 0)
        return false;
    detail::privateDisplaySize() = "three screens";
    const std::string display = std::getenv("DISPLAY");
    for (int screen = 0; screen < 3; ++screen)
    {
        const auto* area = threeScreenAreas[screen];
        const std::string workArea = std::to_string(area[0]) + "," + std::to_string(area[1]) + ","
                                     + std::to_string(area[2]) + "," + std::to_string(area[3]);
        if (!detail::runToEnd({ "xprop", "-root", "-display", display + "." + std::to_string(screen), "-f",
                                "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", workArea }))
            return false;
    }
    return true;
}
} // namespace tarvelion::test
