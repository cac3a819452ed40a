/*
 * Encodes a generated stereo tone to MP3 with the lame command, decodes it with the mpg123
 * command, and holds the reader to that decoder's output. The files are made once for the suite in
 * a shared temporary folder, and each test opens its own reader on the MP3 or builds a memory
 * stream from its bytes. Samples are compared as 16-bit integers, so agreement means equality and
 * not closeness. The remaining tests cover ranges beyond the stream, narrow destinations, reuse of
 * stream ids, stream ownership and damaged data.
 */
#include "qorv/readers/MP3AudioFormatMPG123.h"
#include "qorv/readers/Mpg123MP3Reader.h"
#include "qorv/tests/QorvTestSupport.h"

#include <cmath>

namespace qorv
{
namespace
{
// Fixture whose static state is one folder holding source.wav, source.mp3 and ref.wav. The tests
// treat these files as read-only: those that need damaged data load the MP3 into memory and change
// the copy.
class Mpg123MP3ReaderTest : public ::testing::Test
{
protected:
    // Builds the files in dependency order: WAV, then MP3, then reference. Both command line tools
    // must be installed, since a command that cannot start or exits with an error fails the
    // suite's setup.
    static void SetUpTestSuite()
    {
        dir = new juce::TemporaryFile("qorv-mp3");
        dir->getFile().createDirectory();
        const auto wav = folder().getChildFile("source.wav");
        // Two seconds at half scale, with 440 Hz on the left and 660 Hz on the right, so that
        // swapped or duplicated channels show up as mismatches.
        ASSERT_TRUE(test::writeWav(wav, 2, 44100.0, 44100 * 2, [](int c, int i) {
            return (float) (0.5
                            * std::sin(2.0 * juce::MathConstants<double>::pi * (c == 0 ? 440.0 : 660.0) * i / 44100.0));
        }));
        ASSERT_TRUE(
            test::runCommand({ "lame", "--quiet", "-b", "128", wav.getFullPathName(), mp3().getFullPathName() }));
        // Without gapless trimming the reference keeps the encoder's delay and padding. The
        // reader's length and sample positions must therefore include them too.
        ASSERT_TRUE(test::runCommand(
            { "mpg123", "-q", "--no-gapless", "-w", ref().getFullPathName(), mp3().getFullPathName() }));
    }
    static void TearDownTestSuite()
    {
        // The folder has to be emptied and removed first, because the TemporaryFile destructor
        // cannot delete a directory that still has files in it.
        dir->getFile().deleteRecursively();
        delete dir;
        dir = nullptr;
    }

    static juce::File folder() { return dir->getFile(); }
    static juce::File mp3() { return folder().getChildFile("source.mp3"); }
    static juce::File ref() { return folder().getChildFile("ref.wav"); }

    static std::unique_ptr<juce::AudioFormatReader> open(const juce::File& f)
    {
        MP3AudioFormatMPG123 format;
        return std::unique_ptr<juce::AudioFormatReader>(format.createReaderFor(f.createInputStream().release(), true));
    }

    /** The 16-bit sample behind one of the reader's floats (x / 32768 below 0, x / 32767 above). */
    static int toInt16(float x) { return (int) std::lround(x < 0.0f ? x * 32768.0f : x * 32767.0f); }
    /** True when x decodes to the 16-bit v. */
    static bool same(float x, int16_t v) { return toInt16(x) == (int) v && std::abs(x) <= 1.0f; }

    // Returns one vector per channel, or an empty result when ref.wav cannot be opened, which a
    // caller can detect by checking for a size of 2.
    static std::vector<std::vector<int16_t>> loadReference()
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> r(wav.createReaderFor(ref().createInputStream().release(), true));
        std::vector<std::vector<int16_t>> out;
        if (r == nullptr)
            return out;
        const int n = (int) r->lengthInSamples;
        std::vector<int> a((size_t) n), b((size_t) n);
        int* chans[2] = { a.data(), b.data() };
        r->read(chans, 2, 0, n, true);
        out.resize(2);
        for (int i = 0; i < n; ++i)
        {
            // JUCE delivers integer samples left-justified in 32 bits, so the original 16-bit
            // value sits in the upper half: 0x12340000 becomes 0x1234.
            out[0].push_back((int16_t) (a[(size_t) i] >> 16));
            out[1].push_back((int16_t) (b[(size_t) i] >> 16));
        }
        return out;
    }

