#include "sharing/AccentLookAndFeel.h"
#include "sharing/tests/TestService.h"

#include <gtest/gtest.h>

using namespace remote_media;

TEST(ServiceRecords, UploadDetailsCopyEveryFieldAndStayApart)
{
    UploadDetails first;
    first.uploadFile = "/tmp/a.mp3";
    first.sourceFile = "/tmp/a.wav";
    first.title = "Set";
    first.description = "Live";
    first.artwork = juce::Image(juce::Image::RGB, 4, 4, true);
    first.useDefaultArtwork = true;
    first.showProgress = true;
    first.showResult = true;
    first.quality = 7;
    first.tags = { "house" };
    first.extraTags = { "tarvelion" };
    first.trackList.add({ "Ann", "Intro", 1500, {} });
    first.maxTags = 5;

    UploadDetails copy(first);
    EXPECT_EQ(copy.uploadFile, "/tmp/a.mp3");
    EXPECT_EQ(copy.sourceFile, "/tmp/a.wav");
    EXPECT_EQ(copy.title, "Set");
    EXPECT_EQ(copy.description, "Live");
    EXPECT_TRUE(copy.artwork.isValid());
    EXPECT_TRUE(copy.useDefaultArtwork && copy.showProgress && copy.showResult);
    EXPECT_EQ(copy.quality, 7);
    EXPECT_EQ(copy.tags, juce::StringArray("house"));
    EXPECT_EQ(copy.extraTags, juce::StringArray("tarvelion"));
    ASSERT_EQ(copy.getTrackList().size(), 1);
    EXPECT_EQ(copy.getTrackList()[0].title, "Intro");
    EXPECT_EQ(copy.getTrackList()[0].startTime, 1500);
    EXPECT_EQ(copy.maxTags, 5);

    copy.trackList.getReference(0).title = "Changed";
    copy.tags.add("techno");
    copy.title = "Other";
    EXPECT_EQ(first.trackList[0].title, "Intro");
    EXPECT_EQ(first.tags.size(), 1);
    EXPECT_EQ(first.title, "Set");

    const UploadDetails fresh;
    EXPECT_EQ(fresh.maxTags, -1);
    EXPECT_FALSE(fresh.showProgress || fresh.showResult || fresh.useDefaultArtwork);
}

TEST(ServiceRecords, ResultsAndRemoteItemsStartEmpty)
{
    for (const UploadResult* result : { &UploadResult::failedResult })
    {
        EXPECT_TRUE(result->failed);
        EXPECT_TRUE(result->message.isEmpty() && result->code.isEmpty() && result->identifier.isEmpty());
        EXPECT_TRUE(result->thumbnailUrl.isEmpty() && result->summary.isEmpty());
        EXPECT_FALSE(result->image.isValid());
        EXPECT_EQ(result->links.size(), 0);
    }
    UploadResult success(true);
    EXPECT_FALSE(success.failed);
    success.links.set("View", "https://example.invalid/1");
    EXPECT_EQ(success.links["view"], "https://example.invalid/1") << "link labels ignore case";

    const RemoteItem item;
    EXPECT_EQ(item.kind, 1);
    EXPECT_EQ(item.service, nullptr);
    EXPECT_TRUE(item.idName.isEmpty() && item.path.isEmpty() && item.playableName.isEmpty() && item.title.isEmpty());
    EXPECT_FALSE(item.containsTracks || item.containsFolders);

    // A copy shares the counted service.
    RemoteItem track;
    track.service = new sharing_test::TestService({});
    const RemoteItem copy(track);
    EXPECT_EQ(copy.service.get(), track.service.get());
    EXPECT_EQ(track.service->getReferenceCount(), 2);
}

TEST(ServiceFramework, FilePatternsAndSupportedFiles)
{
    struct Case
    {
        juce::StringArray extensions;
        const char* path;
        bool supported;
        const char* wildcard;
    };
    const Case cases[] {
        { {}, "/music/set.mp3", false, "" },
        { { "mp3", "m4a" }, "/music/set.mp3", true, "*.mp3;*.m4a;" },
        { { "mp3", "m4a" }, "/music/SET.MP3", true, "*.mp3;*.m4a;" },
        { { "mp3", "m4a" }, "/music/set.wav", false, "*.mp3;*.m4a;" },
        { { "mp3" }, "/music/mp3", false, "*.mp3;" },
        { { "gz" }, "/music/set.tar.gz", true, "*.gz;" },
    };
    for (const auto& c : cases)
    {
        const core::Ref<sharing_test::TestService> service(new sharing_test::TestService({}));
        service->setSupportedExtensions(c.extensions);
        EXPECT_EQ(service->isFileSupported(juce::File(c.path)), c.supported) << c.path;
        EXPECT_EQ(service->getFileWildcard(), c.wildcard) << c.path;
    }
}

