#include "foundation/core/DocumentReader.h"
#include "samples/Collection.h"
#include "samples/SampleTrack.h"
#include "samples/TrackFiles.h"
#include "samples/import/ImportAnalyser.h"
#include "samples/import/ImportJobs.h"
#include "samples/import/MediaImportQueue.h"
#include "samples/packs/PackArchives.h"

#include "ImportFixtures.h"
#include "PackFixtures.h"
#include "SamplesTestSupport.h"
#include "tests/HeldFile.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/ScopedFailureLog.h"
#include "tests/ThreadJoiner.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace samples::import_tests
{
using samples::test::LibraryFolderTest;
using samples::test::runSqlite;
using tarvelion_engine::ImportContext;

TEST(ImportAnalyser, TempoAndBeatsFollowFromTheLength)
{
    struct Case
    {
        double seconds;
        double reference;
        double tempo;
        int beats;
    };
    const Case cases[] = {
        { 2.0, 0.0, 120.0, 4 },                // 4 beats at 120
        { 0.5, 0.0, 120.0, 1 },                // a one-shot
        { 0.3, 0.0, 0.0, 1 },                  // shorter than one beat at 170
        { 60.0, 0.0, 0.0, 120 },               // long: beats at 120 without a pack tempo
        { 45.17647058823529, 0.0, 0.0, 1 },    // the last bound itself, not yet long
        { 2.0, 70.0, 60.0, 2 },                // halved towards the reference
        { 2.0, 200.0, 240.0, 8 },              // doubled towards the reference
        { 2.0, 118.0, 120.0, 4 },              // kept: neither half nor double is nearer
        { 0.5, 50.0, 60.0, 0 },                // halved to half a beat, which rounds to 0, as does
                                               // the length at the reference: a tempo, no beats
        { 60.0, 90.0, 90.0, 90 },              // long with a reference: its tempo stays
        { 1.4117647058823528, 0.0, 170.0, 4 }, // a bound starts the next row
    };
    for (const auto& c : cases)
    {
        double tempo = c.reference;
        int beats = 0;
        tarvelion_engine::estimateTempoFromLength(tempo, beats, c.seconds);
        EXPECT_NEAR(tempo, c.tempo, 1e-9) << c.seconds << " s, reference " << c.reference;
        EXPECT_EQ(beats, c.beats) << c.seconds << " s, reference " << c.reference;
    }

    double tempo = 120.0;
    int beats = 4;
    EXPECT_FALSE(tarvelion_engine::estimateTempoFromLength(tempo, beats, 2.0)) << "nothing changed";

    for (const auto& [in, out] : std::initializer_list<std::pair<double, double>> {
             { 50.0, 0.0 }, { 300.0, 0.0 }, { 50.5, 50.5 }, { 299.0, 299.0 }, { -1.0, 0.0 } })
        EXPECT_EQ(tarvelion_engine::clampDetectedBpm(in), out) << in;
}

TEST(ImportAnalyser, RealFilesGiveTheirTimingAndKind)
{
    samples::test::ScratchFolder scratch;
    const auto loop = samples::test::makeSineWav(scratch.getChildFile("loop.wav"), 2.0);
    const auto shot = samples::test::makeSineWav(scratch.getChildFile("shot.wav"), 0.5);

    tarvelion_engine::ImportAnalyser loopAnalyser(loop);
    EXPECT_TRUE(loopAnalyser.analyse());
    EXPECT_TRUE(loopAnalyser.isAnalysed());
    EXPECT_EQ(loopAnalyser.getMediaType(), 1);
    EXPECT_NEAR(loopAnalyser.getDuration(), 2.0, 1e-9);
    EXPECT_DOUBLE_EQ(loopAnalyser.getBpm(), 120.0);
    EXPECT_EQ(loopAnalyser.getBeats(), 4);
    EXPECT_FALSE(loopAnalyser.isSilent());

    tarvelion_engine::ImportAnalyser shotAnalyser(shot);
    EXPECT_TRUE(shotAnalyser.analyse());
    EXPECT_DOUBLE_EQ(shotAnalyser.getBpm(), 0.0) << "one beat has no tempo";
    EXPECT_EQ(shotAnalyser.getBeats(), 1);

    // A MIDI name is a sequence; a file that reads as nothing has no timing.
    const auto notMidi = samples::test::writeText(scratch.getChildFile("broken.mid"), "not midi");
    tarvelion_engine::ImportAnalyser midiAnalyser(notMidi);
    EXPECT_FALSE(midiAnalyser.analyse());
    EXPECT_EQ(midiAnalyser.getMediaType(), 6);
}

class FolderImportTest : public LibraryFolderTest
{
protected:
    void SetUp() override
    {
        LibraryFolderTest::SetUp();
        openNewLibrary();
    }

    juce::String sql(const juce::String& statement)
    {
        samples::Collection::getInstance().closeDatabase();
        const auto answer = runSqlite(libraryFile(), statement);
        samples::Collection::getInstance().open();
        return answer;
    }
};

TEST_F(FolderImportTest, PackFoldersOfBothLayoutsGiveTheSameRows)
{
    const auto v2 = scratch.getChildFile("v2");
    const auto document = samples::test::makeVersion2Pack(v2);
    ImportContext context;
    EXPECT_TRUE(tarvelion_engine::importFolder(v2, context));
    const juce::String rowCounts = "SELECT count(*) FROM samplePacks; SELECT count(*) FROM sampleSessions;"
                                   "SELECT count(*) FROM sampleGrids; SELECT count(*) FROM samplePads;";
    EXPECT_EQ(sql("SELECT resetFile FROM samplePacks;"), document.getFullPathName());
    // Two sessions; the large one with its pad and drum grids, the small one with its pad grid.
    EXPECT_EQ(sql(rowCounts), "1\n2\n3\n4");
    EXPECT_EQ(sql("SELECT count(*) FROM sampleTracks WHERE filePath NOT LIKE '" + v2.getFullPathName() + "/%';"), "0");
    EXPECT_EQ(sql("SELECT count(*) FROM sampleTracks;"), "2");

    sql("DELETE FROM samplePads; DELETE FROM sampleGrids; DELETE FROM samplePackColumns; DELETE FROM sampleSessions;"
        "DELETE FROM samplePacks; DELETE FROM sampleTracks;");
    const auto v1 = scratch.getChildFile("v1");
    samples::test::makeVersion1Pack(v1);
    ImportContext again;
    EXPECT_TRUE(tarvelion_engine::importFolder(v1, again));
    // One pack of two sessions again; this layout has an (empty) drum grid in each session and no drum pads.
    EXPECT_EQ(sql(rowCounts), "1\n2\n4\n3");
    EXPECT_EQ(sql("SELECT count(*) FROM sampleTracks WHERE filePath NOT LIKE '" + v1.getFullPathName() + "/%';"), "0");
}

TEST_F(FolderImportTest, FilesAreSortedIntoImportedSkippedAndFailed)
{
    const auto folder = scratch.getChildFile("mixed");
    const auto wav = samples::test::makeSineWav(folder.getChildFile("a.wav"), 0.5);
    const auto upper = samples::test::makeSineWav(folder.getChildFile("B.WAV"), 0.5);
    const auto skipped = samples::test::makeSineWav(folder.getChildFile("skip.wav"), 0.5);
    const auto text = samples::test::writeText(folder.getChildFile("notes.txt"), "x");
    const auto array = samples::test::writeText(folder.getChildFile("list.json"), "[1, 2]");
    const auto grids = samples::test::writeText(folder.getChildFile("session.json"), R"({"grids":[]})");
    const auto nested = samples::test::makeSineWav(folder.getChildFile("inner/c.wav"), 0.5);

    ImportContext context;
    context.skipPaths.add(skipped.getFullPathName());
    EXPECT_TRUE(tarvelion_engine::importFolder(folder, context));
    context.importedFiles.sort(false);
    EXPECT_EQ(context.importedFiles.joinIntoString("|"),
              upper.getFullPathName() + "|" + wav.getFullPathName() + "|" + nested.getFullPathName());
    for (const auto& file : { text, array, folder.getChildFile("inner") })
        EXPECT_TRUE(context.failedFiles.contains(file.getFullPathName())) << file.getFullPathName();
    for (const auto& file : { skipped, grids, wav })
        EXPECT_FALSE(context.failedFiles.contains(file.getFullPathName())) << file.getFullPathName();

    // Again in the same import: each file once.
    EXPECT_FALSE(tarvelion_engine::importSingleFile(wav, context));
    EXPECT_EQ(sql("SELECT count(*), count(DISTINCT filePath) FROM sampleTracks;"), "3|3");
}

TEST_F(FolderImportTest, EveryRefusedFileCarriesItsReasonAndOggAudioNamedOgaImports)
{
    const auto folder = scratch.getChildFile("reasons");
    const auto oga = folder.getChildFile("Drone.oga");
    folder.createDirectory();
    ASSERT_EQ(samples::test::runTool({ "sox", "-n", "-r", "44100", "-c", "2", "-t", "ogg", oga.getFullPathName(),
                                       "synth", "1", "sine", "220" }),
              0);
    const auto text = samples::test::writeText(folder.getChildFile("notes.txt"), "x");
    const auto bare = samples::test::writeText(folder.getChildFile("README"), "x");
    const auto broken = samples::test::writeText(folder.getChildFile("broken.json"), R"({"name": )");
    const auto list = samples::test::writeText(folder.getChildFile("list.json"), "[1, 2]");
    const auto empty = samples::test::writeText(folder.getChildFile("empty.json"), "");
    const auto noise = samples::test::writeText(folder.getChildFile("noise.wav"), "RIFX and nothing of a WAV");

    ImportContext context;
    EXPECT_TRUE(tarvelion_engine::importFolder(folder, context));
    EXPECT_EQ(context.importedFiles, juce::StringArray(oga.getFullPathName()));
    EXPECT_EQ(sql("SELECT name, round(duration, 2) FROM sampleTracks;"), "Drone|1.0");

    const struct
    {
        juce::File file;
        const char* says;
    } refused[] = {
        { text, "(.txt files are not sounds, sequences, packs or pack archives)" },
        { bare, "its name has no extension" },
        { broken, "JSON" },
        { list, "a list, not an object" },
        { empty, "The document is empty" },
        { noise, "Not a readable audio file: its WAV header is damaged (not a RIFF file)" },
    };
    for (const auto& r : refused)
    {
        const auto path = r.file.getFullPathName();
        EXPECT_TRUE(context.failedFiles.contains(path)) << path;
        EXPECT_TRUE(context.failureReasons[path].contains(r.says)) << path << ": " << context.failureReasons[path];
    }
    // The parser's own words reach the reason of the broken document.
    juce::var parsed;
    const auto parserSays = juce::JSON::parse(broken.loadFileAsString(), parsed).getErrorMessage();
    EXPECT_EQ(context.failureReasons[broken.getFullPathName()], "Not a readable JSON document: " + parserSays);
}

TEST_F(FolderImportTest, AShortSoundWithOneBeatAndNoTempoIsFiledAsAOneShot)
{
    const auto folder = scratch.getChildFile("shots");
    samples::test::makeSineWav(folder.getChildFile("Click.wav"), 0.2);
    samples::test::makeSineWav(folder.getChildFile("Hit.wav"), 0.5);
    samples::test::makeSineWav(folder.getChildFile("Groove.wav"), 2.0);
    ImportContext context;
    EXPECT_TRUE(tarvelion_engine::importFolder(folder, context));
    // Types 1 "loop" and 2 "fx", the one-shot sounds; one beat has no tempo.
    EXPECT_EQ(sql("SELECT sampleTracks.name, beats, bpm, sampleType.name FROM sampleTracks JOIN sampleType ON "
                  "sampleType.id = sampleTracks.typeId ORDER BY sampleTracks.name;"),
              "Click|1|0.0|fx\nGroove|4|120.0|loop\nHit|1|0.0|fx");
}

TEST_F(FolderImportTest, AnUnreadableSampleOfAPackIsRefusedAndARefusedPackLeavesNothing)
{
    // A pack whose third pad names a sound that reads as none: refused as a loose file would be,
    // its pad and track left out, the pack's other samples in.
    const auto pack = scratch.getChildFile("Beats");
    samples::test::makeVersion2Pack(pack);
    const auto broken = samples::test::writeText(pack.getChildFile("samples/Broken.wav"), "not a sound, only words");
    samples::test::writeText(pack.getChildFile("samples/Broken.json"),
                             R"({"name":"Broken.wav","duration":2.0,"bpm":120,"beats":4,"attack":0,"mediaTypeId":1})");
    samples::test::writeText(pack.getChildFile("2x2.json"),
                             R"({"column_number":2,"row_number":2,"tracks":[{"col":0}],"grids":[{"grid_type":0,)"
                             R"("pads":[{"sampleName":"Kick.wav","col":0,"line":1,"playMode":0},)"
                             R"({"sampleName":"Broken.wav","col":1,"line":1,"playMode":0}]}]})");
    ImportContext context;
    EXPECT_TRUE(tarvelion_engine::importFolder(pack, context));
    EXPECT_EQ(sql("SELECT name FROM sampleTracks ORDER BY name;"), "Kick\nLoop.1");
    // The small session's second pad, whose sample was refused, is not made.
    EXPECT_EQ(sql("SELECT count(*) FROM samplePads WHERE columnNo = 1 AND rowNo = 1;"), "0");
    EXPECT_EQ(sql("SELECT count(*) FROM samplePads WHERE columnNo = 0 AND rowNo = 1;"), "1");
    EXPECT_EQ(context.failureReasons[broken.getFullPathName()],
              "Not a readable audio file: its WAV header is damaged (not a RIFF file)");

    // A pack whose document the reader refuses: no pack, and none of its samples, nor a pack
    // made of a track document its folder holds; the reader's reason is the report's.
    for (const auto& [name, document] :
         { std::pair<juce::String, juce::String> { "Cut", R"({"name":"Cut","sessions":["4x8.js)" },
           std::pair<juce::String, juce::String> {
               "Deep", "{\"name\":\"Deep\",\"x\":" + juce::String::repeatedString("[", 100) + "}" } })
    {
        const auto folder = scratch.getChildFile(name);
        samples::test::makeVersion2Pack(folder, name, "com.test." + name);
        const auto file = samples::test::writeText(folder.getChildFile(name + ".json"), document);
        ImportContext refused;
        EXPECT_TRUE(tarvelion_engine::importFolder(folder, refused));
        EXPECT_EQ(sql("SELECT count(*) FROM samplePacks; SELECT count(*) FROM sampleTracks;"), "1\n2") << name;
        juce::var parsed;
        const auto reader = core::readJsonFile(file, parsed);
        ASSERT_TRUE(reader.failed()) << name;
        EXPECT_TRUE(refused.failureReasons[file.getFullPathName()].endsWith(reader.getErrorMessage()))
            << name << ": " << refused.failureReasons[file.getFullPathName()];
    }
}

/** A PCM WAV of 16-bit frames whose header states the channels and the rate, with 4000 bytes of data. */
juce::MemoryBlock wavWithHeader(int channels, int rate)
{
    juce::MemoryOutputStream out;
    const int blockAlign = channels * 2;
    out.write("RIFF", 4);
    out.writeInt(36 + 4000);
    out.write("WAVEfmt ", 8);
    out.writeInt(16);
    out.writeShort(1);
    out.writeShort(static_cast<short>(channels));
    out.writeInt(rate);
    out.writeInt(rate * blockAlign);
    out.writeShort(static_cast<short>(blockAlign));
    out.writeShort(16);
    out.write("data", 4);
    out.writeInt(4000);
    juce::Random random(7);
    for (int i = 0; i < 4000; ++i)
        out.writeByte(static_cast<char>(random.nextInt(256)));
    return out.getMemoryBlock();
}

TEST_F(FolderImportTest, FilesThatReadAsNoSoundAreRefusedAsUnreadableAndListed)
{
    const auto folder = scratch.getChildFile("unreadable");
    folder.createDirectory();
    juce::MemoryBlock noise(20000);
    juce::Random(5).fillBitsRandomly(noise.getData(), noise.getSize());
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
    } cases[] = {
        { "noise.wav", noise },
        { "noise.mp3", noise },
        { "noise.flac", noise },
        { "empty.wav", {} },
        { "empty.mp3", {} },
        { "no-channels.wav", wavWithHeader(0, 44100) },
        { "no-rate.wav", wavWithHeader(2, 0) },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile(c.name);
        ASSERT_TRUE(c.bytes.isEmpty() ? file.create().wasOk()
                                      : file.replaceWithData(c.bytes.getData(), c.bytes.getSize()));
    }
    const auto sound = samples::test::makeSineWav(folder.getChildFile("sound.wav"), 0.5);

    ImportContext context;
    EXPECT_TRUE(tarvelion_engine::importFolder(folder, context));
    EXPECT_EQ(context.importedFiles, juce::StringArray(sound.getFullPathName()));
    for (const auto& c : cases)
    {
        const auto path = folder.getChildFile(c.name).getFullPathName();
        EXPECT_TRUE(context.failedFiles.contains(path)) << c.name;
        EXPECT_TRUE(context.failureReasons[path].startsWith("Not a readable audio file")) << c.name;
    }
    EXPECT_EQ(sql("SELECT filePath, duration FROM sampleTracks;"), sound.getFullPathName() + "|0.5");
}

