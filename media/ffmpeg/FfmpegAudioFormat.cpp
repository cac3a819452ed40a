/*
 * Reads the sound of media files through FFmpeg as a JUCE audio format. Opening wraps the input
 * stream for FFmpeg, probes the container, picks the first audio and video streams, settles the
 * length and opens a decoder; a file without decodable sound becomes a silent reader of matching
 * length. readSamples then seeks only if a read does not continue the previous one. decode turns
 * packets into interleaved 16-bit samples and keeps the surplus in pending for the next read.
 * Seeking, pending bytes, the drained flag and nextReadPosition belong together: a change to one
 * has to keep the others in step.
 */
#include "media/ffmpeg/FfmpegAudioFormat.h"

#include "dsp/qdp/VectorOps.h"
#include "media/ffmpeg/AudioDecoding.h"
#include "media/ffmpeg/AvWrapper.h"
#include "media/ffmpeg/JuceAvio.h"
#include "qorv/readers/ReadableLength.h"

#include <cstdio>
#include <cstring>

namespace ffmpegutils
{
namespace
{
// The names only tell JUCE which files to offer; open() finds the container from the bytes,
// whatever the name.
const juce::StringArray ffmpegFormatExtensions { ".mp3", ".avi",  ".mpg", ".mpeg", ".mp4", ".m4v", ".mkv", ".vob",
                                                 ".flv", ".divx", ".mov", ".webm", ".wmv", ".cdg", ".gif", ".aac",
                                                 ".wma", ".m4a",  ".m2v", ".ac3",  ".mp1", ".mp2" };

// AV_NOPTS_VALUE is the smallest 64-bit integer, so a time must pass this test before any
// arithmetic.
bool ffmpegTimeKnown(int64_t t) { return t != AV_NOPTS_VALUE; }

// A read that continues the previous one drops nothing.
constexpr int64_t ffmpegNoTarget = AV_NOPTS_VALUE;

// In units of the stream's own time base; an unknown start counts as 0.
int64_t ffmpegStartOf(const AVStream* stream) { return ffmpegTimeKnown(stream->start_time) ? stream->start_time : 0; }
} // namespace

FfmpegAudioFormat::FfmpegAudioFormat() : juce::AudioFormat(formatName, ffmpegFormatExtensions) {}

FfmpegAudioFormat::~FfmpegAudioFormat() = default;

juce::AudioFormatReader* FfmpegAudioFormat::createReaderFor(juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return nullptr;
    auto reader = std::make_unique<FfmpegAudioFormatReader>(stream);
    // The rate is still 0 when open() stopped before choosing a stream. The second test catches
    // later failures, such as an empty length or a decoder that did not open, where the rate is
    // already set. A silent reader passes both.
    const bool usable = reader->sampleRate != 0 && reader->isOpened();
    return keepUsableReader(std::move(reader), usable, deleteStreamIfOpeningFails);
}

FfmpegAudioFormatReader::FfmpegAudioFormatReader(juce::InputStream* stream)
    : juce::AudioFormatReader(stream, FfmpegAudioFormat::formatName)
{
    clearDecodingReaderFields(*this);
    // Held over the whole opening, so that another reader's opening cannot come between its steps.
    // The FFmpeg calls inside take the same lock again, which works because it is re-entrant.
    const juce::ScopedLock global(AvWrapper::getFfmpegLock());
    open();
}

FfmpegAudioFormatReader::~FfmpegAudioFormatReader()
{
    // Tears down in reverse order of making. avio goes last because formatContext->pb points into
    // it until the input is closed. The null tests cover a reader whose opening stopped half way.
    auto& av = AvWrapper::getInstance();
    converter.reset();
    if (codecContext != nullptr)
        av.closeCodec(&codecContext);
    if (formatContext != nullptr)
        av.closeInput(&formatContext);
    avio.reset();
}

void FfmpegAudioFormatReader::open()
{
    // A process-wide setting: it silences FFmpeg's log for all its users in the program.
    av_log_set_level(AV_LOG_QUIET);
    auto& av = AvWrapper::getInstance();
    avio = std::make_unique<InputStreamAvio>(*input);
    if (avio->get() == nullptr)
        return;
    // Allocated here rather than by openInput, because pb has to be in place before the container
    // is probed.
    formatContext = avformat_alloc_context();
    if (formatContext == nullptr)
        return;
    formatContext->pb = avio->get();
    // Marks pb as the caller's, so that closing the input leaves it to avio.
    formatContext->flags |= AVFMT_FLAG_CUSTOM_IO;
    // No file name: the container is found by probing the bytes. On failure FFmpeg frees the context.
    if (av.openInput(&formatContext, "", nullptr, nullptr) < 0)
    {
        formatContext = nullptr;
        return;
    }
    examineStreams();
}

void FfmpegAudioFormatReader::examineStreams()
{
    auto& av = AvWrapper::getInstance();
    // Kept for readSamples, which compares it with the input's position to recognise the end of
    // the file.
    totalStreamLength = input->getTotalLength();
    if (av.findStreamInfo(formatContext) < 0)
        return;
    for (unsigned int i = 0; i < formatContext->nb_streams; ++i)
    {
        AVStream* stream = formatContext->streams[i];
        // Streams start out discarded, so the demuxer can skip the packets of those not used. The
        // chosen audio stream is switched on again below.
        stream->discard = AVDISCARD_ALL;
        const auto type = stream->codecpar->codec_type;
        // The first stream of a type wins; later ones stay discarded.
        if (type == AVMEDIA_TYPE_AUDIO && audioStreamIndex < 0)
            audioStreamIndex = static_cast<int>(i);
        // A cover picture is a still, not a video with a timeline of its own.
        if (type == AVMEDIA_TYPE_VIDEO && videoStreamIndex < 0
            && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0)
            videoStreamIndex = static_cast<int>(i);
    }
    if (audioStreamIndex < 0 && videoStreamIndex < 0)
        return;

    AVStream* audio = audioStreamIndex >= 0 ? formatContext->streams[audioStreamIndex] : nullptr;
    if (audio == nullptr || audio->codecpar->ch_layout.nb_channels < 1)
    {
        becomeSilent();
        return;
    }
    audio->discard = AVDISCARD_DEFAULT;
    decoderFormat = static_cast<AVSampleFormat>(audio->codecpar->format);
    bitsPerSample = 16;
    // More than two channels are mixed down to stereo by the resampler.
    numChannels = static_cast<unsigned int>(juce::jmin(audio->codecpar->ch_layout.nb_channels, 2));
    sampleRate = audio->codecpar->sample_rate;

    const AVStream* video = videoStreamIndex >= 0 ? formatContext->streams[videoStreamIndex] : nullptr;
    // Sources of the length in order of preference: the audio stream's duration, the video's, the
    // container's in microseconds, and last a scan of the packets in milliseconds. For example,
    // 5760000 units of 1/90000 s are 64 s, which at 48000 Hz give 3072000 frames. Fractions are
    // cut off.
    if (ffmpegTimeKnown(audio->duration) && audio->duration > 0)
        lengthInSamples =
            static_cast<juce::int64>(static_cast<double>(audio->duration) * av_q2d(audio->time_base) * sampleRate);
    else if (video != nullptr && ffmpegTimeKnown(video->duration) && video->duration > 0)
        lengthInSamples =
            static_cast<juce::int64>(static_cast<double>(video->duration) * av_q2d(video->time_base) * sampleRate);
    else if (ffmpegTimeKnown(formatContext->duration) && formatContext->duration > 0)
        lengthInSamples =
            static_cast<juce::int64>(sampleRate * static_cast<double>(formatContext->duration) / 1000000.0);
    else
        lengthInSamples =
            static_cast<juce::int64>(static_cast<double>(scanPacketEnd(audioStreamIndex, true)) * sampleRate / 1000.0);
    // An MP3 file whose information frame claims more than the file holds (one cut short) has the
    // length of its whole frames. Streams from the network are taken at their word: the count would
    // read them whole.
    if (isMp3Container()
        && (dynamic_cast<juce::FileInputStream*>(input) != nullptr
            || dynamic_cast<juce::MemoryInputStream*>(input) != nullptr))
    {
        // Measured from the file's start, wherever FFmpeg's probing left the stream.
        const auto position = input->getPosition();
        // If the stream cannot go back to its start, the length found above stands.
        if (input->setPosition(0))
            qorv::ReadableLength::trim(*this, qorv::ReadableLength::ofMpegAudio(*input));
        // FFmpeg does not know of this detour and goes on reading from where it left the stream.
        input->setPosition(position);
    }
    // Returns with the decoder still unopened, so createReaderFor turns an empty file down.
    if (lengthInSamples < 1)
        return;

    // An average packet size takes the place of 960 only up to 999: 480000 samples in 1000 frames
    // give 480, while MP3 packets of 1152 samples leave the 960. seekTo uses it for its lead.
    samplesPerPacket = 960;
    if (audio->nb_frames > 0 && lengthInSamples / audio->nb_frames <= 999)
        samplesPerPacket = static_cast<int>(lengthInSamples / audio->nb_frames);

    // A known stream with an unknown codec is not refused: it plays as silence, so the file keeps
    // a timeline.
    codec = av.findDecoder(audio->codecpar->codec_id);
    if (codec == nullptr)
    {
        std::fputs("Unsupported codec!\n", stderr);
        becomeSilent();
        return;
    }
    // Made only now, because it fixes the channel count and rate settled above.
    converter = std::make_unique<Int16FrameConverter>(static_cast<int>(numChannels), static_cast<int>(sampleRate));
    opened = reopenDecoder();
}

// Gives a decoder without any history. The old context is closed first, since codecContext is the
// only pointer to it.
bool FfmpegAudioFormatReader::reopenDecoder()
{
    if (codecContext != nullptr)
        AvWrapper::getInstance().closeCodec(&codecContext);
    codecContext = openAudioDecoder(*formatContext->streams[audioStreamIndex], *codec);
    return codecContext != nullptr;
}

// Looks at the container, not the codec, so MP3 sound inside a video file does not count.
bool FfmpegAudioFormatReader::isMp3Container() const
{
    return formatContext != nullptr && formatContext->iformat != nullptr && formatContext->iformat->name != nullptr
           && std::strcmp(formatContext->iformat->name, "mp3") == 0;
}

// Replaces whatever rate and channels were found with 44100 Hz stereo. No converter or decoder
// exists afterwards, which is why readSamples tests silent before anything else.
void FfmpegAudioFormatReader::becomeSilent()
{
    silent = true;
    bitsPerSample = 16;
    numChannels = 2;
    sampleRate = 44100.0;
    const AVStream* video = videoStreamIndex >= 0 ? formatContext->streams[videoStreamIndex] : nullptr;
    if (ffmpegTimeKnown(formatContext->duration))
    {
        // The duration is in microseconds. Ten seconds are 441000 frames; at 25 pictures a second
        // one picture of 1764 is taken off, which leaves 439236.
        double length = static_cast<double>(formatContext->duration) * 44100.0 / 1000000.0;
        // The video's last frame starts one frame before the container ends.
        if (video != nullptr && av_q2d(video->r_frame_rate) > 0.0)
            length -= 44100.0 / av_q2d(video->r_frame_rate);
        lengthInSamples = juce::jmax<juce::int64>(0, static_cast<juce::int64>(length));
    }
    else
    {
        // Without a video stream the index is negative, the scan answers 0 and the reader has no
        // length.
        const auto endMs = scanPacketEnd(videoStreamIndex, false);
        lengthInSamples = juce::jmax<juce::int64>(0, juce::roundToInt(static_cast<double>(endMs) * 44.1));
    }
    opened = true;
}

// How much later the first stream starts than the second, in the first one's time base; 0 if it
// starts earlier or either is missing. Starts of 9000 and 0 at 1/90000 give 9000 units, a tenth of
// a second.
int64_t FfmpegAudioFormatReader::streamOffsetUnits(int laterStream, int earlierStream) const
{
    if (laterStream < 0 || earlierStream < 0)
        return 0;
    const AVStream* later = formatContext->streams[laterStream];
    const AVStream* earlier = formatContext->streams[earlierStream];
    const int64_t difference =
        ffmpegStartOf(later) - av_rescale_q(ffmpegStartOf(earlier), earlier->time_base, later->time_base);
    return juce::jmax<int64_t>(0, difference);
}

// Reads packets to the end of the input and answers in milliseconds where the last stamped one of
// the stream ends. It moves the demuxer, so it ends by rewinding and belongs to opening, not to
// the middle of decoding.
juce::int64 FfmpegAudioFormatReader::scanPacketEnd(int streamIndex, bool fromNinetyPercent)
{
    if (streamIndex < 0)
        return 0;
    auto& av = AvWrapper::getInstance();
    AVStream* stream = formatContext->streams[streamIndex];
    const int otherIndex = streamIndex == audioStreamIndex ? videoStreamIndex : audioStreamIndex;
    // The amount by which the audio starts later than the video, when that is more than a jitter.
    const int64_t laterBy = streamIndex == audioStreamIndex ? streamOffsetUnits(streamIndex, otherIndex)
                                                            : streamOffsetUnits(otherIndex, streamIndex);
    // The limit counts time base units: 49 is ignored, 50 is subtracted in full.
    const int64_t offset = otherIndex >= 0 && laterBy > 49 ? laterBy : 0;

    // The stream may still be discarded, and the demuxer would then withhold the very packets
    // counted here. The old setting returns after the loop.
    const auto oldDiscard = stream->discard;
    stream->discard = AVDISCARD_DEFAULT;
    // A byte seek spares reading the first nine tenths: in a file of 10000000 bytes the scan
    // starts near 9000000. If the seek fails, the loop still reaches the end from where it stands,
    // only more slowly.
    if (fromNinetyPercent)
        av.seekFrame(formatContext, -1,
                     static_cast<int64_t>(static_cast<double>(av.inputSize(formatContext->pb)) * 0.9),
                     AVSEEK_FLAG_BYTE);
    juce::int64 lastEndMs = 0;
    AVPacket* packet = av.allocPacket();
    while (av.readFrame(formatContext, packet) >= 0)
    {
        if (packet->stream_index == streamIndex && ffmpegTimeKnown(packet->pts))
        {
            // The last unit inside the packet: a stamp of 59000 and a duration of 26 end at 59025,
            // before the offset is taken off. Each later packet overwrites the result, so the last
            // in file order decides.
            const int64_t end = juce::jmax<int64_t>(0, packet->pts + packet->duration - 1) - offset;
            lastEndMs = static_cast<juce::int64>(static_cast<double>(end) * av_q2d(stream->time_base) * 1000.0);
        }
        av.unrefPacket(packet);
    }
    av.freePacket(&packet);
    stream->discard = oldDiscard;
    // Reading starts from the beginning again.
    if (av.seekFrame(formatContext, -1, 0, AVSEEK_FLAG_BACKWARD) < 0)
        av.seekFrame(formatContext, -1, 0, AVSEEK_FLAG_BYTE);
    return lastEndMs;
}

// Turns a frame position into a time stamp in the audio stream's time base, which decode can
// compare with those of packets and frames. At 44100 Hz and a time base of 1/14112000, frame 44100
// lies 14112000 units after the start.
int64_t FfmpegAudioFormatReader::targetTimestamp(juce::int64 position) const
{
    const AVStream* audio = formatContext->streams[audioStreamIndex];
    int64_t target =
        ffmpegStartOf(audio) + av_rescale_q(position, AVRational { 1, static_cast<int>(sampleRate) }, audio->time_base);
    // Frame 0 is where the video starts when the video starts later.
    if (videoStreamIndex >= 0)
        target += av_rescale_q(streamOffsetUnits(videoStreamIndex, audioStreamIndex),
                               formatContext->streams[videoStreamIndex]->time_base, audio->time_base);
    return target;
}

void FfmpegAudioFormatReader::seekTo(int64_t target)
{
    auto& av = AvWrapper::getInstance();
    const AVStream* audio = formatContext->streams[audioStreamIndex];
    // Start a few packets early, at a packet at or before that point: after a seek the decoder's
    // first frames lack the overlap (and MP3 its bit reservoir) of the packets before them. What
    // lies before the target is dropped by the decoded frames' time stamps.
    const int step = juce::jmax(3 * (samplesPerPacket > 0 ? samplesPerPacket : 441), 4096);
    const int64_t stepUnits = av_rescale_q(step, AVRational { 1, static_cast<int>(sampleRate) }, audio->time_base);
    // May lie before the stream's start for a target near the beginning; the test below then
    // chooses a new decoder.
    const int64_t timestamp = target - stepUnits;
    ++seekCount;
    // From the start a new decoder: a flushed one keeps state of its own (the AAC decoder's
    // differs from a new one's in the first frame), and reading from the start must match.
    if (timestamp <= ffmpegStartOf(audio))
        reopenDecoder();
    else
        av.flushBuffers(codecContext);
    // Before the first packet the demuxers go to the first packet, which carries the decoder's
    // start padding.
    if (av.seekFrame(formatContext, audioStreamIndex, timestamp, AVSEEK_FLAG_BACKWARD) < 0
        && av.seekFrame(formatContext, audioStreamIndex, timestamp, AVSEEK_FLAG_ANY) < 0
        && (timestamp > ffmpegStartOf(audio) || av.seekFrame(formatContext, -1, 0, AVSEEK_FLAG_BYTE) < 0))
        juce::Logger::writeToLog("Audio Seek Failed; decoded audio may be corrupt");
    // The pending bytes follow the old position and would be served as if they belonged to the new
    // one.
    pendingBytes = 0;
    // Left set after an earlier read to the end, it would make decode return before reading a
    // packet.
    drained = false;
}

void FfmpegAudioFormatReader::appendPending(const uint8_t* data, int bytes)
{
    if (bytes <= 0)
        return;
    if (pendingBytes + bytes > pendingCapacity)
    {
        // Doubling keeps repeated growth rare: with 3000 bytes pending in 4096, adding 2000 makes
        // room for 8192. realloc keeps the bytes already there.
        pendingCapacity = juce::jmax(pendingBytes + bytes, pendingCapacity * 2);
        pending.realloc(static_cast<size_t>(pendingCapacity));
    }
    std::memcpy(pending.get() + pendingBytes, data, static_cast<size_t>(bytes));
    pendingBytes += bytes;
}

// Fills output with up to the given number of bytes and answers how many it wrote; fewer means
// that the input ended. With a target, sound before that time stamp is decoded but thrown away;
// with ffmpegNoTarget nothing is dropped. After a seek, pending is empty, so its bytes never
// bypass the target.
int FfmpegAudioFormatReader::decode(uint8_t* output, int bytes, int64_t target)
{
    auto& av = AvWrapper::getInstance();
    formatContext->streams[audioStreamIndex]->discard = AVDISCARD_DEFAULT;
    if (videoStreamIndex >= 0)
        formatContext->streams[videoStreamIndex]->discard = AVDISCARD_DEFAULT;

    // What the previous call decoded too much comes first, or the sound would be out of order.
    int served = juce::jmin(bytes, pendingBytes);
    if (served > 0)
    {
        std::memcpy(output, pending.get(), static_cast<size_t>(served));
        // memmove, because the two ranges can overlap.
        std::memmove(pending.get(), pending.get() + served, static_cast<size_t>(pendingBytes - served));
        pendingBytes -= served;
    }
    // Tested after pending was served, so the surplus of the last frames is still handed out once
    // the input has ended.
    if (served == bytes || drained)
        return served;

    const AVStream* audio = formatContext->streams[audioStreamIndex];
    const int frameBytes = static_cast<int>(numChannels) * 2;
    AVFrame* frame = av.allocFrame();
    AVPacket* packet = av.allocPacket();
    while (served < bytes && !drained)
    {
        bool dropAll = false;
        juce::int64 dropFrames = 0;
        const int readResult = av.readFrame(formatContext, packet);
        if (readResult < 0)
        {
            // The end of the input: the decoder gives up the frames it still holds.
            drained = true;
            // The null packet starts draining. The inner loop below collects the remaining frames
            // in this same pass, before the drained flag ends the outer one.
            av.sendAudioPacket(codecContext, nullptr);
        }
        else
        {
            // Video packets arrive here too and are released unread.
            if (packet->stream_index != audioStreamIndex)
            {
                av.unrefPacket(packet);
                continue;
            }
            if (target != ffmpegNoTarget && ffmpegTimeKnown(packet->pts))
            {
                // An estimate from the packet, used for frames without a stamp of their own. At
                // one unit per sample and a target of 10000, a packet from 9000 lasting 1152 loses
                // its first 1000 frames; one that ends by 10000, or has no duration, is dropped
                // whole.
                if (packet->duration <= 0 || packet->pts + packet->duration <= target)
                    dropAll = true;
                else if (packet->pts < target)
                    dropFrames = juce::roundToInt(static_cast<double>(target - packet->pts) * av_q2d(audio->time_base)
                                                  * sampleRate);
            }
            // Sent even when its sound will be dropped: the decoder needs it for the overlap with
            // the packets that follow.
            const int sent = av.sendAudioPacket(codecContext, packet);
            av.unrefPacket(packet);
            if (sent < 0 && sent != AVERROR(EAGAIN))
                continue; // a damaged packet: the next one may decode
        }
        while (av.receiveAudioFrame(codecContext, frame) >= 0)
        {
            // The frame's own time stamp (the decoder moves it past the padding it drops) places it
            // better than its packet's.
            const int64_t framePts = frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
            if (target != ffmpegNoTarget && ffmpegTimeKnown(framePts))
            {
                // A frame of 1024 samples stamped 8976 is 1024 before a target of 10000 and goes
                // entirely; the next, at 10000, stays whole. Frames after the target give a
                // negative difference, raised to 0.
                dropFrames = juce::jmax<juce::int64>(0, juce::roundToInt(static_cast<double>(target - framePts)
                                                                         * av_q2d(audio->time_base) * sampleRate));
                // The frame's stamp overrules the verdict drawn from its packet.
                dropAll = false;
            }
            const uint8_t* samples = nullptr;
            // A failed conversion answers -1, which makes count negative, so the tests below pass
            // over the frame.
            int count = dropAll ? 0 : converter->convert(*frame, samples) * frameBytes;
            if (count > 0 && dropFrames > 0)
            {
                const int skipped = static_cast<int>(juce::jmin<juce::int64>(count / frameBytes, dropFrames));
                // The rest carries over to the packet's next frame if that one has no stamp.
                dropFrames -= skipped;
                samples += skipped * frameBytes;
                count -= skipped * frameBytes;
            }
            if (count > 0)
            {
                // What output has no room for goes to pending. The inner loop therefore runs on
                // after output is full and loses no frame the decoder gives out.
                const int taken = juce::jmin(count, bytes - served);
                std::memcpy(output + served, samples, static_cast<size_t>(taken));
                served += taken;
                appendPending(samples + taken, count - taken);
            }
            av.unrefFrame(frame); // after the copy: unconverted samples are the frame's own
        }
    }
    av.freePacket(&packet);
    av.freeFrame(&frame);
    return served;
}

// Splits the request into silence before the file, sound, and silence after it, so positions
// outside the file are allowed. Only the middle part is decoded.
bool FfmpegAudioFormatReader::readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                          juce::int64 startSampleInFile, int numSamples)
{
    auto* const* dest = reinterpret_cast<float* const*>(destChannels);
    const auto clear = [&](int from, int count) {
        clearFrames(dest, numDestChannels, startOffsetInDestBuffer + from, count);
    };
    if (numSamples <= 0)
        return true;
    if (silent)
    {
        clear(0, numSamples);
        return true;
    }

    int lead = 0;
    juce::int64 position = startSampleInFile;
    if (position < 0)
    {
        // A read of 512 frames from -100 has a lead of 100 silent frames and then takes up to 412
        // from position 0.
        lead = static_cast<int>(juce::jmin<juce::int64>(-position, numSamples));
        position = 0;
    }
    // Past the end the difference is negative and the limit makes it 0, so the whole request is
    // silence and still succeeds.
    const int available = static_cast<int>(juce::jlimit<juce::int64>(0, numSamples - lead, lengthInSamples - position));
    const int want = available;
    clear(0, lead);
    clear(lead + want, numSamples - lead - want);
    if (want == 0)
        return true;

    // A read that continues the previous one goes on decoding; any other seeks and drops what
    // lies before its first frame.
    int64_t target = ffmpegNoTarget;
    if (position != nextReadPosition)
    {
        target = targetTimestamp(position);
        seekTo(target);
    }
    const int channels = static_cast<int>(numChannels);
    const auto bytes = static_cast<size_t>(channels * want * 2);
    if (bytes > conversionCapacity)
    {
        conversionCapacity = bytes;
        conversion.realloc(conversionCapacity);
    }
    // Converts between frames and bytes on both sides: 512 stereo frames ask for 2048 bytes, and
    // 1024 bytes received would be 256 frames.
    const int frames = decode(conversion.get(), static_cast<int>(bytes), target) / (channels * 2);

    // Scratch takes the channels that the caller left null, so that each source channel has
    // somewhere to go.
    if (scratchCapacity < want)
    {
        scratchCapacity = want;
        scratch.realloc(static_cast<size_t>(scratchCapacity));
    }
    float* targets[3] = { nullptr, nullptr, nullptr };
    const int destinations = juce::jmin(numDestChannels, channels);
    for (int c = 0; c < destinations; ++c)
        targets[c] = dest[c] != nullptr ? dest[c] + startOffsetInDestBuffer + lead : scratch.get();
    if (destinations == 1 && channels == 2)
        targets[1] = scratch.get(); // a mono destination of a stereo reader takes the left channel
    qdp::deinterleaveInt16ToFloat(targets, reinterpret_cast<const int16_t*>(conversion.get()), channels,
                                  static_cast<uint64_t>(frames));
    // Counts the frames really decoded, not those asked for, so it matches where the decoder
    // stands even after a short read.
    nextReadPosition = position + frames;
    clear(lead + frames, want - frames);
    // A short read counts as success when the input stands at its end, since the length can be an
    // estimate that runs past the last decoded frame; the gap was silenced above.
    return frames == want || input->getPosition() == totalStreamLength;
}
} // namespace ffmpegutils
