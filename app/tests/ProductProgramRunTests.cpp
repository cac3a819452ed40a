// A process of its own (OWN_PROCESS). Its program runs take several minutes under the sanitizers;
// with the other program runs of the binary in one process the run came near its time limit.
// The product program as scripts/run starts it, on a home of its own: its start with the compiled-in
// skin and its end on a quit request, the documents a second start hands over, and the
// quit question, the import's chooser and the commands that skin scripts and remote clients send.
// Also the editor's and the font chain's own rules, without a run.
#include "app/FontChain.h"
#include "app/ImportChooser.h"
#include "app/ProgramEditor.h"
#include "app/tests/ProgramRunSupport.h"
#include "app/tests/SkinDebugger.h"
#include "remote/tests/RemoteTestSupport.h"
#include "tests/HeldFile.h"
#include "tests/IsolatedRun.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace
{
using tarvelion::test::pollUntil;
using tarvelion::test::runAndRead;
using tarvelion::test::screenContrast;

/** Absolute x, y, width and height of a window; zeros when it has none. */
std::array<int, 4> geometryOf(const std::string& id)
{
    const auto info = runAndRead("xwininfo -id " + id + " 2>/dev/null");
    std::array<int, 4> values {};
    const char* fields[] = { "Absolute upper-left X", "Absolute upper-left Y", "Width", "Height" };
    for (size_t i = 0; i < values.size(); ++i)
    {
        std::smatch match;
        if (std::regex_search(info, match, std::regex(std::string(fields[i]) + ":\\s*(-?\\d+)")))
            values[i] = std::stoi(match[1]);
    }
    return values;
}

/** A program started in the background with the test's environment (its display), ended with
    SIGTERM and waited for when it goes out of scope, whatever way the test ends; one still there
    5 s later is killed (the window manager reads its signal only with its next X event, and none
    may come once the program it framed has gone). */
struct BackgroundProgram
{
    explicit BackgroundProgram(std::vector<std::string> arguments)
    {
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t output;
        posix_spawn_file_actions_init(&output);
        posix_spawn_file_actions_addopen(&output, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (::posix_spawnp(&pid, argv[0], &output, nullptr, argv.data(), environ) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy(&output);
    }
    ~BackgroundProgram()
    {
        // The id goes to 0 once the program has ended, whatever its status.
        if (tarvelion::test::terminateProgram(pid, SIGTERM, 5000) == -1 && pid > 0)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;
    pid_t pid = 0;
};

/** A small window manager on the test's display: Xvfb alone has none, and so nothing keeps
    _NET_ACTIVE_WINDOW. It reparents the windows into frames (window-relative and absolute
    coordinates stay right) and gives the focus to the window under the pointer. Its default font
    is not among Xvfb's built-in ones. */
struct WindowManager : BackgroundProgram
{
    WindowManager() : BackgroundProgram({ "evilwm", "-fn", "fixed" }) {}
    bool running() const
    {
        return pid > 0
               && pollUntil(
                   [] {
                       return runAndRead("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id")
                              != std::string::npos;
                   },
                   10000);
    }
};

/** The active window as xdotool names it (its decimal id), empty when none is. */
std::string activeWindow()
{
    auto id = runAndRead("xdotool getactivewindow 2>/dev/null");
    if (!id.empty() && id.back() == '\n')
        id.pop_back();
    return id;
}
} // namespace

/** The program in empty HOME and XDG folders of its own (outside the anonymous namespace: the test
    classes derive from it). */
class ProductProgramRun : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (the test script starts Xvfb)";
        // Answers are typed into the program's questions: a display of the suite's own keeps the
        // keyboard focus there, whatever else runs beside it.
        ASSERT_TRUE(tarvelion::test::usePrivateDisplay(1280, 800));
        home = tarvelion::test::makeEmptyHome("/tmp/tarvelion-product-XXXXXX");
        ASSERT_FALSE(home.empty());
        dataFolder = home + "/data";
    }

    void TearDown() override
    {
        if (pid > 0)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (HasFailure() && !home.empty())
            std::fputs(runAndRead("cat '" + home + "'/stderr.log 2>/dev/null").c_str(), stderr);
        runAndRead("rm -rf '" + home + "'");
    }

    /** The program, started through the given path (a link beside a Resources folder of the
        test's own, say). */
    void start(const std::string& program = TARVELION_PROGRAM)
    {
        std::vector<char*> argv { const_cast<char*>(program.c_str()), nullptr };
        posix_spawn_file_actions_t output;
        posix_spawn_file_actions_init(&output);
        posix_spawn_file_actions_addopen(&output, STDERR_FILENO, (home + "/stderr.log").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&output, STDOUT_FILENO, (home + "/stdout.log").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int spawned = ::posix_spawn(&pid, program.c_str(), &output, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&output);
        ASSERT_EQ(spawned, 0);
        window = windowOf("", 120000);
        ASSERT_FALSE(window.empty()) << "no main window appeared";
    }

    /** The program's viewable window of that title ("" the main window); empty after the timeout. */
    std::string windowOf(const std::string& title, int timeoutMs)
    {
        std::string id;
        pollUntil(
            [&] {
                std::istringstream windows(runAndRead("xdotool search --all --pid " + std::to_string(pid)
                                                      + " --class '^Tarvelion$' 2>/dev/null"));
                for (std::string candidate; windows >> candidate;)
                    if (title.empty()
                            ? tarvelion::test::isMainWindowOf(candidate, "Tarvelion")
                            : runAndRead("xdotool getwindowname " + candidate + " 2>/dev/null") == title + "\n"
                                  && runAndRead("xwininfo -id " + candidate + " 2>/dev/null").find("IsViewable")
                                         != std::string::npos)
                    {
                        id = candidate;
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return id;
    }

    /** The exit status once the program ended (-1 when it did not within 60 s or ended by a signal). */
    int exitStatus() { return tarvelion::test::exitStatusOf(pid, 60000); }

    /** The quit request (SIGTERM takes the close button's way: the application's quit request,
        which the editor may answer with a question). */
    void requestQuit() { ::kill(pid, SIGTERM); }

    /** A later start with one argument; its exit code. */
    std::string secondStart(const std::string& argument)
    {
        return runAndRead(std::string("timeout 60 ") + TARVELION_PROGRAM + " '" + argument
                          + "' >/dev/null 2>&1; echo $?");
    }

    /** A key typed into the window, as the user types it (a chained xdotool command would send a
        synthetic event instead, which the framework ignores). */
    static void typeInto(const std::string& target, const std::string& key)
    {
        runAndRead("xdotool windowfocus --sync " + target + " 2>/dev/null");
        runAndRead("xdotool key " + key);
    }

    /** Types the key into the window of that title until it has gone (a key typed before the
        window has taken the keyboard focus is lost); false when it stays. */
    bool answer(const std::string& title, const std::string& key)
    {
        return pollUntil(
            [&] {
                const auto target = windowOf(title, 0);
                if (target.empty())
                    return true;
                typeInto(target, key);
                return false;
            },
            30000);
    }

    /** How many quit questions of the program show, as wc -l counts them. */
    std::string quitQuestionsShown()
    {
        return runAndRead("xdotool search --all --onlyvisible --pid " + std::to_string(pid)
                          + " --name '^Quit Tarvelion\\?$' 2>/dev/null | wc -l");
    }

    /** Called on each poll of a waited-for result: every tenth moves the pointer a pixel, and back
        on the next tenth. The framework's X event loop can leave an event it read in with a reply
        it waited for untreated until the next one arrives. */
    void nudgePointer()
    {
        if (++nudges % 10 == 0)
            runAndRead(std::string("xdotool mousemove_relative -- ") + (nudges % 20 == 0 ? "-1" : "1") + " 0");
    }

    /** Quit requests until the program ends: a question (jobs still running) is answered No and
        asked again later. The exit status, or -1. */
    int quitWhenIdle()
    {
        int result = -1;
        pollUntil(
            [&] {
                requestQuit();
                int status = 0;
                std::string question;
                pollUntil(
                    [&] {
                        if (::waitpid(pid, &status, WNOHANG) == pid)
                        {
                            pid = 0;
                            result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                            return true;
                        }
                        question = windowOf("Quit Tarvelion?", 0);
                        return !question.empty();
                    },
                    60000);
                if (pid == 0)
                    return true;
                if (!question.empty())
                    answer("Quit Tarvelion?", "Escape");
                return false;
            },
            120000);
        return result;
    }

    /** Clicks the menu bar's title at x (window coordinates) and the menu's row at rowY (from the
        menu's top) until done holds: the bar is clicked again until the menu shows, the row once the
        menu has drawn. */
    bool chooseFromMenu(int x, int rowY, const std::function<bool()>& done)
    {
        return pollUntil(
            [&] {
                if (done())
                    return true;
                runAndRead("xdotool windowraise " + window + " windowfocus --sync " + window);
                runAndRead("xdotool mousemove --window " + window + " " + std::to_string(x) + " 10 click 1");
                std::string menu;
                if (!pollUntil([&] { return nudgePointer(), !(menu = windowOf("menu", 0)).empty(); }, 5000))
                    return false;
                const auto at = geometryOf(menu);
                if (at[2] == 0)
                    return false;
                runAndRead("sleep 1; xdotool mousemove " + std::to_string(at[0] + 40) + " "
                           + std::to_string(at[1] + rowY) + " sleep 0.3 click 1");
                return pollUntil([&] { return nudgePointer(), done(); }, 5000);
            },
            120000);
    }

    /** The program's viewable windows without a title other than the main window (its alerts
        with an empty title). */
    std::vector<std::string> untitledAlerts()
    {
        std::vector<std::string> found;
        std::istringstream windows(
            runAndRead("xdotool search --all --pid " + std::to_string(pid) + " --class '^Tarvelion$' 2>/dev/null"));
        for (std::string candidate; windows >> candidate;)
            if (candidate != window && runAndRead("xdotool getwindowname " + candidate + " 2>/dev/null") == "\n"
                && runAndRead("xwininfo -id " + candidate + " 2>/dev/null").find("IsViewable") != std::string::npos)
                found.push_back(candidate);
        return found;
    }

    /** The preferences window's page buttons from the left, 62 pixels each: true when the
        button at that index is the highlighted one (dark, the others light). */
    static bool showsPageButton(const std::string& preferences, int index)
    {
        const auto pixels = tarvelion::test::windowColours(preferences, 0, 5, 310, 1);
        for (int button = 0; button < 5; ++button)
        {
            const auto& colour = pixels[static_cast<size_t>(button * 62 + 5)];
            if (colour.empty())
                return false;
            // The highlight is a dark grey, the bar a light one.
            const bool dark = std::stoi(colour.substr(1, 2), nullptr, 16) < 0x80;
            if (dark != (button == index))
                return false;
        }
        return true;
    }

    /** The plug-in folder the program uses: ".vst" in the user database's home folder, which
        the test cannot move (so it only reads it). */
    static std::string pluginFolder()
    {
        const auto* entry = ::getpwuid(::getuid());
        return entry != nullptr && entry->pw_dir != nullptr ? std::string(entry->pw_dir) + "/.vst" : std::string();
    }

    std::string programErrors() { return runAndRead("cat '" + home + "/stderr.log'"); }
    std::string programOutput() { return runAndRead("cat '" + home + "/stdout.log'"); }
    std::string settingsFile() const { return dataFolder + "/tarvelion/tarvelion.settings"; }
    std::string storedSetting(const std::string& key)
    {
        return runAndRead("xmllint --xpath 'string(/PROPERTIES/VALUE[@name=\"" + key + "\"]/@val)' '" + settingsFile()
                          + "' 2>/dev/null");
    }

    std::string home, dataFolder, window;
    pid_t pid = 0;
    int nudges = 0;
};

namespace
{
/** A pack archive of one pack, "Beats", with one sample and a 2 x 2 session, as the library exports it. */
void writePackArchive(const std::string& path)
{
    runAndRead("python3 - '" + path + R"(' <<'EOF'
import io, json, math, struct, sys, wave, zipfile
sound = io.BytesIO()
with wave.open(sound, 'wb') as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(b''.join(struct.pack('<h', int(8000 * math.sin(i / 10))) for i in range(22050)))
pack = {"name": "Beats", "author": "Ann", "bpm": 126, "quantize": 4, "version": "2", "key": "C", "user": 0,
        "productId": "com.test.beats", "sessions": ["2x2.json"]}
session = {"column_number": 2, "row_number": 2, "tracks": [{"col": 0}],
           "grids": [{"grid_type": 0, "pads": [{"sampleName": "Kick.wav", "col": 0, "line": 1, "playMode": 0}]}]}
track = {"name": "Kick.wav", "displayName": "Kick", "duration": 0.5, "type": "user", "mediaTypeId": 1}
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('Beats.json', json.dumps(pack))
    z.writestr('2x2.json', json.dumps(session))
    z.writestr('samples/Kick.json', json.dumps(track))
    z.writestr('samples/Kick.wav', sound.getvalue())
EOF)");
}
} // namespace

TEST_F(ProductProgramRun, StartsWithTheBuiltInSkinAndEndsOnAQuitRequest)
{
    start();
    EXPECT_TRUE(pollUntil(
        [&] { return programErrors().find("Loading builtInSkinSource skin file") != std::string::npos; }, 30000));
    // One window: the main window, and nothing of a splash or an alert beside it.
    EXPECT_EQ(runAndRead("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null | wc -l"),
              "1\n");
    requestQuit();
    EXPECT_EQ(exitStatus(), 0);
    // The groups' settings, and the executable the editor recorded.
    for (const char* key : { "Security Mode", "Always Ask Before Quitting", "Send anonymous data" })
        EXPECT_NE(storedSetting(key), "") << key;
    EXPECT_EQ(storedSetting("lastStandaloneBinary"), std::string(TARVELION_PROGRAM) + "\n");
    const std::regex leakReport("Leaked objects detected|LeakSanitizer");
    EXPECT_FALSE(std::regex_search(programErrors(), leakReport)) << programErrors();
}

TEST_F(ProductProgramRun, ASecondStartsPackIsOfferedForImportAndOtherArgumentsAreIgnored)
{
    const WindowManager windowManager;
    ASSERT_TRUE(windowManager.running()) << "evilwm did not start";
    start();
    const std::string folder = home + "/my packs";
    runAndRead("mkdir -p '" + folder + "'");
    writePackArchive(folder + "/pack.zvxl");
    runAndRead("cp '" + folder + "/pack.zvxl' '" + folder + "/PACK.ZVXL'; echo text > '" + folder + "/x.txt'");

    // Each start brings the running window to the front as the active one, away from another
    // program's window that was active. The pointer rests in that window, outside the main window:
    // the focus follows the pointer, and the main window raised over it would take the focus without
    // having asked for it.
    const auto mainWindow = geometryOf(window);
    const int otherY = mainWindow[1] >= 60 ? 0 : mainWindow[1] + mainWindow[3] + 2;
    ASSERT_LE(otherY + 50, 800) << "no room beside the main window";
    const BackgroundProgram other(
        { "xmessage", "-title", "Other program", "-geometry", "150x40+0+" + std::to_string(otherY), "other" });
    std::string otherWindow;
    ASSERT_TRUE(pollUntil(
        [&] {
            otherWindow = runAndRead("xdotool search --onlyvisible --name '^Other program$' 2>/dev/null");
            return !otherWindow.empty();
        },
        30000));
    otherWindow.pop_back();
    const auto startMakesActive = [&](const std::string& document, const std::function<std::string()>& active) {
        runAndRead("xdotool mousemove --window " + otherWindow + " 20 20 windowactivate --sync " + otherWindow
                   + " 2>/dev/null");
        ASSERT_EQ(activeWindow(), otherWindow) << document;
        EXPECT_EQ(secondStart(folder + document), "0\n");
        EXPECT_TRUE(pollUntil(
            [&] {
                const auto expected = active();
                return !expected.empty() && activeWindow() == expected;
            },
            30000))
            << document << ": " << activeWindow() << ", expected " << active();
    };
    // Neither is offered: had the first been, its question would be open when the second arrives.
    startMakesActive("/PACK.ZVXL", [&] { return window; });
    startMakesActive("/x.txt", [&] { return window; });
    EXPECT_TRUE(pollUntil([&] { return programOutput().find("x.txt") != std::string::npos; }, 30000))
        << programOutput();
    EXPECT_EQ(windowOf("Import...", 0), "");

    // The path holds a blank: it comes quoted. The question comes to the front as the active window.
    startMakesActive("/pack.zvxl", [&] { return windowOf("Import...", 0); });
    ASSERT_FALSE(windowOf("Import...", 30000).empty()) << programOutput();
    EXPECT_TRUE(answer("Import...", "Return"));
    // The library is the program's alone while it runs: it is read once the import has ended and
    // the program with it.
    EXPECT_EQ(quitWhenIdle(), 0);
    EXPECT_EQ(runAndRead("sqlite3 -batch '" + home
                         + "/Music/Brennock/tarvelion.tarveliondb' 'select name from samplePacks' 2>/dev/null"),
              "Beats\n");
}

TEST_F(ProductProgramRun, WithSecurityModeOnAQuitIsAskedOnceAndNoKeepsTheProgramRunning)
{
    runAndRead("mkdir -p '" + dataFolder + "/tarvelion'");
    juce::File(settingsFile())
        .replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>"
                         "<VALUE name=\"Security Mode\" val=\"1\"/></PROPERTIES>\n");
    start();
    requestQuit();
    ASSERT_FALSE(windowOf("Quit Tarvelion?", 30000).empty());
    // A second request while the question is open asks nothing more.
    requestQuit();
    EXPECT_TRUE(pollUntil([&] { return quitQuestionsShown() == "1\n"; }, 5000));
    EXPECT_TRUE(answer("Quit Tarvelion?", "Escape"));
    EXPECT_EQ(::kill(pid, 0), 0);

    requestQuit();
    ASSERT_FALSE(windowOf("Quit Tarvelion?", 30000).empty());
    EXPECT_TRUE(answer("Quit Tarvelion?", "Return"));
    EXPECT_EQ(exitStatus(), 0);
}

namespace
{
/** Puts a value back into the environment when the test ends, whatever way it ends. */
struct RestoredVariable
{
    explicit RestoredVariable(const char* variableName) : name(variableName)
    {
        if (const char* value = std::getenv(name))
            previous = value;
    }
    ~RestoredVariable()
    {
        if (previous.has_value())
            ::setenv(name, previous->c_str(), 1);
        else
            ::unsetenv(name);
    }
    const char* name;
    std::optional<std::string> previous;
};

} // namespace

TEST_F(ProductProgramRun, TheKeyAndTheMenuReachThePreferencesWindowAndTheFaqAndTheWindowKeepsItsPlace)
{
    // The FAQ opens through xdg-open, which a stub first on the PATH stands for.
    const RestoredVariable path("PATH");
    runAndRead("mkdir -p '" + home + "/bin' '" + dataFolder + "/tarvelion'");
    ASSERT_TRUE(juce::File(home + "/bin/xdg-open")
                    .replaceWithText("#!/bin/sh\necho \"$1\" >> '" + home + "/opened.log'\n", false, false, "\n"));
    runAndRead("chmod 755 '" + home + "/bin/xdg-open'");
    ::setenv("PATH", (home + "/bin:" + path.previous.value_or("/usr/bin:/bin")).c_str(), 1);
    const juce::File deployment(dataFolder + "/tarvelion/deployment.conf");
    ASSERT_TRUE(deployment.replaceWithText("FAQ_URL=https://faq.example/tarvelion\n", false, false, "\n"));
    ::chmod(deployment.getFullPathName().toRawUTF8(), 0600);
    start();

    const auto preferencesShown = [&] { return !windowOf("Tarvelion Preferences", 0).empty(); };
    // Ctrl+comma, again until heard: the keyboard is heard once start-up has run.
    ASSERT_TRUE(pollUntil(
        [&] {
            if (preferencesShown())
                return true;
            typeInto(window, "ctrl+comma");
            return pollUntil([&] { return nudgePointer(), preferencesShown(); }, 3000);
        },
        120000));
    const auto preferences = windowOf("Tarvelion Preferences", 0);
    // Its panel's size, once the X server has the window's first configuration (a window just
    // mapped can still read as the server's default size).
    EXPECT_TRUE(pollUntil(
        [&] {
            const auto first = geometryOf(preferences);
            return nudgePointer(), first[2] == 682 && first[3] == 640;
        },
        30000))
        << geometryOf(preferences)[2] << " x " << geometryOf(preferences)[3];

    // Moved, then made far too large: it stops at 5/3 of its width and 4/3 of its height. Asked
    // again now and then: a window that has just shown may still get the place of its own start.
    const std::array<int, 4> limited { 560, 120, 682 * 5 / 3, 640 * 4 / 3 };
    int asked = 0;
    EXPECT_TRUE(pollUntil(
        [&] {
            if (asked++ % 40 == 0)
                runAndRead("xdotool windowmove " + preferences + " 560 120 windowsize " + preferences + " 2000 2000");
            return nudgePointer(), geometryOf(preferences) == limited;
        },
        60000))
        << geometryOf(preferences)[0] << ", " << geometryOf(preferences)[1] << ": " << geometryOf(preferences)[2]
        << " x " << geometryOf(preferences)[3];

    // Ctrl+comma again hides it.
    ASSERT_TRUE(pollUntil(
        [&] {
            if (!preferencesShown())
                return true;
            typeInto(window, "ctrl+comma");
            return pollUntil([&] { return nudgePointer(), !preferencesShown(); }, 3000);
        },
        60000));

    // The program's menu, its second row (FAQ).
    const auto opened = [&] { return runAndRead("cat '" + home + "/opened.log' 2>/dev/null"); };
    EXPECT_TRUE(chooseFromMenu(30, 34, [&] { return !opened().empty(); }));
    EXPECT_EQ(opened(), "https://faq.example/tarvelion\n");

    requestQuit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_EQ(storedSetting("PreferencesWindowLastBounds"), "560 120 1136 853\n");
    EXPECT_EQ(storedSetting("preferencesAreOpened"), "0\n");
}

TEST_F(ProductProgramRun, AFirstStartInstallsTheDefaultPacksAndAnUpdateDeclinedImportsNothing)
{
    // The program through a link in a folder of its own, whose Resources hold one default pack.
    const std::string bundle = home + "/bundle";
    const std::string pack = bundle + "/Resources/Sample Packs/Beats";
    runAndRead("mkdir -p '" + bundle + "/app' '" + pack + "/artworks'");
    ASSERT_EQ(::symlink(TARVELION_PROGRAM, (bundle + "/app/tarvelion").c_str()), 0);
    runAndRead("sox -n -r 44100 -c 1 '" + pack + "/kick.wav' synth 0.3 sine 60 2>/dev/null");
    runAndRead("cp '" + pack + "/kick.wav' '" + pack + "/artworks/cover.wav'");
    ASSERT_TRUE(juce::File(pack + "/kick.wav").existsAsFile()) << "sox made no sound";
    const std::string library = home + "/Music/Brennock/tarvelion.tarveliondb";
    const auto tracks = [&] {
        return runAndRead("sqlite3 -batch '" + library + "' 'select name from sampleTracks order by name' 2>/dev/null");
    };

    // Never installed: installed without a question, the artworks left out.
    start(bundle + "/app/tarvelion");
    EXPECT_EQ(quitWhenIdle(), 0);
    EXPECT_EQ(tracks(), "kick\n");
    EXPECT_EQ(storedSetting("Last Installed Pack Version"), "2\n");

    // An update due: the question, and No stores 2 and imports nothing (not the new sample either).
    runAndRead("cp '" + pack + "/kick.wav' '" + pack + "/snare.wav'");
    const juce::File settings(settingsFile());
    ASSERT_TRUE(
        settings.replaceWithText(settings.loadFileAsString().replace("name=\"Last Installed Pack Version\" val=\"2\"",
                                                                     "name=\"Last Installed Pack Version\" val=\"1\""),
                                 false, false, "\n"));
    ASSERT_EQ(storedSetting("Last Installed Pack Version"), "1\n");
    start(bundle + "/app/tarvelion");
    ASSERT_FALSE(windowOf("Update default sample packs?", 60000).empty());
    EXPECT_TRUE(answer("Update default sample packs?", "Escape"));
    EXPECT_EQ(quitWhenIdle(), 0);
    EXPECT_EQ(tracks(), "kick\n");
    EXPECT_EQ(storedSetting("Last Installed Pack Version"), "2\n");
}

TEST_F(ProductProgramRun, FileImportTakesAPathTypedIntoItsChooserAndImportsTheFile)
{
    const std::string sound = home + "/my sounds/Tone.wav";
    runAndRead("mkdir -p '" + home + "/my sounds'; sox -n -r 44100 -c 1 '" + sound
               + "' synth 0.3 sine 440 2>/dev/null");
    ASSERT_TRUE(juce::File(sound).existsAsFile()) << "sox made no sound";
    start();

    // File, the bar's second title, and its one row.
    std::string chooser;
    ASSERT_TRUE(chooseFromMenu(113, 12, [&] { return !(chooser = windowOf("Import Pack/Sample", 0)).empty(); }))
        << "no chooser";
    // Its list's names legible on its background: its first row's commonest colour against the one
    // that stands out most from it, once drawn (WCAG's contrast of at least 4.5 to 1).
    const auto at = geometryOf(chooser);
    double contrast = 0;
    EXPECT_TRUE(pollUntil(
        [&] {
            contrast = screenContrast(at[0] + 40, at[1] + 78, at[2] - 80, 20);
            return contrast >= 4.5;
        },
        30000))
        << "contrast " << contrast;
    const juce::File shots = juce::File(TARVELION_SOURCE_DIR).getChildFile("build/screenshots");
    shots.createDirectory();
    runAndRead("import -window root '" + shots.getChildFile("import-chooser.png").getFullPathName().toStdString()
               + "'");
    // The path goes into the folder box at the top: the box clicked (its editor takes the keys, in
    // the order the events come), its text selected, then replaced. Typed again while the chooser
    // stays open.
    const auto typePath = [&] {
        runAndRead("xdotool windowfocus --sync " + chooser + "; xdotool mousemove --window " + chooser
                   + " 300 60 click 1 sleep 0.5 key ctrl+a");
        runAndRead("xdotool type --delay 10 '" + sound + "'; xdotool key Return");
    };
    typePath();
    // Gone for good: a window that is being made again is missing for a moment.
    int missing = 0;
    const auto closed = [&] {
        missing = windowOf("Import Pack/Sample", 0).empty() ? missing + 1 : 0;
        return missing >= 20;
    };
    EXPECT_TRUE(pollUntil(
        [&] {
            if (closed())
                return true;
            if (missing > 0)
                return false;
            typePath();
            return pollUntil(closed, 10000);
        },
        60000));
    EXPECT_EQ(quitWhenIdle(), 0);
    EXPECT_EQ(runAndRead("sqlite3 -batch '" + home
                         + "/Music/Brennock/tarvelion.tarveliondb' 'select name from sampleTracks' 2>/dev/null"),
              "Tone\n");
}

TEST_F(ProductProgramRun, AQuitDuringAThousandFileImportIsAskedAndYesEndsItPromptlyWithTheLibraryIntact)
{
    // The skin's debugger listens on its fixed port: in a network of the test's own.
    if (tarvelion::test::rerunIsolated(tarvelion::test::loopbackNetwork()))
        return;
    // A thousand sounds: one at the folder's top, which the test holds, and 999 in a folder inside
    // it. The import waits at the held one until the test lets go, however fast the machine imports
    // the others. It is started as the skin's collection starts it, so it waits for neither a
    // chooser nor typed keys.
    const std::string folder = home + "/thousand";
    runAndRead("mkdir -p '" + folder + "/more' && cd '" + folder
               + "/more' && sox -n -r 44100 -c 1 s0.wav synth 0.5 sine 440 2>/dev/null"
                 " && for i in $(seq 1 998); do cp s0.wav s$i.wav; done && cp s0.wav ../s999.wav");
    tarvelion::test::HeldFile hold(folder + "/s999.wav");
    ASSERT_TRUE(hold.isHeld()) << hold.whyNot();
    const std::string countSources = "find '" + folder + "' -type f | wc -l";
    ASSERT_EQ(runAndRead(countSources), "1000\n");
    ::setenv("TARVELION_SKIN_DEBUGGER", "1", 1);
    start();
    ::unsetenv("TARVELION_SKIN_DEBUGGER");
    ASSERT_TRUE(pollUntil([] { return tarvelion::test::evaluateInSkin("1 + 1") == "2\n"; }, 60000));
    tarvelion::test::evaluateInSkin("dispatchStringControl('fam(Collection)[0x1].ImportFile', '" + folder + "')");

    // The import's job runs: the quit is asked, and a second request while the box is open asks
    // nothing more.
    requestQuit();
    ASSERT_FALSE(windowOf("Quit Tarvelion?", 30000).empty()) << "the import ended before the quit";
    requestQuit();
    EXPECT_TRUE(pollUntil([&] { return quitQuestionsShown() == "1\n"; }, 5000));
    // Yes cuts the job short: once the test lets go of the file it waits at, the program ends
    // without importing what it had not reached when the job was stopped, its library sound. The
    // file may be let go before the quit reaches the job, and the import may finish the folder in
    // that time (it commits many files a transaction): how many landed is not told here; samples'
    // AnImportJobStoppedWhileItWaits... shows what a stop leaves out.
    EXPECT_TRUE(answer("Quit Tarvelion?", "Return"));
    hold.release();
    int status = -1;
    const pid_t waited = pid;
    const bool ended = pollUntil([&] { return ::waitpid(waited, &status, WNOHANG) == waited; }, 60000);
    ASSERT_TRUE(ended) << "the program did not end";
    pid = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string library = home + "/Music/Brennock/tarvelion.tarveliondb";
    EXPECT_EQ(runAndRead("sqlite3 -batch '" + library + "' 'PRAGMA integrity_check'"), "ok\n");
    const auto imported = std::atoi(
        runAndRead("sqlite3 -batch '" + library + "' 'select count(*) from sampleTracks' 2>/dev/null").c_str());
    EXPECT_LE(imported, 1000);
    EXPECT_EQ(runAndRead(countSources), "1000\n");
}

TEST_F(ProductProgramRun, ASkinScriptsCommandsShowTheRecordingPageAndReportThePluginInstallation)
{
    if (tarvelion::test::rerunIsolated(tarvelion::test::loopbackNetwork()))
        return;
    const auto folder = pluginFolder();
    ASSERT_FALSE(folder.empty());
    const auto folderBefore = runAndRead("ls -la '" + folder + "' 2>&1");
    ::setenv("TARVELION_SKIN_DEBUGGER", "1", 1);
    start();
    ::unsetenv("TARVELION_SKIN_DEBUGGER");
    // The skin's scripts may still be loading: asked again until they answer.
    ASSERT_TRUE(pollUntil([] { return tarvelion::test::evaluateInSkin("1 + 1") == "2\n"; }, 60000));

    // Scripts run on a thread of their own: the command reaches the window on the message thread.
    // Sent again until the window shows: the scripts may answer before the editor's commands have
    // their names.
    std::string preferences;
    ASSERT_TRUE(pollUntil(
        [&] {
            tarvelion::test::evaluateInSkin("dispatchAppControl('app(Recording preferences)')");
            return !(preferences = windowOf("Tarvelion Preferences", 5000)).empty();
        },
        60000));
    EXPECT_TRUE(pollUntil([&] { return showsPageButton(preferences, 2); }, 30000)) << "not on the Recording page";

    // The edition names no plug-in: nothing is installed or removed, and the box says so.
    tarvelion::test::evaluateInSkin("dispatchAppControl('app(Install as plugins (AU and VST) plugin)')");
    EXPECT_TRUE(pollUntil(
        [&] {
            return programErrors().find("Plug-in installation: Installation of both AU and VST in '" + folder
                                        + "' failed.")
                   != std::string::npos;
        },
        30000))
        << programErrors();
    EXPECT_TRUE(pollUntil(
        [&] {
            const auto alerts = untitledAlerts();
            for (const auto& alert : alerts)
                typeInto(alert, "Return");
            return alerts.empty();
        },
        30000));
    if (!juce::File(folder).exists())
    {
        tarvelion::test::evaluateInSkin("dispatchAppControl('app(Locate VST plugin)')");
        ASSERT_FALSE(windowOf("Bad Installation", 30000).empty());
        EXPECT_TRUE(answer("Bad Installation", "Return"));
    }
    EXPECT_EQ(runAndRead("ls -la '" + folder + "' 2>&1"), folderBefore);
    requestQuit();
    EXPECT_EQ(exitStatus(), 0);
}

TEST_F(ProductProgramRun, ARemoteClientOpensThePreferencesButCannotImportOrInstall)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    // The settings approve the client's service name, as a headless run must.
    runAndRead("mkdir -p '" + dataFolder + "/tarvelion'");
    juce::File(settingsFile())
        .replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>"
                         "<VALUE name=\"remoteApprovedClients\" val=\"app\"/></PROPERTIES>\n");
    const std::string sound = home + "/Tone.wav";
    runAndRead("sox -n -r 44100 -c 1 '" + sound + "' synth 0.3 sine 440 2>/dev/null");
    const auto folder = pluginFolder();
    const auto folderBefore = runAndRead("ls -la '" + folder + "' 2>&1");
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
    // Sent again until answered: the program may not have the client yet.
    EXPECT_TRUE(pollUntil(
        [&] {
            runAndRead("oscsend 127.0.0.1 9002 /ping s hello");
            return runAndRead("cat '" + dump + "'").find("/pong s \"hello\"") != std::string::npos;
        },
        60000));
    // Sent again until the window shows: the program's aliases are filled once its start-up
    // registration has ended, a while after the server answers.
    EXPECT_TRUE(pollUntil(
        [&] {
            runAndRead("oscsend 127.0.0.1 9002 '/app(Preferences)' i 1");
            return !windowOf("Tarvelion Preferences", 2000).empty();
        },
        60000));
    // The server performs one client's messages in order: the refused commands have been met when
    // the ping after them is answered.
    for (const char* command : { "Import Pack/Sample", "Install default sample packs",
                                 "Install as plugins (AU and VST) plugin", "Locate VST plugin", "FAQ" })
        runAndRead(std::string("oscsend 127.0.0.1 9002 '/app(") + command + ")' i 1");
    runAndRead("oscsend 127.0.0.1 9002 /ping s refused");
    EXPECT_TRUE(pollUntil(
        [&] { return runAndRead("cat '" + dump + "'").find("/pong s \"refused\"") != std::string::npos; }, 30000));
    const auto errors = programErrors();
    for (const char* address : { "app[0x2000a]", "app[0x20009]", "app[0x20006]", "app[0x20007]", "app[0x20005]" })
        EXPECT_NE(errors.find(std::string("refused @") + address + " .= Trigger from remote client"), std::string::npos)
            << address << "\n"
            << errors;
    EXPECT_EQ(errors.find("Plug-in installation"), std::string::npos);
    for (const char* title : { "Import Pack/Sample", "Install default sample packs?", "Bad Installation" })
        EXPECT_EQ(windowOf(title, 0), "") << title;
    EXPECT_EQ(untitledAlerts().size(), 0u);
    EXPECT_EQ(runAndRead("ls -la '" + folder + "' 2>&1"), folderBefore);
    requestQuit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_EQ(runAndRead("sqlite3 -batch '" + home
                         + "/Music/Brennock/tarvelion.tarveliondb' 'select count(*) from sampleTracks' 2>/dev/null"),
              "0\n");
    for (auto child : { client, listener })
    {
        ::kill(child, SIGTERM);
        ::waitpid(child, nullptr, 0);
    }
}

TEST(ImportChooser, TakesATypedPathOnlyWhenItNamesAnExistingFile)
{
    const auto folder = juce::File::createTempFile("typed");
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("a b.wav");
    ASSERT_TRUE(file.replaceWithText("x"));
    const auto path = file.getFullPathName();
    const struct
    {
        juce::String text;
        juce::File expected;
    } cases[] = {
        { path, file },
        { "  " + path + "\t", file },
        { path.quoted(), file },
        { folder.getFullPathName(), {} }, // a folder is opened by the box, not chosen
        { "a b.wav", {} },                // relative to nothing the user can see
        { folder.getChildFile("missing.wav").getFullPathName(), {} },
        { "", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(tarvelion_program::ImportChooser::getTypedFile(c.text), c.expected) << c.text;
    folder.deleteRecursively();
}

TEST(ImportChooser, OpensInTheLastImportsFolderElseTheMusicFolderElseHome)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const RestoredVariable restored("HOME");
    const auto home = juce::File::createTempFile("chooser-home");
    ASSERT_TRUE(home.createDirectory());
    ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    const auto startsIn = [] { return tarvelion_program::ImportChooser("Import").getBrowser().getRoot(); };
    // No music folder: home.
    EXPECT_EQ(startsIn(), home);
    // The music folder the user's XDG folders name.
    const auto tunes = home.getChildFile("Tunes");
    ASSERT_TRUE(tunes.createDirectory());
    ASSERT_TRUE(home.getChildFile(".config").createDirectory());
    ASSERT_TRUE(home.getChildFile(".config/user-dirs.dirs")
                    .replaceWithText("XDG_MUSIC_DIR=\"$HOME/Tunes\"\n", false, false, "\n"));
    EXPECT_EQ(startsIn(), tunes);
    // The folder of the file an import took (typed into the folder box here, which closes the chooser).
    const auto sound = home.getChildFile("Drop/Tone.wav");
    ASSERT_TRUE(sound.create());
    {
        tarvelion_program::ImportChooser chooser("Import");
        juce::Array<juce::File> chosen;
        chooser.launch(nullptr, [&](const juce::Array<juce::File>& files) { chosen = files; });
        juce::ComboBox* folderBox = nullptr;
        for (auto* child : chooser.getBrowser().getChildren())
            if (auto* box = dynamic_cast<juce::ComboBox*>(child))
                folderBox = box;
        ASSERT_NE(folderBox, nullptr);
        folderBox->setText(sound.getFullPathName(), juce::sendNotificationSync);
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !chosen.isEmpty(); }, 10000));
        EXPECT_EQ(chosen, juce::Array<juce::File>({ sound }));
    }
    EXPECT_EQ(startsIn(), sound.getParentDirectory());
    home.deleteRecursively();
}

