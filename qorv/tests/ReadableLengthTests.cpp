#include "qorv/readers/ReadableLength.h"
#include "qorv/readers/TrimmedAudioFormats.h"
#include "qorv/tests/QorvTestSupport.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace qorv
{
namespace
{
/** The frames sox decodes from the file (it reads what is there and stops at the first frame it
    cannot decode); -1 when it fails. */
juce::int64 soxDecodedFrames(const juce::File& file, int channels)
{
    const auto raw = file.getSiblingFile(file.getFileName() + ".raw");
    if (!test::runCommand({ "sox", file.getFullPathName(), "-t", "s16", raw.getFullPathName() }))
        return -1;
    const auto frames = raw.getSize() / (2 * channels);
    raw.deleteFile();
    return frames;
}

/** The first bytes of the file, a fraction of it, as a file of its own. */
juce::File readableCutCopy(const juce::File& file, double fraction)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    const auto cut = file.getSiblingFile(juce::String(juce::roundToInt(fraction * 100)) + "-" + file.getFileName());
    cut.replaceWithData(bytes.getData(), (size_t) ((double) bytes.getSize() * fraction));
    return cut;
}

/** The reader the sound formats give the file: the length it reports. */
juce::int64 readableLengthOf(const juce::File& file)
{
    juce::AudioFormatManager formats;
    registerSoundFileFormats(formats);
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    return reader != nullptr ? reader->lengthInSamples : -1;
}

class ReadableLengthTest : public ::testing::Test
{
protected:
    /** A stereo 440 Hz sine of one second at 44.1 kHz, made by sox in the format of the extension
        (undithered: the same bytes each run). */
    juce::File makeSine(const juce::String& extension)
    {
        const auto file = folder.getChildFile("sine" + extension);
        EXPECT_TRUE(test::runCommand({ "sox", "--no-dither", "-n", "-r", "44100", "-c", "2", "-b", "16",
                                       file.getFullPathName(), "synth", "1", "sine", "440" }));
        return file;
    }

    const juce::File folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("readable-length", "");

    void SetUp() override { ASSERT_TRUE(folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }
};

TEST_F(ReadableLengthTest, AFileCutShortReadsAsFarAsSoxDecodesIt)
{
    for (const juce::String extension : { ".wav", ".aiff", ".flac" })
    {
        const auto whole = makeSine(extension);
        EXPECT_EQ(readableLengthOf(whole), 44100) << extension;
        for (const double fraction : { 0.1, 0.35, 0.5, 0.77, 0.9, 0.999 })
        {
            const auto cut = readableCutCopy(whole, fraction);
            const auto sox = soxDecodedFrames(cut, 2);
            ASSERT_GE(sox, 0) << cut.getFileName();
            EXPECT_EQ(readableLengthOf(cut), sox) << cut.getFileName();
        }
    }
}

TEST_F(ReadableLengthTest, UnfinishedAndTaggedFilesReadWholeAndHostileAiffChunksAreRefused)
{
    // A WAV whose writer never came back to its sizes: RIFF and data sizes 0xFFFFFFFF.
    const auto wav = makeSine(".wav");
    juce::MemoryBlock bytes;
    wav.loadFileAsData(bytes);
    auto* data = static_cast<juce::uint8*>(bytes.getData());
    const char id[] = "data";
    const auto dataChunk = (int) (std::search(data, data + 200, id, id + 4) - data);
    ASSERT_LT(dataChunk, 200);
    for (const int at : { 4, dataChunk + 4 })
        std::memset(data + at, 0xff, 4);
    const auto unfinished = wav.getSiblingFile("unfinished.wav");
    unfinished.replaceWithData(bytes.getData(), bytes.getSize());
    EXPECT_EQ(readableLengthOf(unfinished), 44100);
    EXPECT_EQ(soxDecodedFrames(unfinished, 2), 44100);

    // Whole frames before an ID3v1 tag and before an APEv2 tag: nothing is cut.
    const auto flac = makeSine(".flac");
    juce::MemoryBlock tagged;
    flac.loadFileAsData(tagged);
    juce::MemoryBlock id3v1("TAG", 3);
    id3v1.setSize(128, true);
    const auto withId3 = flac.getSiblingFile("id3v1.flac");
    withId3.replaceWithData(tagged.getData(), tagged.getSize());
    withId3.appendData(id3v1.getData(), id3v1.getSize());
    EXPECT_EQ(readableLengthOf(withId3), 44100);

    juce::MemoryBlock ape(32, true);
    std::memcpy(ape.getData(), "APETAGEX", 8);
    static_cast<juce::uint8*>(ape.getData())[12] = 32; // the tag's size: its footer alone
    const auto withApe = flac.getSiblingFile("ape.flac");
    withApe.replaceWithData(tagged.getData(), tagged.getSize());
    withApe.appendData(ape.getData(), ape.getSize());
    EXPECT_EQ(readableLengthOf(withApe), 44100);

    // An AIFF whose chunks count more cues or comments than they hold, or claim more than the
    // file has (but the sound), is refused before the framework's parser runs their counts.
    const auto aiff = makeSine(".aiff");
    juce::MemoryBlock sound;
    aiff.loadFileAsData(sound);
    for (const auto& chunk : { juce::MemoryBlock("COMT\0\0\0\x02\xff\xff", 10),
                               juce::MemoryBlock("MARK\0\0\0\x0a\0\x02\0\x01\0\0\0\0\0\0", 18),
                               juce::MemoryBlock("INST\xff\xff\xff\xf0\0\0", 10) })
    {
        juce::MemoryBlock hostile(sound);
        hostile.append(chunk.getData(), chunk.getSize());
        const auto file = aiff.getSiblingFile("hostile.aiff");
        file.replaceWithData(hostile.getData(), hostile.getSize());
        EXPECT_EQ(readableLengthOf(file), -1) << juce::String(static_cast<const char*>(chunk.getData()), 4);
    }

    // What none of them is: no measure.
    juce::MemoryInputStream noise("not a sound file at all", 23, false);
    EXPECT_EQ(ReadableLength::ofFlac(noise), -1);
    EXPECT_EQ(ReadableLength::ofAiff(noise), -1);
    EXPECT_EQ(ReadableLength::ofMpegAudio(noise), -1);
    EXPECT_EQ(noise.getPosition(), 0);
}
} // namespace
} // namespace qorv
