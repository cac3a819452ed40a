/*
 * Drives pads through takes, overdub settings, copies and sequences the way a control surface
 * would, then checks the outcome at several levels. A test sends a command to the control centre,
 * renders blocks on an offline device until the pad reaches the awaited state, and compares what
 * the pad's controls posted with the session's and the pad's own state. Audio takes and loops are
 * real wave files, made or measured with sox tools. Most tests then close the session and read the
 * library file with sqlite, so a row counts once it has reached the disk. Session, device, control
 * centre and posted states are shared through the fixture, and a session must be opened before a
 * pad can be fetched.
 */
#include "control/ControlCenter.h"
#include "control/tests/ControlTestSupport.h"
#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"
#include "engine/tests/GraphTestSupport.h"
#include "engine/tests/SessionControlsTestSupport.h"
#include "media/recorder/Recorder.h"
#include "samples/Collection.h"
#include "samples/tests/SamplesTestSupport.h"
#include "settings/ProgramServices.h"
#include "settings/TarvelionSettingsProvider.h"
#include "tests/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarvelion_engine
{
namespace
{
using control::ControlAction;
using control::ControlAddress;
using control::ControlValue;

// The recorder every session's recorder controls make is ended first at the end of the run, while
// the run-wide framework initialiser still holds the message manager: added when the run starts,
// after every step the test support libraries added as they were loaded, whatever their link order.
[[maybe_unused]] const bool padRecordingEndsRecorderFirst = tarvelion::test::atStartOfRun(
    [] { tarvelion::test::atEndOfRun(tarvelion::test::EndStage::objects, [] { qorv::Recorder::deleteInstance(); }); });

// At 120 BPM a beat is 24000 frames, or 93.75 blocks of 256, so a single beat does not end on a
// block edge, while four beats (96000 frames) fill exactly 375 blocks.
constexpr double padRecordingRate = 48000.0;
constexpr int padRecordingBlock = 256;

/** What a command-line tool prints; a failed run fails the test. */
juce::String padRecordingTool(const juce::StringArray& args)
{
    juce::ChildProcess process;
    EXPECT_TRUE(process.start(args)) << args.joinIntoString(" ");
    // Read before waiting: the read lasts until the tool closes its output, so a tool that prints
    // a lot cannot stall on a full pipe while the test waits for its exit.
    const auto out = process.readAllProcessOutput();
    EXPECT_TRUE(process.waitForProcessToFinish(30000));
    EXPECT_EQ(process.getExitCode(), 0u) << args.joinIntoString(" ") << ": " << out;
    return out.trim();
}

/** A drum kit with no pads, for a sequencer that only keeps its replay quantise. */
struct PadRecordingDrumKit final : Sequencer::DrumKit
{
    bool hasDrumPad(int) const override { return false; }
    bool isGatePad(int) const override { return false; }
    void triggerFromSequence(bool, int) override {}
    bool getOverdub() const override { return false; }
    // A constant, so the replay quantise of 0.25 that a later test expects after changing the
    // pack's value cannot have come from this kit.
    double getPackDrumQuantize() const override { return 0.125; }
    void continueLoadedLoop() override {}
};

/** A session on a library of the test's own (in its documents folder, with the drumming grid),
    its graph run block by block by an offline device, a 10 x 10 pack loaded, and what the pads
    publish recorded. */
class PadRecordingTest : public session_test::RenderedSessionTest
{
protected:
    PadRecordingTest() : RenderedSessionTest(padRecordingRate, padRecordingBlock) {}

    // The order matters: the session goes first, while the recorder its controls use still exists.
    // Then alerts a test left open are cancelled, and the pump lets their closing messages run
    // before the base class takes its own parts down. Several tests have closed the session
    // themselves, so the first call may find none open.
    void TearDown() override
    {
        closeSession();
        qorv::Recorder::deleteInstance();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        control::test::pump(50);
        RenderedSessionTest::TearDown();
    }

    // Fixes the tempo at 120 BPM, on which the beat, frame and duration figures of the tests rest
    // (a beat is half a second). With newPack false no pack is made, which lets a test look at
    // what the library brings back by itself.
    Session& openSession(bool newPack = true)
    {
        auto& s = RenderedSessionTest::openSession();
        s.getBeatClock().setBpm(120.0, false);
        if (newPack)
            EXPECT_GT(s.createSamplePack("{\"name\":\"recording\",\"columnCount\":10,\"rowCount\":10}"), 0);
        s.stopGridAnimation(); // the pads take their cells' settings again at its end
        return s;
    }

    // Grid 0 is the main grid, grid 1 the drumming grid. The result is dereferenced unchecked, so
    // the cell must exist in the open session, and the reference ends with that session.
    Pad& pad(int grid, int column, int row) { return *session->getGridPad(grid, column, row); }

    /** Renders one block and delivers what it left for the message thread. */
    void renderBlock() { device.renderWithMessages(1, 1); }
    /** Renders until the condition holds; false after maxBlocks. */
    bool renderUntil(const std::function<bool()>& done, int maxBlocks = 4000)
    {
        // The condition is tested before each block, so one that already holds renders nothing,
        // and once more after the last block. A condition that is constantly false turns this into
        // "render exactly maxBlocks blocks". The default of 4000 blocks is about 21 seconds of
        // audio.
        for (int i = 0; i < maxBlocks; ++i)
        {
            if (done())
                return true;
            renderBlock();
        }
        return done();
    }

    // The family and device codes come from the pad itself, so the same control id on two pads
    // gives two addresses, by which posted() tells their values apart.
    static ControlAddress address(Pad& p, juce::uint16 id)
    {
        juce::uint8 family = 0, device = 0;
        juce::String name;
        p.getFamily(family, device, name);
        return ControlAddress(family, device, 0, id);
    }
    // True means that the centre handled the command, not that anything changed: sending a pad
    // without media to the drumming grid also returns true.
    bool perform(Pad& p, juce::uint16 id, ControlAction::KindCode kind, const ControlValue& value)
    {
        return centre.performCommand(control::ControlCommand(address(p, id), ControlAction(kind, value)),
                                     control::Modifiers());
    }
    /** The values the pad's control posted since the last mark, oldest first, once the centre
        delivered what was posted so far. */
    std::vector<ControlValue> posted(Pad& p, juce::uint16 id)
    {
        deliverPosted();
        std::vector<ControlValue> values;
        const auto received = states.get();
        // The mark is an index into the list of received states, so it stays meaningful as long as
        // that list only grows within a test.
        for (size_t i = mark; i < received.size(); ++i)
            if (received[i].state.address == address(p, id))
                values.push_back(received[i].state.value);
        return values;
    }
    // Does not call deliverPosted() first, so a value still waiting to be delivered lands after
    // the mark and shows up in the next posted().
    void markStates() { mark = states.size(); }

    /** A 4-beat stereo loop at 120 BPM made by sox, filed as a track of that many beats and loaded. */
    std::int64_t loadLoop(Pad& p, int beats)
    {
        // The name carries the beat count, so loops of different lengths get files of their own,
        // and a second request for the same length reuses the file already made.
        const auto file = scratch.getChildFile("loop" + juce::String(beats) + ".wav");
        if (!file.existsAsFile())
            padRecordingTool({ "sox", "-n", "-r", "48000", "-c", "2", file.getFullPathName(), "synth",
                               juce::String(beats * 0.5), "sine", "440" });
        // The row is written straight into the library, without the pad, so that the pad can then
        // load it by id as it would any filed track.
        const auto id =
            database().insertOrFail(samples::SampleTrack::tableName, samples::test::namedValues({
                                                                         { "name", file.getFileNameWithoutExtension() },
                                                                         { "filePath", file.getFullPathName() },
                                                                         { "duration", beats * 0.5 },
                                                                         { "bpm", 120.0 },
                                                                         { "beats", beats },
                                                                         { "typeId", 1 },
                                                                         { "sampleSourceId", 3 },
                                                                     }));
        EXPECT_GT(id, 0);
        p.setMediaId("sampleTracks:" + juce::String(id));
        // Loading goes on while blocks are rendered and messages delivered. Not loading does not
        // prove that anything arrived, so the media source and the cell's row are awaited as well.
        EXPECT_TRUE(renderUntil([&] {
            return !p.isMediaLoading() && p.getAudioProcessor()->getMediaSource() != nullptr
                   && p.getSamplePad() != nullptr;
        }));
        return id;
    }

    /** Whether an alert window with that title is on screen. */
    static bool alertShown(const juce::String& title)
    {
        // The title is matched against the window's name, and a window that exists but is hidden
        // does not count.
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* window = juce::TopLevelWindow::getTopLevelWindow(i);
                window != nullptr && window->getName() == title && window->isVisible())
                return true;
        return false;
    }

    // The first flag leaves the session's effects out of the graph, the second puts the drumming
    // grid in. As a member of the fixture it is set before a test opens its session and lasts
    // until after TearDown has closed it.
    graph_test::ScopedFeatures drumming { graph_test::graphFeatures(false, true) };
    size_t mark = 0;
};

// Follows one audio take from request to library row: the wait for the boundary, the countdown,
// the recording, its end by itself, the wave file and the filed track.
TEST_F(PadRecordingTest, AnAudioTakeCountsDownToItsBoundaryAndBecomesAUserTrackOfThePad)
{
    auto& s = openSession();
    auto& p = pad(0, 1, 2);
    s.setFocusedPad(0, &p);
    auto& clock = s.getBeatClock();
    ASSERT_TRUE(perform(p, Pad::overdubId, ControlAction::setLogicKind, ControlValue::logic(false)));
    ASSERT_TRUE(perform(p, Pad::recordLengthId, ControlAction::setIntegerKind, ControlValue::integer(7)));
    ASSERT_EQ(s.getRecordLength(), 4);
    p.setQuantizeValue(4.0);

    // The clock runs (the metronome keeps it going) at beat 30 of its cycle: the take waits for
    // beat 32, counting 3, then 2.
    s.setMetronomeOn(true);
    s.startClockIfStopped();
    ASSERT_TRUE(renderUntil([&] { return clock.isRunning(); }));
    renderUntil([] { return false; }, 10);
    // Two beats before the boundary: with a division of 4 the next multiple after 30 is 32, and
    // with the division of 8 set later it is 32 too, so both requests must end at the same beat.
    clock.setPositionBeats(30.0);
    renderBlock();
    // Marked after a rendered block, so that values posted by the setup above stay out of the
    // exact sequences compared below.
    markStates();
    ASSERT_TRUE(perform(p, Pad::recordId, ControlAction::setLogicKind, ControlValue::logic(true)));
    EXPECT_TRUE(p.isWaitingToRecord());
    // A new division while it waits moves the wait to its boundary (beat 32 again).
    renderBlock();
    ASSERT_TRUE(perform(p, Pad::quantizeValueId, ControlAction::setRealKind, ControlValue::real(8.0)));
    EXPECT_TRUE(p.isWaitingToRecord());
    auto* processor = p.getAudioProcessor();
    ASSERT_TRUE(renderUntil([&] { return processor->isRecording(); }, 1000));
    const double startBeat = clock.getBeatInCycle();
    // Brought forward by the pack's drum quantise (an eighth of a beat), within the block it fell in.
    const double early = 0.125, block = padRecordingBlock / padRecordingRate * 2.0;
    // A block lasts 256 / 48000 s, which is about 0.0107 beats at 120 BPM. The start must
    // therefore lie between about 31.864 and 32.011.
    EXPECT_GT(startBeat, 32.0 - early - block);
    EXPECT_LT(startBeat, 32.0 + block);
    EXPECT_EQ(
        posted(p, Pad::recordBeatCountDownId),
        (std::vector<ControlValue> { ControlValue::integer(3), ControlValue::integer(2), ControlValue::integer(-1) }));
    // Compared as a whole list: the change of division during the wait must not post a second
    // true, and the wait must be cleared once when the take starts.
    EXPECT_EQ(posted(p, Pad::recordWaitId),
              (std::vector<ControlValue> { ControlValue::logic(true), ControlValue::logic(false) }));
    // The processor is already recording here, while the pad's own state may follow a few blocks
    // later, hence the short allowance.
    ASSERT_TRUE(renderUntil([&] { return p.isRecordActive(); }, 10));

    // One pass without overdub: the take ends by itself, is written and filed.
    ASSERT_TRUE(renderUntil([&] { return !p.isRecordActive(); }, 2000));
    ASSERT_NE(p.getSampleTrack(), nullptr);
    const auto take = juce::File(p.getMediaPath());
    EXPECT_EQ(take.getParentDirectory(), Pad::getRecordingsFolder());
    EXPECT_EQ(take.getParentDirectory(), scratch.getChildFile("Samples/_recordings"));
    EXPECT_TRUE(take.getFileName().startsWith("Record")) << take.getFileName();
    EXPECT_EQ(take.getFileExtension(), ".wav");
    EXPECT_EQ(padRecordingTool({ "soxi", "-s", take.getFullPathName() }).getIntValue(), 96000); // 4 beats, 120 BPM
    // The take ended without a command, so the pad itself has to post the record control's return
    // to off.
    const auto record = posted(p, Pad::recordId);
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record.back(), ControlValue::logic(false));
    // The cell must point at the new track; otherwise the pad would play the take now but lose it
    // when the pack is loaded again.
    EXPECT_EQ(p.getSamplePad()->getSampleTrackId(), p.getSampleTrack()->getId());

    closeSession();
    // Four beats at 120 BPM give the duration of 2.0 seconds, and the path is the file measured
    // above.
    EXPECT_EQ(samples::test::runSqlite(libraryFile(), "select name,typeId,isUser,sampleSourceId,mediaTypeId,beats,bpm,"
                                                      "duration,filePath from sampleTracks"),
              "Record|1|1|6|1|4|120.0|2.0|" + take.getFullPathName());
}

