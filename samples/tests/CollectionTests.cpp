/*
 * Checks how a library file is opened, converted, refused or replaced, and how names are turned
 * into row ids and remembered. The tests drive the one Collection instance against a file in a
 * scratch folder, read its state while it lives, then delete the instance and inspect the file
 * from outside through runSqlite. That order matters: an open library is locked exclusively, so
 * the outside look has to wait until the database is closed. Several tests also compare file bytes
 * taken before an open with those found afterwards.
 */
#include "samples/Collection.h"

#include "SamplesTestSupport.h"
#include "tests/ScopedFailureLog.h"

#include <gtest/gtest.h>

#include <functional>

namespace samples::collection_tests
{
using samples::test::LibraryFolderTest;
using samples::test::runSqlite;

namespace
{
// Helpers for making, damaging and reading the library file. An ASSERT in a helper or lambda
// leaves only that function, not the test that called it.
class CollectionTest : public LibraryFolderTest
{
protected:
    void writeRandomBytes(const juce::File& file)
    {
        juce::MemoryBlock bytes(8192);
        // The fixed seed gives the same bytes in every run, so a failure can be repeated.
        juce::Random random(42);
        random.fillBitsRandomly(bytes.getData(), bytes.getSize());
        ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
    }

    /** Opens the library and tells whether the result is a new, ready library. */
    bool opensANewLibrary()
    {
        auto& collection = Collection::getInstance();
        collection.open();
        // Read before deleteInstance, which takes the database away; the version is asked only
        // after it, once the file is free.
        const bool ready = collection.getDatabase() != nullptr && collection.getDatabase()->isReady();
        Collection::deleteInstance();
        return ready && runSqlite(libraryFile(), "select schemaVersion from DBInfo") == "17";
    }

