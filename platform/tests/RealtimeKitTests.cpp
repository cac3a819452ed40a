#include "foundation/realtime/AudioWorkerPool.h"
#include "foundation/realtime/ShortSlice.h"
#include "platform/realtime/RealtimeBroker.h"
#include "platform/realtime/RealtimeKit.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <dbus/dbus.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/capability.h>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform
{
namespace
{
using Clock = std::chrono::steady_clock;

bool realtimeKitPollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto end = Clock::now() + limit;
    while (!done())
    {
        if (Clock::now() >= end)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A system bus of the test's own, in a temporary folder, with (as asked) the desktop's real-time
// service and the authorisation service it consults on it; DBUS_SYSTEM_BUS_ADDRESS points at it
// while the object lives. Every process it starts is killed and waited for when it ends, on every
// way out of a test.
class RealtimeSystemBus
{
public:
    enum class With
    {
        nothing,
        realtimeService
    };

    explicit RealtimeSystemBus(With with, const std::vector<std::string>& serviceOptions = {})
    {
        previousAddress = juce::SystemStats::getEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS", {});
        char pattern[] = "/tmp/tarvelion-system-bus-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        folder = juce::File(pattern);
        // The services drop to users of their own, which reach the bus's socket in here.
        chmod(pattern, 0755);
        const auto socket = folder.getChildFile("bus").getFullPathName();
        address = "unix:path=" + socket;
        const auto config = folder.getChildFile("bus.conf");
        config.replaceWithText(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n  <type>system</type>\n  <listen>"
            + address
            + "</listen>\n  <auth>EXTERNAL</auth>\n"
              "  <policy context=\"default\">\n    <allow user=\"*\"/>\n    <allow own=\"*\"/>\n"
              "    <allow send_destination=\"*\"/>\n    <allow receive_sender=\"*\"/>\n  </policy>\n</busconfig>\n");
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address.toRawUTF8(), 1);
        if (!start("bus", { "dbus-daemon", "--nofork", "--config-file=" + config.getFullPathName().toStdString() })
            || !realtimeKitPollUntil([&] { return connect(); }))
        {
            problem = "the private system bus did not come up";
            return;
        }
        if (with == With::realtimeService)
        {
            std::vector<std::string> service { "/usr/libexec/rtkit-daemon", "--stderr", "--no-canary",
                                               "--no-limit-resources" };
            service.insert(service.end(), serviceOptions.begin(), serviceOptions.end());
            if (!start("polkitd", { "/usr/lib/polkit-1/polkitd", "--no-debug" })
                || !realtimeKitPollUntil([&] { return hasOwner("org.freedesktop.PolicyKit1"); })
                || !start("rtkit", service)
                || !realtimeKitPollUntil([&] { return hasOwner("org.freedesktop.RealtimeKit1"); }))
            {
                problem = "the real-time service did not come up: "
                          + folder.getChildFile("polkitd.log").loadFileAsString().toStdString() + " / "
                          + folder.getChildFile("rtkit.log").loadFileAsString().toStdString();
                return;
            }
        }
        ready = true;
    }

    ~RealtimeSystemBus()
    {
        if (connection != nullptr)
        {
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it)
        {
            kill(*it, SIGKILL);
            waitpid(*it, nullptr, 0);
        }
        setenv("DBUS_SYSTEM_BUS_ADDRESS", previousAddress.toRawUTF8(), 1);
        // (The bus's socket is neither a file nor a folder to the framework.)
        if (folder != juce::File())
            std::filesystem::remove_all(folder.getFullPathName().toStdString());
    }

    /** A connection of the test's own that takes name and never answers what is sent to it. */
    bool ownWithoutAnswering(const char* name)
    {
        return connection != nullptr
               && dbus_bus_request_name(connection, name, DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr)
                      == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    }

    bool ready = false;
    std::string problem;
    juce::File folder;
    juce::String address;

private:
    bool start(const std::string& name, const std::vector<std::string>& arguments)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const auto log = folder.getChildFile(juce::String(name) + ".log").getFullPathName().toStdString();
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0)
            return false;
        children.push_back(pid);
        return true;
    }

    bool connect()
    {
        if (connection != nullptr)
            return true;
        connection = dbus_connection_open_private(address.toRawUTF8(), nullptr);
        if (connection == nullptr)
            return false;
        dbus_connection_set_exit_on_disconnect(connection, false);
        if (dbus_bus_register(connection, nullptr))
            return true;
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        connection = nullptr;
        return false;
    }

    bool hasOwner(const char* name) { return dbus_bus_name_has_owner(connection, name, nullptr); }

    std::vector<pid_t> children;
    DBusConnection* connection = nullptr;
    juce::String previousAddress;
};