TEST_F(PadRecordingTest, ARequestWhileTheClockStandsStartsAtOnceAndNamesStayUnique)
{
    auto& s = openSession();
    auto& p = pad(0, 0, 0);
    s.setFocusedPad(0, &p);
    ASSERT_TRUE(perform(p, Pad::overdubId, ControlAction::setLogicKind, ControlValue::logic(false)));
    ASSERT_TRUE(perform(p, Pad::recordLengthId, ControlAction::setIntegerKind, ControlValue::integer(5)));
    p.setQuantizeValue(4.0);
    juce::StringArray takes;
    for (int take = 0; take < 2; ++take)
    {
        // The first take leaves the clock running, so it is stopped again before each request, and
        // blocks are rendered until the stop has taken effect.
        s.getBeatClock().stop();
        ASSERT_TRUE(renderUntil([&] { return !s.getBeatClock().isRunning(); }));
        ASSERT_TRUE(perform(p, Pad::recordId, ControlAction::setLogicKind, ControlValue::logic(true)));
        // Checked with no block rendered in between: with a standing clock the command itself
        // makes the take active, despite the division of 4.
        EXPECT_TRUE(p.isRecordActive()) << "no wait for a boundary";
        EXPECT_FALSE(p.isWaitingToRecord());
        ASSERT_TRUE(renderUntil([&] { return s.getBeatClock().isRunning(); }, 10)) << "the clock starts";
        // ... and keeps running: the start released the session's clock halt.
        renderUntil([] { return false; }, 8);
        EXPECT_TRUE(s.getBeatClock().isRunning()) << "take " << take;
        EXPECT_FALSE(s.isClockHalted()) << "take " << take;
        ASSERT_TRUE(renderUntil([&] { return !p.isRecordActive(); }, 2000));
        // Read once the take is filed, when the pad's media is the new recording. The two paths
        // must differ even though both takes come from the same pad.
        takes.add(p.getMediaPath());
    }
    EXPECT_NE(takes[0], takes[1]);
    closeSession();
    EXPECT_EQ(samples::test::runSqlite(libraryFile(), "select name,beats,filePath from sampleTracks order by id"),
              "Record|1|" + takes[0] + "\nRecord (1)|1|" + takes[1]);
}

