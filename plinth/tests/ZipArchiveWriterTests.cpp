/*
 * Checks the zip writer against real archives on disk, built in scratch folders that are deleted
 * when each test ends. Files are queued through addFile or tryAddFile, and the archive appears on
 * close. The result is then read back by other means: the unzip and zipinfo tools, libzip
 * directly, or ZipArchiveReader. Later tests cover archives that cannot be opened or written, a
 * full disk, and the replaceable source of the pack password, which is shared by the tests and so
 * is reset after use.
 */
#include "platform/tests/TmpfsMount.h"
#include "plinth/tests/ZipTestSupport.h"
#include "plinth/zip/ZipArchiveReader.h"
#include "plinth/zip/ZipArchiveWriter.h"
#include "plinth/zip/ZipPassword.h"
#include "tests/ScopedFailureLog.h"

#include <gtest/gtest.h>

#include <map>

using namespace plinth::test;
using plinth::ZipArchiveReader;
using plinth::ZipArchiveWriter;

namespace
{
// Entry name -> compression method, from `zipinfo -v`.
std::map<juce::String, juce::String> methodsFromZipinfo(const juce::String& report)
{
    std::map<juce::String, juce::String> methods;
    juce::StringArray blocks;
    // addTokens splits at single characters, not at a phrase, so the heading is first turned into
    // one control character that the report is not expected to contain.
    blocks.addTokens(report.replace("Central directory entry #", "\x01"), "\x01", "");
    // The text before the first heading describes the archive as a whole, not an entry.
    blocks.remove(0);
    for (const auto& block : blocks)
    {
        juce::StringArray lines;
        lines.addLines(block);
        juce::String name;
        for (int i = 1; i < lines.size() && name.isEmpty(); ++i)
            if (lines[i].trim().isNotEmpty() && !lines[i].trim().startsWith("---"))
                name = lines[i].trim();
        for (const auto& line : lines)
            if (line.trim().startsWith("compression method:"))
                methods[name] = line.fromFirstOccurrenceOf(":", false, false).trim();
    }
    return methods;
}

// Reads one entry through libzip, without the project's own reader. The bracketed fallback texts
// make a failed comparison show whether the archive or the entry was absent.
juce::String entryText(const juce::File& archive, const char* name)
{
    int error = 0;
    zip_t* za = zip_open(archive.getFullPathName().toRawUTF8(), ZIP_RDONLY, &error);
    if (za == nullptr)
        return "<no archive>";
    juce::String text = "<no entry>";
    zip_stat_t info;
    if (zip_stat(za, name, 0, &info) == 0)
        if (zip_file_t* f = zip_fopen(za, name, 0))
        {
            std::string data(static_cast<size_t>(info.size), '\0');
            zip_fread(f, data.data(), data.size());
            zip_fclose(f);
            text = juce::String(data);
        }
    // The archive was only read, so it is released without the write that zip_close is for.
    zip_discard(za);
    return text;
}
} // namespace

