#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace tarvelion_engine
{
struct ImportReportList;

/** Paths in the order they were first added, each once, with a look-up that does not read the
    list through: an import may list tens of thousands of files. */
class ImportPathList
{
public:
    ImportPathList() = default;
    ImportPathList(std::initializer_list<juce::String> initial);

    /** Adds the path at the end unless it is listed; whether it was added. */
    bool addIfNotAlreadyThere(const juce::String& path);
    /** The same: a path is listed once. */
    void add(const juce::String& path) { addIfNotAlreadyThere(path); }
    bool contains(const juce::String& path) const { return index.count(path) != 0; }

    int size() const noexcept { return paths.size(); }
    bool isEmpty() const noexcept { return paths.isEmpty(); }
    const juce::String& operator[](int n) const noexcept { return paths[n]; }
    const juce::String* begin() const noexcept { return paths.begin(); }
    const juce::String* end() const noexcept { return paths.end(); }
    const juce::StringArray& getPaths() const noexcept { return paths; }
    juce::String joinIntoString(const juce::String& separator) const { return paths.joinIntoString(separator); }

    bool operator==(const ImportPathList& other) const { return paths == other.paths; }
    bool operator==(const juce::StringArray& other) const { return paths == other; }

private:
    juce::StringArray paths;
    std::unordered_set<juce::String> index;
};

/** A reason by path (case counts), found without reading the others through: an import that
    refuses tens of thousands of files gives each its reason. */
class ImportReasonMap
{
public:
    void set(const juce::String& path, const juce::String& reason) { reasons[path] = reason; }
    /** The path's reason; empty when it has none. */
    juce::String operator[](const juce::String& path) const
    {
        const auto found = reasons.find(path);
        return found == reasons.end() ? juce::String() : found->second;
    }
    bool containsKey(const juce::String& path) const { return reasons.count(path) != 0; }
    int size() const noexcept { return static_cast<int>(reasons.size()); }
    /** Every path with its reason, a line each (for a test's message). */
    juce::String getDescription() const
    {
        juce::StringArray lines;
        for (const auto& [path, reason] : reasons)
            lines.add(path + ": " + reason);
        lines.sort(false);
        return lines.joinIntoString("\n");
    }

private:
    std::unordered_map<juce::String, juce::String> reasons;
};

/** The record carried through one import or export: its switches, and the lists and ids it
    fills. Each job works on its own copy; copying copies every field, job included. */
struct ImportContext
{
    ImportContext();

    /** Receives the progress texts of every import (the library controllable's state). */
    using ProgressHandler = std::function<void(const juce::String& text)>;

    juce::StringArray importedFiles;
    juce::StringArray importedPacks;
    /** Paths the import did not take: the files it refused (addFailedFile, with their reasons)
        and the paths it has done with otherwise (a document met again, a file whose track the
        library holds already), which later steps skip as well. */
    ImportPathList failedFiles;
    /** Why a file was refused, by its path (case counts): the import's report lists the refused
        files, each with its reason. */
    ImportReasonMap failureReasons;
    juce::StringArray conflictingPacks;
    bool overwrite = false;
    bool installDefaults = false;
    juce::String forcedProductId;
    bool deleteSource = false;
    bool storeRelativePaths = false;
    std::int32_t targetGrid = -1;
    /** Column in the high 16 bits, row in the low 16 bits; -1 none. */
    std::int32_t targetCell = -1;
    bool loadAfterImport = false;
    std::int64_t importedPackId = -1;
    std::int64_t importedTrackId = -1;
    juce::StringArray skipPaths;
    /** Export: empty keeps audio files as they are; "ogg" or "flac" converts them. */
    juce::String audioConversion;
    bool cleanupFileNames = false;
    std::int32_t packVersion = 2;
    /** The job that owns this copy; not owned. */
    juce::ThreadPoolJob* job = nullptr;
    /** The import's one report, shared by every copy of the context (the jobs of one import
        each have one): what each copy hands to it (showImportReport) is shown together, once. */
    std::shared_ptr<ImportReportList> report;

    /** Lists the path among the refused files (once) with the reason the report gives for it. */
    void addFailedFile(const juce::String& path, const juce::String& reason);

    /** True when the owning job has been asked to stop. */
    bool isCancelled() const { return job != nullptr && job->shouldExit(); }
    /** Hands the text to the registered progress handler, when there is one. Any thread. */
    void setProgressText(const juce::String& text) const;

    /** Registers the handler of progress texts (null to take it away). */
    static void setProgressHandler(ProgressHandler handler);

    /** Receives the media files of a folder import as each transaction that wrote them commits. */
    using ImportedHandler = std::function<void(const juce::StringArray& files)>;
    /** Hands the files, now in the library, to the registered handler, when there is one. Any thread. */
    static void reportImported(const juce::StringArray& files);
    /** Registers the handler of committed files (null to take it away). */
    static void setImportedHandler(ImportedHandler handler);
};
} // namespace tarvelion_engine
