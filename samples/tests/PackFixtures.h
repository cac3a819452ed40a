#pragma once

#include "samples/ImportContext.h"
#include "samples/packs/PackDocumentFiles.h"
#include "samples/packs/PackDocuments.h"

#include "SamplesTestSupport.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace samples::test
{
/** Runs a program (no shell) and gives its exit code; its output goes to output when asked. */
inline int runTool(const juce::StringArray& argv, juce::String* output = nullptr)
{
    juce::ChildProcess process;
    if (!process.start(argv, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;
    const auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish(60000);
    if (output != nullptr)
        *output = text;
    return static_cast<int>(process.getExitCode());
}

/** A stereo 440 Hz sine of the length made by sox. */
inline juce::File makeSineWav(const juce::File& file, double seconds = 2.0)
{
    file.getParentDirectory().createDirectory();
    EXPECT_EQ(runTool({ "sox", "-n", "-r", "44100", "-c", "2", "-t", "wav", file.getFullPathName(), "synth",
                        juce::String(seconds), "sine", "440" }),
              0);
    return file;
}

/** A small PNG of one colour. */
inline juce::File makePng(const juce::File& file, int width = 40, int height = 20)
{
    file.getParentDirectory().createDirectory();
    juce::Image image(juce::Image::RGB, width, height, true);
    image.clear(image.getBounds(), juce::Colours::orange);
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
    return file;
}

inline juce::File writeText(const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE(file.replaceWithText(text, false, false, "\n"));
    return file;
}

/** The two samples of the test packs, with their track documents and Kick's artwork. */
inline void makePackSamples(const juce::File& folder)
{
    const auto samples = folder.getChildFile("samples");
    makeSineWav(samples.getChildFile("Kick.wav"));
    makeSineWav(samples.getChildFile("Loop.1.wav"), 0.5);
    writeText(samples.getChildFile("Kick.json"),
              R"({"name":"Kick.wav","displayName":"Kick","duration":2.0,"bpm":120,"type":"user","beats":4,)"
              R"("key":"C","start":0,"end":1,"attack":0,"decay":0.5,"sustain":1,"releas":0.3,"release":0.9,)"
              R"("mediaTypeId":1,"artworkId":"kickart"})");
    writeText(samples.getChildFile("Loop.1.json"),
              R"({"name":"Loop.1.wav","displayName":"","type":"User","mediaTypeId":1,"duration":0.5})");
    makePng(folder.getChildFile("artworks").getChildFile("kickart.png"));
}

/** The session of 4 columns and 8 rows: two columns, a pad grid with two pads, a drum grid with one. */
inline juce::String largeSessionKeys()
{
    return R"("column_number":4,"row_number":8,"effect_name":"","effect_x":0.25,"effect_y":0.75,"effect_lock":true)";
}
inline juce::String largeSessionTracks() { return R"([{"col":0,"level":1,"filter":0.2},{"col":1,"level":0.5}])"; }
inline juce::String largeSessionPads()
{
    return R"([{"sampleName":"Kick.wav","col":0,"line":0,"playMode":0,"repeat":3,"colorId":5},)"
           R"({"sampleName":"Loop.1.wav","col":1,"line":0,"playMode":1,"gain":0.5}])";
}
inline juce::String packKeys(const juce::String& name, const juce::String& productId)
{
    return R"("name":")" + name + R"(","author":"Ann","bpm":126,"quantize":4,"version":"2","key":"C","user":0,)"
           + R"("productId":")" + productId + R"(")";
}

/** A pack folder in the layout with session documents: "<name>.json", 4x8.json and 2x2.json. */
inline juce::File makeVersion2Pack(const juce::File& folder, const juce::String& name = "Beats",
                                   const juce::String& productId = "com.test.beats")
{
    makePackSamples(folder);
    writeText(folder.getChildFile("4x8.json"),
              "{" + largeSessionKeys() + R"(,"tracks":)" + largeSessionTracks() + R"(,"grids":[{"grid_type":0,"pads":)"
                  + largeSessionPads()
                  + R"(},{"grid_type":1,"pads":[{"sampleName":"Kick.wav","col":0,"line":0,"playMode":0}]}]})");
    writeText(folder.getChildFile("2x2.json"),
              R"({"column_number":2,"row_number":2,"tracks":[{"col":0}],)"
              R"("grids":[{"grid_type":0,"pads":[{"sampleName":"Kick.wav","col":0,"line":1,"playMode":0}]}]})");
    return writeText(folder.getChildFile(name + ".json"),
                     "{" + packKeys(name, productId) + R"(,"sessions":["4x8.json","2x2.json"]})");
}

/** The same pack in the layout of one document per session: "<name> 4x8.json" and "<name> 2x2.json". */
inline juce::StringArray makeVersion1Pack(const juce::File& folder, const juce::String& name = "Beats",
                                          const juce::String& productId = "com.test.beats")
{
    makePackSamples(folder);
    const auto large = writeText(folder.getChildFile(name + " 4x8.json"),
                                 "{" + packKeys(name + " 4x8", productId) + "," + largeSessionKeys() + R"(,"pads":)"
                                     + largeSessionPads() + R"(,"tracks":)" + largeSessionTracks() + "}");
    const auto small =
        writeText(folder.getChildFile(name + " 2x2.json"),
                  "{" + packKeys(name + " 2x2", productId)
                      + R"(,"column_number":2,"row_number":2,)"
                        R"("pads":[{"sampleName":"Kick.wav","col":0,"line":1,"playMode":0}],"tracks":[{"col":0}]})");
    return { large.getFullPathName(), small.getFullPathName() };
}

inline juce::var readJson(const juce::File& file) { return tarvelion_engine::packfiles::readJsonObject(file); }

/** Parses and imports one pack document. */
inline std::int64_t importDocument(tarvelion_engine::ImportContext& context, const juce::File& document)
{
    return tarvelion_engine::importPackDocument(context, tarvelion_engine::packfiles::readJsonObject(document),
                                                document);
}

/** A new library into which a test imports the pack of makeVersion2Pack. */
class PackLibraryTest : public LibraryFolderTest
{
protected:
    void SetUp() override
    {
        LibraryFolderTest::SetUp();
        openNewLibrary();
    }

    std::int64_t importVersion2Pack()
    {
        tarvelion_engine::ImportContext context;
        const auto id = importDocument(context, makeVersion2Pack(scratch.getChildFile("Source")));
        EXPECT_NE(id, -1);
        return id;
    }

    /** Rows of the pack tables: packs, sessions, columns, tracks, and the pads of pad grids. */
    juce::String rowCounts()
    {
        auto& database = *samples::Collection::getInstance().getDatabase();
        juce::StringArray counts;
        for (const char* table : { "samplePacks", "sampleSessions", "samplePackColumns", "sampleTracks" })
            counts.add(juce::String(database.selectRows(table).size()));
        int padGridPads = 0;
        for (auto* grid : database.selectRows("sampleGrids"))
            if (static_cast<int>(grid->getValues()["gridType"]) == 0)
                padGridPads += database.getPadsOfGrid(grid->getRowId()).size();
        counts.add(juce::String(padGridPads));
        return counts.joinIntoString("|");
    }

    /** An empty library in place of the current one (a new collection: its name caches go too). */
    void startEmptyLibrary()
    {
        samples::Collection::deleteInstance();
        libraryFile().deleteFile();
        samples::Collection::getInstance().open();
    }
};
} // namespace samples::test
