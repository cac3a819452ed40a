/*
 * Walks the chunks of a RIFF or RF64 WAVE stream and refuses the header at the first rule it
 * breaks, before JUCE's parser is given the same bytes. The walk also measures how much of the
 * last data chunk the stream really holds. The format class below runs in a fixed order: screen
 * the stream, let JUCE build a reader from the restored position, then shorten that reader to the
 * frames present. Failures travel up as results with a reason, which the raw-pointer overrides
 * drop. Each path also settles who deletes the stream.
 */
#include "qorv/readers/WavHeaderScreen.h"

#include "qorv/readers/ReaderSupport.h"

#include <bit>
#include <cstring>

namespace qorv
{
namespace
{
// Compares exactly four bytes and no terminator, so p must have four readable bytes.
bool isId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

uint16_t le16(const uint8_t* p) { return (uint16_t) (p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p)
{
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}
// A value with its top bit set comes out negative, which is what the range check on the ds64 sizes
// looks for.
juce::int64 le64(const uint8_t* p) { return (juce::int64)((uint64_t) le32(p) | ((uint64_t) le32(p + 4) << 32)); }

// The extensible sub-formats JUCE reads, as stored in the file (little-endian GUID fields).
constexpr uint8_t pcmGuid[16] = { 0x01, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
constexpr uint8_t floatGuid[16] = { 0x03, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
constexpr uint8_t ambisonicGuid[16] = { 0x01, 0, 0, 0, 0x21, 0x07, 0xd3, 0x11, 0x86, 0x44, 0xc8, 0xc1, 0xca, 0, 0, 0 };

bool isPcmBits(uint16_t bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// Judges the body of a format chunk. The length is the one the chunk claims, while fmt must point
// at 40 readable bytes, zero-filled past what was read.
juce::Result checkFormat(const uint8_t* fmt, uint32_t length)
{
    if (length < 16)
        return juce::Result::fail("format chunk too short");
    const auto tag = le16(fmt);
    const auto channels = le16(fmt + 2);
    const auto rate = le32(fmt + 4);
    const auto bits = le16(fmt + 14);
    if (channels == 0)
        return juce::Result::fail("no channels");
    if (channels > WavHeaderScreen::maxChannels)
        return juce::Result::fail("too many channels");
    // The rate is read unsigned, so a field with its top bit set is refused as too large instead
    // of turning negative.
    if (rate == 0 || rate > WavHeaderScreen::maxSampleRate)
        return juce::Result::fail("sample rate out of range");

    bool floating = tag == 3;
    if (tag == 0xfffe)
    {
        // The mask takes bytes 20 to 23 and the sub-format bytes 24 to 39, so a chunk shorter than
        // 40 would be judged on filler zeros.
        if (length < 40)
            return juce::Result::fail("extensible format chunk too short");
        const auto mask = le32(fmt + 20);
        // JUCE turns mask bits into channel types and pads with discrete ones; bits past the
        // defined speaker positions (bit 31 above all) and more bits than channels are what
        // send it out of range.
        if ((mask & ~WavHeaderScreen::mappableChannelMask) != 0)
            return juce::Result::fail("channel mask with undefined speaker bits");
        // A mask of 0x3f has six bits set: it passes with six or more channels and fails with two.
        // A mask of 0 passes with any channel count.
        if (std::popcount(mask) > (int) channels)
            return juce::Result::fail("channel mask names more channels than there are");
        const auto* guid = fmt + 24;
        if (std::memcmp(guid, floatGuid, 16) == 0)
            floating = true;
        else if (std::memcmp(guid, pcmGuid, 16) != 0 && std::memcmp(guid, ambisonicGuid, 16) != 0)
            return juce::Result::fail("unsupported extensible sub-format");
    }
    else if (tag != 1 && tag != 3)
    {
        return juce::Result::fail("unsupported format tag");
    }
    // The sample size is judged last because an extensible chunk only settles between integer and
    // float through its sub-format. 32 bits pass for both, 16 bits only for integer samples.
    if (floating ? bits != 32 : !isPcmBits(bits))
        return juce::Result::fail("unsupported sample size");
    return juce::Result::ok();
}

// JUCE subtracts a fixed header size from the sizes of cue labels, notes and regions without
// checking them; a smaller size turns into a read of the whole rest of the stream.
juce::Result checkAssociatedData(juce::InputStream& in, juce::int64 pos, juce::int64 end)
{
    // The caller has already checked that end lies inside the stream. Fewer than 8 bytes left
    // cannot hold a sub-chunk header and are ignored.
    while (end - pos >= 8)
    {
        uint8_t sub[8];
        if (!in.setPosition(pos) || in.read(sub, 8) != 8)
            return juce::Result::fail("truncated chunk");
        const auto length = le32(sub + 4);
        if (((isId(sub, "labl") || isId(sub, "note")) && length < 4) || (isId(sub, "ltxt") && length < 20))
            return juce::Result::fail("cue text chunk too short");
        // Chunks are padded to an even size: a length of 5 advances by 8 + 5 + 1 = 14. A length
        // that overshoots makes end - pos negative, which ends the loop.
        pos += 8 + (juce::int64) length + (length & 1);
    }
    return juce::Result::ok();
}

/** Where the sound of the last data chunk lies (JUCE's reader takes the last one), as far as the
    stream holds it. */
struct WavDataSpan
{
    juce::int64 start = 0, presentBytes = 0;
};

// Expects the stream to stand at start already, since the first read does not seek. The span keeps
// its zeros when no data chunk is reached.
juce::Result walk(juce::InputStream& in, juce::int64 start, juce::int64 total, WavDataSpan& span)
{
    uint8_t head[12];
    if (total - start < 12 || in.read(head, 12) != 12)
        return juce::Result::fail("truncated header");
    const bool rf64 = isId(head, "RF64");
    if (!rf64 && !isId(head, "RIFF"))
        return juce::Result::fail("not a RIFF file");
    if (!isId(head + 8, "WAVE"))
        return juce::Result::fail("not a WAVE file");

    juce::int64 pos = start + 12;
    // Where JUCE's walk stops: the RIFF size (unsigned, may point past the stream), or the stream.
    uint64_t riffEnd = (uint64_t) (start + 8) + le32(head + 4);
    // Stays -1 for plain RIFF; only a positive value replaces the 32-bit size of a data chunk.
    juce::int64 rf64DataLength = -1;
    if (rf64)
    {
        uint8_t ds64[8 + 28];
        if (total - pos < (juce::int64) sizeof(ds64) || in.read(ds64, (int) sizeof(ds64)) != (int) sizeof(ds64))
            return juce::Result::fail("truncated ds64 chunk");
        const auto length = le32(ds64 + 4);
        if (!isId(ds64, "ds64") || length < 28)
            return juce::Result::fail("missing ds64 chunk");
        const auto riffSize = le64(ds64 + 8);
        rf64DataLength = le64(ds64 + 16);
        // A data size past the end is a file cut short, read as far as it goes.
        if (riffSize < 0 || rf64DataLength < 0)
            return juce::Result::fail("ds64 sizes out of range");
        if ((juce::int64) length > total - (pos + 8))
            return juce::Result::fail("chunk runs past the end");
        // Summed unsigned, because a riffSize close to the signed 64-bit maximum would overflow
        // once start + 8 is added.
        riffEnd = (uint64_t) (start + 8) + (uint64_t) riffSize;
        pos += 8 + (juce::int64) length + (length & 1);
    }

    bool sawFormat = false, sawData = false;
    while ((uint64_t) pos < riffEnd && pos < total)
    {
        uint8_t chunk[8];
        if (total - pos < 8 || !in.setPosition(pos) || in.read(chunk, 8) != 8)
            return juce::Result::fail("truncated chunk");
        juce::int64 length = le32(chunk + 4);
        const bool data = isId(chunk, "data");
        // RF64 keeps the real data size in ds64, as the chunk's own field has only 32 bits. A ds64
        // size of 0 leaves the chunk's field in force.
        if (data && rf64 && rf64DataLength > 0)
            length = rf64DataLength;
        const auto body = pos + 8;
        // A data chunk that claims more than the stream holds is a file cut short (or one whose
        // writer never came back to fill in the size, leaving 0xFFFFFFFF): what is there is read.
        if (length > total - body && !data)
            return juce::Result::fail("chunk runs past the end");
        // This limit also keeps the later cast of a format chunk's length to 32 bits lossless.
        if (!data && length > WavHeaderScreen::maxMetadataChunkBytes)
            return juce::Result::fail("metadata chunk too large");

        if (isId(chunk, "fmt "))
        {
            uint8_t fmt[40] = {};
            // A format chunk may be as short as 16 bytes or longer than 40; only the part
            // checkFormat looks at is read.
            const int wanted = (int) juce::jmin<juce::int64>(length, (juce::int64) sizeof(fmt));
            if (in.read(fmt, wanted) != wanted)
                return juce::Result::fail("truncated chunk");
            auto result = checkFormat(fmt, (uint32_t) length);
            if (result.failed())
                return result;
            sawFormat = true;
        }
        else if (data)
        {
            sawData = true;
            span.start = body;
            // With a claimed 0xFFFFFFFF and 1000 bytes left after the chunk header, this gives
            // 1000. A later data chunk overwrites both fields.
            span.presentBytes = juce::jmin(length, total - body);
        }
        else if (isId(chunk, "LIST") && length >= 4)
        {
            uint8_t type[4];
            if (in.read(type, 4) != 4)
                return juce::Result::fail("truncated chunk");
            if (isId(type, "adtl"))
            {
                // The first four bytes of the body are the list type, so the sub-chunks start
                // after them.
                auto result = checkAssociatedData(in, body + 4, body + length);
                if (result.failed())
                    return result;
            }
        }
        pos = body + length + (length & 1);
    }
    // Presence is tested only after the walk, so the format and data chunks may come in either
    // order.
    if (!sawFormat)
        return juce::Result::fail("no format chunk");
    if (!sawData)
        return juce::Result::fail("no data chunk");
    return juce::Result::ok();
}
} // namespace

juce::Result WavHeaderScreen::check(juce::InputStream& stream)
{
    juce::int64 presentDataBytes = 0;
    return screen(stream, presentDataBytes);
}

juce::Result WavHeaderScreen::screen(juce::InputStream& stream, juce::int64& presentDataBytes)
{
    const auto start = stream.getPosition();
    const auto total = stream.getTotalLength();
    // JUCE streams report a negative total when their length is unknown, and the walk's bounds all
    // depend on it. This return leaves presentDataBytes as the caller set it.
    if (total < 0 || start < 0 || start > total)
        return juce::Result::fail("stream of unknown length");
    WavDataSpan span;
    auto result = walk(stream, start, total, span);
    // Done for a refusal as well as a pass: JUCE's reader must start at the RIFF header, and a
    // refused stream may still be offered to another format.
    stream.setPosition(start);
    presentDataBytes = span.presentBytes;
    return result;
}

void WavHeaderScreen::trimToPresentFrames(juce::AudioFormatReader& reader, juce::int64 presentDataBytes)
{
    // Stereo at 16 bits makes 4 bytes per frame, so 1003 present bytes give 250 whole frames and
    // the last 3 bytes are dropped. The smaller length wins, so a reader is never lengthened.
    const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64)(reader.bitsPerSample / 8);
    if (bytesPerFrame > 0)
        reader.lengthInSamples = juce::jmin(reader.lengthInSamples, presentDataBytes / bytesPerFrame);
}

juce::AudioFormatReader* WavHeaderScreen::createReaderFor(juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    ScreenedWavAudioFormat wav;
    return wav.createReaderFor(stream, deleteStreamIfOpeningFails);
}

juce::AudioFormatReader* ScreenedWavAudioFormat::createReaderFor(juce::InputStream* stream,
                                                                 bool deleteStreamIfOpeningFails)
{
    return tryCreateReaderFor(stream, deleteStreamIfOpeningFails).takeValue().release();
}

core::ResultOr<std::unique_ptr<juce::AudioFormatReader>>
ScreenedWavAudioFormat::tryCreateReaderFor(juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return juce::Result::fail("No stream to read as WAV");
    // Taken up front because the stream may be deleted before the message that names it is built.
    const auto name = describeStream(stream);
    juce::int64 present = 0;
    const auto screened = WavHeaderScreen::screen(*stream, present);
    if (screened.failed())
    {
        if (deleteStreamIfOpeningFails)
            delete stream;
        return juce::Result::fail("Cannot read " + name + " as WAV: " + screened.getErrorMessage());
    }
    // From here the stream is JUCE's to manage: a reader owns it, and on a refusal JUCE itself
    // follows the delete flag. Deleting it again below would free it twice.
    std::unique_ptr<juce::AudioFormatReader> reader(
        juce::WavAudioFormat::createReaderFor(stream, deleteStreamIfOpeningFails));
    if (reader == nullptr)
        return juce::Result::fail("Cannot read " + name + " as WAV: the WAV reader refused its header");
    WavHeaderScreen::trimToPresentFrames(*reader, present);
    return reader;
}

juce::MemoryMappedAudioFormatReader* ScreenedWavAudioFormat::createMemoryMappedReader(const juce::File& file)
{
    return createMemoryMappedReader(file.createInputStream().release());
}

juce::MemoryMappedAudioFormatReader* ScreenedWavAudioFormat::createMemoryMappedReader(juce::FileInputStream* stream)
{
    return tryCreateMemoryMappedReader(stream).takeValue().release();
}

core::ResultOr<std::unique_ptr<juce::MemoryMappedAudioFormatReader>>
ScreenedWavAudioFormat::tryCreateMemoryMappedReader(juce::FileInputStream* stream)
{
    // JUCE's version always consumes the stream; so does this one.
    if (stream == nullptr)
        return juce::Result::fail("No file to map as WAV");
    const auto name = stream->getFile().getFullPathName();
    if (stream->failedToOpen())
    {
        // The status belongs to the stream, so the text is put together before the stream is
        // deleted.
        const auto reason = "Cannot open " + name + ": " + stream->getStatus().getErrorMessage();
        delete stream;
        return juce::Result::fail(reason);
    }
    juce::int64 present = 0;
    const auto screened = WavHeaderScreen::screen(*stream, present);
    if (screened.failed())
    {
        // Deleted without a flag to ask, since this path owns the stream from the moment it is
        // called.
        delete stream;
        return juce::Result::fail("Cannot read " + name + " as WAV: " + screened.getErrorMessage());
    }
    // JUCE takes the stream over whether or not it returns a reader, so the null case below has
    // nothing to delete.
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader(juce::WavAudioFormat::createMemoryMappedReader(stream));
    if (reader == nullptr)
        return juce::Result::fail("Cannot read " + name + " as WAV: the WAV reader refused its header");
    WavHeaderScreen::trimToPresentFrames(*reader, present);
    return reader;
}
} // namespace qorv