TEST(ZipArchiveWriter, ExportPassesUnzipWithJsonDeflatedAndSamplesStored)
{
    ScratchFolder scratch;
    const juce::File exportFolder = scratch / "export";
    juce::String json = "{\n";
    for (int i = 0; i < 400; ++i)
        json << "  \"sample" << i << "\": \"samples/kick.wav\",\n";
    json << "}\n";
    ASSERT_TRUE(writeFile(exportFolder.getChildFile("pack.json"), json));
    ASSERT_TRUE(writeFile(exportFolder.getChildFile("docs/info.json"), json));
    // The seeds differ, so the three binary files have different contents, yet each run produces
    // the same bytes.
    ASSERT_TRUE(writeFile(exportFolder.getChildFile("samples/kick.wav"), randomBlock(200000, 1)));
    ASSERT_TRUE(writeFile(exportFolder.getChildFile("samples/sub/snare.wav"), randomBlock(50000, 2)));
    ASSERT_TRUE(writeFile(exportFolder.getChildFile("artworks/cover.png"), randomBlock(3000, 3)));

    // The archive lies beside the export folder, not in it, so the walk below cannot pick it up.
    const juce::File archive = scratch / "My Pack.zvxl";
    {
        ZipArchiveWriter writer(archive, plinth::ZipPassword::getPackPassword());
        ASSERT_TRUE(writer.isOpen());
        for (const auto& entry : juce::RangedDirectoryIterator(exportFolder, true, "*.*", juce::File::findFiles))
        {
            const juce::File file = entry.getFile();
            // For samples/sub/snare.wav this gives "samples/sub". For pack.json it gives ".",
            // which is passed on as an empty text so that the entry name gets no "./" prefix. Only
            // .json files ask for compression.
            const juce::String folder = file.getParentDirectory().getRelativePathFrom(exportFolder);
            EXPECT_TRUE(writer.addFile(file, folder == "." ? juce::String() : folder, file.hasFileExtension(".json")));
        }
        EXPECT_FALSE(archive.exists()) << "nothing is written before close";
        EXPECT_TRUE(writer.close());
        EXPECT_FALSE(writer.close()) << "closed once";
    }

    // unzip -t unpacks every entry in memory and checks its CRC, so exit code 0 vouches for the
    // contents as well as the directory.
    const auto test = runTool("unzip -t " + quoted(archive));
    EXPECT_EQ(test.exitCode, 0) << test.output;

    const auto info = runTool("zipinfo -v " + quoted(archive));
    ASSERT_EQ(info.exitCode, 0) << info.output;
    const auto methods = methodsFromZipinfo(info.output);
    const std::map<juce::String, juce::String> expected = {
        { "pack.json", "deflated" },
        { "docs/info.json", "deflated" },
        { "samples/kick.wav", "none (stored)" },
        { "samples/sub/snare.wav", "none (stored)" },
        { "artworks/cover.png", "none (stored)" },
    };
    // Comparing whole maps also catches extra, missing or misnamed entries, not just wrong
    // methods.
    EXPECT_EQ(methods, expected) << info.output;
    // grep -c counts matching lines, one per entry, so five files must give 5 even though the
    // writer was handed a password.
    EXPECT_EQ(runTool("zipinfo -v " + quoted(archive) + " | grep -c 'not encrypted'").output.trim(), "5")
        << "the program writes no encrypted entries";
}

TEST(ZipArchiveWriter, ExistingArchiveKeepsItsEntriesAndSameNameIsReplaced)
{
    ScratchFolder scratch;
    const juce::File archive = scratch / "pack.zip";
    ASSERT_TRUE(makeArchive(archive, { { "keep.txt", "kept" }, { "a/b/x.txt", "one" } }));
    const juce::File x = scratch / "x.txt";
    ASSERT_TRUE(writeFile(x, juce::String("two")));
    const juce::File root = scratch / "root.txt";
    ASSERT_TRUE(writeFile(root, juce::String("at the root")));

    // Opening an existing archive must add to it. Two old entries plus three adds would make five,
    // but x.txt and the second root.txt each replace an entry of the same name, which leaves
    // three.
    ZipArchiveWriter writer(archive, {});
    ASSERT_TRUE(writer.isOpen());
    EXPECT_TRUE(writer.addFile(x, "a/b", true));
    EXPECT_TRUE(writer.addFile(root, false));
    EXPECT_TRUE(writer.addFile(root, "", false)) << "an empty folder text means the root: replaces the same entry";
    // The checks below read the file from disk, so they mean nothing unless this close succeeded.
    ASSERT_TRUE(writer.close());

    EXPECT_EQ(entryText(archive, "keep.txt"), "kept");
    EXPECT_EQ(entryText(archive, "a/b/x.txt"), "two");
    EXPECT_EQ(entryText(archive, "root.txt"), "at the root");
    ZipArchiveReader reader(archive, {});
    EXPECT_EQ(reader.getNumEntries(), 3);
}

