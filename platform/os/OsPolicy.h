#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace platform
{
/** What the skins may learn of the operating system: whether a style sheet's OS condition holds,
    which "platform" names a look-and-feel font entry may carry, and the name the skin scripts see.
    A value, copied out by getOsPolicy; the running system's unless a test swapped one in. */
struct OsPolicy
{
    /** The scripts' operating_system: "linux" here, "osx" for a macOS answer. */
    juce::String operatingSystem;
    /** Font entries whose "platform" equals one of these are taken. */
    juce::StringArray fontPlatformNames;
    /** The running macOS minor version (10.x); -1 on any other system, where no "osx" condition holds. */
    int macOsMinorVersion = -1;

    /** A condition text that contains "osx". On macOS: "osx" alone holds; "osx" followed by one of
        "10.5" ... "10.9" holds from that minor version on; any other rest holds. Elsewhere: never. */
    bool isOsConditionTrue(const juce::String& condition) const;

    /** This system's answer: "linux", the fonts of "linux" and of the framework's OS name. */
    static OsPolicy runningSystem();
    /** The answer of a macOS 10.minorVersion machine (for tests of the "osx" forms). */
    static OsPolicy macOs(int minorVersion);
};

/** The policy in force (a copy). Any thread. */
OsPolicy getOsPolicy();
/** Tests: replaces the answer; std::nullopt returns to the running system's. */
void setOsPolicy(std::optional<OsPolicy> policy);
} // namespace platform
