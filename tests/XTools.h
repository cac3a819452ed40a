#pragma once

// For window tests that click, type and measure with the X tools (xdotool, xwininfo) and check
// files with xmllint or python3: windows at fixed places of a private display
// (tests/PrivateDisplay.h), and commands whose output the test reads. Commands inherit $DISPLAY:
// runAndRead goes through the shell, runXTool starts the tool itself with the arguments as given.

#include "tests/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvelion::test
{
/** Polls done() until it holds or timeoutMs passed, without running a message loop: for what other
    processes show (their windows, files, exit). Between two looks it waits 50 ms, or as long as the
    last look took when that was longer: a look that takes a screenshot or runs a tool costs a core
    while it runs, and a test that looked back to back would take the cores its program needs to get
    there. Returns done()'s last answer. A wait that took long says so (tests/SlowWait.h). */
inline bool pollUntil(const std::function<bool()>& done, int timeoutMs, WAIT_SITE_ARGUMENTS)
{
    const WaitClock clock(timeoutMs, file, line);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end)
    {
        const auto lookStart = std::chrono::steady_clock::now();
        if (done())
            return true;
        const auto now = std::chrono::steady_clock::now();
        const std::chrono::steady_clock::duration pause =
            std::max<std::chrono::steady_clock::duration>(std::chrono::milliseconds(50), now - lookStart);
        std::this_thread::sleep_until(std::min(now + pause, end));
    }
    return done();
}

/** The text a shell command needs for the value as one word. */
inline std::string shellQuoted(const std::string& value)
{
    std::string quoted = "'";
    for (const char c : value)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

/** Runs a shell command and hands back its standard output, bytes as they came (a picture's raw
    pixels among them). */
inline std::string runAndRead(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        std::array<char, 65536> buffer {};
        for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
            out.append(buffer.data(), got);
        ::pclose(pipe);
    }
    return out;
}

/** Whether that X window is a program's main window: viewable, titled with the edition's name
    ("Tarvelion", "Sorrelcast") and wider than 600 pixels (the program's alerts carry the same title
    and are narrower). */
inline bool isMainWindowOf(const std::string& window, const std::string& edition)
{
    if (runAndRead("xdotool getwindowname " + window + " 2>/dev/null") != edition + "\n")
        return false;
    const auto info = runAndRead("xwininfo -id " + window + " 2>/dev/null");
    std::smatch width;
    return info.find("IsViewable") != std::string::npos
           && std::regex_search(info, width, std::regex("Width:\\s*(\\d+)")) && std::stoi(width[1]) > 600;
}

/** Runs a program with its arguments as given (no shell); its output, and its exit code in code (255
    when it did not start, 254 when it had not ended within timeoutMs). */
inline juce::String runProgram(const juce::StringArray& arguments, uint32_t& code, int timeoutMs = 60000,
                               WAIT_SITE_ARGUMENTS)
{
    const WaitClock clock(timeoutMs, file, line);
    juce::ChildProcess process;
    if (!process.start(arguments))
    {
        code = 255;
        return "could not start " + arguments[0];
    }
    const auto output = process.readAllProcessOutput();
    // The exit code is only known once the process has ended, which may be after its output closed.
    code = process.waitForProcessToFinish(timeoutMs) ? process.getExitCode() : 254;
    return output;
}

/** Runs an X tool without a shell and hands back its standard output. */
inline juce::String runXTool(const juce::StringArray& argv)
{
    juce::ChildProcess process;
    if (!process.start(argv))
        return {};
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish(5000);
    return output;
}

/** The X window of a component on the desktop; 0 when it has none. */
inline unsigned long xWindowOf(const juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer == nullptr
               ? 0ul
               : static_cast<unsigned long>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle()));
}

/** An X window id as xwininfo -id takes it. */
inline juce::String xId(unsigned long window)
{
    return "0x" + juce::String::toHexString(static_cast<juce::int64>(window));
}

/** The X window id of a component on the desktop, for xwininfo -id. */
inline std::string windowIdOf(juce::Component& component) { return xId(xWindowOf(component)).toStdString(); }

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

/** A shell command that writes a PNG of a window's place on the screen to its standard output, and
    nothing once the window is gone. It reads the root window, cropped: import given a window's id
    waits, holding the X server, for an event that never comes when the window is destroyed
    meanwhile, and every other client of the display then waits with it. */
