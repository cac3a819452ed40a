/*
 * Holds the steps an upload has in common: choosing the file type to send, making the temporary
 * file, converting the recording into it and reporting to the running task. A concrete upload must
 * call setTask() before convertForUpload(), because without a task isCancelled() is true and a
 * conversion that runs ends as stopped. The conversion reports back through setProgress() and
 * setStatus(), and the destructor deletes the temporary copy, so the object has to live until the
 * sending is over.
 */
#include "sharing/UploadTask.h"

#include "media/transcode/Job.h"
#include "media/transcode/Manager.h"
#include "platform/files/ExclusiveFiles.h"

namespace remote_media
{
UploadTask::~UploadTask()
{
    // An empty File means that no private copy was recorded, so there is nothing to remove.
    if (temporaryUploadFile != juce::File())
        temporaryUploadFile.deleteFile();
}

void UploadTask::setProgress(double fraction)
{
    if (task != nullptr)
        task->setProgress(static_cast<float>(fraction * 100.0), true);
}

void UploadTask::setStatus(const juce::String& text)
{
    if (task != nullptr)
        task->setDescription(text, true);
}

bool UploadTask::isCancelled() const { return task == nullptr || !task->shouldContinue(); }

bool UploadTask::convertForUpload(const UploadDetails& details, const juce::String& statusWord, double progressScale,
                                  const juce::Array<TrackListEntry>& pictureTrack)
{
    // Leaving here also keeps the user's own recording out of temporaryUploadFile, which the
    // destructor deletes.
    if (details.uploadFile == details.sourceFile || details.uploadFile.isEmpty())
        return true;
    // A copy in our private folder is ours to remove once the upload is over, however it ends.
    const juce::File uploadFile(details.uploadFile);
    const auto privateFolder = platform::getPrivateTemporaryFolder();
    // Recorded before a job is asked for, so the copy is removed even when no job can be made. An
    // upload file outside the private folder is left alone.
    if (privateFolder != juce::File() && uploadFile.isAChildOf(privateFolder))
        temporaryUploadFile = uploadFile;

    auto* manager = transcode::Manager::getInstance();
    if (manager == nullptr)
        return true;
    juce::Array<transcode::VideoFormat::Entry> entries;
    for (const auto& entry : pictureTrack)
        entries.add({ entry.artist, entry.title, entry.startTime, entry.image });
    auto job = manager->createJob(details.sourceFile, details.uploadFile, details.quality, entries);
    if (job == nullptr)
        return true;
    conversionScale = progressScale;
    conversionWord = statusWord;
    // The lambda captures nothing, so the object comes in as self, and the scale and status word
    // are read from members set just above. With 30 of 120 done and a scale of 0.5 the fraction is
    // 0.125, shown as 12.5 percent; a total of 0 reports 0.
    const auto report = [](void* self, juce::int64 done, juce::int64 total) {
        auto& owner = *static_cast<UploadTask*>(self);
        owner.setProgress(total > 0 ? static_cast<double>(done) / static_cast<double>(total) * owner.conversionScale
                                    : 0.0);
        owner.setStatus(owner.conversionWord);
        return !owner.isCancelled();
    };
    const bool converted = job->open() && job->run(report, this);
    job.reset();
    // Asked again because a stop may arrive after the last report, when the job has already
    // finished.
    return converted && !isCancelled();
}

juce::String chooseUploadExtension(const juce::String& fileWildcard, const juce::File& recording)
{
    const juce::String path = recording.getFullPathName();
    const juce::String own = path.containsChar('.') ? path.fromLastOccurrenceOf(".", true, false) : juce::String();
    if (fileWildcard.contains(own))
        return own;
    auto* manager = transcode::Manager::getInstance();
    for (const auto& piece : juce::StringArray::fromTokens(fileWildcard, ";", ""))
    {
        // "*.m4a" gives ".m4a"; a piece without text after the star gives an empty extension and
        // is passed over.
        const juce::String extension = piece.fromFirstOccurrenceOf("*", false, true).trim();
        if (extension.isNotEmpty() && manager != nullptr && manager->canTranscode(path, "upload" + extension))
            return extension;
    }
    return own;
}

juce::File createTemporaryUploadFile(const juce::File& recording, const juce::String& extension)
{
    return platform::createPrivateTemporaryFile(".temp_", recording.getFileNameWithoutExtension() + extension);
}
} // namespace remote_media
