#include "ormolay/layout/DeveloperConsole.h"

#include "foundation/realtime/SharedInstance.h"

namespace ormolay
{
using DeveloperConsoleHolder = realtime::SharedInstance<DeveloperConsole>;

DeveloperConsole& DeveloperConsole::getInstance()
{
    return *DeveloperConsoleHolder::get([] { return new DeveloperConsole(); });
}

void DeveloperConsole::deleteInstance() { DeveloperConsoleHolder::end(); }

DeveloperConsole::~DeveloperConsole() { DeveloperConsoleHolder::forget(this); }

void DeveloperConsole::log(const juce::String& text, int level)
{
    const std::lock_guard<std::mutex> guard(lock);
    lines.push_back({ text, juce::jlimit(0, 4, level) });
}

void DeveloperConsole::setShowOnLog(bool shouldShow)
{
    const std::lock_guard<std::mutex> guard(lock);
    showOnLog = shouldShow;
}

bool DeveloperConsole::isShownOnLog() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return showOnLog;
}

std::vector<DeveloperConsole::Line> DeveloperConsole::getLines() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return lines;
}

std::vector<DeveloperConsole::Line> DeveloperConsole::getLinesStartingWith(const juce::String& prefix) const
{
    const std::lock_guard<std::mutex> guard(lock);
    std::vector<Line> found;
    for (const auto& line : lines)
        if (line.text.startsWith(prefix))
            found.push_back(line);
    return found;
}

void DeveloperConsole::clear()
{
    const std::lock_guard<std::mutex> guard(lock);
    lines.clear();
}
} // namespace ormolay