// A sound track has no picture: analysing it clears a stale artwork (pictures and videos get theirs
// from the session's preview, which the program's session gives).
TEST_F(FolderImportTest, AnalysingASoundTrackClearsItsArtworkAndAMissingTrackChangesNothing)
{
    const auto wav = samples::test::makeSineWav(scratch.getChildFile("analyse/a.wav"), 0.5);
    ImportContext context;
    ASSERT_TRUE(tarvelion_engine::importSingleFile(wav, context));
    auto* database = samples::Collection::getInstance().getDatabase();
    ASSERT_NE(database, nullptr);
    juce::NamedValueSet byPath;
    byPath.set("filePath", wav.getFullPathName());
    const auto sound = database->selectId("sampleTracks", byPath);
    ASSERT_NE(sound, -1);
    {
        samples::SampleTrack track(database->getSampleTrack(sound));
        track.setArtworkId("stale", false);
        track.saveNow();
    }
    tarvelion_engine::AnalyseTrackJob(sound + 1000).runJob();
    EXPECT_EQ(sql("SELECT artworkId FROM sampleTracks;"), "stale");
    tarvelion_engine::AnalyseTrackJob(sound).runJob();
    EXPECT_EQ(sql("SELECT count(*) FROM sampleTracks WHERE artworkId = '';"), "1");
}

