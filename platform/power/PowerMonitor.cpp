/*
 * Turns logind's sleep signal into two callbacks. The Listener subscribes on a bus connection of
 * its own, and its thread reads messages and posts each matching one to the message thread, where
 * systemWillSleep or systemWoke calls the stored function. Posted notices reach the monitor
 * through a shared pointer cell that the Listener's destructor clears, so both destruction and the
 * notices belong on the message thread.
 */
#include "platform/power/PowerMonitor.h"

#include <juce_events/juce_events.h>

#include <dbus/dbus.h>

namespace platform
{
namespace
{
constexpr const char* powerSleepMatch =
    "type='signal',interface='org.freedesktop.login1.Manager',member='PrepareForSleep'";
} // namespace

// Reads the system bus on its own thread and posts each sleep or wake to the message thread.
class PowerMonitor::Listener : private juce::Thread
{
public:
    explicit Listener(PowerMonitor& monitor)
        : juce::Thread("PowerMonitor"), owner(std::make_shared<PowerMonitor*>(&monitor))
    {
        DBusError error;
        dbus_error_init(&error);
        // A private connection is not shared with other users of the library in this process, so
        // closeConnection may and must close it before dropping the reference.
        connection = dbus_bus_get_private(DBUS_BUS_SYSTEM, &error);
        if (connection != nullptr)
        {
            // By default libdbus ends the whole process when a bus connection is lost.
            dbus_connection_set_exit_on_disconnect(connection, false);
            dbus_bus_add_match(connection, powerSleepMatch, &error);
        }
        if (dbus_error_is_set(&error))
        {
            closeConnection();
            dbus_error_free(&error);
            return;
        }
        startThread();
    }

    ~Listener() override
    {
        *owner = nullptr; // posted notices that have not run yet are dropped
        // The thread uses connection, so it has to end before the connection is closed. It checks
        // for exit at least about every 100 ms while idle.
        stopThread(2000);
        closeConnection();
    }

    bool isActive() const { return connection != nullptr; }

private:
    void closeConnection()
    {
        if (connection == nullptr)
            return;
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        connection = nullptr;
    }

    void run() override
    {
        // Waits at most 100 ms for traffic, and returns false once the connection is lost, which
        // ends the thread.
        while (!threadShouldExit() && dbus_connection_read_write(connection, 100))
        {
            while (auto* message = dbus_connection_pop_message(connection))
            {
                dbus_bool_t sleeping = false;
                // The bus also sends messages of its own, such as the name given to this
                // connection, so each one is checked despite the match rule.
                if (dbus_message_is_signal(message, "org.freedesktop.login1.Manager", "PrepareForSleep")
                    && dbus_message_get_args(message, nullptr, DBUS_TYPE_BOOLEAN, &sleeping, DBUS_TYPE_INVALID))
                {
                    // Captures a copy of the shared pointer, so the cell can still be read after
                    // the Listener is gone.
                    juce::MessageManager::callAsync([target = owner, sleeping] {
                        if (auto* monitor = *target)
                            sleeping ? monitor->systemWillSleep() : monitor->systemWoke();
                    });
                }
                dbus_message_unref(message);
            }
        }
    }

    std::shared_ptr<PowerMonitor*> owner; // read and cleared on the message thread only
    DBusConnection* connection = nullptr;
};

PowerMonitor::PowerMonitor(std::function<void()> onWake, std::function<void()> onSleep)
    : wake(std::move(onWake)), sleep(std::move(onSleep)), listener(std::make_unique<Listener>(*this))
{
}

PowerMonitor::~PowerMonitor() { listener.reset(); }

bool PowerMonitor::isActive() const { return listener->isActive(); }

void PowerMonitor::systemWoke()
{
    // An empty std::function would throw when called.
    if (wake)
        wake();
}

void PowerMonitor::systemWillSleep()
{
    if (sleep)
        sleep();
}
} // namespace platform
