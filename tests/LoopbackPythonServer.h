#pragma once

// A python3 script run as a server on 127.0.0.1 for the tests of code that talks to web services:
// the script gets its arguments on the command line and writes the port it listens on to a file
// (through a ".tmp" file and a rename, so that the file is never read half-written). Stopped
// (killed and waited for) with the object, or earlier by stop().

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
        std::vector<const char*> argv { python, "-c", script };
        for (const auto& argument : arguments)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        if (::posix_spawnp(&pid, python, nullptr, nullptr, const_cast<char* const*>(argv.data()), environ) != 0)
            pid = 0;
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
    pid_t pid = 0;
    juce::File portFile;
};
} // namespace tarvelion::test
