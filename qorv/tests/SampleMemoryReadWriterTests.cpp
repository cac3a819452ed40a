#include "qorv/readers/SampleMemoryReadWriter.h"
#include "qorv/readers/SharedSampleMemoryWritingThread.h"
#include "qorv/tests/QorvTestSupport.h"

namespace qorv
{
namespace
{
struct Outcome
{
    std::atomic<int> calls { 0 };
    juce::String message;
    juce::int64 lengthSeenByConsumer = -1;
    juce::File file;
};

void onDone(void* userData, SampleMemoryReadWriter*, const juce::String& message)
{
    auto& o = *static_cast<Outcome*>(userData);
    o.message = message;
    // The consumer opens the file at once: it must already be complete.
    if (o.file.existsAsFile())
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> r(wav.createReaderFor(o.file.createInputStream().release(), true));
        o.lengthSeenByConsumer = r != nullptr ? r->lengthInSamples : -2;
    }
    ++o.calls;
}

/** A file stream whose writes fail after limit bytes. */
struct FailingFileStream : juce::FileOutputStream
{
    FailingFileStream(const juce::File& f, size_t limitBytes) : juce::FileOutputStream(f), limit(limitBytes) {}
    bool write(const void* data, size_t n) override
    {
        if (written + n > limit)
            return false;
        written += n;
        return juce::FileOutputStream::write(data, n);
    }
    size_t limit, written = 0;
};

std::unique_ptr<SampleMemoryReadWriterFromReader> makeMemory(juce::int64 length, double sourceRate, double targetRate)
{
    return std::make_unique<SampleMemoryReadWriterFromReader>(new test::RampReader(2, length, sourceRate), 0, length, 0,
                                                              targetRate);
}

TEST(SampleMemoryReadWriter, SectionsBeyond32BitsGiveAnEmptyReader)
{
    SampleMemoryReadWriterFromReader huge(new test::RampReader(2, 1000), 0, (juce::int64) 1 << 32, 0, 48000.0);
    EXPECT_EQ(huge.lengthInSamples, 0);
    EXPECT_EQ(huge.numChannels, 0u);
    SampleMemoryReadWriterFromReader wrapped(new test::RampReader(2, 1000), ((juce::int64) 1 << 32) + 10, 100, 0, 44100.0);
    EXPECT_EQ(wrapped.lengthInSamples, 0);
}

TEST(SampleMemoryReadWriter, ConvertsToTheTargetRateAndServesReadsWhileLoading)
{
    auto memory = makeMemory(441000, 44100.0, 48000.0);
    EXPECT_EQ(memory->lengthInSamples, 480000);
    EXPECT_EQ(memory->sampleRate, 48000.0);
    EXPECT_EQ(memory->bitsPerSample, 32u);
    EXPECT_TRUE(memory->usesFloatingPointData);
    EXPECT_EQ(memory->getAvailableRange(), juce::Range<juce::int64>(0, 480000));
    EXPECT_EQ(memory->getCache(), 480000);

    juce::AudioBuffer<float> early(2, 1000);
    EXPECT_TRUE(memory->read(&early, 0, 1000, 0, true, true));

    ASSERT_TRUE(test::pumpUntil([&] { return ! memory->hasSource(); }, 20000));
    bool complete = false;
    EXPECT_EQ(memory->getLoadingState(complete).getEnd(), 1.0);
    EXPECT_TRUE(complete);

    juce::AudioBuffer<float> late(2, 1000);
    EXPECT_TRUE(memory->read(&late, 0, 1000, 0, true, true));
    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR(late.getSample(0, i), early.getSample(0, i), 2.0 / 32768) << i;

    juce::AudioBuffer<float> front(2, 300);
    EXPECT_TRUE(memory->read(&front, 0, 300, -100, true, true));
    EXPECT_EQ(front.getSample(0, 50), 0.0f);
    EXPECT_EQ(front.getSample(0, 150), late.getSample(0, 50));

    juce::AudioBuffer<float> past(2, 10);
    EXPECT_FALSE(memory->readSamples(reinterpret_cast<int* const*>(past.getArrayOfWritePointers()), 2, 0, 480000, 10));
}

TEST(SampleMemoryReadWriter, FormatComesFromAnExplicitValueOrANamedFormat)
{
    SampleMemoryReadWriter::FileFormat f;
    const std::pair<const char*, SampleMemoryReadWriter::FileFormat> named[] = {
        { "wav", SampleMemoryReadWriter::FileFormat::wav },   { "output.WAV", SampleMemoryReadWriter::FileFormat::wav },
        { "take.aiff", SampleMemoryReadWriter::FileFormat::aiff }, { "x.ogg", SampleMemoryReadWriter::FileFormat::oggVorbis },
        { "FLAC", SampleMemoryReadWriter::FileFormat::flac }
    };
    for (auto [name, format] : named)
    {
        ASSERT_TRUE(SampleMemoryReadWriter::formatFromName(name, f)) << name;
        EXPECT_EQ(f, format) << name;
    }
    EXPECT_FALSE(SampleMemoryReadWriter::formatFromName("mp3", f));

    auto memory = makeMemory(1000, 48000.0, 48000.0);
    juce::MemoryOutputStream stream;
    EXPECT_FALSE(memory->startWriting(&stream, "", 2, 16, onDone, 48000.0, nullptr));
    EXPECT_FALSE(memory->startWriting(&stream, "mp3", 2, 16, onDone, 48000.0, nullptr));
}

TEST(SampleMemoryReadWriter, WritesACompleteFileBeforeReportingAndTheWriterLeavesWhenIdle)
{
    juce::TemporaryFile temp(".wav");
    const auto file = temp.getFile();
    Outcome outcome;
    outcome.file = file;
    auto memory = makeMemory(200000, 44100.0, 48000.0);
    const auto m = memory->lengthInSamples;
    auto* stream = new juce::FileOutputStream(file);
    ASSERT_TRUE(stream->openedOk());
    ASSERT_TRUE(memory->startWriting(stream, SampleMemoryReadWriter::FileFormat::wav, 2, 16, onDone, 48000.0, &outcome));
    ASSERT_TRUE(test::pumpUntil([&] { return outcome.calls == 1; }, 20000));
    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(outcome.lengthSeenByConsumer, m);
    EXPECT_EQ(memory->getSamplesWritten(), m);

    juce::String info;
    ASSERT_TRUE(test::runCommand({ "soxi", file.getFullPathName() }, &info));
    EXPECT_TRUE(info.contains("Channels       : 2")) << info;
    EXPECT_TRUE(info.contains("Sample Rate    : 48000")) << info;
    EXPECT_TRUE(info.contains("Precision      : 16-bit")) << info;
    juce::String samples;
    ASSERT_TRUE(test::runCommand({ "soxi", "-s", file.getFullPathName() }, &samples));
    EXPECT_EQ(samples.trim().getLargeIntValue(), m);

    memory.reset();
    EXPECT_EQ(test::countThreadsNamed(SharedSampleMemoryWritingThread::threadName), 1);
    ASSERT_TRUE(test::pumpUntil([] { return test::countThreadsNamed(SharedSampleMemoryWritingThread::threadName) == 0; }, 8000));
}

TEST(SampleMemoryReadWriter, AFailedWriteRemovesThePartialFileAndReportsTheError)
{
    juce::TemporaryFile temp(".wav");
    const auto file = temp.getFile();
    Outcome outcome;
    auto memory = makeMemory(200000, 48000.0, 48000.0);
    auto* stream = new FailingFileStream(file, 300000);
    ASSERT_TRUE(stream->openedOk());
    ASSERT_TRUE(memory->startWriting(stream, "wav", 2, 16, onDone, 48000.0, &outcome));
    ASSERT_TRUE(test::pumpUntil([&] { return outcome.calls == 1; }, 20000));
    EXPECT_EQ(outcome.message, "Error while writing.");
    EXPECT_FALSE(file.existsAsFile());
}
} // namespace
} // namespace qorv
