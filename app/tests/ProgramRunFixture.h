#pragma once

// A program run as scripts/run starts it, on an empty home with a JACK server of the test's own:
// the fixture starts it with its script debugger on, finds its windows, clicks with xdotool and
// reads the screen's pixels with ImageMagick. The runs that use it (tests that own the display)
// are declared processes of their own in app/CMakeLists.txt (OWN_PROCESS).
#include "app/tests/ProgramRunSupport.h"
#include "app/tests/SkinDebugger.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace tarvelion::test::program_run
{
constexpr int screenWidth = 1280, screenHeight = 800;
// Where the pointer waits between clicks, off the window: the screen's corner above it at its
// first-start place (100, 100), the one below it when the walk places it in the top left corner.
inline std::string parkedPointer = "1 1";

/** A component's place on the screen, as the skin's scripts see it. */
struct Place
{
    int x = 0, y = 0, width = 0, height = 0;
    bool visible = false;

    /** The middle of the part that lies on the screen (the window may reach past its edge). */
    int middleX() const { return (std::max(x, 0) + std::min(x + width, screenWidth)) / 2; }
    int middleY() const { return (std::max(y, 0) + std::min(y + height, screenHeight)) / 2; }
};

/** A rectangle of the screen. */
struct Area
{
    int x = 0, y = 0, width = 0, height = 0;
};

inline std::string describe(const Area& a)
{
    return std::to_string(a.width) + "x" + std::to_string(a.height) + "+" + std::to_string(a.x) + "+"
           + std::to_string(a.y);
}

inline Area areaOf(const Place& p) { return { p.x, p.y, p.width, p.height }; }

/** The largest difference of one channel between two "RRGGBB" colours (255 when one is unreadable). */
inline int distance(const std::string& a, const std::string& b)
{
    if (a.size() != 6 || b.size() != 6)
        return 255;
    int largest = 0;
    for (size_t i = 0; i < 6; i += 2)
        largest = std::max(largest,
                           std::abs(std::stoi(a.substr(i, 2), nullptr, 16) - std::stoi(b.substr(i, 2), nullptr, 16)));
    return largest;
}

/** The component of that id, or nothing when the skin has none (or did not answer). */
inline std::optional<Place> placeOf(const std::string& id)
{
    const auto answer = juce::String(evaluateInSkin("var c = getComponent('" + id
                                                    + "'); c ? [c.xRelativeToScreen, c.yRelativeToScreen, c.width, "
                                                      "c.height, c.visible ? 1 : 0].join(' ') : ''"))
                            .trim()
                            .unquoted()
                            .toStdString();
    Place place;
    int visible = 0;
    std::istringstream fields(answer);
    if (!(fields >> place.x >> place.y >> place.width >> place.height >> visible))
        return std::nullopt;
    place.visible = visible == 1;
    return place;
}

inline bool shows(const std::string& id)
{
    const auto place = placeOf(id);
    return place && place->visible && place->width > 0 && place->height > 0;
}

inline std::string textOf(const std::string& id)
{
    return juce::String(evaluateInSkin("var c = getComponent('" + id + "'); c ? c.text : ''"))
        .trim()
        .unquoted()
        .toStdString();
}

// The screen's pixels, shared with the in-process suites (tests/XTools.h).
using tarvelion::test::holdsMoreThanOneColour;
using tarvelion::test::screenColours;

/** The whole screen into build/screenshots/<name>. */
inline void saveScreenshot(const std::string& name)
{
    const juce::File shots = juce::File(TARVELION_SOURCE_DIR).getChildFile("build/screenshots");
    shots.createDirectory();
    runAndRead("import -window root '" + shots.getChildFile(name).getFullPathName().toStdString() + "'");
}

/** Two 2 s loops (440 Hz and 660 Hz) and the "Loops" pack document of two columns of two rows,
    their pads in the first line with colour 3 (the second row stays empty), zipped into the archive,
    whose folder is made when missing. */
inline void writeLoopsPack(const std::string& folder, const std::string& archive, const std::string& author)
{
    runAndRead("mkdir -p '" + folder + "/samples' '"
               + juce::File(archive).getParentDirectory().getFullPathName().toStdString() + "' && cd '" + folder
               + R"(' && for tone in 440 660; do
  sox -n -r 48000 -c 2 -b 16 samples/Tone$tone.wav synth 2 sine $tone gain -6
  printf '{"name":"Tone%s.wav","displayName":"Tone%s","duration":2.0,"bpm":120,"beats":4,"type":"user","mediaTypeId":1}' \
    $tone $tone > samples/Tone$tone.json
done
printf '%s' '{"name":"Loops","author":")"
               + author + R"(","bpm":120,"quantize":1,"version":"1","column_number":2,"row_number":2,
"pads":[{"sampleName":"Tone440.wav","col":0,"line":0,"playMode":0,"colorId":3},
{"sampleName":"Tone660.wav","col":1,"line":0,"playMode":0,"colorId":3}],"tracks":[{"col":0},{"col":1}]}' > Loops.json
zip -q -r ')" + archive
               + "' Loops.json samples");
}

