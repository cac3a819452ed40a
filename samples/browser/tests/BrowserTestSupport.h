#pragma once

#include "ormolay/components/TimedRepainter.h"
#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/scripting/V8Runtime.h"
#include "ormolay/style/LookAndFeelCatalog.h"
#include "samples/Collection.h"
#include "samples/Database.h"
#include "settings/TarvelionSettingsProvider.h"
#include "tests/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <sqlite3.h>

#include <mutex>
#include <optional>
#include <unistd.h>

namespace samples::browsertest
{
/** One message manager for the whole run (a second one would not share the first's X connection);
    the skin layer's process-wide objects end before it, V8 after all of them. */
inline std::optional<juce::ScopedJuceInitialiser_GUI> browserRunWideJuce;
inline const bool browserRunWideObjects = [] {
    using namespace tarvelion::test;
    atStartOfRun([] { browserRunWideJuce.emplace(); });
    atEndOfRun(EndStage::objects, [] { browserRunWideJuce.reset(); });
    atEndOfRun(EndStage::objects, [] {
        Collection::deleteInstance();
        ormolay::TimedRepainter::deleteInstance();
        ormolay::ColorIdRegistry::deleteInstance();
        ormolay::LookAndFeelCatalog::deleteInstance();
        ormolay::LayoutManager::deleteInstance();
        ormolay::GuiActionManager::deleteInstance();
        ormolay::DeveloperConsole::deleteInstance();
    });
    atEndOfRun(EndStage::signalLibrary, [] { ormolay::v8runtime::shutdown(); });
    return true;
}();

/** A folder of the test's own under /tmp, removed at the end. */
class Scratch
{
public:
    Scratch()
    {
        auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                           .getChildFile("tarvelion-browser-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        if (::mkdtemp(pattern.data()) != nullptr)
            folder = juce::File(juce::String(pattern));
    }
    ~Scratch() { folder.deleteRecursively(false); }
    juce::File getChildFile(const juce::String& name) const { return folder.getChildFile(name); }
    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder;
};

/** The sqlite3 program's output for the statements on the file, trimmed. */
inline juce::String runSqlite(const juce::File& file, const juce::String& sql)
{
    juce::ChildProcess process;
    if (!process.start(juce::StringArray { "sqlite3", "-batch", file.getFullPathName(), sql },
                       juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return "<sqlite3 did not start>";
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish(20000);
    return output.trim();
}

/** The ids sqlite3 gives for the statement, one per line. */
inline juce::Array<int> sqliteIds(const juce::File& file, const juce::String& sql)
{
    juce::StringArray lines;
    lines.addLines(runSqlite(file, sql));
    lines.removeEmptyStrings();
    juce::Array<int> ids;
    for (const auto& line : lines)
        ids.add(line.getIntValue());
    return ids;
}

/** The library's own create statements and the fixture's rows, written by the sqlite3 program:
    packs "O'Brien" (dateAdded 100), "50%_mix" (300) and "Plain" (200); 1,500 tracks "track <n>"
    at "/f/<7n>.wav" of type 1 + n % 3 and instrument n % 5. */
inline juce::File makeFixtureLibrary(const Scratch& scratch)
{
    juce::StringArray statements;
    {
        Database schema(scratch.getChildFile("schema.tarveliondb"));
        statements = schema.collectCreateStatements();
    }
    scratch.getChildFile("schema.tarveliondb").deleteFile();
    juce::String sql;
    for (const auto& statement : statements)
        sql << statement.trimCharactersAtEnd(";") << ";\n";
    sql << "INSERT INTO authors (id, name) VALUES (0, '');\n"
           "INSERT INTO sampleKey (id, name) VALUES (0, '');\n"
           "INSERT INTO samplePacks (name, dateAdded) VALUES ('O''Brien', 100), ('50%_mix', 300), ('Plain', 200);\n"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500)\n"
           "INSERT INTO sampleTracks (name, filePath, typeId, instrumentId)\n"
           "SELECT 'track ' || i, '/f/' || (i * 7) || '.wav', 1 + i % 3, i % 5 FROM n;\n";
    const auto script = scratch.getChildFile("fixture.sql");
    script.replaceWithText(sql);
    const auto library = scratch.getChildFile("fixture.tarveliondb");
    juce::ChildProcess process;
    process.start(
        juce::StringArray { "sh", "-c",
                            "sqlite3 -batch '" + library.getFullPathName() + "' < '" + script.getFullPathName() + "'" },
        juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish(30000);
    EXPECT_TRUE(output.trim().isEmpty()) << output;
    return library;
}

/** The statements a connection runs, with their parameters filled in, and when each started. */
class StatementTrace
{
public:
    struct Entry
    {
        juce::String sql;
        double atMs;
    };

    explicit StatementTrace(sqlite3* connection) : handle(connection)
    {
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &StatementTrace::onStatement, this);
    }
    ~StatementTrace() { sqlite3_trace_v2(handle, 0, nullptr, nullptr); }

    std::vector<Entry> get() const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return entries;
    }
    void clear()
    {
        const std::lock_guard<std::mutex> guard(lock);
        entries.clear();
    }
    int count(const juce::String& start) const
    {
        int n = 0;
        for (const auto& entry : get())
            n += entry.sql.startsWith(start) ? 1 : 0;
        return n;
    }

private:
    static int onStatement(unsigned, void* context, void* statement, void*)
    {
        auto* self = static_cast<StatementTrace*>(context);
        char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        const std::lock_guard<std::mutex> guard(self->lock);
        self->entries.push_back(
            { juce::String::fromUTF8(expanded != nullptr ? expanded : ""), juce::Time::getMillisecondCounterHiRes() });
        sqlite3_free(expanded);
        return 0;
    }

    sqlite3* handle;
    mutable std::mutex lock;
    std::vector<Entry> entries;
};

/** The product features of a test, the previous ones back after it. */
class ScopedFeatures
{
public:
    explicit ScopedFeatures(const tarvelion_engine::ProductFeatures& features)
        : previous(tarvelion_engine::TarvelionSettingsProvider::getProductFeatures())
    {
        tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(features);
    }
    ~ScopedFeatures() { tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(previous); }

private:
    tarvelion_engine::ProductFeatures previous;
};

/** The library collection opened on the file, ready; closed at the end. */
class ScopedLibrary
{
public:
    explicit ScopedLibrary(const juce::File& file)
    {
        auto& collection = Collection::getInstance();
        opened = collection.openDatabase(file, false);
        if (opened)
            collection.getDatabase()->setReady();
    }
    ~ScopedLibrary() { Collection::getInstance().closeDatabase(); }
    bool isOpen() const { return opened; }
    Database& get() const { return *Collection::getInstance().getDatabase(); }

private:
    bool opened = false;
};
} // namespace samples::browsertest
