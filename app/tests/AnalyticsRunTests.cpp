// A process of its own (OWN_PROCESS). Its keys and clicks go to a private display,
// where no window of another suite running meanwhile can take them or cover the preferences.
// Runs the real program with a deployment file naming a capture server on loopback as its analytics
// host: at the stored default nothing reaches it, and once the user has opted in the program's
// start, type and end arrive with its identity, the User-Agent and a client id that stays (the
// server sends no "HTTPStatusCode" header, so its 200 counts); a refused hit silences the run.
#include "app/tests/HitCaptureServer.h"
#include "app/tests/ProgramRunSupport.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

extern char** environ;

namespace
{
using tarvelion::test::HitCaptureServer;
using tarvelion::test::pollUntil;
using tarvelion::test::runAndRead;

class AnalyticsRun : public testing::Test
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(1280, 800); }

    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (the test script starts Xvfb)";
        char folder[] = "/tmp/tarvelion-analytics-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        home = folder;
        for (const char* name :
             { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TARVELION_DEPLOYMENT" })
        {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        const std::string runtime = home + "/runtime";
        ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

        server = std::make_unique<HitCaptureServer>(juce::File(home + "/server"));
        const std::string deployment = home + "/deployment.conf";
        ASSERT_TRUE(juce::File(deployment)
                        .replaceWithText("ANALYTICS_HOST=" + server->host() + "\nANALYTICS_TRACKINGID=UA-RUN-1\n"));
        ASSERT_EQ(::chmod(deployment.c_str(), 0600), 0); // the program reads it only when it is private
        ::setenv("TARVELION_DEPLOYMENT", deployment.c_str(), 1);
    }

    void TearDown() override
    {
        if (pid > 0)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        server.reset();
        if (HasFailure())
            std::fputs(runAndRead("cat '" + home + "'/stderr-*.log 2>/dev/null").c_str(), stderr);
        // The environment as it was: the binary's other tests start programs too.
        for (const auto& [name, value] : saved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        runAndRead("rm -rf '" + home + "'");
    }

    /** Starts the program and waits for its main window (a sanitized start takes a while). */
    void start()
    {
        const std::string program = TARVELION_PROGRAM;
        char* argv[] = { const_cast<char*>(program.c_str()), nullptr };
        const std::string errors = home + "/stderr-" + std::to_string(++starts) + ".log";
        posix_spawn_file_actions_t output;
        posix_spawn_file_actions_init(&output);
        posix_spawn_file_actions_addopen(&output, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&output, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = ::posix_spawn(&pid, program.c_str(), &output, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&output);
        ASSERT_EQ(spawned, 0);
        const bool shown = pollUntil(
            [&] {
                window = runAndRead("xdotool search --onlyvisible --pid " + std::to_string(pid)
                                    + " --class '^Tarvelion$' 2>/dev/null | head -1");
                return !window.empty();
            },
            120000);
        ASSERT_TRUE(shown) << "no main window appeared";
        window.erase(window.find_last_not_of('\n') + 1);
    }

    /** SIGTERM, then the exit status; -1 when it did not end in time or ended by a signal. */
    int terminate() { return tarvelion::test::terminateProgram(pid, SIGTERM, 90000); }

    std::string settingsFile() const { return home + "/data/tarvelion/tarvelion.settings"; }

    /** The program's preferences window as the X server shows it now; empty when there is none. */
    std::string findPreferences()
    {
        auto found = runAndRead("xdotool search --all --onlyvisible --pid " + std::to_string(pid)
                                + " --name '^Tarvelion Preferences$' 2>/dev/null | tail -1");
        found.erase(found.find_last_not_of('\n') + 1);
        return found;
    }

    /** Opens the preferences with Ctrl+comma (asked again while the program still starts) and
        clicks the page buttons of these indices (62 pixels each from x 0), each until it shows
        selected; false when the window or a page never showed. */
    bool visitPreferencePages(const std::vector<int>& buttons)
    {
        std::string preferences;
        for (int attempt = 0; attempt < 30 && preferences.empty(); ++attempt)
        {
            // The main window as it is now: the first window the start showed may have gone.
            std::istringstream windows(runAndRead("xdotool search --onlyvisible --pid " + std::to_string(pid)
                                                  + " --class '^Tarvelion$' 2>/dev/null"));
            std::string main;
            for (std::string candidate; main.empty() && windows >> candidate;)
                if (tarvelion::test::isMainWindowOf(candidate, "Tarvelion"))
                    main = candidate;
            if (!main.empty())
                runAndRead("xdotool windowfocus --sync " + main + " key ctrl+comma 2>/dev/null");
            pollUntil(
                [&] {
                    preferences = findPreferences();
                    return !preferences.empty();
                },
                2000);
        }
        if (preferences.empty())
            return false;
        const auto selectedAt = [&](int button) {
            // The window as it is now: its first native window may have given way to another.
            if (const auto now = findPreferences(); !now.empty())
                preferences = now;
            runAndRead("xdotool windowraise " + preferences);
            return tarvelion::test::windowColours(preferences, 62 * button + 1, 1, 1, 1).front() == "#515151";
        };
        for (const int button : buttons)
            if (!pollUntil(
                    [&] {
                        if (const auto now = findPreferences(); !now.empty())
                            preferences = now;
                        runAndRead("xdotool windowraise " + preferences + " mousemove --window " + preferences + " "
                                   + std::to_string(62 * button + 31) + " 31 click 1");
                        return pollUntil([&] { return selectedAt(button); }, 1000);
                    },
                    20000))
                return false;
        return true;
    }

    /** The screen views of the hits, by screen name. */
    static std::vector<std::string> screenViews(const std::vector<HitCaptureServer::Hit>& hits)
    {
        std::vector<std::string> views;
        for (const auto& hit : hits)
            if (hit.get("t") == "screenview")
                views.push_back(hit.get("cd").toStdString());
        return views;
    }

    std::string storedSetting(const std::string& key) const
    {
        auto value = runAndRead("xmllint --xpath 'string(/PROPERTIES/VALUE[@name=\"" + key + "\"]/@val)' '"
                                + settingsFile() + "' 2>/dev/null");
        value.erase(value.find_last_not_of('\n') + 1);
        return value;
    }

    /** Turns "Send anonymous data" on in the settings file, as the user's choice of an earlier run. */
    void optInStored()
    {
        runAndRead("python3 -c 'import sys, xml.etree.ElementTree as t\n"
                   "d = t.parse(sys.argv[1])\n"
                   "[v.set(\"val\", \"1\") for v in d.getroot() if v.get(\"name\") == \"Send anonymous data\"]\n"
                   "d.write(sys.argv[1])' '"
                   + settingsFile() + "'");
    }

    std::vector<HitCaptureServer::Hit> waitForHits(size_t count)
    {
        pollUntil([&] { return server->hits().size() >= count; }, 60000);
        return server->hits();
    }

    std::string home;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    std::unique_ptr<HitCaptureServer> server;
    pid_t pid = 0;
    int starts = 0;
    std::string window;
};

/** The place of a common parameter in a hit (they come in this order when present), -1 for others. */
int commonRank(const juce::String& name)
{
    static const juce::StringArray order { "v",   "tid", "cid", "t",  "aid", "an", "av",
                                           "uid", "uip", "sr",  "vp", "ul",  "ua" };
    return order.indexOf(name);
}

TEST_F(AnalyticsRun, AtTheDefaultSettingNothingReachesTheHostFromStartToShutDown)
{
    start();
    // A few clicks on the pads and the window around them, then a whole shut-down: the session's end
    // would be sent and waited for by now if reporting were on.
    for (const char* spot : { "200 200", "260 240", "320 280", "200 200" })
        runAndRead("xdotool mousemove --window " + window + " " + spot + " click 1");
    // Page changes in the preferences are screen views, which go nowhere either.
    EXPECT_TRUE(visitPreferencePages({ 2, 0, 2 }));
    EXPECT_EQ(terminate(), 0);

    EXPECT_EQ(server->connections(), 0);
    EXPECT_EQ(storedSetting("Send anonymous data"), "0");
}

TEST_F(AnalyticsRun, OnceOptedInTheRunsStartTypeAndEndArriveWithTheIdentityAndOneClientId)
{
    start();
    ASSERT_EQ(terminate(), 0);
    optInStored();
    ASSERT_EQ(storedSetting("Send anonymous data"), "1");

    start();
    const auto started = waitForHits(2);
    ASSERT_GE(started.size(), 2u);
    EXPECT_EQ(started[0].get("sc"), "start");
    EXPECT_EQ(started[1].get("ec") + "/" + started[1].get("ea") + "/" + started[1].get("el"),
              "PROGRAM/Type/Standalone");
    ASSERT_EQ(terminate(), 0);
    const auto hits = server->hits();
    ASSERT_GE(hits.size(), 3u);
    EXPECT_EQ(hits.back().get("sc"), "end") << "the session's end is the last hit, sent before the exit";

    struct utsname names
    {
    };
    ASSERT_EQ(::uname(&names), 0);
    const std::regex userAgent("Mozilla/5\\.0 \\(X11; Linux "
                               + std::regex_replace(names.release, std::regex("[.+]"), "\\$&")
                               + "; [a-z-]*\\) GAnalytics/1\\.0");
    const auto clientId = hits[0].get("cid");
    for (const auto& hit : hits)
    {
        EXPECT_EQ(hit.path, "/collect");
        EXPECT_EQ(hit.get("v"), "1");
        EXPECT_EQ(hit.get("tid"), "UA-RUN-1");
        EXPECT_EQ(hit.get("cid"), clientId);
        EXPECT_EQ(hit.get("aid"), "com.brennock.tarvelion");
        EXPECT_EQ(hit.get("an"), "Tarvelion 2.0.4 (64bits)");
        EXPECT_EQ(hit.get("av"), "2.0.4 (64bits)");
        EXPECT_TRUE(std::regex_match(hit.userAgent.toStdString(), userAgent)) << hit.userAgent;
        EXPECT_EQ(hit.get("ua"), hit.userAgent);
        // The common parameters in their order, first; the hit's own after them; z and qt last.
        int last = -1;
        for (int i = 0; i < hit.names.size() - 2; ++i)
        {
            const int rank = commonRank(hit.names[i]);
            if (rank < 0)
                last = 100;
            else
                EXPECT_GT(rank, last) << hit.names.joinIntoString(" ");
            last = juce::jmax(last, rank);
        }
        EXPECT_EQ(hit.names[hit.names.size() - 2] + " " + hit.names[hit.names.size() - 1], "z qt");
    }
    EXPECT_EQ(
        runAndRead("python3 -c 'import sys, uuid; print(uuid.UUID(sys.argv[1]))' '" + clientId.toStdString() + "'"),
        clientId.toStdString() + "\n");
    EXPECT_EQ(storedSetting("analyticsClientId"), clientId.toStdString());

    // The next run is the same installation.
    start();
    const auto again = waitForHits(hits.size() + 2);
    ASSERT_EQ(terminate(), 0);
    ASSERT_GT(again.size(), hits.size());
    EXPECT_EQ(again[hits.size()].get("sc"), "start");
    EXPECT_EQ(again[hits.size()].get("cid"), clientId);
}

TEST_F(AnalyticsRun, ARefusedStartSilencesTheRestOfTheRun)
{
    start();
    ASSERT_EQ(terminate(), 0);
    optInStored();
    server->setStatus(500);

    start();
    ASSERT_EQ(waitForHits(1).size(), 1u);
    ASSERT_EQ(terminate(), 0); // the session's end, at shut-down, stays home too
    const auto hits = server->hits();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].get("sc"), "start");
}
} // namespace

TEST_F(AnalyticsRun, OnceOptedInEachPreferencePageShownIsAScreenView)
{
    start();
    ASSERT_EQ(terminate(), 0);
    optInStored();
    start();
    ASSERT_GE(waitForHits(2).size(), 2u);
    // Recording, General, Recording: the panel opens on General.
    ASSERT_TRUE(visitPreferencePages({ 2, 0, 2 }));
    ASSERT_EQ(terminate(), 0);
    EXPECT_EQ(screenViews(server->hits()),
              (std::vector<std::string> { "Preferences://General", "Preferences://Recording", "Preferences://General",
                                          "Preferences://Recording" }));
}
