#pragma once

// A display of this test process's own: window tests that depend on keyboard focus start an Xvfb
// server for themselves, so windows of tests running in parallel cannot take the focus away.
// Call usePrivateDisplay() before the first window of the process is created (the X connection
// is opened then, from $DISPLAY). Without Xvfb on the machine the shared display stays in use.
// A test that needs another screen size asks for it; a running server of another size is replaced,
// which is safe only while no JUCE GUI object of the process holds a connection to it (call it from
// SetUpTestSuite, before the fixture's initialiser).

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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
} // namespace detail

/** Starts Xvfb with a screen of width x height on a free display number and points $DISPLAY at it;
    true when it runs. */
inline bool usePrivateDisplay(int width = 800, int height = 600)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (detail::privateDisplayServer() > 0 && detail::privateDisplaySize() == size)
        return true;
    detail::stopPrivateDisplay();
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    // Xvfb picks the first free display number and writes it to the descriptor it is given.
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = size + "x24";
    const char* argv[] = {
        "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr
    };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0x1 /* O_WRONLY */, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0)
    {
        ::close(fds[0]);
        return false;
    }
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (number.empty())
    {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        return false;
    }
    if (detail::privateDisplaySize().empty())
        std::atexit(detail::stopPrivateDisplay);
    detail::privateDisplayServer() = pid;
    detail::privateDisplaySize() = size;
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}
} // namespace tarvelion::test
