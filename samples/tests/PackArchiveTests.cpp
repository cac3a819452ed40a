/*
 * Exports packs to zip archives and imports archives, both good and malformed, then checks the
 * disk, the library's row counts and the records in ImportContext. Archives that the exporter
 * would never write are made by short python3 scripts, and exported ones are inspected with
 * zipinfo. An archive X unpacks to a folder X inside the samples folder, so many checks come down
 * to whether that folder exists and what is in it. The fixture changes TMPDIR and PATH for the
 * whole process and has to restore them after each test.
 */
#include "samples/Collection.h"
#include "samples/TrackFiles.h"
#include "samples/packs/PackArchives.h"

#include "PackFixtures.h"
#include "SamplesTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace samples::pack_archive_tests
{
using samples::test::runTool;
using tarvelion_engine::ImportContext;

namespace
{
// Keeps an unset variable apart from an empty one, so that it can be put back exactly. The value
// is copied into a string because a later setenv may invalidate the pointer that getenv returned.
std::optional<std::string> environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// A variable that was not set before is removed again instead of being left behind as empty text.
void restoreEnvironment(const char* name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

/** A library with the test pack, a temporary folder of the test's own, and an xdg-open on the PATH
    that records the folder it was asked to show instead of opening a file browser. */
class PackArchiveTest : public samples::test::PackLibraryTest
{
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so the changes to the environment lie
        // inside its lifetime.
        PackLibraryTest::SetUp();
        temporary.createDirectory();
        ::setenv("TMPDIR", temporary.getFullPathName().toRawUTF8(), 1);
        // This folder goes in front of the old PATH, so the stub is found before any real
        // xdg-open, while zip, zipinfo and python3 are still found behind it. If PATH was not set,
        // /usr/bin stands in for it.
        const auto bin = scratch.getChildFile("bin");
        samples::test::writeText(bin.getChildFile("xdg-open"),
                                 "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + shown.getFullPathName() + "'\n");
        // Without the execute bit the search through PATH would pass over the stub and go on to a
        // real file browser.
        bin.getChildFile("xdg-open").setExecutePermission(true);
        ::setenv("PATH", (bin.getFullPathName() + ":" + juce::String(savedPath.value_or("/usr/bin"))).toRawUTF8(), 1);
    }

    void TearDown() override
    {
        // The environment belongs to the process and not to the test, so leaving it changed would
        // point later tests at a temporary folder that is not theirs.
        restoreEnvironment("TMPDIR", savedTemporary);
        restoreEnvironment("PATH", savedPath);
        PackLibraryTest::TearDown();
    }

    /** Runs python3 with the script and the arguments; its exit code. */
    int python(const juce::String& script, const juce::StringArray& arguments)
    {
        // With -c the script itself takes the place of sys.argv[0], so the first argument arrives
        // as sys.argv[1].
        juce::StringArray argv { "python3", "-c", script };
        argv.addArray(arguments);
        return runTool(argv);
    }

    juce::File temporary { scratch.getChildFile("tmp") };
    juce::File shown { scratch.getChildFile("shown.txt") };
    // Both variables are read while the fixture is constructed, before SetUp overwrites them.
    // Reading them later would save the test's own values.
    std::optional<std::string> savedTemporary { environmentValue("TMPDIR") };
    std::optional<std::string> savedPath { environmentValue("PATH") };
};

// The tool's exit code is not looked at. A listing that could not be made shows up only as entries
// that entryLine does not find, so a check for a missing entry needs a second one for a present
// entry.
juce::String zipInfo(const juce::File& archive, bool verbose = false)
{
    juce::String output;
    runTool(verbose ? juce::StringArray { "zipinfo", "-v", archive.getFullPathName() }
                    : juce::StringArray { "zipinfo", archive.getFullPathName() },
            &output);
    return output;
}

/** The zipinfo line of one entry (the name is the last word). */
juce::String entryLine(const juce::String& listing, const juce::String& name)
{
    // The space in front of the name makes the whole path count: looking for "Kick.wav" does not
    // match a line that ends in "samples/Kick.wav". An entry that is not there gives an empty
    // string.
    for (const auto& line : juce::StringArray::fromLines(listing))
        if (line.endsWith(" " + name))
            return line;
    return {};
}
} // namespace

TEST_F(PackArchiveTest, AnExportedArchiveStoresSamplesDeflatesDocumentsAndImportsToTheSameRows)
{
    const auto packId = importVersion2Pack();
    // Row counts are taken from the library that was exported, to be compared with those of an
    // empty library filled from the archive alone.
    const auto before = rowCounts();
    const auto archive = scratch.getChildFile("out/Beats.zvxl");
    archive.getParentDirectory().createDirectory();
    ImportContext context;
    ASSERT_TRUE(tarvelion_engine::exportPackArchive(context, archive, packId));

    const auto listing = zipInfo(archive);
    // zipinfo shows the method as a short word: "stor" for stored, and "def" with one more letter
    // for the deflate variants, which is why the check below has no space after it.
    EXPECT_TRUE(entryLine(listing, "samples/Kick.wav").contains(" stor ")) << listing;
    for (const char* document : { "Beats.json", "4x8.json", "samples/Kick.json" })
        EXPECT_TRUE(entryLine(listing, document).contains(" def")) << document << "\n" << listing;
    const auto verbose = zipInfo(archive, true);
    // Makes sure that the verbose listing really came; otherwise the next check would pass on
    // empty text.
    EXPECT_EQ(verbose.indexOf("file security status:") >= 0, true);
    // zipinfo says "not encrypted" for a plain entry, so those words are taken out first. Any
    // "encrypted" that is left then belongs to an entry that is.
    EXPECT_FALSE(verbose.replace("not encrypted", "").contains("encrypted")) << verbose;
    // The file browser is started detached: wait until it has run.
    for (int i = 0; i < 500 && !shown.existsAsFile(); ++i)
        juce::Thread::sleep(10);
    // The loop above waits at most 500 * 10 ms = 5 s. The stub appends a line for each call, so an
    // exact match also means that the folder was shown only once.
    EXPECT_EQ(shown.loadFileAsString(), archive.getParentDirectory().getFullPathName() + "\n");
    // The export folder is gone from the private temporary folder.
    EXPECT_EQ(temporary.findChildFiles(juce::File::findDirectories, true, "tarvelionExport-*").size(), 0);

    // From here the rows can come only from the archive, no longer from the source folder of the
    // first import.
    startEmptyLibrary();
    const auto unpacked = samples::trackfiles::getSamplesFolder().getChildFile("Beats");
    for (int run = 0; run < 2; ++run)
    {
        // Again into the folder it was unpacked to: the same rows, and its documents stay.
        ImportContext reimport;
        // A new context for each run keeps the records of the first import out of the second.
        EXPECT_TRUE(tarvelion_engine::importPackArchive(reimport, archive)) << run;
        // Equal counts after the second run show that importing the same pack again adds no
        // duplicate rows.
        EXPECT_EQ(rowCounts(), before) << run;
        for (const char* name : { "samples/Kick.wav", "Beats.json", "4x8.json", "2x2.json" })
            EXPECT_TRUE(unpacked.getChildFile(name).existsAsFile()) << name << " " << run;
    }
}

TEST_F(PackArchiveTest, AnExportReplacesTheWholeArchiveAndAFailedOneKeepsIt)
{
    const auto packId = importVersion2Pack();
    const auto out = scratch.getChildFile("out");
    const auto stale = samples::test::writeText(out.getChildFile("stale.txt"), "old");
    const auto archive = out.getChildFile("Beats.zvxl");
    // The -j option drops the folder part, so the entry is called just "stale.txt" and can be
    // found by that name below.
    ASSERT_EQ(runTool({ "zip", "-j", "-q", archive.getFullPathName(), stale.getFullPathName() }), 0);

    ImportContext context;
    ASSERT_TRUE(tarvelion_engine::exportPackArchive(context, archive, packId));
    EXPECT_EQ(entryLine(zipInfo(archive), "stale.txt"), "");
    // An empty listing would lack stale.txt as well; finding Beats.json proves that the archive
    // was read and rewritten.
    EXPECT_NE(entryLine(zipInfo(archive), "Beats.json"), "");

    juce::MemoryBlock written;
    ASSERT_TRUE(archive.loadFileAsData(written));
    // The pack was imported from this Source folder and its sample still lives there, so deleting
    // the file makes the next export fail for want of a sound.
    ASSERT_TRUE(scratch.getChildFile("Source/samples/Kick.wav").deleteFile());
    ImportContext failing;
    EXPECT_FALSE(tarvelion_engine::exportPackArchive(failing, archive, packId));
    juce::MemoryBlock after;
    ASSERT_TRUE(archive.loadFileAsData(after));
    // Compared byte by byte: a failed export may neither cut the earlier archive short nor write
    // it anew.
    EXPECT_EQ(after, written);
    // A third item would be a partly written file left beside the archive.
    EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 2); // stale.txt and the archive
}

TEST_F(PackArchiveTest, HostileArchivesWriteNothingOutsideSamplesAndFail)
{
    // The local variable shares its name with the namespace. Lookup in front of :: ignores
    // variables, so samples:: still means the namespace here.
    const auto samples = samples::trackfiles::getSamplesFolder();
    const auto outside = scratch.getChildFile("outside");
    outside.createDirectory();
    // Each archive holds "ok.json" and one hostile entry; "big" declares 3 GiB for its entry in both
    // of its headers (a zip bomb's claim), "zeros" is a real one: three entries that each inflate
    // 32 MiB of zeros from a few dozen KB. One python3 writes them all: it is slow to start.
    const juce::String writeZips = "import sys, zipfile\n"
                                   "args = sys.argv[1:]\n"
                                   "for path, entry, kind in zip(args[0::3], args[1::3], args[2::3]):\n"
                                   "    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                   "        z.writestr('ok.json', '{}')\n"
                                   "        z.writestr(entry, b'x' * 16)\n"
                                   "        for n in range(3 if kind == 'zeros' else 0):\n"
                                   "            with z.open('zeros-%d.wav' % n, 'w') as out:\n"
                                   "                for _ in range(32):\n"
                                   "                    out.write(bytes(1 << 20))\n"
                                   "    if kind == 'big':\n"
                                   "        d = bytearray(open(path, 'rb').read())\n"
                                   "        for sig, at in ((b'PK\\x03\\x04', 22), (b'PK\\x01\\x02', 24)):\n"
                                   "            i = d.rfind(sig)\n"
                                   "            d[i + at:i + at + 4] = (3 << 30).to_bytes(4, 'little')\n"
                                   "        open(path, 'wb').write(d)\n";
    // One row per archive. For "big" the script looks for the last local header and the last
    // central one, which belong to the named entry, and overwrites the unpacked size at offsets 22
    // and 24 with 3 << 30 = 3221225472. For "zeros" each extra entry is 32 * 1048576 = 33554432
    // bytes. Both numbers return in the expected reasons, so the script and this table have to
    // change together.
    const struct
    {
        // The name without its extension is also the folder the archive would unpack to, which is
        // what ties Link.zvxl to the link made below.
        const char* archive;
        const char* entry;
        // Either "big" or "zeros" as described above, or "-" for an archive that is left as
        // zipfile wrote it.
        const char* kind;
        const char* reason; // part of the reason given for the archive
    } cases[] = { { "Evil.zvxl", "../evil", "-", "Refused the entry name ../evil" },
                  { "Deep.zip", "a/../../../outside/evil", "-", "Refused the entry name a/../../../outside/evil" },
                  { "Big.zvxl", "big.wav", "big", "The entry big.wav states 3221225472 bytes, more than the" },
                  { "Bomb.zvxl", "bomb.txt", "zeros", "The entry zeros-0.wav would unpack 33554432 bytes from" },
                  { "Link.zvxl", "evil", "-", "leads outside the library's folder" } };
    juce::StringArray arguments;
    // The script reads its arguments in steps of three, so the order has to stay path, entry,
    // kind.
    for (const auto& c : cases)
        arguments.addArray({ scratch.getChildFile(c.archive).getFullPathName(), c.entry, c.kind });
    // Without the archives each import would fail anyway, but for the wrong reason.
    ASSERT_EQ(python(writeZips, arguments), 0);
    samples.createDirectory();
    // Puts a link to the outside folder where Link.zvxl unpacks. Its entry has a harmless name,
    // "evil", yet would land outside by way of the link, so checking entry names is not enough to
    // stop it.
    ASSERT_TRUE(outside.createSymbolicLink(samples.getChildFile("Link"), true));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.archive);
        const auto archive = scratch.getChildFile(c.archive);
        ImportContext context;
        EXPECT_FALSE(tarvelion_engine::importPackArchive(context, archive));
        // The archive itself is recorded as failed and not the single entry, and the reason is
        // stored under the same full path.
        EXPECT_EQ(context.failedFiles, juce::StringArray(archive.getFullPathName()));
        EXPECT_TRUE(context.failureReasons[archive.getFullPathName()].contains(c.reason))
            << context.failureReasons.getDescription();
        EXPECT_FALSE(scratch.getChildFile("evil").exists());
        // Checked within the loop, so that a stray file is blamed on the archive that wrote it.
        EXPECT_EQ(outside.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
        // Not even ok.json may be unpacked: one bad entry refuses the whole archive before its
        // folder is made. Link.zvxl is left out because the planted link already exists under that
        // name.
        if (juce::String(c.archive) != "Link.zvxl")
            EXPECT_FALSE(samples.getChildFile(archive.getFileNameWithoutExtension()).exists());
    }
    EXPECT_EQ(samples.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1) << "only the planted link";
}