struct RealtimeKitScheduling
{
    int policy = -1, priority = -1;
    bool resetOnFork = false;
};

RealtimeKitScheduling realtimeKitSchedulingOf(pid_t threadId)
{
    RealtimeKitScheduling s;
    const int policy = sched_getscheduler(threadId);
    sched_param param {};
    if (policy >= 0 && sched_getparam(threadId, &param) == 0)
        s = { policy & ~SCHED_RESET_ON_FORK, param.sched_priority, (policy & SCHED_RESET_ON_FORK) != 0 };
    return s;
}

// A thread that waits until told to end, for the service to act on by its id.
struct RealtimeKitWaitingThread
{
    RealtimeKitWaitingThread()
        : thread([this] {
              id.store((pid_t) syscall(SYS_gettid));
              while (!stop.load())
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }),
          joiner(thread, [this] { stop = true; })
    {
        while (id.load() == 0)
            std::this_thread::yield();
    }
    std::atomic<pid_t> id { 0 };
    std::atomic<bool> stop { false };
    std::thread thread;
    tarvelion::test::ThreadJoiner joiner;
};

// The limits the process had, put back at the end (the service's request lowers the real-time CPU
// time limit; a test lowers the real-time priority limit).
struct RealtimeKitSavedLimits
{
    RealtimeKitSavedLimits()
    {
        getrlimit(RLIMIT_RTTIME, &rttime);
        getrlimit(RLIMIT_RTPRIO, &rtprio);
    }
    ~RealtimeKitSavedLimits()
    {
        setrlimit(RLIMIT_RTTIME, &rttime);
        setrlimit(RLIMIT_RTPRIO, &rtprio);
    }
    rlimit rttime {}, rtprio {};
};

// The broker's log lines, written from the threads that ask and read by the test.
struct RealtimeKitLog
{
    std::function<void(const juce::String&)> sink()
    {
        return [this](const juce::String& line) {
            const std::lock_guard<std::mutex> guard(lock);
            lines.add(line);
        };
    }
    juce::StringArray get()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return lines;
    }
    juce::String text() { return get().joinIntoString("\n"); }

    std::mutex lock;
    juce::StringArray lines;
};

// The calling thread gives up the right to change scheduling, as a desktop user has none; the
// threads it then starts inherit that. The process's real-time priority limit goes to 0.
bool realtimeKitDropRight()
{
    rlimit rtprio {};
    getrlimit(RLIMIT_RTPRIO, &rtprio);
    rtprio.rlim_cur = 0;
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] {};
    if (setrlimit(RLIMIT_RTPRIO, &rtprio) != 0 || syscall(SYS_capget, &header, data) != 0)
        return false;
    data[CAP_TO_INDEX(CAP_SYS_NICE)].effective &= ~CAP_TO_MASK(CAP_SYS_NICE);
    return syscall(SYS_capset, &header, data) == 0 && !RealtimeKit::mayTakeRealtimeItself();
}

#define REALTIME_SERVICE_OR_SKIP()                                                                                     \
    if (geteuid() != 0 || !juce::File("/usr/libexec/rtkit-daemon").existsAsFile()                                      \
        || !juce::File("/usr/lib/polkit-1/polkitd").existsAsFile())                                                    \
        GTEST_SKIP() << "the real-time service runs as root from Debian's rtkit and polkitd packages";

