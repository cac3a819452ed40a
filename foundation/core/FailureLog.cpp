/*
 * Keeps one process-wide file logger behind a mutex. setFailureLogFile swaps the logger, and
 * logFailure writes a masked line through it, then hands the result back unchanged.
 */
#include "foundation/core/FailureLog.h"

#include "foundation/core/Redaction.h"

#include <memory>
#include <mutex>

namespace core
{
namespace
{
constexpr juce::int64 keptBytes = 256 * 1024;

struct FailureLogState
{
    std::mutex lock;
    std::unique_ptr<juce::FileLogger> logger;
};

FailureLogState& state()
{
    // Made on the first call, with initialisation the language keeps thread-safe.
    static FailureLogState s;
    return s;
}
} // namespace

void setFailureLogFile(const juce::File& file)
{
    // Declared before the guard, so it outlives the lock: after the swap it holds the previous
    // logger, which is deleted once the mutex is free.
    std::unique_ptr<juce::FileLogger> fresh;
    if (file != juce::File())
    {
        file.getParentDirectory().createDirectory();
        fresh = std::make_unique<juce::FileLogger>(file, "Failures", keptBytes);
    }
    auto& s = state();
    const std::lock_guard<std::mutex> guard(s.lock);
    s.logger.swap(fresh);
}

juce::File getFailureLogFile()
{
    auto& s = state();
    const std::lock_guard<std::mutex> guard(s.lock);
    return s.logger != nullptr ? s.logger->getLogFile() : juce::File();
}

juce::Result logFailure(const juce::String& context, const juce::Result& result)
{
    // Success leaves before the mutex is touched.
    if (result.wasOk())
        return result;
    auto& s = state();
    const std::lock_guard<std::mutex> guard(s.lock);
    if (s.logger != nullptr)
        s.logger->logMessage(juce::Time::getCurrentTime().toISO8601(true) + " "
                             + redactCredentials(context + " - " + result.getErrorMessage()));
    return result;
}
} // namespace core
