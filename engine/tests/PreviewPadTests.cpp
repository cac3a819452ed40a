// The preview pad as the library's and the store's auditions use it, rendered offline through the
// session's graph.
#include "control/ControlCenter.h"
#include "control/tests/ControlTestSupport.h"
#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/Session.h"
#include "engine/store/Store.h"
#include "engine/store/StorePackListCell.h"
#include "engine/tests/GraphTestSupport.h"
#include "engine/tests/SessionControlsTestSupport.h"
#include "foundation/realtime/AudioToMessageRelay.h"
#include "plinth/tests/LoopbackHttpServer.h"
#include "samples/Collection.h"
#include "samples/tests/PackFixtures.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace tarvelion_engine
{
namespace
{
using control::ControlAction;
using control::ControlAddress;
using control::ControlValue;

struct PreviewRecorder : PreviewPad::Listener
{
    void previewStateChanged(PreviewPad&, bool playing) override { calls.push_back(playing); }
    std::vector<bool> calls;
};

class PreviewPadTest : public session_test::RenderedSessionTest
{
protected:
    void sessionOpened() override
    {
        RenderedSessionTest::sessionOpened();
        pad().addListener(&recorder);
    }
    void sessionClosing() override
    {
        pad().removeListener(&recorder);
        RenderedSessionTest::sessionClosing();
    }

    PreviewPad& pad() { return *session->getPreviewPad(); }
    PadAudioProcessor& processor() { return *pad().getAudioProcessor(); }

    bool perform(juce::uint16 id, ControlAction::KindCode kind, const ControlValue& value)
    {
        return centre.performCommand(
            control::ControlCommand(ControlAddress(PreviewPad::familyCode, PreviewPad::deviceCode, 0, id),
                                    ControlAction(kind, value)),
            control::Modifiers());
    }
    ControlValue read(juce::uint16 id)
    {
        ControlValue value;
        EXPECT_TRUE(
            centre.getControlValue(ControlAddress(PreviewPad::familyCode, PreviewPad::deviceCode, 0, id), value));
        return value;
    }
    void render(int blocks) { device.renderWithMessages(blocks); }
    bool renderUntil(const std::function<bool()>& done, int maxBlocks = 2000)
    {
        for (int i = 0; i < maxBlocks && !done(); ++i)
            render(1);
        return done();
    }
    void load(const juce::File& file)
    {
        pad().loadMedia(file.getFullPathName());
        ASSERT_TRUE(tarvelion::test::pumpUntil(
            [&] { return !pad().isMediaLoading() && processor().getMediaSource() != nullptr; }));
        // The pad's outputs and settings follow the installed media on the next delivery: settings
        // the test makes after this are not taken back by it.
        realtime::AudioToMessageRelay::deliverPending();
    }

    PreviewRecorder recorder;
};

TEST_F(PreviewPadTest, AFreePreviewPlaysAtOnceAsAOneShotAndReportsItsOwnEnd)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    openSession();
    EXPECT_EQ(pad().getColumn(), -2);
    EXPECT_EQ(pad().getRow(), -2);
    load(samples::test::makeSineWav(scratch.getChildFile("short.wav"), 0.3));
    // The clock runs: a free preview still does not wait for a boundary.
    session->setClockHalted(false);
    session->getTransport()->setRunning(true);

    EXPECT_TRUE(perform(PreviewPad::freePlayPauseId, ControlAction::setLogicKind, ControlValue::logic(true)));
    EXPECT_EQ(read(Pad::playModeId), ControlValue::integer(1));
    EXPECT_EQ(read(PreviewPad::freePlayPauseId), ControlValue::logic(true));
    EXPECT_EQ(read(Pad::playPauseId), ControlValue::logic(false));
    EXPECT_EQ(read(Pad::playingTrackId), ControlValue::string({}));
    EXPECT_EQ(recorder.calls, std::vector<bool> { true });
    render(2);
    EXPECT_TRUE(processor().isPlaying());
    EXPECT_FALSE(processor().isLooping());

    // 0.3 s of media: the one-shot ends by itself, and the preview with it.
    EXPECT_TRUE(renderUntil([&] { return !pad().isPreviewPlaying(); }));
    EXPECT_FALSE(processor().isPlaying());
    EXPECT_EQ(read(Pad::playModeId), ControlValue::integer(0));
    EXPECT_EQ(read(PreviewPad::freePlayPauseId), ControlValue::logic(false));
    EXPECT_EQ(recorder.calls, (std::vector<bool> { true, false }));

    // Stopped while it plays: LOOP again, the processor stops.
    EXPECT_TRUE(perform(PreviewPad::freePlayPauseId, ControlAction::setLogicKind, ControlValue::logic(true)));
    render(3);
    ASSERT_TRUE(processor().isPlaying());
    EXPECT_TRUE(perform(PreviewPad::freePlayPauseId, ControlAction::setLogicKind, ControlValue::logic(false)));
    EXPECT_EQ(read(Pad::playModeId), ControlValue::integer(0));
    EXPECT_FALSE(pad().isPreviewPlaying());
    EXPECT_TRUE(renderUntil([&] { return !processor().isPlaying(); }, 50));
    EXPECT_EQ(recorder.calls, (std::vector<bool> { true, false, true, false }));

    // Another sample loaded during a free preview ends it silently.
    EXPECT_TRUE(perform(PreviewPad::freePlayPauseId, ControlAction::setLogicKind, ControlValue::logic(true)));
    render(2);
    load(samples::test::makeSineWav(scratch.getChildFile("other.wav"), 1.0));
    EXPECT_FALSE(pad().isPreviewPlaying());
    EXPECT_EQ(recorder.calls.size(), 5u);

    // PlayPause after a free preview takes the pad's own road.
    EXPECT_TRUE(perform(PreviewPad::freePlayPauseId, ControlAction::setLogicKind, ControlValue::logic(true)));
    EXPECT_TRUE(perform(Pad::playPauseId, ControlAction::setLogicKind, ControlValue::logic(true)));
    EXPECT_FALSE(pad().isPreviewPlaying());
}

TEST_F(PreviewPadTest, WithTheClockStoppedOrHaltedAnAuditionStartsAtOnce)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    openSession();
    load(samples::test::makeSineWav(scratch.getChildFile("loop.wav"), 2.0));
    pad().setPlayModeId(Pad::loopPlayMode);
    pad().setQuantizeValue(4.0);

    // The clock stopped: a press starts the sample, no start waits for a boundary.
    ASSERT_TRUE(session->isClockHalted());
    EXPECT_TRUE(perform(Pad::playId, ControlAction::setLogicKind, ControlValue::logic(true)));
    EXPECT_FALSE(pad().isPlayPending());
    EXPECT_TRUE(renderUntil([&] { return processor().isPlaying(); }, 20));
    EXPECT_TRUE(perform(Pad::playId, ControlAction::setLogicKind, ControlValue::logic(false)));
    EXPECT_TRUE(perform(Pad::playId, ControlAction::setLogicKind, ControlValue::logic(true)));
    EXPECT_TRUE(renderUntil([&] { return !processor().isPlaying(); }, 50));

    // The clock running, a quantised start waits; halting the clock starts it at once.
    session->setClockHalted(false);
    session->getTransport()->setRunning(true);
    render(2);
    ASSERT_FALSE(session->isClockHalted());
    EXPECT_TRUE(perform(Pad::playPauseId, ControlAction::setLogicKind, ControlValue::logic(true)));
    EXPECT_TRUE(pad().isPlayPending());
    session->setClockHalted(true);
    EXPECT_FALSE(pad().isPlayPending());
    EXPECT_TRUE(renderUntil([&] { return processor().isPlaying(); }, 20));
}

