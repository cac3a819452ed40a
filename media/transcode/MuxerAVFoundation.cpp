/*
 * Replaces a video's sound by encoding the new audio as AAC and then copying packets. mux obtains
 * an AIFF source, has writeM4a encode it into an M4A file beside that source, and hands the result
 * to a MuxerQdVideo, which builds the new movie and puts it over the old one. The intermediate
 * files are deleted as soon as the next step is done with them, whether it worked or not.
 */
#include "media/transcode/MuxerAVFoundation.h"

#include "media/ffmpeg/AvWrapper.h"
#include "media/transcode/EncodedOutput.h"
#include "media/transcode/MuxerQdVideo.h"
#include "platform/files/ExclusiveFiles.h"

#include <cstring>

namespace transcode
{
MuxerAVFoundation::MuxerAVFoundation(MuxerOwner* ownerToReport) : Muxer(ownerToReport) {}

MuxerAVFoundation::~MuxerAVFoundation() = default;

bool MuxerAVFoundation::writeM4a(const juce::File& aiffFile, const juce::File& m4aFile)
{
    juce::AiffAudioFormat aiff;
    std::unique_ptr<juce::AudioFormatReader> reader(aiff.createReaderFor(aiffFile.createInputStream().release(), true));
    if (reader == nullptr || reader->numChannels == 0 || reader->sampleRate <= 0.0)
        return false;

    auto& av = ffmpegutils::AvWrapper::getInstance();
    // Audio with more than two channels keeps its first two.
    const int channels = (int) juce::jmin(2u, reader->numChannels);
    const int rate = juce::roundToInt(reader->sampleRate);
    const auto path = m4aFile.getFullPathName();
    // From here on, early returns leave the cleanup to this object's destructor. A partly written
    // file stays on disk for the caller to delete.
    EncodedOutput out;
    // "ipod" is FFmpeg's name for its M4A container; naming it means the path's extension does not
    // decide.
    if (avformat_alloc_output_context2(&out.format, nullptr, "ipod", path.toRawUTF8()) < 0)
        return false;
    const AVCodec* encoder = av.findEncoder(AV_CODEC_ID_AAC);
    if (encoder == nullptr || (out.codec = av.allocCodecContext(encoder)) == nullptr)
        return false;
    // Planar float has one plane per channel, the same layout as juce::AudioBuffer, so the loop
    // below can copy channel by channel.
    out.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    out.codec->sample_rate = rate;
    av_channel_layout_default(&out.codec->ch_layout, channels);
    out.codec->bit_rate = 128000 * channels;
    // One tick is one sample, which lets a frame's time stamp be its sample position.
    out.codec->time_base = { 1, rate };
    // Must be set before the codec is opened: such a container stores the codec's setup data in
    // its header rather than in the packets.
    if ((out.format->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        out.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (av.openCodec(out.codec, encoder) < 0)
        return false;

    // The stream copies its parameters after openCodec, because opening is what fills in the
    // encoder's extradata and frame size.
    out.stream = av.newStream(out.format, nullptr);
    if (out.stream == nullptr || av.parametersFromContext(out.stream->codecpar, out.codec) < 0)
        return false;
    out.stream->time_base = out.codec->time_base;
    // Writing the header may change the stream's time base, so packets are rescaled as they are
    // written.
    if (!out.openFile(path) || avformat_write_header(out.format, nullptr) < 0)
        return false;

    out.frame = av.allocFrame();
    out.packet = av.allocPacket();
    if (out.frame == nullptr || out.packet == nullptr)
        return false;
    const int frameSize = out.codec->frame_size > 0 ? out.codec->frame_size : 1024;
    // av_frame_get_buffer sizes the buffer from these fields, so they are set first.
    out.frame->nb_samples = frameSize;
    out.frame->format = out.codec->sample_fmt;
    out.frame->sample_rate = rate;
    if (av_channel_layout_copy(&out.frame->ch_layout, &out.codec->ch_layout) < 0
        || av_frame_get_buffer(out.frame, 0) < 0)
        return false;

    juce::AudioBuffer<float> block(channels, frameSize);
    // With 2500 samples and frames of 1024, the counts are 1024, 1024 and 452, at time stamps 0,
    // 1024 and 2048.
    for (juce::int64 position = 0; position < reader->lengthInSamples; position += frameSize)
    {
        const int count = (int) juce::jmin((juce::int64) frameSize, reader->lengthInSamples - position);
        // The encoder may still hold a reference to the previous frame's data, so the frame is
        // made writable before it is overwritten.
        if (!reader->read(&block, 0, count, position, true, channels > 1) || av_frame_make_writable(out.frame) < 0)
            return false;
        for (int c = 0; c < channels; ++c)
            std::memcpy(out.frame->data[c], block.getReadPointer(c), sizeof(float) * (size_t) count);
        out.frame->nb_samples = count; // the encoder takes a shorter last frame
        out.frame->pts = position;
        if (av.sendFrame(out.codec, out.frame) < 0 || out.writeReadyPackets() != EncodedOutput::Written::ok)
            return false;
    }
    // A null frame starts the flush; without it the packets the encoder still holds back, the end
    // of the sound, would be lost.
    if (av.sendFrame(out.codec, nullptr) < 0 || out.writeReadyPackets() != EncodedOutput::Written::ok)
        return false;
    return av_write_trailer(out.format) >= 0;
}

bool MuxerAVFoundation::mux(const juce::String& audioPath, const juce::String& videoPath)
{
    reportProgress(0.0);
    const juce::File audio(audioPath);
    const juce::File video(videoPath);

    // AIFF goes to the encoder as it is; anything else is converted beside the video first.
    auto source = audio;
    juce::File intermediate;
    if (audio.getFileExtension() != ".aiff" && audio.getFileExtension() != ".aif")
    {
        intermediate = convertBesideVideo(audio, video, ".aiff");
        if (intermediate == juce::File())
            return false;
        source = intermediate;
    }

    const auto m4a =
        platform::createFreeSiblingFile(source.getParentDirectory(), source.getFileNameWithoutExtension(), ".m4a");
    const bool encoded = m4a != juce::File() && writeM4a(source, m4a);
    if (intermediate != juce::File())
        intermediate.deleteFile();
    if (!encoded)
    {
        m4a.deleteFile();
        return false;
    }
    reportProgress(0.5);

    // The video's picture packets and the whole new audio, as a QuickTime movie over the video.
    MuxerQdVideo composition(m4a.getFullPathName(), videoPath);
    // With both bits set, neither the picture nor the sound is cut when the other ends.
    composition.setDurationMode(audioMayOutlastVideo | videoMayOutlastAudio);
    // Otherwise the container would be guessed from the video's extension.
    composition.setOutputContainer("mov");
    // The paths came with the constructor, so muxFiles is called directly and mux's own conversion
    // step is skipped. This muxer has no owner: it reports no progress and leaves the M4A file for
    // the next line to delete.
    const bool replaced = composition.muxFiles();
    m4a.deleteFile();
    if (!replaced)
        return false;

    // The caller's audio is deleted only if it was encoded directly; one that was converted first
    // is kept.
    if (mayDeleteAudioFile() && source == audio)
        audio.deleteFile();
    reportProgress(1.0);
    return true;
}
} // namespace transcode