TEST(ZipArchiveWriter, FailuresAreReportedAndNothingIsHeldAfterThem)
{
    ScratchFolder scratch;
    const juce::File source = scratch / "a.wav";
    ASSERT_TRUE(writeFile(source, randomBlock(1000, 4)));

    // The archive cannot be written: close says so (and the export must keep its folder).
    {
        ZipArchiveWriter writer(scratch.root.getChildFile("no/such/folder/pack.zip"), {});
        // A missing parent folder goes unnoticed on opening and adding; only close reports it, so
        // callers must check the result of close.
        ASSERT_TRUE(writer.isOpen());
        EXPECT_TRUE(writer.addFile(source, false));
        EXPECT_FALSE(writer.close());
        EXPECT_FALSE(writer.isOpen());
    }

    // A source that vanished before close: the add or the close fails, never both succeed.
    {
        const juce::File archive = scratch / "vanished.zip";
        // This file is never created. Either step may be the one to notice, so the test does not
        // fix which.
        const juce::File gone = scratch / "gone.wav";
        ZipArchiveWriter writer(archive, {});
        const bool added = writer.addFile(gone, false);
        const bool closed = writer.close();
        EXPECT_FALSE(added && closed);
    }

    // Not a zip archive: nothing is held.
    {
        const juce::File notZip = scratch / "text.zip";
        ASSERT_TRUE(writeFile(notZip, juce::String("just text")));
        ZipArchiveWriter writer(notZip, {});
        EXPECT_FALSE(writer.isOpen());
        EXPECT_FALSE(writer.addFile(source, false));
        EXPECT_FALSE(writer.close());
        // A file that was refused must keep its bytes: neither the failed add nor the failed close
        // may overwrite it.
        EXPECT_EQ(notZip.loadFileAsString(), "just text");
    }
}

TEST(ZipArchiveWriter, AnArchiveThatDoesNotFitOnTheDiskSaysSo)
{
    ScratchFolder scratch;
    tarvelion::test::ScopedFailureLog log;
    const juce::File source = scratch / "loop.wav";
    ASSERT_TRUE(writeFile(source, randomBlock(300000, 5)));
    // The volume holds 131072 bytes and the source has 300000 random bytes stored uncompressed, so
    // the archive cannot fit. The mount is declared after scratch and is therefore destroyed
    // first, before the folder around it is deleted.
    platform::test::TmpfsMount mount(scratch / "small-disk", 128 * 1024);
    if (!mount.isMounted())
        GTEST_SKIP() << mount.getError();

    const juce::File archive = mount.getPath().getChildFile("pack.zip");
    juce::String reason;
    {
        ZipArchiveWriter writer(archive, {});
        ASSERT_TRUE(writer.tryAddFile(source, {}, false).wasOk());
        reason = writer.tryClose().getErrorMessage();
    }
    // This is the short form of the message, without the byte counts that noSpaceFor adds.
    EXPECT_EQ(reason, "No space left on the disk writing " + archive.getFullPathName());
    EXPECT_FALSE(archive.exists());
    const auto lines = log.lines();
    // One failure must give one log line. The assertion also guards the access to lines[0].
    ASSERT_EQ(lines.size(), 1) << log.text();
    EXPECT_TRUE(lines[0].endsWith("Writing " + archive.getFullPathName() + " - " + reason)) << lines[0];
}

TEST(ZipPassword, IsASettingWithATenCharacterDefaultAndAReplaceableSource)
{
    const juce::String fallback = plinth::ZipPassword::getDefaultValue();
    EXPECT_EQ(fallback.length(), 10);
    EXPECT_TRUE(fallback.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
    // Compared without printing: the value is never shown, not even by a failing test.
    EXPECT_TRUE(plinth::ZipPassword::getPackPassword() == fallback);

    // This value has 13 characters, which shows that the ten of the default are not imposed on a
    // configured password.
    plinth::ZipPassword::setSource([] { return juce::String("fromSettings1"); });
    EXPECT_TRUE(plinth::ZipPassword::getPackPassword() == "fromSettings1");
    // A null source brings the default back, and later tests in the same process do not inherit
    // the one set here.
    plinth::ZipPassword::setSource(nullptr);
    EXPECT_TRUE(plinth::ZipPassword::getPackPassword() == fallback);
    EXPECT_STREQ(plinth::ZipPassword::settingKey, "packArchivePassword");
}
