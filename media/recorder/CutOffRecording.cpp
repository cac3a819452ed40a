/*
 * Corrects the size fields of WAV and AIFF files that do not match the audio on disk, and reads
 * how long a recording lasts. completeCutOffRecording tells the container by its first 12 bytes
 * and passes the open stream to completeWav or completeAiff. These walk the chunks, count the
 * whole frames after the sound chunk's header and overwrite only the header words through
 * patchWords. Audio is neither moved nor trimmed. False also means that nothing needed patching,
 * so it is not by itself an error.
 */
#include "media/recorder/CutOffRecording.h"

#include "media/ffmpeg/FfmpegAudioFormat.h"
#include "media/recorder/UMCWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace rec
{
namespace
{
// Bounds the walk through a file made of very many tiny chunks.
constexpr int maxHeaderChunks = 64;

/** A chunk's place: where its header starts, its declared size and where its content starts. */
struct CutOffChunk
{
    juce::int64 start = 0;
    juce::int64 size = 0;
    juce::int64 content = 0;
};

juce::uint32 readWord(juce::FileInputStream& in, bool bigEndian)
{
    // Going through the unsigned type keeps sizes of 2 GiB and more positive when they are widened
    // to 64 bits.
    return (juce::uint32)(bigEndian ? in.readIntBigEndian() : in.readInt());
}

using CutOffChunks = std::vector<std::pair<std::string, CutOffChunk>>;

/** The chunks after the 12-byte file header, up to and with the first of that id (the sound
    chunk, which runs to the end of a file cut off); each other chunk lies within the file. */
std::optional<CutOffChunks> readChunksUntil(juce::FileInputStream& in, const char* lastId, bool bigEndian)
{
    CutOffChunks chunks;
    const auto length = in.getTotalLength();
    juce::int64 position = 12;
    while ((int) chunks.size() < maxHeaderChunks && position + 8 <= length)
    {
        std::string id(4, '\0');
        if (!in.setPosition(position) || in.read(id.data(), 4) != 4)
            return std::nullopt;
        CutOffChunk chunk { position, (juce::int64) readWord(in, bigEndian), position + 8 };
        chunks.emplace_back(id, chunk);
        // Tested before the range check below, because the sound chunk's declared size is the very
        // value that may be wrong.
        if (id == lastId)
            return chunks;
        if (chunk.content + chunk.size > length)
            return std::nullopt;
        // Chunks are padded to an even length: content at 20 with size 5 puts the next header at
        // 26.
        position = chunk.content + chunk.size + (chunk.size & 1);
    }
    return std::nullopt;
}

// The first match wins, and the pointer is valid only as long as chunks is.
const CutOffChunk* findChunk(const CutOffChunks& chunks, const char* id)
{
    for (const auto& [name, chunk] : chunks)
        if (name == id)
            return &chunk;
    return nullptr;
}

/** Writes the words (position, value) into the file; false when a write failed. */
bool patchWords(const juce::File& file, std::initializer_list<std::pair<juce::int64, juce::uint32>> words,
                bool bigEndian)
{
    // Opening an existing file this way keeps its content, so only the words written at the
    // positions below change.
    juce::FileOutputStream out(file);
    if (!out.openedOk())
        return false;
    for (const auto& [position, value] : words)
    {
        if (!out.setPosition(position))
            return false;
        if (!(bigEndian ? out.writeIntBigEndian((int) value) : out.writeInt((int) value)))
            return false;
    }
    // The words may still sit in the stream's buffer, so the status tells of a failed write only
    // after the flush.
    out.flush();
    return out.getStatus().wasOk();
}

bool completeWav(const juce::File& file, juce::FileInputStream& in)
{
    const auto chunks = readChunksUntil(in, "data", false);
    if (!chunks)
        return false;
    const auto* format = findChunk(*chunks, "fmt ");
    const auto* data = findChunk(*chunks, "data");
    // Twelve bytes into the format chunk stands the size of one frame in bytes.
    if (format == nullptr || data == nullptr || format->size < 16 || !in.setPosition(format->content + 12))
        return false;
    const int bytesPerFrame = (juce::uint16) in.readShort();
    if (bytesPerFrame <= 0)
        return false;
    // Everything after the data chunk's header is taken for audio, and the division drops a last
    // incomplete frame. With content at 44, a length of 1047 and 4 bytes per frame, whole is 1000
    // and riff is 44 + 1000 - 8 = 1036.
    const juce::int64 whole = (in.getTotalLength() - data->content) / bytesPerFrame * bytesPerFrame;
    const juce::int64 riff = data->content + whole - 8;
    // Less: cut off before the end's header; more: the end's header counted frames that never
    // reached the disk (a full one).
    const bool claimsMore = data->content + data->size > in.getTotalLength();
    // In that example a declared size of 0 is patched because more is there, and 1200 because it
    // runs past the end; 1000 is already right. Sizes are 32-bit fields, so a larger file is left
    // alone.
    if ((whole <= data->size && !claimsMore) || whole == data->size
        || riff > (juce::int64) std::numeric_limits<juce::uint32>::max())
        return false;
    return patchWords(file, { { 4, (juce::uint32) riff }, { data->start + 4, (juce::uint32) whole } }, false);
}

bool completeAiff(const juce::File& file, juce::FileInputStream& in)
{
    const auto chunks = readChunksUntil(in, "SSND", true);
    if (!chunks)
        return false;
    const auto* common = findChunk(*chunks, "COMM");
    const auto* sound = findChunk(*chunks, "SSND");
    if (common == nullptr || sound == nullptr || common->size < 18 || !in.setPosition(common->content))
        return false;
    // Channels, frame count and bits follow one another, so these reads must keep their order. The
    // frame count is the word at content + 2 that is patched at the end.
    const int channels = (juce::uint16) in.readShortBigEndian();
    const auto frames = (juce::int64)(juce::uint32) in.readIntBigEndian();
    const int bits = (juce::uint16) in.readShortBigEndian();
    if (!in.setPosition(sound->content))
        return false;
    const auto offset = (juce::int64)(juce::uint32) in.readIntBigEndian();
    // Samples take whole bytes: 12 bits take 2, so a stereo frame takes 4.
    const int bytesPerFrame = channels * ((bits + 7) / 8);
    // The sound chunk opens with two 4-byte words, the offset and a block size, and the samples
    // start offset bytes after them.
    const juce::int64 samplesStart = sound->content + 8 + offset;
    if (bytesPerFrame <= 0 || samplesStart > in.getTotalLength())
        return false;
    const juce::int64 whole = (in.getTotalLength() - samplesStart) / bytesPerFrame;
    // Unlike in completeWav, whole counts frames here. With 100 frames of 6 bytes, no offset and
    // content at 54, soundSize is 608 and form is 654.
    const juce::int64 soundSize = 8 + offset + whole * bytesPerFrame;
    const juce::int64 form = sound->content + soundSize - 8;
    const bool claimsMore = samplesStart + frames * bytesPerFrame > in.getTotalLength();
    if ((whole <= frames && !claimsMore) || whole == frames
        || form > (juce::int64) std::numeric_limits<juce::uint32>::max())
        return false;
    return patchWords(file,
                      { { 4, (juce::uint32) form },
                        { common->content + 2, (juce::uint32) whole },
                        { sound->start + 4, (juce::uint32) soundSize } },
                      true);
}
} // namespace

juce::StringArray getRecordingExtensions()
{
    return { juce::WavAudioFormat().getFileExtensions()[0], juce::AiffAudioFormat().getFileExtensions()[0],
             juce::OggVorbisAudioFormat().getFileExtensions()[0], juce::FlacAudioFormat().getFileExtensions()[0],
             media::AACWriterUMCAudioFormat().getFileExtensions()[0] };
}

bool completeCutOffRecording(const juce::File& file)
{
    juce::FileInputStream in(file);
    if (!in.openedOk() || in.getTotalLength() < 12)
        return false;
    std::string header(12, '\0');
    if (in.read(header.data(), 12) != 12)
        return false;
    // Bytes 4 to 7 hold the file's declared size, which may be wrong in a file cut off, so they
    // are not looked at.
    const auto form = header.substr(0, 4), kind = header.substr(8, 4);
    if (form == "RIFF" && kind == "WAVE")
        return completeWav(file, in);
    if (form == "FORM" && kind == "AIFF")
        return completeAiff(file, in);
    // Other kinds, the compressed AIFC among them, are left as they are.
    return false;
}

double readRecordingMilliseconds(const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
    {
        // The compressed formats the framework does not read (AAC in its MPEG-4 file).
        ffmpegutils::FfmpegAudioFormat compressed;
        // The true has the stream deleted when no reader can be made, so nothing is left to free
        // here.
        reader.reset(compressed.createReaderFor(new juce::FileInputStream(file), true));
    }
    // The rate is checked because it is the divisor below: 96000 samples at 48000 Hz give 2000 ms.
    // A negative result marks a file that could not be read.
    if (reader == nullptr || reader->sampleRate <= 0.0)
        return -1.0;
    return (double) reader->lengthInSamples / reader->sampleRate * 1000.0;
}
} // namespace rec
