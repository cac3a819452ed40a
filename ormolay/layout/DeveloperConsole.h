#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <vector>

namespace ormolay
{
/** The developer console's lines: what the skin engine reports about the skin it reads (unknown
    style properties and classes, missing documents, unknown colour definitions). Any thread may
    log; lines are kept in call order. The console's window shows them. */
class DeveloperConsole
{
public:
    /** 0 white (plain), 1 light blue, 2 light green, 3 orange (a default was used), 4 red (an error). */
    struct Line
    {
        juce::String text;
        int level = 0;
    };

    /** The process-wide console, made on first use. Any thread. */
    static DeveloperConsole& getInstance();
    /** Ends the console (the layout manager's destruction, the test run's end). */
    static void deleteInstance();

    ~DeveloperConsole();

    /** Appends one line; the level is kept within 0 to 4. */
    void log(const juce::String& text, int level);
    /** Whether an error line should bring the console's window up. */
    void setShowOnLog(bool shouldShow);
    bool isShownOnLog() const;

    std::vector<Line> getLines() const;
    /** The lines whose text starts with the prefix. */
    std::vector<Line> getLinesStartingWith(const juce::String& prefix) const;
    void clear();

private:
    DeveloperConsole() = default;

    mutable std::mutex lock;
    std::vector<Line> lines;
    bool showOnLog = false;
};
} // namespace ormolay
