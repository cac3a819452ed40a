// Runs the real program as scripts/run starts it, on a home of its own: its window appears and its
// library is made in its documents folder, the preferences open on Ctrl+comma and a change there
// reaches the settings file, and SIGTERM ends it cleanly.
#include "app/SkinBinaryData.h"
#include "app/TarvelionProgram.h"
#include "app/program/UpdateNotifier.h"
#include "app/tests/EmptySessionStore.h"
#include "app/tests/ProgramRunFixture.h"
#include "app/tests/ProgramRunSupport.h"
#include "app/tests/SkinDebugger.h"
#include "engine/program/ProcessWideObjects.h"
#include "engine/session/Session.h"
#include "foundation/realtime/AudioWorkerPool.h"
#include "platform/midi/SequencerWatch.h"
#include "remote/tests/RemoteTestSupport.h"
#include "samples/Collection.h"
#include "settings/TarvelionSettingsProvider.h"
#include "tests/IsolatedRun.h"
#include "tests/LoopbackWebServer.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace
{
using tarvelion::test::evaluateInSkin;
using tarvelion::test::pollUntil;
using tarvelion::test::runAndRead;
using tarvelion::test::screenContrast;
using tarvelion::test::windowColours;

/** The id of the top-level window with that title once the X server shows it; empty after the timeout. */
std::string viewableWindow(const std::string& title, int timeoutMs)
{
    // Every window of that title, not just the first: the framework's own windows of the program
    // (unmapped, some short-lived) can carry it too.
    std::string id;
    pollUntil(
        [&] {
            const std::string tree = runAndRead("xwininfo -root -tree 2>/dev/null");
            const std::regex titled("(0x[0-9a-f]+) \"" + title + "\"");
            for (std::sregex_iterator it(tree.begin(), tree.end(), titled), end; it != end; ++it)
                if (runAndRead("xwininfo -id " + (*it)[1].str() + " 2>/dev/null").find("IsViewable")
                    != std::string::npos)
                {
                    id = (*it)[1].str();
                    return true;
                }
            return false;
        },
        timeoutMs);
    return id;
}

int geometryField(const std::string& info, const std::string& field)
{
    std::smatch match;
    return std::regex_search(info, match, std::regex(field + ":\\s*(-?\\d+)")) ? std::stoi(match[1]) : -1;
}

/** Absolute x, y, width and height of a window. */
std::array<int, 4> windowGeometry(const std::string& window)
{
    const std::string info = runAndRead("xwininfo -id " + window);
    return { geometryField(info, "Absolute upper-left X"), geometryField(info, "Absolute upper-left Y"),
             geometryField(info, "Width"), geometryField(info, "Height") };
}

/** The program in empty HOME and XDG folders of its own. */
class ProgramRun : public testing::Test
{
protected:
    void SetUp() override
    {
        // A display of the test's own: on the run's shared one, other tests' windows come and go
        // under the window searches, which then fail for as long as the churn lasts.
        tarvelion::test::usePrivateDisplay(1280, 800);
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (the test script starts Xvfb)";
        home = tarvelion::test::makeEmptyHome("/tmp/tarvelion-home-XXXXXX");
        ASSERT_FALSE(home.empty());
        dataFolder = home + "/data";
    }

    void TearDown() override
    {
        for (const pid_t announcer : announcers)
        {
            ::kill(announcer, SIGTERM);
            ::waitpid(announcer, nullptr, 0);
        }
        for (const pid_t running : { pid, otherPid })
            if (running > 0)
            {
                ::kill(running, SIGKILL);
                ::waitpid(running, nullptr, 0);
            }
        // Last: the manager and its display, and the display the next tests use.
        for (const pid_t tool : { windowManager, managedDisplay })
            if (tool > 0)
            {
                ::kill(tool, SIGTERM);
                ::waitpid(tool, nullptr, 0);
            }
        if (managedDisplay > 0)
            ::setenv("DISPLAY", displayBefore.c_str(), 1);
        // What the program wrote, for the failure's log (the file goes with the home folder).
        if (HasFailure() && !home.empty())
            std::fputs(runAndRead("cat '" + home + "'/stderr-*.log 2>/dev/null").c_str(), stderr);
        runAndRead("rm -rf '" + home + "'");
    }

    /** The program (or the video edition's) with these arguments after its path. */
    void start(const std::vector<std::string>& arguments = {}, const std::string& program = TARVELION_PROGRAM)
    {
        std::vector<char*> argv { const_cast<char*>(program.c_str()) };
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        programClass = program == TARVELION_PROGRAM ? "Tarvelion" : "Sorrelcast";
        // The program's stderr goes to a file of each start's own (programErrors reads them).
        const std::string errors = home + "/stderr-" + std::to_string(++starts) + ".log";
        posix_spawn_file_actions_t output;
        posix_spawn_file_actions_init(&output);
        posix_spawn_file_actions_addopen(&output, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string printed = home + "/stdout-" + std::to_string(starts) + ".log";
        posix_spawn_file_actions_addopen(&output, STDOUT_FILENO, printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int spawned = ::posix_spawn(&pid, program.c_str(), &output, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&output);
        ASSERT_EQ(spawned, 0);
        // This program's own window: other tests' programs share the display. A sanitized start with
        // its skin's scripts takes over ten seconds on a small busy machine.
        ASSERT_FALSE(mainWindow(120000).empty()) << "no main window of class \"" << programClass << "\" appeared";
    }

    /** The program's main window once the X server shows it: the viewable window of its process
        with the program's class and name as its title; empty after the timeout. */
    std::string mainWindow(int timeoutMs) { return mainWindowOf(pid, timeoutMs, programClass); }
    static std::string mainWindowOf(pid_t running, int timeoutMs, const std::string& windowClass = "Tarvelion")
    {
        return tarvelion::test::mainWindowOf(running, timeoutMs, windowClass);
    }

    /** The listening TCP sockets on port 9222, as "address:port" each. */
    static std::string debuggerListeners() { return tarvelion::test::debuggerListeners(); }
    /** The program started with its skin's script debugger switched on; true once the debugger
        listens on 127.0.0.1:9222 only. */
    bool startWithSkinDebugger()
    {
        ::setenv("TARVELION_SKIN_DEBUGGER", "1", 1);
        start();
        ::unsetenv("TARVELION_SKIN_DEBUGGER");
        return pollUntil([] { return debuggerListeners() == "127.0.0.1:9222\n"; }, 120000);
    }

    /** SIGTERM, then the exit status (tarvelion::test::terminateProgram). */
    int terminate() { return terminate(pid); }
    static int terminate(pid_t& running) { return tarvelion::test::terminateProgram(running); }

    /** Answers the program's alert when one shows within waitMs (OK at its bottom centre, clicked
        until the alert goes); true when there was one. A start that opened no sound device shows
        "Couldn't open an output device!" as a modal alert, which takes every click of the other
        windows until it is answered. */
    bool answerAlertIfShown(int waitMs)
    {
        const std::regex alert(
            R"((0x[0-9a-f]+) "Tarvelion": \("Tarvelion" "Tarvelion"\)  (\d+)x(\d+)\+(-?\d+)\+(-?\d+))");
        std::smatch found;
        std::string tree;
        // The main window carries the program's name too: the alert is the short one.
        if (!pollUntil(
                [&] {
                    tree = runAndRead("xwininfo -root -tree 2>/dev/null");
                    for (std::sregex_iterator it(tree.begin(), tree.end(), alert), end; it != end; ++it)
                        if (std::stoi((*it)[3].str()) < 400)
                        {
                            found = *it;
                            return true;
                        }
                    return false;
                },
                waitMs))
            return false;
        const std::string id = found[1].str();
        const int x = std::stoi(found[4].str()) + std::stoi(found[2].str()) / 2;
        const int y = std::stoi(found[5].str()) + std::stoi(found[3].str()) - 23;
        const auto gone = [&] {
            return runAndRead("xwininfo -id " + id + " 2>/dev/null").find("IsViewable") == std::string::npos;
        };
        for (int attempt = 0; attempt < 15; ++attempt)
        {
            // Without a window manager the main window can be stacked over the alert: it is raised first.
            runAndRead("xdotool windowraise " + id + " mousemove --sync " + std::to_string(x) + " " + std::to_string(y)
                       + " click 1");
            if (pollUntil(gone, 2000))
                return true;
        }
        ADD_FAILURE() << "the alert " << id << " stayed open: " << runAndRead("xwininfo -root -tree");
        return true;
    }

    /** Ctrl+comma on the main window until the preferences show; their window id, empty when they
        never did. The program may still be starting (its keyboard is heard once start-up, with its
        session graph, has run, which on a busy machine takes half a minute): it is asked again. */
    std::string openPreferences()
    {
        std::string preferences;
        for (int attempt = 0; attempt < 30 && preferences.empty(); ++attempt)
        {
            // Asked again each time: the skin's first scripts may give the window a new native one.
            const std::string window = mainWindow(10000);
            if (window.empty())
                return {};
            runAndRead("xdotool windowfocus --sync " + window + " key ctrl+comma");
            preferences = viewableWindow("Tarvelion Preferences", 2000);
        }
        return preferences;
    }

    /** Absolute x, y, width and height of a window once it has held still (zeros when it never did):
        the window may still be moved or resized after it first shows. */
    std::array<int, 4> settledGeometry(const std::string& window)
    {
        std::array<int, 4> settled {};
        const bool still = pollUntil(
            [&] {
                const auto before = windowGeometry(window);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                settled = windowGeometry(window);
                return settled == before && settled[2] > 0;
            },
            5000);
        return still ? settled : std::array<int, 4> {};
    }

    /** Whether the store window shows its 100 x 100 "Retry" button in the middle of its window
        within the time: below the error's line the button is all that differs from the background
        (the countdown beneath the spinner has gone); its face is the store's grey, its label white. */
    ::testing::AssertionResult storeShowsRetry(const std::string& store, int timeoutMs)
    {
        const std::string geometry = runAndRead("xdotool getwindowgeometry " + store);
        std::smatch size;
        if (!std::regex_search(geometry, size, std::regex(R"(Geometry: (\d+)x(\d+))")))
            return ::testing::AssertionFailure() << geometry;
        const int storeWidth = std::stoi(size[1].str()), storeHeight = std::stoi(size[2].str());
        const int below = 150;
        const std::string retryBox = tarvelion::test::windowShotCommand(store) + " 2>/dev/null | convert png:- -crop "
                                     + std::to_string(storeWidth) + "x" + std::to_string(storeHeight - below) + "+0+"
                                     + std::to_string(below) + " +repage -format '%@' info:- 2>/dev/null";
        const std::string centred =
            "100x100+" + std::to_string((storeWidth - 100) / 2) + "+" + std::to_string((storeHeight - 100) / 2 - below);
        std::string box;
        if (!pollUntil(
                [&] {
                    box = runAndRead(retryBox);
                    return box == centred;
                },
                timeoutMs))
            return ::testing::AssertionFailure() << "no button in the middle: " << box << " " << geometry;
        const int left = (storeWidth - 100) / 2, top = (storeHeight - 100) / 2;
        const auto colours = windowColours(store, left + 10, top + 10, 80, 80);
        if (colours.front() != "#555555" || std::find(colours.begin(), colours.end(), "#FFFFFF") == colours.end())
            return ::testing::AssertionFailure() << "not the grey button with its white label";
        return ::testing::AssertionSuccess();
    }

    /** A display of the test's own (1280 x 800) with a window manager on it, as a desktop has,
        until the test's end (a manager leaves its marks on the display's root window). */
    void startWindowManager()
    {
        namespace display = tarvelion::test::detail;
        displayBefore = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
        int number = -1;
        for (int attempt = 0, from = 0; attempt < 20 && managedDisplay == 0; ++attempt, from = number + 1)
        {
            number = display::freeDisplayNumber(from);
            ASSERT_GE(number, 0);
            managedDisplay = display::startXvfbOn(number, { "-screen", "0", "1280x800x24" });
        }
        ASSERT_GT(managedDisplay, 0);
        ::setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
        const char* manager[] = { "openbox", "--sm-disable", nullptr };
        ASSERT_EQ(
            ::posix_spawnp(&windowManager, manager[0], nullptr, nullptr, const_cast<char* const*>(manager), environ),
            0);
        ASSERT_TRUE(pollUntil(
            [] {
                return runAndRead("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id")
                       != std::string::npos;
            },
            30000));
    }

    /** Everything the program's runs so far wrote on stderr. */
    std::string programErrors() { return runAndRead("cat '" + home + "'/stderr-*.log 2>/dev/null"); }
    /** A value of the settings file, as xmllint reads it. */
    std::string storedSetting(const std::string& file, const std::string& key)
    {
        return runAndRead("xmllint --xpath 'string(/PROPERTIES/VALUE[@name=\"" + key + "\"]/@val)' '" + file
                          + "' 2>/dev/null");
    }

    /** A phone client of that name announced on the network (its UDP service at the port) until
        withdrawn or the test's end. */
    pid_t announce(const std::string& name, int port)
    {
        const std::string command = "exec avahi-publish -s '" + name + "' _BrennockGantryRemoteClient._udp "
                                    + std::to_string(port) + " >/dev/null 2>&1";
        char* args[] = { const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command.c_str()),
                         nullptr };
        pid_t announcer = 0;
        EXPECT_EQ(::posix_spawnp(&announcer, "sh", nullptr, nullptr, args, environ), 0);
        if (announcer > 0)
            announcers.push_back(announcer);
        return announcer;
    }
    void withdraw(pid_t announcer)
    {
        ::kill(announcer, SIGTERM);
        ::waitpid(announcer, nullptr, 0);
        announcers.erase(std::remove(announcers.begin(), announcers.end(), announcer), announcers.end());
    }

    /** The program with its script debugger, on Mac QWERTY (the key 1 launches the first pad),
        with the two-pad "Loops" pack imported and loaded. */
    void startWithLoopsPack()
    {
        const std::string settings = dataFolder + "/tarvelion";
        runAndRead("mkdir -p '" + settings + "'");
        juce::File(settings + "/tarvelion.settings")
            .replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE "
                             "name=\"keyboardControllerMapping\" val=\"in: out: useIn:0 useOut:0 forced:0 "
                             "controllerId:2030492488\"/></PROPERTIES>\n");
        ASSERT_TRUE(startWithSkinDebugger());
        ASSERT_TRUE(pollUntil([] { return evaluateInSkin("typeof loadPack") == "\"function\"\n"; }, 120000));
        const std::string archive = home + "/loops.zvxl";
        tarvelion::test::program_run::writeLoopsPack(home + "/pack source", archive, "Remote");
        ASSERT_NO_FATAL_FAILURE(tarvelion::test::program_run::importAndLoadPack(
            home + "/Music/Brennock/tarvelion.tarveliondb", archive, "Loops"));
        ASSERT_TRUE(pollUntil(
            [] {
                return juce::String(evaluateInSkin("var c = getComponent('padloopC2L1MediaName'); c ? c.text : ''"))
                           .trim()
                           .unquoted()
                       == "Tone660";
            },
            60000));
        // The import opens the collection on the pack's tracks beside the grid: the grid alone again.
        ASSERT_TRUE(pollUntil(
            [] {
                return juce::String(evaluateInSkin("var c = getComponent('browseByPacks'); c ? c.text : ''"))
                    .trim()
                    .unquoted()
                    .startsWith("Loops (2)");
            },
            60000));
        evaluateInSkin("showSampler()");
        ASSERT_TRUE(pollUntil(
            [] { return juce::String(evaluateInSkin("paneSelectorMode")).trim().unquoted() == "sampler"; }, 30000))
            << evaluateInSkin("paneSelectorMode");
    }

    /** The program's viewable remote-control prompts, as "id title" each. */
    std::vector<std::pair<std::string, std::string>> remotePrompts()
    {
        std::vector<std::pair<std::string, std::string>> found;
        std::istringstream windows(runAndRead("xdotool search --all --onlyvisible --pid " + std::to_string(pid)
                                              + " --name '^Remote control' 2>/dev/null"));
        for (std::string id; windows >> id;)
        {
            auto title = runAndRead("xdotool getwindowname " + id + " 2>/dev/null");
            if (!title.empty() && title.back() == '\n')
                title.pop_back();
            found.emplace_back(id, title);
        }
        return found;
    }

    /** Where a remote-control prompt's Allow button lies, the left one of the two at its bottom,
        as xdotool's "x y". */
    static std::string allowButtonOf(const std::array<int, 4>& prompt)
    {
        return std::to_string(prompt[0] + prompt[2] / 2 - 40) + " " + std::to_string(prompt[1] + prompt[3] - 22);
    }
    /** Whether the settings have the client among the approved ones, waiting for them to be written. */
    bool clientApprovedInTheSettings(const std::string& client)
    {
        return pollUntil(
            [&] {
                return storedSetting(dataFolder + "/tarvelion/tarvelion.settings", "remoteApprovedClients").find(client)
                       != std::string::npos;
            },
            30000);
    }

    std::string home;
    std::string dataFolder;
    std::vector<pid_t> announcers;
    int starts = 0;
    pid_t pid = 0;
    pid_t otherPid = 0; // a second instance
    pid_t windowManager = 0, managedDisplay = 0;
    std::string displayBefore;
    std::string programClass = "Tarvelion";
};
} // namespace

