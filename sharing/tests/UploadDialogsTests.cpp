#include "sharing/ImageURLComponent.h"
#include "sharing/UploadDialogs.h"
#include "sharing/UploadProgress.h"
#include "sharing/tests/TestService.h"
#include "tests/LoopbackPythonServer.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <set>

using namespace remote_media;
using sharing_test::TestServiceScript;
using tarvelion::test::pumpUntil;
using tarvelion::test::runAndRead;

namespace
{
juce::MemoryBlock pngOf(int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return out.getMemoryBlock();
}

/** The colour of one pixel of a window ("#RRGGBB"); empty when it could not be read. */
std::string pixelOf(juce::Component& window, int x, int y)
{
    return tarvelion::test::windowColours(tarvelion::test::windowIdOf(window), x, y, 1, 1).front();
}

/** Serves one PNG file from any path after a pause (ms), logging each path to a file. */
const char* const slowImageScript = R"(
import http.server, os, sys, time
image, delay, port_file, log_file = sys.argv[1], float(sys.argv[2]) / 1000.0, sys.argv[3], sys.argv[4]
class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        with open(log_file, "a") as log:
            log.write(self.path + "\n")
        time.sleep(delay)
        with open(image, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "image/png")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".tmp", "w") as out:
    out.write(str(server.server_port))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
)";

class ImageServer
{
public:
    ImageServer(juce::Colour colour, int delayMs)
    {
        folder = juce::File::createTempFile(".images");
        folder.createDirectory();
        const auto png = pngOf(40, 40, colour);
        folder.getChildFile("image.png").replaceWithData(png.getData(), png.getSize());
        server.start(slowImageScript,
                     { folder.getChildFile("image.png").getFullPathName().toStdString(), std::to_string(delayMs),
                       folder.getChildFile("port").getFullPathName().toStdString(),
                       folder.getChildFile("log").getFullPathName().toStdString() },
                     folder.getChildFile("port"));
        port = server.waitForPort();
    }
    ~ImageServer()
    {
        server.stop();
        folder.deleteRecursively();
    }
    juce::String url(const juce::String& path) const { return "http://127.0.0.1:" + juce::String(port) + path; }
    juce::StringArray log() const
    {
        return juce::StringArray::fromLines(folder.getChildFile("log").loadFileAsString().trim());
    }
    int port = 0;

private:
    juce::File folder;
    tarvelion::test::LoopbackPythonServer server;
};

class UploadDialogsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(1024, 768); }
    void SetUp() override
    {
        TestServiceScript::get().reset();
        remote_media::initialise(
            sharing_test::makeConfiguration({ { "SOUNDCLOUD_ENABLED", "true" }, { "YOUTUBE_ENABLED", "true" } }),
            sharing_test::makeTestFactories());
    }
    void TearDown() override
    {
        remote_media::shutdown();
        TestServiceScript::get().reset();
        EXPECT_TRUE(pumpUntil([] { return TestServiceScript::get().liveServices == 0; }, 30000));
    }

    /** Shows the dialog's window modally; inspect runs once the window is on screen, then the window
        is closed as its close button would. */
    static void showAndInspect(UploadResultDialog& dialog, std::function<void(ResultDialogWindow&)> inspect)
    {
        auto done = std::make_shared<bool>(false);
        std::function<void()> poll;
        poll = [&dialog, inspect, done, &poll] {
            auto* window = dialog.getWindow();
            if (window == nullptr || !window->isShowing()
                || tarvelion::test::xMapStateOf(tarvelion::test::xWindowOf(*window)) != "IsViewable")
            {
                juce::Timer::callAfterDelay(50, poll);
                return;
            }
            inspect(*window);
            *done = true;
            window->closeButtonPressed();
        };
        juce::Timer::callAfterDelay(50, poll);
        dialog.show();
        EXPECT_TRUE(*done);
    }

    const juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F(UploadDialogsTest, ResultWindowsTakeTheirSizeFromLinksAndImageAndShowFailures)
{
    auto* manager = ServiceManager::getInstanceWithoutCreating();
    auto service = manager->getService("Test", false);
    ASSERT_NE(service, nullptr);
    struct Case
    {
        int links;
        int imageHeight;
        bool failed;
        const char* size;
        const char* message;
    };
    const Case cases[] = {
        { 2, 0, false, "300x280", "Your file is available:" },
        { 0, 100, false, "300x310", "Your file is available:" },
        { 2, 0, true, "300x280", "Completed with error: Unauthorized (code:401)." },
    };
    tarvelion::test::RootWindowEvents events;
    ASSERT_TRUE(events.waitUntilListening());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size + juce::String(c.failed ? " failed" : ""));
        events.mark();
        UploadResult result(!c.failed);
        for (int i = 0; i < c.links; ++i)
            result.links.set("Link " + juce::String(i), "https://example.invalid/" + juce::String(i));
        if (c.imageHeight > 0)
        {
            result.image = juce::Image(juce::Image::ARGB, 120, c.imageHeight, true);
            result.image.clear(result.image.getBounds(), juce::Colours::green);
        }
        result.message = "Unauthorized";
        result.code = "401";
        UploadResultDialog dialog(service, *service->getServiceInfos(), result);
        EXPECT_EQ(dialog.getMessage(), c.message);
        EXPECT_EQ(dialog.createLinkButtons().size(), c.failed ? 0 : c.links);
        EXPECT_FALSE(dialog.isReloadingThumbnail());
        EXPECT_EQ(juce::String(dialog.getWidth()) + "x" + juce::String(dialog.getHeight()), c.size);
        showAndInspect(dialog, [&c, &events](ResultDialogWindow& window) {
            const auto geometry = tarvelion::test::xGeometryOf(tarvelion::test::xWindowOf(window));
            EXPECT_TRUE(geometry.startsWith(c.size + juce::String("+"))) << geometry;
            // The one native window shown is the one kept.
            const auto shown = tarvelion::test::windowIdOf(window);
            EXPECT_TRUE(tarvelion::test::pollUntil([&] { return events.windows("MapNotify").count(shown) > 0; }, 5000));
            EXPECT_EQ(events.windows("MapNotify"), std::set<std::string> { shown });
        });
        EXPECT_FALSE(dialog.isShowing());
    }
}

