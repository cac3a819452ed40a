#pragma once

// For tests of failure reasons: the failure log goes to a scratch file of this object's for its
// life, and is switched off again afterwards. The folder's name is the process id and a random part:
// isolated runs in process namespaces of their own share /tmp, and there ids repeat.

#include "foundation/core/FailureLog.h"

#include <juce_core/juce_core.h>
#include <unistd.h>

namespace tarvelion::test
{
class ScopedFailureLog
{
public:
    ScopedFailureLog()
    {
        folder.deleteRecursively();
        core::setFailureLogFile(file);
    }
    ~ScopedFailureLog()
    {
        core::setFailureLogFile({});
        folder.deleteRecursively();
    }
    ScopedFailureLog(const ScopedFailureLog&) = delete;
    ScopedFailureLog& operator=(const ScopedFailureLog&) = delete;

    /** The failure lines written so far (the logger's banner left out). */
    juce::StringArray lines() const
    {
        juce::StringArray all, failures;
        all.addLines(file.loadFileAsString());
        for (const auto& line : all)
            if (line.contains(" - "))
                failures.add(line);
        return failures;
    }
    /** Everything in the file, banner included. */
    juce::String text() const { return file.loadFileAsString(); }

    const juce::File folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory)
            .getChildFile("tarvelion-failure-log-" + juce::String(::getpid()) + "-"
                          + juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()));
    const juce::File file = folder.getChildFile("failures.log");
};
} // namespace tarvelion::test
