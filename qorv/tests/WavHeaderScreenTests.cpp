/*
 * Builds WAV files in memory and checks that the header screen refuses malformed ones, still opens
 * ordinary ones and leaves a refused stream at its start. The builders nest: fmt() and chunk()
 * make single chunks, riff() wraps them with the file header, wavOf() gives the usual format and
 * data pair, and with() changes fields of a valid default format. The last test takes a real file
 * written by JUCE through both the stream reader and the memory-mapped one.
 */
#include "qorv/readers/WavHeaderScreen.h"
#include "qorv/tests/QorvTestSupport.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qorv
{
namespace
{
using Bytes = std::vector<uint8_t>;

// Writes the low byte first, as RIFF needs: 0xfffe becomes fe ff. Bits above the sixteenth are
// dropped.
void put16(Bytes& b, uint32_t v)
{
    b.push_back((uint8_t) v);
    b.push_back((uint8_t) (v >> 8));
}
void put32(Bytes& b, uint32_t v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}
void putId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

// A negative declaredSize means the body's true size, and only then does an odd body get its pad
// byte, which the size does not count: 5 bytes of body give 14 bytes with a size field of 5. With
// an explicit size the body is written as it is, so header and contents can disagree. The
// parameter has 64 bits so that 0xffffffff can be declared without being taken for -1.
Bytes chunk(const char* id, const Bytes& body, juce::int64 declaredSize = -1)
{
    Bytes b;
    putId(b, id);
    put32(b, declaredSize >= 0 ? (uint32_t) declaredSize : (uint32_t) body.size());
    b.insert(b.end(), body.begin(), body.end());
    if ((body.size() & 1) != 0 && declaredSize < 0)
        b.push_back(0);
    return b;
}

// The defaults describe valid 16-bit stereo PCM, so a test states only what it changes. The mask
// is written only when extensible is set, and tag only when it is not.
struct Format
{
    uint32_t tag = 1, channels = 2, rate = 44100, bits = 16;
    bool extensible = false;
    uint32_t mask = 0x3;
};

Bytes fmt(const Format& f)
{
    Bytes b;
    put16(b, f.extensible ? 0xfffe : f.tag);
    put16(b, f.channels);
    put32(b, f.rate);
    // Bytes per second, then bytes per frame: 176400 and 4 with the defaults. The unsigned product
    // wraps for the huge-rate case, which does no harm as that header is meant to be refused.
    put32(b, f.rate * f.channels * f.bits / 8);
    put16(b, f.channels * f.bits / 8);
    put16(b, f.bits);
    if (f.extensible)
    {
        // Counts the extension bytes that follow: 2 for the valid bits, 4 for the mask and 16 for
        // the sub-format, which makes a body of 40 bytes.
        put16(b, 22);
        put16(b, f.bits);
        put32(b, f.mask);
        const uint8_t pcm[16] = { 0x01, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
        b.insert(b.end(), pcm, pcm + 16);
    }
    return chunk("fmt ", b);
}

// The size field leaves out its own 8 bytes of id and size. For wavOf({}) it is 4 + 24 + 408 = 436
// in a stream of 444 bytes. An explicit declaredSize replaces it, as in chunk().
Bytes riff(const std::vector<Bytes>& chunks, const char* id = "RIFF", juce::int64 declaredSize = -1)
{
    Bytes body;
    putId(body, "WAVE");
    for (auto& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes b;
    putId(b, id);
    put32(b, declaredSize >= 0 ? (uint32_t) declaredSize : (uint32_t) body.size());
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes samples(int bytes) { return Bytes((size_t) bytes, 0x11); }

Bytes wavOf(const Format& f, int dataBytes = 400) { return riff({ fmt(f), chunk("data", samples(dataBytes)) }); }

Format with(std::function<void(Format&)> change)
{
    Format f;
    change(f);
    return f;
}

TEST(WavHeaderScreen, RefusesHostileHeadersBeforeJuceSeesThem)
{
    auto truncated = wavOf({});
    // Leaves 40 of 444 bytes: 12 of file header, 24 of format chunk, and the id "data" with no
    // size after it.
    truncated.resize(truncated.size() - 400 - 4); // ends inside the data chunk's header

    // Holds 64-bit sizes as pairs of 32-bit words, low word first: the RIFF size, the data size
    // and the sample count, then the table length. The data size here reads as -256 when signed.
    // The 32-bit fields of an RF64 file hold 0xffffffff to refer to this chunk.
    Bytes ds64;
    put32(ds64, 100);
    put32(ds64, 0);
    put32(ds64, 0xffffff00); // data size: negative as 64 bits
    put32(ds64, 0xffffffff);
    put32(ds64, 0);
    put32(ds64, 0);
    put32(ds64, 0);

    Bytes shortLabel;
    putId(shortLabel, "adtl");
    // A label begins with a 4-byte cue id, so a body of 2 bytes cannot hold even that. The sizes
    // of the label and of the list around it are correct, which leaves the short body as the only
    // reason to refuse.
    auto label = chunk("labl", Bytes(2, 0x41));
    shortLabel.insert(shortLabel.end(), label.begin(), label.end());

    // The declared size of the LIST chunk runs far past the stream and is refused, while the next
    // test expects a data chunk with the same fault to open.
    const std::pair<const char*, Bytes> table[] = {
        { "mask bit 31", wavOf(with([](Format& f) {
              f.extensible = true;
              f.mask = 0x80000003;
          })) },
        { "mask bit past the speakers", wavOf(with([](Format& f) {
              f.extensible = true;
              f.mask = 0x40003;
          })) },
        { "more mask bits than channels", wavOf(with([](Format& f) {
              f.extensible = true;
              f.mask = 0x7;
          })) },
        { "many discrete channels", wavOf(with([](Format& f) {
                                              // At one byte per sample the 600 data bytes are two
                                              // whole frames, so the data length is not at fault.
                                              // The mask names 2 speakers and leaves 298 channels
                                              // without one; the next test accepts 2 such channels
                                              // out of 4.
                                              f.extensible = true;
                                              f.channels = 300;
                                              f.mask = 0x3;
                                              f.bits = 8;
                                          }),
                                          600) },
        { "truncated chunk", truncated },
        { "metadata chunk past the end",
          riff({ fmt({}), chunk("data", samples(100)), chunk("LIST", samples(8), 1 << 30) }) },
        { "zero channels", wavOf(with([](Format& f) { f.channels = 0; })) },
        { "huge rate", wavOf(with([](Format& f) { f.rate = 0xffffffffu; })) },
        { "zero rate", wavOf(with([](Format& f) { f.rate = 0; })) },
        { "12-bit samples", wavOf(with([](Format& f) { f.bits = 12; })) },
        { "16-bit float", wavOf(with([](Format& f) { f.tag = 3; })) },
        { "Ogg Vorbis inside", wavOf(with([](Format& f) { f.tag = 0x674f; })) },
        { "short format chunk", riff({ chunk("fmt ", samples(10)), chunk("data", samples(100)) }) },
        { "no format chunk", riff({ chunk("data", samples(100)) }) },
        { "short cue label", riff({ fmt({}), chunk("LIST", shortLabel), chunk("data", samples(100)) }) },
        { "RF64 with a negative data size",
          riff({ chunk("ds64", ds64), fmt({}), chunk("data", samples(100), 0xffffffff) }, "RF64", 0xffffffff) },
        { "not RIFF", Bytes { 'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E' } },
        { "empty", Bytes {} },
    };
    for (const auto& [name, bytes] : table)
    {
        juce::MemoryInputStream in(bytes.data(), bytes.size(), false);
        EXPECT_TRUE(WavHeaderScreen::check(in).failed()) << name;
        ScreenedWavAudioFormat format;
        EXPECT_EQ(format.createReaderFor(&in, false), nullptr) << name;
        // check() and createReaderFor() have both read this stream by now, and it must be back at
        // its start for whoever tries it next.
        EXPECT_EQ(in.getPosition(), 0) << name;
        // Owned streams are deleted on refusal (the leak checks would see them otherwise).
        EXPECT_EQ(WavHeaderScreen::createReaderFor(new juce::MemoryInputStream(bytes.data(), bytes.size(), true), true),
                  nullptr)
            << name;
    }
}

TEST(WavHeaderScreen, OrdinaryHeadersStillOpen)
{
    auto unpadded = riff({ fmt({}), chunk("data", samples(400)) });
    auto tail = chunk("note", Bytes(5, 0x42));
    tail.pop_back(); // odd last chunk without its pad byte
    unpadded.insert(unpadded.end(), tail.begin(), tail.end());
    // The tail was appended after riff() had written its size, so the field at byte 4 is set
    // again: 444 + 13 bytes give 457, less 8 is 449. memcpy uses the machine's byte order, which
    // is the file's on a little-endian machine.
    const auto size = (uint32_t) unpadded.size() - 8;
    std::memcpy(unpadded.data() + 4, &size, 4);

    const std::pair<const char*, Bytes> table[] = {
        { "16-bit PCM", wavOf({}) },
        { "extensible mono with a centre mask", wavOf(with([](Format& f) {
              f.extensible = true;
              f.channels = 1;
              f.mask = 0x4;
          })) },
        { "extensible with fewer mask bits than channels", wavOf(with([](Format& f) {
                                                                     f.extensible = true;
                                                                     f.channels = 4;
                                                                     f.mask = 0x3;
                                                                 }),
                                                                 800) },
        { "RIFF size past the end", riff({ fmt({}), chunk("data", samples(400)) }, "RIFF", 100000) },
        { "unpadded odd last chunk", unpadded },
    };
    for (const auto& [name, bytes] : table)
    {
        juce::MemoryInputStream in(bytes.data(), bytes.size(), false);
        EXPECT_TRUE(WavHeaderScreen::check(in).wasOk()) << name << ": " << WavHeaderScreen::check(in).getErrorMessage();
        std::unique_ptr<juce::AudioFormatReader> reader(
            WavHeaderScreen::createReaderFor(new juce::MemoryInputStream(bytes.data(), bytes.size(), true), true));
        ASSERT_NE(reader, nullptr) << name;
        EXPECT_GT(reader->lengthInSamples, 0) << name;
    }

    // A data chunk claiming more than the stream holds is a file cut short: its present frames read.
    const auto cut = riff({ fmt({}), chunk("data", samples(100), 100000) });
    std::unique_ptr<juce::AudioFormatReader> reader(
        WavHeaderScreen::createReaderFor(new juce::MemoryInputStream(cut.data(), cut.size(), true), true));
    ASSERT_NE(reader, nullptr);
    // Counted from the bytes present, at 4 bytes per frame: 100 / 4 = 25, not the 25000 frames
    // that the declared 100000 bytes would make.
    EXPECT_EQ(reader->lengthInSamples, 25);
}

TEST(WavHeaderScreen, A24BitExtensibleFileOpensAndReads)
{
    juce::TemporaryFile temp(".wav");
    const auto file = temp.getFile();
    const int n = 5000;
    auto value = [](int c, int i) { return (float) std::sin(0.01 * i + c) * 0.5f; };
    ASSERT_TRUE(test::writeWav(file, 3, 96000.0, n, value, 24)); // JUCE writes stereo as plain PCM
    juce::MemoryBlock data;
    ASSERT_TRUE(file.loadFileAsData(data));
    const auto* begin = (const uint8_t*) data.getData();
    const char id[] = "fmt "; // JUCE puts a JUNK chunk first
    const auto* at = std::search(begin, begin + data.getSize(), id, id + 4);
    // A search without a match returns the end, so this also fails when there is no format chunk.
    // The tag lies behind the 4-byte id and the 4-byte size, at offsets 8 and 9.
    ASSERT_LT(at + 10, begin + data.getSize());
    const auto* tag = at + 8;
    // Makes sure that the file really is extensible; with a plain PCM header the rest could pass
    // without testing what the name promises.
    ASSERT_EQ(tag[0] | (tag[1] << 8), 0xfffe);

    ScreenedWavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(file.createInputStream().release(), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->bitsPerSample, 24u);
    EXPECT_EQ(reader->numChannels, 3u);
    EXPECT_EQ(reader->sampleRate, 96000.0);
    ASSERT_EQ(reader->lengthInSamples, n);
    juce::AudioBuffer<float> out(3, n);
    ASSERT_TRUE(reader->read(&out, 0, n, 0, true, true));
    // Compares every 97th frame of the last channel, where a wrong frame width or channel order
    // would show. One step of 24-bit audio is about 1.2e-7, so rounding stays within the
    // tolerance.
    for (int i = 0; i < n; i += 97)
        ASSERT_NEAR(out.getSample(2, i), value(2, i), 1e-6) << i;

    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped(format.createMemoryMappedReader(file));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped->lengthInSamples, n);
    EXPECT_EQ(reader->getChannelLayout(), juce::AudioChannelSet::createLCR());
}
} // namespace
} // namespace qorv
