/*
 * Exercises an in-memory copy of a section of a reader, from construction through loading to
 * writing it out as a file. Reads have to give matching samples whether they come from the source,
 * from loaded memory or from both, with rate conversion and pitch shift applied. Some tests load
 * in the background and pump until the source is gone, others call the chunk loader themselves to
 * see each step. The writing tests hand over a stream and wait for a callback, which inspects the
 * result before it raises its counter.
 */
#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "qorv/readers/SampleMemoryReadWriter.h"
#include "qorv/readers/SharedSampleMemoryWritingThread.h"
#include "qorv/readers/WavHeaderScreen.h"
#include "qorv/sources/MediaFormatTrasher.h"
#include "qorv/sources/PositionableResamplingAudioSource.h"
#include "qorv/tests/QorvTestSupport.h"

namespace qorv
{
namespace
{
// The counter is the only atomic member. The callback fills in the other results before raising
// it, so they may be read once the expected count has been seen.
struct Outcome
{
    std::atomic<int> calls { 0 };
    juce::String message;
    // Stays at -1 if the callback found no file and becomes -2 if the file was there but no reader
    // could be made for it.
    juce::int64 lengthSeenByConsumer = -1;
    juce::File file;
};

void onReadWriterDone(void* userData, SampleMemoryReadWriter*, const juce::String& message)
{
    auto& o = *static_cast<Outcome*>(userData);
    o.message = message;
    // The consumer opens the file at once: it must already be complete.
    if (o.file.existsAsFile())
    {
        ScreenedWavAudioFormat wav;
        // The reader takes over the stream, and the last argument has it deleted if opening fails.
        std::unique_ptr<juce::AudioFormatReader> r(wav.createReaderFor(o.file.createInputStream().release(), true));
        o.lengthSeenByConsumer = r != nullptr ? r->lengthInSamples : -2;
    }
    // Has to stay the last step: the waiting test reads the other members as soon as the count
    // changes.
    ++o.calls;
}

// Takes the whole reader from sample 0 with a pitch shift of 0, so only the rate conversion
// changes the samples.
std::unique_ptr<SampleMemoryReadWriterFromReader> makeMemory(juce::int64 length, double sourceRate, double targetRate)
{
    return std::make_unique<SampleMemoryReadWriterFromReader>(new test::RampReader(2, length, sourceRate), 0, length, 0,
                                                              targetRate);
}

TEST(SampleMemoryReadWriter, SectionsBeyond32BitsGiveAnEmptyReader)
{
    // Cut to 32 bits, this length would become 0, and the start below would become 10, which looks
    // like a valid section of the 1000 samples. Both have to be rejected, not wrapped.
    SampleMemoryReadWriterFromReader huge(new test::RampReader(2, 1000), 0, (juce::int64) 1 << 32, 0, 48000.0);
    EXPECT_EQ(huge.lengthInSamples, 0);
    EXPECT_EQ(huge.numChannels, 0u);
    SampleMemoryReadWriterFromReader wrapped(new test::RampReader(2, 1000), ((juce::int64) 1 << 32) + 10, 100, 0,
                                             44100.0);
    EXPECT_EQ(wrapped.lengthInSamples, 0);
}

TEST(SampleMemoryReadWriter, ConvertsToTheTargetRateAndServesReadsWhileLoading)
{
    auto memory = makeMemory(441000, 44100.0, 48000.0);
    // 441000 * 48000 / 44100 = 480000: length and rate describe the converted audio from the
    // moment of construction.
    EXPECT_EQ(memory->lengthInSamples, 480000);
    EXPECT_EQ(memory->sampleRate, 48000.0);
    EXPECT_EQ(memory->bitsPerSample, 32u);
    EXPECT_TRUE(memory->usesFloatingPointData);
    EXPECT_EQ(memory->getAvailableRange(), juce::Range<juce::int64>(0, 480000));
    EXPECT_EQ(memory->getCache(), 480000);

    juce::AudioBuffer<float> early(2, 1000);
    // Loading may have got anywhere by now, so this read has to succeed whether or not its samples
    // are in memory yet.
    EXPECT_TRUE(memory->read(&early, 0, 1000, 0, true, true));

    // The source is let go once loading has finished, so its absence marks the point from which
    // reads depend on memory alone.
    ASSERT_TRUE(test::pumpUntil([&] { return !memory->hasSource(); }, 20000));
    bool complete = false;
    EXPECT_EQ(memory->getLoadingState(complete).getEnd(), 1.0);
    EXPECT_TRUE(complete);

    juce::AudioBuffer<float> late(2, 1000);
    EXPECT_TRUE(memory->read(&late, 0, 1000, 0, true, true));
    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR(late.getSample(0, i), early.getSample(0, i), 2.0 / 32768) << i;

    juce::AudioBuffer<float> front(2, 300);
    // Starting at -100 puts 100 zeros in front, so output index 150 holds memory sample 150 - 100
    // = 50.
    EXPECT_TRUE(memory->read(&front, 0, 300, -100, true, true));
    EXPECT_EQ(front.getSample(0, 50), 0.0f);
    EXPECT_EQ(front.getSample(0, 150), late.getSample(0, 50));

    juce::AudioBuffer<float> past(2, 10);
    // 480000 is the first index past the end. The float buffers are passed as int pointers because
    // that is the signature JUCE readers use for both sample types.
    EXPECT_FALSE(memory->readSamples(reinterpret_cast<int* const*>(past.getArrayOfWritePointers()), 2, 0, 480000, 10));
}

// Walks over the size of the first buffer, so the second must have at least as many channels and
// samples.
float maxDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float d = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            d = juce::jmax(d, std::abs(a.getSample(c, i) - b.getSample(c, i)));
    return d;
}

TEST(SampleMemoryReadWriter, LoadsIn65536SampleStepsAndReadsAcrossTheLoadedEdge)
{
    std::atomic<bool> sourceDeleted { false };
    auto* source = new test::RampReader(2, 441000, 44100.0);
    source->deletedFlag = &sourceDeleted;
    // With loading left to the owner, nothing is loaded until loadNextChunk is called, which makes
    // each step observable.
    SampleMemoryReadWriterFromReader memory(source, 0, 441000, 0, 48000.0,
                                            SampleMemoryReadWriterFromReader::Loading::byOwner);
    ASSERT_EQ(memory.lengthInSamples, 480000);

    // Nothing loaded yet: served from the source through the rate conversion.
    juce::AudioBuffer<float> direct(2, 4000), straddling(2, 4000), fromMemory(2, 4000);
    // The range 64000 to 67999 is chosen to cross the first step edge at 65536, so the same range
    // can be read before, during and after loading.
    ASSERT_TRUE(memory.read(&direct, 0, 4000, 64000, true, true));

    std::vector<juce::int64> steps;
    // The condition loads a chunk and the body measures it against the count before it. That count
    // is updated only after the body has run.
    for (juce::int64 before = 0; memory.loadNextChunk(); before = memory.getLoadedSamples())
    {
        steps.push_back(memory.getLoadedSamples() - before);
        bool complete = true;
        const auto state = memory.getLoadingState(complete);
        EXPECT_DOUBLE_EQ(state.getEnd(), (double) memory.getLoadedSamples() / 480000.0);
        EXPECT_EQ(complete, memory.getLoadedSamples() == 480000);
        if (steps.size() == 1) // [64000, 65536) from memory, the rest from the source
        {
            ASSERT_TRUE(memory.read(&straddling, 0, 4000, 64000, true, true));
        }
        // Ends the test if the loader never reports that it is done.
        ASSERT_LE(steps.size(), 8u);
    }
    std::vector<juce::int64> expected(7, 65536);
    // Seven full steps hold 458752 samples, which leaves 480000 - 458752 = 21248 for the last.
    expected.push_back(21248);
    EXPECT_EQ(steps, expected);

    ASSERT_TRUE(test::pumpUntil([&] { return !memory.hasSource(); }));
    EXPECT_TRUE(sourceDeleted);
    ASSERT_TRUE(memory.read(&fromMemory, 0, 4000, 64000, true, true));
    // Direct and straddling reads may differ from memory by rounding only: the limit is one and a
    // half steps of a 16-bit sample.
    EXPECT_LT(maxDifference(direct, fromMemory), 1.5f / 32768);
    EXPECT_LT(maxDifference(straddling, fromMemory), 1.5f / 32768);

    // The whole memory is one continuous conversion of the source: no seam at the step edges.
    PositionableResamplingAudioSource reference(
        new juce::AudioFormatReaderSource(new test::RampReader(2, 441000, 44100.0), true), true, 44100.0);
    // The reference has its own reader and converts in blocks of 4096, a different division from
    // the loader's 65536. The last block is cut to 480000 - 117 * 4096 = 768.
    reference.prepareToPlay(4096, 48000.0);
    juce::AudioBuffer<float> expectedAll(2, 480000), all(2, 480000);
    for (int done = 0; done < 480000; done += 4096)
        reference.getNextAudioBlock(juce::AudioSourceChannelInfo(&expectedAll, done, juce::jmin(4096, 480000 - done)));
    ASSERT_TRUE(memory.read(&all, 0, 480000, 0, true, true));
    EXPECT_LT(maxDifference(all, expectedAll), 1.5f / 32768);

    // Past the end, with the source gone: zeros and false.
    juce::AudioBuffer<float> tail(2, 10);
    // Filled with ones, so the zeros checked below must have been written by the failed read.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill(tail.getWritePointer(c), 1.0f, 10);
    EXPECT_FALSE(memory.readSamples(reinterpret_cast<int* const*>(tail.getArrayOfWritePointers()), 2, 0, 480000, 10));
    EXPECT_EQ(tail.getMagnitude(0, 10), 0.0f);
}

/** Sign changes per second of channel 0 over [start, start + n): twice the frequency of a sine. */
double crossingsPerSecond(const juce::AudioBuffer<float>& b, int start, int n, double rate)
{
    int crossings = 0;
    // Zero counts as positive, so a wave that lands exactly on zero is counted once per crossing
    // and not twice.
    for (int i = start + 1; i < start + n; ++i)
        if ((b.getSample(0, i - 1) < 0.0f) != (b.getSample(0, i) < 0.0f))
            ++crossings;
    return crossings * rate / n;
}

TEST(SampleMemoryReadWriter, APitchShiftKeepsTheLengthAndRaisesThePitch)
{
    // A 440 Hz sine at 44100 Hz, read through JUCE's WAV reader from memory.
    juce::MemoryBlock wavData;
    {
        juce::WavAudioFormat wav;
        // The inner scope matters: the WAV header gets its final length when the writer is
        // destroyed, which must happen before the data is read.
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::MemoryOutputStream(wavData, false), 44100.0, 2, 16, {}, 0));
        ASSERT_NE(writer, nullptr);
        juce::AudioBuffer<float> sine(2, 88200);
        for (int i = 0; i < 88200; ++i)
            for (int c = 0; c < 2; ++c)
                sine.setSample(c, i,
                               0.5f * (float) std::sin(2.0 * juce::MathConstants<double>::pi * 440.0 * i / 44100.0));
        ASSERT_TRUE(writer->writeFromAudioSampleBuffer(sine, 0, 88200));
    }
    // The input stream refers to the block without copying it, so wavData has to outlive the
    // reader and the memory that uses it.
    auto* source = WavHeaderScreen::createReaderFor(new juce::MemoryInputStream(wavData, false), true);
    ASSERT_NE(source, nullptr);
    // A shift of 12 semitones is an octave, which takes 440 Hz to 880 Hz, while the length still
    // follows the rates alone: 88200 * 48000 / 44100 = 96000.
    SampleMemoryReadWriterFromReader memory(source, 0, 88200, 12, 48000.0,
                                            SampleMemoryReadWriterFromReader::Loading::byOwner);
    ASSERT_EQ(memory.lengthInSamples, 96000);

    juce::AudioBuffer<float> direct(2, 48000), loaded(2, 96000);
    // Read before any chunk is loaded, so this passes through the direct path with the shift
    // applied.
    ASSERT_TRUE(memory.read(&direct, 0, 48000, 24000, true, true));
    int steps = 0;
    while (memory.loadNextChunk())
        ++steps;
    // With a pitch shift the steps are 1024 samples, and the division rounds up: 93.75 becomes 94.
    EXPECT_EQ(steps, (96000 + 1023) / 1024);
    ASSERT_TRUE(memory.read(&loaded, 0, 96000, 0, true, true));
    // An 880 Hz sine crosses zero 1760 times a second, and the tolerance of 30 crossings allows 15
    // Hz. Both windows leave out the start and the end of their buffers.
    EXPECT_NEAR(crossingsPerSecond(loaded, 24000, 48000, 48000.0), 2 * 880.0, 2 * 15.0);
    EXPECT_NEAR(crossingsPerSecond(direct, 8000, 32000, 48000.0), 2 * 880.0, 2 * 15.0);
}