TEST_F(ProgramRun, OpensItsWindowAndItsLibraryAndQuitsOnSigterm)
{
    start();
    // The idle file watcher holds the program's only inotify instance; without a sequencer the MIDI
    // device watch holds another while it waits for the sequencer's device file.
    const bool sequencer = ::access(platform::midi::sequencerDevicePath, R_OK | W_OK) == 0;
    EXPECT_EQ(runAndRead("find /proc/" + std::to_string(pid) + "/fd -lname 'anon_inode:inotify' | wc -l"),
              sequencer ? "1\n" : "2\n");
    // The failure log is open from the start, in the program's data folder.
    EXPECT_EQ(::access((dataFolder + "/tarvelion/tarvelion.log").c_str(), F_OK), 0);
    // The engine's start-up made the crash folder beside it.
    EXPECT_EQ(runAndRead("test -d '" + dataFolder + "/tarvelion/Crashes' && echo folder"), "folder\n");
    // The framework's start gave the controller factory its folders.
    EXPECT_EQ(
        runAndRead("cd '" + dataFolder + "/tarvelion/Controllers' && test -d Keyboard && test -d Midi && echo both"),
        "both\n");
    EXPECT_EQ(terminate(), 0);

    // A new library in the documents folder, closed again at shut-down.
    const std::string documents = home + "/Music/Brennock";
    const std::string sqlite = "sqlite3 -batch '" + documents + "/tarvelion.tarveliondb' ";
    std::istringstream tables(runAndRead(sqlite + ".tables"));
    int count = 0;
    for (std::string table; tables >> table;)
        ++count;
    EXPECT_EQ(count, 19);
    EXPECT_EQ(runAndRead(sqlite + "'select appVersion from DBInfo'"), "2.0.4 (64bits)\n");
    // The library's folders, with the default artworks.
    EXPECT_EQ(runAndRead("identify -format '%wx%h ' '" + documents + "/Samples/_artworks/_thumb.png' '" + documents
                         + "/Recordings/_artworks/_thumb.png'"),
              "652x652 652x652 ");
    EXPECT_EQ(runAndRead("cd '" + documents + "' && ls -d Samples/_downloads Recordings/_artworks"),
              "Recordings/_artworks\nSamples/_downloads\n");

    // The next run opens the same library: nothing is set aside.
    start();
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(runAndRead("ls '" + documents + "'"), "Recordings\nSamples\ntarvelion.tarveliondb\n");

    // Neither run said anything of the DNS-SD library's Avahi compatibility layer (its warning's three
    // lines name the layer, Avahi's native API and a page on avahi-compat).
    // Nor did either leave an object behind at its end: JUCE's leak detector and LeakSanitizer
    // (in the sanitizer build) report on the standard error.
    const std::regex compatibilityWarning("compatibility layer|native API of Avahi|avahi-compat", std::regex::icase);
    const std::regex leakReport("Leaked objects detected|LeakSanitizer");
    std::istringstream errors(programErrors());
    for (std::string line; std::getline(errors, line);)
    {
        EXPECT_FALSE(std::regex_search(line, compatibilityWarning)) << line;
        EXPECT_FALSE(std::regex_search(line, leakReport)) << line;
    }
}

TEST_F(ProgramRun, ShowsTheBuiltInSkinAndKeepsTheSkinSettingsAtSigterm)
{
    start();
    const std::string window = mainWindow(10000);
    ASSERT_FALSE(window.empty());
    // The window keeps the size its settings give it (on a first start the default, 1280 x 720),
    // and the built-in package's body fills it once the skin has loaded, which on a busy machine
    // comes well after the window first shows.
    std::array<int, 4> size {};
    EXPECT_TRUE(pollUntil(
        [&] {
            const auto current = mainWindow(2000);
            size = windowGeometry(current.empty() ? window : current);
            return size[2] == 1280 && size[3] == 720;
        },
        120000))
        << size[2] << " x " << size[3];
    // Its background, the default skin's "{{backgroundColor}}" (222529), covers the window far
    // beyond the body's own 850 x 700 (empty, the window shows its own 24262B).
    const auto pixel = [&](int x, int y) {
        // The main window as it is now: its first native window may have given way to another.
        const auto current = mainWindow(2000);
        const auto now = windowGeometry(current.empty() ? window : current);
        return runAndRead("import -window root png:- 2>/dev/null | convert png:- -crop 1x1+"
                          + std::to_string(now[0] + x) + "+" + std::to_string(now[1] + y)
                          + " +repage txt:- 2>/dev/null");
    };
    EXPECT_TRUE(pollUntil([&] { return pixel(1100, 650).find("#222529") != std::string::npos; }, 30000))
        << pixel(1100, 650);
    EXPECT_TRUE(pollUntil([&] { return pixel(425, 350).find("#222529") != std::string::npos; }, 30000))
        << pixel(425, 350);

    EXPECT_EQ(terminate(), 0);
    // The skin layer's two settings, each an XML document, stored as the value's element.
    const std::string file = dataFolder + "/tarvelion/tarvelion.settings";
    const auto rootOf = [&](const std::string& name) {
        const std::string root =
            runAndRead("xmllint --xpath 'name(/PROPERTIES/VALUE[@name=\"" + name + "\"]/*[1])' '" + file + "'");
        return root.substr(0, root.find_last_not_of('\n') + 1);
    };
    EXPECT_EQ(rootOf("Ormolay Internal Settings"), "ormolayInternalSettings");
    EXPECT_EQ(rootOf("Ormolay DataSources Settings"), "ormolayDatasourceSettings");

    // The built-in skin's parameters, a document of their own under the skin's identifier.
    const auto builtIn = tarvelion_program::createDefaultSkinSource();
    builtIn->setCurrentSkin(-1);
    const auto entry =
        runAndRead("xmllint --xpath 'string(/PROPERTIES/VALUE[@name=\"Ormolay Internal Settings\"]/*/VALUE[@name=\""
                   + builtIn->getIdentifier().toStdString() + "\"]/@val)' '" + file + "'");
    const auto parameters = juce::parseXML(juce::String(entry));
    ASSERT_NE(parameters, nullptr) << entry;
    juce::StringArray names;
    for (auto* value : parameters->getChildWithTagNameIterator("VALUE"))
        if (juce::parseXML(value->getStringAttribute("val")) != nullptr)
            names.add(value->getStringAttribute("name"));
    EXPECT_EQ(names, juce::StringArray("keyword", "script"));
}

TEST_F(ProgramRun, ReloadsTheLastPackOfItsLibraryAndLeavesItsRowsAsTheyWere)
{
    // A library made by a session in this process: a 2 x 2 pack with a loop in its first cell,
    // named by DBInfo as the last pack loaded. The session and the library are closed before the
    // program starts.
    const std::string documents = home + "/Music/Brennock";
    const std::string loop = documents + "/Samples/loop.wav";
    runAndRead("mkdir -p '" + documents + "/Samples' && sox -n -r 44100 -c 2 '" + loop + "' synth 2 sine 440");
    juce::int64 packId = -1;
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        const auto previous = tarvelion_engine::TarvelionSettingsProvider::getProductFeatures();
        auto features = previous;
        features.documentsFolder = juce::File(documents);
        tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(features);
        tarvelion_engine::startProcessWideObjects();
        {
            tarvelion_engine::Session session;
            packId = session.createSamplePack(R"({"name":"Loop Pack","columnCount":2,"rowCount":2})");
            auto& database = *samples::Collection::getInstance().getDatabase();
            juce::NamedValueSet track;
            track.set("name", "loop");
            track.set("filePath", juce::String(loop));
            const auto trackId = database.insertOrFail("sampleTracks", track);
            juce::NamedValueSet cell;
            cell.set("sampleTrackId", (juce::int64) trackId);
            cell.set("sampleGridId", session.getGridId());
            cell.set("columnNo", 0);
            cell.set("rowNo", 0);
            cell.set("playModeId", 0);
            EXPECT_NE(database.insertOrFail("samplePads", cell), -1);
        }
        samples::Collection::deleteInstance();
        tarvelion_engine::endProcessWideObjects();
        tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(previous);
    }
    ASSERT_NE(packId, -1);
    const std::string sqlite = "sqlite3 -batch '" + documents + "/tarvelion.tarveliondb' ";
    const std::string rows = "'SELECT p.id, p.name, s.columnCount, s.rowCount, d.lastLoadedPackId,"
                             " (SELECT count(*) FROM samplePads), (SELECT count(*) FROM samplePackColumns)"
                             " FROM samplePacks p JOIN sampleSessions s ON s.samplePackId = p.id, DBInfo d'";
    const std::string before = runAndRead(sqlite + rows);
    EXPECT_EQ(before, std::to_string(packId) + "|Loop Pack|2|2|" + std::to_string(packId) + "|1|2\n");

    // The reloaded pack's pad opens its loop. A short loop is read whole and closed, maybe before
    // the window shows, so the open is watched for from before the start (for up to five minutes: a
    // sanitized start on a busy machine has taken two).
    const std::string opened = home + "/loop-opened";
    runAndRead("nohup inotifywait -e open -t 300 '" + loop + "' >'" + opened + "' 2>&1 &");
    ASSERT_TRUE(
        pollUntil([&] { return runAndRead("cat '" + opened + "'").find("established") != std::string::npos; }, 10000));
    start();
    EXPECT_TRUE(pollUntil([&] { return runAndRead("cat '" + opened + "'").find("OPEN") != std::string::npos; }, 120000))
        << "the loop was never opened";
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(runAndRead(sqlite + rows), before);
}

TEST_F(ProgramRun, AStartOfAnotherSessionFindsTheLibraryHeldAndSaysSoAndBothEndCleanly)
{
    start();
    // The window shows once the session has opened the library.
    ASSERT_FALSE(mainWindow(120000).empty());
    otherPid = std::exchange(pid, 0);
    // Another login session of the same user: a runtime folder of its own, so the start is no
    // second instance of the running program, but the library is the same.
    const std::string runtime = home + "/other-runtime";
    runAndRead("mkdir -m 700 '" + runtime + "'");
    const char* previousRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string keptRuntime = previousRuntime != nullptr ? previousRuntime : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    start();
    if (keptRuntime.empty())
        ::unsetenv("XDG_RUNTIME_DIR");
    else
        ::setenv("XDG_RUNTIME_DIR", keptRuntime.c_str(), 1);
    // The second instance waits for the library (the library's busy timeout, a few times), then
    // its window's content is the alert that names the library and the program that holds it (the
    // first); nothing of the controllers and the remote server started.
    const std::string secondErrors = home + "/stderr-" + std::to_string(starts) + ".log";
    const std::string held = "The library " + home
                             + "/Music/Brennock/tarvelion.tarveliondb is locked by another "
                               "program (tarvelion, process "
                             + std::to_string(otherPid) + ")";
    EXPECT_TRUE(
        pollUntil([&] { return runAndRead("cat '" + secondErrors + "'").find(held) != std::string::npos; }, 60000))
        << "no alert naming the library's holder";
    EXPECT_EQ(runAndRead("grep -c 'PeerTalkDelegate: ready' '" + secondErrors + "'"), "0\n");
    EXPECT_EQ(runAndRead("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null | wc -l"),
              "1\n");
    // The first instance has no such alert.
    EXPECT_EQ(runAndRead("grep -c 'is locked by another program' '" + home + "/stderr-1.log'"), "0\n");
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(terminate(otherPid), 0);
    EXPECT_EQ(
        runAndRead("sqlite3 -batch '" + home + "/Music/Brennock/tarvelion.tarveliondb' 'select count(*) from DBInfo'"),
        "1\n");
}

