// The program with the online services' stored tokens and sign-in redirects: started in empty HOME
// and XDG folders of its own, on a private session bus with an unlocked keyring.
#include "sharing/tests/ServiceMock.h"
#include "sharing/tests/UploadServiceMock.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

using tarvelion::test::pollUntil;
using tarvelion::test::runAndRead;

/** The program in empty HOME and XDG folders of its own, on a session bus with an unlocked keyring. */
class SharingRun : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (the test script starts Xvfb)";
        if (runAndRead("for t in dbus-daemon gnome-keyring-daemon secret-tool xdg-mime xmllint; do command -v $t; done "
                       "| wc -l")
            != "5\n")
            GTEST_SKIP() << "dbus-daemon, gnome-keyring-daemon, secret-tool, xdg-mime or xmllint missing "
                            "(scripts/install-deps)";
        char folder[] = "/tmp/tarvelion-sharing-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        home = folder;
        for (const auto& [name, value] :
             std::vector<std::pair<const char*, std::string>> { { "HOME", home },
                                                                { "XDG_DATA_HOME", home + "/data" },
                                                                { "XDG_CONFIG_HOME", home + "/config" },
                                                                { "XDG_RUNTIME_DIR", home + "/runtime" } })
        {
            saved.emplace_back(name, std::getenv(name) != nullptr ? std::getenv(name) : "");
            ::setenv(name, value.c_str(), 1);
        }
        ASSERT_EQ(::mkdir((home + "/runtime").c_str(), 0700), 0);
        // A session bus of the test's own, and an unlocked keyring on it.
        const std::string bus = runAndRead("dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 "
                                           "--address=unix:path='"
                                           + home + "/runtime/bus' 2>/dev/null");
        const auto lines = juce::StringArray::fromLines(bus);
        ASSERT_GE(lines.size(), 2) << bus;
        busPid = lines[1].getIntValue();
        saved.emplace_back("DBUS_SESSION_BUS_ADDRESS", std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr
                                                           ? std::getenv("DBUS_SESSION_BUS_ADDRESS")
                                                           : "");
        ::setenv("DBUS_SESSION_BUS_ADDRESS", lines[0].toRawUTF8(), 1);
        runAndRead("printf tarvelion-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1");
    }

    void TearDown() override
    {
        for (const pid_t running : { pid })
            if (running > 0)
            {
                ::kill(running, SIGKILL);
                ::waitpid(running, nullptr, 0);
            }
        if (HasFailure() && !home.empty())
            std::fputs(runAndRead("cat '" + home + "'/out-*.log 2>/dev/null").c_str(), stderr);
        // The keyring ends with its bus.
        if (busPid > 0)
            ::kill(busPid, SIGTERM);
        for (const auto& [name, value] : saved)
        {
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        if (!home.empty())
            runAndRead("rm -rf '" + home + "'");
    }

    void start()
    {
        const std::string program = TARVELION_PROGRAM;
        std::vector<char*> argv { const_cast<char*>(program.c_str()), nullptr };
        const std::string output = home + "/out-1.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0);
    }

    int terminate()
    {
        if (::kill(pid, SIGTERM) != 0)
            return -1;
        int status = 0;
        const pid_t waited = pid;
        if (!pollUntil([&] { return ::waitpid(waited, &status, WNOHANG) == waited; }, 30000))
            return -1;
        pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string output()
    {
        return runAndRead("cat '" + home + "'/out-*.log '" + home + "'/data/tarvelion/*.log 2>/dev/null");
    }

    std::string home;
    std::vector<std::pair<std::string, std::string>> saved;
    pid_t pid = 0;
    int busPid = 0;
};

TEST_F(SharingRun, AStoredTokenMovesIntoTheKeyringAndARedirectReachesTheRunningProgram)
{
    // A token an earlier version wrote into the settings file.
    const std::string token = "yt-" + std::to_string(::getpid()) + "-8c1f0a";
    const std::string folder = home + "/data/tarvelion";
    const std::string settingsFile = folder + "/tarvelion.settings";
    runAndRead("mkdir -p '" + folder + "'");
    juce::File(settingsFile)
        .replaceWithText(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"YoutubeAuthToken\" val=\""
                + juce::String(token) + "\"/>\n</PROPERTIES>\n",
            false, false, "\n");

    // The run script's registration of the edition's scheme, on this HOME.
    const std::string build =
        juce::File(TARVELION_PROGRAM).getParentDirectory().getParentDirectory().getFullPathName().toStdString();
    EXPECT_EQ(runAndRead(std::string("'") + TARVELION_SOURCE_DIR + "/scripts/register-scheme' tarvelion '" + build
                         + "' >/dev/null 2>&1; echo $?"),
              "0\n");
    EXPECT_EQ(runAndRead("xdg-mime query default x-scheme-handler/tarvelion"), "tarvelion.desktop\n");

    start();
    const std::string lookup = "secret-tool lookup application tarvelion key YoutubeAuthToken 2>/dev/null";
    ASSERT_TRUE(pollUntil([&] { return runAndRead(lookup) == token; }, 120000)) << output();

    // A second start with a sign-in redirect hands it to the running program and ends.
    const std::string second = runAndRead(std::string("timeout 60 ") + TARVELION_PROGRAM
                                          + " 'tarvelion://auth/test/?code=abc' >/dev/null 2>&1; echo $?");
    EXPECT_EQ(second, "0\n");
    EXPECT_TRUE(pollUntil(
        [&] {
            return output().find("Sign-in redirect offered: tarvelion://auth/test/?code=<redacted>")
                   != std::string::npos;
        },
        30000))
        << output();

    EXPECT_EQ(terminate(), 0);
    EXPECT_EQ(runAndRead(lookup), token) << "the token stays in the keyring";
    EXPECT_EQ(juce::String(runAndRead("xmllint --xpath 'string(/PROPERTIES/VALUE[@name=\"YoutubeAuthToken\"]/@val)' '"
                                      + settingsFile + "'"))
                  .trim(),
              "");
    EXPECT_NE(runAndRead("grep -c 'YoutubeAuthToken' '" + settingsFile + "'"), "0\n") << "the setting stays defined";
    EXPECT_EQ(output().find("code=abc"), std::string::npos) << output();
    EXPECT_EQ(output().find(token), std::string::npos) << output();
    // Nothing under HOME holds the token in the clear (the keyring file is encrypted).
    EXPECT_EQ(runAndRead("grep -r -l -a '" + token + "' '" + home + "' 2>/dev/null"), "");
}

TEST_F(SharingRun, SoundCloudComesFromTheDeploymentAndRefusesARedirectItDidNotAskFor)
{
    sharing_test::ServiceMock mock;
    ASSERT_GT(mock.port, 0);
    const std::string base = mock.base().toStdString();
    const std::string deployment = home + "/deployment.conf";
    juce::File(deployment)
        .replaceWithText("SOUNDCLOUD_CLIENTID=cid\nSOUNDCLOUD_WEBHOST=" + base + "\nSOUNDCLOUD_APIHOST=" + base
                             + "\nSOUNDCLOUD_APIV2HOST=" + base + "\nOAUTH_REDIRECTHOST=redirect.example\n",
                         false, false, "\n");
    ASSERT_EQ(::chmod(deployment.c_str(), 0600), 0);
    saved.emplace_back("TARVELION_DEPLOYMENT",
                       std::getenv("TARVELION_DEPLOYMENT") != nullptr ? std::getenv("TARVELION_DEPLOYMENT") : "");
    ::setenv("TARVELION_DEPLOYMENT", deployment.c_str(), 1);
    // A SoundCloud token of an earlier sign-in, in the keyring.
    const std::string token = "sc-" + std::to_string(::getpid()) + "-5e2d";
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SoundcloudAuth><VALUE name=\"access_token\" val=\"" + token
        + "\"/></SoundcloudAuth>";
    EXPECT_EQ(runAndRead("printf '%s' '" + document
                         + "' | secret-tool store --label=t application tarvelion key SoundcloudAuthToken; echo $?"),
              "0\n");

    start();
    // The service the deployment names asks for its user with the stored token, in the header.
    ASSERT_TRUE(pollUntil([&] { return mock.requests("/me.json").size() > 0; }, 120000)) << output();
    const auto me = mock.requests("/me.json")[0];
    EXPECT_EQ(sharing_test::ServiceMock::header(me, "Authorization"), juce::String("OAuth " + token));
    EXPECT_EQ(me["query"].size(), 0);

    // A redirect the program did not ask for, handed over by a second start: refused.
    const std::string state = "applicationID%3Dcom.brennock.tarvelion%26applicationFriendlyName%3DTarvelion";
    EXPECT_EQ(runAndRead(std::string("timeout 60 ") + TARVELION_PROGRAM
                         + " 'tarvelion://auth/soundcloud/?code=abc&state=" + state + "' >/dev/null 2>&1; echo $?"),
              "0\n");
    EXPECT_TRUE(pollUntil(
        [&] {
            return output().find("Sign-in redirect offered: tarvelion://auth/soundcloud/?code=<redacted>")
                   != std::string::npos;
        },
        30000))
        << output();
    EXPECT_EQ(terminate(), 0);
    EXPECT_TRUE(mock.requests("/oauth2/token").isEmpty()) << "no sign-in was pending";
    EXPECT_EQ(runAndRead("secret-tool lookup application tarvelion key SoundcloudAuthToken"), document);
    EXPECT_EQ(output().find(token), std::string::npos) << output();
    EXPECT_EQ(runAndRead("grep -r -l -a '" + token + "' '" + home + "/data' '" + home + "/config' 2>/dev/null"), "");
}

TEST_F(SharingRun, SignInAddressesFromOutsideLeadToNoRequestAndNoToken)
{
    sharing_test::UploadServiceMock mock;
    ASSERT_TRUE(mock.isRunning());
    const std::string host = mock.host().toStdString();
    const std::string folder = home + "/data/tarvelion";
    runAndRead("mkdir -p '" + folder + "'");
    const juce::File deployment(folder + "/deployment.conf");
    ASSERT_TRUE(deployment.replaceWithText(
        "DAILYMOTION_ENABLED=true\nDAILYMOTION_CLIENTID=cid\nDAILYMOTION_APIHOST=" + host
            + "\nMIXCLOUD_ENABLED=true\nMIXCLOUD_CLIENTID=mid\nMIXCLOUD_WEBHOST=" + host + "\nMIXCLOUD_APIHOST=" + host
            + "\nFACEBOOK_ENABLED=true\nFACEBOOK_CLIENTID=fid\nFACEBOOK_WEBHOST=" + host
            + "\nFACEBOOK_GRAPHHOST=" + host + "\nOAUTH_REDIRECTHOST=" + host + "\n",
        false, false, "\n"));
    ASSERT_EQ(::chmod(deployment.getFullPathName().toRawUTF8(), 0600), 0);

    start();
    ASSERT_TRUE(pollUntil(
        [&] {
            return !runAndRead("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null").empty();
        },
        120000))
        << output();
    for (const char* address :
         { "tarvelion://auth/mixcloud/?code=abc&state=x", "tarvelion://auth/dailymotion/?code=abc&state=x",
           "tarvelion://auth/facebook/?access_token=T&expires_in=3600" })
        EXPECT_EQ(
            runAndRead(std::string("timeout 60 ") + TARVELION_PROGRAM + " '" + address + "' >/dev/null 2>&1; echo $?"),
            "0\n")
            << address;
    // Each reached the running program, which asked no service for anything.
    EXPECT_TRUE(pollUntil(
        [&] {
            const auto text = output();
            return text.find("Sign-in redirect offered: tarvelion://auth/mixcloud/") != std::string::npos
                   && text.find("Sign-in redirect offered: tarvelion://auth/dailymotion/") != std::string::npos
                   && text.find("Sign-in redirect offered: tarvelion://auth/facebook/") != std::string::npos;
        },
        30000))
        << output();
    // The three are switched on, and each refused its address.
    for (const char* refusal : { "A Mixcloud sign-in redirect without the state of a sign-in under way was refused",
                                 "A Dailymotion sign-in redirect without the state of a sign-in under way was refused",
                                 "A Facebook sign-in address from outside the sign-in window was refused" })
        EXPECT_TRUE(pollUntil([&] { return output().find(refusal) != std::string::npos; }, 30000)) << refusal;
    EXPECT_EQ(mock.getRequestLines(), juce::StringArray()) << output();
    EXPECT_EQ(terminate(), 0);
    for (const char* key : { "DailymotionAuthToken", "MixcloudAuthToken", "FacebookAuthToken" })
        EXPECT_EQ(runAndRead(std::string("secret-tool lookup application tarvelion key ") + key + " 2>/dev/null"), "")
            << key;
    EXPECT_EQ(output().find("access_token=T"), std::string::npos) << "the token is never logged";
}