TEST(SampleMemoryReadWriter, ASharedSourceIsUsedUnderOneMoreUseAndHandedBack)
{
    auto* shared = new ExtendedAudioFormatReader(new test::RampReader(2, 100000, 48000.0), true, true, false);
    auto* registered = shared;
    ASSERT_TRUE(MediaFormatTrasher::getInstance()->registerReader("shared source", registered));
    {
        // Destroyed without loading anything, so the extra use has to be given back by the
        // destructor.
        SampleMemoryReadWriterFromReader early(shared, 0, 100000, 0, 48000.0,
                                               SampleMemoryReadWriterFromReader::Loading::byOwner);
        EXPECT_EQ(shared->getUseCount(), 2);
    }
    EXPECT_EQ(shared->getUseCount(), 1);
    {
        SampleMemoryReadWriterFromReader loaded(shared, 1000, 50000, 0, 48000.0,
                                                SampleMemoryReadWriterFromReader::Loading::byOwner);
        EXPECT_EQ(shared->getUseCount(), 2);
        while (loaded.loadNextChunk()) {}
        ASSERT_TRUE(test::pumpUntil([&] { return !loaded.hasSource(); }));
        // Here the use is given back while the memory still exists, as soon as loading has
        // finished, and the destructor must not give it back a second time.
        EXPECT_EQ(shared->getUseCount(), 1);
        juce::AudioBuffer<float> out(2, 10);
        ASSERT_TRUE(loaded.read(&out, 0, 10, 0, true, true));
        // The section starts at 1000 and the rates are equal, so memory sample 0 is source sample
        // 1000 unchanged.
        EXPECT_NEAR(out.getSample(0, 0), test::RampReader::valueAt(0, 1000), 1.0 / 32768);
    }
    EXPECT_EQ(shared->getUseCount(), 1);
    // Gives back the one remaining use, after which the registration has to be gone as well.
    MediaFormatTrasher::getInstance()->releaseReader(shared);
    EXPECT_FALSE(MediaFormatTrasher::getInstance()->isRegistered("shared source"));
}