TEST_F(ProgramRun, ADamagedSettingsFileAndLibraryAreEachSetAsideUnderANewNameLoggedAndToldOfInOneAlert)
{
    const std::string folder = dataFolder + "/tarvelion";
    const std::string settings = folder + "/tarvelion.settings";
    const std::string documents = home + "/Music/Brennock";
    const std::string library = documents + "/tarvelion.tarveliondb";
    runAndRead("mkdir -p '" + folder + "' '" + documents + "'");
    for (const std::string run : { "1", "2" })
    {
        SCOPED_TRACE(run);
        ASSERT_TRUE(juce::File(settings).replaceWithText("<PROPERTIES><VALUE name=\"launchCount\" val=\"" + run));
        ASSERT_TRUE(juce::File(library).replaceWithText("not a library, run " + run));
        start();
        const std::string number = run == "1" ? "" : "(2)";
        const std::string settingsAside = folder + "/tarvelion.settings" + number + ".bak";
        const std::string libraryAside = documents + "/tarvelion" + number + ".bak";
        const std::string told = "The settings file could not be read and was set aside as " + settingsAside
                                 + "; the settings start from their defaults.\n\n"
                                   "The library could not be read and was set aside as "
                                 + libraryAside + "; a new one was started.\n";
        const std::string errors = home + "/stderr-" + std::to_string(starts) + ".log";
        EXPECT_TRUE(
            pollUntil([&] { return runAndRead("cat '" + errors + "'").find(told) != std::string::npos; }, 60000))
            << "not told: " << told;
        // The alert (a start without a sound device shows one more, of the same title).
        int answered = 0;
        while (answered < 3 && answerAlertIfShown(answered == 0 ? 60000 : 5000))
            ++answered;
        EXPECT_GE(answered, 1) << "no alert showed";
        EXPECT_EQ(terminate(), 0);

        const std::string log = runAndRead("cat '" + folder + "/tarvelion.log'");
        EXPECT_NE(log.find("Loading the settings - Cannot read " + settings
                           + " (not a settings document, or unreadable), kept as " + settingsAside + ";"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("Opening the library - Cannot read " + library
                           + " (damaged, or not a library), set aside as " + libraryAside + "; a new one was started"),
                  std::string::npos)
            << log;
        EXPECT_EQ(storedSetting(settings, "launchCount"), "1\n") << "the settings started from their defaults";
    }
    // The second run's copies did not take the first run's names.
    EXPECT_EQ(runAndRead("cat '" + folder + "/tarvelion.settings.bak'"),
              "<PROPERTIES><VALUE name=\"launchCount\" val=\"1");
    EXPECT_EQ(runAndRead("cat '" + documents + "/tarvelion.bak' '" + documents + "/tarvelion(2).bak'"),
              "not a library, run 1not a library, run 2");
}

TEST_F(ProgramRun, PreferencesOpenOnCtrlCommaWithTheirPageButtonsAndAChangeReachesTheSettingsFile)
{
    // Keyboard focus matters here: a display of this test's own, higher than the window.
    ASSERT_TRUE(tarvelion::test::usePrivateDisplay(1280, 800));
    start();
    const std::string preferences = openPreferences();
    ASSERT_FALSE(preferences.empty()) << "no \"Preferences\" window";
    ASSERT_GT(settledGeometry(preferences)[2], 0) << "the preferences window never held still";
    // Without a window manager nobody keeps the new window above the main one: it is raised before
    // every look and click.
    const std::string raise = "xdotool windowraise " + preferences + " windowfocus --sync " + preferences;
    const auto clickAt = [&](int x, int y) {
        runAndRead(raise);
        runAndRead("xdotool mousemove --window " + preferences + " " + std::to_string(x) + " " + std::to_string(y)
                   + " click 1");
    };
    const std::string selected = "#515151";
    // The buttons' top-left and bottom-right pixels: the selected one's are its colour (81, 81, 81).
    const auto selectedButtons = [&] {
        runAndRead(raise);
        const auto top = windowColours(preferences, 0, 1, 62 * 6, 1);
        const auto bottom = windowColours(preferences, 0, 60, 62 * 6, 1);
        std::vector<int> buttons;
        for (int i = 0; i < 6; ++i)
            if (top[static_cast<size_t>(62 * i + 1)] == selected
                && bottom[static_cast<size_t>(62 * i + 60)] == selected)
                buttons.push_back(i);
        return buttons;
    };
    // General, the first of five buttons of 62 pixels from x 0, is selected at first; a click on
    // each of the others selects it alone. A click before the window has first drawn itself can be
    // lost, so each is repeated.
    EXPECT_TRUE(pollUntil([&] { return selectedButtons() == std::vector<int> { 0 }; }, 10000));
    for (const int button : { 1, 2, 3, 4, 0 })
        EXPECT_TRUE(pollUntil(
            [&] {
                clickAt(62 * button + 31, 31);
                return pollUntil([&] { return selectedButtons() == std::vector<int> { button }; }, 1000);
            },
            10000))
            << "button " << button;

    // The General page from y 67: "Show tooltips", its first row, has its check box at the right
    // edge of the row from 10 down, drawn by the program's look and feel as a white box outlined in
    // black across the row's middle (y 67 + 30).
    const auto width = windowGeometry(preferences)[2];
    const int rowY = 67 + 30;
    const auto row = windowColours(preferences, width - 40, rowY, 30, 1);
    std::vector<int> outline;
    for (int x = 0; x < 30; ++x)
        if (row[static_cast<size_t>(x)] == "#000000")
            outline.push_back(width - 40 + x);
    ASSERT_GE(outline.size(), 2u) << "no check box across the first row";
    const int boxX = (outline.front() + outline.back()) / 2;
    EXPECT_EQ(windowColours(preferences, boxX, rowY, 1, 1)[0], "#FFFFFF") << "the box's inside";
    const auto box = [&] {
        runAndRead(raise);
        return windowColours(preferences, outline.front(), rowY - 8, outline.back() - outline.front() + 1, 17);
    };
    const auto unticked = box();
    bool ticked = false;
    for (int attempt = 0; attempt < 3 && !ticked; ++attempt)
    {
        clickAt(boxX, rowY);
        ticked = pollUntil([&] { return box() != unticked; }, 2000);
    }
    EXPECT_TRUE(ticked) << "the check box never looked ticked";

    EXPECT_EQ(terminate(), 0);
    const std::string file = dataFolder + "/tarvelion/tarvelion.settings";
    EXPECT_EQ(storedSetting(file, "Show Tooltips"), "1\n");
    // Ctrl+comma went through the keyboard mapping, whose keyboard ("Mac QWERTY") the settings keep.
    EXPECT_NE(storedSetting(file, "keyboardControllerMapping").find("controllerId:2030492488"), std::string::npos);
}

TEST_F(ProgramRun, TheAudioPageStoresTheDeviceSetUpItSwitchesAndTheNextStartOpensIt)
{
    ASSERT_TRUE(tarvelion::test::usePrivateDisplay(1280, 800));
    const std::string file = dataFolder + "/tarvelion/tarvelion.settings";
    // The JACK device's one input pair, in the selector's channel list: its tick box at the left of
    // the list's first row, below the device type, output and input rows (from the page's y 67).
    const int tickX = 253, tickY = 67 + 134;
    // The restart opened the stored set-up (the pair off) when one click after it stores the pair
    // on again: the stored document, not the box's pixels, which show the pointer's hover and the
    // keyboard focus as well.
    for (const bool on : { false, true })
    {
        SCOPED_TRACE(on ? "switched on again after a restart" : "switched off");
        start();
        const std::string preferences = openPreferences();
        ASSERT_FALSE(preferences.empty()) << "no \"Preferences\" window";
        ASSERT_GT(settledGeometry(preferences)[2], 0);
        const std::string raise = "xdotool windowraise " + preferences + " windowfocus --sync " + preferences;
        // The box's pixels are read with the pointer away from it: its hover shows too. Moving away
        // also brings in a click the framework had read in but not handled yet.
        const std::string away = " mousemove --window " + preferences + " 5 5";
        const auto tick = [&] {
            runAndRead(raise);
            return windowColours(preferences, tickX - 7, tickY - 7, 15, 15);
        };
        // The Audio page, the second button; the tick box once the page has drawn it twice alike.
        std::vector<std::string> before, now;
        ASSERT_TRUE(pollUntil(
            [&] {
                runAndRead(raise + " mousemove --window " + preferences + " 93 31 click 1" + away);
                before = std::exchange(now, tick());
                return now == before && std::count(now.begin(), now.end(), "#000000") > 0;
            },
            15000))
            << "no tick box on the Audio page";
        const auto shown = now;
        bool switched = false;
        for (int attempt = 0; attempt < 3 && !switched; ++attempt)
        {
            runAndRead(raise + " mousemove --window " + preferences + " " + std::to_string(tickX) + " "
                       + std::to_string(tickY) + " click 1" + away);
            // Long enough for a click handled late on a busy machine: a second click sent meanwhile
            // would switch the pair back once both are handled.
            int step = 0;
            switched = pollUntil(
                [&] {
                    if (tick() != shown)
                        return true;
                    // A pixel's move now and then brings in a click the framework read but left.
                    if (++step % 10 == 0)
                        runAndRead("xdotool mousemove_relative -- " + std::string(step % 20 == 0 ? "-1" : "1") + " 0");
                    return false;
                },
                120000);
        }
        ASSERT_TRUE(switched) << "the pair's tick never changed";
        ASSERT_EQ(terminate(), 0);

        // The setting's text is the device manager's set-up document of the JACK device, which the
        // settings file keeps as the value's child element: xmllint extracts it, and reads it.
        const std::string document = home + "/soundcard.xml";
        ASSERT_EQ(runAndRead("xmllint --xpath '/PROPERTIES/VALUE[@name=\"soundcardConfiguration\"]/*' '" + file
                             + "' > '" + document + "' && echo extracted"),
                  "extracted\n");
        EXPECT_EQ(runAndRead("xmllint --xpath 'string(/DEVICESETUP/@deviceType)' '" + document + "'"), "JACK\n");
        EXPECT_EQ(runAndRead("xmllint --xpath 'string(/DEVICESETUP/@audioDeviceInChans)' '" + document + "'"),
                  on ? "11\n" : "0\n");
    }
}

TEST_F(ProgramRun, TheKeyboardPreferencesListTheKeyboardsAddOneAndLearnAKeyForIt)
{
    // Keyboard focus matters here too, and the learn window is 628 pixels high: a larger display of
    // the test's own (this process holds no window of its own on it).
    ASSERT_TRUE(tarvelion::test::usePrivateDisplay(1280, 800));
    start();
    const std::string preferences = openPreferences();
    ASSERT_FALSE(preferences.empty()) << "no \"Preferences\" window";
    ASSERT_GT(settledGeometry(preferences)[2], 0) << "the preferences window never held still";
    const std::string raise = "xdotool windowraise " + preferences + " windowfocus --sync " + preferences;
    const auto clickAt = [&](int x, int y) {
        runAndRead(raise);
        runAndRead("xdotool mousemove --window " + preferences + " " + std::to_string(x) + " " + std::to_string(y)
                   + " click 1");
    };
    const auto pixel = [&](int x, int y) { return windowColours(preferences, x, y, 1, 1)[0]; };

    // The editor fills the page below the 67-pixel button row: its "Controller" frame's side lines
    // are drawn 10 pixels inside each of its edges, below the list and its toolbar.
    const int pageTop = 67, pageBottom = 640, rowY = pageBottom - 11;
    const auto frameLines = [&] {
        const auto row = windowColours(preferences, 0, rowY, 682, 1);
        std::vector<int> lines;
        for (int x = 1; x < 682; ++x)
            if (row[static_cast<size_t>(x)] != row[5])
                lines.push_back(x);
        return lines;
    };
    // "Keyboard" is the fourth page button. A click before the window has first drawn itself can
    // be lost: it is repeated.
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt)
    {
        clickAt(62 * 3 + 31, 31);
        shown = pollUntil([&] { return frameLines().size() == 4; }, 3000);
    }
    ASSERT_TRUE(shown) << "no Keyboard page";
    // The Controller frame is 280 pixels wide: lines at 10 and 270, the Mappings frame's from 290.
    EXPECT_EQ(frameLines(), (std::vector<int> { 10, 270, 290, 672 }));
    // The toolbar is 50 pixels high: its search field starts 50 pixels above the frame's content
    // bottom (15 pixels above the page's), its buttons end 2 pixels above that bottom.
    const int contentBottom = pageBottom - 15, columnX = 40; // through the "+" button
    const auto column = windowColours(preferences, columnX, 300, 1, contentBottom - 300);
    const std::string empty = column[0];
    int top = -1, bottom = -1;
    for (int y = 0; y < static_cast<int>(column.size()); ++y)
        if (column[static_cast<size_t>(y)] != empty)
        {
            top = top < 0 ? 300 + y : top;
            bottom = 300 + y;
        }
    EXPECT_EQ(top, contentBottom - 50);
    EXPECT_GE(bottom, contentBottom - 15);
    EXPECT_LE(bottom, contentBottom - 3);

    // "+" (the first button of the toolbar's lower half) writes a new keyboard controller with the
    // placeholder description and opens its information window; Escape cancels that, keeping it.
    const std::string folder = dataFolder + "/tarvelion/Controllers/Keyboard";
    const auto controllerFiles = [&] { return runAndRead("ls '" + folder + "' 2>/dev/null"); };
    ASSERT_EQ(controllerFiles(), "");
    clickAt(40, contentBottom - 14);
    // The file is written through a temporary one beside it ("<name>_temp<n>.mappings"), renamed
    // over it: the listing is read once it holds the one file alone.
    const auto controllerFile = [&] {
        const auto names = juce::StringArray::fromLines(juce::String(controllerFiles()).trim());
        return names.size() == 1 && !names[0].contains("_temp") ? names[0].toStdString() : std::string();
    };
    // The name is kept as it was read: the file is written again at once, through another
    // temporary file, and a second look could find two names.
    std::string name;
    ASSERT_TRUE(pollUntil([&] { return !(name = controllerFile()).empty(); }, 30000)) << "no controller file";
    const std::string file = folder + "/" + name;
    EXPECT_EQ(file.substr(file.size() - 9), ".mappings");
    const auto property = [&](const char* name) {
        const auto read = runAndRead("xmllint --xpath 'string(/main/controller/properties/@" + std::string(name)
                                     + ")' '" + file + "' 2>/dev/null");
        return read.substr(0, read.find_last_not_of('\n') + 1);
    };
    // The file is made empty first, then written with the description.
    EXPECT_TRUE(pollUntil([&] { return property("Model") == "Model"; }, 30000)) << property("Model");
    EXPECT_EQ(property("Manufacturer"), "Manufacturer");
    EXPECT_EQ(property("Version"), "0.0");
    EXPECT_EQ(property("Publisher"), "Publisher");
    EXPECT_EQ(property("HiRes"), "off");
    const std::string orange = "#F08730";
    const int thirdRow = pageTop + 15 + 2 * 68 + 4; // above the row's labels
    EXPECT_TRUE(pollUntil(
        [&] {
            runAndRead(raise + " key Escape");
            return pixel(150, thirdRow) == orange;
        },
        10000))
        << "the new controller's row is not the selected one";

    // "+" beside BeatClock's first control ("Start / Stop") opens the learn window; a key and OK
    // store one mapping in the new controller's file.
    clickAt(307, pageTop + 15 + 28 + 14); // the second header node's open button
    const std::string learnTitle = "Keyboard control mapping for \"Start / Stop\"";
    // Each step is tried again until it takes or a minute has gone: a busy machine's clicks and keys
    // can arrive before the program has drawn what they are meant for.
    std::string learnWindow;
    pollUntil(
        [&] {
            clickAt(635, pageTop + 15 + 2 * 28 + 10); // left of the tree's 18-pixel scroll bar
            return !(learnWindow = viewableWindow(learnTitle, 3000)).empty();
        },
        60000);
    ASSERT_FALSE(learnWindow.empty()) << "no learn window";
    const auto learnSize = settledGeometry(learnWindow);
    ASSERT_GT(learnSize[2], 0);
    // The message under the title reads the learnt key once the window has it; the key is sent
    // again until it does, and OK clicked until the window goes.
    const auto message = [&] { return windowColours(learnWindow, 0, 80, learnSize[2], 20); };
    const auto asking = message();
    const bool learnt = pollUntil(
        [&] {
            runAndRead("xdotool windowraise " + learnWindow + " windowfocus --sync " + learnWindow + " key q");
            return pollUntil([&] { return message() != asking; }, 2000);
        },
        60000);
    EXPECT_TRUE(learnt) << "the learn window never showed the key";
    // OK is clicked again only while the window stays: a click just after it went would land on
    // the preferences beneath, whose export button opens a modal window.
    const auto learnShown = [&] {
        return runAndRead("xwininfo -id " + learnWindow + " 2>/dev/null").find("IsViewable") != std::string::npos;
    };
    const bool closed = pollUntil(
        [&] {
            if (learnShown())
                runAndRead("xdotool windowraise " + learnWindow + " windowfocus --sync " + learnWindow
                           + " mousemove --window " + learnWindow + " " + std::to_string(learnSize[2] / 2 - 53) + " "
                           + std::to_string(learnSize[3] - 51) + " sleep 0.3 mousedown 1 sleep 0.2 mouseup 1");
            return pollUntil([&] { return !learnShown(); }, 4000);
        },
        60000);
    EXPECT_TRUE(closed) << "the learn window stayed";
    const auto mappings = [&] {
        return juce::String(
                   runAndRead("xmllint --xpath 'count(/main/controller/mappings//mapping)' '" + file + "' 2>/dev/null"))
            .trim();
    };
    EXPECT_TRUE(pollUntil([&] { return mappings() == "1"; }, 30000)) << mappings();

    // A click on "Mac AZERTY" makes it the keyboard, which the settings keep.
    const int secondRow = pageTop + 15 + 68 + 4;
    EXPECT_TRUE(pollUntil(
        [&] {
            clickAt(150, secondRow);
            return pixel(150, secondRow) == orange;
        },
        60000));
    EXPECT_EQ(terminate(), 0);
    const std::string keyboard =
        runAndRead("xmllint --xpath 'string(/PROPERTIES/VALUE[@name=\"keyboardControllerMapping\"]/@val)' '"
                   + dataFolder + "/tarvelion/tarvelion.settings'");
    EXPECT_NE(keyboard.find("controllerId:1901484378"), std::string::npos) << keyboard;
    EXPECT_EQ(mappings(), "1");
}

