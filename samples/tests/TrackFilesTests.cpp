/*
 * Checks what creating and removing tracks and recordings does to files on disk: artwork sizes and
 * names, and which files a removal may delete. The tests work in a scratch folder whose Documents
 * folder is set as the product's, with the database inside it. Image sizes and name hashes are
 * worked out by outside tools, so the tested code is not compared with itself. The removal tests
 * run a table of cases against one database, adding a row with artwork, removing it and looking at
 * what is left.
 */
#include "samples/SampleTrack.h"
#include "samples/SessionRecording.h"
#include "samples/TrackFiles.h"

#include "SamplesTestSupport.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <unistd.h>

namespace samples::track_files_tests
{
using samples::test::ScopedProductFeatures;
using samples::test::ScratchFolder;

namespace
{
juce::String runTool(const juce::StringArray& command) { return tarvelion::test::runXTool(command).trim(); }

// JUCE opens an existing file for appending, so the path should be new; the callers give each
// image a name of its own.
juce::File writePng(const juce::File& file, int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), juce::Colours::orange);
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
    return file;
}

// The content is not real audio; the tests ask only whether the file exists.
juce::File writeFile(const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText("audio");
    return file;
}

class TrackFilesTest : public ::testing::Test
{
protected:
    // The services are one shared object into which a test may put an executable path, hence the
    // reset both before and after a test.
    void SetUp() override { tarvelion_program::getTestProgramServices().reset(); }
    void TearDown() override { tarvelion_program::getTestProgramServices().reset(); }

    std::int64_t insertTrack(const juce::String& path, const juce::String& resetFile = {})
    {
        juce::NamedValueSet row;
        row.set("name", "track");
        row.set("filePath", path);
        row.set("resetFile", resetFile);
        const auto id = database->insertOrFail(SampleTrack::tableName, row);
        SampleTrack track(database->getSampleTrack(id));
        track.setArtworkFromImage(image, true);
        return id;
    }

    // Declared in order of dependence: Documents lies in the scratch folder, and the features are
    // set before the database is made. Destruction in reverse ends the database before the folder
    // and JUCE last.
    juce::ScopedJuceInitialiser_GUI gui;
    ScratchFolder scratch;
    juce::File documents { scratch.getChildFile("Documents") };
    ScopedProductFeatures features { samples::test::featuresWithDocuments(documents) };
    juce::File samplesFolder { documents.getChildFile("Samples") };
    juce::File image { writePng(scratch.getChildFile("cover.png"), 40, 30) };
    std::unique_ptr<Database> database { std::make_unique<Database>(documents.getChildFile("library.db")) };
};
} // namespace

TEST_F(TrackFilesTest, ThumbnailsAreTwoHundredPixelsWide)
{
    const struct
    {
        int width, height;
        // The height follows the ratio and is rounded: 300 * 200 / 400 is 150, and 400 * 200 / 300
        // is 266.67, so 267.
        const char* thumbnail;
    } cases[] = { { 400, 300, "200x150" }, { 300, 400, "200x267" } };
    for (const auto& c : cases)
    {
        const auto source = writePng(scratch.getChildFile(juce::String(c.width) + ".png"), c.width, c.height);
        // The returned name has no extension; the full image is name.png and the small one
        // name_thumb.png.
        const auto name = SampleTrack::createArtwork(source);
        const auto folder = trackfiles::getTrackArtworksFolder();
        // The full image must keep the size of its source.
        EXPECT_EQ(runTool({ "identify", "-format", "%wx%h", folder.getChildFile(name + ".png").getFullPathName() }),
                  juce::String(c.width) + "x" + juce::String(c.height));
        EXPECT_EQ(
            runTool({ "identify", "-format", "%wx%h", folder.getChildFile(name + "_thumb.png").getFullPathName() }),
            c.thumbnail);
    }
}

