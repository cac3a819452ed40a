#include "control/ControlCenter.h"
#include "control/StateChangeListener.h"
#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"
#include "engine/session/SessionLibraryEngine.h"
#include "engine/tests/GraphTestSupport.h"
#include "engine/tests/OfflineAudioDevice.h"
#include "samples/Collection.h"
#include "samples/tests/SamplesTestSupport.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace tarvelion_engine
{
namespace
{
using control::ControlAction;
using control::ControlAddress;
using control::ControlCommand;
using control::ControlValue;

/** A drum kit with no pads: the sequencer of the move test only has to keep its owner. */
struct PadMediaDrumKit final : Sequencer::DrumKit
{
    bool hasDrumPad(int) const override { return false; }
    bool isGatePad(int) const override { return false; }
    void triggerFromSequence(bool, int) override {}
    bool getOverdub() const override { return false; }
    double getPackDrumQuantize() const override { return 0.0; }
    void continueLoadedLoop() override {}
};
struct PadMediaNoOwner final : Sequencer::SequenceOwner
{
    void sequenceStateLeft() override {}
    void sequenceWritten(const juce::String&) override {}
    void sequenceFinished(const juce::String&) override {}
};
struct PadMediaSequencer
{
    PadMediaNoOwner nobody;
    PadMediaDrumKit kit;
    Sequencer sequencer { nobody, kit };
};

/** Every MediaLoading value a pad's address received, in order. */
class PadLoadingLog final : public control::StateChangeListener
{
public:
    void stateChanged(const control::ControlCenter*, const control::ControlState& state) override
    {
        if (state.address.getControl() != Pad::mediaLoadingId || state.address.getFamily() == 5)
            return;
        const std::lock_guard<std::mutex> guard(lock);
        seen.emplace_back((int) state.address.getFamily(), (int) state.address.getDevice(), state.value.getLogic());
    }
    std::vector<bool> of(int family, int device)
    {
        const std::lock_guard<std::mutex> guard(lock);
        std::vector<bool> values;
        for (const auto& [f, d, v] : seen)
            if (f == family && d == device)
                values.push_back(v);
        return values;
    }

private:
    std::mutex lock;
    std::vector<std::tuple<int, int, bool>> seen;
};

/** A session whose graph an offline device runs, its pads posting to the test's centre, the library
    engine registered, and a pack with a main and a drumming grid inserted into the library as the
    loaded one. */
struct MediaRig
{
    MediaRig() : features(graph_test::graphFeatures(false, true)), centreInstalled(centre), device(44100.0, 512)
    {
        LibraryEngine::set(&engine);
        centre.addStateChangeListener(loading);
        session = std::make_unique<Session>(nullptr, false, &centre);
        session->getDriver().setProcessor(&session->getAudioProcessor());
        device.start(&session->getDriver());
        centre.setFirstCommandTarget(session.get());
        centre.finishStartUpRegistration();
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !centre.isRegistering(); }, 30000));
        insertPack();
    }
    ~MediaRig()
    {
        device.stop();
        centre.setFirstCommandTarget(nullptr);
        session->getDriver().setProcessor(nullptr);
        session.reset();
        // The next session of the run reloads no pack of this test's (its files go with the test).
        if (auto* db = samples::Collection::getInstance().getDatabase())
            db->executeAll(juce::StringArray { "UPDATE DBInfo SET lastLoadedPackId = -1" });
        centre.removeStateChangeListener(loading);
        LibraryEngine::set(nullptr);
        AsyncReaderFactory::deleteInstance();
    }

    samples::Database& database() { return *samples::Collection::getInstance().getDatabase(); }

    /** A new 10 x 10 pack, loaded, as NewSamplePack makes it. */
    void insertPack()
    {
        const auto name = "pad tests " + juce::Uuid().toString();
        ASSERT_GT(session->createSamplePack("{\"name\":\"" + name + "\",\"columnCount\":10,\"rowCount\":10}"), 0);
        gridId = session->getGridId();
        drumGridId = session->getDrumGridId();
        ASSERT_GT(gridId, 0);
        ASSERT_GT(drumGridId, 0);
    }

    /** A stereo sine of that many seconds, made by sox. */
    juce::File makeLoop(const juce::String& name, int seconds)
    {
        return samples::test::makeSineLoop(folder.getChildFile(name), seconds);
    }

    /** A sampleTracks row for the file, as an import would leave it. */
    std::int64_t insertTrack(const juce::File& file, double seconds, int mediaType = 1)
    {
        return samples::test::insertLoopTrack(database(), file, seconds, mediaType);
    }

    /** Renders and runs messages until the condition holds (or 20 s passed). */
    bool runUntil(const std::function<bool()>& done) { return device.renderUntil(done, 20000, 2); }
    void run(int ms)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        runUntil([end] { return juce::Time::getMillisecondCounter() > end; });
    }
    bool loaded(Pad& pad)
    {
        return runUntil([&] {
            return !pad.isMediaLoading() && pad.getAudioProcessor()->getMediaSource() != nullptr
                   && pad.getSamplePad() != nullptr;
        });
    }
    Pad& pad(int column, int row) { return *session->getGridPad(0, column, row); }

    bool perform(Pad& target, Pad::ControlId id, const ControlAction& action, control::CommandOrigin origin)
    {
        juce::uint8 family = 0, device = 0;
        juce::String name;
        target.getFamily(family, device, name);
        ControlCommand command(ControlAddress(family, device, 0, id), action);
        command.origin = origin;
        return centre.performCommand(command, modifiers);
    }

    struct CentreInstall
    {
        explicit CentreInstall(control::ControlCenter& c) { control::ControlCenter::setProgramControlCenter(&c); }
        ~CentreInstall() { control::ControlCenter::setProgramControlCenter(nullptr); }
    };

    graph_test::ScopedFeatures features;
    samples::test::ScratchFolder folder;
    control::ControlCenter centre;
    CentreInstall centreInstalled;
    SessionLibraryEngine engine;
    PadLoadingLog loading;
    std::unique_ptr<Session> session;
    test::OfflineAudioDevice device;
    const control::Modifiers modifiers;
    std::int64_t gridId = -1, drumGridId = -1;
};

