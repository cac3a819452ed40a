#pragma once

// What the runs of the program share: an empty home for it (HOME and the XDG folders in a new
// temporary folder), its main window, its script debugger's sockets and its end on SIGTERM.
#include "tests/XTools.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace tarvelion::test
{
/** Makes a new folder from pattern (mkdtemp's "/tmp/name-XXXXXX") and points HOME, XDG_DATA_HOME
    (its "data"), XDG_CONFIG_HOME (its "config") and XDG_RUNTIME_DIR at it. The runtime folder is
    the run's own: the program's running copy is found there, so the programs of other tests and
    other checkouts on this machine stay apart. The home's path, or empty when a folder could not
    be made. */
inline std::string makeEmptyHome(std::string pattern)
{
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    const std::string& home = pattern;
    const std::string runtime = home + "/runtime";
    if (::mkdir(runtime.c_str(), 0700) != 0)
        return {};
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    return home;
}

/** The program's main window once the X server shows it: the viewable window of that process with
    the program's class and name as its title, as a hexadecimal id; empty after the timeout. */
inline std::string mainWindowOf(pid_t running, int timeoutMs, const std::string& windowClass = "Tarvelion",
                                WAIT_SITE_ARGUMENTS)
{
    std::string id;
    pollUntil(
        [&] {
            std::istringstream windows(runAndRead("xdotool search --all --pid " + std::to_string(running)
                                                  + " --class '^" + windowClass + "$' 2>/dev/null"));
            for (std::string window; windows >> window;)
                if (isMainWindowOf(window, windowClass))
                {
                    char hex[32];
                    std::snprintf(hex, sizeof hex, "0x%lx", std::stoul(window));
                    id = hex;
                    return true;
                }
            return false;
        },
        timeoutMs, file, line);
    return id;
}

/** The listening TCP sockets on the script debugger's port 9222, as "address:port" each. */
inline std::string debuggerListeners() { return runAndRead("ss -Hltn 'sport = :9222' | awk '{print $4}'"); }

/** The threads' stacks of a running process (gdb's backtraces), or why there are none. */
inline std::string programStacks(pid_t running)
{
    if (runAndRead("command -v gdb").empty())
        return "(no gdb on this machine)\n";
    return runAndRead("timeout -k 5 100 gdb -p " + std::to_string(running)
                      + " -batch -ex 'thread apply all bt 30' </dev/null 2>&1 | grep -v '^\\[New LWP\\|^warning:'");
}

/** The exit status once the process has ended, waited for up to withinMs; -1 when it did not end
    in time or ended by a signal. The process id becomes 0 once it has ended. */
inline int exitStatusOf(pid_t& running, int withinMs, WAIT_SITE_ARGUMENTS)
{
    int status = 0;
    const pid_t waited = running;
    if (waited <= 0)
        return -1;
    if (!pollUntil([&] { return ::waitpid(waited, &status, WNOHANG) == waited; }, withinMs, file, line))
    {
        // A program that does not end is stuck somewhere: its threads' stacks go to the test's log.
        std::fprintf(stderr, "the program %d did not end within %d ms; its threads:\n%s", static_cast<int>(waited),
                     withinMs, programStacks(waited).c_str());
        return -1;
    }
    running = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/** The signal, then the exit status; -1 when it could not be sent, or the process did not end
    within withinMs or ended by a signal. A sanitized program's end (its leak check among it)
    takes seconds, on a busy machine many. */
inline int terminateProgram(pid_t& running, int signal = SIGTERM, int withinMs = 120000, WAIT_SITE_ARGUMENTS)
{
    if (running <= 0 || ::kill(running, signal) != 0)
        return -1;
    return exitStatusOf(running, withinMs, file, line);
}
} // namespace tarvelion::test