// The requested index is turned into beats unless overdub is on and the pad's media supplies a
// usable length. The 8-beat loop overrides index 5 (1 beat) with 8; the 3-beat loop does not
// override, so indices 6 and 12 still give 2 and 16.
TEST_F(PadRecordingTest, RecordLengthTakesAnIndexOrTheLengthOfTheMediaBeingOverdubbed)
{
    auto& s = openSession();
    auto& empty = pad(0, 0, 0);
    auto& eight = pad(0, 1, 0);
    auto& three = pad(0, 2, 0);
    auto& four = pad(0, 3, 0);
    loadLoop(eight, 8);
    loadLoop(three, 3);
    loadLoop(four, 4);
    const struct
    {
        Pad* pad;
        bool overdub;
        int index, beats;
    } cases[] = {
        { &empty, false, 3, 1 }, { &empty, false, 7, 4 }, { &empty, false, 12, 16 }, { &empty, true, 8, 8 },
        { &eight, false, 5, 1 }, { &eight, true, 5, 8 },  { &three, true, 6, 2 },    { &three, true, 12, 16 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pad->getColumn() << " overdub " << c.overdub << " index " << c.index);
        // Set before the command, because the length is worked out from the overdub flag when the
        // index arrives.
        s.setOverdub(c.overdub);
        markStates();
        ASSERT_TRUE(
            perform(*c.pad, Pad::recordLengthId, ControlAction::setIntegerKind, ControlValue::integer(c.index)));
        EXPECT_EQ(s.getRecordLength(), c.beats);
        EXPECT_EQ(c.pad->getStringOutput(Pad::recordLengthStringId), juce::String(c.beats));
        const auto shown = posted(*c.pad, Pad::recordLengthId);
        ASSERT_FALSE(shown.empty());
        // The control answers with the index of the length in force, not the one sent: over the
        // 8-beat loop, index 5 comes back as the index for 8 beats.
        EXPECT_EQ(shown.back(), ControlValue::integer(Pad::recordLengthIndexForBeats(c.beats)));
    }

    // Switching overdub on over a 4-beat loop records 4 beats; the flag is the session's setting.
    ASSERT_TRUE(perform(four, Pad::overdubId, ControlAction::setLogicKind, ControlValue::logic(true)));
    EXPECT_TRUE(s.getOverdub());
    // The last case above left the length at 16, so the 4 can only come from the loop in this pad.
    EXPECT_EQ(s.getRecordLength(), 4);
    ASSERT_TRUE(perform(four, Pad::overdubId, ControlAction::setLogicKind, ControlValue::logic(false)));
    EXPECT_FALSE(s.getOverdub());
}

