// A process of its own (OWN_PROCESS). One program run in a network of its own (the script
// debugger's fixed port, the services' mock on loopback), clicking through the recording dialog.
// The program as scripts/run starts it, with a deployment file naming the SoundCloud mock and a
// recording in its library: the toolbar menu's "Recordings" list opens the recording's "Record"
// dialog, whose SoundCloud button shows the sign-in form; its connect button has the browser open
// the authorisation page, a second start hands the redirect back, the details form's Ok uploads
// the recording and the result window links to the track. The token ends in the keyring only.
#include "app/tests/SharingRunFixture.h"
#include "remote/tests/RemoteTestSupport.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace tarvelion::test;
using namespace tarvelion::test::program_run;
using tarvelion::test::sharing_run::keyringValue;
using tarvelion::test::sharing_run::SharingRun;

namespace
{
// The dialogs' content sizes (RecordDetails, ServiceLoginForm, SoundcloudUploadDetailsForm).
constexpr int recordWidth = 640, recordHeight = 480;
constexpr int loginWidth = 298, loginHeight = 324;
constexpr int detailsWidth = 298, detailsHeight = 572;

/** The bounds of the pixels of a hyperlink's blue text in the area; empty when there are none. */
Place linkTextIn(const Place& area)
{
    const auto colours = screenColours(area.x, area.y, area.width, area.height);
    int left = area.width, top = area.height, right = -1, bottom = -1;
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
        {
            const auto& colour = colours[static_cast<size_t>(y * area.width + x)];
            if (colour.size() != 6)
                continue;
            const int red = std::stoi(colour.substr(0, 2), nullptr, 16);
            const int green = std::stoi(colour.substr(2, 2), nullptr, 16);
            const int blue = std::stoi(colour.substr(4, 2), nullptr, 16);
            if (blue >= 0x99 && red <= 0x77 && green <= 0x77)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    if (right < 0)
        return {};
    return { area.x + left, area.y + top, right - left + 1, bottom - top + 1, true };
}
} // namespace

class SoundcloudRun : public SharingRun
{
protected:
    /** The one viewable window of that title that is not among the given ones; empty after the
        timeout. */
    std::string newWindowTitled(const std::string& title, const std::vector<std::string>& others, int timeoutMs)
    {
        std::string found;
        waitFor(
            [&] {
                for (const auto& id : windowsTitled(title))
                    if (std::find(others.begin(), others.end(), id) == others.end())
                    {
                        found = id;
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return found;
    }

    /** True while a pop-over of the program is on the screen: a viewable window without a title
        other than the main window. */
    bool popoverShows()
    {
        std::istringstream windows(
            runAndRead("xdotool search --all --pid " + std::to_string(pid) + " --class '^Tarvelion$' 2>/dev/null"));
        for (std::string candidate; windows >> candidate;)
            if (candidate != window && runAndRead("xdotool getwindowname " + candidate + " 2>/dev/null") == "\n"
                && windowPlace(candidate).visible && windowPlace(candidate).height > 1)
                return true;
        return false;
    }

    /** Clicks again until the condition holds (a click can arrive before the window takes it). */
    bool clickUntil(const std::function<void()>& clickOnce, const std::function<bool()>& done, int timeoutMs)
    {
        return pollUntil(
            [&] {
                if (done())
                    return true;
                clickOnce();
                return waitFor(done, 5000);
            },
            timeoutMs);
    }
};

TEST_F(SoundcloudRun, TheRecordDialogSignsInThroughTheBrowserUploadsTheRecordingAndKeepsTheTokenInTheKeyring)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    // It clicks with the pointer: a display of its own, the program's screen size.
    ASSERT_TRUE(tarvelion::test::usePrivateDisplay(screenWidth, screenHeight));
    ASSERT_NO_FATAL_FAILURE(startSoundServer("soundcloud-run-"));
    writeSettings("<VALUE name=\"mainWindowPosition\" val=\"0,0\"/>");
    parkedPointer = std::to_string(screenWidth - 1) + " " + std::to_string(screenHeight - 1);
    auto& mock = serviceMock();
    ASSERT_GT(mock.port, 0);
    writeDeployment(soundcloudDeployment());
    auto& stub = browser();

    // The library the first start makes, with a recording added while the program is not running.
    ASSERT_NO_FATAL_FAILURE(makeLibrary());
    const int recording = addRecording("Take One", 3);
    ASSERT_GT(recording, 0);
    ASSERT_NO_FATAL_FAILURE(start());

    // The toolbar's menu, its "Recordings" entry, then the list's row: the "Record" dialog.
    ASSERT_TRUE(clickUntil([] { click("toolbarMenuButton"); },
                           [&] { return popoverShows() && shows("menuRecordingsEntry"); }, 60000))
        << "the toolbar menu does not open";
    saveScreenshot("soundcloud-run-menu.png");
    ASSERT_TRUE(clickUntil([] { click("menuRecordingsEntry"); }, [] { return shows("listsRecordingsBrowser"); }, 60000))
        << "the recordings list does not show";
    const auto list = placeOf("listsRecordingsBrowser");
    ASSERT_TRUE(list);
    // The first row lies under the list's search line (29 pixels), 48 pixels high.
    std::string record;
    ASSERT_TRUE(clickUntil([&] { clickAt(list->x + 200, list->y + 29 + 24); },
                           [&] { return !(record = windowOf("Record", 0)).empty(); }, 60000))
        << "no \"Record\" dialog";
    saveScreenshot("soundcloud-run-record.png");

    // Its SoundCloud button (the middle one of the lowest row): the sign-in form.
    std::string login;
    ASSERT_TRUE(clickUntil([&] { clickInContent(record, recordWidth, recordHeight, recordWidth / 2, 435); },
                           [&] { return !(login = windowOf("SoundCloud", 0)).empty(); }, 60000))
        << "no sign-in form";
    saveScreenshot("soundcloud-run-login.png");
    // Its connect button opens the authorisation page in the browser.
    ASSERT_TRUE(clickUntil([&] { clickInContent(login, loginWidth, loginHeight, loginWidth / 2, 224); },
                           [&] { return !stub.addresses().isEmpty(); }, 60000))
        << "the browser was not asked to open a page";
    ASSERT_EQ(stub.addresses().size(), 1) << stub.addresses().joinIntoString("\n");
    const juce::URL page(stub.addresses()[0]);
    EXPECT_TRUE(page.toString(false).startsWith(mock.base() + "/connect")) << page.toString(true);
    const juce::String state = page.getParameterValues()[page.getParameterNames().indexOf("state")];
    ASSERT_TRUE(state.contains("&nonce=")) << page.toString(true);

    // The browser's redirect, handed over by a second start, signs in.
    EXPECT_EQ(startSecond("tarvelion://auth/soundcloud/?code=abc&state="
                          + juce::URL::addEscapeChars(state, true).toStdString()),
              "0\n");
    ASSERT_TRUE(waitFor([&] { return mock.requests("/me.json").size() > 0; }, 60000)) << output();
    ASSERT_EQ(mock.requests("/oauth2/token", "POST").size(), 1);

    // The details form, a window of the same title after the sign-in form; its Ok uploads.
    const std::string details = newWindowTitled("SoundCloud", { login }, 60000);
    ASSERT_FALSE(details.empty()) << "no details form";
    saveScreenshot("soundcloud-run-details.png");
    const int okX = 20 + (detailsWidth - 60) / 4, okY = detailsHeight - 23;
    ASSERT_TRUE(clickUntil([&] { clickInContent(details, detailsWidth, detailsHeight, okX, okY); },
                           [&] { return !mock.requests("/tracks.json", "POST").isEmpty(); }, 60000))
        << "nothing was uploaded";

    // The result window links to the track: its "View" opens the track's page.
    const std::string result = newWindowTitled("SoundCloud", { login, details }, 180000);
    ASSERT_FALSE(result.empty()) << "no result window" << output();
    Place link;
    ASSERT_TRUE(waitFor([&] { return (link = linkTextIn(windowPlace(result))).visible; }, 30000))
        << "the result window shows no link";
    saveScreenshot("soundcloud-run-result.png");
    ASSERT_TRUE(clickUntil([&] { clickAt(link.middleX(), link.middleY()); },
                           [&] { return stub.addresses().size() == 2; }, 30000));
    EXPECT_EQ(stub.addresses()[1], "http://sc/mock/123");

    const auto uploads = mock.requests("/tracks.json", "POST");
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_TRUE(sharing_test::ServiceMock::header(uploads[0], "Content-Type").startsWith("multipart/form-data"));
    EXPECT_GT(uploads[0]["parts"].size(), 0);

    EXPECT_EQ(quit(), 0);
    const auto stored = juce::parseXML(juce::String(keyringValue("SoundcloudAuthToken")));
    ASSERT_NE(stored, nullptr) << keyringValue("SoundcloudAuthToken");
    EXPECT_EQ(stored->getTagName(), "SoundcloudAuth");
    const auto* value = stored->getChildByAttribute("name", "access_token");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getStringAttribute("val"), "mock-token-abc");
    EXPECT_EQ(runAndRead("grep -c -F mock-token-abc '" + settingsFile() + "'"), "0\n");
    EXPECT_EQ(runAndRead("grep -c -F mock-token-abc '" + logFile() + "'"), "0\n");
    EXPECT_EQ(output().find("mock-token-abc"), std::string::npos);
    EXPECT_EQ(filesHolding("mock-token-abc"), "");
}