namespace
{
/** Environment variables put back as they were when the scope ends, so that the next tests of the
    process reach the run's own JACK server and keep their sanitizer reports. */
class RestoredEnvironment
{
public:
    explicit RestoredEnvironment(std::initializer_list<const char*> names)
    {
        for (const auto* name : names)
        {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~RestoredEnvironment()
    {
        for (const auto& [name, value] : saved)
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};
} // namespace

TEST_F(ProgramRun, RunsItsSessionGraphAsAJackClientWhoseInputsStayOffItsOutputs)
{
    const RestoredEnvironment restored { "JACK_DEFAULT_SERVER", "JACK_NO_START_SERVER", "ASAN_OPTIONS",
                                         "UBSAN_OPTIONS" };
    // A JACK server of the test's own (other tests' programs join the script's one), and a stored
    // set-up naming its "system" device.
    const std::string server = "tarvelion-run-" + std::to_string(::getpid());
    ::setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    pid_t jack = 0;
    const std::string jackName = server;
    char* jackArgs[] = { const_cast<char*>("jackd"), const_cast<char*>("--no-realtime"), const_cast<char*>("-n"),
                         const_cast<char*>(jackName.c_str()),
                         // A sanitized program on a loaded machine can miss many periods: the server
                         // waits 10 s for it (500 ms by default) before it throws the client out.
                         const_cast<char*>("-t"), const_cast<char*>("10000"), const_cast<char*>("-d"),
                         const_cast<char*>("dummy"), const_cast<char*>("-r"), const_cast<char*>("48000"),
                         const_cast<char*>("-p"), const_cast<char*>("256"), nullptr };
    // The tools run in a process group of their own: what they signal on exit stays there.
    posix_spawnattr_t ownGroup;
    posix_spawnattr_init(&ownGroup);
    posix_spawnattr_setflags(&ownGroup, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&ownGroup, 0);
    // The server's x-run messages go to a log of its own, not the test's.
    const std::string jackLog = home + "/jackd.log";
    posix_spawn_file_actions_t jackOutput;
    posix_spawn_file_actions_init(&jackOutput);
    posix_spawn_file_actions_addopen(&jackOutput, STDOUT_FILENO, jackLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&jackOutput, STDOUT_FILENO, STDERR_FILENO);
    ASSERT_EQ(::posix_spawnp(&jack, "jackd", &jackOutput, &ownGroup, jackArgs, environ), 0);
    posix_spawn_file_actions_destroy(&jackOutput);
    // The program's sanitizer reports, if any, go to files of their own.
    const std::string reports = home + "/sanitizer";
    for (const char* name : { "ASAN_OPTIONS", "UBSAN_OPTIONS" })
    {
        const char* old = std::getenv(name);
        ::setenv(name, ((old != nullptr ? std::string(old) + ":" : std::string()) + "log_path=" + reports).c_str(), 1);
    }
    pid_t metro = 0;
    // The tools end on every way out of the test, a failed assertion's too.
    struct ToolsEnd
    {
        pid_t& jackProcess;
        pid_t& metroProcess;
        posix_spawnattr_t& attributes;
        ~ToolsEnd()
        {
            for (pid_t* tool : { &metroProcess, &jackProcess })
                if (*tool > 0)
                {
                    ::kill(*tool, SIGTERM);
                    ::waitpid(*tool, nullptr, 0);
                    *tool = 0;
                }
            posix_spawnattr_destroy(&attributes);
        }
    } toolsEnd { jack, metro, ownGroup };
    // A loaded machine has taken more than 10 s to bring the server up. A JACK tool opening beside
    // another client has hung in the server's library for good: each call is bounded, and a poll
    // tries again.
    ASSERT_TRUE(pollUntil(
        [] { return runAndRead("timeout -k 2 10 jack_lsp 2>/dev/null").find("system:") != std::string::npos; }, 60000))
        << juce::File(jackLog).loadFileAsString();

    const std::string settingsFolder = dataFolder + "/tarvelion";
    runAndRead("mkdir -p '" + settingsFolder + "'");
    juce::File(settingsFolder + "/tarvelion.settings")
        .replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"audioDeviceManager\">"
                         "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
                         "audioInputDeviceName=\"system\"/></VALUE></PROPERTIES>\n");
    const auto started = std::chrono::steady_clock::now();
    start();
    const auto ports = [] {
        return runAndRead("timeout -k 2 10 jack_lsp 2>/dev/null | grep '^Tarvelion:' | sort | tr '\\n' ' '");
    };
    ASSERT_TRUE(
        pollUntil([&] { return ports() == "Tarvelion:in_1 Tarvelion:in_2 Tarvelion:out_1 Tarvelion:out_2 "; }, 60000))
        << ports();

    // A metronome into both inputs: the session graph measures the input but never plays it.
    char* metroArgs[] = { const_cast<char*>("jack_metro"), const_cast<char*>("-n"),  const_cast<char*>("tick"),
                          const_cast<char*>("-b"),         const_cast<char*>("240"), nullptr };
    ASSERT_EQ(::posix_spawnp(&metro, "jack_metro", nullptr, &ownGroup, metroArgs, environ), 0);
    ASSERT_TRUE(pollUntil(
        [] { return runAndRead("timeout -k 2 10 jack_lsp 2>/dev/null").find("tick:240_bpm") != std::string::npos; },
        30000));
    // The stored set-up reopens the device once while the program starts: connect when it stands.
    EXPECT_TRUE(pollUntil(
        [] {
            return runAndRead("timeout -k 2 10 jack_connect tick:240_bpm Tarvelion:in_1 >/dev/null 2>&1 && "
                              "timeout -k 2 10 jack_connect tick:240_bpm Tarvelion:in_2 >/dev/null 2>&1 && echo ok")
                   == "ok\n";
        },
        30000));
    const std::string recording = home + "/out.wav";
    runAndRead("timeout -k 2 30 jack_rec -f '" + recording + "' -d 1 Tarvelion:out_1 Tarvelion:out_2 >/dev/null 2>&1");
    ::kill(metro, SIGTERM);
    ::waitpid(metro, nullptr, 0);
    metro = 0;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::FileInputStream(juce::File(recording)), true));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->numChannels, 2u);
    juce::AudioBuffer<float> heard(2, (int) reader->lengthInSamples);
    reader->read(&heard, 0, heard.getNumSamples(), 0, true, true);
    EXPECT_GT(heard.getNumSamples(), 0);
    EXPECT_EQ(heard.getMagnitude(0, 0, heard.getNumSamples()), 0.0f);
    EXPECT_EQ(heard.getMagnitude(1, 0, heard.getNumSamples()), 0.0f);

    // The device's blocks render their columns on the column threads made when it prepared, beside
    // the audio thread: by default one fewer than the cores the program may use less one (at most
    // eight), so none on two cores.
    const int columnThreads = realtime::AudioWorkerPool::defaultThreadCount() - 1;
    const auto countColumnThreads = [&] {
        return runAndRead("cat /proc/" + std::to_string(pid)
                          + "/task/*/comm 2>/dev/null | grep -c '^TarvColumn' || true");
    };
    EXPECT_TRUE(pollUntil([&] { return countColumnThreads() == std::to_string(columnThreads) + "\n"; }, 30000))
        << countColumnThreads() << " column threads, " << columnThreads << " expected";

    // Ten seconds of running, then SIGTERM ends it cleanly.
    std::this_thread::sleep_until(started + std::chrono::seconds(10));
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(runAndRead("ls '" + home + "' | grep -c '^sanitizer' || true"), "0\n");
}

TEST_F(ProgramRun, ServesARemoteClientInAPrivateNetworkAndQuitsOnSigterm)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    // The settings approve the client's service name, as a headless run must.
    const std::string settingsFolder = dataFolder + "/tarvelion";
    runAndRead("mkdir -p '" + settingsFolder + "'");
    juce::File(settingsFolder + "/tarvelion.settings")
        .replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>"
                         "<VALUE name=\"remoteApprovedClients\" val=\"app\"/></PROPERTIES>\n");
    const std::string dump = home + "/dump";
    pid_t client = 0, listener = 0;
    const auto spawnShell = [](pid_t& child, const std::string& command) {
        char* args[] = { const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command.c_str()),
                         nullptr };
        ASSERT_EQ(::posix_spawnp(&child, "sh", nullptr, nullptr, args, environ), 0);
    };
    spawnShell(listener, "exec oscdump -L 7777 > '" + dump + "'");
    spawnShell(client, "exec avahi-publish -s app _BrennockGantryRemoteClient._udp 7777 >/dev/null 2>&1");
    start();
    EXPECT_TRUE(pollUntil(
        [] {
            return osc::test::browseServices("_BrennockGantryRemoteServer._udp").find("=;lo;IPv4;")
                   != std::string::npos;
        },
        120000));
    // Sent again until answered: the program may not have the client yet.
    EXPECT_TRUE(pollUntil(
        [&] {
            runAndRead("oscsend 127.0.0.1 9002 /ping s hello");
            return runAndRead("cat '" + dump + "'").find("/pong s \"hello\"") != std::string::npos;
        },
        120000));
    // The app subscribes to the tempo and steps it up: the program answers with the new tempo. The
    // server performs one client's messages in order, so the pong marks the subscription as made.
    runAndRead("oscsend 127.0.0.1 9002 /neededCommands s 'fam(BeatClock)[0x1].BPM'");
    EXPECT_TRUE(pollUntil(
        [&] {
            runAndRead("oscsend 127.0.0.1 9002 /ping s subscribed");
            return runAndRead("cat '" + dump + "'").find("/pong s \"subscribed\"") != std::string::npos;
        },
        120000));
    // The step is sent again while the tempo stays where it was (on a busy machine one has been seen
    // to change nothing within 10 s); the first new tempo is a whole number of steps up, one for each
    // step sent at most (two steps performed before the next state message show as one change).
    double tempo = 0.0;
    const auto firstNewTempo = [&] {
        std::istringstream lines(runAndRead("grep -F '/fam(BeatClock)[0x1].BPM ' '" + dump + "' || true"));
        for (std::string line; std::getline(lines, line);)
        {
            tempo = std::atof(line.substr(line.find_last_of(' ') + 1).c_str());
            if (std::abs(tempo - 120.0) > 1e-3)
                return true;
        }
        return false;
    };
    int stepsSent = 0;
    for (; stepsSent < 10 && !firstNewTempo(); ++stepsSent)
    {
        runAndRead("oscsend 127.0.0.1 9002 '/fam(BeatClock)[0x1].IncBPM' i 1");
        pollUntil(firstNewTempo, 2000);
    }
    const double steps = (tempo - 120.0) / 0.1;
    EXPECT_NEAR(steps, std::round(steps), 1e-2) << runAndRead("cat '" + dump + "'");
    EXPECT_GE(std::round(steps), 1.0);
    EXPECT_LE(std::round(steps), stepsSent) << runAndRead("cat '" + dump + "'");
    EXPECT_EQ(terminate(), 0);
    for (auto child : { client, listener })
    {
        ::kill(child, SIGTERM);
        ::waitpid(child, nullptr, 0);
    }
}

// What a user of this system sees of the parts it does not have here, in one start (the sanitized
// start is slow): nothing leaves the machine, no Touch Bar page shows, a numpad digit does what
// the main row's does, no default sample packs are found, the store without a deployment file fails its
// attempts and offers "Retry", no plug-in bridge is looked for, and the remote client is served.
TEST_F(ProgramRun, OnLinuxItReachesOnlyLoopbackShowsOneWindowOffersTheStoresRetryAndANumpadDigitActsAsTheMainRowOne)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    // A display of the test's own: its keyboard map is changed and the store's pixels are read.
    ASSERT_TRUE(tarvelion::test::usePrivateDisplay(1280, 800));
    ::unsetenv("TARVELION_DEPLOYMENT");
    const std::string settingsFolder = dataFolder + "/tarvelion";
    runAndRead("mkdir -p '" + settingsFolder + "'");
    juce::File(settingsFolder + "/tarvelion.settings")
        .replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>"
                         "<VALUE name=\"remoteApprovedClients\" val=\"app\"/></PROPERTIES>\n");
    const std::string dump = home + "/dump";
    const std::string trace = home + "/connects";
    pid_t client = 0, listener = 0, tracer = 0;
    const auto spawnShell = [](pid_t& child, const std::string& command) {
        char* args[] = { const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command.c_str()),
                         nullptr };
        ASSERT_EQ(::posix_spawnp(&child, "sh", nullptr, nullptr, args, environ), 0);
    };
    spawnShell(listener, "exec oscdump -L 7777 > '" + dump + "'");
    spawnShell(client, "exec avahi-publish -s app _BrennockGantryRemoteClient._udp 7777 >/dev/null 2>&1");

    // The program under strace, which ends with the program's own exit status (the leak check
    // cannot run under ptrace). Its seccomp filter stops a thread only at the calls traced, but
    // strace 6.1 stops a new thread at every call until its first traced one: without rseq, which
    // the C library calls first in every thread it starts, the engine's threads, never connecting,
    // would stop at each of theirs, and on two cores the program could take a minute to answer.
    const auto started = std::chrono::steady_clock::now();
    ::setenv("TARVELION_SKIN_DEBUGGER", "1", 1);
    spawnShell(tracer, "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" exec strace --seccomp-bpf -f -qq -e "
                       "trace=connect,rseq -o '"
                           + trace + "' " + TARVELION_PROGRAM + " 2>'" + home + "/stderr-1.log' >/dev/null");
    ::unsetenv("TARVELION_SKIN_DEBUGGER");
    otherPid = tracer; // ended by the tear-down on an early exit
    ASSERT_TRUE(pollUntil(
        [&] {
            pid = std::atoi(runAndRead("pgrep -P " + std::to_string(tracer) + " -x tarvelion").c_str());
            return pid > 0;
        },
        30000));
    const std::string window = mainWindow(120000);
    ASSERT_FALSE(window.empty());

    // One visible window once started, the untitled main one: no Touch Bar page shows anywhere.
    std::string visible;
    EXPECT_TRUE(pollUntil(
        [&] {
            visible =
                runAndRead("xdotool search --onlyvisible --pid " + std::to_string(pid) + " --class . 2>/dev/null");
            return std::count(visible.begin(), visible.end(), '\n') == 1;
        },
        30000))
        << visible;
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(std::stoul(visible), std::stoul(window, nullptr, 16));
    EXPECT_EQ(runAndRead("xdotool getwindowname " + window), "Tarvelion\n");

    // The remote client is served: its ping is answered, and the subscription that follows it
    // reports column 1's mute and the focused effect's "Two" roll.
    EXPECT_TRUE(pollUntil(
        [&] {
            runAndRead("oscsend 127.0.0.1 9002 /ping s abc");
            return runAndRead("cat '" + dump + "'").find("/pong s \"abc\"") != std::string::npos;
        },
        60000))
        << runAndRead("cat '" + dump + "'");
    runAndRead(
        "oscsend 127.0.0.1 9002 /neededCommands s 'fam(Column)[0x1].ColumnMute,fam(FocusedFx)[0x1].ToggleRollTwo'");
    runAndRead("oscsend 127.0.0.1 9002 /commandStatus s all");
    const auto heardMute = [&] {
        const auto line = runAndRead("grep -F '/fam(Column)[0x1].ColumnMute ' '" + dump + "' | tail -n 1");
        return line.empty() ? -1 : std::atoi(line.substr(line.find_last_of(' ') + 1).c_str());
    };
    ASSERT_TRUE(pollUntil([&] { return heardMute() == 0; }, 30000)) << runAndRead("cat '" + dump + "'");

    // The key, typed until the mute turns from what it was to the other: one typed before the
    // window had the focus is lost.
    const auto keyTurnsTheMute = [&](const std::string& key, int from) {
        return pollUntil(
            [&] {
                if (heardMute() == from)
                    runAndRead("xdotool windowraise " + window + " windowfocus --sync " + window + " key " + key);
                return pollUntil([&] { return heardMute() == 1 - from; }, 5000);
            },
            60000);
    };
    // 9 is column 1's mute on the built-in keyboard, numpad 9 the "Two" roll.
    ASSERT_TRUE(keyTurnsTheMute("9", 0)) << runAndRead("cat '" + dump + "'");
    // The keypad's 9 (xdotool gives it Num Lock, as a user's keypad with Num Lock on sends it) comes
    // to the program as the main row's 9, and does what that 9 does: the mute goes back.
    EXPECT_TRUE(keyTurnsTheMute("KP_9", 1)) << runAndRead("cat '" + dump + "'");
    EXPECT_EQ(runAndRead("grep -cF '/fam(FocusedFx)[0x1].ToggleRollTwo i 1' '" + dump + "'"), "0\n");

    // No default sample packs come with the program: "Install default sample packs" asks whether to
    // update them (none was installed before), and Yes installs nothing.
    // Dispatched until the debugger answers, and no more: a second dispatch would open a second box.
    ASSERT_TRUE(pollUntil(
        [&] {
            return tarvelion::test::evaluateInSkin("dispatchAppControl('app(Install default sample packs)')")
                   == "null\n";
        },
        60000));
    const std::string question = viewableWindow("Update default sample packs\\?", 60000);
    ASSERT_FALSE(question.empty()) << runAndRead("xwininfo -root -tree");
    EXPECT_TRUE(pollUntil(
        [&] {
            runAndRead("xdotool windowraise " + question + " windowfocus --sync " + question + " key Return");
            return pollUntil(
                [&] {
                    return runAndRead("xwininfo -id " + question + " 2>/dev/null").find("IsViewable")
                           == std::string::npos;
                },
                2000);
        },
        30000));
    const std::string library = home + "/Music/Brennock/tarvelion.tarveliondb";
    EXPECT_EQ(runAndRead("sqlite3 -batch 'file://" + library + "?immutable=1' 'select count(*) from samplePacks' 2>&1"),
              "0\n");

    // The empty-session panel's Store opens the window "Store".
    const std::string store = tarvelion::test::openStoreFromEmptySession();
    ASSERT_FALSE(store.empty()) << runAndRead("xwininfo -root -tree");
    // With no deployment file there is no catalogue: after its five failed attempts the store
    // shows its "Retry".
    EXPECT_TRUE(storeShowsRetry(store, 120000));
    const juce::File shots = juce::File(TARVELION_SOURCE_DIR).getChildFile("build/screenshots");
    shots.createDirectory();
    runAndRead(tarvelion::test::windowShotCommand(store) + " > '"
               + shots.getChildFile("store-without-deployment.png").getFullPathName().toStdString() + "'");

    // No plug-in bridge is looked for; the remote client is still answered.
    EXPECT_EQ(runAndRead("grep -c 'libYkm' '" + settingsFolder + "/tarvelion.log'"), "0\n");
    runAndRead("oscsend 127.0.0.1 9002 /ping s still");
    EXPECT_TRUE(pollUntil(
        [&] { return runAndRead("cat '" + dump + "'").find("/pong s \"still\"") != std::string::npos; }, 120000));

    // A run of 30 s at least; then every connection it made was to a Unix socket or a loopback
    // address, and none to a name server (an AF_UNSPEC connect only dissolves a datagram socket's
    // association).
    pollUntil([&] { return std::chrono::steady_clock::now() - started >= std::chrono::seconds(30); }, 60000);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    EXPECT_TRUE(pollUntil([&] { return ::waitpid(tracer, &status, WNOHANG) == tracer; }, 30000));
    pid = otherPid = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string connects = runAndRead("grep -F 'connect(' '" + trace + "'");
    EXPECT_NE(connects.find("AF_UNIX"), std::string::npos) << connects;
    EXPECT_EQ(
        runAndRead("grep -F 'connect(' '" + trace
                   + "' | grep -vE 'sa_family=AF_(UNIX|UNSPEC)' | grep -vE "
                     "'sa_family=AF_INET, sin_port=htons\\([0-9]+\\), sin_addr=inet_addr\\(\"127\\.' | grep -vE "
                     "'sa_family=AF_INET6, sin6_port=htons\\([0-9]+\\), sin6_flowinfo=[^,]*, inet_pton\\(AF_INET6, "
                     "\"::1\"' || true"),
        "")
        << connects;
    EXPECT_EQ(runAndRead("grep -cF 'htons(53)' '" + trace + "'"), "0\n");
    for (auto child : { client, listener })
    {
        ::kill(child, SIGTERM);
        ::waitpid(child, nullptr, 0);
    }
}