TEST(PadMedia, AMediaPathIsImportedIntoItsCellWithThePlayModeItsLengthGives)
{
    MediaRig rig;
    struct Case
    {
        int grid, column, row, seconds, playMode;
    };
    // Long media play once; shorter ones loop on the main grid and retrigger on the drumming grid.
    for (const auto& c : { Case { 0, 0, 0, 2, 0 }, Case { 0, 1, 0, 50, 1 }, Case { 1, 0, 0, 40, 3 } })
    {
        auto& pad = *rig.session->getGridPad(c.grid, c.column, c.row);
        const auto file = rig.makeLoop("loop" + juce::String(c.seconds) + ".wav", c.seconds);
        pad.setMediaPath(file.getFullPathName());
        ASSERT_TRUE(rig.loaded(pad)) << c.seconds;
        EXPECT_EQ(pad.getMediaPath(), file.getFullPathName());
        EXPECT_EQ(pad.getSamplePad()->getPlayModeId(), c.playMode) << c.seconds;
        EXPECT_EQ(pad.getSamplePad()->getSampleGridId(), c.grid == 0 ? rig.gridId : rig.drumGridId);
        EXPECT_EQ(pad.getSamplePad()->getColumnNo(), c.column);
        EXPECT_EQ(pad.getPlayModeId(), c.playMode);
        juce::uint8 family = 0, device = 0;
        juce::String name;
        pad.getFamily(family, device, name);
        ASSERT_TRUE(rig.runUntil([&] { return rig.loading.of(family, device).size() >= 2; }));
        EXPECT_EQ(rig.loading.of(family, device), (std::vector<bool> { true, false }));
    }
    EXPECT_EQ(rig.pad(0, 0).getStringOutput(Pad::mediaDurationId), "0:02");
    EXPECT_EQ(rig.pad(1, 0).getStringOutput(Pad::mediaDurationId), "0:50");
}

