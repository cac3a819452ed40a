/*
 * Limits how often refusals reach the failure log: refused decides and counts under the lock, then
 * writes after releasing it, so other threads need not wait for the log.
 */
#include "remote/RefusalLog.h"

#include "foundation/core/FailureLog.h"

namespace osc
{
RefusalLog::RefusalLog(const juce::String& what, Clock millisecondClock)
    : context(what),
      clock(millisecondClock ? std::move(millisecondClock) : [] { return juce::Time::getMillisecondCounter(); })
{
}

void RefusalLog::refused(const juce::String& reason)
{
    juce::String line;
    {
        std::lock_guard<std::mutex> hold(lock);
        const auto now = clock();
        // Unsigned subtraction survives the clock's wrap: from 4294967000 to 500 is 796 ms.
        if (written && now - lastLineMs < intervalMs)
        {
            ++unwritten;
            return;
        }
        line = reason;
        if (unwritten > 0)
            line << " (and " << unwritten << " more refused since the line before)";
        written = true;
        lastLineMs = now;
        unwritten = 0;
    }
    core::logFailure(context, juce::Result::fail(line));
}
} // namespace osc
