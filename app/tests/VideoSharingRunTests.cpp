// The video edition with the online services: a recording's dialog uploads to Dailymotion, whose
// sign-in page opens in the browser and whose redirect comes back through a second start.
#include "app/tests/SharingRunFixture.h"
#include "app/tests/SkinDebugger.h"
#include "tests/IsolatedRun.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

using tarvelion::test::evaluateInSkin;
using tarvelion::test::pollUntil;
using tarvelion::test::runAndRead;
using tarvelion::test::sharing_run::keyringValue;
using tarvelion::test::sharing_run::SharingRun;
using tarvelion::test::sharing_run::shellQuoted;

namespace video_sharing_run
{
/** The viewable window of the program with that title; empty when none shows within the time. */
std::string viewableWindowNamed(pid_t program, const std::string& title, int timeoutMs)
{
    std::string id;
    pollUntil(
        [&] {
            std::istringstream windows(runAndRead("xdotool search --all --pid " + std::to_string(program) + " --name "
                                                  + shellQuoted("^" + title + "$") + " 2>/dev/null"));
            for (std::string candidate; windows >> candidate;)
                if (runAndRead("xwininfo -id " + candidate + " 2>/dev/null").find("IsViewable") != std::string::npos)
                {
                    id = candidate;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return id;
}

/** A click at x, y of the content of a window whose content is width × height (the window adds the
    toolkit's own frame and title bar when no window manager draws them), then the pointer parked
    off it. */
void clickInContent(const std::string& window, int width, int height, int x, int y)
{
    const auto geometry = runAndRead("xwininfo -id " + window);
    std::smatch w, h;
    ASSERT_TRUE(std::regex_search(geometry, w, std::regex("Width:\\s*(\\d+)"))
                && std::regex_search(geometry, h, std::regex("Height:\\s*(\\d+)")))
        << geometry;
    const int side = (std::stoi(w[1]) - width) / 2;
    const int top = std::stoi(h[1]) - height - side;
    runAndRead("xdotool mousemove --sync --window " + window + " " + std::to_string(side + x) + " "
               + std::to_string(top + y) + " sleep 0.1 click 1 sleep 0.1 mousemove --sync 1270 790");
}
} // namespace video_sharing_run

TEST_F(SharingRun, TheVideoEditionsRecordingDialogSignsInToDailymotionThroughTheBrowserAndASecondStart)
{
    // The program's script debugger takes a fixed port.
    if (tarvelion::test::rerunIsolated(tarvelion::test::loopbackNetwork()))
        return;
    using namespace video_sharing_run;
    auto& mock = uploadMock();
    ASSERT_TRUE(mock.isRunning());
    const std::string host = mock.host().toStdString();
    writeDeployment("DAILYMOTION_ENABLED=true\nDAILYMOTION_CLIENTID=cid\nDAILYMOTION_CLIENTSECRET=csecret\n"
                    "DAILYMOTION_WEBHOST="
                    + host + "\nDAILYMOTION_APIHOST=" + host + "\nOAUTH_REDIRECTHOST=" + host + "\n");
    auto& opened = browser();
    // A short video recording for the dialog to show.
    const std::string movie = home + "/Music/take.mp4";
    runAndRead("mkdir -p '" + home + "/Music'");
    ASSERT_EQ(runAndRead("ffmpeg -v error -f lavfi -i testsrc=duration=1:size=160x120:rate=10 -pix_fmt yuv420p '"
                         + movie + "' >/dev/null 2>&1; echo $?"),
              "0\n");

    // The edition with its script debugger, once its scripts answer.
    const auto startEdition = [&] {
        ::setenv("TARVELION_SKIN_DEBUGGER", "1", 1);
        launch(SORRELCAST_PROGRAM);
        ::unsetenv("TARVELION_SKIN_DEBUGGER");
        return pollUntil([] { return evaluateInSkin("typeof dispatchStringControl") == "\"function\"\n"; }, 180000);
    };
    // A first start makes the edition's library; the program holds it locked while it runs.
    ASSERT_TRUE(startEdition()) << output();
    ASSERT_EQ(quit(), 0);

    // A recording, as the recorder files one, in the edition's library.
    const std::string database = home + "/Music/Brennock/sorrelcast.tarveliondb";
    std::string id =
        runAndRead("sqlite3 -batch '" + database
                   + "' \"INSERT INTO sessionRecordings (name, description, bpm, duration, size, filePath) "
                     "VALUES ('Take', '', 120, 1000, 1000, '"
                   + movie + "'); SELECT last_insert_rowid();\" 2>&1");
    ASSERT_TRUE(std::regex_match(id, std::regex("\\d+\\n"))) << id;
    id.pop_back();
    ASSERT_TRUE(startEdition()) << output();

    // The recording's dialog, as the skin's collection opens it.
    std::string dialog;
    for (int attempt = 0; attempt < 10 && dialog.empty(); ++attempt)
    {
        evaluateInSkin("dispatchStringControl('fam(Collection)[0x1].ShowRecordDetails', '" + id + "'); 1");
        dialog = viewableWindowNamed(pid, "Record", 10000);
    }
    ASSERT_FALSE(dialog.empty()) << output();
    tarvelion::test::program_run::saveScreenshot("video-record-dialog.png");

    // Its "Dailymotion" button (640 × 480 content: the second of three buttons in the bottom row)
    // opens the sign-in window; Connect there opens the authorisation page in the browser.
    std::string signIn;
    for (int attempt = 0; attempt < 5 && signIn.empty(); ++attempt)
    {
        clickInContent(dialog, 640, 480, 320, 435);
        signIn = viewableWindowNamed(pid, "Dailymotion", 10000);
    }
    ASSERT_FALSE(signIn.empty()) << output();
    tarvelion::test::program_run::saveScreenshot("video-dailymotion-sign-in.png");
    for (int attempt = 0; attempt < 5 && opened.addresses().isEmpty(); ++attempt)
    {
        clickInContent(signIn, 298, 324, 149, 224);
        pollUntil([&] { return !opened.addresses().isEmpty(); }, 10000);
    }
    ASSERT_EQ(opened.addresses().size(), 1) << output();
    const juce::URL page(opened.addresses()[0]);
    EXPECT_EQ(page.toString(false), mock.url("/oauth/authorize"));
    const auto names = page.getParameterNames();
    const auto values = page.getParameterValues();
    EXPECT_EQ(values[names.indexOf("scope")], "userinfo manage_videos");
    const juce::String state = values[names.indexOf("state")];
    ASSERT_TRUE(state.contains("nonce=")) << page.toString(true);

    // The browser's redirect, handed over by a second start of the edition.
    EXPECT_EQ(startSecond("sorrelcast://auth/dailymotion/?code=abc&state="
                              + juce::URL::addEscapeChars(state, true).toStdString(),
                          SORRELCAST_PROGRAM),
              "0\n");
    ASSERT_TRUE(pollUntil(
        [&] {
            return keyringValue("DailymotionAuthToken", "sorrelcast").find("<DailymotionAuth>") != std::string::npos;
        },
        60000))
        << output() << mock.getRequestLines().joinIntoString("\n")
        << runAndRead("secret-tool search --all key DailymotionAuthToken 2>&1");
    EXPECT_NE(keyringValue("DailymotionAuthToken", "sorrelcast").find("AT-abc"), std::string::npos);
    bool exchanged = false;
    for (const auto& entry : mock.getLog())
        exchanged = exchanged
                    || (entry["path"].toString() == "/oauth/token"
                        && juce::JSON::toString(entry["fields"], true).contains("\"abc\""));
    EXPECT_TRUE(exchanged) << mock.getRequestLines().joinIntoString("\n");

    // Signed in, the upload goes on to its details form; cancelled there, nothing is uploaded.
    const auto form = viewableWindowNamed(pid, "Dailymotion", 30000);
    ASSERT_FALSE(form.empty());
    tarvelion::test::program_run::saveScreenshot("video-dailymotion-details.png");
    runAndRead("xdotool key --window " + form + " Escape");
    EXPECT_TRUE(pollUntil([&] { return viewableWindowNamed(pid, "Dailymotion", 0).empty(); }, 30000));
    // The recording's dialog closed as the user closes it (Escape) before the quit: one left open
    // at the quit is deleted after the library it reads (a fault of the library dialogs' own).
    runAndRead("xdotool key --window " + dialog + " Escape");
    EXPECT_TRUE(pollUntil([&] { return viewableWindowNamed(pid, "Record", 0).empty(); }, 30000));
    EXPECT_EQ(quit(), 0) << runAndRead("grep -A40 'ERROR: AddressSanitizer' '" + home + "/stderr.log'");
    for (const auto& entry : mock.getLog())
        EXPECT_FALSE(entry["path"].toString().startsWith("/file/upload")) << "nothing was uploaded";
    EXPECT_EQ(output().find("code=abc"), std::string::npos) << "the code is never logged";
    EXPECT_EQ(output().find("JUCE Assertion"), std::string::npos) << output();
    EXPECT_EQ(filesHolding("AT-abc"), "");
}