TEST_F(ProgramRun, TheSkinScriptDebuggerListensOnLoopbackOnlyWhenTheProgramIsStartedWithIt)
{
    if (tarvelion::test::rerunIsolated(tarvelion::test::loopbackNetwork()))
        return;
    // Without the switch nothing listens, once the skin has loaded.
    ::unsetenv("TARVELION_SKIN_DEBUGGER");
    start();
    ASSERT_FALSE(mainWindow(10000).empty());
    EXPECT_EQ(debuggerListeners(), "");
    EXPECT_EQ(terminate(), 0);

    // With it, the inspector answers on 127.0.0.1:9222 in the skin's own context.
    EXPECT_TRUE(startWithSkinDebugger()) << debuggerListeners();
    const std::string client = R"(python3 -c '
import json, socket, sys
s = socket.create_connection(("127.0.0.1", 9222), timeout=20)
s.sendall(b"{\"id\":1,\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":\"operating_system\"}}\n")
f = s.makefile("r", encoding="utf-8")
for line in f:
    message = json.loads(line)
    if message.get("id") == 1:
        print(message["result"]["result"]["value"])
        break
')";
    // The skin's scripts may still be loading: asked again until the context knows the name.
    std::string answer;
    EXPECT_TRUE(pollUntil(
        [&] {
            answer = runAndRead(client + " 2>&1");
            return answer == "linux\n";
        },
        120000))
        << answer;
    EXPECT_EQ(terminate(), 0);
}

TEST_F(ProgramRun, SkinScriptsSeeTheProgramsFeaturesAndKeepTheirSettingsButNoClosedProgramSetting)
{
    if (tarvelion::test::rerunIsolated(tarvelion::test::loopbackNetwork()))
        return;
    ASSERT_TRUE(startWithSkinDebugger()) << debuggerListeners();
    // The skin's scripts may still be loading: asked again until its functions answer.
    std::string features;
    EXPECT_TRUE(pollUntil(
        [&] {
            features = evaluateInSkin("hasFeature('Drumming') + ' ' + hasFeature('drumming')");
            return features == "\"true false\"\n";
        },
        120000))
        << features;
    EXPECT_EQ(evaluateInSkin("setSettingValue('k', 3); setProgramSettingValue('Security Mode', true);"
                             " getSettingValue('k') + '|' + getProgramSettingValue('Security Mode')"),
              "\"3|\"\n");
    EXPECT_EQ(terminate(), 0);

    const std::string file = dataFolder + "/tarvelion/tarvelion.settings";
    // The skin's own store is a document inside the setting's value: parsed once more to read it.
    const auto read = [&](const std::string& path) {
        const auto text = runAndRead("xmllint --xpath 'string(" + path + ")' '" + file + "'");
        return text.substr(0, text.find_last_not_of('\n') + 1);
    };
    EXPECT_EQ(read("/PROPERTIES/VALUE[@name=\"Ormolay Internal Settings\"]/*/VALUE[@name=\"k\"]/@val"), "3")
        << runAndRead("cat '" + file + "'");
    EXPECT_EQ(read("/PROPERTIES/VALUE[@name=\"Security Mode\"]/@val"), "0") << "the skin was given no program setting";
}

// With or without a sound device: the alert of a start without one is answered before the click.
TEST_F(ProgramRun, ThePackBrowserDrawsTheLibrarysPacksAndAClickOnOneLoadsIt)
{
    if (tarvelion::test::rerunIsolated(tarvelion::test::loopbackNetwork()))
        return;
    // Three packs made by a session in this process, closed before the program starts.
    const std::string documents = home + "/Music/Brennock";
    std::vector<juce::int64> packIds;
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        const auto previous = tarvelion_engine::TarvelionSettingsProvider::getProductFeatures();
        auto features = previous;
        features.documentsFolder = juce::File(documents);
        tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(features);
        tarvelion_engine::startProcessWideObjects();
        {
            tarvelion_engine::Session session;
            for (const char* name : { "O'Brien", "50%_mix", "Plain" })
                packIds.push_back(session.createSamplePack("{\"name\":" + juce::JSON::toString(juce::String(name))
                                                           + ",\"columnCount\":2,\"rowCount\":2}"));
        }
        samples::Collection::deleteInstance();
        tarvelion_engine::endProcessWideObjects();
        tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(previous);
    }
    ASSERT_EQ(packIds.size(), 3u);
    ASSERT_NE(packIds[2], -1);
    const std::string sqlite = "sqlite3 -batch '" + documents + "/tarvelion.tarveliondb' ";

    // A pack browser that the test puts into the skin's list panel: one step over the packs by name
    // in rows of the skin's table class (48 px high), a row's left mouse-up loading its pack with the
    // skin's own loadPack and keeping its id for the test.
    ASSERT_TRUE(startWithSkinDebugger()) << debuggerListeners();
    std::string answer;
    ASSERT_TRUE(pollUntil(
        [&] {
            answer = evaluateInSkin("typeof loadPack + ' ' + typeof appendChild");
            return answer == "\"function function\"\n";
        },
        // The pads' scripts take the engine's first states after the load: a busy machine has
        // been seen to keep the script thread over 20 s at it.
        120000))
        << answer;
    evaluateInSkin("var loadedPackId = 0; function testLoadPack(id) { loadPack(id); loadedPackId = id; }"
                   " appendChild('listsPage', '<databaseColumnNavigation id=\"packBrowser\" class=\"fullSize\">"
                   "<navigationStep><param name=\"tableName\" value=\"samplePacks\"/>"
                   "<param name=\"sortColumns\" value=\"Name:samplePacks.name\"/><cellTemplate>"
                   "<block class=\"tableRow\" onLeftMouseUp=\"testLoadPack({{samplePacks.id}})\"><block "
                   "class=\"tableRowText\" onLeftMouseUp=\"testLoadPack({{samplePacks.id}})\">"
                   "{{samplePacks.name}}</block></block></cellTemplate></navigationStep></databaseColumnNavigation>');"
                   " setComponentsVisibility(['listsPage'], true); 0");
    std::string place;
    ASSERT_TRUE(pollUntil(
        [&] {
            place = evaluateInSkin("var b = getComponent('packBrowser'); b && b.width > 100 ? b.xRelativeToScreen + "
                                   "' ' + b.yRelativeToScreen + ' ' + b.width : ''");
            place = juce::String(place).trim().unquoted().toStdString();
            return !place.empty();
        },
        120000))
        << place;
    int x = 0, y = 0, width = 0;
    std::istringstream(place) >> x >> y >> width;
    // Without a sound device (the machine's JACK server may not take one more client when it is
    // busy) the start's alert would take the click: it is answered first.
    const bool alertAnswered = answerAlertIfShown(2000);
    // Three rows of 48 pixels carry their names' pixels in their middle; the fourth is empty.
    const auto coloursOfRow = [&](int row) {
        const std::string shot = home + "/browser.png";
        runAndRead("import -window root -crop " + std::to_string(width - 40) + "x16+" + std::to_string(x + 2) + "+"
                   + std::to_string(y + row * 48 + 16) + " '" + shot + "'");
        return juce::String(runAndRead("convert '" + shot + "' -format %k info:")).trim().getIntValue();
    };
    EXPECT_TRUE(pollUntil([&] { return coloursOfRow(2) > 1; }, 120000)) << coloursOfRow(2);
    for (int row = 0; row < 3; ++row)
        EXPECT_GT(coloursOfRow(row), 1) << "row " << row;
    EXPECT_EQ(coloursOfRow(3), 1);
    if (const char* shots = std::getenv("TARVELION_SCREENSHOTS"))
        runAndRead(std::string("import -window root ") + shots + "/program-pack-browser.png");

    // A click on "Plain" (the third row by name) loads it; the library keeps it as the last one.
    runAndRead("xdotool mousemove --sync " + std::to_string(x + 40) + " " + std::to_string(y + 2 * 48 + 24)
               + " click 1");
    // The test's script sets its record once the session has taken the command.
    std::string loaded;
    EXPECT_TRUE(pollUntil(
        [&] {
            loaded = evaluateInSkin("loadedPackId");
            return loaded == std::to_string(packIds[2]) + "\n";
        },
        120000))
        << loaded << (alertAnswered ? " (after the sound-device alert was answered)" : "") << "\n"
        << runAndRead("xwininfo -root -tree");
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(runAndRead(sqlite + "'SELECT lastLoadedPackId FROM DBInfo'"), std::to_string(packIds[2]) + "\n");
}

TEST_F(ProgramRun, CountsItsLaunchesAndKeepsTheRunningVersionInTheSettingsWrittenAtShutDown)
{
    const std::string file = dataFolder + "/tarvelion/tarvelion.settings";
    start();
    // A first launch writes its settings at shut-down only.
    EXPECT_EQ(::access(file.c_str(), F_OK), -1);
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(storedSetting(file, "launchCount"), "1\n");
    EXPECT_EQ(storedSetting(file, "programVersion"), "2.0.4\n");
    start();
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(storedSetting(file, "launchCount"), "2\n");
}

TEST_F(ProgramRun, TheVideoEditionKeepsItsOwnSettingsAndLibraryWithTheVideoTables)
{
    start({}, SORRELCAST_PROGRAM);
    EXPECT_EQ(terminate(), 0);
    const std::string settings = dataFolder + "/sorrelcast/sorrelcast.settings";
    EXPECT_EQ(storedSetting(settings, "launchCount"), "1\n");
    EXPECT_EQ(runAndRead("sqlite3 -batch '" + home
                         + "/Music/Brennock/sorrelcast.tarveliondb' "
                           "\"select name from sqlite_master where name = 'sampleVideoCategory'\""),
              "sampleVideoCategory\n");
    EXPECT_EQ(::access((dataFolder + "/tarvelion").c_str(), F_OK), -1) << "nothing of the audio edition";
}

TEST_F(ProgramRun, EachEditionsMainWindowCarriesItsNameAndClassAndAFirstStartLiesWithinTheScreen)
{
    for (const std::string edition : { "Tarvelion", "Sorrelcast" })
    {
        SCOPED_TRACE(edition);
        start({}, edition == "Tarvelion" ? TARVELION_PROGRAM : SORRELCAST_PROGRAM);
        const std::string window = mainWindow(10000);
        ASSERT_FALSE(window.empty());
        // The title a task bar shows, and the class its desktop entry's StartupWMClass names.
        EXPECT_EQ(runAndRead("xprop -id " + window + " WM_NAME WM_CLASS"), "WM_NAME(UTF8_STRING) = \"" + edition
                                                                               + "\"\nWM_CLASS(STRING) = \"" + edition
                                                                               + "\", \"" + edition + "\"\n");
        // The test's screen is 1280 x 800: the whole window lies on it.
        const auto at = settledGeometry(window);
        EXPECT_GT(at[2], 0);
        EXPECT_TRUE(at[0] >= 0 && at[1] >= 0 && at[0] + at[2] <= 1280 && at[1] + at[3] <= 800)
            << at[0] << "," << at[1] << " " << at[2] << "x" << at[3];
        EXPECT_EQ(terminate(), 0);
    }
}

TEST_F(ProgramRun, TheMainWindowComesBackExactlyAsItWasLeftOverThreeRestartsUnderAWindowManager)
{
    // A window manager frames the window once it maps.
    ASSERT_NO_FATAL_FAILURE(startWindowManager());
    const std::string file = dataFolder + "/tarvelion/tarvelion.settings";
    ASSERT_TRUE(juce::File(file).getParentDirectory().createDirectory());
    ASSERT_TRUE(juce::File(file).replaceWithText(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"mainWindowPosition\" "
        "val=\"150,60\"/><VALUE name=\"mainWindowSize\" val=\"1000,640\"/></PROPERTIES>\n"));
    for (int run = 1; run <= 3; ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run));
        start();
        const std::string window = mainWindow(10000);
        // Measured once the window manager has framed it (it sets the frame's extents and takes the
        // window into its frame): on a loaded machine the window may hold still unframed for a while
        // first.
        EXPECT_TRUE(pollUntil(
            [&] {
                return runAndRead("xprop -id " + window + " _NET_FRAME_EXTENTS").find(" = ") != std::string::npos
                       && !std::regex_search(runAndRead("xwininfo -children -id " + window),
                                             std::regex("Parent window id: \\S+ \\(the root window\\)"));
            },
            30000));
        // The program puts the window back once it has handled the manager's move, which a busy start
        // can hold up for a good part of a second: read once it stands at its place (or after 30 s).
        pollUntil(
            [&] {
                const auto place = windowGeometry(window);
                return place[0] == 150 && place[1] == 60;
            },
            30000);
        const auto at = settledGeometry(window);
        // Every start puts it where it was left: nothing creeps.
        EXPECT_EQ(at, (std::array<int, 4> { 150, 60, 1000, 640 }));
        EXPECT_EQ(terminate(), 0);
        EXPECT_EQ(storedSetting(file, "mainWindowPosition"), "150,60\n");
        EXPECT_EQ(storedSetting(file, "mainWindowSize"), "1000,640\n");
    }
}