    static juce::MemoryBlock fileBytes(const juce::File& file)
    {
        juce::MemoryBlock data;
        // A missing file leaves the block empty, which the log comparison further down relies on.
        file.loadFileAsData(data);
        return data;
    }
};
} // namespace

TEST_F(CollectionTest, AFileOfRandomBytesIsSetAsideWithItsJournalUnderANameOfItsOwnToldOfAndANewLibraryMade)
{
    // Lives across all three opens, so the line count at the end covers the readable library too.
    tarvelion::test::ScopedFailureLog log;
    const juce::File aside[] = { scratch.getChildFile("tarvelion.bak"), scratch.getChildFile("tarvelion(2).bak") };
    // Where the file went and what the user is told, read before the library goes.
    juce::File movedTo;
    juce::String notice;
    const auto opensANewLibraryAndTells = [&] {
        auto& collection = Collection::getInstance();
        collection.open();
        movedTo = collection.getSetAsideFile();
        notice = collection.getSetAsideNotice();
        Collection::deleteInstance();
        return runSqlite(libraryFile(), "select schemaVersion from DBInfo") == "17";
    };

    writeRandomBytes(libraryFile());
    const auto firstBytes = fileBytes(libraryFile());
    // A journal and a log index the engine leaves where they are (neither reads as belonging to a
    // database): the journal goes along with the file, under its new name; the index of no log
    // goes. (A log beside a file that is not in log mode the engine removes itself.)
    const char companionBytes[] = { 0, 's', 't', 'a', 'l', 'e' };
    for (const char* suffix : { "-journal", "-shm" })
        ASSERT_TRUE(juce::File(libraryFile().getFullPathName() + suffix)
                        .replaceWithData(companionBytes, sizeof(companionBytes)));
    EXPECT_TRUE(opensANewLibraryAndTells());
    // The first free name is taken: "tarvelion.bak" now, "tarvelion(2).bak" for the second file.
    EXPECT_EQ(movedTo, aside[0]);
    EXPECT_EQ(fileBytes(aside[0]), firstBytes);
    EXPECT_EQ(fileBytes(scratch.getChildFile("tarvelion.bak-journal")), juce::MemoryBlock(companionBytes, 6));
    EXPECT_FALSE(scratch.getChildFile("tarvelion.bak-shm").exists());
    for (const char* suffix : { "-journal", "-shm" })
        EXPECT_FALSE(juce::File(libraryFile().getFullPathName() + suffix).exists()) << suffix;
    EXPECT_EQ(notice, "The library could not be read and was set aside as " + aside[0].getFullPathName()
                          + "; a new one was started.");

    // Overwrites the new library just made, while the first copy still occupies "tarvelion.bak".
    writeRandomBytes(libraryFile());
    EXPECT_TRUE(opensANewLibraryAndTells());
    EXPECT_EQ(movedTo, aside[1]);
    EXPECT_TRUE(aside[1].existsAsFile());
    EXPECT_EQ(fileBytes(aside[0]), firstBytes) << "the second file left the first copy as it was";
    EXPECT_EQ(notice, "The library could not be read and was set aside as " + aside[1].getFullPathName()
                          + "; a new one was started.");

    // A library that reads has nothing to tell.
    EXPECT_TRUE(opensANewLibraryAndTells());
    EXPECT_EQ(movedTo, juce::File());
    EXPECT_EQ(notice, "");

    const auto lines = log.lines();
    // An ASSERT because the loop indexes both lines. Two lines for three opens also show that the
    // last one logged nothing.
    ASSERT_EQ(lines.size(), 2) << log.text();
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(lines[i].endsWith("Opening the library - Cannot read " + libraryFile().getFullPathName()
                                      + " (damaged, or not a library), set aside as " + aside[i].getFullPathName()
                                      + "; a new one was started"))
            << lines[i];
}

TEST_F(CollectionTest, ALibraryIsKeptInWriteAheadLogModeAndOneInTheOlderJournalModeIsConvertedWithItsRows)
{
    const juce::File log(libraryFile().getFullPathName() + "-wal"), index(libraryFile().getFullPathName() + "-shm");
    ASSERT_TRUE(opensANewLibrary());
    // Write-ahead mode is recorded in the file itself, so a separate program sees it after the
    // close.
    EXPECT_EQ(runSqlite(libraryFile(), "PRAGMA journal_mode"), "wal");

    // A library as the rollback journal kept it, with a row of its own.
    ASSERT_EQ(runSqlite(libraryFile(), "PRAGMA journal_mode = DELETE; INSERT INTO sampleStyle (name) VALUES ('Kept');"),
              "delete");
    auto& collection = Collection::getInstance();
    collection.open();
    ASSERT_NE(collection.getDatabase(), nullptr);
    EXPECT_TRUE(collection.getDatabase()->isReady());
    juce::NamedValueSet kept;
    kept.set("name", "Kept");
    // An id other than -1 means the row came through the conversion.
    EXPECT_NE(collection.getDatabase()->selectId("sampleStyle", kept), -1);
    // The log's index is kept in the process: no file beside the library but the log.
    EXPECT_TRUE(log.existsAsFile());
    EXPECT_FALSE(index.exists());
    Collection::deleteInstance();
    // Closed: the log is played into the file and removed.
    EXPECT_FALSE(log.exists());
    // Three statements, one output line each: the mode, the integrity check and the number of kept
    // rows.
    EXPECT_EQ(runSqlite(libraryFile(), "PRAGMA journal_mode; PRAGMA integrity_check; "
                                       "SELECT count(*) FROM sampleStyle WHERE name = 'Kept';"),
              "wal\nok\n1");
}

TEST_F(CollectionTest, DamagedAndForeignLibrariesAreSetAsideWithTheirLog)
{
    const juce::File log(libraryFile().getFullPathName() + "-wal");
    const auto asideLog = scratch.getChildFile("tarvelion.bak-wal");
    // Each entry pairs a name for the failure trace with a function that leaves an unusable
    // library at the usual path. The loop has removed the old file by then, so each starts from
    // nothing.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        { "a corrupted page",
          [&] {
              ASSERT_TRUE(opensANewLibrary());
              // The offset below counts on this page size, so a different one stops the case here.
              ASSERT_EQ(runSqlite(libraryFile(), "PRAGMA page_size"), "4096");
              juce::FileOutputStream out(libraryFile());
              ASSERT_TRUE(out.openedOk());
              // Byte 8192 is where the third page starts. The first page with the file header
              // stays whole, so the file still looks like a database and the damage shows only
              // when its contents are checked. The position has to be set because the stream would
              // otherwise append to the existing file.
              out.setPosition(4096 * 2);
              juce::MemoryBlock garbage(4096);
              garbage.fillWith(0xab);
              out.write(garbage.getData(), garbage.getSize());
          } },
        { "no library information table",
          [&] { ASSERT_EQ(runSqlite(libraryFile(), "CREATE TABLE notes (id integer PRIMARY KEY)"), ""); } },
        { "no library information row, the delete still in the log a killed writer left",
          [&] {
              ASSERT_TRUE(opensANewLibrary());
              juce::ChildProcess writer;
              // The setting keeps sqlite3 from playing its log into the file on closing. The main
              // file still holds the DBInfo row, and only a reader that takes the log into account
              // sees it deleted.
              ASSERT_TRUE(writer.start(juce::StringArray { "sqlite3", "-batch", "-cmd", ".dbconfig no_ckpt_on_close on",
                                                           libraryFile().getFullPathName(), "DELETE FROM DBInfo" }));
              writer.waitForProcessToFinish(10000);
              // Without a log left behind, this case would be the same as the next one.
              ASSERT_GT(log.getSize(), 0);
          } },
        { "no library information row",
          [&] {
              ASSERT_TRUE(opensANewLibrary());
              // The same deletion with an ordinary close, which plays the log into the file; the
              // missing row is then visible in the file alone.
              ASSERT_EQ(runSqlite(libraryFile(), "DELETE FROM DBInfo"), "");
          } },
    };
    for (const auto& [name, damage] : cases)
    {
        SCOPED_TRACE(name);
        // Leftovers of the previous case have to go: damage would otherwise meet that case's new
        // library, and an occupied "tarvelion.bak" would send the next copy to another name.
        libraryFile().deleteFile();
        scratch.getChildFile("tarvelion.bak").deleteFile();
        asideLog.deleteFile();
        damage();
        // Both are read before the open, which moves the files away.
        const auto damaged = fileBytes(libraryFile());
        const auto damagedLog = fileBytes(log);
        EXPECT_TRUE(opensANewLibrary());
        EXPECT_EQ(fileBytes(scratch.getChildFile("tarvelion.bak")), damaged);
        // The log goes along: what it holds is the set-aside file's, never the new library's. An
        // empty log or index (the engine's own, made on reading) holds nothing: none is left beside
        // the copy.
        if (damagedLog.getSize() > 0)
            EXPECT_EQ(fileBytes(asideLog), damagedLog);
        else
            EXPECT_FALSE(asideLog.exists());
        EXPECT_FALSE(scratch.getChildFile("tarvelion.bak-shm").exists());
    }
}