TEST_F(PadRecordingTest, OverdubIsTheStoredSettingTheSessionFollows)
{
    // Both are locals that the program services and the session reach by pointer, so the session
    // is closed and the services are reset before the test returns.
    settings::SettingsManager manager;
    TarvelionSettingsProvider provider;
    manager.addProvider(provider);
    tarvelion_program::getTestProgramServices().setSettings(&manager);
    auto& s = openSession();
    for (const bool on : { false, true })
    {
        SCOPED_TRACE(on);
        markStates();
        ASSERT_TRUE(perform(pad(0, 3, 3), Pad::overdubId, ControlAction::setLogicKind, ControlValue::logic(on)));
        // One command must reach three places: the stored setting, the session's flag and the
        // value posted back to the control.
        EXPECT_EQ(manager.getValue(settingIds::recOverdub).getBoolValue(), on);
        EXPECT_EQ(s.getOverdub(), on);
        EXPECT_EQ(posted(pad(0, 3, 3), Pad::overdubId).back(), ControlValue::logic(on));
    }
    closeSession();
    tarvelion_program::getTestProgramServices().setSettings(nullptr);
}

// Sending makes a new cell row in the drumming grid that shares the sender's track and file and
// takes over its pitch and gain, while the sender's own cell stays where it is.
TEST_F(PadRecordingTest, SendToDrumPadCopiesTheCellIntoTheDrummingGrid)
{
    auto& s = openSession();
    auto& sender = pad(0, 4, 4);
    auto& target = pad(1, 2, 3);
    // The target cell is packed into one integer, column in the upper bits and row in the lower
    // 16: column 2, row 3 is 131075.
    const int cell = (2 << 16) | 3;

    // Without media nothing is sent.
    ASSERT_TRUE(
        perform(pad(0, 5, 5), Pad::sendToDrumPadId, ControlAction::setIntegerKind, ControlValue::integer(cell)));
    // Nothing happening cannot be awaited, so a fixed 20 blocks give a mistaken copy time to
    // arrive.
    renderUntil([] { return false; }, 20);
    EXPECT_EQ(target.getSamplePad(), nullptr);

    const auto track = loadLoop(sender, 4);
    sender.setTranspose(-3);
    sender.setGain(0.25);
    ASSERT_TRUE(perform(sender, Pad::sendToDrumPadId, ControlAction::setIntegerKind, ControlValue::integer(cell)));
    ASSERT_TRUE(renderUntil([&] {
        return target.getSamplePad() != nullptr && !target.isMediaLoading()
               && target.getAudioProcessor()->getMediaSource() != nullptr;
    }));
    const auto* copy = target.getSamplePad();
    EXPECT_NE(copy->getId(), sender.getSamplePad()->getId());
    EXPECT_EQ(copy->getSampleTrackId(), track);
    EXPECT_EQ(copy->getSampleGridId(), s.getDrumGridId());
    EXPECT_EQ(copy->getColumnNo(), 2);
    EXPECT_EQ(copy->getRowNo(), 3);
    EXPECT_EQ(target.getMediaPath(), sender.getMediaPath());
    EXPECT_DOUBLE_EQ(copy->getPitch(), -3.0);
    EXPECT_DOUBLE_EQ(copy->getGain(), sender.getSamplePad()->getGain());
    // Guards the comparison above it, which would also hold if both gains had simply stayed at 1.
    EXPECT_NE(copy->getGain(), 1.0);
    EXPECT_EQ(sender.getSamplePad()->getSampleGridId(), s.getGridId()) << "the sender keeps its cell";

    // A pad with media but no library row sends nothing: the loaded target keeps its sample and row.
    auto& rowless = pad(0, 6, 6);
    // Loaded by path instead of by library id, so the pad gets a media source but no cell row,
    // which is the state this case needs.
    rowless.loadMedia(sender.getMediaPath());
    ASSERT_TRUE(renderUntil(
        [&] { return !rowless.isMediaLoading() && rowless.getAudioProcessor()->getMediaSource() != nullptr; }));
    ASSERT_EQ(rowless.getSamplePad(), nullptr);
    // Kept as values, since the pad could replace its row and the pointer copy would then no
    // longer tell the old row from a new one.
    const auto copyId = copy->getId();
    const auto targetMedia = target.getMediaPath();
    ASSERT_TRUE(perform(rowless, Pad::sendToDrumPadId, ControlAction::setIntegerKind, ControlValue::integer(cell)));
    renderUntil([] { return false; }, 20);
    ASSERT_NE(target.getSamplePad(), nullptr);
    EXPECT_EQ(target.getSamplePad()->getId(), copyId);
    EXPECT_EQ(target.getMediaPath(), targetMedia);
    EXPECT_NE(target.getAudioProcessor()->getMediaSource(), nullptr);

    // A cell outside the drumming grid finds no pad.
    ASSERT_TRUE(
        perform(sender, Pad::sendToDrumPadId, ControlAction::setIntegerKind, ControlValue::integer((40 << 16) | 3)));
    // Column 40 is outside the grid. The command is still handled, and the row of the earlier copy
    // must not be removed by it.
    EXPECT_EQ(sql("select count(*) from samplePads where id = " + juce::String(copyId)), "1");
}