inline std::string windowShotCommand(const std::string& window)
{
    const auto id = std::strtoul(window.c_str(), nullptr, 0);
    if (id == 0)
        return "true";
    // The geometry is read when the command runs, by the shell's own xwininfo: a command kept and
    // run again in a poll sees the window as it is then, and a single failed look at it (a busy
    // server) costs one attempt, not every one after it.
    return "{ g=$(xwininfo -id " + xId(id).toStdString()
           + " 2>/dev/null | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } "
             "/Width:/ { w = $2 } /Height:/ { h = $2 } END { if (w != \"\") print w \"x\" h \"+\" x \"+\" y }'); "
             "[ -n \"$g\" ] && import -window root -crop \"$g\" +repage png:-; }";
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

/** The colours of a width x height picture that ImageMagick's "txt:-" printed, row by row, as
    RRGGBB hexadecimal digits. Its lines read "X,Y: (channels)  #RRGGBB[AA]  name"; the header line
    and any line not of that form are passed over. (Read by hand: a regular expression over a large
    shot's hundred thousand lines took a minute of a sanitized run.) */
inline std::vector<std::string> txtColours(const std::string& text, int width, int height)
{
    std::vector<std::string> colours(static_cast<size_t>(width * height));
    const auto isHexDigit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    const auto number = [](const char*& at, const char* end, int& value) {
        const char* const from = at;
        value = 0;
        while (at < end && *at >= '0' && *at <= '9' && at - from < 9)
            value = value * 10 + (*at++ - '0');
        return at > from;
    };
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end)
    {
        const char* const lineEnd = std::find(at, end, '\n');
        int px = 0, py = 0;
        const char* c = at;
        if (number(c, lineEnd, px) && c < lineEnd && *c++ == ',' && number(c, lineEnd, py) && c + 1 < lineEnd
            && *c++ == ':' && *c++ == ' ' && c < lineEnd && *c == '(')
        {
            c = std::find(c, lineEnd, ')');
            while (c < lineEnd && (*c == ')' || *c == ' ' || *c == '\t'))
                ++c;
            if (lineEnd - c >= 7 && *c == '#' && std::all_of(c + 1, c + 7, isHexDigit) && px < width && py < height)
                colours[static_cast<size_t>(py * width + px)] = std::string(c + 1, 6);
        }
        at = lineEnd == end ? end : lineEnd + 1;
    }
    return colours;
}

/** The colours ("RRGGBB") of the width x height picture that the shell command (an ImageMagick
    command line up to its output) makes, row by row. Read as raw bytes, which cost a fraction of
    ImageMagick's text listing; a picture of another size (a crop that reached past the screen's
    edge) is listed as text, where each pixel names its place, and a pixel it lacks is empty. */
inline std::vector<std::string> pictureColours(const std::string& command, int width, int height)
{
    const auto pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const auto bytes = runAndRead(command + " -depth 8 rgb:- 2>/dev/null");
    if (bytes.size() != pixels * 3)
        return txtColours(runAndRead(command + " -depth 8 txt:- 2>/dev/null"), width, height);
    static constexpr char digits[] = "0123456789ABCDEF";
    std::vector<std::string> colours(pixels, std::string(6, '0'));
    for (size_t i = 0; i < pixels; ++i)
        for (size_t channel = 0; channel < 3; ++channel)
        {
            const auto value = static_cast<unsigned char>(bytes[i * 3 + channel]);
            colours[i][channel * 2] = digits[value >> 4];
            colours[i][channel * 2 + 1] = digits[value & 15];
        }
    return colours;
}

/** The screen's colours ("RRGGBB") in a rectangle, row by row. */
inline std::vector<std::string> screenColours(int x, int y, int width, int height)
{
    return pictureColours("import -window root -crop " + std::to_string(width) + "x" + std::to_string(height) + "+"
                              + std::to_string(x) + "+" + std::to_string(y),
                          width, height);
}

/** The colours ("#RRGGBB") of a window's pixels in a rectangle, row by row, from the window's shot;
    a pixel that could not be read is empty. A shot the busy server failed to give is taken again,
    for a few seconds. */
inline std::vector<std::string> windowColours(const std::string& window, int x, int y, int width, int height)
{
    const std::string shot = windowShotCommand(window) + " 2>/dev/null | convert png:- -crop " + std::to_string(width)
                             + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y)
                             + " +repage";
    std::vector<std::string> colours;
    pollUntil(
        [&] {
            colours = pictureColours(shot, width, height);
            return std::none_of(colours.begin(), colours.end(), [](const auto& colour) { return colour.empty(); });
        },
        10000);
    for (auto& colour : colours)
        if (!colour.empty())
            colour = "#" + colour;
    return colours;
}

/** True when the pixels hold more than one colour: something is drawn there. */
inline bool holdsMoreThanOneColour(const std::vector<std::string>& colours)
{
    return std::any_of(colours.begin(), colours.end(), [&](const auto& c) { return c != colours.front(); });
}

