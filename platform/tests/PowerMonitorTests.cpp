/*
 * Checks that the power monitor turns sleep signals from the system bus into its two callbacks,
 * and that it stays usable with no bus. Each test points DBUS_SYSTEM_BUS_ADDRESS elsewhere before
 * it constructs a monitor and puts the old value back afterwards. Signals come from a separate
 * process, so the test pumps the message loop until a callback has counted.
 */
#include "platform/power/PowerMonitor.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace platform
{
namespace
{
// A private message bus standing in for the system bus: the monitor connects through
// DBUS_SYSTEM_BUS_ADDRESS, and dbus-send plays logind.
class PrivateSystemBus
{
public:
    PrivateSystemBus()
    {
        juce::ChildProcess daemon;
        if (daemon.start(
                juce::StringArray { "dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1" }))
        {
            // With --fork the started process ends once the daemon runs in the background, having
            // printed the address and then the pid. Fewer than two lines leave pid at 0, which the
            // test asserts on.
            const auto lines = juce::StringArray::fromLines(daemon.readAllProcessOutput().trim());
            if (lines.size() >= 2)
            {
                address = lines[0].trim();
                pid = lines[1].trim().getIntValue();
            }
        }
        previous = juce::SystemStats::getEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS", {});
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address.toRawUTF8(), 1);
    }

    ~PrivateSystemBus()
    {
        // With pid 0, kill would signal this process's whole group.
        if (pid > 0)
            kill(pid, SIGTERM);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", previous.toRawUTF8(), 1);
    }

    // True means only that dbus-send ended with 0 within 5 seconds; the monitor may not have seen
    // the signal yet, so callers pump the loop afterwards. The argument is true before sleep and
    // false on waking.
    bool sendPrepareForSleep(bool sleeping) const
    {
        juce::ChildProcess send;
        return send.start(juce::StringArray {
                   "dbus-send", "--bus=" + address, "--type=signal", "/org/freedesktop/login1",
                   "org.freedesktop.login1.Manager.PrepareForSleep", sleeping ? "boolean:true" : "boolean:false" })
               && send.waitForProcessToFinish(5000) && send.getExitCode() == 0;
    }

    juce::String address, previous;
    int pid = 0;
};

TEST(PowerMonitor, CallsSleepAndWakeFromTheBusOnTheMessageThread)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PrivateSystemBus bus;
    ASSERT_GT(bus.pid, 0);
    int wakes = 0, sleeps = 0;
    bool onMessageThread = false;
    PowerMonitor monitor(
        [&] {
            ++wakes;
            onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        },
        [&] { ++sleeps; });
    ASSERT_TRUE(monitor.isActive());

    ASSERT_TRUE(bus.sendPrepareForSleep(true));
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return sleeps == 1; }));
    ASSERT_TRUE(bus.sendPrepareForSleep(false));
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return wakes == 1; }));
    EXPECT_TRUE(onMessageThread);
    // The wake signal has the same name and differs only in its argument, so it must not count as
    // another sleep.
    EXPECT_EQ(sleeps, 1);
}

TEST(PowerMonitor, IsInactiveWithoutASystemBus)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto previous = juce::SystemStats::getEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS", {});
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=/tmp/no-bus-" + juce::String(getpid())).toRawUTF8(), 1);
    int wakes = 0;
    {
        PowerMonitor monitor([&] { ++wakes; });
        EXPECT_FALSE(monitor.isActive());
        monitor.systemWoke(); // what the bus would call still works
    }
    setenv("DBUS_SYSTEM_BUS_ADDRESS", previous.toRawUTF8(), 1);
    EXPECT_EQ(wakes, 1);
}
} // namespace
} // namespace platform
