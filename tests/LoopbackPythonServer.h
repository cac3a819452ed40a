#pragma once

// A python3 script run as a server on 127.0.0.1 for the tests of code that talks to web services:
// the script gets its arguments on the command line and writes the port it listens on to a file
// (through a ".tmp" file and a rename, so that the file is never read half-written). Stopped
// (killed and waited for) with the object, or earlier by stop(); it ends by itself when this process
// ends without stopping it.

#include <juce_core/juce_core.h>

#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tarvelion::test
{
class LoopbackPythonServer
{
public:
    LoopbackPythonServer() = default;
    ~LoopbackPythonServer() { stop(); }
    LoopbackPythonServer(const LoopbackPythonServer&) = delete;
    LoopbackPythonServer& operator=(const LoopbackPythonServer&) = delete;

    /** Runs the script with the arguments; the port file is removed first. */
    void start(const char* script, const std::vector<std::string>& arguments, const juce::File& portFileToRead)
    {
        stop();
        portFile = portFileToRead;
        portFile.deleteFile();
        // The system's interpreter where there is one: a version manager's shim in front of it is a
        // shell script that takes seconds to start on a busy machine.
        const char* python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
        // The server ends with this process, also when it crashed or was killed and stop() never
        // ran: a thread of the script's watches for its parent to change.
        const std::string program = std::string(endsWithItsParent) + script;
        std::vector<const char*> argv { python, "-c", program.c_str() };
        for (const auto& argument : arguments)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        // It gets none of this process's files beyond the standard three (a lock a run holds, a
        // test's pipes), so a server that outlived its test would hold nothing of another's.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        if (::posix_spawnp(&pid, python, &actions, nullptr, const_cast<char* const*>(argv.data()), environ) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    void stop()
    {
        if (pid > 0)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        pid = 0;
    }
    /** The port once the server listens (waiting up to 60 s); 0 when it never did. */
    int waitForPort() const
    {
        for (int i = 0; i < 3000 && pid > 0 && !portFile.existsAsFile(); ++i)
            juce::Thread::sleep(20);
        return portFile.existsAsFile() ? portFile.loadFileAsString().getIntValue() : 0;
    }

private:
    static constexpr const char* endsWithItsParent = "import os as _os, threading as _threading, time as _time\n"
                                                     "_parent = _os.getppid()\n"
                                                     "def _watch_parent():\n"
                                                     "    while _os.getppid() == _parent:\n"
                                                     "        _time.sleep(0.5)\n"
                                                     "    _os._exit(0)\n"
                                                     "_threading.Thread(target=_watch_parent, daemon=True).start()\n";

    pid_t pid = 0;
    juce::File portFile;
};
} // namespace tarvelion::test