TEST(SampleMemoryReadWriter, FormatComesFromAnExplicitValueOrANamedFormat)
{
    SampleMemoryReadWriter::FileFormat f;
    const std::pair<const char*, SampleMemoryReadWriter::FileFormat> named[] = {
        { "wav", SampleMemoryReadWriter::FileFormat::wav },
        { "output.WAV", SampleMemoryReadWriter::FileFormat::wav },
        { "take.aiff", SampleMemoryReadWriter::FileFormat::aiff },
        { "x.ogg", SampleMemoryReadWriter::FileFormat::oggVorbis },
        { "FLAC", SampleMemoryReadWriter::FileFormat::flac }
    };
    // Bare names and file names are both accepted, and upper or lower case makes no difference.
    for (auto [name, format] : named)
    {
        ASSERT_TRUE(SampleMemoryReadWriter::formatFromName(name, f)) << name;
        EXPECT_EQ(f, format) << name;
    }
    EXPECT_FALSE(SampleMemoryReadWriter::formatFromName("mp3", f));

    auto memory = makeMemory(1000, 48000.0, 48000.0);
    juce::MemoryOutputStream stream;
    // A refused call must leave the stream with the caller: this one lives on the stack and may
    // not be deleted.
    EXPECT_FALSE(memory->startWriting(&stream, "", 2, 16, onReadWriterDone, 48000.0, nullptr));
    EXPECT_FALSE(memory->startWriting(&stream, "mp3", 2, 16, onReadWriterDone, 48000.0, nullptr));
}