/** Imports the pack archive with the collection's import control and loads the pack of that name
    once the library (the program's database file) holds it; the caller waits for the pads it needs. */
inline void importAndLoadPack(const std::string& library, const std::string& archive, const std::string& packName)
{
    evaluateInSkin("dispatchStringControl('fam(Collection)[0x1].ImportFile', '" + archive + "')");
    std::string packId;
    ASSERT_TRUE(pollUntil(
        [&] {
            packId = runAndRead("sqlite3 -batch 'file://" + library
                                + "?immutable=1' \"select id from samplePacks where name = '" + packName
                                + "'\" 2>/dev/null");
            return !packId.empty();
        },
        60000))
        << "no pack " << packName << " in " << library;
    evaluateInSkin("loadPack(" + juce::String(packId).trim().toStdString() + ")");
}

/** The program on an empty home (HOME and the XDG folders in a new temporary folder) with the
    tools a test starts beside it, each ended at the test's end. */
class ProgramRun : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (the test script starts Xvfb)";
        home = tarvelion::test::makeEmptyHome("/tmp/tarvelion-run-XXXXXX");
        ASSERT_FALSE(home.empty());
        dataFolder = home + "/data";
        library = home + "/Music/Brennock/tarvelion.tarveliondb";
    }

    void TearDown() override
    {
        if (pid > 0)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        // The tools in reverse order of their start: the server goes last.
        for (auto tool = tools.rbegin(); tool != tools.rend(); ++tool)
        {
            ::kill(*tool, SIGTERM);
            ::waitpid(*tool, nullptr, 0);
        }
        if (HasFailure() && !home.empty())
            std::fputs(runAndRead("grep -v BadAtom '" + home + "'/stderr.log 2>/dev/null | tail -n 60").c_str(),
                       stderr);
        runAndRead("rm -rf '" + home + "'");
    }

    /** A tool started by the shell in a process group of its own, ended at the test's end. */
    pid_t startTool(const std::string& command)
    {
        posix_spawnattr_t ownGroup;
        posix_spawnattr_init(&ownGroup);
        posix_spawnattr_setflags(&ownGroup, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&ownGroup, 0);
        char* args[] = { const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command.c_str()),
                         nullptr };
        pid_t child = 0;
        const int spawned = ::posix_spawnp(&child, "sh", nullptr, &ownGroup, args, environ);
        posix_spawnattr_destroy(&ownGroup);
        EXPECT_EQ(spawned, 0) << command;
        if (spawned == 0)
            tools.push_back(child);
        return spawned == 0 ? child : 0;
    }

    /** Waits for a tool that ends by itself; false when it did not within 60 s. */
    bool toolEnded(pid_t tool)
    {
        const bool ended = pollUntil([&] { return ::waitpid(tool, nullptr, WNOHANG) == tool; }, 60000);
        if (ended)
            tools.erase(std::remove(tools.begin(), tools.end(), tool), tools.end());
        return ended;
    }

    /** The edition's program (the audio edition's unless useVideoEdition chose the video edition's)
        with its script debugger on, once its main window shows and (unless told not to wait for
        them: a start that shows an alert in the skin's place) its scripts answer. */
    void start(bool untilTheScriptsAnswer = true)
    {
        ::setenv("TARVELION_SKIN_DEBUGGER", "1", 1);
        const char* program = edition == "Sorrelcast" ? SORRELCAST_PROGRAM : TARVELION_PROGRAM;
        std::vector<char*> argv { const_cast<char*>(program), nullptr };
        posix_spawn_file_actions_t output;
        posix_spawn_file_actions_init(&output);
        posix_spawn_file_actions_addopen(&output, STDERR_FILENO, (home + "/stderr.log").c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_addopen(&output, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = ::posix_spawn(&pid, program, &output, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&output);
        ::unsetenv("TARVELION_SKIN_DEBUGGER");
        ASSERT_EQ(spawned, 0);
        // The about window shows first, as a splash screen without a title: the main window is the
        // wide one.
        ASSERT_TRUE(pollUntil([&] { return !(window = mainWindow()).empty(); }, 120000)) << "no main window appeared";
        if (!untilTheScriptsAnswer)
            return;
        // The pads' scripts take the engine's first states after the skin loads: a busy machine has
        // kept the script thread at it for many seconds.
        ASSERT_TRUE(pollUntil([] { return evaluateInSkin("typeof loadPack") == "\"function\"\n"; }, 120000));
        // A window made while the program starts can be replaced by the one that stays.
        ASSERT_TRUE(pollUntil([&] { return !(window = mainWindow()).empty(); }, 30000));
    }

    /** The program's viewable window of that title ("" the main window); empty after the timeout. */
    std::string windowOf(const std::string& title, int timeoutMs, WAIT_SITE_ARGUMENTS)
    {
        std::string id;
        pollUntil(
            [&] {
                std::istringstream windows(runAndRead("xdotool search --all --pid " + std::to_string(pid)
                                                      + " --class '^" + edition + "$' 2>/dev/null"));
                for (std::string candidate; windows >> candidate;)
                    if (runAndRead("xdotool getwindowname " + candidate + " 2>/dev/null") == title + "\n"
                        && runAndRead("xwininfo -id " + candidate + " 2>/dev/null").find("IsViewable")
                               != std::string::npos)
                    {
                        id = candidate;
                        return true;
                    }
                return false;
            },
            timeoutMs, file, line);
        return id;
    }

    /** Clicks the menu bar's title at x (window coordinates) and the menu's row at rowY (from the
        menu's top) until done holds. */
    bool chooseFromMenu(int x, int rowY, const std::function<bool()>& done, WAIT_SITE_ARGUMENTS)
    {
        return pollUntil(
            [&] {
                if (done())
                    return true;
                window = mainWindow();
                runAndRead("xdotool windowraise " + window + " windowfocus --sync " + window);
                runAndRead("xdotool mousemove --window " + window + " " + std::to_string(x) + " 10 click 1");
                std::string menu;
                if (!waitFor([&] { return !(menu = windowOf("menu", 0)).empty(); }, 5000))
                    return false;
                const auto info = runAndRead("xwininfo -id " + menu + " 2>/dev/null");
                std::smatch left, top;
                if (!std::regex_search(info, left, std::regex("Absolute upper-left X:\\s*(-?\\d+)"))
                    || !std::regex_search(info, top, std::regex("Absolute upper-left Y:\\s*(-?\\d+)")))
                    return false;
                runAndRead("sleep 1; xdotool mousemove " + std::to_string(std::stoi(left[1]) + 40) + " "
                           + std::to_string(std::stoi(top[1]) + rowY) + " sleep 0.3 click 1");
                return waitFor(done, 5000);
            },
            120000, file, line);
    }

    /** The program's main window (tests/XTools.h); empty when none shows. */
    std::string mainWindow()
    {
        std::istringstream windows(runAndRead("xdotool search --all --pid " + std::to_string(pid) + " --class '^"
                                              + edition + "$' 2>/dev/null"));
        for (std::string candidate; windows >> candidate;)
            if (isMainWindowOf(candidate, edition))
                return candidate;
        return {};
    }

    /** SIGTERM (the close button's way), then the exit status; -1 when it did not end within two minutes
        or ended by a signal. */
    int quit() { return tarvelion::test::terminateProgram(pid); }

    /** Moves the pointer a pixel on every tenth call, and back on the next tenth: the framework's X
        event loop can leave an event untreated until the next one arrives. */
    void nudgePointer()
    {
        if (++nudges % 10 == 0)
            runAndRead(std::string("xdotool mousemove_relative -- ") + (nudges % 20 == 0 ? "-1" : "1") + " 0");
    }

    /** A click there, then the pointer off the window (hovering changes a button's pixels). */
    static void clickAt(int x, int y)
    {
        runAndRead("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y)
                   + " sleep 0.1 click 1 sleep 0.1 mousemove --sync " + parkedPointer);
    }

    /** Clicks the component of that id in the middle of its part on the screen; false when it
        does not show. */
    static bool click(const std::string& id)
    {
        const auto place = placeOf(id);
        if (!place || !place->visible || place->width <= 0)
            return false;
        clickAt(place->middleX(), place->middleY());
        return true;
    }

    /** Waits for the condition, nudging the pointer meanwhile. */
    bool waitFor(const std::function<bool()>& done, int timeoutMs, WAIT_SITE_ARGUMENTS)
    {
        return pollUntil([&] { return done() || (nudgePointer(), false); }, timeoutMs, file, line);
    }

    /** A JACK server of the test's own, named after its home (process ids repeat in the namespaces
        of runs beside this one), for the program's device; a sanitized program on a loaded machine
        can miss many periods, so the server waits 10 s for it before it throws the client out. */
    void startSoundServer(const std::string& prefix)
    {
        const std::string server = prefix + juce::File(home).getFileName().toStdString();
        ::setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
        ::setenv("JACK_NO_START_SERVER", "1", 1);
        ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        // JACK keeps its servers' registry in /dev/shm, and a server in this run's process namespace
        // takes the machine's other servers for dead ones and clears their entries: the namespace
        // gets a /dev/shm of its own.
        if (std::getenv("TARVELION_PRIVATE_NETWORK") != nullptr)
        {
            ASSERT_EQ(runAndRead("mount -t tmpfs -o mode=1777 tmpfs /dev/shm && echo mounted"), "mounted\n");
        }
        startTool("exec jackd --no-realtime -n " + server + " -t 10000 -d dummy -r 48000 -p 256 > '" + home
                  + "/jackd.log' 2>&1");
        ASSERT_TRUE(pollUntil(
            [] { return runAndRead("timeout -k 2 10 jack_lsp 2>/dev/null").find("system:") != std::string::npos; },
            60000))
            << runAndRead("cat '" + home + "/jackd.log'");
    }

    /** The settings file before the first start: the server's device, and the given values
        ("<VALUE .../>" elements). */
    void writeSettings(const std::string& values)
    {
        runAndRead("mkdir -p '" + dataFolder + "/" + folderName() + "'");
        juce::File(settingsFile())
            .replaceWithText(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"audioDeviceManager\">"
                "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
                "audioInputDeviceName=\"system\"/></VALUE>"
                + values + "</PROPERTIES>\n");
    }

    /** The program started on a private display of that size with a JACK server of its own, its
        window at the top left and of the stored size when one is given (else the first start's),
        the pointer parked in the screen's bottom right corner. */
    void startAtTheTopLeft(int width, int height, const char* windowSize, const std::string& soundServerName)
    {
        ASSERT_TRUE(tarvelion::test::usePrivateDisplay(width, height));
        ASSERT_NO_FATAL_FAILURE(startSoundServer(soundServerName));
        std::string values = "<VALUE name=\"mainWindowPosition\" val=\"0,0\"/>";
        if (windowSize != nullptr)
            values += std::string("<VALUE name=\"mainWindowSize\" val=\"") + windowSize + "\"/>";
        writeSettings(values);
        parkedPointer = std::to_string(width - 1) + " " + std::to_string(height - 1);
        ASSERT_NO_FATAL_FAILURE(start());
    }

    std::string settingsFile() const { return dataFolder + "/" + folderName() + "/" + folderName() + ".settings"; }
    std::string logFile() const { return dataFolder + "/" + folderName() + "/" + folderName() + ".log"; }

    /** The video edition's program, settings and library from here on. */
    void useVideoEdition()
    {
        edition = "Sorrelcast";
        library = home + "/Music/Brennock/sorrelcast.tarveliondb";
    }
    /** The edition's own folder and file name ("tarvelion", "sorrelcast"). */
    std::string folderName() const { return juce::String(edition).toLowerCase().toStdString(); }

    /** The edition whose program runs: its window class and title. */
    std::string edition = "Tarvelion";

    std::string home, dataFolder, library, window;
    pid_t pid = 0;
    std::vector<pid_t> tools;
    int nudges = 0;
};
} // namespace tarvelion::test::program_run
