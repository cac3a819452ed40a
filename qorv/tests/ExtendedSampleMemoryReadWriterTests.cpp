/*
 * Follows a sample memory from its temporary name in the registry, through loading in chunks, to a
 * write that re-registers it under the file's path. The end of a write is reported through a
 * callback with a user pointer, and the tests pump until its counter moves. The fixture holds one
 * use of the reader and gives it back at its end. As the last use, that release stops a write
 * still running or waits for a completion already under way.
 */
#include "qorv/readers/ExtendedSampleMemoryReadWriter.h"
#include "qorv/readers/WavHeaderScreen.h"
#include "qorv/sources/MediaFormatTrasher.h"
#include "qorv/tests/QorvTestSupport.h"

namespace qorv
{
namespace
{
// Filled on the writing thread and read by the test, so it must outlive the write it is passed to.
struct ExtendedOutcome
{
    std::atomic<int> calls { 0 };
    juce::String message;
    ExtendedSampleMemoryReadWriter* reader = nullptr;
    juce::String nameAtCallback;
};

void onDone(void* userData, ExtendedSampleMemoryReadWriter* reader, const juce::String& message)
{
    auto& o = *static_cast<ExtendedOutcome*>(userData);
    o.message = message;
    o.reader = reader;
    // Counted last: a test that sees the atomic counter move can then read the plain fields
    // written before it.
    ++o.calls;
}

/** A registered extended reader over a sample memory of length samples at 48000 Hz, loaded by the test. */
struct Fixture
{
    explicit Fixture(juce::int64 length, const juce::String& name)
        : memory(new SampleMemoryReadWriterFromReader(new test::RampReader(2, length, 48000.0), 0, length, 0, 48000.0,
                                                      SampleMemoryReadWriterFromReader::Loading::byOwner)),
          reader(new ExtendedSampleMemoryReadWriter(memory, true)), temporaryName(name)
    {
        auto* registered = static_cast<ExtendedAudioFormatReader*>(reader);
        EXPECT_TRUE(MediaFormatTrasher::getInstance()->registerReader(name, registered));
    }
    // A null reader means the test has already released it, and a second release would give back a
    // use the fixture no longer holds.
    ~Fixture()
    {
        if (reader != nullptr)
            MediaFormatTrasher::getInstance()->releaseReader(reader);
    }

