#pragma once

// For window tests that click, type and measure with the X tools (xdotool, xwininfo) and check
// files with xmllint or python3: windows at fixed places of a private display
// (tests/PrivateDisplay.h), and commands whose output the test reads. Commands inherit $DISPLAY.

#include "tests/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdio>
#include <string>

namespace tarvelion::test
{
/** Runs a shell command and hands back its standard output. */
inline std::string runAndRead(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        std::array<char, 512> buffer {};
        while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr)
            out += buffer.data();
        ::pclose(pipe);
    }
    return out;
}

/** The X window id of a component on the desktop, for xwininfo -id. */
inline std::string windowIdOf(juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return "0";
    const auto handle = reinterpret_cast<juce::pointer_sized_int>(peer->getNativeHandle());
    return "0x" + juce::String::toHexString(handle).toStdString();
}

/** Runs "xdotool <arguments>" and then the message loop, so that the events arrive. */
inline void xdotool(const std::string& arguments, int settleMs = 100)
{
    runAndRead("xdotool " + arguments);
    pump(settleMs);
}

/** A top-level window at (x, y) holding the component, which fills it. */
class DesktopWindow : public juce::Component
{
public:
    DesktopWindow(juce::Component& content, int x, int y, int width, int height)
    {
        addAndMakeVisible(content);
        setBounds(x, y, width, height);
        content.setBounds(getLocalBounds());
        addToDesktop(0);
        setVisible(true);
    }
    ~DesktopWindow() override { removeFromDesktop(); }

    /** Waits until the X server shows the window. */
    bool waitUntilMapped()
    {
        const std::string query = "xwininfo -id " + windowIdOf(*this);
        return pumpUntil([&query] { return runAndRead(query).find("IsViewable") != std::string::npos; });
    }
};
} // namespace tarvelion::test
