#pragma once

#include "control/DataSourceRegistry.h"
#include "samples/Collection.h"
#include "samples/Database.h"
#include "samples/SampleTrack.h"
#include "settings/ProgramServices.h"
#include "settings/TarvelionSettingsProvider.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <sqlite3.h>

#include <mutex>
#include <unistd.h>

namespace samples::test
{
/** A scratch folder under /tmp named with the process id, removed at the end. */
class ScratchFolder
{
public:
    ScratchFolder()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("tarvelion-samples-test-" + juce::String(::getpid()), "", false))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(false); }

    juce::File getChildFile(const juce::String& name) const { return folder.getChildFile(name); }
    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder;
};

/** A set of named values written as a list. */
inline juce::NamedValueSet namedValues(std::initializer_list<juce::NamedValueSet::NamedValue> values)
{
    juce::NamedValueSet set;
    for (const auto& value : values)
        set.set(value.name, value.value);
    return set;
}

/** A stereo 440 Hz sine of that many seconds at 44.1 kHz, written over the file by sox. */
inline juce::File makeSineLoop(const juce::File& file, double seconds)
{
    juce::ChildProcess sox;
    EXPECT_TRUE(sox.start(juce::StringArray { "sox", "-n", "-r", "44100", "-c", "2", file.getFullPathName(), "synth",
                                              juce::String(seconds), "sine", "440" }));
    sox.waitForProcessToFinish(30000);
    EXPECT_TRUE(file.existsAsFile());
    return file;
}

/** A sampleTracks row for the file as an import leaves it: its id. A file whose tempo the import did
    not find also gets bpm and beats 0. */
inline std::int64_t insertLoopTrack(Database& database, const juce::File& file, double seconds, int mediaType = 1,
                                    bool unknownTempo = false)
{
    auto values = namedValues({
        { "name", file.getFileNameWithoutExtension() },
        { "filePath", file.getFullPathName() },
        { "duration", seconds },
        { "mediaTypeId", mediaType },
        { "typeId", 1 },
        { "sampleSourceId", 3 },
    });
    if (unknownTempo)
    {
        values.set("bpm", 0.0);
        values.set("beats", 0);
    }
    return database.insertOrFail(SampleTrack::tableName, values);
}

/** The sqlite3 command-line program's output for the statements on the file (trimmed). */
inline juce::String runSqlite(const juce::File& file, const juce::String& sql)
{
    juce::ChildProcess process;
    if (!process.start(juce::StringArray { "sqlite3", "-batch", file.getFullPathName(), sql },
                       juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return "<sqlite3 did not start>";
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish(10000);
    return output.trim();
}

/** Records the statements a connection runs, with their bound values filled in. */
class StatementTrace
{
public:
    explicit StatementTrace(sqlite3* connection) : handle(connection)
    {
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &StatementTrace::onStatement, this);
    }
    ~StatementTrace() { sqlite3_trace_v2(handle, 0, nullptr, nullptr); }

    juce::StringArray get() const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return statements;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> guard(lock);
        statements.clear();
    }

    int count(const juce::String& start) const
    {
        int n = 0;
        for (const auto& statement : get())
            n += statement.startsWith(start) ? 1 : 0;
        return n;
    }

private:
    static int onStatement(unsigned, void* context, void* statement, void*)
    {
        auto* self = static_cast<StatementTrace*>(context);
        char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        const std::lock_guard<std::mutex> guard(self->lock);
        self->statements.add(juce::String::fromUTF8(expanded != nullptr ? expanded : ""));
        sqlite3_free(expanded);
        return 0;
    }

    sqlite3* handle;
    mutable std::mutex lock;
    juce::StringArray statements;
};

/** Sets the product features for a test and restores the previous ones after it. */
class ScopedProductFeatures
{
public:
    explicit ScopedProductFeatures(const tarvelion_engine::ProductFeatures& features)
        : previous(tarvelion_engine::TarvelionSettingsProvider::getProductFeatures())
    {
        tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(features);
    }
    ~ScopedProductFeatures() { tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(previous); }

private:
    tarvelion_engine::ProductFeatures previous;
};

/** Features with the documents folder (and the edition) of a test. */
inline tarvelion_engine::ProductFeatures featuresWithDocuments(const juce::File& documents, bool video = false)
{
    auto features = tarvelion_engine::TarvelionSettingsProvider::getProductFeatures();
    features.documentsFolder = documents;
    features.sorrelcast = video;
    return features;
}

/** The lookup tables the track table's keys point at, each with its row 0. */
inline void createTrackKeyTables(samples::Database& database)
{
    for (const char* table : { "sampleType", "sampleStyle", "sampleInstrument", "sampleKey", "sampleGenre",
                               "sampleSource", "sampleVideoCategory" })
    {
        database.getConnection().execute("CREATE TABLE " + juce::String(table)
                                         + " (id integer PRIMARY KEY, name text)");
        for (int id = -1; id <= 4; ++id)
            database.getConnection().execute("INSERT INTO " + juce::String(table) + " VALUES (" + juce::String(id)
                                             + ", 'row')");
    }
}
/** Every output line of the sqlite3 program's statements, split. */
inline juce::StringArray sqliteLines(const juce::File& file, const juce::String& sql)
{
    juce::StringArray lines;
    lines.addLines(runSqlite(file, sql));
    return lines;
}

/** A documents folder of the test's own, in the audio edition unless asked, with four focused
    effect names registered (the session model's list); the collection is deleted at the end. */
class LibraryFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tarvelion_program::getTestProgramServices().reset();
        for (const char* name : { "Delay", "Flangus", "Bliss", "Crush" })
        {
            juce::PropertySet item;
            item.setValue("default", name);
            effectNames.addItem(item, false);
        }
        ASSERT_TRUE(ormolay::DataSourceRegistry::getInstance().registerDataSource(&effectNames, false));
    }

    void TearDown() override
    {
        samples::Collection::deleteInstance();
        ormolay::DataSourceRegistry::getInstance().unregisterDataSource(&effectNames);
        tarvelion_program::getTestProgramServices().reset();
    }

    juce::File libraryFile() const { return scratch.getChildFile("tarvelion.tarveliondb"); }

    /** A new library made through the collection; the collection stays open. */
    samples::Database& openNewLibrary()
    {
        auto& collection = samples::Collection::getInstance();
        collection.open();
        return *collection.getDatabase();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    ScratchFolder scratch;
    ScopedProductFeatures features { featuresWithDocuments(scratch.get()) };
    ormolay::DataSource effectNames { "data://focusedFxNames", 0, 0 };
};
} // namespace samples::test
