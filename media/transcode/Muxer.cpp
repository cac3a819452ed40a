/*
 * Gives the muxers their common steps: passing progress to an owner that may be null, converting
 * audio beside the video through a Manager job, and deciding whether the caller's audio may be
 * deleted.
 */
#include "media/transcode/Muxer.h"

#include "media/transcode/Job.h"
#include "media/transcode/Manager.h"
#include "media/transcode/MuxerOwner.h"
#include "platform/files/ExclusiveFiles.h"

namespace transcode
{
Muxer::Muxer(MuxerOwner* ownerToReport) : owner(ownerToReport) {}

Muxer::~Muxer() = default;

void Muxer::reportProgress(double progress)
{
    if (owner != nullptr)
        owner->setMuxProgress(progress);
}

juce::File Muxer::convertBesideVideo(const juce::File& audio, const juce::File& video, const juce::String& extension)
{
    auto* manager = Manager::getInstance();
    if (manager == nullptr)
        return {};
    // Made exclusively: an existing file of that name is never followed or overwritten.
    const auto converted = platform::createFreeSiblingFile(video.getParentDirectory(),
                                                           audio.getFileNameWithoutExtension() + "_premux", extension);
    if (converted == juce::File())
        return {};
    // The end-card length and the entries matter to video formats alone; for an audio extension
    // such as ".ogg" createJob returns before using them.
    auto job = manager->createJob(audio.getFullPathName(), converted.getFullPathName(), 10, {});
    if (job == nullptr || !job->run(nullptr, nullptr))
    {
        // The file has existed since its name was reserved, so it must go even when no job was
        // made.
        converted.deleteFile();
        return {};
    }
    return converted;
}

bool Muxer::mayDeleteAudioFile() const { return owner != nullptr && !owner->keepsAudioFile(); }
} // namespace transcode
