#pragma once

#include "foundation/task/Task.h"
#include "sharing/ServiceRecords.h"

#include <juce_core/juce_core.h>

namespace remote_media
{
/** What every service's upload task shares: its progress and status reports to the task that
    runs it, the stop question, and the conversion of the recording before it is sent. Called
    from the task's thread. A converted copy made in the private temporary folder is removed when
    the upload task goes. */
class UploadTask
{
public:
    UploadTask() = default;
    /** Removes the temporary upload file the conversion wrote to. */
    virtual ~UploadTask();

    /** The task's progress becomes fraction × 100 (percent); listeners hear of a change. */
    void setProgress(double fraction);
    void setStatus(const juce::String& text);
    task::Task* getTask() const noexcept { return task; }
    /** True without a task, or once the task was asked to stop. */
    bool isCancelled() const;

protected:
    /** The concrete task's run stores the task it was given. */
    void setTask(task::Task* runningTask) noexcept { task = runningTask; }

    /** Converts sourceFile into uploadFile when they differ: progress reports scaled by
        progressScale, with statusWord as the status; a stop request ends it. False when a job ran
        and did not finish (stopped or failed); true when nothing was to be converted or no job
        could be made (the upload file is then sent as it is). */
    bool convertForUpload(const UploadDetails& details, const juce::String& statusWord, double progressScale = 1.0,
                          const juce::Array<TrackListEntry>& pictureTrack = {});

private:
    task::Task* task = nullptr;
    juce::File temporaryUploadFile;
    double conversionScale = 1.0;
    juce::String conversionWord;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UploadTask)
};

/** The extension an upload of the recording takes, dot included: the recording's own when the
    service's wildcard ("*.mp3;*.m4a;") lists it, else the first listed one the transcoder can
    write from it, else the recording's own. */
juce::String chooseUploadExtension(const juce::String& fileWildcard, const juce::File& recording);
/** A new, empty file (mode 0600) in the private temporary folder for the recording converted to
    extension: ".temp_" + a random hexadecimal number + the recording's name + extension. An
    empty File when it cannot be made. */
juce::File createTemporaryUploadFile(const juce::File& recording, const juce::String& extension);
} // namespace remote_media
