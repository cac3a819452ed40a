#pragma once

// The X tools the window tests check with: xwininfo reads what the server holds, xdotool sends real
// pointer input. Both run without a shell on the test's $DISPLAY.

#include <juce_gui_basics/juce_gui_basics.h>

#include <regex>
#include <string>

namespace plinth::test
{
inline juce::String runXTool(const juce::StringArray& argv)
{
    juce::ChildProcess process;
    if (!process.start(argv))
        return {};
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish(5000);
    return output;
}

inline unsigned long xWindowOf(const juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer == nullptr
               ? 0ul
               : static_cast<unsigned long>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle()));
}

inline juce::String xId(unsigned long window)
{
    return "0x" + juce::String::toHexString(static_cast<juce::int64>(window));
}

/** "WxH+X+Y" of a window, its position taken from the root's corner. */
inline juce::String xGeometryOf(unsigned long window)
{
    const auto info = runXTool({ "xwininfo", "-id", xId(window) });
    const auto value = [&info](const char* label) {
        return info.fromFirstOccurrenceOf(label, false, false).upToFirstOccurrenceOf("\n", false, false).trim();
    };
    return value("Width:") + "x" + value("Height:") + "+" + value("Absolute upper-left X:") + "+"
           + value("Absolute upper-left Y:");
}

/** "Map State" of a window: IsViewable, IsUnMapped or IsUnviewable. */
inline juce::String xMapStateOf(unsigned long window)
{
    return runXTool({ "xwininfo", "-id", xId(window) })
        .fromFirstOccurrenceOf("Map State:", false, false)
        .upToFirstOccurrenceOf("\n", false, false)
        .trim();
}

/** The window's children as "<id> WxH+X+Y" (position in the window). */
inline juce::StringArray xChildrenOf(unsigned long window)
{
    juce::StringArray children;
    juce::StringArray lines;
    lines.addLines(runXTool({ "xwininfo", "-children", "-id", xId(window) }));
    static const std::regex child(R"(^\s+(0x[0-9a-f]+) .*\s(\d+x\d+\+-?\d+\+-?\d+)\s)");
    for (const auto& line : lines)
    {
        std::smatch m;
        const std::string text = line.toStdString();
        if (std::regex_search(text, m, child))
            children.add(juce::String(m[1].str()) + " " + juce::String(m[2].str()));
    }
    return children;
}

inline void xdotool(const juce::StringArray& arguments)
{
    juce::StringArray argv { "xdotool" };
    argv.addArray(arguments);
    runXTool(argv);
}
} // namespace plinth::test
