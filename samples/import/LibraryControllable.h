#pragma once

#include "control/Controlled.h"

#include <juce_events/juce_events.h>

#include <map>
#include <mutex>
#include <optional>

namespace tarvelion_engine
{
/** A new product id for a pack: prefix, name and a random UUID, URL-escaped and unique among the
    library's packs. It carries nothing of the user's account: product ids travel in shared pack
    documents. */
juce::String makeProductId(const juce::String& name, const juce::String& prefix);
/** The product-id prefix of packs the user makes. */
juce::String getUserPackProductIdPrefix();

/** Asks how an export treats the pack's audio samples: the empty text keeps them as they are,
    "ogg" or "flac" encodes them. No answer when the box is dismissed (Escape, or the window
    closed): the export is cancelled. Message thread; runs a modal loop until answered. */
std::optional<juce::String> askExportAudioConversion();

/** The sample library's controllable (family 29 "Collection", device 1): the actions through which
    the skin, mappings, the remote app and the menus import, show, duplicate, reset, export and
    delete packs, tracks and recordings, and the two outputs that publish import progress. It owns
    the job pool of the imports and exports, and on construction makes the library's folders and
    default artworks. Every action runs on the message thread: called elsewhere it posts itself
    there and returns. Made and deleted on the message thread. */
class Collection : public control::Controlled, public juce::MessageListener
{
public:
    enum ControlId : juce::uint16
    {
        importFileId = 1,
        importAndLoadFileId = 2,
        showRecordDetailsId = 3,
        showPackDetailsId = 4,
        showNewPackDialogId = 5,
        deletePackId = 6,
        duplicatePackId = 7,
        resetPackId = 8,
        exportPackId = 9,
        deleteSampleTrackId = 10,
        revealSampleTrackId = 11,
        deleteSessionRecordingId = 12,
        importRunningId = 13,
        importStateId = 14
    };

    static constexpr juce::uint8 familyCode = 29;
    static constexpr juce::uint8 deviceCode = 1;

    Collection();
    /** Drops the waiting jobs, waits up to 30 s for the running ones, then ends the pool. */
    ~Collection() override;

    void importFile(const juce::String& paths);
    void importAndLoadFile(const juce::String& paths);
    void showRecordDetails(const juce::String& recordingId);
    void showPackDetails(const juce::String& packId);
    void showNewPackDialog();
    void deletePack(int packId);
    void exportPack(int packId);
    void deleteSessionRecording(int recordingId);
    void duplicatePack(int packId);
    void resetPack(int packId);
    void deleteSampleTrack(int trackId);
    void revealSampleTrack(int trackId);

    juce::String getImportState() const;
    bool isImportRunning() const;
    /** Stores the flag and posts it (every call), then sets the ImportState text. Any thread. */
    void setImportRunning(bool running, const juce::String& text);
    /** Posts the text unless it equals the stored non-empty text. Any thread. */
    void setStateText(juce::uint16 controlId, const juce::String& text);

    /** Queues a job on the pool, which deletes it when it has run. Any thread. */
    void addJob(juce::ThreadPoolJob* job);
    bool hasPendingJobs() const;
    /** Whether import or export jobs are queued or running. Any thread. */
    bool isBusy() const;
    /** The import and export jobs queued or running (a folder's import counts the files still
        to analyse). Any thread. */
    int getNumJobs() const;
    /** Drops the queued import and export jobs and tells the running ones to stop at their next
        file; what they have done stays. False when they had not ended within the timeout. */
    bool cancelJobs(int timeoutMs);

    void handleMessage(const juce::Message& message) override;

private:
    struct ActionMessage;

    /** True when called off the message thread: the action was posted and the caller returns. */
    bool postedToMessageThread(int kind, int id, const juce::String& text = {});
    /** The import of importFile and importAndLoadFile, on the message thread. */
    void startImport(const juce::String& paths, bool loadAfterImport);
    void prepareLibraryFolders();
    void postState(juce::uint16 controlId, const control::ControlValue& value);

    mutable std::mutex stateLock;
    std::map<juce::uint16, juce::String> stateTexts;
    bool importRunning = false;
    juce::ThreadPool pool;

    JUCE_DECLARE_NON_COPYABLE(Collection)
};
} // namespace tarvelion_engine