TEST(ProgramEditorRules, TheQuitMessageCountsTheJobsAndOnlyPackDocumentsAreImported)
{
    EXPECT_EQ(tarvelion_program::ProgramEditor::makeQuitMessage(0), "");
    EXPECT_EQ(tarvelion_program::ProgramEditor::makeQuitMessage(1000),
              "Some import/export tasks are still running (1000)");

    const auto folder = juce::File::createTempFile("documents");
    ASSERT_TRUE(folder.createDirectory());
    for (const char* name : { "a b.zvxl", "v.zvxv", "p.zip", "UPPER.ZVXL", "x.txt", "none" })
        ASSERT_TRUE(folder.getChildFile(name).replaceWithText("x"));
    const struct
    {
        juce::String path;
        bool taken;
    } cases[] = {
        { folder.getChildFile("a b.zvxl").getFullPathName().quoted(), true },
        { folder.getChildFile("a b.zvxl").getFullPathName(), true },
        { folder.getChildFile("v.zvxv").getFullPathName(), true },
        { folder.getChildFile("p.zip").getFullPathName(), true },
        { folder.getChildFile("UPPER.ZVXL").getFullPathName(), false },
        { folder.getChildFile("x.txt").getFullPathName(), false },
        { folder.getChildFile("none").getFullPathName(), false },
        { folder.getChildFile("missing.zvxl").getFullPathName(), false },
        { "relative.zvxl", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(tarvelion_program::ProgramEditor::getImportableDocument(c.path) != juce::File(), c.taken) << c.path;
    folder.deleteRecursively();
}

TEST(FontChain, HoldsItsThreeFacesInPriorityOrderOnceEvenWhenSetUpTwice)
{
    using tarvelion_program::FontChain;
    FontChain::clear();
    FontChain::setUp();
    FontChain::setUp();
    EXPECT_EQ(FontChain::getNames(), juce::StringArray({ "Arial", "Osaka", "LiHei Pro" }));
    // Equal priorities keep their order of arrival; an empty name is skipped.
    FontChain::add("Second Arial", 0);
    FontChain::add("", 0);
    FontChain::add("Osaka", 5);
    EXPECT_EQ(FontChain::getNames(), juce::StringArray({ "Arial", "Second Arial", "Osaka", "LiHei Pro" }));
    FontChain::clear();
}