// A database trigger makes the filing fail after the audio has been written. The recording must
// survive as a file, the user must see an alert, and the pad must return to its former track and
// sound.
TEST_F(PadRecordingTest, ATakeTheLibraryRefusesStaysOnDiskIsReportedAndLeavesThePadAsItWas)
{
    // The first session files a loop in a cell; sqlite3 then makes every new track row fail.
    openSession();
    auto& first = pad(0, 0, 0);
    const auto loop = loadLoop(first, 4);
    const auto loopPath = first.getMediaPath();
    closeSession();
    samples::test::runSqlite(libraryFile(), "CREATE TRIGGER refuseTracks BEFORE INSERT ON sampleTracks "
                                            "BEGIN SELECT RAISE(FAIL, 'refused'); END;");
    // Confirms that the trigger is in place; without it the take would be filed and the checks
    // below would fail for a misleading reason.
    ASSERT_EQ(samples::test::runSqlite(libraryFile(), "select count(*) from sqlite_master where name='refuseTracks'"),
              "1");

    auto& s = openSession(false); // the last pack comes back with its cell
    // Fetched anew, because the pad named first belonged to the session that was closed.
    auto& p = pad(0, 0, 0);
    ASSERT_TRUE(renderUntil([&] { return p.getSampleTrack() != nullptr && !p.isMediaLoading(); }));
    ASSERT_EQ(p.getSampleTrack()->getId(), loop);
    ASSERT_EQ(p.getMediaPath(), loopPath);
    s.setFocusedPad(0, &p);
    s.setOverdub(false);
    s.setRecordLength(1);
    markStates();
    ASSERT_TRUE(perform(p, Pad::recordId, ControlAction::setLogicKind, ControlValue::logic(true)));
    // Taken while the recording is under way: once the library has refused the take, the pad's
    // media path is the loop's again and no longer leads to the file.
    const auto takePath = p.getRecordingMetadata()["filePath"].toString();
    ASSERT_TRUE(takePath.isNotEmpty());
    ASSERT_TRUE(renderUntil([&] { return !p.isRecordActive(); }, 2000));
    // A second wait, since after the take ends the pad may still be loading its loop back.
    ASSERT_TRUE(renderUntil([&] { return !p.isMediaLoading(); }));

    const juce::File take(takePath);
    EXPECT_TRUE(take.existsAsFile());
    // A beat of 24000 frames needs 93.75 blocks; rounded up to 94 blocks of 256 this is 24064
    // frames.
    EXPECT_EQ(padRecordingTool({ "soxi", "-s", takePath }).getIntValue(), 24064); // a beat, in whole blocks
    EXPECT_TRUE(control::test::pumpUntil([] { return alertShown("Saving Failed"); }));
    ASSERT_NE(p.getSampleTrack(), nullptr);
    EXPECT_EQ(p.getSampleTrack()->getId(), loop);
    EXPECT_EQ(p.getMediaPath(), loopPath);
    // The loop is four beats of 500 ms, while the take lasts only about 501 ms, so the length
    // tells which of the two is loaded.
    EXPECT_NEAR(p.getAudioProcessor()->getLengthMs(), 2000.0, 1.0) << "the loop plays again, not the take";
    const auto record = posted(p, Pad::recordId);
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record.back(), ControlValue::logic(false));

    closeSession();
    // The loop's id alone comes back, so the refused take left no row behind.
    EXPECT_EQ(samples::test::runSqlite(libraryFile(), "select id from sampleTracks"), juce::String(loop));
}