TEST_F(PackArchiveTest, ADocumentNestedTooDeeplyIsAFailedFileAndTheOthersImport)
{
    // A pack document of a million '[' deflates to a few KB; read as it stood, it overflowed the
    // stack of the thread importing it.
    const auto archive = scratch.getChildFile("Deep.zvxl");
    // The second document is sound and lies in the same archive, to show that the bad one does not
    // take it down too.
    const juce::String writeZip = "import sys, zipfile\n"
                                  "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                  "    z.writestr('Deep.json', '{\"name\":\"Deep\",\"pads\":' + '[' * 1000000)\n"
                                  "    z.writestr('Shallow.json', '{\"name\":\"Shallow\"}')\n";
    ASSERT_EQ(python(writeZip, { archive.getFullPathName() }), 0);
    // Shows that the size of the archive gives no warning: more than a million characters of JSON
    // fit in under 16 KB.
    ASSERT_LT(archive.getSize(), 16 * 1024);

    ImportContext context;
    // The import as a whole still succeeds, since one of the two packs got in.
    EXPECT_TRUE(tarvelion_engine::importPackArchive(context, archive));
    const auto unpacked = samples::trackfiles::getSamplesFolder().getChildFile("Deep");
    // The failure is recorded under the unpacked document, not under the archive as it is when the
    // archive itself is refused.
    EXPECT_EQ(context.failedFiles, juce::StringArray(unpacked.getChildFile("Deep.json").getFullPathName()));
    EXPECT_EQ(context.importedPacks, juce::StringArray(unpacked.getChildFile("Shallow.json").getFullPathName()));
}

