/*
 * Lists the names of running programs from /proc and starts programs without waiting for them. The
 * list has one entry per process, so a name can occur several times, and a process that ends
 * during the scan may simply be left out.
 */
#include "platform/process/Processes.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

extern char** environ;

namespace platform
{
juce::StringArray listRunningExecutableNames()
{
    juce::StringArray names;
    for (const auto& entry :
         juce::RangedDirectoryIterator(juce::File("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto pid = entry.getFile().getFileName();
        if (!pid.containsOnly("0123456789"))
            continue;
        char target[4096];
        const auto link = "/proc/" + pid + "/exe";
        // readlink writes no terminating zero, so one byte is kept free for it.
        const auto n = ::readlink(link.toRawUTF8(), target, sizeof target - 1);
        if (n > 0)
        {
            target[n] = 0;
            auto name = juce::String::fromUTF8(target).fromLastOccurrenceOf("/", false, false);
            // Linux appends this mark when the program's file has been removed: "/usr/bin/foo
            // (deleted)" gives "foo".
            names.add(name.upToFirstOccurrenceOf(" (deleted)", false, false));
            continue;
        }
        // The link cannot be read for kernel threads or, without the rights, other users'
        // processes. The kernel cuts comm to 15 characters, so long names come out shortened.
        const auto comm = juce::File("/proc/" + pid + "/comm").loadFileAsString().trim();
        if (comm.isNotEmpty())
            names.add(comm);
    }
    return names;
}

bool spawnDetached(const juce::StringArray& argv)
{
    if (argv.isEmpty() || argv[0].isEmpty())
        return false;
    std::vector<std::string> storage;
    storage.reserve(static_cast<size_t>(argv.size()));
    for (const auto& a : argv)
        storage.push_back(a.toStdString());
    std::vector<char*> args;
    // Pointers are taken only once storage is full, as they point into its strings, which must
    // stay put until the spawn returns.
    for (auto& s : storage)
        args.push_back(s.data());
    args.push_back(nullptr);

    pid_t pid = 0;
    if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return false;
    // Reap the child when it ends so it does not linger as a zombie.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    // Says only that the child was started; its exit status is discarded.
    return true;
}
} // namespace platform