TEST_F(FolderImportTest, RowsGoInTheFilesOrderInBatchesAndWhatWasReadBeforeAStalledFileCommitsMeanwhile)
{
    const auto wavs = scratch.getChildFile("batches");
    samples::test::makeWavFolder(wavs, 250);
    juce::StringArray walked;
    for (const auto& file : wavs.findChildFiles(juce::File::findFilesAndDirectories, false))
        walked.add(file.getFullPathName());
    {
        samples::test::StatementTrace trace(
            samples::Collection::getInstance().getDatabase()->getConnection().getHandle());
        ImportContext context;
        ASSERT_TRUE(tarvelion_engine::importFolder(wavs, context));
        EXPECT_EQ(context.importedFiles, walked);
        // Transactions of many files each, none of more than a batch.
        int transactions = 0, inserts = 0;
        for (const auto& statement : trace.get())
        {
            if (statement.startsWith("BEGIN"))
            {
                ++transactions;
                inserts = 0;
            }
            else if (statement.startsWith("insert or fail into sampleTracks"))
                EXPECT_LE(++inserts, tarvelion_engine::MediaImportQueue::filesPerTransaction);
        }
        EXPECT_GE(transactions, 3);
        EXPECT_LT(transactions, 250 / 2);
    }
    // The file alone holds what was committed while the library is open: a reader that takes it as
    // immutable (it cannot wait for the library's lock) sees every row.
    juce::ChildProcess reader;
    ASSERT_TRUE(reader.start(juce::StringArray { "sqlite3", "-batch",
                                                 "file:" + libraryFile().getFullPathName() + "?immutable=1",
                                                 "SELECT count(*) FROM sampleTracks;" }));
    EXPECT_EQ(reader.readAllProcessOutput().trim(), "250");
    reader.waitForProcessToFinish(10000);
    EXPECT_EQ(sql("SELECT group_concat(filePath, '|') FROM (SELECT filePath FROM sampleTracks ORDER BY id);"),
              walked.joinIntoString("|"));

    // Five files, then one whose opening waits while the test holds it: the five are committed and
    // reported while the import still waits there.
    const auto stalled = scratch.getChildFile("stalled");
    samples::test::makeWavFolder(stalled, 5);
    const auto held = samples::test::makeSineWav(stalled.getChildFile("guard/held.wav"), 0.5);
    tarvelion::test::HeldFile hold(held.getFullPathName().toStdString());
    ASSERT_TRUE(hold.isHeld()) << hold.whyNot();
    std::mutex lock;
    juce::StringArray reported;
    ImportContext::setImportedHandler([&](const juce::StringArray& files) {
        const std::lock_guard<std::mutex> guard(lock);
        reported.addArray(files);
    });
    std::atomic<bool> finished { false };
    ImportContext context;
    std::thread import([&] {
        tarvelion_engine::importFolder(stalled, context);
        finished = true;
    });
    tarvelion::test::ThreadJoiner joiner(import, [&] { hold.release(); });
    EXPECT_TRUE(tarvelion::test::pollUntil(
        [&] {
            const std::lock_guard<std::mutex> guard(lock);
            return reported.size() == 5;
        },
        30000));
    EXPECT_FALSE(finished.load()) << "the import went past the held file";
    hold.release();
    import.join();
    ImportContext::setImportedHandler(nullptr);
    EXPECT_TRUE(context.importedFiles.contains(held.getFullPathName())) << "the held file, once let go";
    EXPECT_EQ(sql("SELECT count(*) FROM sampleTracks WHERE filePath LIKE '" + stalled.getFullPathName() + "/%';"), "6");
}