TEST_F(ProgramRun, CtrlQAndTheProgramsMenusQuitEndTheProgramAsItsCloseButtonDoesWithItsSettingsSaved)
{
    // Keyboard focus and clicks: a display of this test's own, large enough for the main window.
    ASSERT_TRUE(tarvelion::test::usePrivateDisplay(1280, 800));
    const std::string file = dataFolder + "/tarvelion/tarvelion.settings";
    // Waits for the program to end by itself (nudging the pointer: the framework's X event loop can
    // leave a read key untreated until the next event); its exit status, or -1.
    const auto ended = [&](const std::function<void()>& ask) {
        int status = 0;
        const pid_t running = pid;
        int step = 0;
        const bool gone = pollUntil(
            [&] {
                if (::waitpid(running, &status, WNOHANG) == running)
                    return true;
                if (++step % 40 == 1)
                    ask();
                else if (step % 20 == 0)
                    runAndRead(std::string("xdotool mousemove_relative -- ") + (step % 40 == 0 ? "-1" : "1") + " 0");
                return false;
            },
            120000);
        if (!gone)
            return -1;
        pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // The keys and the menus are heard once the skin has loaded and the commands are registered.
    const auto skinLoaded = [&] {
        return pollUntil([] { return evaluateInSkin("typeof loadPack") == "\"function\"\n"; }, 120000);
    };

    ::setenv("TARVELION_SKIN_DEBUGGER", "1", 1);
    start();
    ASSERT_TRUE(skinLoaded());
    EXPECT_EQ(ended([&] {
                  const auto window = mainWindow(2000);
                  runAndRead("xdotool windowraise " + window + " windowfocus --sync " + window + " key ctrl+q");
              }),
              0)
        << "Ctrl+Q did not end the program";
    // A first launch writes its settings file at its shut-down only.
    EXPECT_EQ(storedSetting(file, "launchCount"), "1\n");

    start();
    ::unsetenv("TARVELION_SKIN_DEBUGGER");
    ASSERT_TRUE(skinLoaded());
    // The bar's first menu (named after the program) opened by a click, and its last item, Quit,
    // clicked 12 pixels above the menu's bottom once the menu shows.
    const auto shownWindows = [&] {
        std::set<std::string> shown;
        std::istringstream ids(
            runAndRead("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " '.*' 2>/dev/null"));
        for (std::string id; ids >> id;)
            shown.insert(id);
        return shown;
    };
    EXPECT_EQ(ended([&] {
                  const auto window = mainWindow(2000);
                  const auto before = shownWindows();
                  runAndRead("xdotool windowraise " + window + " windowfocus --sync " + window + " mousemove --window "
                             + window + " 30 10 click 1");
                  std::string menu;
                  pollUntil(
                      [&] {
                          for (const auto& id : shownWindows())
                              if (before.count(id) == 0)
                                  menu = id;
                          return !menu.empty();
                      },
                      5000);
                  if (menu.empty())
                      return;
                  const auto at = settledGeometry(menu);
                  runAndRead("xdotool mousemove " + std::to_string(at[0] + 40) + " "
                             + std::to_string(at[1] + at[3] - 12) + " sleep 0.3 click 1");
              }),
              0)
        << "the menu's Quit did not end the program";
    EXPECT_EQ(storedSetting(file, "launchCount"), "2\n");
}

TEST_F(ProgramRun, TheVideoEditionsStoreOffersTheRetryOfAnUnreachableCatalogueAsTheAudioEditionsDoes)
{
    // A display of the test's own: the store's pixels are read.
    ASSERT_TRUE(tarvelion::test::usePrivateDisplay(1280, 800));
    ::unsetenv("TARVELION_DEPLOYMENT");
    ::setenv("TARVELION_SKIN_DEBUGGER", "1", 1);
    start({}, SORRELCAST_PROGRAM);
    ::unsetenv("TARVELION_SKIN_DEBUGGER");
    const std::string store = tarvelion::test::openStoreFromEmptySession();
    ASSERT_FALSE(store.empty()) << runAndRead("xwininfo -root -tree");
    // The audio edition's test allows its store the same time.
    EXPECT_TRUE(storeShowsRetry(store, 120000));
    // Its JACK client carries its name.
    EXPECT_TRUE(pollUntil(
        [] { return runAndRead("timeout -k 2 10 jack_lsp 2>/dev/null").find("Sorrelcast:out_1") != std::string::npos; },
        60000))
        << runAndRead("timeout -k 2 10 jack_lsp 2>&1");
    EXPECT_EQ(terminate(), 0);
}

TEST_F(ProgramRun, AnOutputDeviceThatFailsToOpenIsToldInFrontAndOpensOnceTheSoundServerComes)
{
    // Focus and stacking on a desktop: a display of the test's own with a window manager.
    ASSERT_NO_FATAL_FAILURE(startWindowManager());
    const RestoredEnvironment restored { "JACK_DEFAULT_SERVER", "JACK_NO_START_SERVER" };
    // No server of that name yet: JACK refuses the program's client.
    const std::string server = "later-" + juce::File(home).getFileName().toStdString();
    ::setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    start();
    // The alert: the program's short window of its name.
    const auto alertWindow = [&] {
        std::istringstream windows(runAndRead("xdotool search --onlyvisible --pid " + std::to_string(pid)
                                              + " --name '^Tarvelion$' 2>/dev/null"));
        for (std::string candidate; windows >> candidate;)
            if (windowGeometry(candidate)[3] < 400)
                return std::stoul(candidate);
        return 0ul;
    };
    // The topmost of the program's windows, as the window manager stacks them (its list runs
    // from the bottom up).
    const auto topmost = [] {
        const auto list = runAndRead("xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null");
        const auto last = list.find_last_of(' ');
        return last == std::string::npos ? 0ul : std::strtoul(list.c_str() + last + 1, nullptr, 16);
    };
    const auto focused = [] {
        return std::strtoul(runAndRead("xdotool getwindowfocus 2>/dev/null").c_str(), nullptr, 10);
    };
    unsigned long alert = 0;
    ASSERT_TRUE(pollUntil([&] { return (alert = alertWindow()) != 0; }, 120000)) << runAndRead("xwininfo -root -tree");
    // In front of the main window (and every other), with the keyboard focus, once the start is done.
    ASSERT_FALSE(mainWindow(60000).empty());
    EXPECT_TRUE(pollUntil([&] { return topmost() == alert && focused() == alert; }, 60000))
        << "top " << topmost() << " focus " << focused() << " alert " << alert << "\n"
        << runAndRead("xprop -root _NET_CLIENT_LIST_STACKING");
    // The screenshot once both are drawn on the screen: the alert's text on its face, and the main
    // window's toolbar beside it (a window mapped but not yet painted shows black).
    const auto drawn = [](const std::array<int, 4>& at, int top, int height) {
        const auto colours = tarvelion::test::screenColours(at[0] + 10, at[1] + top, at[2] - 20, height);
        return tarvelion::test::holdsMoreThanOneColour(colours)
               && std::count(colours.begin(), colours.end(), "000000") < static_cast<long>(colours.size()) / 2;
    };
    const auto alertAt = windowGeometry(std::to_string(alert));
    const auto mainAt = windowGeometry(mainWindow(10000));
    EXPECT_TRUE(pollUntil([&] { return drawn(alertAt, 10, alertAt[3] - 20) && drawn(mainAt, 40, 60); }, 60000))
        << "the alert or the main window was not drawn";
    // Its message legible on its face: the lines right of its icon, against its background (at
    // least 4.5 to 1).
    const double contrast = screenContrast(alertAt[0] + 90, alertAt[1] + 35, alertAt[2] - 100, 50);
    EXPECT_GE(contrast, 4.5);
    const juce::File shots = juce::File(TARVELION_SOURCE_DIR).getChildFile("build/screenshots");
    shots.createDirectory();
    runAndRead("import -window root '" + shots.getChildFile("device-alert-in-front.png").getFullPathName().toStdString()
               + "'");
    // Its key answers it; then the main window has the keys again: Ctrl+comma opens the preferences.
    runAndRead("xdotool key Return");
    EXPECT_TRUE(pollUntil([&] { return alertWindow() == 0; }, 30000));
    const auto main = mainWindow(10000);
    EXPECT_TRUE(pollUntil([&] { return focused() == std::stoul(main, nullptr, 16); }, 30000))
        << "focus " << focused() << " main " << main;
    runAndRead("xdotool key ctrl+comma");
    EXPECT_FALSE(viewableWindow("Tarvelion Preferences", 60000).empty());

    // The server comes: the program joins it without being asked.
    pid_t jack = 0;
    char* jackArgs[] = { const_cast<char*>("jackd"),
                         const_cast<char*>("--no-realtime"),
                         const_cast<char*>("-n"),
                         const_cast<char*>(server.c_str()),
                         const_cast<char*>("-t"),
                         const_cast<char*>("10000"),
                         const_cast<char*>("-d"),
                         const_cast<char*>("dummy"),
                         const_cast<char*>("-r"),
                         const_cast<char*>("48000"),
                         const_cast<char*>("-p"),
                         const_cast<char*>("256"),
                         nullptr };
    posix_spawn_file_actions_t jackOutput;
    posix_spawn_file_actions_init(&jackOutput);
    posix_spawn_file_actions_addopen(&jackOutput, STDOUT_FILENO, (home + "/jackd.log").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&jackOutput, STDOUT_FILENO, STDERR_FILENO);
    ASSERT_EQ(::posix_spawnp(&jack, "jackd", &jackOutput, nullptr, jackArgs, environ), 0);
    posix_spawn_file_actions_destroy(&jackOutput);
    EXPECT_TRUE(pollUntil(
        [] { return runAndRead("timeout -k 2 10 jack_lsp 2>/dev/null").find("Tarvelion:out_1") != std::string::npos; },
        60000))
        << runAndRead("timeout -k 2 10 jack_lsp 2>&1") << "the server's log:\n"
        << runAndRead("cat '" + home + "/jackd.log'");
    EXPECT_EQ(terminate(), 0);
    ::kill(jack, SIGTERM);
    ::waitpid(jack, nullptr, 0);
}

namespace
{
/** The skin component's x, y, width and height on the screen; zeros when it does not show. */
std::array<int, 4> skinPlace(const std::string& id)
{
    std::istringstream fields(juce::String(evaluateInSkin("var c = getComponent('" + id
                                                          + "'); c && c.visible ? [c.xRelativeToScreen, "
                                                            "c.yRelativeToScreen, c.width, c.height].join(' ') : ''"))
                                  .trim()
                                  .unquoted()
                                  .toStdString());
    std::array<int, 4> place {};
    fields >> place[0] >> place[1] >> place[2] >> place[3];
    return place;
}
} // namespace

TEST_F(ProgramRun, FourPhoneClientsOnTheNetworkAtTheStartAreAskedAboutOneAfterAnotherAndEachOnce)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    // Stacking and focus as on a desktop: a window manager on a display of the test's own.
    ASSERT_NO_FATAL_FAILURE(startWindowManager());
    for (const std::string edition : { "tarvelion", "sorrelcast" })
    {
        SCOPED_TRACE(edition);
        std::vector<pid_t> phones;
        for (int phone = 1; phone <= 4; ++phone)
            phones.push_back(announce("phone " + std::to_string(phone), 7800 + phone));
        start({}, edition == "tarvelion" ? TARVELION_PROGRAM : SORRELCAST_PROGRAM);
        // One prompt shows at a time; the next (another client's) once it is answered.
        std::string shown;
        const auto nextPrompt = [&](const std::string& after) {
            std::pair<std::string, std::string> prompt;
            bool one = true;
            const bool found = pollUntil(
                [&] {
                    const auto prompts = remotePrompts();
                    one = one && prompts.size() <= 1;
                    if (prompts.size() != 1 || prompts[0].second == after)
                        return false;
                    prompt = prompts[0];
                    return true;
                },
                120000);
            EXPECT_TRUE(one) << "two prompts at once";
            EXPECT_TRUE(found) << "no prompt after \"" << after << "\"";
            return prompt;
        };
        std::set<std::string> named, allowed;
        auto prompt = nextPrompt("");
        named.insert(prompt.second);
        // A client whose question waits announces itself again (its phone left the network and
        // came back): it is asked about once all the same.
        const int again = prompt.second == "Remote control: phone 2" ? 3 : 2;
        withdraw(phones[static_cast<size_t>(again - 1)]);
        phones[static_cast<size_t>(again - 1)] = announce("phone " + std::to_string(again), 7800 + again);
        EXPECT_TRUE(pollUntil(
            [&] {
                return osc::test::browseServices("_BrennockGantryRemoteClient._udp")
                           .find("=;lo;IPv4;phone\\032" + std::to_string(again) + ";")
                       != std::string::npos;
            },
            30000));
        for (int answered = 1; answered <= 4; ++answered)
        {
            SCOPED_TRACE(prompt.second);
            // Allowed (Return) or denied (Escape), a key on the prompt, which has the keyboard focus.
            runAndRead("xdotool windowfocus --sync " + prompt.first + " key "
                       + (answered % 2 == 1 ? "Return" : "Escape"));
            if (answered % 2 == 1)
                allowed.insert(prompt.second.substr(prompt.second.find(": ") + 2));
            ASSERT_TRUE(pollUntil(
                [&] {
                    const auto prompts = remotePrompts();
                    return prompts.empty() || prompts[0].first != prompt.first;
                },
                30000));
            if (answered == 4)
                break;
            prompt = nextPrompt(prompt.second);
            EXPECT_TRUE(named.insert(prompt.second).second) << "asked again";
        }
        EXPECT_EQ(named, (std::set<std::string> { "Remote control: phone 1", "Remote control: phone 2",
                                                  "Remote control: phone 3", "Remote control: phone 4" }));
        // The next question is a new client's: none came again for the client announced twice.
        phones.push_back(announce("phone 5", 7805));
        EXPECT_EQ(nextPrompt("").second, "Remote control: phone 5");
        EXPECT_EQ(terminate(), 0);
        // The allowed names are kept, the denied ones not.
        std::istringstream kept(
            storedSetting(dataFolder + "/" + edition + "/" + edition + ".settings", "remoteApprovedClients"));
        std::set<std::string> approved;
        for (std::string line; std::getline(kept, line);)
            if (!line.empty())
                approved.insert(line);
        EXPECT_EQ(approved, allowed);
        for (const pid_t phone : phones)
            withdraw(phone);
        // Gone from the network before the next edition starts, or it would be asked about phone 5.
        EXPECT_TRUE(pollUntil(
            [] {
                return osc::test::browseServices("_BrennockGantryRemoteClient._udp").find("phone") == std::string::npos;
            },
            30000));
    }
}

// The sequence of a crash seen once: the tap pop-over open, Link on, a phone client announced and
// allowed on its prompt, again and again; the prompt comes with the pointer on the pop-over (which
// then stays open under it) or away from it (the prompt's focus closes it), and is answered by a
// click on Allow or by its key.
TEST_F(ProgramRun, PhoneClientsAllowedWhileTheTapPopoverIsOpenAndLinkIsOnLeaveTheProgramRunning)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    ASSERT_NO_FATAL_FAILURE(startWindowManager());
    ASSERT_TRUE(startWithSkinDebugger());
    ASSERT_TRUE(pollUntil([] { return evaluateInSkin("typeof loadPack") == "\"function\"\n"; }, 120000));
    // Link in this run's own network, which holds the loopback device alone.
    evaluateInSkin("dispatchLogicControl('fam(Session)[0x1].AbletonLink', true)");
    ASSERT_TRUE(pollUntil(
        [] { return evaluateInSkin("getLogicControlState('fam(Session)[0x1].AbletonLink')") == "true\n"; }, 30000));
    const auto ended = [&] {
        int status = 0;
        return ::waitpid(pid, &status, WNOHANG) == pid;
    };
    // The pop-over: the program's viewable window of no name and of its size.
    const auto popover = [&] {
        std::istringstream windows(
            runAndRead("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^$' 2>/dev/null"));
        for (std::string id; windows >> id;)
            if (const auto at = windowGeometry(id); at[2] >= 240 && at[3] >= 110 && at[2] < 400)
                return id;
        return std::string();
    };
    const auto pointAt = [](int x, int y) {
        runAndRead("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
    };
    for (int round = 1; round <= 4; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(pollUntil(
            [&] {
                const auto tempo = skinPlace("sessionTempoReset");
                if (tempo[2] > 0)
                {
                    pointAt(tempo[0] + tempo[2] / 2, tempo[1] + tempo[3] / 2);
                    runAndRead("xdotool click 1");
                }
                return pollUntil([&] { return !popover().empty(); }, 3000);
            },
            60000));
        const auto box = windowGeometry(popover());
        if (round % 2 == 1)
            pointAt(box[0] + box[2] / 2, box[1] + box[3] - 20);
        else
            pointAt(640, 700);
        announce("phone " + std::to_string(round), 7900 + round);
        std::vector<std::pair<std::string, std::string>> prompts;
        ASSERT_TRUE(pollUntil(
            [&] {
                prompts = remotePrompts();
                return prompts.size() == 1 && windowGeometry(prompts[0].first)[2] >= 300;
            },
            60000));
        EXPECT_EQ(prompts[0].second, "Remote control: phone " + std::to_string(round));
        const auto at = settledGeometry(prompts[0].first);
        ASSERT_GT(at[2], 0);
        // Allow, the left one of the two buttons at its bottom, or Return. A click or key the
        // framework reads before the prompt has drawn itself can be lost: it is given again while
        // the prompt shows.
        ASSERT_TRUE(pollUntil(
            [&] {
                if (round <= 2)
                    runAndRead("xdotool mousemove --sync " + allowButtonOf(at) + " click 1");
                else
                    runAndRead("xdotool windowfocus --sync " + prompts[0].first + " key Return");
                return pollUntil([&] { return remotePrompts().empty(); }, 5000);
            },
            60000));
        // Allowed, the client is written into the settings; the program lives on past the seconds
        // after the answer.
        EXPECT_TRUE(clientApprovedInTheSettings("phone " + std::to_string(round)));
        ASSERT_FALSE(pollUntil(ended, 5000)) << "the program ended";
        // The pop-over closed if it was still open.
        runAndRead("xdotool key Escape");
        pointAt(640, 700);
        runAndRead("xdotool click 1");
        EXPECT_TRUE(pollUntil([&] { return popover().empty(); }, 30000));
    }
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(programErrors().find("Sanitizer"), std::string::npos) << programErrors();
}

namespace
{
/** A pad's state as the skin reads it: 0 empty, 1 loaded, 2 waiting for its beat, 3 playing. */
int padState(int column)
{
    return std::atoi(
        evaluateInSkin("getIntegerControlState('fam(PadColumn" + std::to_string(column) + ")[0x1].PadState')").c_str());
}

/** The middle of a shown skin component, as "x y" for xdotool. */
std::string middleOf(const std::array<int, 4>& place)
{
    return std::to_string(place[0] + place[2] / 2) + " " + std::to_string(place[1] + place[3] / 2);
}
} // namespace

// While a phone client's question is up, the performance goes on: the key 1 (the built-in
// keyboard's launch of the first pad) typed to the main window and a click on the grid each start
// a pad, and the question stays in front of the main window until a click on Allow answers it.
TEST_F(ProgramRun, APhoneClientsQuestionLeavesThePerformanceItsKeysAndClicksUntilItIsAnswered)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    ASSERT_NO_FATAL_FAILURE(startWindowManager());
    ASSERT_NO_FATAL_FAILURE(startWithLoopsPack());
    const std::string window = mainWindow(30000);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(pollUntil([] { return padState(1) == 1 && padState(2) == 1; }, 60000)) << padState(1) << padState(2);
    runAndRead("xdotool windowactivate --sync " + window + " mousemove --sync 640 780");

    announce("phone 1", 7901);
    std::vector<std::pair<std::string, std::string>> prompts;
    ASSERT_TRUE(pollUntil(
        [&] {
            prompts = remotePrompts();
            return prompts.size() == 1 && windowGeometry(prompts[0].first)[2] >= 300;
        },
        60000));
    const auto at = settledGeometry(prompts[0].first);
    ASSERT_GT(at[2], 0);
    // The keyboard stayed with the main window.
    EXPECT_EQ(std::stoul(runAndRead("xdotool getwindowfocus")), std::stoul(window, nullptr, 16));
    // Typed again only while the pad has not moved: a second 1 would stop it.
    EXPECT_TRUE(pollUntil(
        [&] {
            if (padState(1) == 1)
                runAndRead("xdotool key 1");
            return pollUntil([] { return padState(1) == 3; }, 5000);
        },
        30000))
        << "the key did not start the first pad: " << padState(1);
    EXPECT_TRUE(pollUntil(
        [&] {
            // Where the pad lies now: the grid may still be laid out again after the pack's load.
            if (const auto pad = skinPlace("padloopC2L1"); padState(2) == 1 && pad[2] > 0)
                runAndRead("xdotool mousemove --sync " + middleOf(pad)
                           + " sleep 0.1 click 1 sleep 0.1 mousemove --sync 640 780");
            return pollUntil([] { return padState(2) == 3; }, 5000);
        },
        30000))
        << "the click did not start the second pad: " << padState(2);
    // Still open, and in front of the main window that took the click (the window manager's list
    // runs from the bottom up).
    ASSERT_EQ(remotePrompts().size(), 1u);
    auto stacking = runAndRead("xprop -root _NET_CLIENT_LIST_STACKING");
    std::replace(stacking.begin(), stacking.end(), '\n', ',');
    const auto placeInStack = [&](const std::string& id) { return stacking.find(" " + id + ","); };
    const auto promptPlace = placeInStack(runAndRead("printf 0x%x " + prompts[0].first)),
               mainPlace = placeInStack(window);
    EXPECT_TRUE(promptPlace != std::string::npos && mainPlace != std::string::npos && promptPlace > mainPlace)
        << stacking << " " << prompts[0].first << " " << window;
    tarvelion::test::program_run::saveScreenshot("remote-question-while-playing.png");

    // Allow, the left one of the two buttons at its bottom: the client's name is kept.
    runAndRead("xdotool mousemove --sync " + allowButtonOf(at) + " sleep 0.1 click 1");
    EXPECT_TRUE(pollUntil([&] { return remotePrompts().empty(); }, 30000));
    EXPECT_TRUE(clientApprovedInTheSettings("phone 1"));
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(programErrors().find("Sanitizer"), std::string::npos) << programErrors();
}

// The sequence of a crash seen after Allow: a loop playing with Link on and the mixer shown, the tap
// pop-over opened just before a phone client's question comes (clicked open and shut until it
// does), clicks and digit keys on the main window while the question is up, then Allow, for the
// first client ever approved and two more.
TEST_F(ProgramRun, PhoneClientsAllowedJustAfterTheTapPopoverOpensOverAPlayingMixerLeaveTheProgramRunning)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    ASSERT_NO_FATAL_FAILURE(startWindowManager());
    ASSERT_NO_FATAL_FAILURE(startWithLoopsPack());
    evaluateInSkin("dispatchLogicControl('fam(Session)[0x1].AbletonLink', true)");
    ASSERT_TRUE(pollUntil(
        [] { return evaluateInSkin("getLogicControlState('fam(Session)[0x1].AbletonLink')") == "true\n"; }, 30000));
    const auto pad = skinPlace("padloopC1L1");
    ASSERT_GT(pad[2], 0);
    ASSERT_TRUE(pollUntil(
        [&] {
            if (padState(1) == 1)
                runAndRead("xdotool mousemove --sync " + middleOf(pad) + " sleep 0.1 click 1");
            return pollUntil([] { return padState(1) == 3; }, 5000);
        },
        60000))
        << padState(1);
    evaluateInSkin("showMixer()");
    ASSERT_TRUE(pollUntil([] { return skinPlace("volumeSlider2")[2] > 0; }, 30000));
    const std::string window = mainWindow(30000);
    ASSERT_FALSE(window.empty());
    const auto ended = [&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; };
    for (int round = 1; round <= 3; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto tempo = skinPlace("sessionTempoReset"), fader = skinPlace("volumeSlider2");
        ASSERT_TRUE(tempo[2] > 0 && fader[2] > 0);
        // The tempo's button clicked every 0.1 to 0.4 s, opening and closing the pop-over, until
        // the question shows.
        const std::string stop = home + "/question-shown";
        runAndRead("rm -f '" + stop + "'");
        const std::string clicker = "while [ ! -e '" + stop + "' ]; do xdotool mousemove --sync " + middleOf(tempo)
                                    + " click 1 mousemove --sync 640 600; sleep 0.$((RANDOM % 4 + 1)); done";
        char* args[] = { const_cast<char*>("bash"), const_cast<char*>("-c"), const_cast<char*>(clicker.c_str()),
                         nullptr };
        pid_t clicking = 0;
        ASSERT_EQ(::posix_spawnp(&clicking, "bash", nullptr, nullptr, args, environ), 0);
        announce("phone " + std::to_string(round), 7900 + round);
        std::vector<std::pair<std::string, std::string>> prompts;
        const bool asked = pollUntil(
            [&] {
                prompts = remotePrompts();
                return prompts.size() == 1;
            },
            60000);
        runAndRead("touch '" + stop + "'");
        ::waitpid(clicking, nullptr, 0);
        ASSERT_TRUE(asked);
        ASSERT_TRUE(pollUntil([&] { return windowGeometry(prompts[0].first)[2] >= 300; }, 30000));
        const auto at = settledGeometry(prompts[0].first);
        ASSERT_GT(at[2], 0);
        // Clicks on the mixer and digits typed to the main window while the question is up.
        for (int click = 1; click <= 3; ++click)
            runAndRead("xdotool mousemove --sync " + middleOf(fader) + " click 1 mousemove --sync 640 600 click 1 "
                       + "windowfocus --sync " + window + " key " + std::to_string(click));
        // Allow, and more clicks and keys right after it.
        runAndRead("xdotool mousemove --sync " + allowButtonOf(at)
                   + " sleep 0.1 click 1 mousemove --sync 640 600 click 1 key 9 sleep 0.1 click 1 key 8");
        ASSERT_TRUE(pollUntil([&] { return remotePrompts().empty(); }, 30000));
        EXPECT_TRUE(clientApprovedInTheSettings("phone " + std::to_string(round)));
        // The program lives on past the seconds after the answer.
        ASSERT_FALSE(pollUntil(ended, 3000)) << "the program ended: " << programErrors();
        runAndRead("xdotool key Escape");
    }
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(programErrors().find("Sanitizer"), std::string::npos) << programErrors();
}