TEST_F(TrackFilesTest, ArtworkNamesAreThePathsHashAndCountOnWhenTaken)
{
    // A hex escape swallows all hex digits that follow, so the literal is broken before "code",
    // whose c would otherwise join the escape. The accented letters show whether the hash counts
    // characters or bytes.
    const auto source = writePng(scratch.getChildFile(juce::String::fromUTF8("\xc3\x9c"
                                                                             "n\xc3\xaf"
                                                                             "code cover.png")),
                                 8, 8);
    // Computes the hash independently, as h * 101 + code point modulo 2^64, printed in hex. The
    // text "/a" would give 47 * 101 + 97 = 4844, which is 12ec.
    const auto expected = runTool({ "python3", "-c",
                                    "import sys\nh = 0\nfor c in sys.argv[1]: h = (h * 101 + ord(c)) % 2**64\n"
                                    "print('%x' % h)",
                                    source.getFullPathName() });
    EXPECT_EQ(SampleTrack::createArtwork(source), expected);
    // The same path gives the same hash and the first call has taken that name, so a counter is
    // added. It goes before _thumb.
    EXPECT_EQ(SampleTrack::createArtwork(source), expected + "(2)");
    EXPECT_TRUE(trackfiles::getTrackArtworksFolder().getChildFile(expected + "(2)_thumb.png").existsAsFile());
}