// Files chosen one by one (the chooser's list, a path each): written in the list's order in
// transactions of many files, as a folder's are; a missing one is left out.
TEST_F(FolderImportTest, AListOfChosenFilesIsWrittenInItsOrderInTransactionsOfManyFiles)
{
    const auto wavs = scratch.getChildFile("chosen");
    samples::test::makeWavFolder(wavs, 250);
    juce::StringArray chosen;
    for (const auto& file : wavs.findChildFiles(juce::File::findFiles, false, "*.wav"))
        chosen.insert(0, file.getFullPathName()); // not the folder's order
    chosen.insert(100, scratch.getChildFile("missing.wav").getFullPathName());
    samples::test::StatementTrace trace(samples::Collection::getInstance().getDatabase()->getConnection().getHandle());
    juce::ThreadPool pool(1);
    pool.addJob(new tarvelion_engine::ImportPathJob(chosen.joinIntoString("|"), ImportContext()), true);
    ASSERT_TRUE(tarvelion::test::pollUntil([&] { return pool.getNumJobs() == 0; }, 120000));
    chosen.remove(100);
    EXPECT_EQ(sql("SELECT group_concat(filePath, '|') FROM (SELECT filePath FROM sampleTracks ORDER BY id);"),
              chosen.joinIntoString("|"));
    const auto transactions = trace.count("BEGIN");
    EXPECT_GE(transactions, 3);
    EXPECT_LT(transactions, 250 / 2);
}

