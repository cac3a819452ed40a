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
/** Imports one file on the calling thread; whether the file was taken. */
bool importSingleFile(const juce::File& file, ImportContext& context);
/** Imports a folder on the calling thread: its media files are read on threads of their own and
    written in the files' order in short transactions of many files (MediaImportQueue), so that the
    library is never held for the whole folder nor while a file is read; documents and archives in
    their own transaction each. False only when the folder is to be skipped. */
bool importFolder(const juce::File& folder, ImportContext& context);
/** Shows the files that could not be imported, each with its reason where the context has one,
    in a window that does not block: the list scrolls in a box of bounded height above the OK
    button. Nothing when none failed. Any thread. */
void showImportReport(const ImportContext& context);

/** Whether the file name matches the edition's media patterns (letter case ignored). */
bool isImportableMediaFile(const juce::File& file);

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

/** The import job: each listed path in order, then the pack load or the pad placement once, on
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