TEST(PadMedia, UnloadingRemovesOrKeepsTheCellRowAndDuplicateCopiesIt)
{
    MediaRig rig;
    const auto file = rig.makeLoop("loop.wav", 2);
    const auto track = rig.insertTrack(file, 2.0);
    auto& source = rig.pad(1, 2); // C2L3
    source.setMediaId("sampleTracks:" + juce::String(track));
    ASSERT_TRUE(rig.loaded(source));
    const auto sourceRow = source.getSamplePad()->getId();

    // The cell itself names no other cell: nothing happens.
    source.setMediaId("duplicate:C2L3");
    EXPECT_EQ(source.getSamplePad()->getId(), sourceRow);

    auto& copy = rig.pad(0, 0);
    copy.setMediaId("duplicate:C2L3");
    ASSERT_TRUE(rig.loaded(copy));
    EXPECT_NE(copy.getSamplePad()->getId(), sourceRow);
    EXPECT_EQ(copy.getSamplePad()->getSampleTrackId(), track);
    EXPECT_EQ(copy.getSamplePad()->getColumnNo(), 0);
    EXPECT_EQ(copy.getSamplePad()->getRowNo(), 0);
    EXPECT_EQ(copy.getMediaPath(), file.getFullPathName());
    EXPECT_EQ(rig.database().getPadsOfGrid(rig.gridId).size(), 2);

    // Unloading without removing keeps the row; re-adopting it and unloading by an empty id
    // deletes it (the track stays).
    const auto copyRow = copy.getSamplePad()->getId();
    copy.unloadKeepingCell();
    EXPECT_EQ(copy.getSamplePad(), nullptr);
    EXPECT_EQ(copy.getMediaPath(), "");
    EXPECT_NE(rig.database().getSamplePad(copyRow), nullptr);
    copy.setMediaId("samplePads:" + juce::String(copyRow));
    ASSERT_TRUE(rig.loaded(copy));
    copy.setMediaId("");
    EXPECT_EQ(rig.database().getSamplePad(copyRow), nullptr);
    EXPECT_NE(rig.database().getSampleTrack(track), nullptr);
    EXPECT_EQ(copy.getStringOutput(Pad::mediaIdId), "");
    EXPECT_EQ(copy.getPadState(), 0);
}

TEST(PadMedia, AMoveExchangesTwoLoadedCellsAndTheLibraryKeepsThemUnique)
{
    juce::File libraryFile;
    std::int64_t gridId = -1, trackA = -1, trackB = -1;
    PadMediaSequencer drums; // outlives the graph that advances it
    auto& sequencer = drums.sequencer;
    {
        MediaRig rig;
        const auto fileA = rig.makeLoop("a.wav", 2), fileB = rig.makeLoop("b.wav", 3);
        trackA = rig.insertTrack(fileA, 2.0);
        trackB = rig.insertTrack(fileB, 3.0);
        auto& first = rig.pad(0, 0);
        auto& second = rig.pad(0, 1);
        first.setMediaId("sampleTracks:" + juce::String(trackA));
        second.setMediaId("sampleTracks:" + juce::String(trackB));
        ASSERT_TRUE(rig.loaded(first));
        ASSERT_TRUE(rig.loaded(second));
        first.setRepeatFrequency(6);
        auto* processorA = first.getAudioProcessor();
        processorA->setSequencer(&sequencer);
        sequencer.setOwner(&first);

        // A library id and a move are open to remote clients.
        EXPECT_TRUE(rig.perform(first, Pad::mediaIdId,
                                ControlAction(ControlAction::setStringKind, ControlValue::string("move:C1L2")),
                                control::CommandOrigin::remoteClient));
        EXPECT_EQ(first.getMediaPath(), fileB.getFullPathName());
        EXPECT_EQ(second.getMediaPath(), fileA.getFullPathName());
        EXPECT_EQ(second.getAudioProcessor(), processorA);
        EXPECT_EQ(second.getRepeatFrequency(), 6);
        // The sequencer went with the content: its reports reach the pad that holds it now.
        EXPECT_EQ(sequencer.getOwner(), &second);
        EXPECT_EQ(first.getSamplePad()->getSampleTrackId(), trackB);
        EXPECT_EQ(first.getSamplePad()->getRowNo(), 0);
        EXPECT_EQ(second.getSamplePad()->getRowNo(), 1);
        // Each cell keeps its addresses: the pad at (0, 1) is still the one of family 6, device 2.
        EXPECT_EQ(rig.session->getGridPad(0, 0, 1), &second);
        gridId = rig.gridId;
        libraryFile = rig.database().getFile();
    }
    // The library file is read by another program once the session and the library let go of it.
    samples::Collection::getInstance().closeDatabase();
    const auto rows = samples::test::runSqlite(
        libraryFile, "SELECT sampleTrackId, columnNo, rowNo FROM samplePads WHERE sampleGridId = "
                         + juce::String(gridId) + " ORDER BY rowNo;");
    EXPECT_EQ(rows, juce::String(trackB) + "|0|0\n" + juce::String(trackA) + "|0|1");
}