TEST_F(PreviewPadTest, ShapingTheAuditionChangesNoLibraryRow)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    const auto take = samples::test::makeSineWav(scratch.getChildFile("take.wav"), 1.0);
    openSession();
    ASSERT_NE(session->createSamplePack(R"({"name":"P","columnCount":2,"rowCount":2})"), -1);
    closeSession();
    // The same run twice, the second with the audition shaped: the library ends the same.
    juce::String dumps[2];
    for (int run = 0; run < 2; ++run)
    {
        openSession();
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return session->getPackId() != -1; }));
        load(take);
        if (run == 1)
        {
            // Volume, then the region and the envelope (start, end, attack, decay, sustain, release).
            for (const juce::uint16 id : { 35, 57, 58, 59, 60, 61, 62 })
                perform(id, ControlAction::setNormalKind, ControlValue::normal(0.4));
            EXPECT_FLOAT_EQ((float) read(Pad::volumeId).getNormal(), 0.4f);
        }
        // What the records hold unsaved is written now rather than after their pause (the rest of
        // the session's records write theirs as the session closes).
        const std::initializer_list<samples::CollectionGenericElement*> records {
            pad().getSampleTrack(), pad().getAudioSubstituteTrack(), pad().getSamplePad(), session->getSamplePack()
        };
        for (auto* record : records)
            if (record != nullptr)
                record->flushPendingSave();
        closeSession();
        dumps[run] = samples::test::runSqlite(libraryFile(), ".dump");
    }
    EXPECT_TRUE(dumps[0].contains("CREATE TABLE"));
    EXPECT_EQ(dumps[1], dumps[0]);
}
} // namespace
} // namespace tarvelion_engine

namespace tarvelion_engine
{
namespace
{
/** The store's rows auditioning their packs' previews, served over loopback, on the session's pad. */
class StoreRowPreviewTest : public PreviewPadTest
{
protected:
    void TearDown() override
    {
        rows.clear();
        PreviewPadTest::TearDown();
        Store::shutdown();
    }