TEST_F(FolderImportTest, AnImportJobStoppedWhileItWaitsLeavesOutEveryFileNotYetWritten)
{
    // Five files, one whose opening the test holds, and twenty more behind it that the readers may
    // have read meanwhile.
    const auto folder = scratch.getChildFile("stopped");
    samples::test::makeWavFolder(folder, 5);
    const auto held = samples::test::makeSineWav(folder.getChildFile("guard/held.wav"), 0.5);
    samples::test::makeWavFolder(folder.getChildFile("guard/after"), 20);
    tarvelion::test::HeldFile hold(held.getFullPathName().toStdString());
    ASSERT_TRUE(hold.isHeld()) << hold.whyNot();
    std::mutex lock;
    int reported = 0;
    ImportContext::setImportedHandler([&](const juce::StringArray& files) {
        const std::lock_guard<std::mutex> guard(lock);
        reported += files.size();
    });
    juce::ThreadPool pool(1);
    pool.addJob(new tarvelion_engine::ImportPathJob(folder.getFullPathName(), ImportContext()), true);
    ASSERT_TRUE(tarvelion::test::pollUntil(
        [&] {
            const std::lock_guard<std::mutex> guard(lock);
            return reported == 5;
        },
        30000));
    // Asked to stop (as a quit does), then the held file lets go.
    pool.removeAllJobs(true, 0);
    hold.release();
    EXPECT_TRUE(tarvelion::test::pollUntil([&] { return pool.getNumJobs() == 0; }, 30000));
    ImportContext::setImportedHandler(nullptr);
    EXPECT_EQ(sql("SELECT count(*) FROM sampleTracks WHERE filePath LIKE '" + folder.getFullPathName() + "/loop-%';"),
              "5");
    EXPECT_EQ(sql("SELECT count(*) FROM sampleTracks WHERE filePath LIKE '%/guard/%';"), "0");
}

TEST_F(FolderImportTest, TheRowsOfTheImportsSinceTheLastLookLieAfterTheLinesOfTheFirstOnesStart)
{
    auto& library = samples::Collection::getInstance();
    const auto importFolder = [&](const juce::String& name, int files) {
        const auto folder = scratch.getChildFile(name);
        samples::test::makeWavFolder(folder, files);
        juce::ThreadPool pool(1);
        pool.addJob(new tarvelion_engine::ImportPathJob(folder.getFullPathName(), ImportContext()), true);
        ASSERT_TRUE(tarvelion::test::pollUntil([&] { return pool.getNumJobs() == 0; }, 60000));
    };
    const auto lines = [&] {
        const auto taken = library.takeImportLines();
        return juce::String(taken.packs) + " " + juce::String(taken.tracks);
    };
    EXPECT_EQ(lines(), "-1 -1"); // no import yet

    // Two imports, the second queued after the first ended: one line, before both.
    ASSERT_NO_FATAL_FAILURE(importFolder("first", 2));
    ASSERT_NO_FATAL_FAILURE(importFolder("second", 1));
    EXPECT_EQ(lines(), "0 0");
    EXPECT_EQ(lines(), "-1 -1"); // taken

    // The next import's line lies after the rows of the ones before.
    const auto tracks = sql("SELECT max(id) FROM sampleTracks;");
    ASSERT_NO_FATAL_FAILURE(importFolder("third", 1));
    EXPECT_EQ(lines(), "0 " + tracks);
    EXPECT_EQ(sql("SELECT count(*) FROM sampleTracks WHERE id > " + tracks + ";"), "1");

    // Several jobs at once: only the last to end finds none other under way.
    library.importQueued();
    library.importQueued();
    EXPECT_FALSE(library.importFinished());
    EXPECT_TRUE(library.importFinished());
    EXPECT_TRUE(library.importFinished()); // one too many leaves the count at none
}