TEST(PadMedia, TheCellRowKeepsOverridesOfTheTrackUntilTheyAreFlattenedIntoIt)
{
    MediaRig rig;
    const auto file = rig.makeLoop("beats.wav", 2);
    // No tempo and four beats: the new row repeats every beat (index 7).
    const auto track =
        rig.database().insertOrFail(samples::SampleTrack::tableName, samples::test::namedValues({
                                                                         { "name", "beats" },
                                                                         { "filePath", file.getFullPathName() },
                                                                         { "duration", 2.0 },
                                                                         { "beats", 4 },
                                                                         { "bpm", 0.0 },
                                                                         { "mediaTypeId", 1 },
                                                                         { "typeId", 1 },
                                                                         { "sampleSourceId", 3 },
                                                                     }));
    auto& pad = rig.pad(0, 0);
    pad.setMediaId("sampleTracks:" + juce::String(track));
    ASSERT_TRUE(rig.loaded(pad));
    auto* cell = pad.getSamplePad();
    EXPECT_FLOAT_EQ(cell->getRepeat(), 0.7f);
    EXPECT_EQ(pad.getRepeatFrequency(), 7);

    // The track's own sustain (1) is no override; another value is, on the cell only.
    EXPECT_FALSE(pad.storeSustain(false, 1.0));
    EXPECT_EQ(cell->getSustain(), -1.0);
    pad.setSustainControl(0.4);
    EXPECT_DOUBLE_EQ(cell->getSustain(), 0.4);
    EXPECT_DOUBLE_EQ(pad.getSampleTrack()->getSustain(), 1.0);
    EXPECT_NEAR(pad.getStoredSustain(false), 0.4, 1e-9);

    pad.flattenAdsrIntoTrack();
    EXPECT_NEAR(pad.getSampleTrack()->getSustain(), 0.4, 1e-6);
    for (const double v : { cell->getStart(), cell->getEnd(), cell->getAttack(), cell->getDecay(), cell->getSustain(),
                            cell->getRelease() })
        EXPECT_EQ(v, -1.0);

    // Names and keys from outside are stored as they are, never read as SQL.
    const juce::String name = "x'); DROP TABLE samplePads; --", key = "F#m' OR '1'='1";
    pad.setMediaName(name);
    pad.setMediaKey(key);
    pad.getSampleTrack()->saveNow();
    EXPECT_EQ(rig.database().getSampleTrack(track)->getValues()["name"].toString(), name);
    EXPECT_EQ(pad.getStringOutput(Pad::mediaNameId), name);
    EXPECT_EQ(pad.getStringOutput(Pad::mediaKeyId), key);
    EXPECT_NE(rig.database().getSamplePad(cell->getId()), nullptr);

    // The track leaving the library takes the pad's content and its cell with it.
    const auto cellId = cell->getId();
    juce::NamedValueSet byId;
    byId.set("id", (juce::int64) track);
    ASSERT_TRUE(rig.database().deleteRows(samples::SampleTrack::tableName, byId));
    ASSERT_TRUE(rig.runUntil([&] { return pad.getSampleTrack() == nullptr; }));
    EXPECT_EQ(pad.getSamplePad(), nullptr);
    EXPECT_EQ(pad.getMediaPath(), "");
    EXPECT_EQ(rig.database().getSamplePad(cellId), nullptr);
}

/** A folder first on PATH whose xdg-open writes its arguments, one a line, to a log. */
struct XdgOpenStub
{
    explicit XdgOpenStub(const juce::File& folder)
        : bin(folder.getChildFile("bin")), log(folder.getChildFile("xdg.log"))
    {
        bin.createDirectory();
        const auto script = bin.getChildFile("xdg-open");
        script.replaceWithText(juce::String("#!/bin/sh\n{ printf '%s\\n' \"$@\"; echo '") + endLine + "'; } >> '"
                                   + log.getFullPathName() + "'\n",
                               false, false, "\n");
        script.setExecutePermission(true);
        previous = juce::SystemStats::getEnvironmentVariable("PATH", {});
        ::setenv("PATH", (bin.getFullPathName() + ":" + previous).toRawUTF8(), 1);
    }
    ~XdgOpenStub() { ::setenv("PATH", previous.toRawUTF8(), 1); }

    /** The lines logged, once the stub (which runs detached) has ended its run: it ends each with
        endLine, which the list leaves out. */
    juce::StringArray lines() const
    {
        tarvelion::test::pumpUntil([this] { return log.loadFileAsString().endsWith(juce::String(endLine) + "\n"); },
                                   10000);
        juce::StringArray result;
        result.addLines(log.loadFileAsString());
        result.removeString(endLine);
        result.removeEmptyStrings();
        return result;
    }

    static constexpr const char* endLine = "-- end of the run --";
    juce::File bin, log;
    juce::String previous;
};

