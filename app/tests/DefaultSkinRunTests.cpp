// The program as scripts/run starts it shows the default skin, with no console warning in its log;
// its pop-up menus and tooltips take the skin's colours.
#include "app/tests/ProgramRunSupport.h"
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
#include <array>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace default_skin_run_tests
{
using tarvelion::test::pollUntil;
using tarvelion::test::runAndRead;

/** One edition of the program in empty HOME and XDG folders of its own. */
class DefaultSkinRun : public testing::TestWithParam<bool>
{
protected:
    // A display of the main window's size, whatever another suite of the process used before.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(1280, 800); }

    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (the test script starts Xvfb)";
        char folder[] = "/tmp/tarvelion-skin-home-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        home = folder;
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        const std::string runtime = home + "/runtime";
        ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }

    void TearDown() override
    {
        if (pid > 0)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (HasFailure())
            std::fputs(runAndRead("cat '" + home + "'/stderr.log 2>/dev/null | grep -v BadAtom").c_str(), stderr);
        runAndRead("rm -rf '" + home + "'");
    }

    bool video() const { return GetParam(); }
    std::string name() const { return video() ? "sorrelcast" : "tarvelion"; }

    void start()
    {
        const std::string program = video() ? SORRELCAST_PROGRAM : TARVELION_PROGRAM;
        std::vector<char*> argv { const_cast<char*>(program.c_str()), nullptr };
        const std::string errors = home + "/stderr.log";
        posix_spawn_file_actions_t output;
        posix_spawn_file_actions_init(&output);
        posix_spawn_file_actions_addopen(&output, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&output, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = ::posix_spawn(&pid, program.c_str(), &output, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&output);
        ASSERT_EQ(spawned, 0);
    }

    /** The program's main window once the X server shows it (its class, its name as title); empty after the timeout. */
    std::string mainWindow(int timeoutMs)
    {
        const std::string windowClass = video() ? "Sorrelcast" : "Tarvelion";
        std::string id;
        pollUntil(
            [&] {
                std::istringstream windows(runAndRead("xdotool search --all --pid " + std::to_string(pid)
                                                      + " --class '^" + windowClass + "$' 2>/dev/null"));
                for (std::string window; windows >> window;)
                    if (tarvelion::test::isMainWindowOf(window, windowClass))
                    {
                        id = window;
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return id;
    }

    /** The window's absolute x, y, width and height. */
    std::array<int, 4> geometry(const std::string& window)
    {
        std::array<int, 4> g {};
        std::istringstream(runAndRead("xwininfo -id " + window
                                      + " | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} "
                                        "/Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'"))
            >> g[0] >> g[1] >> g[2] >> g[3];
        return g;
    }

    /** The colour of one pixel of the screen, as "RRGGBB". */
    std::string pixel(int x, int y)
    {
        const std::string shot = home + "/pixel.png";
        runAndRead("import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) + " '" + shot
                   + "' 2>/dev/null");
        return juce::String(runAndRead("convert '" + shot + "' -depth 8 -format '%[hex:p{0,0}]' info: 2>/dev/null"))
            .trim()
            .toStdString();
    }

    /** The mean colour of a rectangle of the screen, as "RRGGBB". */
    std::string meanColour(int x, int y, int w, int h)
    {
        const std::string shot = home + "/area.png";
        runAndRead("import -window root -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x)
                   + "+" + std::to_string(y) + " '" + shot + "' 2>/dev/null");
        return juce::String(runAndRead("convert '" + shot
                                       + "' -scale '1x1!' -depth 8 -format '%[hex:p{0,0}]' info: 2>/dev/null"))
            .trim()
            .toStdString();
    }

    /** The largest difference of one channel between two "RRGGBB" colours (255 when one is unreadable). */
    static int colourDistance(const std::string& a, const std::string& b)
    {
        if (a.size() < 6 || b.size() < 6)
            return 255;
        int distance = 0;
        for (size_t i = 0; i < 6; i += 2)
            distance = std::max(
                distance, std::abs(std::stoi(a.substr(i, 2), nullptr, 16) - std::stoi(b.substr(i, 2), nullptr, 16)));
        return distance;
    }

    /** SIGTERM, then the exit status (-1 when it did not end within 60 s or ended by a signal). */
    int terminate() { return tarvelion::test::terminateProgram(pid, SIGTERM, 60000); }

    /** Waits until the main window shows the skin's body colour; its place and size, zero sizes
        when it did not. The about window shows first, as a splash screen with the program's class,
        and the main window's first native window may give way to another: the body is read in the
        main window as it is at each try. */
    std::array<int, 4> waitForTheBody(std::string& body)
    {
        std::array<int, 4> shown {};
        const bool found = pollUntil(
            [&] {
                const auto window = mainWindow(2000);
                const auto placed = window.empty() ? std::array<int, 4> {} : geometry(window);
                if (placed[2] <= 600 || placed[3] <= 400)
                    return false;
                shown = { placed[0], placed[1], std::min(placed[2], 1280 - placed[0]),
                          std::min(placed[3], 800 - placed[1]) };
                body = pixel(shown[0] + shown[2] / 2, shown[1] + shown[3] * 9 / 10);
                return body == "222529";
            },
            180000);
        return found ? shown : std::array<int, 4> { shown[0], shown[1], 0, 0 };
    }

    /** The program's viewable window of that name (the framework names its menus and tooltips). */
    std::string namedWindow(const std::string& windowName)
    {
        const auto found = runAndRead("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^"
                                      + windowName + "$' 2>/dev/null");
        return found.substr(0, found.find('\n'));
    }

    /** The colours of a window's pixels, most frequent first, as "RRGGBB". */
    std::vector<std::string> coloursOf(const std::string& window)
    {
        const auto g = geometry(window);
        std::istringstream lines(runAndRead("import -window root -crop " + std::to_string(g[2]) + "x"
                                            + std::to_string(g[3]) + "+" + std::to_string(g[0]) + "+"
                                            + std::to_string(g[1])
                                            + " png:- 2>/dev/null | convert png:- -depth 8 "
                                              "-format %c histogram:info:- | sort -rn"));
        std::vector<std::string> colours;
        for (std::string line; std::getline(lines, line);)
            if (const auto hash = line.find('#'); hash != std::string::npos && line.size() >= hash + 7)
                colours.push_back(juce::String(line.substr(hash + 1, 6)).toLowerCase().toStdString());
        return colours;
    }

    std::string home;
    pid_t pid = 0;
};

TEST_P(DefaultSkinRun, ShowsTheDefaultSkinWithNoConsoleWarningInItsLog)
{
    start();
    std::string body;
    const auto place = waitForTheBody(body);
    const int left = place[0], top = place[1], width = place[2], height = place[3];
    EXPECT_GT(width, 0) << body << " in the body";
    const juce::File shots = juce::File(TARVELION_SOURCE_DIR).getChildFile("build/screenshots");
    shots.createDirectory();
    if (!video())
        runAndRead(tarvelion::test::windowShotCommand(mainWindow(10000)) + " > '"
                   + shots.getChildFile("main-window.png").getFullPathName().toStdString() + "'");
    else
    {
        // The video pane takes the session area's left part with its preview and effect grid; the empty
        // grid beside it is plain background. Mean colours of two strips over the lower half of the
        // body, where the pane holds its effect grid (the black preview above it reads as dark as the
        // background).
        const int sessionTop = top + height / 2, sessionHeight = height * 2 / 5;
        std::string paneStrip, gridStrip;
        EXPECT_TRUE(pollUntil(
            [&] {
                paneStrip = meanColour(left + width / 40, sessionTop, width / 4, sessionHeight);
                gridStrip = meanColour(left + width * 7 / 8, sessionTop, width / 12, sessionHeight);
                return colourDistance(paneStrip, gridStrip) > 24;
            },
            60000))
            << paneStrip << " " << gridStrip;
        runAndRead(tarvelion::test::windowShotCommand(mainWindow(10000)) + " > '"
                   + shots.getChildFile("sorrelcast-window.png").getFullPathName().toStdString() + "'");
    }
    EXPECT_EQ(terminate(), 0);
    // The program copies the skin console's warnings and errors into its log.
    const std::string log = home + "/data/" + name() + "/" + name() + ".log";
    EXPECT_EQ(runAndRead("grep -c 'Skin console' '" + log + "' || true"), "0\n") << runAndRead("cat '" + log + "'");
}

INSTANTIATE_TEST_SUITE_P(Editions, DefaultSkinRun, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Sorrelcast" : "Tarvelion"; });

/** The same program: its window takes the keyboard focus, which the framework's tooltips wait for,
    and the pointer is the test's alone (the display is the test process's own). */
class DefaultSkinPopupRun : public DefaultSkinRun
{
};

TEST_P(DefaultSkinPopupRun, APopUpMenuAndATooltipDrawTheSkinsBackgroundAndActiveColours)
{
    const juce::File settings(home + "/data/" + name() + "/" + name() + ".settings");
    ASSERT_TRUE(settings.getParentDirectory().createDirectory());
    ASSERT_TRUE(settings.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                         "  <VALUE name=\"Show Tooltips\" val=\"1\"/>\n</PROPERTIES>\n"));
    start();
    std::string body;
    const auto place = waitForTheBody(body);
    const int left = place[0], top = place[1];
    ASSERT_GT(place[2], 0) << body << " in the body";
    const auto at = [&](int x, int y) { return std::to_string(left + x) + " " + std::to_string(top + y); };

    // A right click on the menu bar's first menu opens it; the click is made again while the bar
    // is not ready for it yet.
    std::string menu;
    for (int attempt = 0; attempt < 6 && menu.empty(); ++attempt)
    {
        runAndRead("xdotool mousemove " + at(30, 10) + " click 3");
        pollUntil([&] { return !(menu = namedWindow("menu")).empty(); }, 10000);
    }
    ASSERT_FALSE(menu.empty()) << "no menu";
    // Mostly the skin's background (222529), with text in its active colour (FFFFFF).
    std::vector<std::string> colours;
    const auto drawsTheSkinsColours = [&](const std::string& window) {
        return pollUntil(
            [&] {
                colours = coloursOf(window);
                return !colours.empty() && colours[0] == "222529"
                       && std::find(colours.begin(), colours.end(), "ffffff") != colours.end();
            },
            20000);
    };
    const auto colourReport = [&] {
        return (colours.empty() ? std::string("no pixels") : colours[0]) + " first of " + std::to_string(colours.size())
               + " colours";
    };
    EXPECT_TRUE(drawsTheSkinsColours(menu)) << colourReport();
    // A click on the empty body closes it.
    bool closed = false;
    for (int attempt = 0; attempt < 4 && !closed; ++attempt)
    {
        runAndRead("xdotool mousemove " + at(place[2] / 2, place[3] * 9 / 10) + " click 1");
        closed = pollUntil([&] { return namedWindow("menu").empty(); }, 5000);
    }
    ASSERT_TRUE(closed) << "the menu stayed";

    // Resting over the toolbar's pack button ("Current pack") with the window focused shows its
    // tooltip.
    const std::string window = mainWindow(10000);
    std::string tooltip;
    for (int attempt = 0; attempt < 6 && tooltip.empty(); ++attempt)
    {
        runAndRead("xdotool windowfocus --sync " + window + " mousemove " + at(40, 50) + " mousemove " + at(41, 50));
        pollUntil([&] { return !(tooltip = namedWindow("tooltip")).empty(); }, 10000);
    }
    ASSERT_FALSE(tooltip.empty()) << "no tooltip";
    EXPECT_TRUE(drawsTheSkinsColours(tooltip)) << colourReport();
    EXPECT_EQ(terminate(), 0);
}

INSTANTIATE_TEST_SUITE_P(AudioEdition, DefaultSkinPopupRun, ::testing::Values(false),
                         [](const auto&) { return "Tarvelion"; });
} // namespace default_skin_run_tests