TEST_F(ProgramRun, AFrenchSpeakingUsersFirstStartKeepsMacAzertyAsTheKeyboardWithItsIdAlone)
{
    const RestoredEnvironment restored({ "LANGUAGE" });
    ::setenv("LANGUAGE", "fr", 1);
    const std::string file = dataFolder + "/tarvelion/tarvelion.settings";
    start();
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(storedSetting(file, "keyboardControllerMapping"),
              "in: out: useIn:0 useOut:0 forced:0 controllerId:1901484378\n");
}

TEST_F(ProgramRun, AStoredKeyboardThatNoControllerHasLeavesTheKeysUnmappedAndCtrlCommaOpensNothing)
{
    // Keyboard focus matters here: a display of this test's own.
    ASSERT_TRUE(tarvelion::test::usePrivateDisplay());
    const juce::File file(dataFolder + "/tarvelion/tarvelion.settings");
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    const juce::String unknown = "in: out: useIn:0 useOut:0 forced:0 controllerId:4242";
    ASSERT_TRUE(file.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                     "  <VALUE name=\"keyboardControllerMapping\" val=\""
                                     + unknown + "\"/>\n</PROPERTIES>\n"));
    start();
    const std::string window = mainWindow(10000);
    ASSERT_FALSE(window.empty());
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        runAndRead("xdotool windowfocus --sync " + window + " key ctrl+comma");
        EXPECT_EQ(viewableWindow("Tarvelion Preferences", 2000), "") << "Ctrl+comma opened the preferences";
    }
    // The keys do reach the program: F12, which the main window hears itself, shows the developer
    // window (pressed again until it shows: early presses may be lost while the program starts).
    bool developerShown = false;
    for (int attempt = 0; attempt < 8 && !developerShown; ++attempt)
    {
        // The main window asked for again: the first native one may have given way to another.
        runAndRead("xdotool windowfocus --sync " + mainWindow(10000) + " key F12");
        developerShown = !viewableWindow("DeveloperWindow", 5000).empty();
    }
    EXPECT_TRUE(developerShown);
    EXPECT_EQ(viewableWindow("Tarvelion Preferences", 0), "");
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(storedSetting(file.getFullPathName().toStdString(), "keyboardControllerMapping"),
              unknown.toStdString() + "\n")
        << "the stored keyboard stays";
}

TEST_F(ProgramRun, ALibraryOfEarlierBuildsInTheOldMusicFolderIsOpenedFromTheNewOne)
{
    start();
    EXPECT_EQ(terminate(), 0);
    // As an earlier build left it: the library under "Tarvelion" in the music folder.
    ASSERT_EQ(runAndRead("cd '" + home + "/Music' && mv Brennock Tarvelion && echo moved"), "moved\n");
    start();
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(runAndRead("ls '" + home + "/Music/Brennock'"), "Recordings\nSamples\ntarvelion.tarveliondb\n");
    EXPECT_EQ(runAndRead("readlink '" + home + "/Music/Tarvelion'"), home + "/Music/Brennock\n");
    EXPECT_EQ(storedSetting(dataFolder + "/tarvelion/tarvelion.settings", "launchCount"), "2\n");
}

TEST_F(ProgramRun, SettingsWrittenByAnEarlierVersionAreStampedWithTheRunningOneDuringStartUp)
{
    const std::string folder = dataFolder + "/tarvelion";
    const std::string file = folder + "/tarvelion.settings";
    runAndRead("mkdir -p '" + folder + "'");
    juce::File(file).replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                     "  <VALUE name=\"programVersion\" val=\"1.2.0\"/>\n"
                                     "  <VALUE name=\"launchCount\" val=\"7\"/>\n"
                                     "  <VALUE name=\"Show Tooltips\" val=\"1\"/>\n"
                                     "  <VALUE name=\"mainWindowPosition\" val=\"30,40\"/>\n"
                                     "</PROPERTIES>\n",
                                     false, false, "\n");
    start();
    // Rewritten while the program runs: a file that existed is saved at the end of the start.
    EXPECT_TRUE(pollUntil([&] { return storedSetting(file, "programVersion") == "2.0.4\n"; }, 30000))
        << storedSetting(file, "programVersion");
    EXPECT_EQ(storedSetting(file, "launchCount"), "8\n");
    EXPECT_EQ(storedSetting(file, "Show Tooltips"), "1\n");
    EXPECT_EQ(storedSetting(file, "mainWindowPosition"), "30,40\n");
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(storedSetting(file, "programVersion"), "2.0.4\n");
    EXPECT_EQ(storedSetting(file, "Show Tooltips"), "1\n");
}

TEST_F(ProgramRun, AWebBrowserThatASkinScriptAppendsLoadsItsPageInAChildProcessThatEndsWithTheProgram)
{
    if (tarvelion::test::rerunIsolated(tarvelion::test::loopbackNetwork()))
        return;
    const std::string site = home + "/site";
    ASSERT_TRUE(juce::File(site).createDirectory());
    juce::File(site).getChildFile("page.html").replaceWithText("<html><body>embedded</body></html>");
    tarvelion::test::LoopbackWebServer server { juce::File(site) };
    ASSERT_GT(server.waitForPort(), 0);
    const auto page = server.address("/page.html").toStdString();

    ASSERT_TRUE(startWithSkinDebugger()) << debuggerListeners();
    std::string answer;
    ASSERT_TRUE(pollUntil(
        [&] {
            answer = evaluateInSkin("typeof appendChild");
            return answer == "\"function\"\n";
        },
        120000))
        << answer;
    evaluateInSkin("appendChild('toolbar', '<webbrowser id=\"web\" class=\"fullSize\"><param name=\"url\" value=\""
                   + page + "\"/></webbrowser>'); 0");
    EXPECT_TRUE(pollUntil([&] { return server.requests().contains("GET /page.html"); }, 60000)) << server.requests();

    // The page runs in the program's executable started again as the web view's child.
    const auto children = [&] { return runAndRead("ps -o pid=,args= --ppid " + std::to_string(pid)); };
    std::string listed;
    pid_t child = 0;
    EXPECT_TRUE(pollUntil(
        [&] {
            listed = children();
            std::smatch found;
            if (!std::regex_search(listed, found, std::regex(R"((\d+) \S*tarvelion --juce-gtkwebkitfork-child)")))
                return false;
            child = std::stoi(found[1]);
            return true;
        },
        120000))
        << listed;

    EXPECT_EQ(terminate(), 0) << programErrors();
    if (child > 0)
    {
        EXPECT_TRUE(pollUntil([&] { return ::kill(child, 0) != 0; }, 10000))
            << runAndRead("ps -o pid,stat,args -p " + std::to_string(child));
    }
}