// The service hands the thread real-time scheduling (its own policy, with the reset-on-fork flag it
// always sets, so the thread is its doing) at the priority asked, lowered to its maximum, and the
// process's real-time CPU time limit is at most the service's.
TEST(RealtimeKit, AThreadRunsRealTimeAtTheGrantedPriorityWithinTheServicesLimits)
{
    REALTIME_SERVICE_OR_SKIP()
    RealtimeSystemBus bus(RealtimeSystemBus::With::realtimeService,
                          { "--max-realtime-priority=15", "--rttime-usec-max=150000" });
    ASSERT_TRUE(bus.ready) << bus.problem;
    const RealtimeKitSavedLimits saved;
    RealtimeKitWaitingThread thread;
    ASSERT_EQ(realtimeKitSchedulingOf(thread.id).policy, SCHED_OTHER);

    RealtimeKit service;
    ASSERT_TRUE(service.isAvailable()) << service.getProblem();
    EXPECT_EQ(service.getMaxRealtimePriority(), 15);
    EXPECT_EQ(service.getRealtimeTimeLimitMicroseconds(), 150000);
    const auto outcome = service.makeThreadRealtime(thread.id, 18);
    EXPECT_TRUE(outcome.granted) << outcome.problem;
    EXPECT_EQ(outcome.policy, SCHED_RR);
    EXPECT_EQ(outcome.priority, 15);

    const auto now = realtimeKitSchedulingOf(thread.id);
    EXPECT_EQ(now.policy, SCHED_RR);
    EXPECT_EQ(now.priority, 15);
    EXPECT_TRUE(now.resetOnFork);
    int policy = -1;
    sched_param param {};
    ASSERT_EQ(pthread_getschedparam(thread.thread.native_handle(), &policy, &param), 0);
    EXPECT_EQ(policy & ~SCHED_RESET_ON_FORK, SCHED_RR);
    EXPECT_EQ(param.sched_priority, 15);
    rlimit limit {};
    getrlimit(RLIMIT_RTTIME, &limit);
    EXPECT_LE(limit.rlim_cur, 150000u);
    EXPECT_LE(limit.rlim_max, 150000u);
}

// Without the service on the bus, without a bus, or with a service that never answers, the request
// returns within its timeout, says why, and the thread keeps the normal policy.
TEST(RealtimeKit, RefusesPromptlyWithoutAServiceThatAnswers)
{
    enum class Case
    {
        noBus,
        noService,
        silentService
    };
    const std::vector<std::tuple<Case, const char*>> cases { { Case::noBus, "no system bus" },
                                                             { Case::noService, "no real-time service" },
                                                             { Case::silentService, "refused" } };
    for (const auto& [which, expected] : cases)
    {
        RealtimeSystemBus bus(RealtimeSystemBus::With::nothing);
        ASSERT_TRUE(bus.ready) << bus.problem;
        if (which == Case::noBus)
            setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + bus.folder.getFullPathName() + "/none").toRawUTF8(), 1);
        if (which == Case::silentService)
            ASSERT_TRUE(bus.ownWithoutAnswering("org.freedesktop.RealtimeKit1"));
        const RealtimeKitSavedLimits saved;
        RealtimeKitWaitingThread thread;

        const auto start = Clock::now();
        RealtimeKit service(300);
        const auto outcome = service.makeThreadRealtime(thread.id, 10);
        const auto took = Clock::now() - start;

        EXPECT_FALSE(service.isAvailable()) << expected;
        EXPECT_FALSE(outcome.granted) << expected;
        EXPECT_TRUE(outcome.problem.contains(expected)) << outcome.problem << " / " << expected;
        // A few timeouts at most, never libdbus's default 25 seconds.
        EXPECT_LT(took, std::chrono::seconds(5)) << expected;
        EXPECT_EQ(realtimeKitSchedulingOf(thread.id).policy, SCHED_OTHER) << expected;
    }
}