TEST(SampleMemoryReadWriter, WritesACompleteFileBeforeReportingAndTheWriterLeavesWhenIdle)
{
    juce::TemporaryFile temp(".wav");
    const auto file = temp.getFile();
    Outcome outcome;
    outcome.file = file;
    auto memory = makeMemory(200000, 44100.0, 48000.0);
    // Taken from the memory because 200000 * 48000 / 44100 is about 217687.07, not a whole number.
    const auto m = memory->lengthInSamples;
    auto* stream = new juce::FileOutputStream(file);
    ASSERT_TRUE(stream->openedOk());
    // The outcome travels as the user pointer, so it must stay alive until the callback has run.
    ASSERT_TRUE(memory->startWriting(stream, SampleMemoryReadWriter::FileFormat::wav, 2, 16, onReadWriterDone, 48000.0,
                                     &outcome));
    ASSERT_TRUE(test::pumpUntil([&] { return outcome.calls == 1; }, 20000));
    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(outcome.lengthSeenByConsumer, m);
    EXPECT_EQ(memory->getSamplesWritten(), m);

    juce::String info;
    // A second opinion from the external soxi command, which has to be installed for this test to
    // pass.
    ASSERT_TRUE(test::runCommand({ "soxi", file.getFullPathName() }, &info));
    EXPECT_TRUE(info.contains("Channels       : 2")) << info;
    EXPECT_TRUE(info.contains("Sample Rate    : 48000")) << info;
    EXPECT_TRUE(info.contains("Precision      : 16-bit")) << info;
    juce::String samples;
    ASSERT_TRUE(test::runCommand({ "soxi", "-s", file.getFullPathName() }, &samples));
    EXPECT_EQ(samples.trim().getLargeIntValue(), m);

    memory.reset();
    // The writing thread is still there after its last client has gone, and leaves by itself only
    // later.
    EXPECT_EQ(test::countThreadsNamed(SharedSampleMemoryWritingThread::threadName), 1);
    ASSERT_TRUE(test::pumpUntil(
        [] { return test::countThreadsNamed(SharedSampleMemoryWritingThread::threadName) == 0; }, 8000));
}

TEST(SampleMemoryReadWriter, AFailedWriteRemovesThePartialFileAndReportsTheError)
{
    juce::TemporaryFile temp(".wav");
    const auto file = temp.getFile();
    Outcome outcome;
    auto memory = makeMemory(200000, 48000.0, 48000.0);
    // The samples alone need 200000 * 2 * 2 = 800000 bytes, far beyond the 300000 given to this
    // stream, so the failure comes partway through the file.
    auto* stream = new test::FailingFileStream(file, 300000);
    ASSERT_TRUE(stream->openedOk());
    // The outcome's file is left unset, so the callback opens nothing and only records the
    // message.
    ASSERT_TRUE(memory->startWriting(stream, "wav", 2, 16, onReadWriterDone, 48000.0, &outcome));
    ASSERT_TRUE(test::pumpUntil([&] { return outcome.calls == 1; }, 20000));
    EXPECT_EQ(outcome.message, "Error while writing.");
    EXPECT_FALSE(file.existsAsFile());
}
} // namespace
} // namespace qorv