    // Declared before reader, whose initialiser uses it. Nothing is loaded until the test calls
    // loadNextChunk.
    SampleMemoryReadWriterFromReader* memory;
    ExtendedSampleMemoryReadWriter* reader;
    juce::String temporaryName;
};

TEST(ExtendedSampleMemoryReadWriter, ForwardsProgressAndTakesTheFileNameOnceWritten)
{
    Fixture f(100000, juce::String(MediaFormatTrasher::sampleMemoryPrefix) + "forward");
    EXPECT_TRUE(f.reader->isInMemory());
    EXPECT_EQ(f.reader->lengthInSamples, 100000);
    EXPECT_EQ(f.reader->getCache(), 100000);
    EXPECT_EQ(f.reader->getAvailableRange(), juce::Range<juce::int64>(0, 100000));
    bool complete = true;
    EXPECT_EQ(f.reader->getLoadingState(complete).getEnd(), 0.0);
    EXPECT_FALSE(complete);
    ASSERT_TRUE(f.memory->loadNextChunk());
    EXPECT_DOUBLE_EQ(f.reader->getLoadingState(complete).getEnd(), 65536.0 / 100000.0);

    juce::AudioBuffer<float> out(2, 100);
    ASSERT_TRUE(f.reader->read(&out, 0, 100, 500, true, true));
    // The tolerance is one step of 16-bit audio.
    EXPECT_NEAR(out.getSample(1, 7), test::RampReader::valueAt(1, 507), 1.0 / 32768);

    // Written while still loading: the unloaded part comes from the source.
    juce::TemporaryFile temp(".wav");
    const auto file = temp.getFile();
    ExtendedOutcome outcome;
    auto* stream = new juce::FileOutputStream(file);
    ASSERT_TRUE(stream->openedOk());
    ASSERT_TRUE(f.reader->startWriting(stream, "wav", 2, 16, onDone, &outcome, 48000.0));
    ASSERT_TRUE(test::pumpUntil([&] { return outcome.calls == 1; }, 20000));
    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(outcome.reader, f.reader);
    EXPECT_TRUE(MediaFormatTrasher::getInstance()->isRegistered(file.getFullPathName()));
    EXPECT_FALSE(MediaFormatTrasher::getInstance()->isRegistered(f.temporaryName));
    // The same reader must come back under its new name. This lookup adds a use, which the next
    // line returns, leaving the fixture's own in place.
    EXPECT_EQ(MediaFormatTrasher::getInstance()->acquireReader(file.getFullPathName()), f.reader);
    MediaFormatTrasher::getInstance()->releaseReader(f.reader);

    std::unique_ptr<juce::AudioFormatReader> written(
        WavHeaderScreen::createReaderFor(file.createInputStream().release(), true));
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->lengthInSamples, 100000);
    juce::AudioBuffer<float> back(2, 10);
    // Position 90000 lies past the 65536 frames loaded before the write, so these samples had to
    // come from the source.
    ASSERT_TRUE(written->read(&back, 0, 10, 90000, true, true));
    EXPECT_NEAR(back.getSample(0, 3), test::RampReader::valueAt(0, 90003), 1.0 / 32768);
}

TEST(ExtendedSampleMemoryReadWriter, AFailedOrStreamOnlyWriteKeepsTheTemporaryName)
{
    {
        Fixture f(200000, juce::String(MediaFormatTrasher::sampleMemoryPrefix) + "failed");
        juce::TemporaryFile temp(".wav");
        const auto file = temp.getFile();
        ExtendedOutcome outcome;
        auto* stream = new test::FailingFileStream(file, 300000);
        ASSERT_TRUE(f.reader->startWriting(stream, "wav", 2, 16, onDone, &outcome, 48000.0));
        ASSERT_TRUE(test::pumpUntil([&] { return outcome.calls == 1; }, 20000));
        EXPECT_EQ(outcome.message, "Error while writing.");
        // A failed write leaves no partial file behind, and the registry keeps the old key.
        EXPECT_FALSE(file.existsAsFile());
        EXPECT_FALSE(MediaFormatTrasher::getInstance()->isRegistered(file.getFullPathName()));
        EXPECT_TRUE(MediaFormatTrasher::getInstance()->isRegistered(f.temporaryName));
    }
    {
        // A memory stream has no file path to take as a name, so a successful write leaves the
        // temporary one.
        Fixture f(1000, juce::String(MediaFormatTrasher::sampleMemoryPrefix) + "memory");
        ExtendedOutcome outcome;
        juce::MemoryBlock block;
        ASSERT_TRUE(f.reader->startWriting(new juce::MemoryOutputStream(block, false), "flac", 2, 16, onDone, &outcome,
                                           48000.0));
        ASSERT_TRUE(test::pumpUntil([&] { return outcome.calls == 1; }, 20000));
        EXPECT_EQ(outcome.message, "");
        EXPECT_GT(block.getSize(), 0u);
        EXPECT_TRUE(MediaFormatTrasher::getInstance()->isRegistered(f.temporaryName));
    }
    {
        Fixture f(1000, juce::String(MediaFormatTrasher::sampleMemoryPrefix) + "unnamed");
        // A refused write leaves the stream with its caller. This one is on the stack, so it must
        // not be deleted by the call. The null user pointer is fine only because onDone is not
        // called.
        juce::MemoryOutputStream stream;
        EXPECT_FALSE(f.reader->startWriting(&stream, "mp3", 2, 16, onDone, nullptr, 48000.0));
    }
}

TEST(ExtendedSampleMemoryReadWriter, ReleasingWhileWritingStopsTheWriteWithoutACallback)
{
    juce::TemporaryFile temp(".wav");
    const auto file = temp.getFile();
    ExtendedOutcome outcome;
    {
        // 4000000 stereo 16-bit frames make 16 MB, meant to keep the writer busy beyond the short
        // sleep, so that the fixture's end falls inside the write.
        Fixture f(4000000, juce::String(MediaFormatTrasher::sampleMemoryPrefix) + "released");
        ASSERT_TRUE(f.reader->startWriting(new juce::FileOutputStream(file), "wav", 2, 16, onDone, &outcome, 48000.0));
        juce::Thread::sleep(5);
    }
    // Gives a late callback time to show up before the count is checked.
    test::pump(200);
    EXPECT_EQ(outcome.calls, 0);
    EXPECT_FALSE(file.existsAsFile());
}
// The completion runs on the writing thread with none of its locks held: the reader can be
// released from another thread while it runs (the release waits for it, and does not deadlock on
// the registry the completion re-keys in) or from inside it.
TEST(ExtendedSampleMemoryReadWriter, ReleasingDuringTheCompletionWaitsForItOrHappensInsideIt)
{
    juce::TemporaryFile temp(".wav");
    const auto file = temp.getFile();
    {
        struct Slow
        {
            std::atomic<bool> entered { false }, left { false };
            ExtendedSampleMemoryReadWriter* reader = nullptr;
            juce::int64 lengthSeen = 0;
        } slow;
        auto f = std::make_unique<Fixture>(1000, juce::String(MediaFormatTrasher::sampleMemoryPrefix) + "slow");
        slow.reader = f->reader;
        // A lambda without captures converts to the plain function pointer startWriting takes, so
        // its state travels through the user pointer.
        const auto onSlowDone = [](void* userData, ExtendedSampleMemoryReadWriter*, const juce::String&) {
            auto& s = *static_cast<Slow*>(userData);
            s.entered = true;
            // Long enough for the test thread to begin its release while the callback is still
            // inside.
            juce::Thread::sleep(200);
            s.lengthSeen = s.reader->lengthInSamples; // still alive: the release waits for this
            s.left = true;
        };
        ASSERT_TRUE(
            f->reader->startWriting(new juce::FileOutputStream(file), "wav", 2, 16, onSlowDone, &slow, 48000.0));
        ASSERT_TRUE(test::pumpUntil([&] { return slow.entered.load(); }, 20000));
        f.reset(); // the last use, on this thread, while the callback sleeps
        // Checked right after the reset without pumping: it holds only if the release blocked
        // until the callback had finished.
        EXPECT_TRUE(slow.left);
        EXPECT_EQ(slow.lengthSeen, 1000);
        // The completion moved the reader to the file's path, so the last release has to remove
        // that key, not the temporary one.
        EXPECT_FALSE(MediaFormatTrasher::getInstance()->isRegistered(file.getFullPathName()));
    }
    {
        struct Inside
        {
            std::atomic<int> calls { 0 };
            Fixture* fixture = nullptr;
        } inside;
        Fixture f(1000, juce::String(MediaFormatTrasher::sampleMemoryPrefix) + "inside");
        inside.fixture = &f;
        const auto releaseInside = [](void* userData, ExtendedSampleMemoryReadWriter* reader, const juce::String&) {
            auto& i = *static_cast<Inside*>(userData);
            // Cleared before the release, so the fixture's destructor does not release the same
            // use again.
            i.fixture->reader = nullptr;
            MediaFormatTrasher::getInstance()->releaseReader(reader);
            // Counted after the release, so the test goes on only once releasing from inside the
            // callback has returned.
            ++i.calls;
        };
        ASSERT_TRUE(
            f.reader->startWriting(new juce::FileOutputStream(file), "wav", 2, 16, releaseInside, &inside, 48000.0));
        ASSERT_TRUE(test::pumpUntil([&] { return inside.calls == 1; }, 20000));
        EXPECT_FALSE(MediaFormatTrasher::getInstance()->isRegistered(file.getFullPathName()));
    }
    // The writing thread came back from both and still writes.
    Fixture after(1000, juce::String(MediaFormatTrasher::sampleMemoryPrefix) + "after");
    ExtendedOutcome outcome;
    juce::MemoryBlock block;
    // Uses a new reader and a memory stream, so success depends on the writing thread and not on
    // the file used above.
    ASSERT_TRUE(after.reader->startWriting(new juce::MemoryOutputStream(block, false), "wav", 2, 16, onDone, &outcome,
                                           48000.0));
    ASSERT_TRUE(test::pumpUntil([&] { return outcome.calls == 1; }, 20000));
    EXPECT_EQ(outcome.message, "");
}
} // namespace
} // namespace qorv
