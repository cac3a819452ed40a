#include "control/ControlCenter.h"
#include "control/tests/ControlTestSupport.h"
#include "engine/session/RecorderControllable.h"
#include "engine/session/Session.h"
#include "engine/tests/SessionControlsTestSupport.h"
#include "qorv/tests/QorvTestSupport.h"
#include "samples/Collection.h"
#include "samples/tests/SamplesTestSupport.h"
#include "settings/ProgramServices.h"
#include "settings/TarvelionSettingsProvider.h"

#include <gtest/gtest.h>

namespace tarvelion_engine
{
namespace
{
/** A session on a library of the test's own, its recorder controls on the test's control centre and
    the recording preferences in a settings manager of the test's. */
class RecorderControlsTest : public session_test::RenderedSessionTest
{
protected:
    void SetUp() override
    {
        RenderedSessionTest::SetUp();
        manager.addProvider(provider);
        tarvelion_program::getTestProgramServices().setSettings(&manager);
    }

    void TearDown() override
    {
        closeSession();
        qorv::Recorder::deleteInstance();
        tarvelion_program::getTestProgramServices().setSettings(nullptr);
        RenderedSessionTest::TearDown();
    }

    static control::ControlAddress address(juce::uint16 id)
    {
        return control::ControlAddress(RecorderControllable::familyCode, RecorderControllable::deviceCode, id);
    }
    bool perform(juce::uint16 id, const control::ControlValue& value)
    {
        return centre.performCommand(
            control::ControlCommand(address(id), control::ControlAction(control::ControlAction::setLogicKind, value)),
            control::Modifiers());
    }
    /** Renders blocks one at a time, delivering the recorder's notifications between them. */
    void render(int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            device.render(1);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        }
    }
    /** Whether the control posted the value since the last mark. */
    bool posted(juce::uint16 id, const control::ControlValue& value) const
    {
        for (const auto& v : postedValues(id))
            if (v == value)
                return true;
        return false;
    }
    /** Renders until the control has posted the value. */
    bool renderUntilPosted(juce::uint16 id, const control::ControlValue& value, int maxBlocks = 2000)
    {
        for (int i = 0; i < maxBlocks && !posted(id, value); ++i)
            render(1);
        return posted(id, value);
    }
    /** The values the control posted since the last mark, oldest first. */
    std::vector<control::ControlValue> postedValues(juce::uint16 id) const
    {
        std::vector<control::ControlValue> values;
        const auto received = states.get();
        for (size_t i = mark; i < received.size(); ++i)
            if (received[i].state.address == address(id))
                values.push_back(received[i].state.value);
        return values;
    }
    void markStates() { mark = states.size(); }
    juce::File recordings(int take = 0) const
    {
        return scratch.getChildFile("Takes").getChildFile("Session " + juce::String(take));
    }