TEST_F(CollectionTest, AFileThatCannotBeReadForAnotherReasonIsLeftAlone)
{
    ASSERT_TRUE(opensANewLibrary());
    // A journal the engine cannot open: every read fails with an I/O error.
    const juce::File journal(libraryFile().getFullPathName() + "-journal");
    // A folder under the journal's name cannot be opened as a file, while the library beside it
    // stays undamaged.
    ASSERT_TRUE(journal.createDirectory());
    const auto before = fileBytes(libraryFile());
    auto& collection = Collection::getInstance();
    collection.open();
    // A failed read says nothing about the content, so the result has to be unavailable and the
    // file must stay in place rather than be set aside.
    EXPECT_EQ(collection.getLastOpenFailure(), Collection::OpenFailure::unavailable);
    EXPECT_FALSE(collection.getDatabase()->isReady());
    EXPECT_FALSE(collection.isDatabaseLocked());
    Collection::deleteInstance();
    EXPECT_EQ(fileBytes(libraryFile()), before);
    EXPECT_FALSE(scratch.getChildFile("tarvelion.bak").exists());
}

TEST_F(CollectionTest, APathThatHoldsNoLibraryFileIsLeftAsItIsLoggedAndSaysWhyNoLibraryIsOpen)
{
    const auto path = libraryFile().getFullPathName();
    const auto documents = scratch.get().getFullPathName();
    // Each case makes an obstacle, names the exact reason expected and checks afterwards that the
    // obstacle is still there, so an open that clears the way by deleting something fails the
    // test.
    const struct
    {
        const char* name;
        std::function<void()> make;
        juce::String reason;
        std::function<bool()> staysAsItWas;
    } cases[] = {
        { "a folder in the library's place",
          [&] { ASSERT_TRUE(libraryFile().getChildFile("kept.txt").create().wasOk()); },
          "The library " + path + " is a folder, not a library file",
          [&] { return libraryFile().getChildFile("kept.txt").existsAsFile(); } },
        { "a file in the documents folder's place",
          [&] {
              // The folder has to go first, since a file cannot take the name of an existing
              // folder.
              ASSERT_TRUE(scratch.get().deleteRecursively());
              ASSERT_TRUE(scratch.get().replaceWithText("not a folder"));
          },
          "The library " + path + " could not be made (" + documents + " is a file, not a folder)",
          [&] { return scratch.get().loadFileAsString() == "not a folder"; } },
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        tarvelion::test::ScopedFailureLog log;
        entry.make();
        auto& collection = Collection::getInstance();
        collection.open();
        // Either outcome will do: no database object at all, or one that is not ready.
        EXPECT_TRUE(collection.getDatabase() == nullptr || !collection.getDatabase()->isReady());
        EXPECT_FALSE(collection.isDatabaseLocked());
        EXPECT_EQ(collection.getNotOpenReason(), entry.reason);
        // The notice is built from the same reason, so for the folder case it ends in "is a
        // folder, not a library file: no library is open."
        EXPECT_EQ(collection.getSetAsideNotice(), entry.reason + ": no library is open.");
        Collection::deleteInstance();
        EXPECT_TRUE(entry.staysAsItWas());
        EXPECT_FALSE(scratch.getChildFile("tarvelion.bak").exists());
        EXPECT_EQ(log.lines().size(), 1) << log.text();
        // Puts an empty scratch folder back for the next case and for the fixture's own clean-up;
        // the second case left a plain file under that name.
        scratch.get().deleteRecursively();
        ASSERT_TRUE(scratch.get().createDirectory());
    }
}

