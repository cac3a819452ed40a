#pragma once

#include <juce_core/juce_core.h>

namespace program
{
/** What the deployment supplies instead of the program: the hosts of the online services, the web
    pages and the client credentials. Read once from KEY=value lines ("#" starts a comment line);
    keys ignore letter case, a later line of a key replaces an earlier one. The file lies with the
    user's data (deployment.conf in the data folder) or is named by TARVELION_DEPLOYMENT. It holds
    secrets, so a file that the group or others may read is not used. */
class DeploymentConfiguration
{
public:
    /** The name of the environment variable that names the file instead of the data folder's. */
    static constexpr const char* environmentVariable = "TARVELION_DEPLOYMENT";
    static constexpr const char* fileName = "deployment.conf";

    /** No values: every getter answers empty. */
    DeploymentConfiguration() = default;

    /** The file the environment variable names, or deployment.conf in the data folder. */
    static DeploymentConfiguration load(const juce::File& dataFolder);
    /** The file named (when not empty; relative to the working folder), or deployment.conf in the
        data folder. A named file that is missing is logged. */
    static DeploymentConfiguration load(const juce::File& dataFolder, const juce::String& namedFile);
    /** The file's values; none when it is missing, unreadable or readable by group or others
        (that one with a log line). */
    static DeploymentConfiguration readFile(const juce::File& file);
    /** The values of KEY=value lines; lines without "=" or without a key are skipped. */
    static DeploymentConfiguration parse(const juce::String& text);

    /** The value of the key (any letter case), trimmed; empty when absent. */
    juce::String get(const juce::String& key) const;
    /** The path on the host the key names (https unless the host says otherwise); an empty URL
        when the key is absent or empty. */
    juce::URL getServerURL(const juce::String& hostKey, const juce::String& path) const;
    /** The host of the key's value, as getHostOf reads it from the server URL; empty when absent. */
    juce::String getHostName(const juce::String& hostKey) const;
    /** The host of a URL text in lower case, without port ("updates.example.com" of
        "https://Updates.example.com:8443/x"); empty without "://" or when the address carries user
        information ("https://good.example@other.example/"), which would hide the real host. */
    static juce::String getHostOf(const juce::String& urlText);

    const juce::StringPairArray& getValues() const noexcept { return values; }
    bool isEmpty() const noexcept { return values.size() == 0; }

private:
    juce::StringPairArray values { true };
};
} // namespace program
