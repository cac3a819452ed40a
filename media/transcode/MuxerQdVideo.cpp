/*
 * Builds a new file from the picture packets of one file and the audio packets of another, without
 * re-encoding, and renames it over the video. mux converts the audio first if WebM needs it;
 * muxFiles then opens both inputs and the output, lets copyPackets merge them by time stamp, and
 * finishes the file. The arrays indexed by Input hold the state of the two sides, and closeAll
 * returns the FFmpeg objects to null so that a run can be repeated.
 */
#include "media/transcode/MuxerQdVideo.h"

#include "media/ffmpeg/AvWrapper.h"
#include "platform/files/ExclusiveFiles.h"

#include <cstdio>
#include <mutex>

namespace transcode
{
namespace
{
// Later streams of the same type are ignored: of two audio tracks, the first is used. -1 means
// there is none.
int muxerFirstStreamOfType(const AVFormatContext& context, AVMediaType type)
{
    for (unsigned int i = 0; i < context.nb_streams; ++i)
        if (context.streams[i]->codecpar->codec_type == type)
            return (int) i;
    return -1;
}

/** The stream's length in seconds, from its own duration or else the container's; 0 when unknown. */
double muxerStreamSeconds(const AVFormatContext& context, const AVStream& stream)
{
    // A duration of 441000 in a base of 1/44100 gives 10 seconds; the container's duration counts
    // in units of AV_TIME_BASE, so 10000000 gives the same.
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        return (double) stream.duration * av_q2d(stream.time_base);
    if (context.duration != AV_NOPTS_VALUE && context.duration > 0)
        return (double) context.duration / AV_TIME_BASE;
    return 0.0;
}
std::mutex replacementHookLock;
std::function<bool(const juce::String&)> replacementHook;

/** The test hook's answer for the new file; true without a hook. */
bool replacementAllowed(const juce::String& muxedPath)
{
    // The hook is copied under the lock and called outside it, so a hook that calls
    // setReplacementHookForTests does not deadlock.
    std::function<bool(const juce::String&)> hook;
    {
        const std::lock_guard<std::mutex> held(replacementHookLock);
        hook = replacementHook;
    }
    return hook == nullptr || hook(muxedPath);
}
} // namespace

void MuxerQdVideo::setReplacementHookForTests(std::function<bool(const juce::String& muxedPath)> hook)
{
    const std::lock_guard<std::mutex> held(replacementHookLock);
    replacementHook = std::move(hook);
}

MuxerQdVideo::MuxerQdVideo(MuxerOwner* ownerToReport) : Muxer(ownerToReport) {}

// For use with muxFiles directly. Having no owner, it reports no progress and does not delete the
// audio.
MuxerQdVideo::MuxerQdVideo(const juce::String& audio, const juce::String& video)
    : Muxer(nullptr), audioPath(audio), videoPath(video)
{
}

MuxerQdVideo::~MuxerQdVideo() { closeAll(); }

bool MuxerQdVideo::mux(const juce::String& audio, const juce::String& video)
{
    audioPath = audio;
    videoPath = video;
    const juce::File videoFile(video);
    const juce::File audioFile(audio);

    // WebM carries Vorbis: other audio is converted first, beside the video.
    juce::File converted;
    if (videoFile.getFileExtension() == ".webm" && audioFile.getFileExtension() != ".ogg")
    {
        converted = convertBesideVideo(audioFile, videoFile, ".ogg");
        if (converted == juce::File())
            return false;
        audioPath = converted.getFullPathName();
    }

    const bool muxed = muxFiles();
    // muxFiles may already have deleted this file, since audioPath pointed at it; deleting a
    // missing file does no harm. The caller's original audio is not touched on this path.
    if (converted != juce::File())
        converted.deleteFile();
    return muxed;
}

// Needs output to be allocated already, because it adds the matching output stream there. On
// failure whatever was opened stays in the members, for closeAll to free.
bool MuxerQdVideo::openInput(Input input, const juce::String& path)
{
    auto& av = ffmpegutils::AvWrapper::getInstance();
    if (av.openInput(&inputs[input], path.toRawUTF8(), nullptr, nullptr) < 0)
        return false;
    // Reads ahead in the file if necessary, so that the codec parameters used below are filled in.
    if (av.findStreamInfo(inputs[input]) < 0)
        return false;
    av.dumpFormat(inputs[input], input, path.toRawUTF8(), 0);

    const auto type = input == videoInput ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    streamIndexes[input] = muxerFirstStreamOfType(*inputs[input], type);
    if (streamIndexes[input] < 0)
        return false;
    const AVStream* source = inputs[input]->streams[streamIndexes[input]];

    outputStreams[input] = av.newStream(output, nullptr);
    if (outputStreams[input] == nullptr)
        return false;
    outputStreams[input]->id = input;
    // The packets are copied unchanged, so the output stream takes the input's codec parameters
    // (extradata included, which is where a container wanting global headers finds them).
    if (avcodec_parameters_copy(outputStreams[input]->codecpar, source->codecpar) < 0)
        return false;
    outputStreams[input]->codecpar->codec_tag = 0; // the output container picks its own tag
    // This is a request that writing the header may override, hence the rescaling in
    // copyNextPacket.
    outputStreams[input]->time_base = source->time_base;
    av_dict_copy(&outputStreams[input]->metadata, source->metadata, 0);

    // Serves progress alone; a length of 0 turns the reports during copying off.
    if (input == audioInput)
        audioLengthInSeconds = muxerStreamSeconds(*inputs[input], *source);
    return true;
}

bool MuxerQdVideo::muxFiles()
{
    // Frees what an earlier run left before the bookkeeping is reset.
    closeAll();
    for (int i = 0; i < inputCount; ++i)
    {
        streamIndexes[i] = -1;
        readStatuses[i] = 0;
        copiedBytes[i] = 0;
        lastTimeStamps[i] = 0;
    }
    audioLengthInSeconds = 0.0;
    lastReportedProgress = 0.0;

    const juce::File videoFile(videoPath);
    // Made exclusively beside the video: a file already named so is never followed or overwritten.
    const auto muxed = platform::createFreeSiblingFile(
        videoFile.getParentDirectory(), videoFile.getFileNameWithoutExtension() + "_mux", videoFile.getFileExtension());
    if (muxed == juce::File())
        return false;
    const auto muxedPath = muxed.getFullPathName();

    // Closing comes before deleting, since the new file may still be open.
    auto fail = [&] {
        closeAll();
        muxed.deleteFile();
        return false;
    };

    // A container set by name outweighs the file's extension; without one the extension decides,
    // which is why the new file was given the video's.
    const AVOutputFormat* container = av_guess_format(
        outputContainer.isNotEmpty() ? outputContainer.toRawUTF8() : nullptr, muxedPath.toRawUTF8(), nullptr);
    if (container == nullptr || avformat_alloc_output_context2(&output, container, nullptr, muxedPath.toRawUTF8()) < 0)
        return fail();
    // The video goes first and so becomes output stream 0. Both streams must exist before the
    // header is written.
    if (!openInput(videoInput, videoPath) || !openInput(audioInput, audioPath))
        return fail();
    // The video's tags (its encoder among them) stay with it.
    av_dict_copy(&output->metadata, inputs[videoInput]->metadata, 0);

    if ((container->flags & AVFMT_NOFILE) == 0)
    {
        if (avio_open(&output->pb, muxedPath.toRawUTF8(), AVIO_FLAG_WRITE) < 0)
            return fail();
        outputFileOpened = true;
    }
    packet = ffmpegutils::AvWrapper::getInstance().allocPacket();
    if (packet == nullptr || avformat_write_header(output, nullptr) < 0)
        return fail();
    if (!copyPackets() || av_write_trailer(output) < 0)
        return fail();
    // Closing flushes the last bytes of the new file and lets go of the old video, which is still
    // open as an input, so both are finished with before the rename.
    closeAll();

    // One rename replaces the video: until it succeeds the video is untouched, and a failed
    // rename leaves it as it was.
    if (!replacementAllowed(muxedPath) || std::rename(muxedPath.toRawUTF8(), videoPath.toRawUTF8()) != 0)
    {
        muxed.deleteFile();
        return false;
    }
    if (mayDeleteAudioFile())
        juce::File(audioPath).deleteFile();
    // Copying can end just short of 1, or report nothing when the audio's length is unknown; the
    // owner still gets a final 1.
    if (lastReportedProgress < 1.0)
        reportProgress(1.0);
    return true;
}

bool MuxerQdVideo::copyPackets()
{
    reportProgress(0.0);
    juce::Thread::sleep(30);
    const bool videoMayContinue = (durationMode & videoMayOutlastAudio) != 0;
    const bool audioMayContinue = (durationMode & audioMayOutlastVideo) != 0;
    for (;;)
    {
        const bool videoEnded = readStatuses[videoInput] < 0;
        const bool audioEnded = readStatuses[audioInput] < 0;
        Input next = videoInput;
        // If the audio ends at 8 seconds and the video at 10, mode 0 stops at 8, while
        // videoMayOutlastAudio goes on reading video alone up to 10.
        if (videoEnded || audioEnded)
        {
            if (durationMode == 0 || (videoEnded && audioEnded))
                break;
            if (audioEnded && !videoMayContinue)
                break;
            if (videoEnded && !audioMayContinue)
                break;
            next = videoEnded ? audioInput : videoInput;
        }
        else
        {
            // The streams' time bases may differ, so the last time stamps are compared as times.
            const bool audioIsBehind = av_compare_ts(lastTimeStamps[audioInput], outputStreams[audioInput]->time_base,
                                                     lastTimeStamps[videoInput], outputStreams[videoInput]->time_base)
                                       < 0;
            // The side that lags is read next: audio at 44100 in 1/44100 (1 second) comes before
            // video at 3000 in 1/1000 (3 seconds). A tie goes to the video, so with both stamps at
            // 0 the first read is from the video.
            next = outputStreams[videoInput] == nullptr || audioIsBehind ? audioInput : videoInput;
        }
        if (!copyNextPacket(next))
            return false;
        if (next == audioInput)
            reportAudioProgress();
    }
    return true;
}

// False means a failed write; the end of an input is reported through readStatuses, which
// copyPackets checks on its next turn.
bool MuxerQdVideo::copyNextPacket(Input input)
{
    auto& av = ffmpegutils::AvWrapper::getInstance();
    readStatuses[input] = av_read_frame(inputs[input], packet);
    if (readStatuses[input] < 0)
        return true; // this input has ended
    bool written = true;
    // Packets of other streams in the input are read and dropped, leaving the time stamps that
    // steer copyPackets unchanged.
    if (packet->stream_index == streamIndexes[input])
    {
        AVStream* target = outputStreams[input];
        packet->stream_index = target->index;
        copiedBytes[input] += packet->size;
        if (packet->pts != AV_NOPTS_VALUE)
        {
            av_packet_rescale_ts(packet, inputs[input]->streams[streamIndexes[input]]->time_base, target->time_base);
            // The byte position belonged to the input file and means nothing in the new one.
            packet->pos = -1;
            // Noted before the write, which takes over the packet's contents.
            lastTimeStamps[input] = packet->pts;
            written = av.interleavedWriteFrame(output, packet) >= 0;
        }
    }
    // Dropped packets still hold their data, so the shared packet is emptied here before it is
    // read into again.
    av.unrefPacket(packet);
    return written;
}

void MuxerQdVideo::reportAudioProgress()
{
    if (audioLengthInSeconds <= 0.0)
        return;
    // A stamp of 220500 in 1/44100 is 5 seconds; of 10 seconds of audio that is 0.5.
    const double played = (double) lastTimeStamps[audioInput] * av_q2d(outputStreams[audioInput]->time_base);
    const double progress = juce::jmin(1.0, played / audioLengthInSeconds);
    // Steps of 0.001 or less are held back, which limits the calls to the owner and keeps the
    // value from going backwards.
    if (progress > lastReportedProgress + 0.001)
    {
        lastReportedProgress = progress;
        reportProgress(progress);
    }
}

// Can be called at any stage and more than once, as freed pointers end up null. The output file is
// closed through output, so that happens before the context is freed; the stream pointers belong
// to the context and are just cleared.
void MuxerQdVideo::closeAll()
{
    auto& av = ffmpegutils::AvWrapper::getInstance();
    if (packet != nullptr)
        av.freePacket(&packet);
    for (auto*& input : inputs)
        if (input != nullptr)
            av.closeInput(&input);
    if (outputFileOpened)
        avio_closep(&output->pb);
    outputFileOpened = false;
    if (output != nullptr)
        av.freeOutputContext(output);
    output = nullptr;
    for (auto*& stream : outputStreams)
        stream = nullptr;
}
} // namespace transcode
