#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace platform
{
/** Follows the system's sleep and wake: logind's PrepareForSleep signal on the system bus. The
    callbacks run on the message thread (sleep with true before the system sleeps, wake after it
    has powered on). Without a system bus the monitor is inactive and calls nothing. Sleep is
    never held back: the monitor takes no inhibitor. */
class PowerMonitor
{
public:
    PowerMonitor(std::function<void()> onWake, std::function<void()> onSleep = {});
    /** Stops listening; no callback runs after it returns. */
    ~PowerMonitor();

    /** True while the monitor listens on the system bus. */
    bool isActive() const;

    /** What the system's notices call (also used by tests). Message thread. */
    void systemWoke();
    void systemWillSleep();

private:
    class Listener;
    std::function<void()> wake, sleep;
    std::unique_ptr<Listener> listener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PowerMonitor)
};
} // namespace platform