// Where the process may not take real-time itself, the audio thread asks through the broker at its
// first block and runs real-time; then the pool's workers, refused by the system, ask in turn and run
// one priority below it. One line tells what was granted.
TEST(RealtimeBroker, TheAudioThreadAndItsWorkersRunRealTimeThroughTheService)
{
    REALTIME_SERVICE_OR_SKIP()
    RealtimeSystemBus bus(RealtimeSystemBus::With::realtimeService);
    ASSERT_TRUE(bus.ready) << bus.problem;
    const RealtimeKitSavedLimits saved;
    RealtimeKitLog log;
    RealtimeBroker broker(log.sink());

    std::atomic<bool> rightDropped { false }, asked { false }, allRealtime { false };
    std::vector<RealtimeKitScheduling> seen(3);
    pid_t callerId = 0;
    std::thread caller([&] {
        callerId = (pid_t) syscall(SYS_gettid);
        if (!(rightDropped = realtimeKitDropRight()))
            return;
        realtime::AudioWorkerPool pool(2, "RtkitTest");
        asked = broker.askForAudioThread(20);
        // Blocks as a device runs them, until the caller and both workers run real-time.
        auto job = [&](int, int participant) {
            seen[(size_t) participant] = realtimeKitSchedulingOf((pid_t) syscall(SYS_gettid));
            std::this_thread::sleep_for(std::chrono::microseconds(200)); // each participant takes a job
        };
        allRealtime = asked && realtimeKitPollUntil([&] {
                          pool.run(3, job);
                          return seen[0].policy == SCHED_RR && seen[1].policy == SCHED_RR && seen[2].policy == SCHED_RR;
                      });
        // The workers stay until the broker has said what it granted them: it reads a thread's
        // policy and name after the service's answer, which on a loaded machine comes late.
        realtimeKitPollUntil([&] {
            const auto text = log.text();
            return text.contains("RtkitTest1 (") && text.contains("RtkitTest2 (");
        });
    });
    tarvelion::test::ThreadJoiner joiner(caller);
    caller.join();
    ASSERT_TRUE(rightDropped);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(allRealtime);
    EXPECT_EQ(seen[0].priority, 20);
    EXPECT_EQ(seen[1].priority, 19);
    EXPECT_EQ(seen[2].priority, 19);

    ASSERT_TRUE(realtimeKitPollUntil([&] { return log.text().contains("RtkitTest2"); }))
        << log.text() << "\n"
        << bus.folder.getChildFile("rtkit.log").loadFileAsString();
    const auto text = log.text();
    EXPECT_TRUE(text.contains("the audio thread (" + juce::String(callerId) + ") SCHED_RR 20")) << text;
    EXPECT_TRUE(text.contains("RtkitTest1 (")) << text;
    EXPECT_TRUE(text.contains("SCHED_RR 19")) << text;
    EXPECT_FALSE(text.contains("normal policy")) << text;
}

// Without a bus the audio thread's request ends in one line saying so, and it keeps the normal
// policy; a process that may take real-time itself asks nothing.
TEST(RealtimeBroker, WithoutABusTheThreadsKeepTheNormalPolicyAndTheLogSaysWhy)
{
    const auto previous = juce::SystemStats::getEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS", {});
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=/tmp/no-bus-" + juce::String(getpid())).toRawUTF8(), 1);
    const RealtimeKitSavedLimits saved;
    RealtimeKitLog log;
    {
        RealtimeBroker broker(log.sink());
        const bool mayItself = RealtimeKit::mayTakeRealtimeItself();
        std::atomic<bool> askedWithRight { true }, askedWithout { false }, dropped { false }, sliced { false };
        std::atomic<uint64_t> sliceAfterAsking { 0 };
        std::thread caller([&] {
            askedWithRight = broker.askForAudioThread(20);
            // Meanwhile, at the normal policy, the audio thread runs with the short slice.
            sliceAfterAsking = realtime::sliceOfThisThread();
            sliced = realtime::takeShortSlice();
            if ((dropped = realtimeKitDropRight()))
                askedWithout = broker.askForAudioThread(20);
        });
        tarvelion::test::ThreadJoiner joiner(caller);
        caller.join();
        EXPECT_EQ(askedWithRight.load(), !mayItself);
        if (sliced)
            EXPECT_EQ(sliceAfterAsking.load(), realtime::shortSliceNanoseconds);
        ASSERT_TRUE(dropped);
        EXPECT_TRUE(askedWithout);
        EXPECT_TRUE(realtimeKitPollUntil([&] { return !log.get().isEmpty(); }));
    }
    setenv("DBUS_SYSTEM_BUS_ADDRESS", previous.toRawUTF8(), 1);
    const auto lines = log.get();
    ASSERT_EQ(lines.size(), 1) << lines.joinIntoString("\n");
    EXPECT_TRUE(lines[0].contains("and the column threads run at the normal policy: no system bus")) << lines[0];
}
} // namespace
} // namespace platform
