/*
 * Builds archives in a scratch folder, runs the reader over them and checks what lands on disk.
 * The reader works as a cursor: a destination is set first, then each call takes the next entry,
 * and a failed entry is passed over so that later ones can still come out. A failure stays
 * recorded even when later entries succeed, and a refusal of the whole archive blocks extraction.
 * The tests therefore look at the reader's flags, the reasons it gives to the caller and the log,
 * and the file tree, including folders beside the destination.
 */
#include "platform/tests/TmpfsMount.h"
#include "plinth/tests/ZipTestSupport.h"
#include "plinth/zip/ZipArchiveReader.h"
#include "tests/ScopedFailureLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace plinth::test;
using plinth::ZipArchiveReader;

namespace
{
// What an import does: extract until the reader returns false; success only with no failure.
struct ExtractionResult
{
    juce::StringArray extracted; // relative to the destination
    bool failed = false;
};

// A false return means either a failed entry or the end, and isAtEnd() tells which. With
// goOnAfterFailures a failed entry is stepped over; without it, the first false ends the loop.
ExtractionResult extractAll(ZipArchiveReader& reader, const juce::File& destination, bool goOnAfterFailures = false)
{
    ExtractionResult result;
    reader.setDestination(destination);
    // Bounds the loop in case the reader stops advancing without reaching its end, so an archive
    // used here must have fewer than 1000 entries.
    for (int guard = 0; guard < 1000; ++guard)
    {
        juce::File file;
        if (reader.extractNextEntry(file))
            result.extracted.add(file.getRelativePathFrom(destination));
        else if (!goOnAfterFailures || reader.isAtEnd())
            break;
    }
    result.failed = reader.hasFailed();
    return result;
}
} // namespace

TEST(ZipArchiveReader, ArchiveMadeByZipWithPasswordExtractsByteIdentical)
{
    ScratchFolder scratch;
    const juce::File source = scratch / "source";
    ASSERT_TRUE(writeFile(source.getChildFile("pack.json"), juce::String("{ \"name\": \"My Pack\" }")));
    ASSERT_TRUE(writeFile(source.getChildFile("samples/kick.wav"), randomBlock(700000, 1)));
    ASSERT_TRUE(writeFile(source.getChildFile("samples/loops/bass.wav"), randomBlock(90000, 2)));
    ASSERT_TRUE(writeFile(source.getChildFile("samples/empty.wav"), juce::MemoryBlock()));
    const juce::File archive = scratch / "pack.zip";
    const auto zipped = runTool("cd " + quoted(source) + " && zip -q -r -P Secr3tPw42 " + quoted(archive) + " .");
    ASSERT_EQ(zipped.exitCode, 0) << zipped.output;

    ZipArchiveReader reader(archive, "Secr3tPw42");
    ASSERT_TRUE(reader.isOpen());
    EXPECT_TRUE(reader.hasPassword());
    const juce::File destination = scratch / "Samples/pack";
    const auto result = extractAll(reader, destination);
    EXPECT_FALSE(result.failed);
    EXPECT_TRUE(reader.isAtEnd());
    // zip -r also stores entries for the folders, so extracted folders have to be reported along
    // with the four files.
    EXPECT_EQ(result.extracted.size(), reader.getNumEntries());

    for (const char* name : { "pack.json", "samples/kick.wav", "samples/loops/bass.wav", "samples/empty.wav" })
    {
        const auto compared =
            runTool("cmp " + quoted(source.getChildFile(name)) + " " + quoted(destination.getChildFile(name)));
        EXPECT_EQ(compared.exitCode, 0) << name << ": " << compared.output;
    }
    EXPECT_EQ(destination.getChildFile("samples/empty.wav").getSize(), 0);
}