/** Runs xdotool with the arguments as given, without a shell and without running the message loop. */
inline void runXdotool(const juce::StringArray& arguments)
{
    juce::StringArray argv { "xdotool" };
    argv.addArray(arguments);
    runXTool(argv);
}

/** Runs "xdotool <arguments>" and then the message loop, so that the events arrive. */
inline void xdotool(const std::string& arguments, int settleMs = 100)
{
    runAndRead("xdotool " + arguments);
    pump(settleMs);
}

/** Shows window (a small one of the test's, which must outlive the hold) and waits until it has the
    keyboard focus, then holds Shift through xdotool: the program learns of a held key from the key
    events of its focused window. True once Shift is seen held. */
inline bool holdShiftInFocusedWindow(juce::Component& window)
{
    window.setWantsKeyboardFocus(true);
    window.setBounds(20, 20, 200, 100);
    window.addToDesktop(0);
    window.setVisible(true);
    window.toFront(true);
    const bool focused = pumpUntil([&] {
        if (!window.hasKeyboardFocus(true))
            window.grabKeyboardFocus();
        return window.hasKeyboardFocus(true) && window.isShowing();
    });
    if (!focused)
        return false;
    xdotool("keydown shift");
    return pumpUntil([] { return juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown(); });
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

/** The top-level windows made, mapped and destroyed on the display while it lives, as xev reports
    them: to show that a window maps only the native window it keeps. */
class RootWindowEvents
{
public:
    RootWindowEvents()
    {
        const std::string command = "exec stdbuf -oL xev -root -event substructure > '"
                                    + log.getFile().getFullPathName().toStdString() + "' 2>/dev/null";
        char* args[] = { const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command.c_str()),
                         nullptr };
        if (::posix_spawnp(&pid, "sh", nullptr, nullptr, args, environ) != 0)
            pid = 0;
    }

    ~RootWindowEvents()
    {
        if (pid > 0)
        {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }

    /** True once xev reports the windows a probe of ours maps (it selects its events after it starts). */
    bool waitUntilListening()
    {
        juce::Component probe;
        probe.setSize(10, 10);
        return pid > 0 && pumpUntil([&] {
                   probe.addToDesktop(0);
                   probe.setVisible(true);
                   const bool heard = windows("MapNotify").count(xId(xWindowOf(probe)).toStdString()) > 0;
                   probe.removeFromDesktop();
                   if (!heard)
                       pump(100);
                   return heard;
               });
    }

    /** From here on windows() counts only the events reported after this call. */
    void mark() { from = lines().size(); }

    /** The windows of the events of this kind ("MapNotify", "DestroyNotify"): xev names each on the
        line after the event's. */
    std::set<std::string> windows(const std::string& kind) const
    {
        std::set<std::string> found;
        const auto lines = this->lines();
        for (int i = from; i + 1 < lines.size(); ++i)
            if (lines[i].startsWith(juce::String(kind) + " event"))
                found.insert(lines[i + 1]
                                 .fromLastOccurrenceOf("window ", false, false)
                                 .upToFirstOccurrenceOf(",", false, false)
                                 .trim()
                                 .toStdString());
        return found;
    }

private:
    juce::StringArray lines() const
    {
        juce::StringArray read;
        read.addLines(log.getFile().loadFileAsString());
        return read;
    }

    juce::TemporaryFile log { ".xev" };
    pid_t pid = 0;
    int from = 0;
};
/** The contrast (WCAG 2) of a screen area's commonest colour, its background, with the colour that
    stands out most from it, a text's stroke; 1 when the area shows one colour only. */
inline double screenContrast(int x, int y, int width, int height)
{
    const auto luminance = [](int r, int g, int b) {
        const auto linear = [](int channel) {
            const double c = channel / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
    };
    std::istringstream histogram(runAndRead("import -window root png:- 2>/dev/null | convert png:- -crop "
                                            + std::to_string(width) + "x" + std::to_string(height) + "+"
                                            + std::to_string(x) + "+" + std::to_string(y)
                                            + " +repage -format %c histogram:info:- 2>/dev/null"));
    const std::regex entry(R"(^\s*(\d+):\s*\(\s*(\d+),\s*(\d+),\s*(\d+))");
    long most = -1;
    double background = 0;
    std::vector<double> seen;
    for (std::string line; std::getline(histogram, line);)
        if (std::smatch match; std::regex_search(line, match, entry))
        {
            seen.push_back(luminance(std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4])));
            if (std::stol(match[1]) > most)
            {
                most = std::stol(match[1]);
                background = seen.back();
            }
        }
    double best = 1;
    for (const double other : seen)
        best = std::max(best, (std::max(other, background) + 0.05) / (std::min(other, background) + 0.05));
    return best;
}

} // namespace tarvelion::test