// A value of -1 makes the pad follow the pack's drum quantise; any value set here differs from the
// pack's at that moment, so the sequencer's answer shows which source it uses.
TEST_F(PadRecordingTest, TheReplayQuantiseFollowsThePackDrumQuantiseUntilAValueIsSet)
{
    auto& s = openSession();
    auto& p = pad(0, 0, 0);
    loadLoop(p, 4);
    Sequencer::SequenceOwner& owner = p;
    PadRecordingDrumKit kit;
    // The pad is handed the address of this local, so the session has to be closed while it is
    // still in scope.
    Sequencer sequencer(owner, kit);
    p.getAudioProcessor()->setSequencer(&sequencer);

    markStates();
    ASSERT_TRUE(perform(p, Pad::replaySequenceQuantizeValueId, ControlAction::setRealKind, ControlValue::real(-1.0)));
    EXPECT_EQ(posted(p, Pad::replaySequenceQuantizeValueId).back(), ControlValue::real(-1.0));
    EXPECT_DOUBLE_EQ(sequencer.getReplayQuantize(), s.getPackDrumQuantize());

    // GLOBAL pads of the main grid take a new drum quantise.
    ASSERT_TRUE(centre.performCommand(
        control::ControlCommand(ControlAddress(Session::familyCode, Session::deviceCode, Session::drumQuantizeValueId),
                                ControlAction(ControlAction::setRealKind, ControlValue::real(0.25))),
        control::Modifiers()));
    EXPECT_DOUBLE_EQ(s.getPackDrumQuantize(), 0.25);
    // The pack's change must be passed on to the sequencer at once, with no block rendered.
    EXPECT_DOUBLE_EQ(sequencer.getReplayQuantize(), 0.25);

    // A value of its own is kept in the cell and no longer follows.
    markStates();
    ASSERT_TRUE(perform(p, Pad::replaySequenceQuantizeValueId, ControlAction::setRealKind, ControlValue::real(0.5)));
    EXPECT_EQ(posted(p, Pad::replaySequenceQuantizeValueId).back(), ControlValue::real(0.5));
    EXPECT_DOUBLE_EQ(p.getSamplePad()->getReplaySequenceQuantize(), 0.5);
    ASSERT_TRUE(centre.performCommand(
        control::ControlCommand(ControlAddress(Session::familyCode, Session::deviceCode, Session::drumQuantizeValueId),
                                ControlAction(ControlAction::setRealKind, ControlValue::real(0.0625))),
        control::Modifiers()));
    EXPECT_DOUBLE_EQ(s.getPackDrumQuantize(), 0.0625);
    // The pack has moved to 0.0625, so a pad that still followed it would no longer answer 0.5.
    EXPECT_DOUBLE_EQ(sequencer.getReplayQuantize(), 0.5);

    // A drumming pad has no sequencer: it only answers -1.
    auto& drum = pad(1, 0, 0);
    markStates();
    ASSERT_TRUE(perform(drum, Pad::replaySequenceQuantizeValueId, ControlAction::setRealKind, ControlValue::real(0.5)));
    EXPECT_EQ(posted(drum, Pad::replaySequenceQuantizeValueId).back(), ControlValue::real(-1.0));
    p.getAudioProcessor()->setSequencer(nullptr);
    // The sequencer outlives the pad, which goes with the session, so it must not keep the pad as
    // the owner it reports to.
    sequencer.setOwner(nullptr);

    // Read before closing, because the pad and its row object are gone afterwards; the id is what
    // finds the row in the file.
    const auto cellId = p.getSamplePad()->getId();
    // Writes the cell now, so that the query below reads the value just set.
    p.getSamplePad()->saveNow();
    closeSession();
    EXPECT_EQ(samples::test::runSqlite(libraryFile(), "select replaySequenceQuantize from samplePads where id="
                                                          + juce::String(cellId)),
              "0.5");
}