TEST(ZipArchiveReader, WrongOrMissingPasswordFailsThatEntryAndGoesOnWithTheNext)
{
    ScratchFolder scratch;
    ASSERT_TRUE(writeFile(scratch / "secret.txt", juce::String("hidden")));
    ASSERT_TRUE(writeFile(scratch / "plain.txt", juce::String("open")));
    const juce::File archive = scratch / "mixed.zip";
    // Two runs on the same archive give it one encrypted entry followed by an open one, in the
    // order the checks below need.
    ASSERT_EQ(runTool("cd " + quoted(scratch.root)
                      + " && zip -q -P Right0ne99 mixed.zip secret.txt && zip -q mixed.zip plain.txt")
                  .exitCode,
              0);

    for (const char* password : { "Wrong0ne99", "" })
    {
        SCOPED_TRACE(password);
        ZipArchiveReader reader(archive, password);
        // A new folder for each password, so a file from the first round can't be mistaken for one
        // of the second.
        const juce::File destination = scratch.root.getChildFile("out").getNonexistentChildFile("try", "");
        reader.setDestination(destination);
        juce::File file;
        // The first entry fails but the reader has moved past it: the next call delivers
        // plain.txt, and the false of the third call means the end.
        EXPECT_FALSE(reader.extractNextEntry(file));
        EXPECT_TRUE(reader.hasFailed());
        EXPECT_FALSE(reader.isAtEnd());
        EXPECT_FALSE(destination.getChildFile("secret.txt").exists()) << "no undecrypted file is left behind";
        ASSERT_TRUE(reader.extractNextEntry(file));
        EXPECT_EQ(file.loadFileAsString(), "open");
        EXPECT_FALSE(reader.extractNextEntry(file));
        EXPECT_TRUE(reader.isAtEnd());
    }
}

TEST(ZipArchiveReader, NamesLeavingTheDestinationAreRefusedAndNothingIsWrittenOutside)
{
    ScratchFolder scratch;
    const juce::File outside = scratch / "outside";
    ASSERT_TRUE(outside.createDirectory().wasOk());
    const std::string absolute = outside.getChildFile("evil.txt").getFullPathName().toStdString();

    const std::vector<std::string> hostile = {
        "../evil.txt",      "../outside/evil.txt", absolute,
        "/" + absolute,     "/abs/evil.txt",       "a/../../evil.txt",
        "a/../evil.txt",    "./evil.txt",          "a//evil.txt",
        "..\\evil.txt",     "a\\..\\..\\evil.txt", "../",
        "a/../../outside/",
    };
    for (const auto& name : hostile)
    {
        SCOPED_TRACE(name);
        const juce::File archive = scratch / "hostile.zip";
        // Ordinary entries on both sides of the hostile one show that extraction gets past it.
        ASSERT_TRUE(makeArchive(archive, { { "good.txt", "fine" }, { name, "pwned" }, { "after.txt", "also fine" } }));
        const juce::File destination = scratch / "Samples/hostile";
        destination.deleteRecursively();
        ASSERT_TRUE(destination.createDirectory().wasOk());

        ZipArchiveReader reader(archive, {});
        const auto result = extractAll(reader, destination, true);
        // after.txt came out after the refusal, so a later success must not clear the failure.
        EXPECT_TRUE(result.failed) << "an import with a refused entry is not a success";
        EXPECT_EQ(treeOf(destination), "after.txt, good.txt");
        // Lists the whole scratch folder, so a file dropped one or two levels above the
        // destination, or into outside, would show.
        EXPECT_EQ(treeOf(scratch.root), "hostile.zip, outside, Samples, Samples/hostile, Samples/hostile/after.txt, "
                                        "Samples/hostile/good.txt");
        EXPECT_FALSE(juce::File("/abs").exists());
    }
}

