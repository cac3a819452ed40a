// The focused pad's drawn timeline on a real session: the handles' steps from the snap setting and
// the media's tempo, edits written back to the pad, the chart of a drum sequence, and the readers
// it is delivered (shared ones, and a job still queued when it goes).
#include "engine/libraryui/tests/PadTimelineTestSupport.h"
#include "media/tests/MediaTestSupport.h"
#include "ormolay/components/TimedRepainter.h"
#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "qorv/sources/MediaFormatTrasher.h"
#include "qorv/sources/MediaSource.h"
#include "tests/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvelion_engine
{
namespace
{
using timeline_test::PadTimelineTest;

// Every session opens the library: the whole run keeps it in a documents folder of its own. The
// timelines' repaints go through the skin's process-wide repainter, which ends with the run.
const juce::File timelineTestsDocuments = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                              .getChildFile("tarvelion-timeline-docs-" + juce::String(::getpid()));

[[maybe_unused]] const bool timelineTestsRun = [] {
    using namespace tarvelion::test;
    atStartOfRun([] {
        auto features = TarvelionSettingsProvider::getProductFeatures();
        features.documentsFolder = timelineTestsDocuments;
        TarvelionSettingsProvider::setProductFeatures(features);
    });
    return atEndOfRun(EndStage::objects, [] {
        ormolay::TimedRepainter::deleteInstance();
        samples::Collection::deleteInstance();
        timelineTestsDocuments.deleteRecursively(false);
    });
}();

/** A timeline that counts the readers it is delivered. */
struct CountingTimeline final : PadTimeline
{
    explicit CountingTimeline(int& counter) : calls(counter) {}
    void readerCreated(juce::AudioFormatReader* reader, int status) override
    {
        ++calls;
        PadTimeline::readerCreated(reader, status);
    }
    int& calls;
};

struct HeldRequest final : AsyncReaderCreationCallback
{
    void readerCreated(juce::AudioFormatReader* created, int) override
    {
        reader = created;
        ++calls;
    }
    juce::AudioFormatReader* reader = nullptr;
    int calls = 0;
};

TEST_F(PadTimelineTest, TheSnapSettingAndTheMediasTempoSetTheHandleSteps)
{
    startSession(false);
    auto& pad = startLoading(0);
    ASSERT_TRUE(loaded(pad));
    ASSERT_EQ(focused().getPad(), &pad);
    auto& t = timeline();
    EXPECT_FLOAT_EQ(t.getBeatLength(), 0.0625f); // one beat of 16
    EXPECT_TRUE(t.getEnvelope().isSnap());

    struct Case
    {
        int snap;
        double step;
    };
    // 120 BPM over 8 s is 16 beats: 1/16, 1/8, 1/4 and 1/2 of a beat, and 0.01 without snapping.
    for (const auto& c : { Case { 2, 0.0078125 }, Case { 0, 0.01 }, Case { 1, 0.00390625 }, Case { 4, 0.03125 } })
    {
        settingsManager.setValue(settingIds::adsrEditSnap, settings::PropertyValue(c.snap));
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
            return t.getHandle(PadTimeline::startHandle)->getInterval() == c.step;
        })) << c.snap;
        for (auto h : { PadTimeline::startHandle, PadTimeline::attackHandle, PadTimeline::decayHandle,
                        PadTimeline::releaseHandle, PadTimeline::endHandle })
            EXPECT_EQ(t.getHandle(h)->getInterval(), c.step) << c.snap << " handle " << h;
        EXPECT_EQ(t.getHandle(PadTimeline::sustainHandle)->getInterval(), 0.01) << c.snap;
    }

    // The sustain level moves in hundredths and reaches the pad.
    auto& sustain = *t.getHandle(PadTimeline::sustainHandle);
    sustain.setValue(0.434, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ(sustain.getValue(), 0.43);
    EXPECT_NEAR(pad.getEnvelope().getADSR().sustain, 0.43f, 1e-6f);
    EXPECT_EQ(focused().getAdsrProperty(), 4);
}

