#include "ormolay/components/StylableWebBrowserComponent.h"
// A process of its own (OWN_PROCESS): its page process leaves the private display unfit for the window suites after
// it.
#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/IsolatedRun.h"
#include "tests/LoopbackWebServer.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace ormolay
{
namespace
{
// The embedded browser forks its page process from this one: in a process of its own the toolkit
// starts there fresh, on a display of its own, whatever other tests did with it.
tarvelion::test::Isolation ownBrowserProcess()
{
    tarvelion::test::Isolation isolation;
    isolation.display = std::make_pair(800, 600);
    return isolation;
}

class WebBrowserWindowTest : public test::ConsoleFixture
{
protected:
    void TearDown() override
    {
        if (savedPath)
            ::setenv("PATH", savedPath->c_str(), 1);
    }

    /** A stub xdg-open first on PATH that appends its arguments, one a line, to the record file. */
    void installRecordingOpener()
    {
        if (const char* path = std::getenv("PATH"))
            savedPath = path;
        auto stub = folder.getChildFile("bin/xdg-open");
        stub.getParentDirectory().createDirectory();
        // Unix line ends: "#!/bin/sh\r" names no interpreter, and the search would go on to the real one.
        stub.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + record.getFullPathName() + "\"\n", false, false,
                             "\n");
        stub.setExecutePermission(true);
        ::setenv("PATH",
                 (stub.getParentDirectory().getFullPathName() + ":" + savedPath.value_or("/usr/bin")).toRawUTF8(), 1);
    }

    bool consoleHasLine(const std::string& start) const
    {
        for (const auto& line : consoleLines())
            if (line.rfind(start, 0) == 0)
                return true;
        return false;
    }

    test::TemporaryFolder folder;
    juce::File record = folder.getChildFile("opened.txt");
    std::optional<std::string> savedPath;
};
} // namespace

TEST_F(WebBrowserWindowTest, ALinkElsewhereOpensOnlyAWebAddressInTheSystemBrowserAndThePageStays)
{
    if (tarvelion::test::rerunIsolated(ownBrowserProcess()))
        return;
    installRecordingOpener();
    const auto site = folder.getChildFile("site");
    ASSERT_TRUE(site.createDirectory());
    tarvelion::test::LoopbackWebServer server(site);
    ASSERT_GT(server.waitForPort(), 0);
    const auto local = folder.write("local.txt", "a file of the test's own");
    const auto page = server.address("/index.html");
    const auto elsewhere = server.address("/second.html");
    const auto fileAddress = juce::URL(local).toString(false);
    // Two links, each a block of 100 pixels: the web one on top, the file one below it.
    site.getChildFile("index.html")
        .replaceWithText("<html><body style=\"margin:0\">"
                         "<a href=\""
                         + elsewhere
                         + "\" style=\"display:block;height:100px;background:#ff0000\">second page</a>"
                           "<a href=\""
                         + fileAddress
                         + "\" style=\"display:block;height:100px;background:#00ff00\">local file</a>"
                           "</body></html>");
    site.getChildFile("second.html").replaceWithText("<html><body>second</body></html>");

    juce::XmlElement element("webbrowser");
    auto* param = element.createNewChildElement("param");
    param->setAttribute("name", "url");
    param->setAttribute("value", page);
    StylableWebBrowserComponent browser;
    browser.initialise({}, {}, nullptr, &element);
    EXPECT_EQ(browser.getURL(), page);
    EXPECT_TRUE(browser.handlesMouseEvents());
    tarvelion::test::DesktopWindow window(browser, 0, 0, 400, 300);
    // The window leaves the desktop before its children go, and the page's embedding must not
    // outlive its window: the browser leaves the window first, on every way out.
    const struct BrowserLeavesWindow
    {
        juce::Component& window;
        juce::Component& browser;
        ~BrowserLeavesWindow() { window.removeChildComponent(&browser); }
    } browserLeavesWindow { window, browser };
    ASSERT_TRUE(window.waitUntilMapped());
    // A sanitized start of the page process on a busy machine takes its time.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return browser.getShownAddress() == page; }, 60000))
        << browser.getShownAddress();
    ASSERT_TRUE(tarvelion::test::pumpUntil(
        [] {
            const auto shot = tarvelion::test::runAndRead(
                "import -window root png:- 2>/dev/null | convert png:- -crop 1x1+50+50 txt:- 2>/dev/null");
            return shot.find("#FF0000") != std::string::npos;
        },
        30000));
    EXPECT_NE(server.requests().indexOf("GET /index.html"), -1) << server.requests();
    if (const char* shots = std::getenv("TARVELION_SCREENSHOTS"))
        tarvelion::test::runAndRead(std::string("import -window root ") + shots + "/web-browser.png");

    // The file link first, then the web link: had the first opened anything, its line would come
    // before the second's.
    tarvelion::test::xdotool("mousemove 50 150 click 1", 300);
    tarvelion::test::xdotool("mousemove 50 50 click 1", 100);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return record.existsAsFile(); }, 20000));
    tarvelion::test::pump(300);
    EXPECT_EQ(record.loadFileAsString(), elsewhere + "\n");

    // Whatever asks, only the browser's own address loads, and only web addresses leave it.
    for (const auto& address : { fileAddress, juce::String("javascript:alert(1)"), juce::String("data:text/html,x"),
                                 juce::String("tarvelion://open") })
    {
        EXPECT_FALSE(browser.pageAboutToLoad(address)) << address;
        EXPECT_TRUE(consoleHasLine(("3 Web browser: not opening \"" + address + "\"").toStdString())) << address;
    }
    EXPECT_TRUE(browser.pageAboutToLoad(page));
    const auto third = server.address("/third.html");
    EXPECT_FALSE(browser.pageAboutToLoad(third));
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return record.loadFileAsString().endsWith("third.html\n"); }, 20000));
    EXPECT_EQ(record.loadFileAsString(), elsewhere + "\n" + third + "\n");

    // Neither link was followed: the page is the one it showed, and the second was never asked for.
    EXPECT_EQ(browser.getShownAddress(), page);
    EXPECT_EQ(server.requests().indexOf("second.html"), -1) << server.requests();

    // Hidden, it keeps its page: shown again, nothing is loaded anew.
    const auto requestsBefore = server.requests();
    browser.setVisible(false);
    tarvelion::test::pump(200);
    browser.setVisible(true);
    tarvelion::test::pump(500);
    EXPECT_EQ(server.requests(), requestsBefore);
    EXPECT_EQ(browser.getShownAddress(), page);
}
} // namespace ormolay