TEST_F(FolderImportTest, AKilledFolderImportKeepsEveryFileItReportedInASoundLibraryAndFinishesOnASecondRun)
{
    const auto wavs = scratch.getChildFile("wavs");
    samples::test::makeWavFolder(wavs, 1000);
    // A file the test holds, in a folder inside, walked after the folder's own files: the import
    // waits there until it is killed, so the kill always meets it under way.
    const auto guard = wavs.getChildFile("guard");
    const auto held = samples::test::makeSineWav(guard.getChildFile("held.wav"), 0.5);
    tarvelion::test::HeldFile hold(held.getFullPathName().toStdString());
    ASSERT_TRUE(hold.isHeld()) << hold.whyNot();
    samples::Collection::getInstance().closeDatabase(); // the child holds the file from here

    juce::ChildProcess child;
    ASSERT_TRUE(
        child.start(juce::StringArray { SAMPLES_IMPORT_CHILD, scratch.get().getFullPathName(), wavs.getFullPathName() },
                    juce::ChildProcess::wantStdOut));
    // Killed (SIGKILL) as soon as it has reported a first batch of files imported.
    juce::String output;
    char buffer[4096];
    while (!output.containsChar('\n') && child.isRunning())
    {
        const int read = child.readProcessOutput(buffer, sizeof(buffer));
        if (read <= 0)
            break;
        output += juce::String(buffer, static_cast<size_t>(read));
    }
    ASSERT_TRUE(child.isRunning()) << output;
    ASSERT_TRUE(child.kill());
    output += child.readAllProcessOutput();
    child.waitForProcessToFinish(5000);
    hold.release();

    juce::StringArray reported;
    reported.addLines(output.upToLastOccurrenceOf("\n", false, false));
    for (const auto& line : reported)
        ASSERT_TRUE(line.startsWith("imported ")) << line;
    ASSERT_FALSE(reported.isEmpty());

    EXPECT_EQ(runSqlite(libraryFile(), "PRAGMA integrity_check; PRAGMA foreign_key_check;"), "ok");
    juce::StringArray landed;
    landed.addLines(runSqlite(libraryFile(), "SELECT filePath FROM sampleTracks;"));
    for (const auto& line : reported)
        EXPECT_TRUE(landed.contains(line.fromFirstOccurrenceOf("imported ", false, false))) << line;
    // What landed unreported is at most the batch whose commit the kill cut short of its report.
    EXPECT_LE(landed.size(), reported.size() + tarvelion_engine::MediaImportQueue::filesPerTransaction);
    for (const auto& path : landed)
        EXPECT_TRUE(juce::File(path).existsAsFile()) << path;

    ASSERT_TRUE(guard.deleteRecursively());
    samples::Collection::getInstance().open();
    ImportContext again;
    tarvelion_engine::importFolder(wavs, again);
    EXPECT_EQ(sql("SELECT count(*), count(DISTINCT filePath) FROM sampleTracks;"), "1000|1000");
}
TEST_F(FolderImportTest, LinksBackIntoTheWalkAreNotFollowedItsSoundsImportOnceAndTheNextImportArrives)
{
    // One sound, a folder of one more, and links to "/", to the folder itself and to its inner
    // folder. Followed, the first two never ended and the second took the sound again under ever
    // longer paths.
    const auto folder = scratch.getChildFile("linked");
    samples::test::makeSineWav(folder.getChildFile("one.wav"), 0.5);
    samples::test::makeSineWav(folder.getChildFile("inner/two.wav"), 0.5);
    const auto root = folder.getChildFile("root"), self = folder.getChildFile("self");
    ASSERT_TRUE(juce::File("/").createSymbolicLink(root, true));
    ASSERT_TRUE(folder.createSymbolicLink(self, true));
    ASSERT_TRUE(folder.getChildFile("inner").createSymbolicLink(folder.getChildFile("again"), true));
    const auto later = samples::test::makeSineWav(scratch.getChildFile("later/three.wav"), 0.5);
    {
        juce::ThreadPool pool(1);
        pool.addJob(new tarvelion_engine::ImportPathJob(folder.getFullPathName(), ImportContext()), true);
        pool.addJob(new tarvelion_engine::ImportPathJob(later.getFullPathName(), ImportContext()), true);
        const bool ended = tarvelion::test::pollUntil([&] { return pool.getNumJobs() == 0; }, 60000);
        if (!ended)
            pool.removeAllJobs(true, 10000);
        ASSERT_TRUE(ended) << "the folder's import did not end";
    }
    EXPECT_EQ(sql("SELECT group_concat(name, '|') FROM (SELECT name FROM sampleTracks ORDER BY name);"),
              "one|three|two");

    // What it tells of the links it left: each with why.
    ImportContext context;
    EXPECT_TRUE(tarvelion_engine::importFolder(folder, context));
    for (const auto& link : { root, self })
        EXPECT_TRUE(context.failureReasons[link.getFullPathName()].startsWith("Not followed"))
            << link.getFullPathName() << ": " << context.failureReasons.getDescription();
    // The inner folder is met twice, as itself and through its link, in the order the folder lists them.
    EXPECT_NE(context.failureReasons[folder.getChildFile("again").getFullPathName()]
                  + context.failureReasons[folder.getChildFile("inner").getFullPathName()],
              "");
}

TEST_F(FolderImportTest, AFolderDeeperThanTheWalkGoesIsLeftOutWithItsReasonAndTheRestImports)
{
    tarvelion::test::ScopedFailureLog log;
    const auto folder = scratch.getChildFile("deep");
    auto deepest = folder;
    for (int level = 0; level < tarvelion_engine::ImportFolderBounds::maxDepth; ++level)
        deepest = deepest.getChildFile("d");
    const auto top = samples::test::makeSineWav(folder.getChildFile("top.wav"), 0.5);
    const auto lowest = samples::test::makeSineWav(deepest.getChildFile("lowest.wav"), 0.5);
    const auto beyond = deepest.getChildFile("d");
    samples::test::makeSineWav(beyond.getChildFile("beyond.wav"), 0.5);

    ImportContext context;
    EXPECT_TRUE(tarvelion_engine::importFolder(folder, context));
    context.importedFiles.sort(false);
    EXPECT_EQ(context.importedFiles, juce::StringArray(lowest.getFullPathName(), top.getFullPathName()));
    const auto reason = context.failureReasons[beyond.getFullPathName()];
    EXPECT_TRUE(
        reason.contains("more than " + juce::String(tarvelion_engine::ImportFolderBounds::maxDepth) + " folders deep"))
        << reason;
    EXPECT_TRUE(log.text().contains(beyond.getFullPathName() + ": " + reason)) << log.text();
}