TEST_F(PadTimelineTest, ARegionShorterThanABeatIsNotAppliedButItsPropertyIsSelected)
{
    startSession(false);
    // A timeline told of the envelope while the loop is still loading knows the tempo but not yet
    // the length of a beat; once loaded, an edit measures the region against it.
    PadTimeline t;
    t.setFocusedPad(&focused());
    auto& pad = startLoading(0);
    t.setAdsr(pad.getEnvelope().getADSR());
    ASSERT_EQ(t.getBeatLength(), 0.0f);
    ASSERT_TRUE(loaded(pad));

    auto& end = *t.getHandle(PadTimeline::endHandle);
    focused().selectAdsrProperty(3);
    end.setValue(0.03, juce::sendNotificationSync); // snaps to 1/32 of the media: half a beat
    EXPECT_FLOAT_EQ(t.getBeatLength(), 0.0625f);
    EXPECT_EQ(t.getEnvelope().getADSR().end, 1.0f);
    EXPECT_EQ(pad.getEnvelope().getADSR().end, 1.0f);
    EXPECT_EQ(focused().getAdsrProperty(), 1);

    // Half the media is eight beats: taken, and the pad has it.
    focused().selectAdsrProperty(3);
    end.setValue(0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(t.getEnvelope().getADSR().end, 0.5f);
    EXPECT_FLOAT_EQ(pad.getEnvelope().getADSR().end, 0.5f);
    EXPECT_EQ(focused().getAdsrProperty(), 1);

    // Without a focused pad a move changes nothing.
    t.setFocusedPad(nullptr);
    t.getHandle(PadTimeline::attackHandle)->setValue(0.25, juce::sendNotificationSync);
    EXPECT_EQ(t.getEnvelope().getADSR().attack, 0.0f);
}

TEST_F(PadTimelineTest, ADrumSequenceDrawsOneRowPerCellInCellOrder)
{
    // Cell 17 plays in the first quarter, cell 3 in the second half; a second note-on of cell 3
    // right after the first is a repeat, and a note-on of cell 5 without its note-off draws nothing.
    Sequencer::Sequence written(2.0);
    const auto add = [&](int kind, double time, int cell) {
        Sequencer::Event e;
        e.kind = kind;
        e.time = time;
        e.cell = cell;
        written.events.push_back(e);
    };
    add(0, 0.0, 17);
    add(1, 250.0, 17);
    add(0, 500.0, 3);
    add(0, 510.0, 3);
    add(1, 999.0, 3);
    const auto file = scratch.getChildFile("drums.mid");
    ASSERT_TRUE(Sequencer::writeMidiFile(file, &written));

    PadTimeline t;
    t.setSize(400, 100);
    t.setSource(file.getFullPathName(), false, false, true);
    ASSERT_NE(t.getSequence(), nullptr);
    const auto rows = PadTimeline::makeChartRows(*t.getSequence());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].cell, 3);
    EXPECT_EQ(rows[1].cell, 17);
    ASSERT_EQ(rows[0].spans.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].spans[0].first, 500.0);
    EXPECT_DOUBLE_EQ(rows[0].spans[0].second, 999.0);

    // The chart at twice the inner size (inset 11 of 400 x 100: 756 x 156), drawn at half: rows of
    // 20 every 24 pixels, 10 and 12 on screen from y 11.
    const double length = t.getSequence()->length;
    ASSERT_GT(length, 0.0);
    const auto x = [&](double time) { return 11 + juce::roundToInt(time * 756.0 / length) / 2; };
    const auto snapshot = t.createComponentSnapshot(t.getLocalBounds(), true, 1.0f);
    const auto painted = [&](int px, int py) { return snapshot.getPixelAt(px, py).getAlpha() > 200; };
    const int firstRow = 16, secondRow = 28;
    EXPECT_TRUE(painted(x(750.0), firstRow));
    EXPECT_FALSE(painted(x(125.0), firstRow));
    EXPECT_TRUE(painted(x(125.0), secondRow));
    EXPECT_FALSE(painted(x(750.0), secondRow));
    EXPECT_FALSE(painted(x(750.0), 40)); // no third row
    EXPECT_EQ(t.getContentLength(), 0.0);
}

