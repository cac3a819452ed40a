#pragma once

#include "samples/ImportContext.h"

#include <juce_core/juce_core.h>

namespace tarvelion_engine
{
/** Splits a path list at "|" outside double quotes; the quote characters stay in the pieces. */
juce::StringArray splitImportPaths(const juce::String& paths);

/** Without an open library an import would unpack its archives and copy its files, and record
    none of them: true when none is open, the user then told why in an alert (and the failure log
    and the standard error) that nothing can be imported. what names the import for the log. Any
    thread. */
bool refuseImportWithoutLibrary(const juce::String& what);
/** Queues an import of the path list on the library controllable's pool; false when there is no
    open library (refuseImportWithoutLibrary) or no controllable to run it (nothing is queued then). */
bool importPath(const juce::String& paths, const ImportContext& context);
/** The paths of one choice imported as one import. While it lives the library counts an import
    under way, so that the jobs queued for the choice (a job a path, one after another, each of
    which may end before the next is queued) keep the import running, and its running state goes
    off once: after the last job, or at the choice's end when every job has ended before. */
class ImportChoice
{
public:
    ImportChoice();
    ~ImportChoice();

private:
    JUCE_DECLARE_NON_COPYABLE(ImportChoice)
};

/** Imports one file on the calling thread; whether the file was taken. A path that is not a regular
    file (through links) is listed as failed with the reason, never opened. */
bool importSingleFile(const juce::File& file, ImportContext& context);
/** How far one folder import walks. Each real folder is walked once: a link to a folder the walk
    has taken already, or to one that holds the imported folder, is not followed. A folder deeper
    than maxDepth below the imported one is left out, and the walk stops once it has met maxEntries
    entries; either is listed among the failed files with the reason, and logged. What was found
    before is imported. */
struct ImportFolderBounds
{
    static constexpr int maxDepth = 32;
    static constexpr int maxEntries = 100000;
};

/** Imports a folder on the calling thread: its media files are read on threads of their own and
    written in the files' order in short transactions of many files (MediaImportQueue), so that the
    library is never held for the whole folder nor while a file is read; documents and archives in
    their own transaction each. The walk keeps ImportFolderBounds and ends at a cancel. An entry
    that is not a regular file (a named pipe, a socket, a device, through links) is listed as
    failed with the reason, never opened. False only when the folder is to be skipped. */
bool importFolder(const juce::File& folder, ImportContext& context);
/** Hands the files this copy of the context refused, each with its reason, to the import's one
    report (ImportReportList), which shows them in a window that does not block once no other copy
    of the context is left to add to it. Nothing when none was refused. Any thread. */
void showImportReport(const ImportContext& context);

/** Whether the file name matches the edition's media patterns (letter case ignored). */
bool isImportableMediaFile(const juce::File& file);
/** Why the import refuses a file of no kind it takes, in words for its report; empty for a folder
    (a folder met as a file is walked, not refused). */
juce::String describeUnimportableFile(const juce::File& file);

/** Queue the export of every pack of the product id, or of one pack, into the archive; false when
    there is no controllable to run it. */
bool exportPackByProductId(const juce::File& target, const juce::String& productId, const ImportContext& context);
bool exportPackById(const juce::File& target, juce::int64 packId, const ImportContext& context);

/** The export jobs: the pack or product written as an archive; failures are reported. */
class ExporProductIdJob final : public juce::ThreadPoolJob
{
public:
    ExporProductIdJob(const juce::File& target, const juce::String& productId, const ImportContext& context);
    ~ExporProductIdJob() override;
    JobStatus runJob() override;

private:
    juce::File target;
    juce::String productId;
    ImportContext context;
};

class ExporPackIdJob final : public juce::ThreadPoolJob
{
public:
    ExporPackIdJob(const juce::File& target, juce::int64 packId, const ImportContext& context);
    ~ExporPackIdJob() override;
    JobStatus runJob() override;

private:
    juce::File target;
    juce::int64 packId;
    ImportContext context;
};

/** Queues a job that rebuilds the track's artwork from its media (a pad's ResetArtwork); true. */
bool analyseTrack(juce::int64 trackId);

/** Rebuilds one track's artwork: the preview picture of a video, picture, live or generator track,
    none for any other kind. A missing track ends the job without change. */
class AnalyseTrackJob final : public juce::ThreadPoolJob
{
public:
    explicit AnalyseTrackJob(juce::int64 trackId);

    JobStatus runJob() override;

private:
    juce::int64 trackId;
};

/** The import job: each listed path in order (the listed media files read and written as a
    folder's are, in transactions of many files), then the pack load or the pad placement once, on
    the message thread. */
class ImportPathJob final : public juce::ThreadPoolJob
{
public:
    ImportPathJob(const juce::String& paths, const ImportContext& context);
    ~ImportPathJob() override;

    JobStatus runJob() override;

private:
    juce::String paths;
    ImportContext context;
    /** Whether its run ended (and told the library so). */
    bool finished = false;
};
} // namespace tarvelion_engine