TEST_F(FolderImportTest, AWalkStopsAtItsBoundOfEntriesSayingWhereAndImportsWhatItMetBefore)
{
    // A sound, and a folder of more entries than one import takes: each a path the import cannot
    // take, listed once (a list that was read through for every addition took minutes).
    tarvelion::test::ScopedFailureLog log;
    const auto folder = scratch.getChildFile("crowd");
    const auto sound = samples::test::makeSineWav(folder.getChildFile("sound.wav"), 0.5);
    const auto many = folder.getChildFile("many");
    ASSERT_TRUE(many.createDirectory());
    for (int i = 0; i < tarvelion_engine::ImportFolderBounds::maxEntries; ++i)
        ASSERT_TRUE(many.getChildFile("note-" + juce::String(i) + ".txt").create().wasOk());

    ImportContext context;
    EXPECT_TRUE(tarvelion_engine::importFolder(folder, context));
    EXPECT_EQ(context.importedFiles, juce::StringArray(sound.getFullPathName()));
    // The folder itself, and every entry met but the sound.
    EXPECT_EQ(context.failedFiles.size(), tarvelion_engine::ImportFolderBounds::maxEntries - 1);
    const auto reason = context.failureReasons[many.getFullPathName()];
    EXPECT_TRUE(reason.startsWith("The import stopped in this folder")) << reason;
    EXPECT_TRUE(log.text().contains(many.getFullPathName() + ": " + reason)) << log.text();
    EXPECT_EQ(sql("SELECT filePath FROM sampleTracks;"), sound.getFullPathName());
}

