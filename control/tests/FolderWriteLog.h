#pragma once

#include "tests/MessageLoop.h"
#include "tests/XTools.h"

#include <juce_core/juce_core.h>

#include <string>

namespace control::test
{
/** Every file written and closed in a folder, as inotifywait reports it ("<seconds> <name>" a line),
    logged until the end of the object. The watcher reports in order: once a probe file written now
    shows in the log, every write before it shows too, so a test asks "was it written?" by a probe
    rather than by waiting a while. */
class FolderWriteLog
{
public:
    FolderWriteLog(const juce::File& watchedFolder, const juce::File& logFile) : folder(watchedFolder), log(logFile)
    {
        const auto command = "inotifywait -q -m -e close_write --format '%T %f' --timefmt '%s' "
                             + folder.getFullPathName().quoted('\'') + " > " + log.getFullPathName().quoted('\'')
                             + " 2>/dev/null & echo $!";
        watcher = juce::String(tarvelion::test::runAndRead(command.toStdString())).trim().getIntValue();
    }

    ~FolderWriteLog()
    {
        if (watcher > 0)
            tarvelion::test::runAndRead("kill " + std::to_string(watcher));
    }

    /** Writes a probe file (again every 100 ms, since the watch may not be set up at the first) and
        waits until the log shows it: the watch is up, and every earlier write is in the log. */
    bool settle()
    {
        const auto probe = folder.getChildFile(probeName);
        juce::uint32 lastWritten = 0;
        const bool seen = tarvelion::test::pumpUntil([&] {
            if (countLines(true) > probesSeen)
                return true;
            const auto now = juce::Time::getMillisecondCounter();
            if (lastWritten == 0 || now - lastWritten >= 100)
            {
                probe.appendText("x"); // written in place: the event names the probe itself
                lastWritten = now;
            }
            return false;
        });
        probesSeen = countLines(true);
        return seen;
    }

    /** How many writes the log holds besides the probes'. A document written through a temporary
        file shows under the temporary file's name. */
    int countWrites() const { return countLines(false); }

    juce::String text() const { return log.loadFileAsString(); }

    static constexpr const char* probeName = "write-log-probe";

private:
    int countLines(bool probes) const
    {
        int count = 0;
        for (const auto& line : juce::StringArray::fromLines(log.loadFileAsString().trim()))
            if (line.isNotEmpty() && (line.fromFirstOccurrenceOf(" ", false, false) == probeName) == probes)
                ++count;
        return count;
    }

    const juce::File folder, log;
    int watcher = 0;
    int probesSeen = 0;
};
} // namespace control::test