TEST_F(TrackFilesTest, RemovingTracksDeletesOnlyWhatLiesInsideSamples)
{
    samples::test::createTrackKeyTables(*database);
    ASSERT_TRUE(database->getConnection().execute(SampleTrack::getCreateTableStatement()));
    // Places the executable so that App/Resources, where the pack file is written, lies beside its
    // folder; the default-pack case depends on this.
    tarvelion_program::getTestProgramServices().setExecutableFile(scratch.getChildFile("App/MacOS/App"));

    const auto outside = scratch.getChildFile("outside");
    const auto packFile = writeFile(scratch.getChildFile("App/Resources/Sample Packs/P/pack.wav"));
    const auto linkedFile = writeFile(outside.getChildFile("linked.wav"));
    // The parent is Samples itself, which must exist before a link can be made in it.
    samplesFolder.getChildFile("link").getParentDirectory().createDirectory();
    // By its text, link/linked.wav lies inside Samples, though the file it reaches does not.
    ASSERT_EQ(::symlink(outside.getFullPathName().toRawUTF8(),
                        samplesFolder.getChildFile("link").getFullPathName().toRawUTF8()),
              0);
    // Keeps the folder from becoming empty when b.wav beside it is removed.
    writeFile(samplesFolder.getChildFile("kept/other.wav"));
    samplesFolder.getChildFile("artworks").createDirectory();

    // The initialisers write the files, so all of them exist before the first removal, and one
    // that reaches too far can show up in a later case.
    const struct
    {
        const char* what;
        juce::String path, resetFile;
        // Paths relative to the scratch folder. For gone, neither a file nor a folder may be
        // there; kept must name existing files, so a folder cannot be listed in it.
        juce::StringArray gone, kept;
    } cases[] = {
        { "the last file of a sub-folder",
          writeFile(samplesFolder.getChildFile("solo/a.wav")).getFullPathName(),
          {},
          { "Documents/Samples/solo" },
          {} },
        { "a file beside another",
          writeFile(samplesFolder.getChildFile("kept/b.wav")).getFullPathName(),
          {},
          { "Documents/Samples/kept/b.wav" },
          { "Documents/Samples/kept/other.wav" } },
        { "a default-pack file",
          SampleTrack::encodeFilePath(packFile),
          {},
          {},
          { "App/Resources/Sample Packs/P/pack.wav" } },
        { "a syphon source", "syphon://server", {}, {}, {} },
        { "a file behind a link out of Samples",
          samplesFolder.getChildFile("link/linked.wav").getFullPathName(),
          {},
          {},
          { "outside/linked.wav" } },
        { "a reset file with artworks beside its folder",
          "syphon://other",
          writeFile(samplesFolder.getChildFile("reset/r.wav")).getFullPathName(),
          { "Documents/Samples/reset", "Documents/Samples/artworks" },
          {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto id = insertTrack(c.path, c.resetFile);
        SampleTrack track(database->getSampleTrack(id));
        // Taken before the removal, while the track still has its artwork, so the check afterwards
        // looks at the file that was really there.
        const auto artwork = track.getArtworkFile(false);
        ASSERT_TRUE(artwork.existsAsFile());
        ASSERT_TRUE(track.getArtworkFile(true).existsAsFile());
        track.removeFromDatabase();
        EXPECT_EQ(database->getSampleTrack(id), nullptr);
        EXPECT_FALSE(artwork.existsAsFile());
        EXPECT_FALSE(track.getArtworkFile(true).existsAsFile());
        for (const auto& gone : c.gone)
            EXPECT_FALSE(scratch.getChildFile(gone).exists()) << gone;
        for (const auto& kept : c.kept)
            EXPECT_TRUE(scratch.getChildFile(kept).existsAsFile()) << kept;
    }
    EXPECT_TRUE(linkedFile.existsAsFile());
    // The artworks folder with the underscore must outlast the removals, unlike the plain one,
    // which the last case expects to be gone.
    EXPECT_TRUE(samplesFolder.getChildFile("_artworks").isDirectory());
}

TEST_F(TrackFilesTest, ARecordingsFileGoesOnlyFromTheRecordingFolders)
{
    ASSERT_TRUE(database->getConnection().execute(SessionRecording::getCreateTableStatement()));
    const auto recordings = documents.getChildFile("Recordings");
    const auto elsewhere = writeFile(scratch.getChildFile("mine/take.wav"));
    recordings.createDirectory();
    // A link inside Recordings to a file outside; deleting through it would destroy a file the
    // recordings do not own.
    ASSERT_EQ(::symlink(elsewhere.getFullPathName().toRawUTF8(),
                        recordings.getChildFile("link.wav").getFullPathName().toRawUTF8()),
              0);
    const struct
    {
        juce::File file;
        // The last three cases all lead to mine/take.wav: directly, through the link, and by two
        // steps up from Documents/Recordings. That one file must therefore survive three removals.
        bool deleted;
    } cases[] = {
        { writeFile(recordings.getChildFile("take.wav")), true },
        { elsewhere, false },
        { recordings.getChildFile("link.wav"), false },
        { recordings.getChildFile("../../mine/take.wav"), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file.getFullPathName());
        juce::NamedValueSet row;
        row.set("name", "take");
        row.set("filePath", c.file.getFullPathName());
        juce::Image picture(juce::Image::RGB, 40, 20, true);
        // A picture is saved for each case, because the artwork must go even where the recording's
        // file has to stay.
        row.set("artworkId", SessionRecording::saveArtworkImage(picture, "take"));
        const auto id = database->insertOrFail(SessionRecording::tableName, row);
        SessionRecording recording(database->getSessionRecording(id));
        const auto artwork = recording.getArtworkFile(false);
        ASSERT_TRUE(artwork.existsAsFile());
        recording.removeFromDatabase();
        EXPECT_EQ(database->getSessionRecording(id), nullptr);
        EXPECT_FALSE(artwork.existsAsFile());
        // After the removal the recording has no artwork id left, so the thumbnail's name shrinks
        // to its bare suffix.
        EXPECT_EQ(recording.getArtworkFile(true), recordings.getChildFile("_artworks/_thumb.png"));
        // existsAsFile follows links, so the link's case needs both the link and its target to be
        // still there.
        EXPECT_EQ(juce::File(c.file.getFullPathName()).existsAsFile(), !c.deleted);
    }
    EXPECT_TRUE(elsewhere.existsAsFile());
}
} // namespace samples::track_files_tests