TEST_F(FolderImportTest, PipesSocketsAndDevicesAreRefusedUnopenedAndTheNextImportArrives)
{
    // Named like sounds, through links too: a pipe that no one writes, a socket, a device. A pack
    // whose track document and artwork are pipes.
    const auto folder = scratch.getChildFile("kinds");
    const auto sound = samples::test::makeSineWav(folder.getChildFile("sound.wav"), 0.5);
    const auto pipe = folder.getChildFile("pipe.wav"), linked = folder.getChildFile("linked.wav"),
               device = folder.getChildFile("device.wav"), socket = folder.getChildFile("socket.wav");
    ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE(pipe.createSymbolicLink(linked, true));
    ASSERT_TRUE(juce::File("/dev/null").createSymbolicLink(device, true));
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.getFullPathName().toRawUTF8(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    const auto pack = scratch.getChildFile("piped");
    samples::test::makeVersion2Pack(pack);
    juce::StringArray pipes { pipe.getFullPathName() };
    for (const char* name : { "samples/Loop.1.json", "artworks/kickart.png" })
    {
        const auto file = pack.getChildFile(name);
        ASSERT_TRUE(file.deleteFile());
        ASSERT_EQ(::mkfifo(file.getFullPathName().toRawUTF8(), 0644), 0);
        pipes.add(file.getFullPathName());
    }
    const auto later = samples::test::makeSineWav(scratch.getChildFile("later/later.wav"), 0.5);
    {
        juce::ThreadPool pool(1);
        for (const auto& path :
             { folder.getFullPathName(), pipe.getFullPathName(), pack.getFullPathName(), later.getFullPathName() })
            pool.addJob(new tarvelion_engine::ImportPathJob(path, ImportContext()), true);
        const bool ended = tarvelion::test::pollUntil([&] { return pool.getNumJobs() == 0; }, 60000);
        if (!ended) // lets a reader waiting at a pipe go, for the pool to end
            tarvelion::test::pollUntil(
                [&] {
                    for (const auto& path : pipes)
                        if (const int fd = ::open(path.toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
                            ::close(fd);
                    return pool.getNumJobs() == 0;
                },
                30000);
        ASSERT_TRUE(ended) << "an import waited at a pipe";
    }
    EXPECT_EQ(sql("SELECT count(*) FROM samplePacks;"), "1");
    EXPECT_EQ(sql("SELECT count(*) FROM sampleTracks WHERE filePath IN ('" + sound.getFullPathName() + "', '"
                  + later.getFullPathName() + "', '" + pack.getChildFile("samples/Kick.wav").getFullPathName() + "');"),
              "3");
    EXPECT_EQ(sql("SELECT count(*) FROM sampleTracks WHERE filePath LIKE '" + folder.getFullPathName()
                  + "/%' AND filePath != '" + sound.getFullPathName() + "';"),
              "0");

    // Each listed with why, in a folder and alone.
    ImportContext context;
    EXPECT_TRUE(tarvelion_engine::importFolder(folder, context));
    EXPECT_FALSE(tarvelion_engine::importSingleFile(pipe, context));
    for (const auto& [file, kind] : { std::pair { pipe, "a named pipe" }, std::pair { linked, "a named pipe" },
                                      std::pair { device, "a device" }, std::pair { socket, "a socket" } })
        EXPECT_EQ(context.failureReasons[file.getFullPathName()], "Not a regular file: " + juce::String(kind))
            << file.getFullPathName();
}

TEST_F(FolderImportTest, AnUnpackingCutShortByAKillIsClearedAtTheNextStartAndAFinishedOneStays)
{
    // A finished unpacking, then one whose process is killed as it writes a sound past the size its
    // files may have (SIGXFSZ): its document written, the sound half.
    const juce::String writeZips = "import os, sys, zipfile\n"
                                   "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                   "    z.writestr('Kept.json', '{\"name\":\"Kept\"}')\n"
                                   "with zipfile.ZipFile(sys.argv[2], 'w') as z:\n"
                                   "    z.writestr('Killed.json', '{\"name\":\"Killed\"}')\n"
                                   "    z.writestr('samples/Big.wav', os.urandom(4 << 20))\n";
    const auto kept = scratch.getChildFile("Kept.zvxl"), killed = scratch.getChildFile("Killed.zvxl");
    ASSERT_EQ(samples::test::runTool({ "python3", "-c", writeZips, kept.getFullPathName(), killed.getFullPathName() }),
              0);
    ImportContext context;
    ASSERT_TRUE(tarvelion_engine::importPackArchive(context, kept));
    samples::Collection::getInstance().closeDatabase(); // the child holds the file from here

    juce::ChildProcess child;
    ASSERT_TRUE(
        child.start(juce::StringArray { "prlimit", "--fsize=" + juce::String(2 << 20), "--core=0", SAMPLES_IMPORT_CHILD,
                                        scratch.get().getFullPathName(), killed.getFullPathName() },
                    juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE(child.waitForProcessToFinish(60000));
    const auto samplesFolder = samples::trackfiles::getSamplesFolder();
    const auto cutShort = samplesFolder.getChildFile("Killed");
    ASSERT_TRUE(cutShort.getChildFile("Killed.json").existsAsFile()) << "the kill missed the unpacking: " << output;

    samples::Collection::getInstance().open(); // the next start
    EXPECT_FALSE(cutShort.exists());
    EXPECT_TRUE(samplesFolder.getChildFile("Kept/Kept.json").existsAsFile());
    EXPECT_EQ(sql("SELECT name FROM samplePacks;"), "Kept");
}

class ImportReportTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(1024, 768); }

    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F(ImportReportTest, AListLongerThanTheScreenScrollsInABoxAboveTheOkButton)
{
    ImportContext context;
    for (int i = 0; i < 305; ++i)
        context.addFailedFile("/home/user/Music/Crate " + juce::String(i / 20) + "/take-" + juce::String(i) + ".wav",
                              "Not a readable audio file");
    context.addFailedFile("/home/user/Downloads/Bomb.zvxl", "The entry a.wav would unpack 2000000000 bytes");
    context.failedFiles.add(juce::File::getSpecialLocation(juce::File::tempDirectory).getFullPathName());
    tarvelion_engine::showImportReport(context);

    juce::Component::SafePointer<juce::AlertWindow> report;
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows() && report == nullptr; ++i)
            if (auto* window = dynamic_cast<juce::AlertWindow*>(juce::TopLevelWindow::getTopLevelWindow(i)))
                if (window->isShowing()
                    && tarvelion::test::xMapStateOf(tarvelion::test::xWindowOf(*window)) == "IsViewable")
                    report = window;
        return report != nullptr;
    }));
    juce::TextEditor* box = nullptr;
    juce::Button* ok = nullptr;
    for (auto* child : report->getChildren())
    {
        if (auto* editor = dynamic_cast<juce::TextEditor*>(child))
            box = editor;
        if (auto* button = dynamic_cast<juce::TextButton*>(child); button != nullptr && button->getButtonText() == "OK")
            ok = button;
    }
    ASSERT_NE(box, nullptr) << "the list is in a box of its own";
    ASSERT_NE(ok, nullptr);
    if (const char* folder = std::getenv("TARVELION_SCREENSHOTS"))
    {
        tarvelion::test::pump(500); // painted
        tarvelion::test::runAndRead(tarvelion::test::windowShotCommand(tarvelion::test::windowIdOf(*report)) + " > "
                                    + folder + "/import-report.png");
    }

    // Every file is in the box, which scrolls rather than grows; the folder is not a file.
    const auto text = box->getText();
    EXPECT_TRUE(text.startsWith("/home/user/Music/Crate 0/take-0.wav: Not a readable audio file\n"))
        << text.substring(0, 200);
    EXPECT_TRUE(text.endsWith("\n/home/user/Downloads/Bomb.zvxl: The entry a.wav would unpack 2000000000 bytes"));
    EXPECT_EQ(juce::StringArray::fromLines(text).size(), 306);
    EXPECT_GT(box->getTextHeight(), box->getHeight() * 2);
    EXPECT_TRUE(report->getDescription().contains("take-304.wav")) << "read aloud whole";

    // On the X screen: the box, then the OK button below it, all of the window inside the screen.
    const auto sizes = [](const juce::String& geometry) {
        juce::StringArray parts;
        parts.addTokens(geometry, "x+", "");
        return juce::Rectangle<int>(parts[2].getIntValue(), parts[3].getIntValue(), parts[0].getIntValue(),
                                    parts[1].getIntValue());
    };
    const auto root = tarvelion::test::runXTool({ "xwininfo", "-root" });
    const auto screen =
        sizes(root.fromFirstOccurrenceOf("-geometry ", false, false).upToFirstOccurrenceOf("\n", false, false));
    const auto window = sizes(tarvelion::test::xGeometryOf(tarvelion::test::xWindowOf(*report)));
    ASSERT_FALSE(screen.isEmpty()) << root;
    EXPECT_TRUE(screen.contains(window)) << window.toString() << " on " << screen.toString();
    const auto boxArea = box->getBounds() + window.getPosition(), okArea = ok->getBounds() + window.getPosition();
    EXPECT_GE(okArea.getY(), boxArea.getBottom()) << okArea.toString() << " under " << boxArea.toString();
    EXPECT_TRUE(window.contains(okArea) && screen.contains(okArea)) << okArea.toString();

    ok->triggerClick();
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return report == nullptr; }));
}
} // namespace samples::import_tests