TEST(ZipArchiveReader, LinkInTheDestinationDoesNotLeadOutside)
{
    ScratchFolder scratch;
    const juce::File outside = scratch / "outside";
    const juce::File destination = scratch / "dest";
    ASSERT_TRUE(outside.createDirectory().wasOk());
    ASSERT_TRUE(destination.createDirectory().wasOk());
    // createSymbolicLink() is called on the target and is given the link to create: dest/link
    // points to outside, and dangling.txt to a file that doesn't exist there.
    ASSERT_TRUE(outside.createSymbolicLink(destination.getChildFile("link"), false));
    ASSERT_TRUE(
        outside.getChildFile("nowhere.txt").createSymbolicLink(destination.getChildFile("dangling.txt"), false));

    const juce::File archive = scratch / "links.zip";
    // Three ways through a link: a file below a linked folder, a file whose name is itself a link,
    // and a folder entry naming the link. Writing through dangling.txt would create
    // outside/nowhere.txt.
    ASSERT_TRUE(makeArchive(archive, { { "link/evil.txt", "pwned" }, { "dangling.txt", "pwned" }, { "link/", "" } }));
    ZipArchiveReader reader(archive, {});
    const auto result = extractAll(reader, destination, true);
    EXPECT_TRUE(result.failed);
    EXPECT_TRUE(result.extracted.isEmpty()) << result.extracted.joinIntoString(", ");
    EXPECT_EQ(outside.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

TEST(ZipArchiveReader, ExtractionReplacesFilesKeepsFoldersAndCreatesEmptyFiles)
{
    ScratchFolder scratch;
    const juce::File destination = scratch / "dest";
    // Longer than the new content, so writing without truncating would leave a tail of the old
    // text behind.
    ASSERT_TRUE(writeFile(destination.getChildFile("old.txt"), juce::String("a much longer old content")));
    ASSERT_TRUE(writeFile(destination.getChildFile("kept/existing.txt"), juce::String("stays")));
    // A folder with a file in it stands where the archive has a plain file; it has to give way
    // with its contents.
    ASSERT_TRUE(writeFile(destination.getChildFile("was-a-folder/inner.txt"), juce::String("goes")));

    const juce::File archive = scratch / "pack.zip";
    ASSERT_TRUE(makeArchive(archive,
                            { { "old.txt", "new" },
                              { "kept/", "" },
                              { "kept/added.txt", "added" },
                              { "empty.txt", "" },
                              { "fresh/deep/", "" },
                              { "was-a-folder", "now a file" } },
                            "a comment"));
    ZipArchiveReader reader(archive, {});
    EXPECT_EQ(reader.getComment(), "a comment");
    EXPECT_FALSE(reader.hasPassword());
    juce::String name;
    ASSERT_TRUE(reader.getCurrentEntryName(name));
    EXPECT_EQ(name, "old.txt");
    ASSERT_TRUE(reader.getCurrentEntryName(name)) << "looking does not move on";
    EXPECT_EQ(name, "old.txt");

    const auto result = extractAll(reader, destination);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(destination.getChildFile("old.txt").loadFileAsString(), "new");
    // The kept/ entry names a folder that already exists, and its other files must survive.
    EXPECT_EQ(destination.getChildFile("kept/existing.txt").loadFileAsString(), "stays");
    EXPECT_EQ(destination.getChildFile("kept/added.txt").loadFileAsString(), "added");
    EXPECT_TRUE(destination.getChildFile("empty.txt").existsAsFile());
    EXPECT_EQ(destination.getChildFile("empty.txt").getSize(), 0);
    EXPECT_TRUE(destination.getChildFile("fresh/deep").isDirectory());
    EXPECT_EQ(destination.getChildFile("was-a-folder").loadFileAsString(), "now a file");
    EXPECT_FALSE(reader.getCurrentEntryName(name)) << "past the end";
}

TEST(ZipArchiveReader, IgnoringFoldersPutsEveryFileInTheDestinationAndTheLaterWins)
{
    ScratchFolder scratch;
    const juce::File archive = scratch / "pack.zip";
    // Both x.txt entries end up at the same path once folders are dropped, and the later one, from
    // b/c, overwrites the first. The a/ entry creates nothing.
    ASSERT_TRUE(
        makeArchive(archive, { { "a/", "" }, { "a/x.txt", "first" }, { "b/c/x.txt", "second" }, { "y.txt", "y" } }));
    ZipArchiveReader reader(archive, {});
    reader.setIgnoreFolders(true);
    const juce::File destination = scratch / "dest";
    const auto result = extractAll(reader, destination);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(treeOf(destination), "x.txt, y.txt");
    EXPECT_EQ(destination.getChildFile("x.txt").loadFileAsString(), "second");
}

TEST(ZipArchiveReader, MissingOrDamagedArchiveHoldsNothingAndFails)
{
    ScratchFolder scratch;
    const juce::File damaged = scratch / "damaged.zip";
    // Random bytes hold no zip structure, so the file exists but can't be opened as an archive.
    ASSERT_TRUE(writeFile(damaged, randomBlock(5000, 9)));
    for (const juce::File& archive : { scratch / "missing.zip", damaged })
    {
        SCOPED_TRACE(archive.getFileName());
        ZipArchiveReader reader(archive, {});
        EXPECT_FALSE(reader.isOpen());
        EXPECT_EQ(reader.getNumEntries(), 0);
        EXPECT_EQ(reader.getComment(), "");
        reader.setDestination(scratch / "dest");
        juce::File file;
        EXPECT_FALSE(reader.extractNextEntry(file));
        EXPECT_TRUE(reader.hasFailed()) << "an import of it must not report success";
        EXPECT_FALSE(reader.close());
    }

    // An entry whose data is damaged: no file is left, and the failure is reported.
    const juce::File archive = scratch / "crc.zip";
    ASSERT_TRUE(writeFile(scratch / "data.bin", randomBlock(100000, 10)));
    // -0 stores the data uncompressed, so the archive holds the 100000 bytes as they are and
    // offset 50000 falls inside them.
    ASSERT_EQ(runTool("cd " + quoted(scratch.root) + " && zip -q -0 crc.zip data.bin").exitCode, 0);
    {
        juce::MemoryBlock bytes;
        archive.loadFileAsData(bytes);
        // Flipping bits here leaves the headers intact, so the damage shows only against the
        // entry's checksum.
        static_cast<char*>(bytes.getData())[50000] ^= 0x5a; // inside the stored data
        archive.replaceWithData(bytes.getData(), bytes.getSize());
    }
    ZipArchiveReader reader(archive, {});
    const auto result = extractAll(reader, scratch / "dest");
    EXPECT_TRUE(result.failed);
    EXPECT_FALSE((scratch / "dest").getChildFile("data.bin").exists());
}

TEST(ZipArchiveReader, WrongPasswordAndAFullDiskGiveTheCallerAndTheLogDifferentReasons)
{
    ScratchFolder scratch;
    tarvelion::test::ScopedFailureLog log;
    ASSERT_TRUE(writeFile(scratch / "kick.wav", randomBlock(300000, 11)));
    const juce::File archive = scratch / "pack.zip";
    // Stored without compression, the entry needs at least 300000 bytes, more than the 131072 of
    // the small disk mounted below.
    ASSERT_EQ(runTool("cd " + quoted(scratch.root) + " && zip -q -0 -P Right0ne99 pack.zip kick.wav").exitCode, 0);

    juce::String wrongPassword, noSpace;
    {
        ZipArchiveReader reader(archive, "Wrong0ne99");
        reader.setDestination(scratch / "out");
        juce::File file;
        wrongPassword = reader.tryExtractNextEntry(file).getErrorMessage();
        EXPECT_TRUE(reader.hasFailed());
    }
    EXPECT_TRUE(wrongPassword.startsWith("Wrong password for kick.wav")) << wrongPassword;

    // The right password onto a disk with less room than the entry needs.
    platform::test::TmpfsMount mount(scratch / "small-disk", 128 * 1024);
    // Mounting can be refused by the system; the log checks at the end need both failures, so the
    // rest is skipped then.
    if (!mount.isMounted())
        GTEST_SKIP() << mount.getError();
    {
        ZipArchiveReader reader(archive, "Right0ne99");
        reader.setDestination(mount.getPath());
        juce::File file;
        noSpace = reader.tryExtractNextEntry(file).getErrorMessage();
        EXPECT_TRUE(reader.hasFailed());
        EXPECT_FALSE(mount.getPath().getChildFile("kick.wav").exists());
    }
    EXPECT_TRUE(
        noSpace.startsWith("No space left on the disk writing " + mount.getPath().getFullPathName() + "/kick.wav"))
        << noSpace;

    const auto lines = log.lines();
    // Each of the two failures logs one line, ending in the very reason the caller received.
    ASSERT_EQ(lines.size(), 2) << log.text();
    EXPECT_TRUE(lines[0].endsWith("Extracting " + archive.getFullPathName() + " - " + wrongPassword)) << lines[0];
    EXPECT_TRUE(lines[1].endsWith("Extracting " + archive.getFullPathName() + " - " + noSpace)) << lines[1];
    // The reasons speak of passwords, but the passwords themselves must stay out of the log.
    for (const char* password : { "Right0ne99", "Wrong0ne99" })
        EXPECT_FALSE(log.text().contains(password)) << password;
}

TEST(ZipArchiveReader, OtherFailuresNameTheirCause)
{
    ScratchFolder scratch;
    ASSERT_TRUE(writeFile(scratch / "damaged.zip", randomBlock(5000, 12)));
    ASSERT_TRUE(makeArchive(scratch / "evil.zip", { { "../evil.txt", "x" } }));
    ASSERT_TRUE(writeFile(scratch / "secret.txt", juce::String("hidden")));
    ASSERT_EQ(runTool("cd " + quoted(scratch.root) + " && zip -q -P Right0ne99 locked.zip secret.txt").exitCode, 0);

    struct Case
    {
        const char* archive;
        const char* password;
        const char* reason; // the start of the reason
    };
    // The first two fail when the archive is opened, yet the reason is delivered by the extraction
    // call; the other two open and fail at their first entry.
    const Case cases[] = {
        { "missing.zip", "", "Cannot open " },
        { "damaged.zip", "", "Cannot open " },
        { "evil.zip", "", "Refused the entry name ../evil.txt" },
        { "locked.zip", "", "No password for the encrypted entry secret.txt" },
    };
    for (const auto& c : cases)
    {
        ZipArchiveReader reader(scratch / c.archive, c.password);
        reader.setDestination(scratch / "out");
        juce::File file;
        const auto result = reader.tryExtractNextEntry(file);
        // Only the start is compared, since the opening failures go on with the path and the
        // cause.
        EXPECT_TRUE(result.getErrorMessage().startsWith(c.reason)) << c.archive << ": " << result.getErrorMessage();
        EXPECT_TRUE(reader.hasFailed()) << c.archive;
    }
    // The same failure is available without extracting, and it names the cause after the path.
    ZipArchiveReader missing(scratch / "missing.zip", {});
    EXPECT_TRUE(missing.getOpenResult().getErrorMessage().endsWith("missing.zip: No such file"))
        << missing.getOpenResult().getErrorMessage();
}

TEST(ZipArchiveReader, ArchivesBreakingTheLimitsAreRefusedBeforeAnythingIsWritten)
{
    ScratchFolder scratch;
    // Zeros deflate about 1000 : 1: three entries of 16 MiB are an archive of a few dozen KB, and
    // forty of 1 MiB each stay within one entry's allowance but not within the archive's.
    const std::string zeros16(size_t(16) << 20, '\0'), zeros1(size_t(1) << 20, '\0');
    ASSERT_TRUE(
        makeArchive(scratch / "bomb.zip", { { "a.wav", zeros16 }, { "b.wav", zeros16 }, { "c.wav", zeros16 } }));
    // 40 entries of 1048576 bytes add up to the 41943040 in the expected message.
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 40; ++i)
        many.emplace_back("zeros-" + std::to_string(i) + ".wav", zeros1);
    ASSERT_TRUE(makeArchive(scratch / "many.zip", many));
    // Noise keeps kick.wav near its full size when packed, so fine.zip passes the default limits
    // although pack.json is mostly spaces.
    const auto noise = randomBlock(300000, 21);
    ASSERT_TRUE(makeArchive(scratch / "fine.zip", { { "pack.json", std::string(4000, ' ') + "{}" },
                                                    { "kick.wav", std::string(static_cast<const char*>(noise.getData()),
                                                                              noise.getSize()) } }));

    // Starts from the default limits and changes one, so each row that uses it fails for a single
    // cause.
    const auto limited = [](auto change) {
        plinth::ZipArchiveLimits limits;
        change(limits);
        return limits;
    };
    const plinth::ZipArchiveLimits defaults;
    // fine.zip unpacks to 4002 + 300000 = 304002 bytes in two entries. An entry limit of 100000
    // stops kick.wav but not pack.json, a total of 300001 stops the sum though neither entry alone
    // exceeds it, and a reserve of half the int64 range is more than the disk has free.
    const struct
    {
        const char* archive;
        plinth::ZipArchiveLimits limits;
        const char* reason; // the start of the refusal, paths taken from the scratch folder; empty for none
    } cases[] = {
        { "bomb.zip", defaults, "The entry a.wav would unpack 16777216 bytes from " },
        { "many.zip", defaults, "many.zip would unpack to 41943040 bytes from a file of " },
        { "fine.zip", defaults, "" },
        { "fine.zip", limited([](auto& l) { l.maxEntries = 1; }), "fine.zip holds 2 entries, more than the 1 allowed" },
        { "fine.zip", limited([](auto& l) { l.maxEntryBytes = 100000; }), "The entry kick.wav states " },
        { "fine.zip", limited([](auto& l) { l.maxTotalBytes = 300001; }), "fine.zip would unpack to " },
        { "fine.zip", limited([](auto& l) { l.reserveBytes = std::numeric_limits<juce::int64>::max() / 2; }),
          "No space left on the disk writing Samples/pack (" },
    };
    for (const auto& c : cases)
    {
        const juce::String expected(c.reason);
        SCOPED_TRACE(c.archive + (" " + expected));
        tarvelion::test::ScopedFailureLog log;
        const juce::File destination = scratch / "Samples/pack";
        // A passing row leaves files here, and the refused rows expect the folder to be missing.
        destination.deleteRecursively();
        ZipArchiveReader reader(scratch / c.archive, {});
        reader.setDestination(destination);
        reader.setLimits(c.limits);
        const auto checked = reader.checkArchive();
        if (expected.isEmpty())
        {
            EXPECT_TRUE(checked.wasOk()) << checked.getErrorMessage();
            EXPECT_FALSE(extractAll(reader, destination).failed);
            EXPECT_EQ(treeOf(destination), "kick.wav, pack.json");
            continue;
        }
        const auto reason = checked.getErrorMessage();
        // The message holds absolute paths; removing the scratch folder's part makes its start
        // comparable with the table.
        EXPECT_TRUE(reason.replace(scratch.root.getFullPathName() + "/", "").startsWith(expected)) << reason;
        EXPECT_TRUE(reader.hasFailed());
        EXPECT_TRUE(log.text().contains(reason)) << log.text();
        juce::File file;
        EXPECT_EQ(reader.tryExtractNextEntry(file).getErrorMessage(), reason) << "the refusal holds";
        // A refusal must not even create the empty destination folder.
        EXPECT_FALSE(destination.exists());
    }

    // Without the whole archive's check, each entry is still held to the ratio as it comes.
    ZipArchiveReader reader(scratch / "bomb.zip", {});
    const juce::File destination = scratch / "Samples/unchecked";
    // Going on after failures makes the reader try all three entries, so zero extracted means each
    // one was refused by its own ratio.
    const auto result = extractAll(reader, destination, true);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.extracted.size(), 0);
    EXPECT_FALSE(destination.exists());
}