    static juce::TemporaryFile* dir;
};
juce::TemporaryFile* Mpg123MP3ReaderTest::dir = nullptr;

TEST_F(Mpg123MP3ReaderTest, DecodesSampleForSampleLikeTheCommandLineDecoder)
{
    // Equal lengths are asserted before the comparison because the loop below indexes both buffers
    // with the same range.
    auto reader = open(mp3());
    ASSERT_NE(reader, nullptr);
    const auto reference = loadReference();
    ASSERT_EQ(reference.size(), 2u);
    EXPECT_EQ(reader->sampleRate, 44100.0);
    EXPECT_EQ(reader->numChannels, 2u);
    ASSERT_EQ(reader->lengthInSamples, (juce::int64) reference[0].size());

    // Several reads of odd sizes, so that seeks and block edges are crossed.
    const int n = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> out(2, n);
    int pos = 0;
    // The four reads cover 1000 + 4096 + 12345 + 1 = 17442 samples, each starting where the one
    // before ended; the read after the loop takes the rest in one piece.
    for (int size : { 1000, 4096, 12345, 1 })
        if (pos < n)
        {
            const int k = juce::jmin(size, n - pos);
            ASSERT_TRUE(reader->read(&out, pos, k, pos, true, true));
            pos += k;
        }
    ASSERT_TRUE(reader->read(&out, pos, n - pos, pos, true, true));

    int mismatches = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            if (!same(out.getSample(c, i), reference[(size_t) c][(size_t) i]))
            {
                // Details are printed for the first five mismatches, while the count goes on, so a
                // wholly wrong decode does not flood the log.
                if (mismatches < 5)
                    ADD_FAILURE() << "channel " << c << " sample " << i << ": " << toInt16(out.getSample(c, i))
                                  << " vs " << reference[(size_t) c][(size_t) i];
                ++mismatches;
            }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(Mpg123MP3ReaderTest, RangesOutsideTheStreamReadAsZerosAfterTheOffset)
{
    auto reader = open(mp3());
    ASSERT_NE(reader, nullptr);
    const auto reference = loadReference();
    const int offset = 7;
    juce::AudioBuffer<float> out(2, 100 + offset);
    out.clear();

    // readSamples is called directly because AudioFormatReader::read handles negative starts
    // itself. Starting at -10 with offset 7, indices 7 to 16 must be zero and index 17 must hold
    // the stream's sample 0. The cast follows JUCE's convention that a floating point reader
    // writes floats through int pointers.
    ASSERT_TRUE(reader->readSamples(reinterpret_cast<int* const*>(out.getArrayOfWritePointers()), 2, offset, -10, 100));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out.getSample(0, offset + i), 0.0f);
    for (int i = 0; i < 90; ++i)
        ASSERT_TRUE(same(out.getSample(0, offset + 10 + i), reference[0][(size_t) i])) << i;

    // A request for 100 samples that starts 50 before the end: the first half must match the
    // reference and the second half must be zero. Channel 1 is checked here, as channel 0 was
    // above.
    const auto last = reader->lengthInSamples - 50;
    out.clear();
    ASSERT_TRUE(
        reader->readSamples(reinterpret_cast<int* const*>(out.getArrayOfWritePointers()), 2, offset, last, 100));
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(same(out.getSample(1, offset + i), reference[1][(size_t) (last + i)])) << i;
    for (int i = 50; i < 100; ++i)
        EXPECT_EQ(out.getSample(1, offset + i), 0.0f);
}

TEST_F(Mpg123MP3ReaderTest, CopiesAreBoundedByTheDestinationChannels)
{
    auto reader = open(mp3());
    ASSERT_NE(reader, nullptr);
    const auto reference = loadReference();
    // The fill value 2.0 lies outside the decoded range of -1 to 1, so an untouched element cannot
    // be mistaken for audio. Only one destination pointer exists, and a stereo stream must not
    // make the reader look for a second.
    std::vector<float> mono(5000, 2.0f);
    float* dest[1] = { mono.data() };
    ASSERT_TRUE(reader->readSamples(reinterpret_cast<int* const*>(dest), 1, 0, 1000, 4000));
    for (int i = 0; i < 4000; ++i)
        ASSERT_TRUE(same(mono[(size_t) i], reference[0][(size_t) (1000 + i)])) << i;
    EXPECT_EQ(mono[4000], 2.0f); // nothing written past the request
}

TEST_F(Mpg123MP3ReaderTest, StreamIdsAreReusedAfterARederIsDestroyed)
{
    // Each open() uses a new format object, so the numbering is shared between them. With id 1
    // still held by b, the id freed by a must be handed out again instead of 2.
    auto a = open(mp3());
    auto b = open(mp3());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(dynamic_cast<Mpg123MP3Reader*>(a.get())->getStreamId(), 0);
    EXPECT_EQ(dynamic_cast<Mpg123MP3Reader*>(b.get())->getStreamId(), 1);
    a.reset();
    auto c = open(mp3());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(dynamic_cast<Mpg123MP3Reader*>(c.get())->getStreamId(), 0);
}

TEST_F(Mpg123MP3ReaderTest, NonMp3InputGivesNoReaderAndTheStreamStaysTheCallers)
{
    MP3AudioFormatMPG123 format;
    // Text and a few bytes of an MP3: neither holds a decodable stream.
    juce::MemoryBlock head;
    mp3().loadFileAsData(head);
    head.setSize(100);
    const auto text = juce::String::repeatedString("this is not an mp3 file at all. ", 200);
    for (int which = 0; which < 2; ++which)
    {
        // The test keeps ownership by passing false to createReaderFor. If the failed call deleted
        // the stream, the calls after it would touch freed memory and the unique_ptr would delete
        // it twice.
        std::unique_ptr<juce::InputStream> stream(
            which == 0 ? static_cast<juce::InputStream*>(new juce::MemoryInputStream(head, true))
                       : new juce::MemoryInputStream(text.toRawUTF8(), text.getNumBytesAsUTF8(), true));
        std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(stream.get(), false));
        EXPECT_EQ(reader, nullptr);
        stream->setPosition(0); // still alive and usable
        EXPECT_GE(stream->getTotalLength(), 100);
    }
}

