/*
 * Tests a component that draws an audio file's waveform with a play-position bar, judging it by
 * its pixels and by the notices it sends. The fixture's load gives a timeline a file made by sox
 * and waits until its thumbnail is complete; snapshots then go through a PNG and ImageMagick to
 * become Pixels, which the tests search for green waveform and red bar. NoticeLog records what
 * listeners hear, for the checks of order, timing and deletion. Loading and timed notices need the
 * message loop, so the tests pump it before they check those.
 */
#include "ormolay/components/StylableAudioTimelineComponent.h"

#include "ormolay/components/LayoutComponent.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace ormolay
{
namespace
{
using tarvelion::test::pump;
using tarvelion::test::pumpUntil;

/** A timeline over audio files, as a program's would be: the reader of the source path goes to
    its thumbnail, which then owns it. */
class FileTimeline : public StylableAudioTimelineComponent
{
public:
    FileTimeline() { setThumbnail(&thumbnail); }
    // The thumbnail member is destroyed before the base class, so the base must let go of it
    // first.
    ~FileTimeline() override { setThumbnail(nullptr); }

    bool isLoaded() const { return thumbnail.isFullyLoaded() && getContentLength() > 0.0; }
    int loads = 0;

protected:
    void loadSource() override
    {
        // Counts attempts, not successes: for a missing file createReaderFor gives null and
        // nothing is delivered. The length handed over is in seconds, so 96000 samples at 48000 a
        // second make 2.0.
        ++loads;
        if (auto* reader = formats.createReaderFor(juce::File(getSourcePath())))
            deliverReader(reader, static_cast<double>(reader->lengthInSamples) / reader->sampleRate);
    }
    void releaseReader(juce::AudioFormatReader*& reader) override { reader = nullptr; } // the thumbnail's

private:
    // Declared before the thumbnail, which is constructed with a reference to it and must not
    // outlive it.
    struct Formats : juce::AudioFormatManager
    {
        Formats() { registerBasicFormats(); }
    } formats;
    juce::AudioThumbnail thumbnail { 256, formats, getThumbnailCache() };
};

/** Logs "content" and "position" notices. */
class NoticeLog : public StylableAudioTimelineComponent::Listener
{
public:
    void timelinePositionChanged(StylableAudioTimelineComponent*) override { notices.add("position"); }
    void timelineContentChanged(StylableAudioTimelineComponent*) override { notices.add("content"); }
    int count(const char* what) const
    {
        int n = 0;
        for (const auto& notice : notices)
            n += notice == what ? 1 : 0;
        return n;
    }
    juce::StringArray notices;
};

/** An image read back through ImageMagick. */
struct Pixels
{
    int width = 0, height = 0;
    std::vector<juce::Colour> colours;
    // Pixels are stored row by row, so in a 200 wide image (3, 2) is element 403. There is no
    // range check; x and y must lie inside the image.
    juce::Colour at(int x, int y) const { return colours[static_cast<size_t>(y * width + x)]; }
    bool isGreen(int x, int y) const { return at(x, y).getGreen() > 100 && at(x, y).getRed() < 80; }
    bool isRed(int x, int y) const { return at(x, y).getRed() > 200 && at(x, y).getGreen() < 80; }
    /** More than a line at the centre, which is what silence draws. */
    bool columnHasSound(int x) const
    {
        int rows = 0;
        for (int y = 0; y < height; ++y)
            rows += isGreen(x, y) ? 1 : 0;
        return rows > height / 4;
    }
};

Pixels readBack(const juce::Image& image, const juce::File& file)
{
    Pixels pixels;
    // An output stream on an existing file appends to it, and names such as bar.png are used
    // again, so the old file has to go.
    file.deleteFile();
    {
        // The inner scope closes the stream, so the whole PNG is on disk before convert reads it.
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    // With $TARVELION_SCREENSHOTS naming a folder, a copy goes there (to look at).
    if (const char* keep = std::getenv("TARVELION_SCREENSHOTS"))
        file.copyFileTo(juce::File(juce::String(keep)).getChildFile(file.getFileName()));
    const auto text = tarvelion::test::runAndRead("convert '" + file.getFullPathName().toStdString() + "' txt:-");
    pixels.width = image.getWidth();
    pixels.height = image.getHeight();
    pixels.colours.assign(static_cast<size_t>(pixels.width * pixels.height), juce::Colour());
    // Lines of "x,y: (channels)  #RRGGBB[AA]  ...".
    int read = 0;
    std::istringstream lines(text);
    for (std::string entry; std::getline(lines, entry);)
    {
        int x = 0, y = 0;
        // Skips the heading, which starts with '#', and lines without a position or a colour. A
        // line "0,0: (0,255,0) #00FF00" gives x 0 and y 0.
        const auto hash = entry.find('#');
        if (entry.empty() || entry[0] == '#' || hash == std::string::npos
            || std::sscanf(entry.c_str(), "%d,%d:", &x, &y) != 2)
            continue;
        // Takes the run of hex digits after '#'. Six digits mean an opaque colour and get alpha
        // FF; a length other than six or eight is passed over and shows up in the count below.
        auto hex = entry.substr(hash + 1, entry.find_first_not_of("0123456789ABCDEFabcdef", hash + 1) - hash - 1);
        if (hex.size() == 6)
            hex += "FF";
        if (hex.size() != 8 || x < 0 || y < 0 || x >= pixels.width || y >= pixels.height)
            continue;
        const auto rgba = static_cast<juce::uint32>(std::stoul(hex, nullptr, 16));
        pixels.colours[static_cast<size_t>(y * pixels.width + x)] =
            juce::Colour(static_cast<juce::uint8>(rgba >> 24), static_cast<juce::uint8>(rgba >> 16),
                         static_cast<juce::uint8>(rgba >> 8), static_cast<juce::uint8>(rgba));
        ++read;
    }
    // A pixel that convert left out would stay transparent black unnoticed, so the number read
    // must match the area, 20000 for 200 x 100.
    EXPECT_EQ(read, pixels.width * pixels.height) << "convert read " << file.getFullPathName();
    return pixels;
}

/** Each column's waveform mirrors about the horizontal centre line and stays inside the inset of
    6; the number of columns that show it. */
int expectSymmetricInInnerArea(const Pixels& shot)
{
    int columns = 0;
    for (int x = 0; x < shot.width; ++x)
    {
        int top = -1, bottom = -1;
        for (int y = 0; y < shot.height; ++y)
            if (shot.isGreen(x, y))
            {
                top = top < 0 ? y : top;
                bottom = y;
            }
        if (top < 0)
            continue;
        ++columns;
        EXPECT_TRUE(x >= 6 && x < shot.width - 6 && top >= 6 && bottom < shot.height - 6)
            << "column " << x << ": " << top << " to " << bottom;
        // Rows that mirror each other add up to height - 1, such as 20 and 79 in 100 rows; the 2
        // allows for rounding.
        EXPECT_NEAR(top + bottom, shot.height - 1, 2) << "column " << x << ": " << top << " to " << bottom;
    }
    return columns;
}

LayoutComponentStyle timelineStyle()
{
    LayoutComponentStyle style;
    // The values are alpha, red, green, blue. No position line colour is set, so the bar keeps the
    // red it has by default.
    EXPECT_TRUE(style.setProperty("color", "FF00FF00"));
    EXPECT_TRUE(style.setProperty("background-color", "FF000000"));
    return style;
}

class AudioTimelineTest : public test::ConsoleFixture
{
protected:
    /** A file made by sox in the fixture's folder. */
    juce::File sox(const juce::String& name, const juce::String& arguments)
    {
        const auto file = folder.getChildFile(name);
        // With -n sox reads no input file, so the arguments alone generate the sound. Its error
        // output is thrown away, which leaves the existence check to report a failure.
        tarvelion::test::runAndRead("sox -n '" + file.getFullPathName().toStdString() + "' " + arguments.toStdString()
                                    + " 2>/dev/null");
        EXPECT_TRUE(file.existsAsFile()) << "sox " << arguments;
        return file;
    }

    /** A 200 x 100 timeline styled green on black, loaded with the file. */
    void load(FileTimeline& timeline, const juce::File& file)
    {
        timeline.initialise(timelineStyle(), {}, nullptr, nullptr);
        timeline.setBounds(0, 0, 200, 100);
        timeline.addListener(&log);
        timeline.setSource(file.getFullPathName(), false, false, false);
        ASSERT_TRUE(pumpUntil([&] { return log.count("content") > 0; })) << "the reader was taken over";
        ASSERT_TRUE(pumpUntil([&] { return timeline.isLoaded(); }));
        // Lets change messages still queued from the thumbnail arrive, so that they cannot disturb
        // the dirty flag checked next.
        pump(100);
        // A picture painted while the thumbnail loaded is drawn again with what came later.
        timeline.createComponentSnapshot(timeline.getLocalBounds());
        ASSERT_FALSE(timeline.isImageDirty());
        // Stands in for a thumbnail change: the cached picture is marked stale, and the next
        // snapshot draws from the complete thumbnail.
        timeline.changeListenerCallback(nullptr);
        ASSERT_TRUE(timeline.isImageDirty());
    }

    Pixels snapshot(FileTimeline& timeline, const char* name)
    {
        return readBack(timeline.createComponentSnapshot(timeline.getLocalBounds()), folder.getChildFile(name));
    }

    test::TemporaryFolder folder;
    NoticeLog log;
};
} // namespace

TEST_F(AudioTimelineTest, AToneShowsSymmetricAboutTheCentreWithTheBarOnlyWithinTheRange)
{
    FileTimeline timeline;
    load(timeline, sox("tone.wav", "synth 1 sine 440"));
    EXPECT_EQ(timeline.loads, 1);
    EXPECT_NEAR(timeline.getContentLength(), 1.0, 1e-3);
    EXPECT_FLOAT_EQ(timeline.getDrawInset(), 6.0f) << "200 / 20 x 0.5 + 1";

    const auto plain = snapshot(timeline, "tone.png");
    const int greenColumns = expectSymmetricInInnerArea(plain);
    EXPECT_GE(greenColumns, 180) << "the tone runs across the inner area";
    for (int x = 0; x < plain.width; ++x)
        for (int y = 0; y < plain.height; ++y)
            ASSERT_FALSE(plain.isRed(x, y)) << "no bar at position 0";

    // The bar: inner width 188 from the inset of 6.
    const struct
    {
        // For this tone of 1 second the column is 6 + position x 188: 0.25 gives 53, 0.5 gives
        // 100, and 1.0 gives 194, just right of the inner area's last column, 193. Positions below
        // 0 or above 1 draw no bar, and neither does exactly 0.
        double position;
        int column; // -1: none
    } bars[] = { { 0.5, 100 }, { 1.0, 194 }, { 0.25, 53 }, { -0.2, -1 }, { 1.3, -1 }, { 0.0, -1 } };
    for (const auto& bar : bars)
    {
        timeline.setPlayPosition(bar.position);
        const auto shot = snapshot(timeline, "bar.png");
        for (int x = 0; x < shot.width; ++x)
            for (int y = 0; y < shot.height; ++y)
            {
                const bool expected = x == bar.column && y >= 6 && y < shot.height - 6;
                ASSERT_EQ(shot.isRed(x, y), expected) << bar.position << " at " << x << "," << y;
            }
    }

    // An empty path paints only the background, the image notwithstanding.
    timeline.setSource({}, false, false, false);
    timeline.setPlayPosition(0.5);
    const auto empty = snapshot(timeline, "empty.png");
    for (int x = 0; x < empty.width; ++x)
        for (int y = 0; y < empty.height; ++y)
            ASSERT_EQ(empty.at(x, y), juce::Colour(0xff000000)) << x << "," << y;
}

TEST_F(AudioTimelineTest, ReversedDrawsTheMirrorImageAndTellsContentThenPosition)
{
    FileTimeline timeline;
    // A tone fading out over the first half, then silence.
    load(timeline, sox("half.wav", "synth 1 sine 440 fade t 0 1 1 pad 0 1"));
    juce::Rectangle<int> area(0, 0, 376, 176);
    const auto forward = readBack(timeline.renderWaveformImage(area), folder.getChildFile("forward.png"));
    const auto plain = snapshot(timeline, "plain.png");
    EXPECT_GT(expectSymmetricInInnerArea(plain), 150);
    // Sound and silence share 2 seconds over 188 columns: column 40 lies at about 0.36 s, in the
    // fading tone, and column 160 at about 1.64 s, in the silence.
    EXPECT_TRUE(plain.columnHasSound(40));
    EXPECT_FALSE(plain.columnHasSound(160));

    log.notices.clear();
    timeline.setReversed(true);
    EXPECT_EQ(log.notices, juce::StringArray({ "content", "position" }));
    EXPECT_TRUE(timeline.isImageDirty());
    timeline.setReversed(true);
    EXPECT_EQ(log.notices.size(), 2) << "the same direction: nothing";

    const auto backward = readBack(timeline.renderWaveformImage(area), folder.getChildFile("backward.png"));
    // Column x is compared with column 375 - x. The count of sounding columns keeps two blank
    // images from passing as mirror images.
    int mismatches = 0, greenColumns = 0;
    for (int x = 0; x < forward.width; ++x)
    {
        greenColumns += forward.columnHasSound(x) ? 1 : 0;
        mismatches += forward.columnHasSound(x) != backward.columnHasSound(forward.width - 1 - x) ? 1 : 0;
    }
    EXPECT_GT(greenColumns, 100);
    EXPECT_LE(mismatches, 2) << "column for column the mirror image";
    const auto mirrored = snapshot(timeline, "mirrored.png");
    EXPECT_GT(expectSymmetricInInnerArea(mirrored), 150);
    EXPECT_FALSE(mirrored.columnHasSound(40));
    EXPECT_TRUE(mirrored.columnHasSound(160));
}

TEST_F(AudioTimelineTest, APositionThatStopsGivesExactlyOneMoreNoticeAPeriodLater)
{
    FileTimeline timeline;
    timeline.addListener(&log);
    timeline.addListener(&log); // once only
    timeline.setBounds(0, 0, 200, 40);
    // Had the second addListener registered the log again, the resize would count as 2 and this
    // wait would fail.
    ASSERT_TRUE(pumpUntil([&] { return !timeline.isTimerRunning(0) && log.count("position") == 1; }))
        << "the resize's notice";

    // A moving position runs timer 1, which repeats the notice; setting the same value again
    // counts as stopped and hands over to timer 0, which sends one last notice and ends.
    timeline.setPlayPosition(0.3);
    EXPECT_TRUE(timeline.isTimerRunning(1));
    ASSERT_TRUE(pumpUntil([&] { return log.count("position") >= 3; })) << "published while it moves";
    timeline.setPlayPosition(0.4);
    timeline.setPlayPosition(0.4);
    // The message loop has not run since the wait above, so no timer notice can slip in between
    // this count and the timer checks.
    const int before = log.count("position");
    EXPECT_FALSE(timeline.isTimerRunning(1));
    EXPECT_TRUE(timeline.isTimerRunning(0));
    ASSERT_TRUE(pumpUntil([&] { return log.count("position") == before + 1; }));
    pump(200);
    EXPECT_EQ(log.count("position"), before + 1);
    EXPECT_FALSE(timeline.isTimerRunning(0));
    EXPECT_DOUBLE_EQ(timeline.getPlayPosition(), 0.4);

    timeline.setPlayPosition(0.4); // still: nothing starts
    EXPECT_FALSE(timeline.isTimerRunning(0));
    EXPECT_FALSE(timeline.isTimerRunning(1));
}

TEST_F(AudioTimelineTest, AListenerThatDeletesTheTimelineEndsTheWalk)
{
    struct Deleter : StylableAudioTimelineComponent::Listener
    {
        void timelineContentChanged(StylableAudioTimelineComponent*) override { timeline.reset(); }
        std::unique_ptr<FileTimeline> timeline;
    };
    // Directly, from a direction change (content, then position and a timer) and from the holder's
    // content notice.
    for (int path = 0; path < 3; ++path)
    {
        SCOPED_TRACE(path);
        Deleter deleter;
        // Registered before the deleter and still expected to hear nothing: listeners are called
        // from the newest to the oldest, and the walk has to end once the timeline is gone.
        NoticeLog first;
        deleter.timeline = std::make_unique<FileTimeline>();
        auto* timeline = deleter.timeline.get();
        timeline->addListener(&first);
        timeline->addListener(&deleter);
        // The false result tells the caller that the timeline was deleted during the walk and must
        // not be touched again.
        if (path == 0)
            EXPECT_FALSE(timeline->notifyContentChanged());
        else if (path == 1)
            timeline->setReversed(true);
        else
        {
            struct HolderDeleter : LayoutComponent::Listener
            {
                explicit HolderDeleter(std::unique_ptr<LayoutComponent>& h) : holder(h) {}
                void textChanged(LayoutComponent*) override { holder.reset(); }
                std::unique_ptr<LayoutComponent>& holder;
            };
            LayoutComponentStyle style;
            // Ownership moves from the deleter to the holder, so the timeline has one owner; the
            // deleter's own reset would then do nothing, and the deletion comes from the holder's
            // listener.
            deleter.timeline.release();
            auto holder = std::make_unique<LayoutComponent>(timeline, &style, nullptr, true);
            HolderDeleter holderDeleter(holder);
            holder->addListener(&holderDeleter);
            timeline->setReversed(true);
            EXPECT_EQ(holder, nullptr);
        }
        EXPECT_EQ(deleter.timeline, nullptr);
        EXPECT_TRUE(first.notices.isEmpty()) << first.notices.joinIntoString(", ");
        pump(100); // no timer of the deleted timeline fires
    }
}

TEST_F(AudioTimelineTest, WithoutContentTheImageIsTransparentAndTheSameSourceLoadsOnce)
{
    FileTimeline timeline;
    timeline.initialise(timelineStyle(), {}, nullptr, nullptr);
    EXPECT_EQ(timeline.getTypeName(), "audioTimeline");
    EXPECT_EQ(timeline.getWaveformColour(), juce::Colour(0xff00ff00));
    EXPECT_EQ(timeline.getBackgroundColour(), juce::Colour(0xff000000));
    EXPECT_EQ(timeline.getPositionLineColour(), juce::Colour(0xffff0000));

    juce::Rectangle<int> none;
    EXPECT_FALSE(timeline.renderWaveformImage(none).isValid()) << "no size at all: no image";
    timeline.setBounds(0, 0, 120, 30);
    // An empty area is replaced in the caller's variable by the component's bounds, hence the
    // check of none after the call.
    auto image = timeline.renderWaveformImage(none);
    EXPECT_EQ(none, juce::Rectangle<int>(0, 0, 120, 30)) << "an empty area is the whole component";
    ASSERT_TRUE(image.isValid());
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << "," << y;

    // The second call names the same path, so it neither loads again, though the first load found
    // no file, nor changes the flags: they stay true, false, false as first given.
    timeline.setSource("/nowhere/a.wav", true, false, false);
    timeline.setSource("/nowhere/a.wav", false, true, true);
    EXPECT_EQ(timeline.loads, 1);
    EXPECT_TRUE(timeline.getFirstSourceFlag());
    EXPECT_FALSE(timeline.getSecondSourceFlag());
    EXPECT_FALSE(timeline.isAlternativeContent());
}
} // namespace ormolay