TEST_F(UploadDialogsTest, TheThumbnailIsAskedForUntilItShowsOrTheWindowCloses)
{
    auto service = ServiceManager::getInstanceWithoutCreating()->getService("Test", false);
    ASSERT_NE(service, nullptr);
    {
        // Nobody answers at this address: the thumbnail never comes, and closing ends the asking.
        UploadResult result(true);
        result.thumbnailUrl = "http://127.0.0.1:9/thumbnail.png";
        auto dialog = std::make_unique<UploadResultDialog>(service, *service->getServiceInfos(), result);
        EXPECT_TRUE(dialog->isReloadingThumbnail());
        showAndInspect(*dialog, [](ResultDialogWindow&) {});
        EXPECT_TRUE(pumpUntil([&] { return !dialog->isReloadingThumbnail(); }, 30000));
        dialog.reset();
    }
    {
        ImageServer images(juce::Colours::orange, 0);
        ASSERT_GT(images.port, 0);
        UploadResult result(true);
        result.thumbnailUrl = images.url("/thumbnail.png");
        UploadResultDialog dialog(service, *service->getServiceInfos(), result);
        showAndInspect(dialog, [&dialog](ResultDialogWindow&) {
            // Still asking until the next tick finds the thumbnail shown.
            EXPECT_TRUE(pumpUntil([&] { return dialog.getLogo()->getImage().getWidth() == 40; }, 30000));
            EXPECT_TRUE(pumpUntil([&] { return !dialog.isReloadingThumbnail(); }, 30000));
        });
    }
}