TEST_F(Mpg123MP3ReaderTest, TruncatedAndCorruptFilesFailCleanly)
{
    juce::MemoryBlock data;
    mp3().loadFileAsData(data);

    // Truncated: decodes what is there, never reads beyond it.
    juce::MemoryBlock half(data.getData(), data.getSize() / 2);
    MP3AudioFormatMPG123 format;
    std::unique_ptr<juce::AudioFormatReader> truncated(
        format.createReaderFor(new juce::MemoryInputStream(half, true), true));
    ASSERT_NE(truncated, nullptr);
    EXPECT_LT(truncated->lengthInSamples, 44100 * 2);
    juce::AudioBuffer<float> out(2, 4096);
    // Starts 2048 samples before the end and asks for 4096, so the second half of the request lies
    // past the last sample and the read must still succeed.
    EXPECT_TRUE(truncated->read(&out, 0, 4096, truncated->lengthInSamples - 2048, true, true));

    // Corrupt: garbage over the middle; every read ends, none overruns.
    juce::Random random(42);
    auto* bytes = static_cast<uint8_t*>(data.getData());
    for (size_t i = data.getSize() / 3; i < data.getSize() * 2 / 3; ++i)
        bytes[i] = (uint8_t) random.nextInt(256);
    std::unique_ptr<juce::AudioFormatReader> corrupt(
        format.createReaderFor(new juce::MemoryInputStream(data, true), true));
    // Refusing the damaged file is an accepted outcome. If a reader is returned, a read running
    // 1000 samples past its stated length must return and leave finite values throughout.
    if (corrupt != nullptr)
    {
        juce::AudioBuffer<float> all(2, (int) corrupt->lengthInSamples + 1000);
        corrupt->read(&all, 0, all.getNumSamples(), 0, true, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < all.getNumSamples(); ++i)
                ASSERT_TRUE(std::isfinite(all.getSample(c, i)));
    }
}
} // namespace
} // namespace qorv
