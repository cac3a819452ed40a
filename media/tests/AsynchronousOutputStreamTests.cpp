#include "media/recorder/AsynchronousOutputStream.h"
#include "tests/MessageLoop.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace rec
{
namespace
{
/** A memory stream that records which stream each write came from, can be held up and can fail. */
class ProbeOutputStream final : public juce::MemoryOutputStream
{
public:
    ProbeOutputStream(char tagToLog, std::vector<char>* sharedLog, std::mutex* sharedLock)
        : tag(tagToLog), log(sharedLog), logLock(sharedLock)
    {
    }

    bool write(const void* data, size_t n) override
    {
        while (held.load())
            std::this_thread::yield();
        if (log != nullptr)
        {
            const std::lock_guard<std::mutex> l(*logLock);
            log->push_back(tag);
        }
        if (failWrites.load())
            return false;
        return juce::MemoryOutputStream::write(data, n);
    }

    std::atomic<bool> held { false };
    std::atomic<bool> failWrites { false };

private:
    char tag;
    std::vector<char>* log;
    std::mutex* logLock;
};

TEST(AsynchronousOutputStream, QueuesWritesAndSeeksInOrderAndWritesTheRestWhenDestroyed)
{
    ProbeOutputStream target(0, nullptr, nullptr);
    target.held.store(true); // nothing reaches the target until the stream is destroyed
    {
        AsynchronousOutputStream stream(&target, false);
        EXPECT_TRUE(stream.write("abcdef", 6));
        EXPECT_EQ(stream.getPosition(), 6); // before anything reached the target
        EXPECT_TRUE(stream.setPosition(2));
        EXPECT_TRUE(stream.write("XY", 2));
        EXPECT_EQ(stream.getPosition(), 4);
        target.held.store(false);
    }
    EXPECT_EQ(target.toString(), "abXYef");
}

TEST(AsynchronousOutputStream, OneThreadServesTwoStreamsInTurn)
{
    std::vector<char> log;
    std::mutex lock;
    ProbeOutputStream first('a', &log, &lock), second('b', &log, &lock);
    first.held.store(true);
    second.held.store(true);
    {
        AsynchronousOutputStream a(&first, false), b(&second, false);
        for (int i = 0; i < 4; ++i)
        {
            a.write("1", 1);
            b.write("2", 1);
        }
        first.held.store(false);
        second.held.store(false);
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
            const std::lock_guard<std::mutex> l(lock);
            return log.size() == 8;
        }));
    }
    // One request of each stream per pass.
    for (size_t i = 1; i < log.size(); ++i)
        EXPECT_NE(log[i], log[i - 1]) << i;
    EXPECT_EQ(first.toString(), "1111");
    EXPECT_EQ(second.toString(), "2222");
}

TEST(AsynchronousOutputStream, KeepsAFailureAndReportsItOnce)
{
    ProbeOutputStream target(0, nullptr, nullptr);
    target.failWrites.store(true);
    std::atomic<int> reports { 0 };
    {
        AsynchronousOutputStream stream(&target, false, [&] { reports.fetch_add(1); });
        stream.write("abc", 3); // may be written, and fail, before this returns
        stream.flush();
        EXPECT_TRUE(stream.hasFailed());
        EXPECT_FALSE(stream.write("def", 3));
    }
    EXPECT_EQ(reports.load(), 1);
}

/** A disk that fills up: a write reaching past its capacity fails, a rewrite of bytes it holds
    does not (it needs no more room). */
class FillingDiskStream final : public juce::MemoryOutputStream
{
public:
    explicit FillingDiskStream(size_t capacityBytes) : capacity(capacityBytes) {}

    bool write(const void* data, size_t n) override
    {
        if (static_cast<size_t>(getPosition()) + n > capacity)
            return false;
        return juce::MemoryOutputStream::write(data, n);
    }

private:
    size_t capacity;
};

TEST(AsynchronousOutputStream, AWavFilesHeaderIsPatchedAfterTheDiskFilledUp)
{
    // Blocks of 1024 stereo 16-bit frames (4 KB), each a different constant, until the disk is full.
    constexpr int frames = 1024;
    FillingDiskStream disk(64 * 1024 + 100);
    int held = 0;
    {
        auto* stream = new AsynchronousOutputStream(&disk, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream, 48000.0, 2, 16, {}, 0));
        ASSERT_NE(writer, nullptr);
        juce::AudioBuffer<float> block(2, frames);
        for (int b = 0; b < 40; ++b)
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill(block.getWritePointer(c), static_cast<float>(b + 1) / 64.0f, frames);
            if (!writer->writeFromAudioSampleBuffer(block, 0, frames))
                break;
            stream->flush(); // the disk's answer before the next block
            if (!stream->hasFailed())
                held = b + 1;
        }
        EXPECT_TRUE(stream->hasFailed());
    }
    ASSERT_GT(held, 0);
    ASSERT_LT(held, 40);

    // The header names the frames the file holds (and those of the block the disk refused, which
    // had been taken before the failure was known), not none.
    std::unique_ptr<juce::AudioFormatReader> reader(juce::WavAudioFormat().createReaderFor(
        new juce::MemoryInputStream(disk.getData(), disk.getDataSize(), false), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_GE(reader->lengthInSamples, static_cast<juce::int64>(held) * frames);
    EXPECT_LE(reader->lengthInSamples, static_cast<juce::int64>(held + 1) * frames);
    juce::AudioBuffer<float> readBack(2, held * frames);
    ASSERT_TRUE(reader->read(&readBack, 0, held * frames, 0, true, true));
    for (int b = 0; b < held; ++b)
        EXPECT_NEAR(readBack.getSample(1, b * frames + frames / 2), static_cast<float>(b + 1) / 64.0f, 1.0e-4f) << b;
}

TEST(AsynchronousOutputStream, AFullQueueMakesTheProducerWaitForTheDisk)
{
    ProbeOutputStream target(0, nullptr, nullptr);
    target.held.store(true);
    AsynchronousOutputStream stream(&target, false);
    const std::vector<char> chunk(AsynchronousOutputStream::maxQueuedBytes / 4, 'x');
    std::atomic<int> written { 0 };
    std::thread producer([&] {
        for (int i = 0; i < 6; ++i)
        {
            stream.write(chunk.data(), chunk.size());
            written.fetch_add(1);
        }
    });
    tarvelion::test::ThreadJoiner joinProducer(producer, [&] { target.held.store(false); });
    // Four 4 MiB copies: seconds under ThreadSanitizer on a busy machine.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return written.load() == 4; }, 60000));
    tarvelion::test::pump(100);
    EXPECT_EQ(written.load(), 4); // the fifth would pass the bound
    target.held.store(false);
    producer.join();
    stream.flush();
    EXPECT_EQ(target.getDataSize(), 6 * chunk.size());
}
} // namespace
} // namespace rec