TEST_F(UploadDialogsTest, TabMovesBetweenFieldsAndReturnClicksTheFocusedButton)
{
    struct Form : juce::Component
    {
        Form()
        {
            for (auto* editor : { &first, &second, &third })
                addAndMakeVisible(editor);
            addAndMakeVisible(button);
            button.onClick = [this] { ++clicks; };
            first.setBounds(10, 10, 200, 24);
            second.setBounds(10, 40, 200, 24);
            third.setBounds(10, 70, 200, 24);
            button.setBounds(10, 100, 200, 24);
            setSize(220, 130);
        }
        TraversableTextEditor first { "first" }, second { "second" }, third { "third", '*' };
        TraversableTextButton button { "Send", "sends it" };
        int clicks = 0;
    };
    Form form;
    form.setTopLeftPosition(100, 100);
    form.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    form.setVisible(true);
    ASSERT_TRUE(pumpUntil([&] { return form.isShowing() && form.getPeer() != nullptr; }, 30000));
    const auto id = tarvelion::test::windowIdOf(form);
    runAndRead("xdotool windowfocus --sync " + id);
    form.first.grabKeyboardFocus();
    ASSERT_TRUE(pumpUntil([&] { return form.first.hasKeyboardFocus(true); }, 30000));
    struct Step
    {
        const char* key;
        juce::Component* focused;
    };
    const Step steps[] = { { "Tab", &form.second },
                           { "Tab", &form.third },
                           { "shift+Tab", &form.second },
                           { "shift+Tab", &form.first },
                           { "shift+Tab", &form.button } };
    for (const auto& step : steps)
    {
        tarvelion::test::xdotool("key --window " + id + " " + step.key);
        EXPECT_TRUE(pumpUntil([&] { return step.focused->hasKeyboardFocus(true); }, 30000)) << step.key;
    }
    tarvelion::test::xdotool("key --window " + id + " Return");
    EXPECT_TRUE(pumpUntil([&] { return form.clicks == 1; }, 30000));
    form.button.setEnabled(false);
    EXPECT_FALSE(form.button.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
}

TEST_F(UploadDialogsTest, PicturesFromAnAddressShowOnceAndCropToTheirSquare)
{
    juce::Image picture(juce::Image::ARGB, 300, 200, true);
    picture.clear({ 0, 0, 50, 200 }, juce::Colours::red);
    picture.clear({ 50, 0, 200, 200 }, juce::Colours::green);
    picture.clear({ 250, 0, 50, 200 }, juce::Colours::blue);
    cropToCentredSquare(picture);
    EXPECT_EQ(picture.getBounds(), juce::Rectangle<int>(0, 0, 200, 200));
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 199, 199 }, { 100, 0 } })
        EXPECT_EQ(picture.getPixelAt(x, y), juce::Colours::green) << x << "," << y;

    EXPECT_EQ(getDefaultArtwork(true).getBounds(), juce::Rectangle<int>(0, 0, 60, 60));
    EXPECT_EQ(getDefaultArtwork(false).getBounds(), juce::Rectangle<int>(0, 0, 500, 500));

    ImageServer images(juce::Colours::orange, 1500);
    ASSERT_GT(images.port, 0);
    core::Ref<ImageURLComponent> view(new ImageURLComponent("picture"));
    view->setBounds(0, 0, 100, 100);
    juce::Component window;
    window.setSize(100, 100);
    window.addAndMakeVisible(*view);
    window.setTopLeftPosition(300, 300);
    window.addToDesktop(0);
    window.setVisible(true);
    view->setURL(juce::URL(images.url("/first.png")), {});
    view->setURL(juce::URL(images.url("/second.png")), {}); // the first fetch runs: not fetched
    ASSERT_TRUE(pumpUntil([&] { return view->getImage().isValid(); }, 30000));
    view->setURL({}, {});
    EXPECT_TRUE(view->getImage().isValid());
    EXPECT_TRUE(pumpUntil([&] { return pixelOf(window, 50, 50) == "#FFA500"; }, 30000)) << pixelOf(window, 50, 50);
    EXPECT_EQ(images.log().joinIntoString(" "), "/first.png");
    // A refused address is not fetched at all.
    core::Ref<ImageURLComponent> refused(new ImageURLComponent("refused"));
    refused->setURL(juce::URL("http://192.0.2.1/x.png"), {});
    EXPECT_TRUE(pumpUntil([&] { return !refused->isThreadRunning(); }, 30000));
    EXPECT_FALSE(refused->getImage().isValid());
}

TEST_F(UploadDialogsTest, ProgressShowsItsOwnServicesStepAndCancelsOnlyItsTask)
{
    auto* manager = ServiceManager::getInstanceWithoutCreating();
    auto test = manager->getService("Test", true);
    auto second = manager->getService("Second", true);
    ASSERT_NE(test, nullptr);
    ASSERT_NE(second, nullptr);
    std::atomic<bool> release { false };
    {
        auto& script = TestServiceScript::get();
        const std::lock_guard<std::mutex> held(script.lock);
        script.work = [&release](ServiceTask& task) {
            if (task.getService()->getName() == "Test")
            {
                task.setDescription("Uploading", true);
                task.setProgressFraction(0.425);
            }
            while (!release && task.shouldContinue())
                juce::Thread::sleep(5);
        };
    }
    UploadProgress progress(second.get(), second->getServiceInfos());
    UploadProgress own(test.get(), test->getServiceInfos());
    test->startTask();
    ASSERT_TRUE(pumpUntil([&] { return own.getStatusText() == "Uploading"; }, 30000));
    EXPECT_DOUBLE_EQ(own.getShownProgress(), 0.425);
    // The other service's window heard nothing, and its Cancel leaves the task running.
    EXPECT_EQ(progress.getStatusText(), "");
    progress.getCancelButton().triggerClick();
    tarvelion::test::pump(200);
    EXPECT_NE(manager->getTask(test), nullptr);
    own.getCancelButton().triggerClick();
    EXPECT_TRUE(pumpUntil([&] { return manager->getTask(test) == nullptr; }, 30000));
    release = true;
}