// Recording a pattern ends when the sequencer reports a written file. The test writes the MIDI
// file itself and makes that report, so no notes have to be played in.
TEST_F(PadRecordingTest, AWrittenPatternBecomesASequenceTrackOfThePad)
{
    auto& s = openSession();
    auto& p = pad(0, 0, 0);
    Sequencer::SequenceOwner& owner = p;
    PadRecordingDrumKit kit;
    Sequencer sequencer(owner, kit);
    p.getAudioProcessor()->setSequencer(&sequencer);
    s.setFocusedPad(0, &p);

    // "Drum Pad Recording Mode" unset: a pattern. The clock stands, so recording begins at once.
    ASSERT_TRUE(perform(p, Pad::recordDrumPadsId, ControlAction::setLogicKind, ControlValue::logic(true)));
    EXPECT_EQ(s.getRecordMode(), 0);
    EXPECT_TRUE(p.isRecordingDrumPads());
    EXPECT_TRUE(s.isMainFocusRecording());
    // The track is filed under this name, not the file's: the file is called "Pattern test", the
    // row "Pattern".
    EXPECT_EQ(p.getRecordingMetadata()["name"].toString(), "Pattern");

    // The sequencer reports the file it wrote.
    Sequencer::Sequence pattern(4.0);
    pattern.events.push_back({ 0, 0.0, true, false, 11 });
    pattern.events.push_back({ 1, 250.0, true, false, 11 });
    const auto file = Pad::getRecordingsFolder().getChildFile("Pattern test.mid");
    ASSERT_TRUE(Sequencer::writeMidiFile(file, &pattern));
    // This call stands in for the sequencer. It ends the recording and gives the pad its track
    // before returning, so the checks that follow need no rendering.
    p.sequenceWritten(file.getFullPathName());
    EXPECT_FALSE(p.isRecordingDrumPads());
    EXPECT_FALSE(s.isMainFocusRecording());
    ASSERT_NE(p.getSampleTrack(), nullptr);
    EXPECT_EQ(p.getMediaPath(), file.getFullPathName());
    p.getAudioProcessor()->setSequencer(nullptr);
    sequencer.setOwner(nullptr);
    closeSession();
    // Differs from an audio take's row in mediaTypeId, 6 instead of 1, while typeId, isUser and
    // sampleSourceId are the same.
    EXPECT_EQ(samples::test::runSqlite(libraryFile(),
                                       "select name,typeId,isUser,sampleSourceId,mediaTypeId,beats from sampleTracks"),
              "Pattern|1|1|6|6|16");
}
} // namespace
} // namespace tarvelion_engine
