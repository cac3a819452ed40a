#include "app/program/DeploymentConfiguration.h"

#include "plinth/net/Download.h"

#include <sys/stat.h>

#include <cstdlib>

namespace program
{
DeploymentConfiguration DeploymentConfiguration::load(const juce::File& dataFolder)
{
    const char* named = std::getenv(environmentVariable);
    return load(dataFolder, named != nullptr ? juce::String::fromUTF8(named) : juce::String());
}

DeploymentConfiguration DeploymentConfiguration::load(const juce::File& dataFolder, const juce::String& namedFile)
{
    if (namedFile.isNotEmpty())
    {
        // A relative name is taken from the folder the program was started in.
        const auto file = juce::File::isAbsolutePath(namedFile)
                              ? juce::File(namedFile)
                              : juce::File::getCurrentWorkingDirectory().getChildFile(namedFile);
        if (!file.existsAsFile())
        {
            juce::Logger::writeToLog("Deployment: " + file.getFullPathName()
                                     + " does not exist; no deployment values are used");
            return {};
        }
        return readFile(file);
    }
    return readFile(dataFolder.getChildFile(fileName));
}

DeploymentConfiguration DeploymentConfiguration::readFile(const juce::File& file)
{
    struct stat status
    {
    };
    if (::stat(file.getFullPathName().toRawUTF8(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    // The file holds client secrets: one that others can read has already leaked them, and one
    // that others could have written is not to be trusted with the program's hosts either.
    if ((status.st_mode & (S_IRGRP | S_IROTH | S_IWGRP | S_IWOTH)) != 0)
    {
        juce::Logger::writeToLog("Deployment: " + file.getFullPathName()
                                 + " is ignored, as other users may read or change it (chmod 600 makes it usable)");
        return {};
    }
    juce::String text;
    if (juce::FileInputStream stream(file); stream.openedOk())
        text = stream.readEntireStreamAsString();
    else
    {
        juce::Logger::writeToLog("Deployment: " + file.getFullPathName() + " cannot be read");
        return {};
    }
    return parse(text);
}

DeploymentConfiguration DeploymentConfiguration::parse(const juce::String& text)
{
    DeploymentConfiguration configuration;
    juce::StringArray lines;
    lines.addLines(text);
    for (const auto& line : lines)
    {
        const auto trimmed = line.trim();
        if (trimmed.isEmpty() || trimmed.startsWithChar('#') || !trimmed.containsChar('='))
            continue;
        const auto key = trimmed.upToFirstOccurrenceOf("=", false, false).trim();
        if (key.isEmpty())
            continue;
        configuration.values.set(key, trimmed.fromFirstOccurrenceOf("=", false, false).trim());
    }
    return configuration;
}

juce::String DeploymentConfiguration::get(const juce::String& key) const { return values.getValue(key, {}); }

juce::URL DeploymentConfiguration::getServerURL(const juce::String& hostKey, const juce::String& path) const
{
    const auto host = get(hostKey);
    if (host.isEmpty())
        return {};
    return plinth::Download::makeServerURL(host, path);
}

juce::String DeploymentConfiguration::getHostName(const juce::String& hostKey) const
{
    const auto url = getServerURL(hostKey, "/");
    return url.isEmpty() ? juce::String() : getHostOf(url.toString(false));
}

juce::String DeploymentConfiguration::getHostOf(const juce::String& urlText)
{
    const int start = urlText.indexOf("://");
    if (start < 0)
        return {};
    auto authority = urlText.substring(start + 3);
    for (auto stop : { "/", "?", "#", "\\" })
        authority = authority.upToFirstOccurrenceOf(stop, false, false);
    if (authority.containsChar('@'))
        return {};
    if (authority.startsWithChar('['))
        return authority.upToFirstOccurrenceOf("]", true, false).toLowerCase();
    return authority.upToFirstOccurrenceOf(":", false, false).toLowerCase();
}
} // namespace program
