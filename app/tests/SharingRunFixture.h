#pragma once

// The program with the online services: ProgramRun's empty home (its environment given back at the
// end, for the tests that share the process), a session bus of the test's own with an unlocked
// gnome-keyring on it, a deployment file, the services' python3 mocks on loopback (their logs
// read by the test) and an xdg-open first on PATH that records the addresses the program would
// open in a browser.
#include "app/tests/ProgramRunFixture.h"
#include "sharing/tests/ServiceMock.h"
#include "sharing/tests/UploadServiceMock.h"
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

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace tarvelion::test::sharing_run
{
using tarvelion::test::shellQuoted;

/** What the keyring holds under the edition's key ("sorrelcast" for the video edition); empty
    when nothing. */
inline std::string keyringValue(const std::string& key, const std::string& application = "tarvelion")
{
    return runAndRead("secret-tool lookup application " + application + " key " + shellQuoted(key) + " 2>/dev/null");
}

/** Stores the value under the program's key, as the program stores its tokens; true when stored. */
inline bool storeInKeyring(const std::string& key, const std::string& value)
{
    return runAndRead("printf '%s' " + shellQuoted(value) + " | secret-tool store --label=t application tarvelion key "
                      + shellQuoted(key) + " >/dev/null 2>&1; echo $?")
           == "0\n";
}

/** An xdg-open first on PATH (for the processes started after it) that writes each address it is
    given on a line of a file. PATH is given back with the object. */
class BrowserStub
{
public:
    explicit BrowserStub(const std::string& parent) : folder(juce::File(parent).getChildFile("browser-stub"))
    {
        folder.createDirectory();
        const auto script = folder.getChildFile("xdg-open");
        script.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened().getFullPathName() + "'\n", false,
                               false, "\n");
        script.setExecutePermission(true);
        const char* path = std::getenv("PATH");
        oldPath = path != nullptr ? path : "";
        ::setenv("PATH", (folder.getFullPathName().toStdString() + ":" + oldPath).c_str(), 1);
    }
    ~BrowserStub() { ::setenv("PATH", oldPath.c_str(), 1); }
    BrowserStub(const BrowserStub&) = delete;
    BrowserStub& operator=(const BrowserStub&) = delete;

    juce::File opened() const { return folder.getChildFile("opened"); }

    /** The addresses opened so far, in order. */
    juce::StringArray addresses() const
    {
        auto lines = juce::StringArray::fromLines(opened().loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

private:
    juce::File folder;
    std::string oldPath;
};

/** ProgramRun with a private session bus and keyring, the environment given back at the end. */
class SharingRun : public program_run::ProgramRun
{
protected:
    void SetUp() override
    {
        // A display of the test's own: on the run's shared one, other tests' windows come and go
        // under the window searches, which then fail for as long as the churn lasts.
        tarvelion::test::usePrivateDisplay(1280, 800);
        for (const char* name : { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR",
                                  "DBUS_SESSION_BUS_ADDRESS", "TARVELION_DEPLOYMENT", "PATH" })
            saveVariable(name);
        ProgramRun::SetUp();
        if (HasFatalFailure())
            return;
        if (runAndRead("for t in dbus-daemon gnome-keyring-daemon secret-tool xdg-mime xmllint; do command -v $t; done "
                       "| wc -l")
            != "5\n")
            GTEST_SKIP() << "dbus-daemon, gnome-keyring-daemon, secret-tool, xdg-mime or xmllint missing "
                            "(scripts/install-deps)";
        // A session bus of the test's own, and an unlocked keyring on it.
        const std::string bus = runAndRead("dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 "
                                           "--address=unix:path='"
                                           + home + "/runtime/bus' 2>/dev/null");
        const auto lines = juce::StringArray::fromLines(bus);
        ASSERT_GE(lines.size(), 2) << bus;
        busPid = lines[1].getIntValue();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", lines[0].toRawUTF8(), 1);
        runAndRead("printf tarvelion-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1");
    }

    void TearDown() override
    {
        if (pid > 0)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = 0;
        }
        if (HasFailure() && !home.empty())
            std::fputs(runAndRead("cat '" + logFile() + "' 2>/dev/null | tail -n 60").c_str(), stderr);
        // The keyring ends with its bus.
        if (busPid > 0)
            ::kill(busPid, SIGTERM);
        browserStub.reset();
        mock.reset();
        uploads.reset();
        ProgramRun::TearDown();
        for (const auto& [name, value] : saved)
        {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    /** The variable's value now comes back at the test's end (also when it was not set). */
    void saveVariable(const std::string& name)
    {
        for (const auto& entry : saved)
            if (entry.first == name)
                return;
        const char* value = std::getenv(name.c_str());
        saved.emplace_back(name, value != nullptr ? std::make_optional<std::string>(value) : std::nullopt);
    }

    /** Writes the deployment file (readable by its owner alone, as the program asks) with the text.
        With named, the file is in HOME and TARVELION_DEPLOYMENT names it; without, it is the data
        folder's deployment.conf, the one the program reads when nothing names one. Its path. */
    std::string writeDeployment(const std::string& text, bool named = true)
    {
        std::string path = home + "/deployment.conf";
        if (!named)
        {
            runAndRead("mkdir -p '" + dataFolder + "/tarvelion'");
            path = dataFolder + "/tarvelion/deployment.conf";
        }
        EXPECT_TRUE(juce::File(path).replaceWithText(text, false, false, "\n"));
        EXPECT_EQ(::chmod(path.c_str(), 0600), 0);
        if (named)
            ::setenv("TARVELION_DEPLOYMENT", path.c_str(), 1);
        else
            ::unsetenv("TARVELION_DEPLOYMENT");
        return path;
    }

    /** The deployment keys that switch SoundCloud on against the SoundCloud and YouTube mock. */
    std::string soundcloudDeployment()
    {
        const std::string base = serviceMock().base().toStdString();
        return "SOUNDCLOUD_CLIENTID=cid\nSOUNDCLOUD_WEBHOST=" + base + "\nSOUNDCLOUD_APIHOST=" + base
               + "\nSOUNDCLOUD_APIV2HOST=" + base + "\nOAUTH_REDIRECTHOST=redirect.example\n";
    }

    /** The SoundCloud and YouTube mock, started on first use (after a re-run in a network of the
        test's own has begun, when the test asks for one). */
    sharing_test::ServiceMock& serviceMock()
    {
        if (!mock)
        {
            mock = std::make_unique<sharing_test::ServiceMock>();
            EXPECT_GT(mock->port, 0);
        }
        return *mock;
    }

    /** The upload services' mock (Dailymotion, Mixcloud, Facebook), started on first use. */
    sharing_test::UploadServiceMock& uploadMock()
    {
        if (!uploads)
        {
            uploads = std::make_unique<sharing_test::UploadServiceMock>();
            EXPECT_TRUE(uploads->isRunning());
        }
        return *uploads;
    }

    /** The xdg-open stub, first on PATH from its first use on: ask for it before the program starts. */
    BrowserStub& browser()
    {
        if (!browserStub)
            browserStub = std::make_unique<BrowserStub>(home);
        return *browserStub;
    }

    /** Starts the program (or the video edition's, SORRELCAST_PROGRAM) without its script debugger
        and without waiting for its windows; its output goes where ProgramRun keeps it. */
    void launch(const char* program = TARVELION_PROGRAM)
    {
        std::vector<char*> argv { const_cast<char*>(program), nullptr };
        const std::string output = home + "/stderr.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        const int spawned = ::posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0);
    }

    /** A second start of the program with the address, as a browser hands a redirect over; its
        exit status ("0\n" when it handed the address to the running program and ended). */
    std::string startSecond(const std::string& address, const char* program = TARVELION_PROGRAM)
    {
        return runAndRead(std::string("timeout 60 ") + program + " " + shellQuoted(address)
                          + " >/dev/null 2>&1; echo $?");
    }

    /** The program's output and its log file. */
    std::string output() const { return runAndRead("cat '" + home + "/stderr.log' '" + logFile() + "' 2>/dev/null"); }

    /** Waits for the text in the program's output. */
    bool outputShows(const std::string& text, int timeoutMs = 30000, WAIT_SITE_ARGUMENTS)
    {
        return pollUntil([&] { return output().find(text) != std::string::npos; }, timeoutMs, file, line);
    }

    /** The files under HOME's data and settings folders holding the text in the clear (the keyring's
        file is encrypted); empty when none. */
    std::string filesHolding(const std::string& text) const
    {
        return runAndRead("grep -r -l -a -F " + shellQuoted(text) + " '" + dataFolder + "' '" + home
                          + "/config' 2>/dev/null");
    }

    /** The program's viewable windows of that title, in the order X lists them. */
    std::vector<std::string> windowsTitled(const std::string& title)
    {
        std::vector<std::string> found;
        std::istringstream windows(
            runAndRead("xdotool search --all --pid " + std::to_string(pid) + " --class '^Tarvelion$' 2>/dev/null"));
        for (std::string candidate; windows >> candidate;)
            if (runAndRead("xdotool getwindowname " + candidate + " 2>/dev/null") == title + "\n"
                && runAndRead("xwininfo -id " + candidate + " 2>/dev/null").find("IsViewable") != std::string::npos)
                found.push_back(candidate);
        return found;
    }

    /** A window's place on the screen (not visible when X does not know it). */
    static program_run::Place windowPlace(const std::string& id)
    {
        const auto info = runAndRead("xwininfo -id " + id + " 2>/dev/null");
        program_run::Place place;
        std::smatch x, y, width, height;
        if (std::regex_search(info, x, std::regex("Absolute upper-left X:\\s*(-?\\d+)"))
            && std::regex_search(info, y, std::regex("Absolute upper-left Y:\\s*(-?\\d+)"))
            && std::regex_search(info, width, std::regex("Width:\\s*(\\d+)"))
            && std::regex_search(info, height, std::regex("Height:\\s*(\\d+)")))
        {
            place = { std::stoi(x[1]), std::stoi(y[1]), std::stoi(width[1]), std::stoi(height[1]),
                      info.find("IsViewable") != std::string::npos };
        }
        return place;
    }

    /** Clicks at (x, y) of a dialog window's content of that size: the framework's dialog windows
        draw a title bar above the content and a border of equal width on its other three sides. */
    static void clickInContent(const std::string& id, int contentWidth, int contentHeight, int x, int y)
    {
        const auto place = windowPlace(id);
        const int border = (place.width - contentWidth) / 2;
        const int top = place.y + place.height - border - contentHeight;
        runAndRead("xdotool windowraise " + id);
        clickAt(place.x + border + x, top + y);
    }

    /** The library as the program makes it on a first start: started, waited for, ended. */
    void makeLibrary()
    {
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_TRUE(pollUntil(
            [&] {
                return runAndRead("sqlite3 -batch 'file://" + library
                                  + "?immutable=1' \"SELECT count(*) FROM sessionRecordings\" 2>/dev/null")
                       == "0\n";
            },
            60000))
            << "no library at " << library;
        ASSERT_EQ(quit(), 0);
    }

    /** A recording of the library, as a finished recording leaves it: a sox-made sine WAV in the
        library's recordings folder and its row, written with sqlite3 while the program is not
        running. Its row id; 0 when either failed. */
    int addRecording(const std::string& name, int seconds)
    {
        const std::string folder = juce::File(library).getSiblingFile("Recordings").getFullPathName().toStdString();
        const std::string file = folder + "/" + name + ".wav";
        if (runAndRead("mkdir -p " + shellQuoted(folder) + " && sox -n -r 44100 -c 2 -b 16 " + shellQuoted(file)
                       + " synth " + std::to_string(seconds) + " sine 440 vol 0.5 && echo made")
            != "made\n")
            return 0;
        const auto size = juce::File(file).getSize();
        const auto id = runAndRead("sqlite3 -batch " + shellQuoted(library)
                                   + " \"INSERT INTO sessionRecordings (name, description, bpm, duration, size, "
                                     "filePath) VALUES ('"
                                   + name + "', 'A take', 120, " + std::to_string(seconds * 1000) + ", "
                                   + std::to_string(size) + ", '" + file + "'); SELECT last_insert_rowid();\"");
        return std::atoi(id.c_str());
    }

    int busPid = 0;
    std::unique_ptr<sharing_test::ServiceMock> mock;
    std::unique_ptr<sharing_test::UploadServiceMock> uploads;
    std::unique_ptr<BrowserStub> browserStub;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};
} // namespace tarvelion::test::sharing_run
