/*
 * Answers questions about the operating system from a policy value, built afresh for the running
 * system at each request unless an override is stored. getOsPolicy and setOsPolicy guard that
 * override with one mutex, and callers get a copy, so a later change does not reach a policy
 * already handed out.
 */
#include "platform/os/OsPolicy.h"

#include <mutex>

namespace platform
{
namespace
{
std::mutex& osPolicyLock()
{
    static std::mutex lock;
    return lock;
}

// Touch only while holding osPolicyLock.
std::optional<OsPolicy>& osPolicyOverride()
{
    static std::optional<OsPolicy> policy;
    return policy;
}
} // namespace

bool OsPolicy::isOsConditionTrue(const juce::String& condition) const
{
    if (macOsMinorVersion < 0 || !condition.contains("osx"))
        return false;
    const auto rest = condition.fromFirstOccurrenceOf("osx", false, true);
    // The text ends in "osx"; anything before it, as in "notosx", makes the condition fail.
    if (rest.isEmpty())
        return condition == "osx";
    static const char* const versions[] = { "10.5", "10.6", "10.7", "10.8", "10.9" };
    // Index i stands for minor version 5 + i: "osx10.7" matches at i = 2, so it fails on 10.6 and
    // holds on 10.9.
    for (int i = 0; i < 5; ++i)
        if (rest == versions[i])
            return macOsMinorVersion >= 5 + i;
    return true;
}

OsPolicy OsPolicy::runningSystem()
{
    OsPolicy policy;
    policy.operatingSystem = "linux";
    policy.fontPlatformNames.add("linux");
    policy.fontPlatformNames.addIfNotAlreadyThere(juce::SystemStats::getOperatingSystemName());
    return policy;
}

OsPolicy OsPolicy::macOs(int minorVersion)
{
    OsPolicy policy;
    policy.operatingSystem = "osx";
    policy.fontPlatformNames.add("Mac OSX 10." + juce::String(minorVersion));
    policy.fontPlatformNames.add("macos");
    policy.macOsMinorVersion = minorVersion;
    return policy;
}

OsPolicy getOsPolicy()
{
    const std::lock_guard<std::mutex> guard(osPolicyLock());
    if (osPolicyOverride())
        return *osPolicyOverride();
    return OsPolicy::runningSystem();
}

void setOsPolicy(std::optional<OsPolicy> policy)
{
    const std::lock_guard<std::mutex> guard(osPolicyLock());
    osPolicyOverride() = std::move(policy);
}
} // namespace platform
