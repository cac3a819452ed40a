#include "samples/ImportContext.h"

#include <mutex>

namespace tarvelion_engine
{
namespace
{
std::mutex& importProgressLock()
{
    static std::mutex lock;
    return lock;
}

ImportContext::ProgressHandler& importProgressHandler()
{
    static ImportContext::ProgressHandler handler;
    return handler;
}
} // namespace

void ImportContext::addFailedFile(const juce::String& path, const juce::String& reason)
{
    failedFiles.addIfNotAlreadyThere(path);
    if (reason.isNotEmpty())
        failureReasons.set(path, reason);
}

void ImportContext::setProgressText(const juce::String& text) const
{
    ProgressHandler handler;
    {
        const std::lock_guard<std::mutex> guard(importProgressLock());
        handler = importProgressHandler();
    }
    if (handler)
        handler(text);
}

void ImportContext::setProgressHandler(ProgressHandler handler)
{
    const std::lock_guard<std::mutex> guard(importProgressLock());
    importProgressHandler() = std::move(handler);
}
} // namespace tarvelion_engine
