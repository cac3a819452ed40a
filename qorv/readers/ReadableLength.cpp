/*
 * Measures how many samples a stream really holds when its header may promise more. Each measure
 * starts at the stream's current position, puts that position back on every path and returns -1
 * when it has no answer to give; trim then applies the result, and only ever shortens a reader.
 * AIFF is measured from its chunk headers and the bytes left, FLAC from the last frame that can be
 * confirmed near the end, and MPEG audio by walking its frames, but only when an info frame names
 * more bytes than are there or gives no byte count.
 */
#include "qorv/readers/ReadableLength.h"

#include <cstring>
#include <vector>

namespace qorv
{
namespace
{
/** Puts the stream back where a measure found it. */
class ReadablePositionKeeper
{
public:
    // Has to be made before the first read; the destructor then restores the position on every
    // return.
    explicit ReadablePositionKeeper(juce::InputStream& in) : stream(in), start(in.getPosition()) {}
    ~ReadablePositionKeeper() { stream.setPosition(start); }

private:
    juce::InputStream& stream;
    const juce::int64 start;
    JUCE_DECLARE_NON_COPYABLE(ReadablePositionKeeper)
};

/** Reads exactly count bytes at the position; false when the stream holds fewer. */
bool readableReadAt(juce::InputStream& in, juce::int64 position, void* into, int count)
{
    return in.setPosition(position) && in.read(into, count) == count;
}

juce::uint32 readableBigEndian(const juce::uint8* p, int bytes)
{
    juce::uint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

bool readableIsId(const juce::uint8* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

/** The size of an ID3v2 tag at the position (its header and footer included), 0 when there is none. */
juce::int64 readableId3v2Size(juce::InputStream& in, juce::int64 position)
{
    juce::uint8 head[10];
    if (!readableReadAt(in, position, head, 10) || std::memcmp(head, "ID3", 3) != 0)
        return 0;
    // Each size byte carries 7 bits: 0, 0, 2, 1 give 2 x 128 + 1 = 257. The size leaves out the
    // 10-byte header and the 10-byte footer, which flag 0x10 announces.
    const juce::int64 size =
        ((juce::int64)(head[6] & 0x7f) << 21) | ((head[7] & 0x7f) << 14) | ((head[8] & 0x7f) << 7) | (head[9] & 0x7f);
    return 10 + size + ((head[5] & 0x10) != 0 ? 10 : 0);
}

//==============================================================================
// FLAC

struct FlacStreamInfo
{
    // Block sizes are in samples per channel, frame sizes in bytes, where 0 means not stated;
    // audioStart stays -1 unless the stream information was read and the metadata ends within the
    // stream.
    int maxBlock = 0, maxFrame = 0, channels = 0, bitsPerSample = 0;
    juce::int64 totalSamples = 0, audioStart = -1;
};

struct FlacFrameHeader
{
    juce::int64 position = 0, firstSample = 0;
    int blockSize = 0;
};

juce::uint8 flacCrc8(const juce::uint8* data, size_t count)
{
    juce::uint8 crc = 0;
    for (size_t i = 0; i < count; ++i)
    {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (juce::uint8)((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

juce::uint16 flacCrc16(const juce::uint8* data, size_t count)
{
    juce::uint16 crc = 0;
    for (size_t i = 0; i < count; ++i)
    {
        crc ^= (juce::uint16)(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (juce::uint16)((crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

/** The stream information and where the frames start, after an ID3v2 tag and the metadata blocks. */
FlacStreamInfo flacReadStreamInfo(juce::InputStream& in, juce::int64 start, juce::int64 total)
{
    FlacStreamInfo info;
    juce::int64 position = start + readableId3v2Size(in, start);
    juce::uint8 marker[4];
    if (!readableReadAt(in, position, marker, 4) || !readableIsId(marker, "fLaC"))
        return info;
    position += 4;
    bool sawInfo = false;
    // A metadata block is at least its 4-byte header: the walk ends within the stream.
    for (;;)
    {
        juce::uint8 head[4];
        if (position + 4 > total || !readableReadAt(in, position, head, 4))
            return info;
        const bool last = (head[0] & 0x80) != 0;
        const auto length = (juce::int64) readableBigEndian(head + 1, 3);
        if ((head[0] & 0x7f) == 0 && length >= 34)
        {
            juce::uint8 body[34];
            if (!readableReadAt(in, position + 4, body, 34))
                return info;
            // Channels and bits are stored less one and packed across bytes: 0x42 0xf0 gives 2
            // channels and 16 bits. The total takes 36 bits, the top 4 of them from body[13].
            info.maxBlock = (int) readableBigEndian(body + 2, 2);
            info.maxFrame = (int) readableBigEndian(body + 7, 3);
            info.channels = ((body[12] >> 1) & 0x7) + 1;
            info.bitsPerSample = (((body[12] & 1) << 4) | (body[13] >> 4)) + 1;
            info.totalSamples = ((juce::int64)(body[13] & 0xf) << 32) | readableBigEndian(body + 14, 4);
            sawInfo = true;
        }
        position += 4 + length;
        if (last)
            break;
    }
    if (sawInfo && position <= total)
        info.audioStart = position;
    return info;
}

/** The frame header at p (the bytes up to end), when its checksum holds and it fits the stream. */
bool flacParseHeader(const juce::uint8* p, const juce::uint8* end, const FlacStreamInfo& info, FlacFrameHeader& header)
{
    // The sync code is 14 bits and a zero bit, so 0xf8 or 0xf9 follows 0xff; the lowest bit tells
    // a variable block size. The same pattern can turn up in coded audio, which is why so many
    // fields are checked.
    if (end - p < 6 || p[0] != 0xff || (p[1] & 0xfe) != 0xf8)
        return false;
    const bool variable = (p[1] & 1) != 0;
    const int blockCode = p[2] >> 4, rateCode = p[2] & 0xf;
    const int channelCode = p[3] >> 4, sizeCode = (p[3] >> 1) & 0x7;
    if (blockCode == 0 || rateCode == 15 || channelCode > 10 || sizeCode == 3 || (p[3] & 1) != 0)
        return false;
    const int channels = channelCode <= 7 ? channelCode + 1 : 2;
    static constexpr int sizes[] = { 0, 8, 12, 0, 16, 20, 24, 32 };
    if (channels != info.channels || (sizeCode != 0 && sizes[sizeCode] != info.bitsPerSample))
        return false;

    // The frame or sample number, coded as UTF-8 is (up to 6 or 7 bytes).
    const juce::uint8* q = p + 4;
    int extra = 0;
    juce::int64 number = 0;
    if (q[0] < 0x80)
        number = q[0];
    else
    {
        // The leading ones give the length: 0xc4 0x80 has two, so one more byte follows and the
        // number is 4 x 64 + 0 = 256. A single one marks a continuation byte and cannot start a
        // number.
        int ones = 0;
        while (ones < 8 && (q[0] & (0x80 >> ones)) != 0)
            ++ones;
        if (ones < 2 || ones > (variable ? 7 : 6))
            return false;
        extra = ones - 1;
        number = ones == 7 ? 0 : (q[0] & (0x7f >> ones));
    }
    // One check for the longest header: number, two bytes of block size, two of sample rate and
    // the checksum. The reads through q below depend on it.
    if (end - q < 1 + extra + 2 + 2 + 1)
        return false;
    for (int i = 1; i <= extra; ++i)
    {
        if ((q[i] & 0xc0) != 0x80)
            return false;
        number = (number << 6) | (q[i] & 0x3f);
    }
    q += 1 + extra;

    // Codes 2 to 5 give 576 to 4608, and 8 to 15 give 256 to 32768 (12 gives 4096); 6 and 7 put
    // the size less one in bytes after the number.
    int blockSize = 0;
    if (blockCode == 1)
        blockSize = 192;
    else if (blockCode <= 5)
        blockSize = 576 << (blockCode - 2);
    else if (blockCode == 6)
        blockSize = *q++ + 1;
    else if (blockCode == 7)
    {
        blockSize = (int) readableBigEndian(q, 2) + 1;
        q += 2;
    }
    else
        blockSize = 256 << (blockCode - 8);
    // The rate itself is not needed; its bytes are stepped over to reach the checksum.
    if (rateCode == 12)
        q += 1;
    else if (rateCode == 13 || rateCode == 14)
        q += 2;
    if (info.maxBlock > 0 && blockSize > info.maxBlock)
        return false;
    if (flacCrc8(p, (size_t) (q - p)) != *q)
        return false;
    header.blockSize = blockSize;
    // With a fixed block size the number counts frames: frame 10 of 4096 samples starts at 40960.
    // The stream's maximum is preferred because the last frame's own block may be shorter.
    header.firstSample = variable ? number : number * (info.maxBlock > 0 ? info.maxBlock : blockSize);
    return true;
}

/** Whether the bytes from..to make a whole frame: its last two bytes the checksum of the rest. */
bool flacWholeFrame(const juce::uint8* from, const juce::uint8* to)
{
    if (to - from < 8)
        return false;
    return flacCrc16(from, (size_t) (to - from - 2)) == readableBigEndian(to - 2, 2);
}

/** Where the frames may end: the stream's end, or before a tag appended to it (ID3v1, APEv2). */
std::vector<juce::int64> flacFrameEnds(juce::InputStream& in, juce::int64 audioStart, juce::int64 total)
{
    std::vector<juce::int64> ends { total };
    juce::int64 end = total;
    juce::uint8 tag[32];
    // The end moves back past an ID3v1 tag, so that an APEv2 tag in front of it is found too.
    if (end - 128 >= audioStart && readableReadAt(in, end - 128, tag, 3) && std::memcmp(tag, "TAG", 3) == 0)
        ends.push_back(end -= 128);
    if (end - 32 >= audioStart && readableReadAt(in, end - 32, tag, 32) && std::memcmp(tag, "APETAGEX", 8) == 0)
    {
        const auto size = (juce::int64)(tag[12] | (tag[13] << 8) | (tag[14] << 16) | ((juce::uint32) tag[15] << 24));
        const bool hasHeader = (tag[23] & 0x80) != 0;
        // The size counts the footer but not the header: an end at 10000 and a size of 500 with a
        // header give 9468.
        const auto start = end - size - (hasHeader ? 32 : 0);
        if (start >= audioStart)
            ends.push_back(start);
    }
    return ends;
}

//==============================================================================
// MPEG audio

struct MpegFrame
{
    int version = 0; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer = 0;   // 1 to 3
    int rateIndex = 0;
    int channels = 0;
    int bytes = 0;
    int samples = 0;
    bool protectedByCrc = false;
};

bool mpegParseHeader(const juce::uint8* h, MpegFrame& frame)
{
    if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0)
        return false;
    const int version = (h[1] >> 3) & 3, layerBits = (h[1] >> 1) & 3;
    const int bitrateIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3;
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false; // reserved values, and free format (no frame size to walk by)
    // The layer is coded backwards: 3 is layer 1, and 1 is layer 3.
    const int layer = 4 - layerBits;
    static constexpr int bitrates[2][3][15] = {
        { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
          { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
          { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } },
        { { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
          { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
          { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } }
    };
    static constexpr int rates[3] = { 44100, 48000, 32000 };
    const bool mpeg1 = version == 3;
    // MPEG-2 halves the rates and MPEG-2.5 quarters them: 44100, 22050, 11025.
    const int rate = rates[rateIndex] >> (mpeg1 ? 0 : (version == 2 ? 1 : 2));
    const int bitrate = bitrates[mpeg1 ? 0 : 1][layer - 1][bitrateIndex] * 1000;
    const int padding = (h[2] >> 1) & 1;
    frame.version = version;
    frame.layer = layer;
    frame.rateIndex = rateIndex;
    frame.channels = (h[3] >> 6) == 3 ? 1 : 2;
    frame.protectedByCrc = (h[1] & 1) == 0;
    if (layer == 1)
    {
        frame.samples = 384;
        // Layer 1 counts in slots of 4 bytes, so the division is rounded down before the
        // multiplication and padding adds 4 bytes.
        frame.bytes = (12 * bitrate / rate + padding) * 4;
    }
    else
    {
        frame.samples = layer == 3 && !mpeg1 ? 576 : 1152;
        // 144 is 1152 samples / 8 bits: at 128 kbit/s and 44100 Hz a frame has 417 bytes, or 418
        // with padding.
        frame.bytes = (layer == 3 && !mpeg1 ? 72 : 144) * bitrate / rate + padding;
    }
    return frame.bytes >= 4;
}

bool mpegSameStream(const MpegFrame& a, const MpegFrame& b)
{
    // Bit rate and channel mode may change from frame to frame and are not compared.
    return a.version == b.version && a.layer == b.layer && a.rateIndex == b.rateIndex;
}

/** The frame at the position when its header is one of the stream's (like the first, when given). */
bool mpegFrameAt(juce::InputStream& in, juce::int64 position, MpegFrame& frame, const MpegFrame* like)
{
    juce::uint8 header[4];
    return readableReadAt(in, position, header, 4) && mpegParseHeader(header, frame)
           && (like == nullptr || mpegSameStream(frame, *like));
}

/** The first position from `from` on, within the resynchronisation distance, where a frame starts
    that a second frame follows (or the stream's end): -1 when there is none. */
juce::int64 mpegFindFrame(juce::InputStream& in, juce::int64 from, juce::int64 total, const MpegFrame* like)
{
    const auto count = (int) juce::jmin<juce::int64>(ReadableLength::maxResyncBytes, total - from);
    if (count < 4)
        return -1;
    std::vector<juce::uint8> block((size_t) count);
    if (!readableReadAt(in, from, block.data(), count))
        return -1;
    for (int i = 0; i + 4 <= count; ++i)
    {
        MpegFrame frame, next;
        if (!mpegParseHeader(block.data() + i, frame) || (like != nullptr && !mpegSameStream(frame, *like)))
            continue;
        // Audio bytes can look like a header by chance, hence the second frame. It is read from
        // the stream because it may lie past the block.
        const auto after = from + i + frame.bytes;
        if (after == total || mpegFrameAt(in, after, next, &frame))
            return from + i;
    }
    return -1;
}

struct MpegInfoFrame
{
    bool present = false;
    juce::int64 bytes = -1; // the stream's bytes it names, -1 for none
    // An encoder delay of 576 gives 576 + 529 = 1105. Without such a tag it stays 0 and nothing is
    // taken off the count.
    int skippedSamples = 0; // the encoder delay and the decoder's, when a LAME tag names it
};

MpegInfoFrame mpegReadInfoFrame(juce::InputStream& in, juce::int64 position, const MpegFrame& frame)
{
    MpegInfoFrame info;
    const bool mpeg1 = frame.version == 3;
    // The Xing tag lies behind the side information: at 36 for MPEG-1 stereo and at 21 for MPEG-1
    // mono.
    const int sideInfo = mpeg1 ? (frame.channels == 1 ? 17 : 32) : (frame.channels == 1 ? 9 : 17);
    std::vector<juce::uint8> body((size_t) frame.bytes);
    if (!readableReadAt(in, position, body.data(), frame.bytes))
        return info;
    const auto* p = body.data();
    const int xing = 4 + sideInfo;
    if (frame.bytes >= xing + 8 && (readableIsId(p + xing, "Xing") || readableIsId(p + xing, "Info")))
    {
        info.present = true;
        const auto flags = readableBigEndian(p + xing + 4, 4);
        // Flagged fields follow each other in this order, so the place of the LAME tag depends on
        // the flags: with all four set it is 120 bytes after the start of the Xing tag.
        int field = xing + 8;
        if ((flags & 1) != 0)
            field += 4;
        if ((flags & 2) != 0 && frame.bytes >= field + 4)
        {
            info.bytes = readableBigEndian(p + field, 4);
            field += 4;
        }
        if ((flags & 4) != 0)
            field += 100;
        if ((flags & 8) != 0)
            field += 4;
        // The LAME tag: an encoder name, then at 21 the delay (12 bits) and the padding.
        if (frame.bytes >= field + 24
            && (readableIsId(p + field, "LAME") || readableIsId(p + field, "Lavf") || readableIsId(p + field, "Lavc")))
            info.skippedSamples = (int) (readableBigEndian(p + field + 21, 3) >> 12) + 529;
        return info;
    }
    // Unlike the Xing tag, this one has a fixed place whatever the version and channels.
    const int vbri = 4 + 32;
    if (frame.bytes >= vbri + 18 && readableIsId(p + vbri, "VBRI"))
    {
        info.present = true;
        info.bytes = readableBigEndian(p + vbri + 10, 4);
    }
    return info;
}
} // namespace

juce::int64 ReadableLength::ofAiff(juce::InputStream& in)
{
    const ReadablePositionKeeper keeper(in);
    const auto start = in.getPosition(), total = in.getTotalLength();
    juce::uint8 head[12];
    if (total < 0 || !readableReadAt(in, start, head, 12) || !readableIsId(head, "FORM")
        || !(readableIsId(head + 8, "AIFF") || readableIsId(head + 8, "AIFC")))
        return -1;
    int bytesPerFrame = 0;
    juce::int64 dataStart = -1, dataBytes = 0;
    // Each chunk is at least its 8-byte header: the walk ends within the stream.
    for (juce::int64 position = start + 12; position + 8 <= total;)
    {
        juce::uint8 chunk[8];
        if (!readableReadAt(in, position, chunk, 8))
            break;
        const auto length = (juce::int64) readableBigEndian(chunk + 4, 4);
        const auto body = position + 8;
        juce::uint8 fields[8];
        // COMM holds the channel count, a frame count that is not used here, and the bits per
        // sample: 2 channels x 16 bits give 4 bytes per frame.
        if (readableIsId(chunk, "COMM") && readableReadAt(in, body, fields, 8))
            bytesPerFrame = (int) ((readableBigEndian(fields, 2) * readableBigEndian(fields + 6, 2)) >> 3);
        else if (readableIsId(chunk, "SSND") && length >= 8 && readableReadAt(in, body, fields, 4))
        {
            dataStart = body + 8 + readableBigEndian(fields, 4);
            dataBytes = length - 8;
        }
        // Chunks are padded to an even length: 5 bytes take up 6.
        position = body + length + (length & 1);
    }
    if (bytesPerFrame <= 0 || dataStart < 0)
        return -1;
    // The chunk's promise is limited to the bytes there are: 4000 promised, 1002 left and 4 bytes
    // per frame give 250, the broken frame dropped.
    return juce::jmax<juce::int64>(0, juce::jmin(dataBytes, total - dataStart)) / bytesPerFrame;
}

juce::int64 ReadableLength::ofFlac(juce::InputStream& in)
{
    const ReadablePositionKeeper keeper(in);
    const auto start = in.getPosition(), total = in.getTotalLength();
    if (total < 0)
        return -1;
    const auto info = flacReadStreamInfo(in, start, total);
    // Without a total the framework's reader decodes the whole stream to count it already.
    if (info.audioStart < 0 || info.totalSamples <= 0 || info.channels <= 0)
        return -1;

    // The largest frame: the stream's word for it, else a verbatim frame of the largest block.
    const juce::int64 largestFrame =
        info.maxFrame > 0 ? info.maxFrame : (juce::int64) juce::jmax(info.maxBlock, 4608) * info.channels * 4 + 64;
    constexpr juce::int64 maxWindow = 16 * 1024 * 1024;
    // Room for two of the largest frames, so that a whole frame can still precede one that is cut
    // off. With a largest frame of 10000 bytes the window is 20064 bytes, or less when the audio
    // is shorter.
    const auto windowStart = juce::jmax(info.audioStart, total - juce::jmin(maxWindow, 2 * largestFrame + 64));
    const auto windowBytes = (size_t) (total - windowStart);
    std::vector<juce::uint8> window(windowBytes);
    if (windowBytes == 0 || !readableReadAt(in, windowStart, window.data(), (int) windowBytes))
        return -1;
    const auto* begin = window.data();
    const auto* end = begin + windowBytes;

    std::vector<FlacFrameHeader> headers;
    // Frame headers carry no byte length, so each position is tried as a start. Headers that match
    // by chance are sorted out below.
    for (const auto* p = begin; p + 1 < end; ++p)
    {
        FlacFrameHeader header;
        if (p[0] == 0xff && (p[1] & 0xfe) == 0xf8 && flacParseHeader(p, end, info, header))
        {
            header.position = windowStart + (p - begin);
            headers.push_back(header);
        }
    }
    const auto at = [&](juce::int64 position) { return begin + (position - windowStart); };
    const auto ends = flacFrameEnds(in, info.audioStart, total);
    // The last header that is a frame's: the first frame of the stream, or one that a whole frame
    // before it leads to.
    for (auto last = headers.rbegin(); last != headers.rend(); ++last)
    {
        bool confirmed = last->position == info.audioStart;
        // Chance headers can lie in between, so earlier ones are tried in turn. The sample numbers
        // have to join up first, which spares the checksum where they do not.
        for (auto earlier = last + 1; !confirmed && earlier != headers.rend(); ++earlier)
            confirmed = earlier->firstSample + earlier->blockSize == last->firstSample
                        && flacWholeFrame(at(earlier->position), at(last->position));
        if (!confirmed)
            continue;
        // A whole last frame counts, a cut one does not: starting at 40960 with 4096 samples it
        // gives 45056 or 40960. Ends at or before the header are passed over, which keeps the
        // pointers within the window.
        for (const auto frameEnd : ends)
            if (frameEnd > last->position && flacWholeFrame(at(last->position), at(frameEnd)))
                return last->firstSample + last->blockSize;
        return last->firstSample;
    }
    return -1;
}

juce::int64 ReadableLength::ofMpegAudio(juce::InputStream& in)
{
    const ReadablePositionKeeper keeper(in);
    const auto start = in.getPosition(), total = in.getTotalLength();
    if (total < 0)
        return -1;
    const auto first = mpegFindFrame(in, start + readableId3v2Size(in, start), total, nullptr);
    MpegFrame stream;
    if (first < 0 || !mpegFrameAt(in, first, stream, nullptr))
        return -1;
    const auto info = mpegReadInfoFrame(in, first, stream);
    // No answer without an info frame, or when its byte count fits: trim then leaves the reader
    // alone. One that names 5000000 bytes with 3000000 there leads to the walk.
    if (!info.present || (info.bytes >= 0 && info.bytes <= total - start))
        return -1;

    // The count starts after the info frame, which carries no audio.
    juce::int64 frames = 0;
    for (auto position = first + stream.bytes; position + 4 <= total;)
    {
        MpegFrame frame;
        if (mpegFrameAt(in, position, frame, &stream))
        {
            // A frame broken off still gives its samples (decoders fill in what is missing).
            ++frames;
            position += frame.bytes;
            continue;
        }
        // Bytes that are no frame are skipped without being counted; the walk ends when the
        // resynchronisation distance holds no frame.
        position = mpegFindFrame(in, position + 1, total, &stream);
        if (position < 0)
            break;
    }
    // 100 frames of 1152 samples less 1105 skipped give 114095.
    return juce::jmax<juce::int64>(0, frames * stream.samples - info.skippedSamples);
}

void ReadableLength::trim(juce::AudioFormatReader& reader, juce::int64 readable)
{
    // A -1 changes nothing, and neither does a measure above the length the reader states.
    if (readable >= 0 && readable < reader.lengthInSamples)
        reader.lengthInSamples = readable;
}
} // namespace qorv