TEST_F(ProgramRun, TheProgramsMenuOpensAboutAndPreferencesAndAboutsBoxTogglesTheAnonymousData)
{
    // Keyboard focus and clicks: a display of this test's own, large enough for the main window.
    ASSERT_TRUE(tarvelion::test::usePrivateDisplay(1280, 800));
    // A settings file that sends anonymous data, so that one click on the box must store "0".
    const std::string settingsFile = dataFolder + "/tarvelion/tarvelion.settings";
    ASSERT_TRUE(juce::File(settingsFile).getParentDirectory().createDirectory());
    ASSERT_TRUE(juce::File(settingsFile)
                    .replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE "
                                     "name=\"Send anonymous data\" val=\"1\"/></PROPERTIES>\n"));
    start();
    const std::string window = mainWindow(10000);
    ASSERT_FALSE(window.empty());
    // The menus are used once the skin has loaded (its body far beyond the package's size), by
    // when the application commands are registered and the bar lists its menu.
    const auto pixel = [&](int x, int y) {
        // The main window as it is now: its first native window may have given way to another.
        const auto current = mainWindow(2000);
        const auto now = windowGeometry(current.empty() ? window : current);
        return runAndRead("import -window root png:- 2>/dev/null | convert png:- -crop 1x1+"
                          + std::to_string(now[0] + x) + "+" + std::to_string(now[1] + y)
                          + " +repage txt:- 2>/dev/null");
    };
    ASSERT_TRUE(pollUntil([&] { return pixel(1100, 650).find("#222529") != std::string::npos; }, 60000));

    // A result is waited for with the pointer moved by a pixel now and then: the framework's X
    // event loop here can leave events it has already read (an exposure, a key) untreated until
    // the next one arrives, as a user's hand on the mouse always brings.
    const auto waitNudging = [&](const std::function<bool()>& done, int timeoutMs) {
        int step = 0;
        return pollUntil(
            [&] {
                if (done())
                    return true;
                if (++step % 20 == 0)
                    runAndRead(std::string("xdotool mousemove_relative -- ") + (step % 40 == 0 ? "-1" : "1") + " 0");
                return false;
            },
            timeoutMs);
    };
    const auto shownWindows = [&] {
        std::set<std::string> shown;
        std::istringstream ids(
            runAndRead("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " '.*' 2>/dev/null"));
        for (std::string id; ids >> id;)
            shown.insert(id);
        return shown;
    };
    // The bar's first menu, named after the program, opened by a click, and an item chosen by a
    // click on its row: About first, then Preferences, past FAQ and a separator (rows 13 and 66
    // pixels down the menu's window). A click the bar takes while it still counts
    // the last menu as open opens nothing, so the bar is clicked again until a menu shows. The row
    // is clicked once the menu's window has drawn its items.
    const auto chooseItemOnce = [&](int rowY, const std::string& title) {
        const auto before = shownWindows();
        std::string menu;
        for (int attempt = 0; attempt < 6 && menu.empty(); ++attempt)
        {
            runAndRead("xdotool windowraise " + window + " windowfocus --sync " + window);
            runAndRead("xdotool mousemove --window " + window + " 30 10 click 1");
            waitNudging(
                [&] {
                    for (const auto& id : shownWindows())
                        if (before.count(id) == 0)
                            menu = id;
                    return !menu.empty();
                },
                10000);
        }
        if (menu.empty())
            return std::string();
        // Read off the root window: importing a menu window that closes meanwhile can block.
        const auto at = windowGeometry(menu);
        const auto picture = [&](const std::string& format) {
            return runAndRead("import -window root -crop " + std::to_string(at[2]) + "x" + std::to_string(at[3]) + "+"
                              + std::to_string(at[0]) + "+" + std::to_string(at[1]) + " " + format + " 2>/dev/null");
        };
        waitNudging(
            [&] {
                const std::string first = picture("rgb:- | md5sum");
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return picture("rgb:- | md5sum") == first && picture("-format %k info:-") != "1";
            },
            30000);
        runAndRead("xdotool mousemove " + std::to_string(at[0] + 40) + " " + std::to_string(at[1] + rowY)
                   + " sleep 0.3 click 1");
        std::string shown;
        waitNudging(
            [&] {
                shown = viewableWindow(title, 0);
                return !shown.empty();
            },
            30000);
        return shown;
    };
    // A click on the row that the menu lost (seen about one time in four on a busy machine) is
    // made again: the windows open once each, so a late first one leaves no second.
    const auto chooseItem = [&](int rowY, const std::string& title) {
        std::string shown;
        for (int attempt = 0; attempt < 3 && shown.empty(); ++attempt)
        {
            shown = viewableWindow(title, 0);
            if (shown.empty())
                shown = chooseItemOnce(rowY, title);
        }
        return shown;
    };
    const std::string about = chooseItem(13, "About");
    ASSERT_FALSE(about.empty()) << "the menu's first item did not open the about window";
    const auto geometry = settledGeometry(about);
    EXPECT_EQ(geometry[2], 400);
    EXPECT_EQ(geometry[3], 304);

    // The box at (0, 240, 20, 20) toggles the setting and leaves the window open. The pointer rests
    // on it first, so that the hover outline is drawn before the picture to compare is taken; the
    // click comes once the window shows the same picture twice in a row.
    const auto box = [&] {
        const auto now = windowGeometry(about);
        return runAndRead("import -window root -crop 16x16+" + std::to_string(now[0] + 2) + "+"
                          + std::to_string(now[1] + 242) + " rgb:- 2>/dev/null | md5sum");
    };
    runAndRead("xdotool mousemove --window " + about + " 10 250");
    std::string before;
    EXPECT_TRUE(pollUntil(
        [&] {
            const std::string first = box();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            before = box();
            return before == first;
        },
        30000));
    runAndRead("xdotool click 1");
    EXPECT_TRUE(waitNudging([&] { return box() != before; }, 60000)) << "the box never changed";
    EXPECT_FALSE(viewableWindow("About", 1000).empty()) << "the box's click closed the window";

    // Escape closes it; the second item opens the preferences (Ctrl+comma: the preferences test).
    runAndRead("xdotool windowraise " + about + " windowfocus --sync " + about + " key Escape");
    EXPECT_TRUE(waitNudging([&] { return viewableWindow("About", 0).empty(); }, 60000))
        << "Escape left the about window open";
    EXPECT_FALSE(chooseItem(66, "Tarvelion Preferences").empty())
        << "the menu's second item did not open the preferences";

    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(storedSetting(settingsFile, "Send anonymous data"), "0\n");
}

namespace
{
/** A python3 server on 127.0.0.1 standing for the update service: each POST /request.php goes as
    one line, its body's parameters as a JSON list of pairs (parse_qsl), to a log; it answers with
    the reply file's text, or closes the connection unanswered while the file holds "CLOSE". */
class UpdateCaptureServer
{
public:
    explicit UpdateCaptureServer(const std::string& folder)
        : portFile(folder + "/update-port"), logFile(folder + "/update-requests.log"),
          replyFile(folder + "/update-reply")
    {
        static const char* const script = R"(
import http.server, json, os, socket, sys, urllib.parse
port_file, log_file, reply_file = sys.argv[1:4]
class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, format, *args):
        pass
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0"))).decode()
        with open(log_file, "a") as log:
            log.write(self.path + " " + json.dumps(urllib.parse.parse_qsl(body)) + "\n")
        reply = open(reply_file).read() if os.path.exists(reply_file) else ""
        if reply == "CLOSE":
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        data = reply.encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".tmp", "w") as out:
    out.write(str(server.server_port))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
)";
        server.start(script, { portFile, logFile, replyFile }, juce::File(portFile));
    }
    UpdateCaptureServer(const UpdateCaptureServer&) = delete;
    UpdateCaptureServer& operator=(const UpdateCaptureServer&) = delete;

    /** "http://127.0.0.1:<port>" once the server listens; empty when it never did. */
    std::string host()
    {
        const int port = server.waitForPort();
        return port > 0 ? "http://127.0.0.1:" + std::to_string(port) : std::string();
    }
    void setReply(const std::string& text) { juce::File(replyFile).replaceWithText(text, false, false, "\n"); }
    std::vector<std::string> requests() const
    {
        std::vector<std::string> lines;
        std::istringstream log(juce::File(logFile).loadFileAsString().toStdString());
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        return lines;
    }

private:
    std::string portFile, logFile, replyFile;
    tarvelion::test::LoopbackPythonServer server;
};

/** The program's runs, each with a deployment naming the capture server as the update host and an
    xdg-open first on PATH that records the addresses it is given. */
class UpdateCheckRun : public ProgramRun
{
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // Keyboard focus matters: a display of this test's own.
        ASSERT_TRUE(tarvelion::test::usePrivateDisplay());
        server = std::make_unique<UpdateCaptureServer>(home);
        updateHost = server->host();
        ASSERT_FALSE(updateHost.empty()) << "the capture server never listened";
        writeDeployment("UPDATE_HOST=" + updateHost + "\n");
        const juce::File stub(home + "/bin/xdg-open");
        ASSERT_TRUE(stub.getParentDirectory().createDirectory());
        ASSERT_TRUE(stub.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + home + "/opened.log'\n", false,
                                         false, "\n"));
        ASSERT_EQ(::chmod(stub.getFullPathName().toRawUTF8(), 0755), 0);
        const char* path = std::getenv("PATH");
        earlierPath = path != nullptr ? path : "/usr/bin:/bin";
        ::setenv("PATH", (home + "/bin:" + earlierPath).c_str(), 1);
    }

    void TearDown() override
    {
        if (!earlierPath.empty())
            ::setenv("PATH", earlierPath.c_str(), 1);
        ProgramRun::TearDown();
        server.reset();
    }

    /** The data folder's deployment file, readable by its owner alone. */
    void writeDeployment(const std::string& text)
    {
        const juce::File file(dataFolder + "/tarvelion/deployment.conf");
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithText(text, false, false, "\n"));
        ASSERT_EQ(::chmod(file.getFullPathName().toRawUTF8(), 0600), 0);
    }

    /** A viewable window of the program other than its main window, with that title (the update
        alert has none); empty after the timeout. */
    std::string otherWindow(const std::string& title, int timeoutMs)
    {
        // The main window shows before any other (the default skin takes a while to load under the
        // sanitizers); without it, the main window's own empty title would match an untitled alert.
        const std::string main = mainWindow(std::max(timeoutMs, 30000));
        if (main.empty())
            return {};
        std::string id;
        pollUntil(
            [&] {
                std::istringstream windows(
                    runAndRead("xdotool search --all --pid " + std::to_string(pid) + " --name '.*' 2>/dev/null"));
                for (std::string window; windows >> window;)
                {
                    char hex[32];
                    std::snprintf(hex, sizeof hex, "0x%lx", std::stoul(window));
                    if (hex != main && runAndRead("xdotool getwindowname " + window + " 2>/dev/null") == title + "\n"
                        && runAndRead("xwininfo -id " + window + " 2>/dev/null").find("IsViewable")
                               != std::string::npos)
                    {
                        id = hex;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return id;
    }
    bool isViewable(const std::string& window)
    {
        return runAndRead("xwininfo -id " + window + " 2>/dev/null").find("IsViewable") != std::string::npos;
    }
    std::string opened() { return runAndRead("cat '" + home + "/opened.log' 2>/dev/null"); }
    std::string settingsFile() { return dataFolder + "/tarvelion/tarvelion.settings"; }

    /** Sends the xdotool actions to the alert until it goes: a key or click that arrives while the
        program is still busy starting (or before the alert has drawn itself) can be lost. */
    bool actOnAlert(const std::string& alert, const std::string& actions)
    {
        for (int attempt = 0; attempt < 8; ++attempt)
        {
            runAndRead("xdotool windowraise " + alert + " windowfocus --sync " + alert + " " + actions);
            if (pollUntil([&] { return !isViewable(alert); }, 4000))
                return true;
        }
        return false;
    }
    /** The update alert's button: 0 Download, 1 Forget, 2 Later, clicked until the alert goes. */
    bool clickAlertButton(const std::string& alert, int button)
    {
        const auto settled = settledGeometry(alert);
        if (settled[2] == 0)
            return false;
        // The three buttons in a row centred at the bottom, Forget in the middle: its centre lies
        // half the difference of its neighbours' widths right of the window's centre.
        const int x = settled[2] / 2 + (button - 1) * settled[2] / 4 + 8;
        const int y = static_cast<int>(settled[3] * 0.95f) - 14;
        return actOnAlert(alert, "mousemove --window " + alert + " " + std::to_string(x) + " " + std::to_string(y)
                                     + " click 1");
    }

    std::unique_ptr<UpdateCaptureServer> server;
    std::string updateHost;
    std::string earlierPath;
};

const std::string updateRequest =
    R"req(/request.php [["action", "version"], ["applicationId", "TARVELION"], ["version", "2.0.4.3 (64bits)"], ["plateform", "Linux"]])req";
} // namespace

TEST_F(UpdateCheckRun, AsksOncePerLaunchAndShowsTheServicesMessage)
{
    server->setReply("<r><message>hi</message></r>");
    start();
    EXPECT_FALSE(otherWindow("Information", 60000).empty()) << "no \"Information\" box";
    EXPECT_EQ(server->requests(), std::vector<std::string> { updateRequest });
    EXPECT_EQ(terminate(), 0);

    // Without an update host nothing is asked.
    writeDeployment("UPDATE_HOST=\n");
    start();
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(server->requests().size(), 1u);
}

TEST_F(UpdateCheckRun, DownloadOpensOnlyAnHttpsLinkOfTheUpdateHost)
{
    const std::string link = "https://127.0.0.1/get/tarvelion-2.1.0.deb?os=linux";
    server->setReply("<r><update><version>2.1.0.1.2</version><description>New</description><link>" + link
                     + "</link></update></r>");
    start();
    const std::string alert = otherWindow("", 60000);
    ASSERT_FALSE(alert.empty()) << "no update alert";
    EXPECT_TRUE(actOnAlert(alert, "key Return")) << "the alert stayed";
    EXPECT_TRUE(pollUntil([&] { return opened() == link + "\n"; }, 120000)) << opened();
    EXPECT_EQ(terminate(), 0);

    server->setReply("<r><update><version>2.1.0.1.2</version><link>https://downloads.example.net/tarvelion.deb</link>"
                     "</update></r>");
    start();
    const std::string foreign = otherWindow("", 60000);
    ASSERT_FALSE(foreign.empty()) << "no update alert";
    EXPECT_TRUE(actOnAlert(foreign, "key Return")) << "the alert stayed";
    EXPECT_TRUE(
        pollUntil([&] { return programErrors().find("refused to open the link") != std::string::npos; }, 120000))
        << programErrors();
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(opened(), link + "\n");
}

TEST_F(UpdateCheckRun, AForgottenUpdateIsStoredAndNotOfferedAgain)
{
    server->setReply("<r><update><version>2.1.0.1.2</version><description>New</description></update></r>");
    start();
    const std::string alert = otherWindow("", 60000);
    ASSERT_FALSE(alert.empty()) << "no update alert";
    EXPECT_TRUE(clickAlertButton(alert, 1)) << "the alert stayed";
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(storedSetting(settingsFile(), "forgottenUpdatesVersion"), "TARVELION2.1.0.1.2\n");

    // The message box follows the alert: once it shows, an alert would have too.
    server->setReply("<r><message>later</message><update><version>2.1.0.1.2</version></update></r>");
    start();
    EXPECT_FALSE(otherWindow("Information", 60000).empty()) << "no \"Information\" box";
    EXPECT_TRUE(otherWindow("", 1).empty()) << "the forgotten update was offered again";
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(server->requests().size(), 2u);
}

TEST_F(UpdateCheckRun, AClosedConnectionIsTriedThreeTimesThenNothingShows)
{
    server->setReply("CLOSE");
    start();
    EXPECT_TRUE(pollUntil([&] { return server->requests().size() >= 3; }, 60000)) << server->requests().size();
    EXPECT_TRUE(otherWindow("", 1).empty());
    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(server->requests(), std::vector<std::string>(3, updateRequest));
}

TEST(UpdateNotifierRun, AnErrorIsShownAndTheUpdateOfTheSameReplyStillOffered)
{
    ASSERT_TRUE(tarvelion::test::usePrivateDisplay());
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto folder = juce::File::createTempFile("update-run");
    ASSERT_TRUE(folder.createDirectory());
    {
        UpdateCaptureServer server(folder.getFullPathName().toStdString());
        server.setReply("<r><error>Unknown+edition</error><update><version>2.1.0.3</version></update></r>");
        const auto host = server.host();
        ASSERT_FALSE(host.empty());
        program::UpdateNotifier notifier(nullptr);
        notifier.setEndpoint(juce::URL(host + "/request.php"));
        notifier.start("TARVELION", "2.0.4.3 (64bits)");
        const auto errorBox = [] {
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                if (auto* window = dynamic_cast<juce::AlertWindow*>(juce::TopLevelWindow::getTopLevelWindow(i));
                    window != nullptr && window->getName() == "Error" && window->isVisible())
                    return window;
            return static_cast<juce::AlertWindow*>(nullptr);
        };
        EXPECT_TRUE(tarvelion::test::pumpUntil(
            [&] { return notifier.getAlertWindow() != nullptr && errorBox() != nullptr; }, 30000));
        if (auto* alert = notifier.getAlertWindow())
        {
            EXPECT_EQ(alert->getMessageComponent().getHeading(), "2.1.0 (64bits) update available");
        }
        EXPECT_EQ(notifier.getRetryCount(), 0);
        if (auto* box = errorBox())
            box->exitModalState(0);
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return errorBox() == nullptr; }, 10000));
        EXPECT_EQ(server.requests().size(), 1u);
    }
    folder.deleteRecursively();
}