TEST_F(PadTimelineTest, ATimelineDestroyedWhileItsReaderJobIsQueuedIsNeverCalled)
{
    // A request on a pipe holds the factory's one worker until the pipe is opened for writing, so
    // the timelines' requests wait behind it.
    auto* factory = AsyncReaderFactory::getInstance();
    const auto pipe = scratch.getChildFile("held.wav");
    ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    HeldRequest held;
    int status = -1;
    bool silent = false, ranged = false;
    juce::uint64 heldId = 0;
    ASSERT_EQ(
        factory->createReader(pipe.getFullPathName(), status, false, silent, ranged, -1.0, 0.0, true, &held, heldId),
        nullptr);

    const auto path = tempoLoop().getFullPathName();
    int goneCalls = 0, keptCalls = 0;
    auto gone = std::make_unique<CountingTimeline>(goneCalls);
    CountingTimeline kept(keptCalls);
    gone->setSource(path, false, false, false);
    kept.setSource(path, false, false, false);
    gone.reset();

    const int writer = ::open(pipe.getFullPathName().toRawUTF8(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ::close(writer);
    // Deliveries run in the order the jobs were queued: the gone timeline's would come first.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return keptCalls > 0 && held.calls > 0; }));
    EXPECT_EQ(goneCalls, 0);
    EXPECT_EQ(keptCalls, 1);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return kept.getContentLength() > 0.0; }));
    EXPECT_NEAR(kept.getContentLength(), 8000.0, 1.0);
    factory->releaseReader(held.reader);
    pipe.deleteFile();
}

TEST_F(PadTimelineTest, ASharedReaderDeliveredTwiceLeavesItsUseCountBalanced)
{
    auto* factory = AsyncReaderFactory::getInstance();
    const auto path = tempoLoop().getFullPathName();
    int status = -1;
    auto source = factory->createMediaSource(path, factory->createReaderForFile(path, false), status, false, false,
                                             -1.0, -1.0, -1);
    ASSERT_NE(source, nullptr);
    auto* shared = dynamic_cast<qorv::ExtendedAudioFormatReader*>(source->getReader());
    ASSERT_NE(shared, nullptr);
    const int before = shared->getUseCount();
    auto* registry = qorv::MediaFormatTrasher::getInstance();
    {
        PadTimeline t;
        t.setSize(400, 100);
        // Two deliveries of the same reader before the display took it: one use each.
        t.readerCreated(registry->acquireReader(path), 0);
        t.readerCreated(registry->acquireReader(path), 0);
        EXPECT_EQ(shared->getUseCount(), before + 1);
        EXPECT_EQ(t.getPendingReader(), shared);
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return t.getDisplayedReader() == shared; }));
        EXPECT_EQ(t.getPendingReader(), nullptr);
        EXPECT_EQ(shared->getUseCount(), before + 1);
        // The same reader once more, now shown: it is shown again and the old use goes back.
        t.readerCreated(registry->acquireReader(path), 0);
        EXPECT_EQ(shared->getUseCount(), before + 2);
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return shared->getUseCount() == before + 1; }));
        // A failed delivery keeps what is shown.
        t.readerCreated(nullptr, AsyncReaderFactory::unknownFormat);
        EXPECT_EQ(t.getDisplayedReader(), shared);
        EXPECT_NEAR(t.getContentLength(), 8000.0, 1.0);
    }
    EXPECT_EQ(shared->getUseCount(), before);
}
} // namespace
} // namespace tarvelion_engine
