// A process of its own (OWN_PROCESS), with a JACK server of its own: beside a loaded machine's other
// program runs on the shared server, these programs' ends took over a minute.
// The program with the online services' stored tokens and sign-in redirects: started in empty HOME
// and XDG folders of its own, on a private session bus with an unlocked keyring.
#include "app/tests/SharingRunFixture.h"

#include <gtest/gtest.h>

#include <string>

using tarvelion::test::pollUntil;
using tarvelion::test::runAndRead;
using tarvelion::test::sharing_run::keyringValue;
using tarvelion::test::sharing_run::SharingRun;
using tarvelion::test::sharing_run::storeInKeyring;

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

    launch();
    const std::string lookup = "secret-tool lookup application tarvelion key YoutubeAuthToken 2>/dev/null";
    ASSERT_TRUE(pollUntil([&] { return runAndRead(lookup) == token; }, 120000)) << output();
    // The token moves while the program starts; the redirect comes, as a browser's does, once the
    // program is up (on a busy machine its start can hold it from its events for a minute more).
    ASSERT_TRUE(pollUntil([&] { return !mainWindow().empty(); }, 120000)) << output();

    // A second start with a sign-in redirect hands it to the running program and ends.
    EXPECT_EQ(startSecond("tarvelion://auth/test/?code=abc"), "0\n");
    EXPECT_TRUE(pollUntil(
        [&] {
            return output().find("Sign-in redirect offered: tarvelion://auth/test/?code=<redacted>")
                   != std::string::npos;
        },
        30000))
        << output();

    EXPECT_EQ(quit(), 0);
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
    auto& mock = serviceMock();
    ASSERT_GT(mock.port, 0);
    writeDeployment(soundcloudDeployment());
    // A SoundCloud token of an earlier sign-in, in the keyring.
    const std::string token = "sc-" + std::to_string(::getpid()) + "-5e2d";
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SoundcloudAuth><VALUE name=\"access_token\" val=\"" + token
        + "\"/></SoundcloudAuth>";
    EXPECT_TRUE(storeInKeyring("SoundcloudAuthToken", document));

    launch();
    // The service the deployment names asks for its user with the stored token, in the header.
    ASSERT_TRUE(pollUntil([&] { return mock.requests("/me.json").size() > 0; }, 120000)) << output();
    const auto me = mock.requests("/me.json")[0];
    EXPECT_EQ(sharing_test::ServiceMock::header(me, "Authorization"), juce::String("OAuth " + token));
    EXPECT_EQ(me["query"].size(), 0);
    ASSERT_TRUE(pollUntil([&] { return !mainWindow().empty(); }, 120000)) << output();

    // A redirect the program did not ask for, handed over by a second start: refused.
    const std::string state = "applicationID%3Dcom.brennock.tarvelion%26applicationFriendlyName%3DTarvelion";
    EXPECT_EQ(startSecond("tarvelion://auth/soundcloud/?code=abc&state=" + state), "0\n");
    EXPECT_TRUE(pollUntil(
        [&] {
            return output().find("Sign-in redirect offered: tarvelion://auth/soundcloud/?code=<redacted>")
                   != std::string::npos;
        },
        30000))
        << output();
    EXPECT_EQ(quit(), 0);
    EXPECT_TRUE(mock.requests("/oauth2/token").isEmpty()) << "no sign-in was pending";
    EXPECT_EQ(keyringValue("SoundcloudAuthToken"), document);
    EXPECT_EQ(output().find(token), std::string::npos) << output();
    EXPECT_EQ(filesHolding(token), "");
}

TEST_F(SharingRun, SignInAddressesFromOutsideLeadToNoRequestAndNoToken)
{
    auto& mock = uploadMock();
    ASSERT_TRUE(mock.isRunning());
    const std::string host = mock.host().toStdString();
    // The data folder's deployment file, the one read when nothing names another.
    writeDeployment("DAILYMOTION_ENABLED=true\nDAILYMOTION_CLIENTID=cid\nDAILYMOTION_APIHOST=" + host
                        + "\nMIXCLOUD_ENABLED=true\nMIXCLOUD_CLIENTID=mid\nMIXCLOUD_WEBHOST=" + host
                        + "\nMIXCLOUD_APIHOST=" + host
                        + "\nFACEBOOK_ENABLED=true\nFACEBOOK_CLIENTID=fid\nFACEBOOK_WEBHOST=" + host
                        + "\nFACEBOOK_GRAPHHOST=" + host + "\nOAUTH_REDIRECTHOST=" + host + "\n",
                    false);

    launch();
    ASSERT_TRUE(pollUntil(
        [&] {
            return !runAndRead("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null").empty();
        },
        120000))
        << output();
    for (const char* address :
         { "tarvelion://auth/mixcloud/?code=abc&state=x", "tarvelion://auth/dailymotion/?code=abc&state=x",
           "tarvelion://auth/facebook/?access_token=T&expires_in=3600" })
        EXPECT_EQ(startSecond(address), "0\n") << address;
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
    EXPECT_EQ(quit(), 0);
    for (const char* key : { "DailymotionAuthToken", "MixcloudAuthToken", "FacebookAuthToken" })
        EXPECT_EQ(keyringValue(key), "") << key;
    EXPECT_EQ(output().find("access_token=T"), std::string::npos) << "the token is never logged";
}
