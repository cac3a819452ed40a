/*
 * Checks how a component loads a picture from a URL, against an HTTP server inside the test
 * process. Each test registers its answers under a path, sets the component's URL and runs the
 * message loop until loading has ended, then looks at the status and the picture. The server's
 * request count shows whether the cache was used, and picture sizes differ so that they tell which
 * load won.
 */
#include "plinth/tests/LoopbackHttpServer.h"
#include "plinth/tests/MessageLoopSupport.h"
#include "plinth/widgets/ImageURLComponent.h"

#include <gtest/gtest.h>

using plinth::ImageURLComponent;
using plinth::test::LoopbackHttpServer;
using plinth::test::pump;
using plinth::test::pumpUntil;
using Status = ImageURLComponent::LoadStatus;

namespace
{
juce::MemoryBlock pngOf(int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), juce::Colours::orange);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return out.getMemoryBlock();
}

// The terminating zero is not part of the body.
juce::MemoryBlock bytesOf(const char* text) { return juce::MemoryBlock(text, strlen(text)); }

// One colour fills the whole drawing, so any pixel proves the drawing was rendered, and the image
// size alone shows the scale.
const char* const svg100x50 = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50" viewBox="0 0 100 50">)"
                              R"(<rect x="0" y="0" width="100" height="50" fill="#3366ff"/></svg>)";

class ImageURLComponentTest : public ::testing::Test
{
protected:
    void serve(const juce::String& path, juce::MemoryBlock body)
    {
        LoopbackHttpServer::Resource resource;
        resource.body = std::move(body);
        server.setResource(path, resource);
    }

    // The size matches none of the pictures, so an image size seen in a test comes from the
    // picture and not from the component.
    static core::Ref<ImageURLComponent> make()
    {
        core::Ref<ImageURLComponent> component = new ImageURLComponent();
        component->setSize(120, 80);
        return component;
    }

    // True once loading has ended, whether it worked or not; callers have to check the status
    // themselves.
    static bool loaded(ImageURLComponent& c)
    {
        return pumpUntil([&c] { return !c.isLoading() && c.getLoadStatus() != Status::loading; }, 10000);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    LoopbackHttpServer server;
};
} // namespace

TEST_F(ImageURLComponentTest, LoadsABitmapAndASecondComponentTakesItFromTheCache)
{
    serve("/art.png", pngOf(64, 32));
    auto first = make();
    EXPECT_FLOAT_EQ(first->getImageAspectRatio(), 0.0f) << "no picture yet";
    first->setURL(juce::URL(server.url("/art.png")));
    EXPECT_TRUE(first->isLoading()) << "the spinner shows while loading";
    ASSERT_TRUE(loaded(*first));
    EXPECT_EQ(first->getLoadStatus(), Status::loaded);
    EXPECT_EQ(first->getImage().getWidth(), 64);
    EXPECT_FLOAT_EQ(first->getImageAspectRatio(), 2.0f);
    EXPECT_EQ(server.getRequests().size(), 1u);

    auto second = make();
    second->setURL(juce::URL(server.url("/art.png")));
    // Checked without running the message loop in between, so the picture has to be there when
    // setURL returns.
    EXPECT_FALSE(second->isLoading()) << "from the cache: no spinner, no thread";
    EXPECT_EQ(second->getImage().getHeight(), 32);

    first->setURL(juce::URL(server.url("/art.png"))); // the same URL again starts nothing
    EXPECT_FALSE(first->isLoading());
    // Gives a stray request time to reach the server before the count is read again.
    pump(50);
    EXPECT_EQ(server.getRequests().size(), 1u);
}

TEST_F(ImageURLComponentTest, VectorPicturesAreDrawnAtTheDisplayScale)
{
    serve("/art.svg", bytesOf(svg100x50));
    serve("/upper.SVG", bytesOf(svg100x50));
    auto component = make();
    // Set before the URL, so the drawing is rendered at this scale: 100 by 50 becomes 200 by 100,
    // and (100, 50) below is its centre.
    component->setScaleFactor(2.0);
    component->setURL(juce::URL(server.url("/art.svg")));
    ASSERT_TRUE(loaded(*component));
    EXPECT_EQ(component->getImage().getWidth(), 200);
    EXPECT_EQ(component->getImage().getHeight(), 100);
    EXPECT_EQ(component->getImage().getPixelAt(100, 50), juce::Colour(0xff3366ff));

    // Only a lower-case "svg" ending means a drawing; this one is read as a bitmap and fails.
    auto upper = make();
    upper->setURL(juce::URL(server.url("/upper.SVG")));
    ASSERT_TRUE(loaded(*upper));
    EXPECT_FALSE(upper->getImage().isValid());
    EXPECT_EQ(upper->getLoadStatus(), Status::failed);
}