TEST(ServiceLookAndFeel, ColoursAndTextIndents)
{
    const juce::Colour accent(0xffff5500), second(0xff3366ff);
    const AccentLookAndFeel single(accent);
    const AccentLookAndFeel pair(accent, second);
    const StrongAccentLookAndFeel strong(accent, second);

    EXPECT_EQ(single.findColour(juce::TextEditor::highlightColourId), accent) << "one colour serves as both";
    EXPECT_EQ(pair.findColour(juce::TextEditor::highlightColourId), second);
    EXPECT_EQ(pair.findColour(juce::TextEditor::focusedOutlineColourId), accent);
    EXPECT_EQ(pair.findColour(juce::TextButton::buttonColourId), juce::Colour(0xff555555));
    EXPECT_EQ(pair.findColour(juce::TextButton::textColourOffId), juce::Colour(0xffe6e6e6));
    EXPECT_EQ(pair.findColour(juce::Label::textColourId), juce::Colour(0xff1c1c1c));
    EXPECT_EQ(pair.findColour(juce::ResizableWindow::backgroundColourId), juce::Colour(0xfff7f7f7));
    EXPECT_EQ(pair.findColour(juce::ProgressBar::foregroundColourId), second);
    EXPECT_EQ(pair.findColour(juce::TooltipWindow::textColourId), second);
    EXPECT_EQ(strong.findColour(juce::TextButton::buttonColourId), accent);
    EXPECT_EQ(strong.findColour(juce::TextButton::textColourOnId), juce::Colours::white);
    EXPECT_EQ(strong.findColour(juce::TextEditor::focusedOutlineColourId), second);
    EXPECT_EQ(strong.findColour(juce::Label::textColourId), juce::Colour(0xff1c1c1c));

    // A 40 by 20 button with a current font of 15.
    const auto free = AccentLookAndFeel::getTextIndents(40, 20, 15.0f, false, false);
    EXPECT_EQ(free.cornerSize, 10);
    EXPECT_EQ(free.fontHeight, 12);
    EXPECT_EQ(free.left, 7);
    EXPECT_EQ(free.right, 7);
    const auto connected = AccentLookAndFeel::getTextIndents(40, 20, 15.0f, true, true);
    EXPECT_EQ(connected.left, 4);
    EXPECT_EQ(connected.right, 4);
}

namespace
{
juce::Colour accentPixelAt(juce::Component& component, juce::LookAndFeel& lookAndFeel, int x, int y,
                           const std::function<void(juce::Graphics&)>& draw)
{
    juce::ignoreUnused(lookAndFeel);
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    draw(g);
    return image.getPixelAt(x, y);
}
} // namespace

TEST(ServiceLookAndFeel, DrawsHalfAlphaWhenDisabledAndStripesAtTheEnd)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    AccentLookAndFeel lookAndFeel(juce::Colour(0xffff5500));
    juce::TextButton button("Go");
    button.setSize(40, 20);
    const juce::Colour fill(0xff0000ff);
    auto drawButton = [&](juce::Graphics& g) { lookAndFeel.drawButtonBackground(g, button, fill, false, false); };

    EXPECT_EQ(accentPixelAt(button, lookAndFeel, 20, 10, drawButton).getAlpha(), 255);
    button.setEnabled(false);
    EXPECT_NEAR(accentPixelAt(button, lookAndFeel, 20, 10, drawButton).getAlpha(), 128, 2);

    double progress = 0.5;
    juce::ProgressBar bar(progress);
    bar.setSize(100, 10);
    bar.setColour(juce::ProgressBar::backgroundColourId, juce::Colours::white);
    bar.setColour(juce::ProgressBar::foregroundColourId, juce::Colours::black);
    auto drawBar = [&](double value) {
        return [&, value](juce::Graphics& g) { lookAndFeel.drawProgressBar(g, bar, 100, 10, value, {}); };
    };
    // Half: the left half is full, the right half empty.
    EXPECT_EQ(accentPixelAt(bar, lookAndFeel, 20, 5, drawBar(0.5)), juce::Colours::black);
    EXPECT_EQ(accentPixelAt(bar, lookAndFeel, 80, 5, drawBar(0.5)), juce::Colours::white);
    // Exactly 1: stripes (some pixels of a row stay light), not a full bar.
    int light = 0;
    juce::Image image(juce::Image::ARGB, 100, 10, true);
    {
        juce::Graphics g(image);
        drawBar(1.0)(g);
    }
    for (int x = 1; x < 99; ++x)
        light += image.getPixelAt(x, 5).getBrightness() > 0.5f ? 1 : 0;
    EXPECT_GT(light, 10);
    EXPECT_LT(light, 90);
}
