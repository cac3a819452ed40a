/*
 * Opens an audio track with FFmpeg over a juce::InputStream and serves exact sample ranges from
 * it. FFmpeg pulls bytes through the static callbacks, which go through the InputStreamDataReader
 * to the stream; packets then pass through the decoder and converter as interleaved 16-bit frames
 * and end as floats in the caller's channels. readSamples drives this: it uses staged leftovers,
 * repositions when the read does not continue the last one, and calls decodeNext until it has
 * enough. The demuxer, decoder, staging buffer and position fields are shared state without a lock
 * in readSamples, so reads on one reader must not overlap.
 */
#include "media/umc/SeekableUMCAudioFormat.h"

#include "dsp/qdp/VectorOps.h"
#include "media/ffmpeg/AudioDecoding.h"
#include "media/ffmpeg/AvWrapper.h"
#include "media/ffmpeg/JuceAvio.h"
#include "media/umc/InputStreamDataReader.h"

namespace media
{
namespace
{
// Six empty entries: a file name without an extension is offered to this format too.
const juce::StringArray umcFormatExtensions { ".aac", ".m4a", ".mp4", "", "", "", "", "", "" };

// Tracks may begin at a timestamp other than 0. Sample position 0 is this start, so it is added
// when seeking and subtracted when a frame's timestamp is turned into a position.
int64_t umcStartOf(const AVStream& stream) { return stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0; }
} // namespace

SeekableUMCAudioFormat::SeekableUMCAudioFormat() : juce::AudioFormat(formatName, umcFormatExtensions) {}

SeekableUMCAudioFormat::~SeekableUMCAudioFormat() = default;

juce::AudioFormatReader* SeekableUMCAudioFormat::createReaderFor(juce::InputStream* stream,
                                                                 bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return nullptr;
    auto reader = std::make_unique<SeekableUMCReader>(stream);
    // A track whose duration is unknown has length 0 and is refused here, even if its decoder
    // opened.
    const bool usable = reader->sampleRate != 0 && reader->lengthInSamples != 0;
    return ffmpegutils::keepUsableReader(std::move(reader), usable, deleteStreamIfOpeningFails);
}

SeekableUMCReader::SeekableUMCReader(juce::InputStream* stream)
    : juce::AudioFormatReader(stream, SeekableUMCAudioFormat::formatName)
{
    ffmpegutils::clearDecodingReaderFields(*this);
    open();
    // open() has many early returns and sets sampleRate only once decoder, packet and frame exist,
    // so a rate of 0 stands for every earlier failure.
    if (sampleRate == 0)
        lengthInSamples = 0;
}

SeekableUMCReader::~SeekableUMCReader()
{
    // The order matters: closing the splitter may still use avio, which it points to, and avio's
    // callbacks use dataReader. Each is therefore released before the thing it depends on. The
    // input stream itself goes last, in the base class.
    auto& av = ffmpegutils::AvWrapper::getInstance();
    converter.reset();
    av.freeFrame(&frame);
    av.freePacket(&packet);
    if (decoder != nullptr)
        av.closeCodec(&decoder);
    if (splitter != nullptr)
        av.closeInput(&splitter);
    ffmpegutils::freeAvioContext(avio);
    dataReader.reset();
}

void SeekableUMCReader::open()
{
    auto& av = ffmpegutils::AvWrapper::getInstance();
    const juce::ScopedLock global(ffmpegutils::AvWrapper::getFfmpegLock());
    av_log_set_level(AV_LOG_QUIET);

    dataReader = std::make_unique<InputStreamDataReader>();
    // The base class deletes input, so the data reader is told not to own it; true here would
    // delete it twice.
    const InputStreamReaderParams params { input, false };
    if (dataReader->Init(&params) != InputStreamDataReader::ok)
        return;
    avio = ffmpegutils::makeAvioContext(this, 0, &SeekableUMCReader::readPacket, nullptr, &SeekableUMCReader::seek,
                                        ffmpegutils::InputStreamAvio::bufferSize);
    splitter = avformat_alloc_context();
    if (avio == nullptr || splitter == nullptr)
        return;
    splitter->pb = avio;
    // Marks pb as supplied by the caller, so closing the splitter leaves avio for the destructor
    // to free.
    splitter->flags |= AVFMT_FLAG_CUSTOM_IO;
    splitter->interrupt_callback = { &SeekableUMCReader::interruptCheck, this };
    // Must be set before the first demuxer call: readDeadline starts at 0, and interruptCheck
    // would otherwise abort at once. This one bound covers both opening and the stream analysis
    // below.
    readDeadline = juce::Time::getMillisecondCounter() + readBoundMs;
    if (av.openInput(&splitter, "", nullptr, nullptr) < 0)
    {
        // FFmpeg frees a context that it fails to open, so the destructor must not close it again.
        splitter = nullptr;
        return;
    }
    if (av.findStreamInfo(splitter) < 0)
        return;
    for (unsigned int i = 0; i < splitter->nb_streams; ++i)
        if (splitter->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && trackIndex < 0)
            trackIndex = static_cast<int>(i);
    // Only the audio track is read.
    for (unsigned int i = 0; i < splitter->nb_streams; ++i)
        splitter->streams[i]->discard = static_cast<int>(i) == trackIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    if (trackIndex < 0)
        return;

    const AVStream& track = *splitter->streams[trackIndex];
    const int channels = track.codecpar->ch_layout.nb_channels;
    const int rate = track.codecpar->sample_rate;
    double seconds = 0.0;
    // The track's duration counts in its own time base, the container's in AV_TIME_BASE units. For
    // example, 441000 ticks of 1/44100 are 10 seconds, which at 44100 Hz gives a length of 441000
    // samples. If neither is known, seconds stays 0.
    if (track.duration != AV_NOPTS_VALUE && track.duration > 0)
        seconds = static_cast<double>(track.duration) * av_q2d(track.time_base);
    else if (splitter->duration != AV_NOPTS_VALUE && splitter->duration > 0)
        seconds = static_cast<double>(splitter->duration) / AV_TIME_BASE;
    if (channels < 1 || rate <= 0)
        return;
    const auto id = track.codecpar->codec_id;
    // Relies on FFmpeg's numbering, where the PCM codec ids come first among the audio ids and the
    // ADPCM ones follow.
    isPcm = id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT;

    codec = av.findDecoder(id);
    decoder = codec != nullptr ? ffmpegutils::openAudioDecoder(track, *codec) : nullptr;
    packet = av.allocPacket();
    frame = av.allocFrame();
    if (decoder == nullptr || packet == nullptr || frame == nullptr)
        return;
    // maxFrameSize counts samples across all channels, not frames: the default 0x20000 is 131072
    // samples, or 65536 stereo frames.
    if (decoder->frame_size * channels > maxFrameSize)
        maxFrameSize = decoder->frame_size * channels;

    numChannels = static_cast<unsigned int>(channels);
    sampleRate = rate;
    lengthInSamples = static_cast<juce::int64>(rate * seconds);
    converter = std::make_unique<ffmpegutils::Int16FrameConverter>(channels, rate);
    // One slot more than there are channels, because deliver() writes a null after the last one.
    channelPointers.assign(static_cast<size_t>(juce::jmax(channels + 1, 8)), nullptr);
    stagingFrames = maxFrameSize / channels;
    staging.calloc(static_cast<size_t>(maxFrameSize));
    ensureScratch(maxFrameSize / channels);
}

int SeekableUMCReader::readPacket(void* opaque, uint8_t* buffer, int size)
{
    auto& reader = *static_cast<SeekableUMCReader*>(opaque)->dataReader;
    auto bytes = static_cast<juce::uint32>(size);
    const int status = reader.ReadData(buffer, &bytes);
    // FFmpeg expects AVERROR_EOF rather than a count of 0, so an empty read that was otherwise ok
    // is also reported as the end.
    if (status == InputStreamDataReader::endOfStream || (status == InputStreamDataReader::ok && bytes == 0))
        return AVERROR_EOF;
    return status == InputStreamDataReader::ok ? static_cast<int>(bytes) : AVERROR(EIO);
}

int64_t SeekableUMCReader::seek(void* opaque, int64_t offset, int whence)
{
    auto& reader = *static_cast<SeekableUMCReader*>(opaque)->dataReader;
    int64_t target = offset;
    // AVSEEK_FORCE is a flag that may be combined with whence and has to be masked off before the
    // comparison.
    switch (whence & ~AVSEEK_FORCE)
    {
        case AVSEEK_SIZE: return static_cast<int64_t>(reader.GetSize());
        case SEEK_SET: break;
        case SEEK_CUR: target += static_cast<int64_t>(reader.GetPosition()); break;
        case SEEK_END: target += static_cast<int64_t>(reader.GetSize()); break;
        default: return -1;
    }
    if (target < 0)
        return -1;
    return reader.SetPosition(static_cast<juce::uint64>(target)) == InputStreamDataReader::ok ? 0 : -1;
}

int SeekableUMCReader::interruptCheck(void* opaque)
{
    // A demuxer read that blocks past its bound ends as at the end of the stream.
    return juce::Time::getMillisecondCounter() > static_cast<SeekableUMCReader*>(opaque)->readDeadline ? 1 : 0;
}

// Only ever grows. The old content is of no interest, since scratch just absorbs channels that
// nobody asked for.
void SeekableUMCReader::ensureScratch(int frames)
{
    if (frames > scratchFrames)
    {
        scratchFrames = frames;
        scratch.realloc(static_cast<size_t>(scratchFrames));
    }
}

// Moves demuxer and decoder so that the next frame decodeNext hands out begins at start. A false
// result means the decoder could not be reopened or no seek succeeded.
bool SeekableUMCReader::reposition(juce::int64 start)
{
    auto& av = ffmpegutils::AvWrapper::getInstance();
    const AVStream& track = *splitter->streams[trackIndex];
    ++repositionCount;
    // Staged frames belong to the old position and must not be served after the jump.
    bufferedCount = 0;
    av.unrefFrame(frame);
    // Demux from a few packets earlier, at a packet at or before that point, so that the decoder
    // has the overlap of the packets before the target again; frames before it are dropped.
    const int64_t target =
        umcStartOf(track) + av_rescale_q(start, AVRational { 1, static_cast<int>(sampleRate) }, track.time_base);
    // The lead is 4096 samples. With a time base of 1/44100 at 44100 Hz and a track start of 0,
    // start 100000 seeks to 95904, while start 3000 gives -1096 and takes the branch for the
    // beginning.
    const int64_t preroll = av_rescale_q(4096, AVRational { 1, static_cast<int>(sampleRate) }, track.time_base);
    const int64_t timestamp = target - preroll;
    if (timestamp <= umcStartOf(track))
    {
        // From the start a new decoder, which decodes the first frames exactly as a first read.
        av.closeCodec(&decoder);
        decoder = ffmpegutils::openAudioDecoder(track, *codec);
        if (decoder == nullptr)
            return false;
    }
    else
    {
        // Away from the beginning the decoder is kept and only loses what it still holds from the
        // old position.
        av.flushBuffers(decoder);
    }
    readDeadline = juce::Time::getMillisecondCounter() + readBoundMs;
    // Tries a key packet at or before the timestamp, then any packet. Going back to byte 0 is the
    // last resort and only allowed near the track's beginning; elsewhere it would mean decoding
    // everything up to the target.
    if (av.seekFrame(splitter, trackIndex, timestamp, AVSEEK_FLAG_BACKWARD) < 0
        && av.seekFrame(splitter, trackIndex, timestamp, AVSEEK_FLAG_ANY) < 0
        && (timestamp > umcStartOf(track) || av.seekFrame(splitter, -1, 0, AVSEEK_FLAG_BYTE) < 0))
        return false;
    nextReadPosition = start;
    dropBefore = start;
    // The flush or the new decoder ended the drained state, so packets may be sent again.
    drained = false;
    return true;
}

// Performs one step per call: it either takes a frame from the decoder or feeds it one packet. A
// result of 0 therefore means "call again", not the end, and samples is only set when the count is
// positive.
int SeekableUMCReader::decodeNext(const int16_t*& samples)
{
    auto& av = ffmpegutils::AvWrapper::getInstance();
    av.unrefFrame(frame);
    const int received = av.receiveAudioFrame(decoder, frame);
    if (received == AVERROR_EOF)
        return -1;
    if (received == AVERROR(EAGAIN))
    {
        // A drained decoder gets no more packets, so without this check the caller's loop would
        // never finish.
        if (drained)
            return -1;
        readDeadline = juce::Time::getMillisecondCounter() + readBoundMs;
        if (av.readFrame(splitter, packet) < 0)
        {
            // The end of the track (or a read past its bound): the decoder gives up what it holds.
            drained = true;
            // A null packet switches the decoder to draining; the following calls collect the
            // frames it still held back.
            av.sendAudioPacket(decoder, nullptr);
            return 0;
        }
        const bool ours = packet->stream_index == trackIndex;
        const int sent = ours ? av.sendAudioPacket(decoder, packet) : 0;
        // The packet is reused for each read, so its data is released whether or not it was sent.
        av.unrefPacket(packet);
        // Only invalid data ends the read. After other send errors the next call goes on with the
        // decoder.
        return sent == AVERROR_INVALIDDATA ? -1 : 0;
    }
    if (received < 0)
        return -1;

    const uint8_t* converted = nullptr;
    int frames = converter->convert(*frame, converted);
    if (frames <= 0)
        return 0;
    samples = reinterpret_cast<const int16_t*>(converted);
    const int64_t pts = frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
    if (dropBefore >= 0 && pts != AV_NOPTS_VALUE)
    {
        const AVStream& track = *splitter->streams[trackIndex];
        const auto position =
            av_rescale_q(pts - umcStartOf(track), track.time_base, AVRational { 1, static_cast<int>(sampleRate) });
        // After a jump to 10000, a 1024-frame block at 8192 is dropped whole, since 1808 is
        // limited to 1024. The block at 9216 loses 784 frames and its last 240 are returned.
        const auto skip = static_cast<int>(juce::jlimit<juce::int64>(0, frames, dropBefore - position));
        if (skip == frames)
            return 0;
        samples += skip * static_cast<int>(numChannels);
        frames -= skip;
    }
    // From the first kept frame on, positions follow from counting frames, and timestamps are not
    // consulted again until the next jump.
    dropBefore = -1;
    return frames;
}

// Splits interleaved frames into the caller's float channels. dest may have fewer channels than
// the track or null entries among them; offset is in frames from the start of each channel.
void SeekableUMCReader::deliver(const int16_t* samples, int frames, float* const* dest, int numDestChannels, int offset)
{
    ensureScratch(frames);
    const int channels = static_cast<int>(numChannels);
    // Channels the caller did not ask for are decoded into scratch.
    for (int c = 0; c < channels; ++c)
        channelPointers[static_cast<size_t>(c)] =
            c < numDestChannels && dest[c] != nullptr ? dest[c] + offset : scratch.get();
    channelPointers[static_cast<size_t>(channels)] = nullptr;
    qdp::deinterleaveInt16ToFloat(channelPointers.data(), samples, channels, static_cast<uint64_t>(frames));
}

// Keeps the frames a read had left over. It overwrites what was staged, which is fine because
// readSamples decodes only after the staged frames are used up or discarded.
void SeekableUMCReader::stage(const int16_t* samples, int frames, juce::int64 firstPosition)
{
    const int channels = static_cast<int>(numChannels);
    if (frames > stagingFrames)
    {
        stagingFrames = frames;
        staging.realloc(static_cast<size_t>(frames * channels));
    }
    std::memcpy(staging.get(), samples, static_cast<size_t>(frames * channels) * sizeof(int16_t));
    bufferedStart = firstPosition;
    bufferedCount = frames;
}

bool SeekableUMCReader::readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                    juce::int64 startSampleInFile, int numSamples)
{
    // The framework passes float buffers through int pointers for readers that produce
    // floating-point data.
    auto* const* dest = reinterpret_cast<float* const*>(destChannels);
    std::fill(channelPointers.begin(), channelPointers.end(), nullptr);
    const auto clear = [&](int from, int count) {
        ffmpegutils::clearFrames(dest, numDestChannels, startOffsetInDestBuffer + from, count);
    };
    if (numSamples <= 0)
        return true;
    // The decoder is null if open() gave up or if reposition() could not reopen it; the caller
    // then gets silence and false.
    if (decoder == nullptr)
    {
        clear(0, numSamples);
        return false;
    }

    // Cuts the request to the part inside the track. With length 1000, 30 samples from -10 give
    // lead 10 and wanted 20 from 0; 30 samples from 990 give tail 20 and wanted 10; 30 samples
    // from 2000 leave nothing to decode.
    int lead = 0;
    juce::int64 start = startSampleInFile;
    int wanted = numSamples;
    if (start < 0)
    {
        lead = static_cast<int>(juce::jmin<juce::int64>(wanted, -start));
        wanted -= lead;
        start = 0;
    }
    const int tail = static_cast<int>(juce::jlimit<juce::int64>(0, wanted, start + wanted - lengthInSamples));
    wanted -= tail;

    const int channels = static_cast<int>(numChannels);
    int delivered = 0;
    if (wanted > 0)
    {
        if (start == nextReadPosition)
        {
            if (bufferedCount > 0 && bufferedStart == start)
            {
                delivered = juce::jmin(wanted, bufferedCount);
                deliver(staging.get(), delivered, dest, numDestChannels, startOffsetInDestBuffer + lead);
                bufferedCount -= delivered;
                bufferedStart += delivered;
                // The rest moves to the front so that staging always begins at bufferedStart; the
                // ranges can overlap, hence memmove.
                std::memmove(staging.get(), staging.get() + delivered * channels,
                             static_cast<size_t>(bufferedCount * channels) * sizeof(int16_t));
            }
        }
        else if (!reposition(start))
        {
            clear(0, numSamples);
            return false;
        }
        while (delivered < wanted)
        {
            const int16_t* samples = nullptr;
            const int frames = decodeNext(samples);
            if (frames < 0)
                break; // the rest is silence
            if (frames == 0)
                continue;
            const int used = juce::jmin(frames, wanted - delivered);
            deliver(samples, used, dest, numDestChannels, startOffsetInDestBuffer + lead + delivered);
            delivered += used;
            // delivered already includes used, so start + delivered is the position of the first
            // leftover frame.
            if (frames > used)
                stage(samples + used * channels, frames - used, start + delivered);
        }
    }
    clear(0, lead);
    // Covers both the tail past the track's end and frames the decoder could not supply. The read
    // still returns true.
    clear(lead + delivered, numSamples - lead - delivered);
    nextReadPosition = start + delivered;
    return true;
}
} // namespace media