TEST_F(ImageURLComponentTest, TooLargeOrBrokenPicturesShowNothingAndAreNotCached)
{
    EXPECT_EQ(ImageURLComponent::defaultMaxImageBytes, 16 * 1024 * 1024);
    constexpr int cap = 1024 * 1024; // a smaller cap keeps the streamed case quick
    // One byte over the cap, the smallest body that must be refused.
    juce::MemoryBlock huge(static_cast<size_t>(cap) + 1, true);
    serve("/huge.png", huge);
    LoopbackHttpServer::Resource unannounced;
    unannounced.body = huge;
    // With no length announced, the size can be found out only by counting the bytes as they
    // arrive.
    unannounced.sendLength = false; // the cap holds while reading, too
    server.setResource("/stream.png", unannounced);
    serve("/broken.png", bytesOf("not a picture"));
    // The file itself is far below the cap, so its byte count cannot be what refuses it. Drawn at
    // 100000 by 10 pixels with 4 bytes each, it would take 4000000 bytes against a cap of 1048576.
    serve("/huge.svg", bytesOf(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="10">)"
                               R"(<rect width="100000" height="10"/></svg>)"));

    struct Case
    {
        const char* path;
        Status status;
    };
    // No resource is registered for /missing.png, so that case covers an error answer from the
    // server.
    for (const Case& c : { Case { "/huge.png", Status::tooLarge }, Case { "/stream.png", Status::tooLarge },
                           Case { "/broken.png", Status::failed }, Case { "/missing.png", Status::failed },
                           Case { "/huge.svg", Status::tooLarge } })
    {
        SCOPED_TRACE(c.path);
        auto component = make();
        component->setMaxImageBytes(cap);
        const juce::URL url(server.url(c.path));
        component->setURL(url);
        ASSERT_TRUE(loaded(*component));
        EXPECT_EQ(component->getLoadStatus(), c.status);
        EXPECT_FALSE(component->getImage().isValid());
        // The cache is asked directly, with the hash of the full URL as the key.
        EXPECT_FALSE(juce::ImageCache::getFromHashCode(url.toString(true).hashCode64()).isValid());
    }
}

TEST_F(ImageURLComponentTest, QuickChangesEndWithTheLatestPicture)
{
    serve("/one.png", pngOf(10, 10));
    serve("/two.png", pngOf(20, 10));
    serve("/three.png", pngOf(30, 10));
    auto component = make();
    // The message loop does not run between these calls, so each one replaces a load that has not
    // been delivered yet. The widths 10, 20 and 30 tell which picture won.
    component->setURL(juce::URL(server.url("/one.png")));
    component->setURL(juce::URL(server.url("/two.png")));
    component->setURL(juce::URL(server.url("/three.png")));
    ASSERT_TRUE(loaded(*component));
    EXPECT_EQ(component->getImage().getWidth(), 30);
    EXPECT_EQ(component->getURL().toString(true), server.url("/three.png"));
    // An upper bound only: a replaced load may or may not have reached the server before it was
    // dropped.
    EXPECT_LE(server.getRequests().size(), 3u);

    component->setURL(juce::URL()); // an empty URL shows nothing
    ASSERT_TRUE(loaded(*component));
    EXPECT_FALSE(component->getImage().isValid());
}

TEST_F(ImageURLComponentTest, DestroyedWhileLoadingStopsItsThread)
{
    LoopbackHttpServer::Resource slow;
    slow.body = pngOf(10, 10);
    // The answer breaks off after 10 bytes and the connection is held for 400 ms. The 50 ms pump
    // below is much shorter, so the component goes away in the middle of its load.
    slow.cutAfterOnce = 10;
    slow.holdBeforeCloseMs = 400;
    server.setResource("/slow.png", slow);
    auto component = make();
    component->setURL(juce::URL(server.url("/slow.png")));
    pump(50);
    component = nullptr; // waits for the loader; nothing is delivered to the dead component
    // Runs whatever the loader may still have queued, so a late delivery to the destroyed
    // component would happen inside this test.
    pump(100);
}
