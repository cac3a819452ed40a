/*
 * Turns a thread real-time by way of a D-Bus service and judges the result by what the kernel then
 * reports. The constructor opens the connection, registers on the bus and reads three limits;
 * available becomes true only if all of that works, otherwise problem keeps the reason.
 * makeThreadRealtime depends on those limits: it fits the process's CPU time limit and the
 * priority to them, sends the request and reads the thread's policy back. mayTakeRealtimeItself
 * stands apart and needs no connection.
 */
#include "platform/realtime/RealtimeKit.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <cstdlib>

#if JUCE_LINUX
#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace platform
{
namespace
{
constexpr const char* realtimeKitService = "org.freedesktop.RealtimeKit1";
constexpr const char* realtimeKitPath = "/org/freedesktop/RealtimeKit1";
constexpr const char* realtimeKitDefaultBus = "unix:path=/var/run/dbus/system_bus_socket";
// The most the service's CPU time limit may be read as (a minute): a larger answer is not used.
constexpr juce::int64 realtimeKitLongestLimitUs = 60'000'000;

// The text belongs to the error, so this copy must be made before dbus_error_free.
juce::String realtimeKitErrorText(const DBusError& error)
{
    return juce::String::fromUTF8(error.message != nullptr ? error.message : error.name);
}
} // namespace

// One private connection to the system bus, registered by hand so that the bus's greeting waits no
// longer than the timeout (libdbus's own registration waits its default of 25 seconds).
class RealtimeKit::Connection
{
public:
    Connection(int timeout, juce::String& problem) : timeoutMs(timeout)
    {
        const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        if (address == nullptr || *address == 0)
            address = realtimeKitDefaultBus;
        DBusError error;
        dbus_error_init(&error);
        // Private, so no other libdbus user in the process shares this connection and closing it
        // here disturbs nobody.
        bus = dbus_connection_open_private(address, &error);
        if (bus == nullptr)
        {
            problem = "no system bus (" + realtimeKitErrorText(error) + ")";
            dbus_error_free(&error);
            return;
        }
        // Keeps libdbus from ending the whole process if the bus drops the connection.
        dbus_connection_set_exit_on_disconnect(bus, false);
        auto* hello = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
        auto* reply =
            hello != nullptr ? dbus_connection_send_with_reply_and_block(bus, hello, timeoutMs, &error) : nullptr;
        // Points into reply once the arguments are read, so the name has to be handed over before
        // reply is released.
        const char* name = nullptr;
        if (reply != nullptr && dbus_message_get_args(reply, &error, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)
            && name != nullptr)
            registered = dbus_bus_set_unique_name(bus, name);
        if (!registered)
            problem = "the system bus did not answer ("
                      + (dbus_error_is_set(&error) ? realtimeKitErrorText(error) : juce::String("no name")) + ")";
        if (reply != nullptr)
            dbus_message_unref(reply);
        if (hello != nullptr)
            dbus_message_unref(hello);
        dbus_error_free(&error);
    }

    // libdbus requires a private connection to be closed before its last reference goes. bus is
    // null when opening failed.
    ~Connection()
    {
        if (bus == nullptr)
            return;
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    }

    // An open socket is not enough: this is true only once the bus has answered Hello with a name
    // and the name was set.
    bool isOpen() const noexcept { return registered; }

    /** Sends message (consumed) and waits for the reply, within the timeout: the reply, or null with
        problem set. */
    DBusMessage* call(DBusMessage* message, juce::String& problem)
    {
        // Tested here so that callers may pass on the result of building a message unchecked.
        if (message == nullptr)
        {
            problem = "out of memory";
            return nullptr;
        }
        DBusError error;
        dbus_error_init(&error);
        auto* reply = dbus_connection_send_with_reply_and_block(bus, message, timeoutMs, &error);
        dbus_message_unref(message);
        // libdbus turns an error reply into null with error set, so a refusal by the service
        // arrives here just as a timeout does.
        if (reply == nullptr)
        {
            const bool noService = dbus_error_has_name(&error, DBUS_ERROR_SERVICE_UNKNOWN)
                                   || dbus_error_has_name(&error, DBUS_ERROR_NAME_HAS_NO_OWNER);
            problem = (noService ? "no real-time service on the system bus (" : "the real-time service refused (")
                      + realtimeKitErrorText(error) + ")";
        }
        dbus_error_free(&error);
        return reply;
    }

    /** One of the service's integer properties, or false with problem set. */
    bool readProperty(const char* property, juce::int64& value, juce::String& problem)
    {
        auto* message =
            dbus_message_new_method_call(realtimeKitService, realtimeKitPath, DBUS_INTERFACE_PROPERTIES, "Get");
        if (message != nullptr)
            dbus_message_append_args(message, DBUS_TYPE_STRING, &realtimeKitService, DBUS_TYPE_STRING, &property,
                                     DBUS_TYPE_INVALID);
        auto* reply = call(message, problem);
        if (reply == nullptr)
            return false;
        bool read = false;
        DBusMessageIter iter, variant;
        // The standard property call Get wraps its answer in a variant. Both integer widths are
        // accepted and widened into value, which stays untouched on failure.
        if (dbus_message_iter_init(reply, &iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT)
        {
            dbus_message_iter_recurse(&iter, &variant);
            const int type = dbus_message_iter_get_arg_type(&variant);
            if (type == DBUS_TYPE_INT32)
            {
                dbus_int32_t v = 0;
                dbus_message_iter_get_basic(&variant, &v);
                value = v;
                read = true;
            }
            else if (type == DBUS_TYPE_INT64)
            {
                dbus_int64_t v = 0;
                dbus_message_iter_get_basic(&variant, &v);
                value = v;
                read = true;
            }
        }
        if (!read)
            problem = juce::String("the real-time service's ") + property + " is not a number";
        dbus_message_unref(reply);
        return read;
    }

    // May be non-null while registered is false, so test isOpen, not this.
    DBusConnection* bus = nullptr;

private:
    const int timeoutMs;
    bool registered = false;
};

// At least 1 ms: 0 becomes 1, and so does -1, which libdbus would take as a request for its own
// default wait.
RealtimeKit::RealtimeKit(int timeout) : timeoutMs(std::max(timeout, 1))
{
#if JUCE_LINUX
    connection = std::make_unique<Connection>(timeoutMs, problem);
    if (!connection->isOpen())
        return;
    juce::int64 maxPriority = 0, limit = 0, nice = 0;
    // Stops at the first property that fails, so problem names that one and no further round trips
    // are spent on a service that does not answer.
    if (!connection->readProperty("MaxRealtimePriority", maxPriority, problem)
        || !connection->readProperty("RTTimeUSecMax", limit, problem)
        || !connection->readProperty("MinNiceLevel", nice, problem))
        return;
    if (maxPriority < sched_get_priority_min(SCHED_RR) || limit <= 0 || limit > realtimeKitLongestLimitUs)
    {
        problem = "the real-time service's limits are out of range (priority " + juce::String(maxPriority)
                  + ", CPU time " + juce::String(limit) + " us)";
        return;
    }
    // The check above leaves this at 1 or more, which the clamp in makeThreadRealtime needs for
    // its upper bound.
    maxRealtimePriority = (int) std::min<juce::int64>(maxPriority, sched_get_priority_max(SCHED_RR));
    rttimeUsecMax = limit;
    minNiceLevel = (int) std::clamp<juce::int64>(nice, -20, 19);
    // Set last: each earlier return leaves the limits at 0 and makes makeThreadRealtime answer
    // with problem.
    available = true;
#else
    problem = "no real-time service on this system";
#endif
}

// Defined here because the unique_ptr can only delete Connection where that class is complete.
RealtimeKit::~RealtimeKit() = default;

// The outcome combines two sources: the service's answer and the kernel's view of the thread
// afterwards. Either one alone can prevent granted.
RealtimeKit::Outcome RealtimeKit::makeThreadRealtime([[maybe_unused]] int threadId, [[maybe_unused]] int priority)
{
    Outcome outcome;
    if (!available)
    {
        outcome.problem = problem;
        return outcome;
    }
#if JUCE_LINUX
    // The service serves only processes whose real-time threads cannot run unchecked for longer
    // than it allows.
    rlimit limit {};
    // An unreadable limit is treated as unlimited, so the branch below still sets one.
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0)
        limit = { RLIM_INFINITY, RLIM_INFINITY };
    const auto most = (rlim_t) rttimeUsecMax;
    // With a service limit of 200000 us, an unlimited process gets 200000 for both values; one
    // with soft 50000 and hard 100000 gets 100000 for both. The hard limit is never raised, which
    // an unprivileged process could not do. The limit covers the whole process, and once both
    // values fit, later calls skip this step.
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > most || limit.rlim_cur != limit.rlim_max)
    {
        const rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? most : std::min(limit.rlim_max, most);
        const rlimit lowered { wanted, wanted };
        if (setrlimit(RLIMIT_RTTIME, &lowered) != 0)
        {
            outcome.problem = "the real-time CPU time limit could not be set";
            return outcome;
        }
    }
    const dbus_uint64_t process = (dbus_uint64_t) getpid(), thread = (dbus_uint64_t) threadId;
    // With a maximum of 20, a priority of 30 is asked as 20 and 0 as 1.
    const dbus_uint32_t asked = (dbus_uint32_t) std::clamp(priority, 1, maxRealtimePriority);
    auto* message = dbus_message_new_method_call(realtimeKitService, realtimeKitPath, realtimeKitService,
                                                 "MakeThreadRealtimeWithPID");
    if (message != nullptr)
        dbus_message_append_args(message, DBUS_TYPE_UINT64, &process, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32,
                                 &asked, DBUS_TYPE_INVALID);
    // Only the arrival of a reply counts, its content is not read; a failure leaves its text in
    // outcome.problem.
    if (auto* reply = connection->call(message, outcome.problem))
        dbus_message_unref(reply);
    // Read even after a refusal, so the outcome still tells how the thread runs. A negative result
    // means the policy could not be read.
    const int policy = sched_getscheduler((pid_t) threadId);
    sched_param param {};
    if (policy >= 0 && sched_getparam((pid_t) threadId, &param) == 0)
    {
        // The kernel reports the reset-on-fork flag within the policy number; left in, it would
        // make the comparisons with SCHED_RR and SCHED_FIFO below fail.
        outcome.policy = policy & ~SCHED_RESET_ON_FORK;
        outcome.priority = param.sched_priority;
    }
    // A thread that was already real-time does not count as granted when the request failed.
    outcome.granted = outcome.problem.isEmpty() && (outcome.policy == SCHED_RR || outcome.policy == SCHED_FIFO);
    if (outcome.problem.isEmpty() && policy < 0)
        outcome.problem = "the thread ended before its policy could be read";
    else if (outcome.problem.isEmpty() && !outcome.granted)
        outcome.problem = "the real-time service answered but the thread runs at the normal policy";
#endif
    return outcome;
}

// Makes at most two system calls and allocates nothing, which matters because RealtimeBroker calls
// it on the audio thread.
bool RealtimeKit::mayTakeRealtimeItself() noexcept
{
#if JUCE_LINUX
    rlimit limit {};
    if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur > 0)
        return true;
    // Process id 0 means the calling thread. Version 3 splits the capabilities over 32-bit words,
    // hence the array: CAP_SYS_NICE is number 23, so it is bit 23 of word 0.
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] {};
    // If the capabilities cannot be read, the thread counts as having no such right.
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    return (data[CAP_TO_INDEX(CAP_SYS_NICE)].effective & CAP_TO_MASK(CAP_SYS_NICE)) != 0;
#else
    return false;
#endif
}
} // namespace platform