    StorePackListCell& addRow(const juce::String& id, const juce::String& path)
    {
        juce::MemoryBlock wav;
        samples::test::makeSineWav(scratch.getChildFile(id + ".wav"), 2.0).loadFileAsData(wav);
        plinth::test::LoopbackHttpServer::Resource resource;
        resource.body = wav;
        server.setResource(path, resource);
        Inapplist::Item item;
        item.productId = id;
        item.title = id;
        item.preview = server.url(path);
        auto& row = *rows.add(std::make_unique<StorePackListCell>());
        row.setSize(600, 80);
        row.setItem(item);
        return row;
    }

    int requestsFor(const juce::String& path) const
    {
        int count = 0;
        for (const auto& request : server.getRequests())
            count += request.path.upToFirstOccurrenceOf("?", false, false) == path ? 1 : 0;
        return count;
    }

    plinth::test::LoopbackHttpServer server;
    juce::OwnedArray<StorePackListCell> rows;
};

TEST_F(StoreRowPreviewTest, PlayOnAnotherRowSwitchesTheAuditionAndASecondPlayStopsItWithoutALoad)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    openSession();
    auto& a = addRow("pa", "/a.wav");
    auto& b = addRow("pb", "/b.wav");
    using tarvelion::test::pumpUntil;

    a.getPlayButton().triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return a.showsStopImage(); }, 30000));
    EXPECT_FALSE(b.showsStopImage());
    EXPECT_EQ(pad().getPlaybackMediaPath(), a.getPreviewAddress());
    // The position line follows the audition once the media plays: blocks are rendered for as long
    // as that takes (a loaded machine's media thread may take longer than a count of blocks lasts).
    ASSERT_TRUE(pumpUntil([&] { return !pad().isMediaLoading() && processor().getMediaSource() != nullptr; }, 30000));
    EXPECT_TRUE(pumpUntil(
        [&] {
            render(1);
            return a.getPreviewPosition() > 0.0;
        },
        30000));
    EXPECT_EQ(b.getPreviewPosition(), 0.0);

    b.getPlayButton().triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return b.showsStopImage() && !a.showsStopImage(); }, 30000));
    EXPECT_EQ(a.getPreviewPosition(), 0.0) << "the line of the row no longer heard goes";
    EXPECT_EQ(pad().getPlaybackMediaPath(), b.getPreviewAddress());
    ASSERT_TRUE(pumpUntil([&] { return requestsFor("/b.wav") > 0 && !pad().isMediaLoading(); }, 30000));
    const int loads = requestsFor("/b.wav");

    b.getPlayButton().triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return !b.showsStopImage(); }, 30000));
    EXPECT_FALSE(pad().isPreviewPlaying());
    EXPECT_EQ(pad().getPlaybackMediaPath(), b.getPreviewAddress()) << "stopped, not unloaded";
    EXPECT_FALSE(pad().isMediaLoading()) << "no new load";
    EXPECT_EQ(requestsFor("/b.wav"), loads);
}

// Play clicked before the row's preview is loaded: the audition sounds once its media is in and
// the row follows it to its end, both with blocks running during the load (as the sound card's do;
// a start served before the media arrives has nothing to start) and with the load's news delivered
// before any block runs (as a busy machine's relay may do; the start then made in a block reports
// to no listener, so the pad has to be polling for it still).
TEST_F(StoreRowPreviewTest, APlayClickedWhileThePreviewLoadsSoundsOnceItIsIn)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    using tarvelion::test::pumpUntil;
    for (const bool blocksWhileLoading : { true, false })
    {
        SCOPED_TRACE(blocksWhileLoading ? "blocks while loading" : "news delivered before any block");
        openSession();
        auto& row = addRow(blocksWhileLoading ? "pl" : "pn", blocksWhileLoading ? "/l.wav" : "/n.wav");
        row.getPlayButton().triggerClick();
        ASSERT_TRUE(pumpUntil(
            [&] {
                if (blocksWhileLoading)
                    render(1);
                return !pad().isMediaLoading() && processor().getMediaSource() != nullptr;
            },
            30000));
        if (!blocksWhileLoading)
            for (int i = 0; i < 4; ++i)
                realtime::AudioToMessageRelay::deliverPending();
        // The media plays silence at first until its buffering thread has read ahead (slow when the
        // machine is busy).
        device.rendered.clear();
        float peak = 0.0f;
        bool shown = false;
        EXPECT_TRUE(pumpUntil(
            [&] {
                const size_t from = device.rendered.empty() ? 0 : device.rendered[0].size();
                render(1);
                for (const auto& channel : device.rendered)
                    for (size_t i = from; i < channel.size(); ++i)
                        peak = std::max(peak, std::abs(channel[i]));
                shown = shown || row.getPreviewPosition() > 0.0;
                return shown && peak > 0.01f;
            },
            30000))
            << "position shown " << shown << ", peak " << peak;
        // Two seconds of media played as a one-shot: the row shows Play again at its end.
        EXPECT_TRUE(pumpUntil(
            [&] {
                render(1);
                return !row.showsStopImage();
            },
            30000));
        EXPECT_FALSE(pad().isPreviewPlaying());
        rows.clear();
        closeSession();
    }
}
} // namespace
} // namespace tarvelion_engine
