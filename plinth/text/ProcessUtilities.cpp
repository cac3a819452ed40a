#include "plinth/text/ProcessUtilities.h"

#include "platform/process/Processes.h"
#include "plinth/text/StringUtilities.h"

#include <unistd.h>

namespace plinth
{
bool isProcessRunning(const juce::File& executable)
{
    const auto name = executable.getFileName();
    if (name.isEmpty())
        return false;
    // Whole names only: a suffix test would let "foo" match a running "barfoo".
    return platform::listRunningExecutableNames().contains(name, false);
}

bool launchFile(const juce::File& file, const juce::String& parameters)
{
    if (!file.exists())
        return false;

    // The path and the parameters go to the program as separate arguments, never through a shell,
    // so characters such as ";" or "$" in a file name are only characters.
    const auto path = file.getFullPathName();
    juce::StringArray argv;
    if (!file.isDirectory() && ::access(path.toRawUTF8(), X_OK) == 0)
    {
        argv.add(path);
        juce::StringArray words;
        addQuotedTokens(words, parameters, true, false);
        words.removeEmptyStrings(false);
        argv.addArray(words);
    }
    else
    {
        // xdg-open takes exactly one file or URL; a document gets no parameters.
        argv.add("xdg-open");
        argv.add(path);
    }
    return platform::spawnDetached(argv);
}

bool isWebURL(const juce::URL& url)
{
    const auto text = url.toString(true);
    const auto scheme = url.getScheme();
    // "http:host" without the slashes is no web address; neither is one without a host.
    return (scheme.equalsIgnoreCase("http") || scheme.equalsIgnoreCase("https"))
           && text.substring(scheme.length()).startsWith("://") && url.getDomain().isNotEmpty();
}

bool launchURL(const juce::URL& url)
{
    if (!isWebURL(url))
        return false;
    // One argument, never through a shell: the characters of the address stay characters.
    return platform::spawnDetached({ "xdg-open", url.toString(true) });
}
} // namespace plinth
