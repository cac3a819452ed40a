/*
 * Holds three lists of formats, filled by the constructor, and answers from them which conversions
 * are possible and which format serves a file. createJob takes the first input format that accepts
 * the source, then an audio output format, and turns to the video formats when no audio one
 * accepts the target. Jobs keep bare references to these formats, so the manager must outlive
 * them.
 */
#include "media/transcode/Manager.h"

#include "foundation/realtime/SharedInstance.h"
#include "media/ffmpeg/FfmpegAudioFormat.h"
#include "media/transcode/Job.h"
#include "media/transcode/MuxerAVFoundation.h"
#include "media/transcode/MuxerOwner.h"
#include "media/transcode/MuxerQdVideo.h"
#include "media/transcode/WebmFormat.h"
#include "platform/files/ExclusiveFiles.h"
#include "qorv/readers/WavHeaderScreen.h"

#include <algorithm>

namespace transcode
{
namespace
{
using ManagerInstance = realtime::SharedInstance<Manager>;

/** A path's extension: its text from the last "." on (empty without one). */
juce::String managerExtensionOf(const juce::String& path)
{
    // Searching from the end makes "voice.take2.wav" give ".wav".
    const int dot = path.lastIndexOfChar('.');
    return dot < 0 ? juce::String() : path.substring(dot);
}

// A path without a dot gives an empty extension, which is refused here whatever the list holds.
bool managerListsExtension(const juce::StringArray& extensions, const juce::String& extension)
{
    return extension.isNotEmpty() && extensions.contains(extension, true);
}

/** The first format of the list that accepts the file, or null. */
template <typename Format>
Format* managerFirstHandling(const juce::OwnedArray<Format>& formats, const juce::File& file)
{
    // The order in which the constructor added the formats is therefore their priority.
    for (auto* format : formats)
        if (format->canHandleFile(file))
            return format;
    return nullptr;
}
} // namespace

Manager* Manager::getInstance()
{
    return ManagerInstance::get([] { return new Manager(); });
}

void Manager::deleteInstance() { ManagerInstance::end(); }

Manager::Manager()
{
    // Input files come from outside, so WAV headers are screened before JUCE's parser sees them.
    inputFormats.add(new qorv::ScreenedWavAudioFormat());
    inputFormats.add(new juce::AiffAudioFormat());
    inputFormats.add(new juce::FlacAudioFormat());
    inputFormats.add(new juce::OggVorbisAudioFormat());
    // Added last on purpose of the lookup order: FFmpeg is asked about a file after the four
    // readers above have declined it.
    inputFormats.add(new ffmpegutils::FfmpegAudioFormat());

    outputAudioFormats.add(new juce::WavAudioFormat());
    outputAudioFormats.add(new juce::AiffAudioFormat());
    outputAudioFormats.add(new juce::FlacAudioFormat());
    outputAudioFormats.add(new juce::OggVorbisAudioFormat());

    videoFormats.add(new WebmFormat());
}

// JUCE can delete this object at shutdown without going through deleteInstance, so the destructor
// itself tells the instance holder to drop its pointer.
Manager::~Manager() { ManagerInstance::forget(this); }

// Looks at the two path strings and opens nothing. createJob asks the formats' canHandleFile
// instead and also needs a temporary file for video, so true here does not promise a job.
bool Manager::canTranscode(const juce::String& inputPath, const juce::String& outputPath) const
{
    const auto inputExtension = managerExtensionOf(inputPath);
    const auto outputExtension = managerExtensionOf(outputPath);
    const bool readable = std::any_of(inputFormats.begin(), inputFormats.end(), [&](auto* format) {
        return managerListsExtension(format->getFileExtensions(), inputExtension);
    });
    if (!readable)
        return false;
    const bool writable = std::any_of(outputAudioFormats.begin(), outputAudioFormats.end(), [&](auto* format) {
        return managerListsExtension(format->getFileExtensions(), outputExtension);
    });
    return writable || std::any_of(videoFormats.begin(), videoFormats.end(), [&](auto* format) {
               return managerListsExtension(format->getFileExtensions(), outputExtension);
           });
}

juce::AudioFormat* Manager::findInputFormatForFile(const juce::File& file) const
{
    return managerFirstHandling(inputFormats, file);
}

juce::AudioFormat* Manager::findOutputAudioFormatForFile(const juce::File& file) const
{
    return managerFirstHandling(outputAudioFormats, file);
}

VideoFormat* Manager::findVideoFormatForFile(const juce::File& file) const
{
    return managerFirstHandling(videoFormats, file);
}

juce::AudioFormat* Manager::findOutputAudioFormatForExtension(const juce::String& extension) const
{
    for (auto* format : outputAudioFormats)
        if (format->getFileExtensions().contains(extension, false))
            return format;
    return nullptr;
}

std::unique_ptr<Job> Manager::createJob(const juce::String& inputPath, const juce::String& outputPath,
                                        int endCardSeconds, const juce::Array<VideoFormat::Entry>& entries)
{
    auto* inputFormat = findInputFormatForFile(juce::File(inputPath));
    if (inputFormat == nullptr)
        return nullptr;

    // An audio target wins over a video one and is written straight to outputPath, with no
    // temporary file; the null video format is what tells the job so.
    if (auto* outputFormat = findOutputAudioFormatForFile(juce::File(outputPath)))
        return std::make_unique<Job>(inputPath, outputPath, juce::String(), *inputFormat, *outputFormat, nullptr);

    auto* videoFormat = findVideoFormatForFile(juce::File(outputPath));
    if (videoFormat == nullptr)
        return nullptr;
    // These settings go into the registry's own format object, not into the job, so it holds the
    // values of the latest createJob call that chose it.
    videoFormat->setEndCardSeconds(endCardSeconds);
    videoFormat->setEntries(entries);
    auto* audioFormat = videoFormat->getAudioFormat(*this);
    if (audioFormat == nullptr)
        return nullptr;

    // The temporary audio is made exclusively in a folder only this user can enter.
    const auto temporary = platform::createPrivateTemporaryFile("temp_", ".brennock");
    if (temporary == juce::File())
        return nullptr;
    // The job takes charge of the temporary file and deletes it in its destructor, even if it
    // never ran. The file's extension has no say in the encoding, because the audio format is
    // passed along explicitly.
    return std::make_unique<Job>(inputPath, temporary.getFullPathName(), outputPath, *inputFormat, *audioFormat,
                                 videoFormat);
}

std::unique_ptr<Muxer> Manager::createMuxer(MuxerOwner* owner)
{
    // A null owner is allowed and gets the packet-copying muxer.
    if (owner != nullptr && owner->usesSystemMuxer())
        return std::make_unique<MuxerAVFoundation>(owner);
    return std::make_unique<MuxerQdVideo>(owner);
}
} // namespace transcode