TEST_F(PackArchiveTest, EntriesNoPackIsMadeOfAreNotUnpackedAndAnArchiveOfMoreThanAPackHoldsIsRefused)
{
    // 70000 empty entries named like sounds, a thousand texts and their folders' entries beside a
    // pack document; and one entry more than a pack can hold. Unpacked, the first kept the import
    // busy for minutes and left every entry behind.
    const juce::String writeZips = "import sys, zipfile\n"
                                   "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                   "    z.writestr('Crowd.json', '{\"name\":\"Crowd\"}')\n"
                                   "    z.writestr('empty/', '')\n"
                                   "    for n in range(70000):\n"
                                   "        z.writestr('empty/%05d.wav' % n, '')\n"
                                   "    for n in range(1000):\n"
                                   "        z.writestr('notes/%d.txt' % n, 'a note')\n"
                                   "with zipfile.ZipFile(sys.argv[2], 'w') as z:\n"
                                   "    for n in range(int(sys.argv[3])):\n"
                                   "        z.writestr('%d.json' % n, '')\n";
    const auto crowd = scratch.getChildFile("Crowd.zvxl"), over = scratch.getChildFile("Over.zvxl");
    // The second archive is sized from the constant, so it stays exactly one entry over the limit
    // if that limit is changed.
    const auto cap = tarvelion_engine::PackArchiveCaps::maxEntries;
    ASSERT_EQ(python(writeZips, { crowd.getFullPathName(), over.getFullPathName(), juce::String(cap + 1) }), 0);

    ImportContext context;
    // This archive has 1 + 1 + 70000 + 1000 = 71002 entries and must still import; only its pack
    // document is of use.
    EXPECT_TRUE(tarvelion_engine::importPackArchive(context, crowd));
    const auto unpacked = samples::trackfiles::getSamplesFolder().getChildFile("Crowd");
    juce::StringArray written;
    // Folders are listed as well as files, so an empty "empty" or "notes" folder would also make
    // the comparison fail.
    for (const auto& file : unpacked.findChildFiles(juce::File::findFilesAndDirectories, true))
        written.add(file.getRelativePathFrom(unpacked));
    EXPECT_EQ(written, juce::StringArray("Crowd.json"));
    EXPECT_EQ(context.importedPacks, juce::StringArray(unpacked.getChildFile("Crowd.json").getFullPathName()));

    ImportContext refused;
    EXPECT_FALSE(tarvelion_engine::importPackArchive(refused, over));
    // The whole message is compared, with the count that was found, cap + 1, ahead of the limit.
    EXPECT_EQ(refused.failureReasons[over.getFullPathName()], over.getFullPathName() + " holds " + juce::String(cap + 1)
                                                                  + " entries, more than the " + juce::String(cap)
                                                                  + " allowed");
    // The refusal comes before anything is written, so there is not even an empty folder.
    EXPECT_FALSE(samples::trackfiles::getSamplesFolder().getChildFile("Over").exists());
}