    settings::SettingsManager manager;
    TarvelionSettingsProvider provider;
    size_t mark = 0;
};

juce::String recorderControlsTool(const juce::StringArray& args)
{
    juce::String out;
    EXPECT_TRUE(qorv::test::runCommand(args, &out)) << args.joinIntoString(" ") << ": " << out;
    return out.trim();
}

TEST_F(RecorderControlsTest, RecordArmsThenRecordsOnSignalAndFilesTheTakeInTheChosenFormat)
{
    using control::ControlValue;
    for (const int format : { 0, 3 })
    {
        SCOPED_TRACE(format);
        samples::Collection::deleteInstance();
        libraryFile().deleteFile();
        // Every earlier take too: the new library's start would file them, as they have no row.
        scratch.getChildFile("Takes").deleteRecursively();
        markStates();
        auto& s = openSession();
        // The folder preference makes its missing folders before the recorder takes it.
        manager.setValue(settingIds::recBasePath, recordings(format).getFullPathName());
        manager.setValue(settingIds::recAudioFormat, format);
        ASSERT_TRUE(recordings(format).isDirectory());
        auto* recorder = qorv::Recorder::getInstanceWithoutCreating();
        ASSERT_NE(recorder, nullptr);
        EXPECT_EQ(recorder->getBaseOutputPath(), recordings(format).getFullPathName());
        EXPECT_EQ(recorder->getOutputFormat(), format);
        EXPECT_EQ(recorder->getSources(), 1);

        ASSERT_TRUE(perform(RecorderControllable::recordId, ControlValue::logic(true)));
        EXPECT_TRUE(renderUntilPosted(RecorderControllable::recordStateId, ControlValue::integer(2), 10));
        EXPECT_FALSE(s.getRecorderControls()->getRecord());
        EXPECT_EQ(s.getRecorderControls()->getTimerPeriod(), RecorderControllable::armedTimerMs);
        render(20);
        EXPECT_TRUE(recorder->isWaitingForSignal()) << "silence does not start the recording";

        // The metronome's clicks are the signal: the clock starts and the take is written.
        s.setMetronomeOn(true);
        ASSERT_TRUE(renderUntilPosted(RecorderControllable::recordStateId, ControlValue::integer(1)));
        EXPECT_TRUE(renderUntilPosted(RecorderControllable::recordId, ControlValue::logic(true)));
        EXPECT_TRUE(s.getRecorderControls()->getRecord());
        render(48000 / 256 * 3);
        EXPECT_TRUE(renderUntilPosted(RecorderControllable::recordLitStateId, ControlValue::logic(true)));
        // The shown time follows the take: its timer samples the recorder's length, so a timer run
        // that comes late on a busy machine may pass a second over; any of 3 s or more will do.
        const auto shownAtLeastThreeSeconds = [&] {
            for (const auto& v : postedValues(RecorderControllable::recordElapsedTimeId))
                if (v.getString() >= "00:03" && v.getString() < "01:00")
                    return true;
            return false;
        };
        for (int i = 0; i < 2000 && !shownAtLeastThreeSeconds(); ++i)
            render(1);
        EXPECT_TRUE(shownAtLeastThreeSeconds());

        ASSERT_TRUE(perform(RecorderControllable::recordId, ControlValue::logic(false)));
        EXPECT_TRUE(control::test::pumpUntil(
            [&] { return posted(RecorderControllable::recordStateId, ControlValue::integer(0)); }));
        const auto lamp = postedValues(RecorderControllable::recordLitStateId);
        ASSERT_FALSE(lamp.empty());
        EXPECT_EQ(lamp.back(), ControlValue::logic(false));
        EXPECT_EQ(s.getRecorderControls()->getRecordElapsedTime().substring(0, 4), "00:0")
            << "the final duration stays";
        EXPECT_FALSE(s.getRecorderControls()->isTimerActive());

        // The end of the recording arrives through the message loop; the session files it.
        juce::File take;
        EXPECT_TRUE(control::test::pumpUntil([&] {
            take = recordings(format)
                       .findChildFiles(juce::File::findFiles, false, format == 3 ? "*.flac" : "*.wav")
                       .getFirst();
            return take.existsAsFile();
        }));
        closeSession();
        const auto rows = samples::test::sqliteLines(libraryFile(), "select name,bpm,duration,size,filePath from "
                                                                    "sessionRecordings");
        ASSERT_EQ(rows.size(), 1) << rows.joinIntoString("\n");
        juce::StringArray row;
        row.addTokens(rows[0], "|", "");
        ASSERT_EQ(row.size(), 5) << rows[0];
        EXPECT_EQ(row[4], take.getFullPathName());
        EXPECT_EQ(row[3].getLargeIntValue(), take.getSize());
        const double rowSeconds = row[2].getDoubleValue() / 1000.0;
        EXPECT_GT(rowSeconds, 2.5);
        const double fileSeconds = recorderControlsTool({ "soxi", "-D", take.getFullPathName() }).getDoubleValue();
        EXPECT_NEAR(fileSeconds, rowSeconds, 256.0 / 48000.0);
        if (format == 3)
            EXPECT_EQ(recorderControlsTool({ "ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                             "stream=codec_name", "-of", "default=nw=1:nk=1", take.getFullPathName() }),
                      "flac");
    }
}

TEST_F(RecorderControlsTest, RecordWhileArmedDisarmsAndFilesNothing)
{
    using control::ControlValue;
    openSession();
    manager.setValue(settingIds::recBasePath, recordings().getFullPathName());
    ASSERT_TRUE(perform(RecorderControllable::recordId, ControlValue::logic(true)));
    ASSERT_TRUE(renderUntilPosted(RecorderControllable::recordStateId, ControlValue::integer(2), 10));
    ASSERT_TRUE(perform(RecorderControllable::recordId, ControlValue::logic(true)));
    EXPECT_TRUE(renderUntilPosted(RecorderControllable::recordStateId, ControlValue::integer(0), 10));
    auto* recorder = qorv::Recorder::getInstanceWithoutCreating();
    EXPECT_FALSE(recorder->isWaitingForSignal());
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(postedValues(RecorderControllable::recordStateId),
              (std::vector<ControlValue> { ControlValue::integer(2), ControlValue::integer(0) }));
    EXPECT_TRUE(postedValues(RecorderControllable::recordId).empty()) << "it never recorded";
    // An end of recording without files (an armed take leaves none) files nothing.
    render(4);
    session->getRecorderControls()->recorderEndOfRecording(recorder, {});
    closeSession();
    EXPECT_EQ(samples::test::runSqlite(libraryFile(), "select count(*) from sessionRecordings").trim(), "0");
}

TEST_F(RecorderControlsTest, TheNextStartMakesATakeCutOffWholeFilesItAndRemovesAnArmedTakesEmptyFile)
{
    using control::ControlValue;
    auto& s = openSession();
    ASSERT_NE(s.createSamplePack(R"({"name":"Cut Short","columnCount":1,"rowCount":1})"), -1);
    manager.setValue(settingIds::recBasePath, recordings().getFullPathName());
    // AIFF, the preference's default, which the program hands the recorder as it starts.
    manager.notifyAllSettings();
    ASSERT_TRUE(perform(RecorderControllable::recordId, ControlValue::logic(true)));
    s.setMetronomeOn(true);
    ASSERT_TRUE(renderUntilPosted(RecorderControllable::recordStateId, ControlValue::integer(1)));
    // What a kill would leave: the take's file as the disk holds it while the take runs (half a
    // second of sound or more).
    juce::File take;
    for (int i = 0; i < 20000 && take.getSize() < 96000; ++i)
    {
        render(1);
        take = recordings().findChildFiles(juce::File::findFiles, false, "*.aiff").getFirst();
    }
    ASSERT_GE(take.getSize(), 96000);
    juce::MemoryBlock cut;
    ASSERT_TRUE(take.loadFileAsData(cut));
    ASSERT_TRUE(perform(RecorderControllable::recordId, ControlValue::logic(false)));
    ASSERT_TRUE(control::test::pumpUntil(
        [&] { return posted(RecorderControllable::recordStateId, ControlValue::integer(0)); }));
    closeSession();

    // The library as a kill leaves it: no row for the take, whose file holds what it held then; an
    // armed take's empty file beside it; a finished take whose row reaches it through a link (the
    // folder of earlier builds); a finished take of the other edition's (its row is in that
    // edition's library), and files of the user's.
    const auto othersTake = take.getSiblingFile(take.getFileNameWithoutExtension() + " (4).aiff");
    ASSERT_TRUE(take.copyFileTo(othersTake));
    ASSERT_EQ(samples::test::runSqlite(libraryFile(), "DELETE FROM sessionRecordings"), "");
    ASSERT_TRUE(take.replaceWithData(cut.getData(), cut.getSize()));
    const auto armed = take.getSiblingFile(take.getFileNameWithoutExtension() + " (2).aiff");
    ASSERT_TRUE(armed.create().wasOk());
    const auto finished = take.getSiblingFile(take.getFileNameWithoutExtension() + " (3).aiff");
    ASSERT_TRUE(take.copyFileTo(finished));
    const auto earlier = scratch.getChildFile("Earlier");
    ASSERT_TRUE(recordings().createSymbolicLink(earlier, true));
    const auto throughLink = earlier.getChildFile(finished.getFileName()).getFullPathName();
    ASSERT_EQ(samples::test::runSqlite(libraryFile(), "INSERT INTO sessionRecordings (name, filePath) VALUES "
                                                      "('Finished', '"
                                                          + throughLink + "')"),
              "");
    const auto usersEmpty = recordings().getChildFile("notes.aiff");
    ASSERT_TRUE(usersEmpty.create().wasOk());
    const auto usersOwn = recordings().getChildFile("loop.aiff");
    ASSERT_TRUE(take.copyFileTo(usersOwn));

    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE(start == 0 ? "the next start" : "the one after");
        openSession();
        closeSession();
        const auto rows = samples::test::sqliteLines(
            libraryFile(), "select name, bpm, duration, size, filePath from sessionRecordings order by id");
        ASSERT_EQ(rows.size(), 2) << rows.joinIntoString("\n");
        EXPECT_EQ(rows[0], "Finished||||" + throughLink);
        juce::StringArray row;
        row.addTokens(rows[1], "|", "");
        ASSERT_EQ(row.size(), 5) << rows[1];
        EXPECT_EQ(row[0], "Cut Short");
        EXPECT_EQ(row[1], "120.0");
        EXPECT_EQ(row[3].getLargeIntValue(), (juce::int64) cut.getSize());
        EXPECT_EQ(row[4], take.getFullPathName());
        // The header tells what the file holds: the tools read the length the row has.
        const double rowSeconds = row[2].getDoubleValue() / 1000.0;
        EXPECT_GT(rowSeconds, 0.45);
        EXPECT_NEAR(recorderControlsTool({ "soxi", "-D", take.getFullPathName() }).getDoubleValue(), rowSeconds,
                    1.0 / 48000.0);
        EXPECT_EQ(recorderControlsTool({ "soxi", "-s", take.getFullPathName() }).getLargeIntValue(),
                  (juce::int64)(cut.getSize() - 54) / 4);
        EXPECT_FALSE(armed.exists());
        EXPECT_TRUE(othersTake.existsAsFile());
        EXPECT_TRUE(usersEmpty.existsAsFile());
        EXPECT_TRUE(usersOwn.existsAsFile());
    }
}

TEST(RecorderControlsText, ShowsHoursInFull)
{
    const std::pair<int, const char*> cases[] = { { 0, "00:00" },         { 59, "00:59" },        { 60, "01:00" },
                                                  { 125, "02:05" },       { 3599, "59:59" },      { 3600, "1:00:00" },
                                                  { 3725, "1:02:05" },    { 36000, "10:00:00" },  { 37000, "10:16:40" },
                                                  { 359999, "99:59:59" }, { 360000, "100:00:00" } };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(RecorderControllable::formatElapsedTime(seconds), text) << seconds;
}
} // namespace
} // namespace tarvelion_engine