TEST_F(CollectionTest, ALibraryHeldByAnotherProcessIsReportedLockedAndLeftUntouched)
{
    ASSERT_TRUE(opensANewLibrary());
    juce::ChildProcess holder;
    // The child works on the same folder and has its output piped back, which is how the test
    // learns that the library is taken.
    ASSERT_TRUE(holder.start(juce::StringArray { SAMPLES_HOLDER_CHILD, scratch.get().getFullPathName() },
                             juce::ChildProcess::wantStdOut));
    char buffer[16] = {};
    // Blocks until the child has written its five bytes, so the open below cannot run before the
    // library is held. Only the first four, "held", are compared.
    ASSERT_EQ(holder.readProcessOutput(buffer, 5), 5);
    ASSERT_EQ(juce::String(buffer, 4), "held");
    const auto before = fileBytes(libraryFile());

    auto& collection = Collection::getInstance();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    collection.open();
    // A locked library is not given up at once: the open has to keep trying for at least 4.9
    // seconds before it reports the lock.
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - started, 4900.0);
    EXPECT_TRUE(collection.isDatabaseLocked());
    EXPECT_FALSE(collection.getDatabase()->isReady());
    Collection::deleteInstance();
    // Being locked is no sign of damage, so the bytes stay the same and no copy is made.
    EXPECT_EQ(fileBytes(libraryFile()), before);
    EXPECT_FALSE(scratch.getChildFile("tarvelion.bak").exists());
    holder.kill();
}