TEST(PadMedia, FilesAndProcessesAreReachedOnlyInTheirSafeForms)
{
    MediaRig rig;
    auto& pad = rig.pad(0, 0);
    const auto file = rig.makeLoop("remote.wav", 2);
    const auto path = ControlAction(ControlAction::setStringKind, ControlValue::string(file.getFullPathName()));
    const auto fileId =
        ControlAction(ControlAction::setStringKind, ControlValue::string("filesystem:" + file.getFullPathName()));
    for (const auto origin : { control::CommandOrigin::remoteClient, control::CommandOrigin::midiController,
                               control::CommandOrigin::keyboard, control::CommandOrigin::unspecified })
    {
        EXPECT_FALSE(rig.perform(pad, Pad::mediaPathId, path, origin));
        EXPECT_FALSE(rig.perform(pad, Pad::mediaIdId, fileId, origin));
    }
    rig.run(500); // what an import would have placed by now
    EXPECT_EQ(pad.getMediaPath(), "");
    juce::NamedValueSet byPath;
    byPath.set("filePath", file.getFullPathName());
    EXPECT_EQ(rig.database().selectId(samples::SampleTrack::tableName, byPath), -1);

    // From the user interface the same command imports the file.
    EXPECT_TRUE(rig.perform(pad, Pad::mediaPathId, path, control::CommandOrigin::userInterface));
    ASSERT_TRUE(rig.loaded(pad));
    // A media id names only the two tables a pad attaches: any other table is not looked up.
    const auto* track = pad.getSampleTrack();
    pad.setMediaId("sampleGrids:" + juce::String(rig.gridId));
    EXPECT_EQ(pad.getSampleTrack(), track);
    EXPECT_EQ(pad.getMediaPath(), file.getFullPathName());

    // A generator whose file is an executable (its name a shell command) is not started.
    const XdgOpenStub stub(rig.folder.get());
    // Run as a program it leaves a marker beside itself; read by a shell, one in the working folder.
    const auto marker = rig.folder.getChildFile("marker");
    const auto shellMarker = juce::File::getCurrentWorkingDirectory().getChildFile("marker");
    const auto tool = rig.folder.getChildFile("$(touch marker).sh");
    tool.replaceWithText("#!/bin/sh\ntouch '" + marker.getFullPathName() + "'\n", false, false, "\n");
    tool.setExecutePermission(true);
    {
        // The tool does leave its marker when it is run.
        juce::ChildProcess run;
        ASSERT_TRUE(run.start(juce::StringArray { tool.getFullPathName() }));
        run.waitForProcessToFinish(5000);
        ASSERT_TRUE(marker.existsAsFile());
        marker.deleteFile();
    }
    auto& generator = rig.pad(2, 0);
    generator.setMediaId("sampleTracks:" + juce::String(rig.insertTrack(tool, 4.0, 5)));
    rig.runUntil([&] { return !generator.isMediaLoading(); });
    ASSERT_NE(generator.getSampleTrack(), nullptr);
    EXPECT_FALSE(
        rig.perform(generator, Pad::editMediaId, ControlAction::triggerAction, control::CommandOrigin::remoteClient));
    EXPECT_TRUE(
        rig.perform(generator, Pad::editMediaId, ControlAction::triggerAction, control::CommandOrigin::userInterface));
    juce::Thread::sleep(300);
    EXPECT_FALSE(marker.exists());
    EXPECT_FALSE(shellMarker.exists());
    EXPECT_FALSE(stub.log.exists());

    // A document is handed to xdg-open as one argument; revealing hands it the folder.
    const auto scene = rig.folder.getChildFile("scene; echo x.glsl");
    scene.replaceWithText("void main() {}\n");
    auto& document = rig.pad(3, 0);
    document.setMediaId("sampleTracks:" + juce::String(rig.insertTrack(scene, 4.0, 5)));
    rig.runUntil([&] { return !document.isMediaLoading(); });
    EXPECT_TRUE(
        rig.perform(document, Pad::editMediaId, ControlAction::triggerAction, control::CommandOrigin::userInterface));
    EXPECT_EQ(stub.lines(), juce::StringArray { scene.getFullPathName() });
    stub.log.deleteFile();
    EXPECT_TRUE(rig.perform(pad, Pad::revealMediaPathId, ControlAction::triggerAction, control::CommandOrigin::script));
    EXPECT_EQ(stub.lines(), juce::StringArray { file.getParentDirectory().getFullPathName() });
}
} // namespace
} // namespace tarvelion_engine
