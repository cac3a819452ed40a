/*
 * Unmounts a device through udisksctl and then powers off its drive if that is removable or on
 * USB. Each command runs as a child process that the calling thread waits for, up to a time limit.
 */
#include "platform/volumes/VolumeEject.h"

#include "platform/volumes/BlockDevices.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform
{
int runAndWait(const juce::StringArray& argv, int timeoutMs)
{
    if (argv.isEmpty() || argv[0].isEmpty())
        return -1;
    // All strings are stored before any pointer is taken, because growing the vector could move
    // them and leave the pointers dangling.
    std::vector<std::string> storage;
    for (const auto& a : argv)
        storage.push_back(a.toStdString());
    std::vector<char*> args;
    for (auto& s : storage)
        args.push_back(s.data());
    // The spawn call finds the end of the arguments by this null pointer.
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Searches PATH and starts the program without a shell, so spaces or quotes in an argument
    // need no escaping.
    const auto spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        int status = 0;
        // Polls without blocking, so the deadline can be checked about every 10 ms.
        const auto done = ::waitpid(pid, &status, WNOHANG);
        // A child ended by a signal has no exit code and reports -1.
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0)
            return -1;
        // After the kill, the blocking wait collects the child so that no zombie remains.
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        juce::Thread::sleep(10);
    }
}

bool ejectMountedDevice(const juce::String& deviceNode)
{
    if (!deviceNode.startsWith("/dev/"))
        return false;
    constexpr int stepTimeoutMs = 30000;
    if (runAndWait({ "udisksctl", "unmount", "--no-user-interaction", "--block-device", deviceNode }, stepTimeoutMs)
        != 0)
        return false;

    // Only drives meant to be pulled are powered off; an internal disk keeps spinning. This fails
    // harmlessly while another partition of the drive is still mounted.
    BlockDeviceProperties properties;
    // The result of the power-off is ignored: once unmounted, the device counts as ejected.
    if (readBlockDeviceProperties(deviceNode, properties) && (properties.removable || properties.usb))
        runAndWait({ "udisksctl", "power-off", "--no-user-interaction", "--block-device", properties.driveNode },
                   stepTimeoutMs);
    return true;
}
} // namespace platform