TEST_F(CollectionTest, NamesAndIdsAreLookedUpOnceAndEffectsMatchTheirSeededRowInAnyCase)
{
    auto& library = openNewLibrary();
    auto& collection = Collection::getInstance();
    EXPECT_EQ(collection.getEffectId("Delay"), 1);
    // Lower case finds the seeded effect, so no second row is made for another spelling.
    EXPECT_EQ(collection.getEffectId("bliss"), 3);
    const auto added = collection.getEffectId("Tape Stop");
    // A name without a row is added and gets the next id.
    EXPECT_EQ(added, 5);
    EXPECT_EQ(collection.getEffectName(99), "");

    EXPECT_EQ(collection.getSampleTypeId("user"), 1);
    EXPECT_EQ(collection.getSampleTypeId("sound"), 2);
    // Sample types do tell case apart, unlike effects: "user" is the seeded row 1, and "User"
    // becomes a row of its own behind the seeded ones.
    const auto userType = collection.getSampleTypeId("User");
    EXPECT_GT(userType, 4);
    EXPECT_EQ(collection.getSampleTypeName(userType), "User");
    EXPECT_EQ(collection.getSampleKeyName(13), "Cm");
    EXPECT_EQ(collection.getInstrumentName(55), "Vocoder");

    {
        // Records the statements run on the library's own connection. The block ends the trace
        // before deleteInstance closes that connection.
        samples::test::StatementTrace trace(library.getConnection().getHandle());
        EXPECT_EQ(collection.getSampleStyleId("House"), collection.getSampleStyleId("House"));
        EXPECT_EQ(trace.count("insert"), 1);
        // One look-up and one insert in one transaction (BEGIN, COMMIT); the second call is cached.
        EXPECT_EQ(trace.get().size(), 4);
        // Emptied so that the check below counts only the next two calls. Neither may reach the
        // database: -1 is answered without a query, and "Delay" was looked up above.
        trace.clear();
        EXPECT_EQ(collection.getAuthorName(-1), "");
        EXPECT_EQ(collection.getEffectId("Delay"), 1);
        EXPECT_TRUE(trace.get().isEmpty());
    }
    Collection::deleteInstance();
    // LIKE ignores case, so a count of 1 rules out a second row in any spelling.
    EXPECT_EQ(runSqlite(libraryFile(), "select count(*) from effects where name like 'delay'"), "1");
    // New effect names are stored in upper case, although the look-up was given "Tape Stop".
    EXPECT_EQ(runSqlite(libraryFile(), "select name from effects where id = 5"), "TAPE STOP");
}
TEST_F(CollectionTest, ANameWhoseInsertFailedIsLookedUpAgainOnceTheCauseIsGone)
{
    openNewLibrary();
    auto& collection = Collection::getInstance();
    using Lookup = std::int64_t (Collection::*)(const juce::String&);
    // One entry for each look-up, with the name asked for and the name expected in the table. They
    // differ only for effects, which are stored in upper case.
    const struct
    {
        const char* table;
        Lookup lookup;
        const char* name;
        const char* stored;
    } cases[] = {
        { "sampleType", &Collection::getSampleTypeId, "Field", "Field" },
        { "sampleStyle", &Collection::getSampleStyleId, "Dub", "Dub" },
        { "sampleKey", &Collection::getSampleKeyId, "H#", "H#" },
        { "authors", &Collection::getAuthorId, "Ann", "Ann" },
        { "effects", &Collection::getEffectId, "Wobble", "WOBBLE" },
        { "samplePlayMode", &Collection::getPlayModeId, "Bounce", "Bounce" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.table);
        // Fetched anew in each round, because the round before closed the database and opened it
        // again.
        auto& connection = collection.getDatabase()->getConnection();
        const juce::String trigger = "refuse_" + juce::String(c.table);
        // The trigger makes every insert into this table fail, while look-ups still work.
        ASSERT_TRUE(connection.execute("CREATE TRIGGER " + trigger + " BEFORE INSERT ON " + c.table
                                       + " BEGIN SELECT RAISE(FAIL, 'refused'); END"));
        // The failure gives -1, which must not be remembered: the same call has to succeed once
        // the trigger is gone.
        EXPECT_EQ((collection.*c.lookup)(c.name), -1);
        ASSERT_TRUE(connection.execute("DROP TRIGGER " + trigger));
        const auto id = (collection.*c.lookup)(c.name);
        EXPECT_NE(id, -1);
        // The second call has to give the same id instead of adding another row.
        EXPECT_EQ((collection.*c.lookup)(c.name), id);
        collection.closeDatabase(); // the sqlite3 program cannot read past the library's exclusive lock
        EXPECT_EQ(runSqlite(libraryFile(), "SELECT id FROM " + juce::String(c.table) + " WHERE name = '"
                                               + juce::String(c.stored) + "'"),
                  juce::String(id));
        // The next round needs an open database again.
        collection.open();
    }
}

TEST_F(CollectionTest, ANameLookedUpInOneLibraryIsLookedUpAgainInTheNextOne)
{
    // The collection outlives its file: a test (or the program after setting a damaged library
    // aside) opens another, whose rows are numbered afresh.
    openNewLibrary();
    auto& collection = Collection::getInstance();
    const auto first = collection.getAuthorId("Someone");
    ASSERT_GT(first, 0);
    // Closes the file but keeps the Collection instance, so names remembered from the first
    // library would still be there if closing did not drop them.
    collection.closeDatabase();
    ASSERT_TRUE(libraryFile().deleteFile());
    openNewLibrary();
    const auto second = collection.getAuthorId("Someone");
    Collection::deleteInstance();
    // The two ids are not compared, since fresh numbering may well give the same one twice. What
    // counts is that the second id has its row in the new file; a remembered id without an insert
    // would give 0 here.
    EXPECT_EQ(runSqlite(libraryFile(),
                        "select count(*) from authors where id = " + juce::String(second) + " and name = 'Someone'"),
              "1");
}
} // namespace samples::collection_tests
