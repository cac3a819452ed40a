/*
 * Checks that a WAV or AIFF recording whose header disagrees with the sound in the file gets a
 * header for the whole frames it holds, and that other files stay as they were. The helper
 * record() writes a ramp and copies the file before the writer ends, which gives a finished file
 * and a cut one from the same samples. The tests run completeCutOffRecording on the damaged file
 * and compare its length, its decoded sound and, for a cut file, its bytes with the finished one.
 * A completed file is passed a second time, and that call has to return false and change nothing.
 */
#include "media/recorder/CutOffRecording.h"
#include "media/tests/TranscodeTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace rec
{
namespace
{
constexpr double rate = 48000.0;
// 4800 frames at 48000 per second last 100 ms, the 100.0 expected below; half of them give the
// 50.0 of the shortened file.
constexpr int frames = 4800;

// The size is passed along with the data, so zero bytes inside a header stay in the string. A file
// without content gives an empty string.
std::string bytesOf(const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData(data);
    return data.isEmpty() ? std::string() : std::string(static_cast<const char*>(data.getData()), data.getSize());
}

/** A stereo 16-bit recording of frames frames of a ramp, written by the format's writer into
    finished; cut holds what the file held before the writer ended (what a kill leaves). */
void record(juce::AudioFormat& format, const juce::File& finished, const juce::File& cut)
{
    // A FileOutputStream on an existing file starts at its end, so a file left by the previous
    // round would be written on instead of replaced.
    finished.deleteFile();
    auto* stream = new juce::FileOutputStream(finished);
    ASSERT_TRUE(stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(stream, rate, 2, 16, {}, 0));
    ASSERT_NE(writer, nullptr);
    juce::AudioBuffer<float> ramp(2, frames);
    for (int i = 0; i < frames; ++i)
    {
        // The ramp runs from -100/128 to 99/128 and repeats after 200 frames. The second channel
        // is the first with its sign turned, so the two differ wherever the value is not 0.
        ramp.setSample(0, i, (float) ((i % 200) - 100) / 128.0f);
        ramp.setSample(1, i, (float) (100 - (i % 200)) / 128.0f);
    }
    ASSERT_TRUE(writer->writeFromAudioSampleBuffer(ramp, 0, frames));
    // The stream is flushed, not the writer: the samples handed to it reach the disk while the
    // header keeps its early state, and the copy is taken at that moment.
    stream->flush();
    ASSERT_TRUE(finished.copyFileTo(cut));
    // Ending the writer completes the header and closes the stream it owns, so finished is whole
    // when this returns.
    writer.reset();
}

// A file that no basic format can read comes back as two channels of zero samples.
juce::AudioBuffer<float> readAll(const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    juce::AudioBuffer<float> read(2, reader != nullptr ? (int) reader->lengthInSamples : 0);
    if (reader != nullptr)
        reader->read(&read, 0, read.getNumSamples(), 0, true, true);
    return read;
}

// Compares for exact equality, which is fair because both sides are decoded from 16-bit samples in
// the same way. Length and channel count come first, so the loops stay within both buffers.
bool sameSound(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample(c, i) != b.getSample(c, i))
                return false;
    return true;
}

TEST(CutOffRecording, AWavOrAiffCutOffBeforeItsEndGetsTheLengthOfTheWholeFramesItHolds)
{
    const auto folder = media::test::freshFolder("cut-off-recordings");
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    // Both formats run with 0 and with 3 stray bytes. The file names repeat within a format, which
    // works because record() replaces both files.
    for (auto* format : std::initializer_list<juce::AudioFormat*> { &wav, &aiff })
        for (const int strayBytes : { 0, 3 })
        {
            SCOPED_TRACE(format->getFormatName() + " with " + juce::String(strayBytes) + " bytes of a frame");
            const auto extension = format->getFileExtensions()[0];
            const auto finished = folder.getChildFile("finished" + extension);
            const auto cut = folder.getChildFile("cut" + extension);
            record(*format, finished, cut);
            if (strayBytes > 0)
            {
                // The kill came in the middle of a frame.
                juce::FileOutputStream out(cut);
                // The new stream appends to the file. A frame is 2 channels of 2 bytes, so 3 bytes
                // fall one short of a frame. The stream closes at the end of this block, before
                // cut is read.
                ASSERT_TRUE(out.writeRepeatedByte(0x55, (size_t) strayBytes));
            }
            EXPECT_EQ(readRecordingMilliseconds(cut), 0.0) << "the header tells no length yet";
            EXPECT_EQ(readRecordingMilliseconds(finished), 100.0);

            ASSERT_TRUE(completeCutOffRecording(cut));
            EXPECT_EQ(readRecordingMilliseconds(cut), 100.0);
            EXPECT_TRUE(sameSound(readAll(cut), readAll(finished)));
            // The header the writer would have written at its end, the frame begun left after it.
            const auto mended = bytesOf(cut);
            const auto whole = bytesOf(finished);
            // With 3 stray bytes the mended file is 3 bytes longer than the finished one: they are
            // neither dropped nor counted as sound.
            ASSERT_EQ(mended.size(), whole.size() + (size_t) strayBytes);
            EXPECT_EQ(mended.substr(0, whole.size()), whole);
            // Once whole, there is nothing more to do.
            EXPECT_FALSE(completeCutOffRecording(cut));
            EXPECT_EQ(bytesOf(cut), mended);
        }
}

TEST(CutOffRecording, AWavOrAiffWhoseHeaderCountsFramesTheFileLacksGetsTheLengthOfThoseItHolds)
{
    // A writer that ended on a full disk: its header counts every frame it was given, the file
    // holds those that reached the disk.
    const auto folder = media::test::freshFolder("over-counted-recordings");
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    for (auto* format : std::initializer_list<juce::AudioFormat*> { &wav, &aiff })
    {
        SCOPED_TRACE(format->getFormatName());
        const auto extension = format->getFileExtensions()[0];
        const auto finished = folder.getChildFile("finished" + extension);
        const auto short_ = folder.getChildFile("short" + extension);
        // Only finished matters in this test; the cut copy is made because record() needs a place
        // for it.
        record(*format, finished, folder.getChildFile("cut" + extension));
        const auto whole = bytesOf(finished);
        const size_t lostFrames = frames / 2;
        // 2400 lost frames of 4 bytes take 9600 bytes off the end of the file, where the samples
        // lie. The header at the front is kept and still counts 4800 frames.
        ASSERT_TRUE(short_.replaceWithData(whole.data(), whole.size() - lostFrames * 4));
        ASSERT_EQ(readRecordingMilliseconds(short_), 100.0) << "the header tells every frame";

        ASSERT_TRUE(completeCutOffRecording(short_));
        EXPECT_EQ(readRecordingMilliseconds(short_), 50.0);
        auto firstHalf = readAll(finished);
        // The last argument keeps the existing content, so shrinking leaves the first 2400 frames
        // to compare with.
        firstHalf.setSize(2, frames / 2, true);
        EXPECT_TRUE(sameSound(readAll(short_), firstHalf));
        EXPECT_FALSE(completeCutOffRecording(short_));
    }
}

TEST(CutOffRecording, FilesItCannotMendAreLeftAsTheyWere)
{
    const auto folder = media::test::freshFolder("unmended-recordings");
    juce::FlacAudioFormat flac;
    record(flac, folder.getChildFile("finished.flac"), folder.getChildFile("cut.flac"));
    juce::MemoryBlock noise(8192);
    // The fixed seed gives the same noise in each run.
    juce::Random(7).fillBitsRandomly(noise.getData(), noise.getSize());
    ASSERT_TRUE(folder.getChildFile("noise.wav").replaceWithData(noise.getData(), noise.getSize()));
    // A header whose chunk runs past the end of the file before the sound chunk comes.
    const char broken[] = "RIFF\x24\0\0\0WAVEfmt \xff\xff\0\0";
    // The chunk claims 65535 bytes (ff ff 00 00, lowest byte first) in a file of 20. sizeof counts
    // the zeros inside the literal, and the 1 taken off is its closing zero.
    ASSERT_TRUE(folder.getChildFile("broken.wav").replaceWithData(broken, sizeof(broken) - 1));
    ASSERT_TRUE(folder.getChildFile("empty.aiff").create().wasOk());

    for (const auto* name : { "cut.flac", "noise.wav", "broken.wav", "empty.aiff" })
    {
        SCOPED_TRACE(name);
        const auto file = folder.getChildFile(name);
        const auto before = bytesOf(file);
        EXPECT_FALSE(completeCutOffRecording(file));
        EXPECT_EQ(bytesOf(file), before);
    }
    // -1.0 is the answer for a file without a readable header, distinct from the 0.0 that a cut
    // recording gives for a header with no length yet.
    EXPECT_EQ(readRecordingMilliseconds(folder.getChildFile("noise.wav")), -1.0);
    EXPECT_EQ(readRecordingMilliseconds(folder.getChildFile("empty.aiff")), -1.0);
}
} // namespace
} // namespace rec
