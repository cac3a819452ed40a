/*
 * Exports a small fixture pack to a scratch folder and checks the files, the key order of the
 * documents and the names of the samples. The round trip is the main proof: row counts are taken
 * from the library, the folder is exported, the library is replaced by an empty one, the documents
 * are imported again and the counts must match. The import context carries the layout version, the
 * audio conversion and the name cleanup into an export and brings the failed files back. The
 * question about conversion is tested apart, on a real modal box that is answered through xdotool
 * while the call blocks.
 */
#include "samples/Collection.h"
#include "samples/SampleTrack.h"
#include "samples/import/LibraryControllable.h"
#include "samples/packs/PackExport.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include "PackFixtures.h"
#include "SamplesTestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace samples::pack_export_tests
{
using samples::test::importDocument;
using samples::test::runTool;
using tarvelion_engine::ImportContext;

namespace
{
class PackExportTest : public samples::test::PackLibraryTest
{
protected:
    /** Re-imports every pack document of an exported folder into an empty library. */
    void reimport(const juce::File& folder)
    {
        // This deletes the collection and its library file, so a database reference taken earlier
        // is of no use after a re-import; fetch it from the collection again.
        startEmptyLibrary();
        ImportContext context;
        // The search stays in the top folder, so the track documents under samples are not taken
        // for packs.
        for (const auto& document : folder.findChildFiles(juce::File::findFiles, false, "*.json"))
        {
            // Session documents hold "grids" and are skipped here, since the pack document names
            // them in its "sessions" list. In the layout of one document per session the key is
            // "pads", so both documents are imported and must end up in one pack.
            const auto parsed = samples::test::readJson(document);
            if (!parsed.hasProperty("grids"))
                importDocument(context, document);
        }
    }
};

/** The top-level keys of each JSON document of the folder in written order, by file name relative
    to the folder, as python3's json module (which json.tool uses) reads them; a document it cannot
    read is listed as "invalid". One python3 for all: it is slow to start. */
juce::StringPairArray documentKeys(const juce::File& folder)
{
    // The paths follow the script as arguments and each document gives one line, path=key,key. The
    // try stands inside the loop, so one unreadable document does not hide those after it.
    juce::StringArray argv { "python3", "-c",
                             "import json,sys\n"
                             "for p in sys.argv[1:]:\n"
                             "    try: print(p + '=' + ','.join(json.load(open(p, encoding='utf-8')).keys()))\n"
                             "    except Exception: print(p + '=invalid')\n" };
    // This search goes into subfolders, unlike the one in reimport, so the track documents are
    // listed too.
    for (const auto& document : folder.findChildFiles(juce::File::findFiles, true, "*.json"))
        argv.add(document.getFullPathName());
    juce::String output;
    runTool(argv, &output);
    juce::StringPairArray keys;
    // The path ends at the first equals sign, so the folder's path must not contain one. The keys
    // may, since everything after that sign is kept.
    for (const auto& line : juce::StringArray::fromLines(output.trim()))
        keys.set(juce::File(line.upToFirstOccurrenceOf("=", false, false)).getRelativePathFrom(folder),
                 line.fromFirstOccurrenceOf("=", false, false));
    return keys;
}
/** Answers the modal box that comes up: clicks the named button with xdotool, or with no name
    presses Escape with the pointer over the box once it has the keyboard focus. Runs from a timer,
    which the modal loop serves; repeats until the box is gone (the first click can come before the
    server shows it). A box still up after 30 s is closed, and gaveUp tells of it. */
class ExportBoxAnswer final : private juce::Timer
{
public:
    // Create this before the call that opens the box: that call blocks, and only the timer started
    // here can answer from inside its loop.
    explicit ExportBoxAnswer(juce::String buttonText) : button(std::move(buttonText)) { startTimer(100); }
    ~ExportBoxAnswer() override { stopTimer(); }

    // Name of the last box seen; it stays empty when none has come up.
    juce::String title;
    bool gaveUp = false;

private:
    void timerCallback() override
    {
        // Until an alert box is modal and visible there is nothing to answer, and the next tick
        // looks again. The time limit below is therefore tested only with a box on screen.
        auto* box = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
        if (box == nullptr || !box->isShowing())
            return;
        // Read before the box is answered, because it can be gone by the next tick.
        title = box->getName();
        // The limit counts from the creation of this object, not from the box coming up. Both
        // values are unsigned 32-bit, so the difference stays right when the millisecond counter
        // wraps.
        if (juce::Time::getMillisecondCounter() - started > 30000)
        {
            gaveUp = true;
            // Ends the modal loop, so the blocked call returns and the test fails on gaveUp
            // instead of hanging.
            box->exitModalState(-1);
            return;
        }
        // The pointer moves to the centre of the target in screen coordinates, and the same
        // xdotool call then presses mouse button 1 or the Escape key.
        const auto click = [](juce::Component& target, bool press) {
            const auto centre = target.getScreenBounds().getCentre();
            juce::StringArray arguments { "mousemove", juce::String(centre.x), juce::String(centre.y) };
            arguments.addArray(press ? juce::StringArray { "click", "1" } : juce::StringArray { "key", "Escape" });
            tarvelion::test::runXdotool(arguments);
        };
        if (button.isEmpty())
        {
            // Escape reaches the box only with the keyboard focus. Without it this tick just asks
            // for the focus, and a later tick sends the key.
            if (box->hasKeyboardFocus(true))
                click(*box, false);
            else
                box->grabKeyboardFocus();
            return;
        }
        // The button is found by its exact text among the direct children of the box. If the text
        // matches none, nothing is clicked and the time limit ends the wait.
        for (auto* child : box->getChildren())
            if (auto* b = dynamic_cast<juce::Button*>(child); b != nullptr && b->getButtonText() == button)
                click(*b, true);
    }

    juce::String button;
    // Set before the constructor's body starts the timer, so the first tick already has a valid
    // start time.
    const juce::uint32 started = juce::Time::getMillisecondCounter();
};

class ExportQuestionTest : public ::testing::Test
{
protected:
    // Runs once before the first fixture object exists, so the display is chosen before the gui
    // member starts JUCE.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(1024, 768); }

    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F(ExportQuestionTest, TheConversionBoxGivesTheChosenEncodingAndEscapeCancelsTheExport)
{
    // "Keep original" and Escape must stay distinct: the first gives a value that is an empty
    // string, the second gives no value at all. A caller that tests only for an empty string would
    // export after a cancel.
    const struct
    {
        const char* answer;     // empty: Escape
        const char* conversion; // null: the export is cancelled
    } cases[] = { { "Keep original", "" }, { "Encode to OGG", "ogg" }, { "Encode to FLAC", "flac" }, { "", nullptr } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        // A new answerer for each case gives it its own 30 seconds and an empty title.
        ExportBoxAnswer answer(c.answer);
        const auto conversion = tarvelion_engine::askExportAudioConversion();
        ASSERT_FALSE(answer.gaveUp);
        EXPECT_EQ(answer.title, "Convert");
        ASSERT_EQ(conversion.has_value(), c.conversion != nullptr);
        if (conversion)
            EXPECT_EQ(*conversion, c.conversion);
    }
}

TEST_F(PackExportTest, TheSessionDocumentLayoutKeepsItsKeyOrderAndImportsToTheSameRows)
{
    const auto packId = importVersion2Pack();
    // The fixture gives 1|2|3|2|3: one pack, two sessions, three columns (2 + 1), two tracks and
    // three pads on pad grids (2 + 1). The pad on the drum grid is not counted.
    const auto before = rowCounts();
    const auto folder = scratch.getChildFile("Export");
    ImportContext context;
    ASSERT_TRUE(tarvelion_engine::exportPackToFolder(folder, packId, context));

    for (const char* name : { "Beats.json", "4x8.json", "2x2.json", "samples/Kick.wav", "samples/Kick.json",
                              "samples/Loop.1.wav", "samples/Loop.1.json" })
        EXPECT_TRUE(folder.getChildFile(name).existsAsFile()) << name;
    EXPECT_EQ(folder.getChildFile("artworks").getNumberOfChildFiles(juce::File::findFiles), 2); // picture, thumbnail
    const auto keys = documentKeys(folder);
    // The pack document, two session documents and two track documents.
    EXPECT_EQ(keys.size(), 5);
    for (const auto& name : keys.getAllKeys())
        EXPECT_NE(keys[name], "invalid") << name;
    const auto packKeys = keys["Beats.json"];
    EXPECT_TRUE(packKeys.startsWith("name,short_description,long_description,author,")) << packKeys;
    EXPECT_TRUE(packKeys.endsWith(",productId,image,drumQuantize,samples,sessions")) << packKeys;
    EXPECT_EQ(keys["4x8.json"], "row_number,column_number,effect_name,effect_x,effect_y,effect_lock,tracks,grids");
    const auto pack = samples::test::readJson(folder.getChildFile("Beats.json"));
    // The order of the sessions is that of the imported pack document, and the samples are listed
    // with their extensions.
    EXPECT_EQ(juce::JSON::toString(pack["sessions"], true), R"(["4x8.json", "2x2.json"])");
    EXPECT_EQ(juce::JSON::toString(pack["samples"], true), R"(["Kick.wav", "Loop.1.wav"])");
    const auto track = samples::test::readJson(folder.getChildFile("samples/Kick.json"));
    EXPECT_EQ(track["name"].toString(), "Kick.wav");
    EXPECT_FALSE(static_cast<bool>(track["user"]));

    reimport(folder);
    EXPECT_EQ(rowCounts(), before);
}

TEST_F(PackExportTest, TheOneDocumentPerSessionLayoutWritesEachSessionWithoutItsDrumGrid)
{
    const auto packId = importVersion2Pack();
    const auto before = rowCounts();
    const auto folder = scratch.getChildFile("Export");
    ImportContext context;
    context.packVersion = 1;
    ASSERT_TRUE(tarvelion_engine::exportPackToFolder(folder, packId, context));

    // Without a separate pack document the top folder holds just the two session documents; the
    // pack's own keys are repeated in both.
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, "*.json").size(), 2);
    const auto large = folder.getChildFile("Beats 4x8.json");
    const auto allKeys = documentKeys(folder);
    EXPECT_EQ(allKeys["Beats 2x2.json"].fromLastOccurrenceOf("effect_lock,", false, false), "pads,tracks,samples");
    const auto keys = allKeys["Beats 4x8.json"];
    EXPECT_TRUE(keys.contains(",drumQuantize,row_number,column_number,effect_name,effect_x,effect_y,effect_lock,"
                              "pads,tracks,samples"))
        << keys;
    const auto document = samples::test::readJson(large);
    EXPECT_EQ(document["name"].toString(), "Beats 4x8");
    // The two pads of the pad grid. The drum grid's single pad would make three.
    EXPECT_EQ(document["pads"].size(), 2);

    reimport(folder);
    // The counts match although the drum grid was left out, because rowCounts takes pads only from
    // grids of type 0.
    EXPECT_EQ(rowCounts(), before);

    context.packVersion = 3;
    const auto other = scratch.getChildFile("Other");
    // A layout number of 3 is refused before anything is written, so not even the folder appears.
    EXPECT_FALSE(tarvelion_engine::exportPackToFolder(other, packId, context));
    EXPECT_FALSE(other.exists());
}

TEST_F(PackExportTest, EachLayoutBringsBackEverySessionAndEachPadsOwnSample)
{
    for (const int version : { 1, 2 })
    {
        SCOPED_TRACE(version);
        // The pass before leaves its re-imported pack in the library, which would spoil the counts
        // of this one.
        startEmptyLibrary();
        const auto packId = importVersion2Pack();
        auto& database = *samples::Collection::getInstance().getDatabase();
        // Loop.1's media becomes an AIFF file of Kick's base name; the 2x2 session loses its pad grid.
        const auto aiff = scratch.getChildFile("Source/samples/Kick.aif");
        // Kick.wav and Kick.aif differ as files, but both would need samples/Kick.json as their
        // track document. The exporter must therefore rename the whole pair, giving Kick(2).aif
        // and Kick(2).json.
        ASSERT_EQ(runTool({ "sox", "-n", "-r", "44100", "-c", "2", "-t", "aiff", aiff.getFullPathName(), "synth", "0.5",
                            "sine", "220" }),
                  0);
        // The second argument holds the new values and the third selects the row. The imported
        // track is found as "Loop.1", without the extension.
        ASSERT_TRUE(database.update("sampleTracks",
                                    samples::test::namedValues({ { "filePath", aiff.getFullPathName() } }),
                                    samples::test::namedValues({ { "name", "Loop.1" } })));
        const auto small = database.selectId("sampleSessions", samples::test::namedValues({ { "columnCount", 2 } }));
        for (auto* grid : database.getGridsOfSession(small))
        {
            const auto gridId =
                samples::test::namedValues({ { "sampleGridId", static_cast<juce::int64>(grid->getRowId()) } });
            // The pads go before their grid, since they refer to it by its id.
            ASSERT_TRUE(database.deleteRows("samplePads", gridId));
            ASSERT_TRUE(database.deleteRows(
                "sampleGrids", samples::test::namedValues({ { "id", static_cast<juce::int64>(grid->getRowId()) } })));
        }
        const auto before = rowCounts();
        // One pack, two sessions, three columns, two tracks, and two pads: the 2x2 session's only
        // pad is gone. The session itself must still survive the export without a pad grid.
        ASSERT_EQ(before, "1|2|3|2|2");

        const auto folder = scratch.getChildFile("Export" + juce::String(version));
        ImportContext context;
        context.packVersion = version;
        ASSERT_TRUE(tarvelion_engine::exportPackToFolder(folder, packId, context));
        for (const char* name :
             { "samples/Kick.wav", "samples/Kick.json", "samples/Kick(2).aif", "samples/Kick(2).json" })
            EXPECT_TRUE(folder.getChildFile(name).existsAsFile()) << name;

        reimport(folder);
        EXPECT_EQ(rowCounts(), before);
        juce::StringArray files;
        // The database is fetched anew because reimport replaced the collection. The names are
        // then sorted, so the import order does not matter; "(" sorts before ".", which puts
        // Kick(2).aif first.
        for (auto* track : samples::Collection::getInstance().getDatabase()->selectRows("sampleTracks", {}, "id"))
            files.add(juce::File(track->getValues()["filePath"].toString()).getFileName());
        files.sort(false);
        EXPECT_EQ(files.joinIntoString("|"), "Kick(2).aif|Kick.wav");
    }
}

TEST_F(PackExportTest, ConvertedSamplesAreVorbisOrFlacAndAMissedSampleFailsTheExport)
{
    const auto packId = importVersion2Pack();
    const struct
    {
        const char* conversion;
        const char* codec;
    } cases[] = { { "ogg", "vorbis" }, { "flac", "flac" } };
    for (const auto& c : cases)
    {
        const auto folder = scratch.getChildFile(c.conversion);
        ImportContext context;
        context.audioConversion = c.conversion;
        ASSERT_TRUE(tarvelion_engine::exportPackToFolder(folder, packId, context)) << c.conversion;
        const auto converted = folder.getChildFile("samples/Kick." + juce::String(c.conversion));
        juce::String codec;
        // These options make ffprobe print the bare codec name, so the content of the file is
        // tested and not just its extension.
        runTool({ "ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "default=nw=1:nk=1",
                  converted.getFullPathName() },
                &codec);
        EXPECT_EQ(codec.trim(), c.codec);
        EXPECT_FALSE(folder.getChildFile("samples/Kick.wav").exists());
        const auto session = samples::test::readJson(folder.getChildFile("4x8.json"));
        // The pads must name the converted file, such as Kick.ogg, or an import would look for a
        // sample that is not in the folder.
        EXPECT_EQ(session["grids"][0]["pads"][0]["sampleName"].toString(), converted.getFileName());
    }

    const auto missing = scratch.getChildFile("Source/samples/Loop.1.wav");
    // The track's row stays in the library while its file is gone. The export reports false and
    // lists the path, yet still writes the other sample.
    ASSERT_TRUE(missing.deleteFile());
    ImportContext context;
    const auto folder = scratch.getChildFile("Incomplete");
    EXPECT_FALSE(tarvelion_engine::exportPackToFolder(folder, packId, context));
    EXPECT_EQ(context.failedFiles, juce::StringArray(missing.getFullPathName()));
    EXPECT_TRUE(folder.getChildFile("samples/Kick.wav").existsAsFile());
}

TEST_F(PackExportTest, ExportNamesAreLegalFileNames)
{
    auto& database = *samples::Collection::getInstance().getDatabase();
    // With ".wav" this makes 204 characters. The expected name is cut to 128 in front of the
    // extension: 124 letters and the 4 of ".wav".
    const juce::String longName = juce::String::repeatedString("a", 200);
    const struct
    {
        const char* name;
        juce::String path;
        int mediaType;
        bool cleanup;
        const char* conversion;
        juce::String expected;
    } cases[] = {
        { "My:Loop?", "/p/x.wav", 1, true, "", "MyLoop.wav" },
        { "Kick", "/p/Kick.wav", 1, false, "ogg", "Kick.ogg" },
        { "Clip", "/p/clip.mov", 2, false, "ogg", "clip.mov" },
        { "Long", "/p/" + longName + ".wav", 1, false, "", juce::String::repeatedString("a", 124) + ".wav" },
        { "Odd", "/p/a\"#@,;<>*^|b.wav", 1, false, "", "ab.wav" },
    };
    // Cleanup builds the name from the track's name and the path's extension; otherwise the path's
    // file name is used. A conversion changes the extension of media type 1 but leaves the type 2
    // clip as .mov. The files need not exist, as only names are worked out.
    for (const auto& c : cases)
    {
        juce::NamedValueSet values;
        values.set("name", c.name);
        values.set("filePath", c.path);
        values.set("mediaTypeId", c.mediaType);
        const auto id = database.insertOrFail(samples::SampleTrack::tableName, values);
        ASSERT_NE(id, -1) << c.name;
        ImportContext context;
        context.cleanupFileNames = c.cleanup;
        context.audioConversion = c.conversion;
        EXPECT_EQ(tarvelion_engine::getExportSampleName(context, samples::SampleTrack(database.getSampleTrack(id))),
                  c.expected)
            << c.name;
    }
}
} // namespace samples::pack_export_tests