TEST_F(PackArchiveTest, TheFolderOfAnArchiveWhoseImportTookNothingIsRemovedWhenItsPackIsRefusedOrItIsCutOff)
{
    // A pack document refused whole (more sessions than a pack has) beside a sound that reads as
    // none; and a good pack whose import is stopped as it starts on its document.
    juce::StringArray sessions;
    // The loop includes its bound, which gives one session more than the maximum. The session
    // files named here need not exist, because the document is refused for their number alone.
    for (int i = 0; i <= tarvelion_engine::maxPackDocumentSessions; ++i)
        sessions.add("\"s" + juce::String(i) + ".json\"");
    const juce::String writeZips = "import sys, zipfile\n"
                                   "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                   "    z.writestr('Refused.json', sys.argv[3])\n"
                                   "    z.writestr('samples/Noise.wav', 'no sound at all')\n"
                                   "with zipfile.ZipFile(sys.argv[2], 'w') as z:\n"
                                   "    z.writestr('Cut.json', '{\"name\":\"Cut\"}')\n";
    const auto refusedArchive = scratch.getChildFile("Refused.zvxl"), cutArchive = scratch.getChildFile("Cut.zvxl");
    ASSERT_EQ(python(writeZips, { refusedArchive.getFullPathName(), cutArchive.getFullPathName(),
                                  "{\"name\":\"Refused\",\"sessions\":[" + sessions.joinIntoString(",") + "]}" }),
              0);
    const auto samples = samples::trackfiles::getSamplesFolder();

    ImportContext refused;
    // The result is ignored on purpose: what matters here is the reason recorded for the document
    // and the folder being gone.
    tarvelion_engine::importPackArchive(refused, refusedArchive);
    // The path is built before the check for the folder. It serves as a key into the reasons and
    // stays valid as such after the file has been removed.
    const auto document = samples.getChildFile("Refused/Refused.json").getFullPathName();
    EXPECT_TRUE(refused.failureReasons[document].contains("sessions, more than the")) << document;
    EXPECT_FALSE(samples.getChildFile("Refused").exists());

    // Stopped as the folder's import reaches the document, as a quit stops it.
    struct StoppedJob final : juce::ThreadPoolJob
    {
        // The job is never handed to a pool. It only carries the flag that signalJobShouldExit
        // sets and that the import can ask for through its context.
        StoppedJob() : juce::ThreadPoolJob("stopped") {}
        JobStatus runJob() override { return jobHasFinished; }
    } job;
    ImportContext cut;
    cut.job = &job;
    // The handler is static and outlives this test's locals, while the lambda holds the job by
    // reference. It acts only on texts that start with "Importing ", so the unpacking before that
    // goes through undisturbed.
    ImportContext::setProgressHandler([&job](const juce::String& text) {
        if (text.startsWith("Importing "))
            job.signalJobShouldExit();
    });
    // The result is stored first, so that the handler is taken away before any assertion can leave
    // the test.
    const bool imported = tarvelion_engine::importPackArchive(cut, cutArchive);
    ImportContext::setProgressHandler(nullptr);
    // Proves that the stop was really triggered. If the progress text were reworded, the handler
    // would never fire and the checks below would be testing an ordinary import.
    ASSERT_TRUE(job.shouldExit()) << "the import never reached the document";
    EXPECT_FALSE(imported);
    EXPECT_FALSE(samples.getChildFile("Cut").exists());
    // Neither import may leave a row behind, even though the second was stopped only once it had
    // got as far as its document.
    EXPECT_EQ(rowCounts(), "0|0|0|0|0");
}

TEST_F(PackArchiveTest, ALinkPlantedAsTheOldTemporaryFolderNameIsLeftUntouched)
{
    // The pack is needed only to have something to export; the test is about what the export does
    // in the temporary folder.
    const auto packId = importVersion2Pack();
    const auto victim = scratch.getChildFile("victim");
    const auto kept = samples::test::writeText(victim.getChildFile("keep.txt"), "mine");
    // A fixed name that others could have taken in advance. It lies in the folder TMPDIR points
    // to, where the export makes its own folder.
    const auto link = temporary.getChildFile("temp_tarvelionExport");
    ASSERT_TRUE(victim.createSymbolicLink(link, true));

    ImportContext context;
    ASSERT_TRUE(tarvelion_engine::exportPackArchive(context, scratch.getChildFile("Beats.zvxl"), packId));
    // An export that cleared or reused this name would either delete the link or follow it into
    // the other folder. So the link, its target, the number of files there and the text of the one
    // file are each checked.
    EXPECT_TRUE(link.isSymbolicLink());
    EXPECT_EQ(link.getLinkedTarget(), victim);
    EXPECT_EQ(victim.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ(kept.loadFileAsString(), "mine");
}
} // namespace samples::pack_archive_tests
