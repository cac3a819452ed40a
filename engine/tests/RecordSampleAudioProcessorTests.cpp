/*
 * Drives the recorder of pad takes block by block and checks what it writes, what it leaves in the
 * block and what it reports. Most tests follow one path: set the tempo, arm the recorder with a
 * pad processor, start it, feed it blocks, then stop it or let it fill. One more block and some
 * pumped messages are needed before the finished take or the take hook's result can be read. The
 * fixture feeds blocks on the test's own thread. Two tests use a separate render thread instead,
 * which shares the session's audio lock and a block counter with them.
 */
#include "engine/audio/PadAudioProcessor.h"
#include "engine/audio/RecordSampleAudioProcessor.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"
#include "engine/tests/GraphTestSupport.h"
#include "qorv/tests/QorvTestSupport.h"
#include "tests/AllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarvelion_engine
{
namespace
{
// Take lengths are rounded up to whole blocks of this size, so the frame counts below are
// multiples of 512: one beat at 120 bpm is 22050 samples, 43.07 blocks, and becomes 44 blocks or
// 22528 samples.
constexpr int sampleTakeBlock = 512;

// A session whose focused main-grid pad is the one recorded into; the take hook notes the file.
class SampleTakeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side out of each other's folder,
        // which TearDown deletes.
        folder = juce::File("/tmp/tarvelion-sampletake-" + juce::String(getpid()));
        folder.createDirectory();
        auto* pad = session.getGridPad(0, 0, 0);
        pad->setAudioProcessor(&processor);
        session.setFocusedPad(0, pad);
        // The hook's results are plain members because it is reached through messages, which the
        // tests pump on their own thread. A test that waits on takenBy has to reset it first, or
        // it would see the previous take's pad.
        session.setTakeHook([this](Pad& p, const juce::File& file) {
            takenBy = &p;
            takenFile = file;
        });
        processor.prepareToPlay(44100.0, sampleTakeBlock);
        recorder.prepareToPlay(44100.0, sampleTakeBlock);
    }
    void TearDown() override
    {
        // Recording ends before the pad's media and the processor's link to the grid pad are taken
        // away, and the folder goes last, once no take is being written into it.
        recorder.cancel();
        processor.setSource(nullptr, false, 0, -1.0);
        session.getGridPad(0, 0, 0)->setAudioProcessor(nullptr); // the processor goes first
        folder.deleteRecursively();
    }

    // Blocks whose input is the value of input(sample index); the block is what the recorder is
    // given, as the session gives it the device input. Messages run between blocks.
    void render(int numBlocks, const std::function<float(int)>& input, std::vector<float>* leftOut = nullptr)
    {
        juce::AudioBuffer<float> block(2, sampleTakeBlock);
        juce::MidiBuffer midi;
        for (int b = 0; b < numBlocks; ++b)
        {
            // The right channel is the left one negated, so swapped channels or a mono mix would
            // show up in the recorded samples.
            for (int i = 0; i < sampleTakeBlock; ++i)
                for (int c = 0; c < 2; ++c)
                    block.setSample(c, i, input(played + i) * (c == 0 ? 1.0f : -1.0f));
            {
                // The check spans the recorder's call alone: growing leftOut and running messages
                // allocate, and belong outside it.
                tarvelion::test::ScopedAudioThreadCheck check("sample take");
                recorder.processBlock(block, midi);
            }
            // Copied after processBlock, so this is what the recorder left in the block, which
            // differs from the input in record mode 2.
            if (leftOut != nullptr)
                leftOut->insert(leftOut->end(), block.getReadPointer(0), block.getReadPointer(0) + sampleTakeBlock);
            played += sampleTakeBlock;
            // True for the first block of each call as well, so even render(1) gives messages a
            // millisecond to run.
            if (b % 16 == 0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        }
    }

    juce::File folder;
    // Members are destroyed in reverse order: the recorder goes before the processor it was armed
    // with, and both before the session. That is why TearDown has to detach the processor from the
    // grid pad.
    Session session;
    PadAudioProcessor processor { "pad", true };
    RecordSampleAudioProcessor recorder;
    Pad* takenBy = nullptr;
    juce::File takenFile;
    int played = 0;
};

// Rises from 0 to 0.4995 and repeats every 1000 samples, so a shifted, dropped or repeated block
// changes the values: sample 512 is 0.256, sample 1512 is 0.256 again.
float sampleTakeRamp(int i) { return (float) (i % 1000) / 2000.0f; }

TEST_F(SampleTakeTest, ATakeOfBeatsBecomesA16BitStereoWavOfWholeBlocks)
{
    // 4 beats at 120 bpm last 2 s: 88200 samples are 172.27 blocks, so 173 blocks or 88576 frames.
    // 64 beats at 60 bpm would last 64 s, but the take is capped at 20 s.
    const struct
    {
        double bpm;
        int beats, frames;
    } cases[] = { { 120.0, 4, 88576 }, { 60.0, 64, 882176 } }; // 88200, and 20 s (882000), rounded up
    for (const auto& c : cases)
    {
        session.getBeatClock().setBpm(c.bpm, false);
        const auto file = folder.getChildFile("take-" + juce::String(c.beats) + ".wav");
        // A FileOutputStream opened on an existing file appends to it, so a leftover file would
        // end up in front of the new take.
        file.deleteFile();
        takenBy = nullptr;
        // Restarts the input's sample index, so that sample i of the file can be compared with
        // sampleTakeRamp(i) in both cases.
        played = 0;
        // Cleared so that the 0.7 expected below can only have been set by this take.
        processor.setParameterValue(PadAudioProcessor::repeatFreqParameter, 0.0f, false);
        recorder.arm(processor, new juce::FileOutputStream(file), c.beats, false, false);
        ASSERT_EQ(recorder.getTakeLength(), c.frames);
        recorder.start();
        EXPECT_TRUE(recorder.isRecording());
        EXPECT_TRUE(processor.isRecording());
        render(1, sampleTakeRamp);
        if (c.beats == 4)
            EXPECT_FLOAT_EQ(processor.getParameterValue(PadAudioProcessor::repeatFreqParameter), 0.7f);
        // With the block rendered above this makes 174 blocks for a take of 173, so the flags are
        // read one block past its end.
        render(c.frames / sampleTakeBlock, sampleTakeRamp); // fills in the last block, then stops
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_FALSE(processor.isRecording());
        render(1, sampleTakeRamp); // the block after the take hands it to the message thread
        ASSERT_TRUE(qorv::test::pumpUntil([&] { return takenBy != nullptr; }, 20000)) << c.beats;
        EXPECT_EQ(takenBy, session.getGridPad(0, 0, 0));
        EXPECT_EQ(takenFile, file);
        EXPECT_NE(processor.getMediaSource(), nullptr); // the take plays in the pad meanwhile

        juce::String out;
        ASSERT_TRUE(qorv::test::runCommand({ "soxi", "-s", file.getFullPathName() }, &out)) << out;
        EXPECT_EQ(out.trim().getIntValue(), c.frames);
        ASSERT_TRUE(qorv::test::runCommand({ "soxi", "-c", file.getFullPathName() }, &out));
        EXPECT_EQ(out.trim(), "2");
        ASSERT_TRUE(qorv::test::runCommand({ "soxi", "-b", file.getFullPathName() }, &out));
        EXPECT_EQ(out.trim(), "16");
        ASSERT_TRUE(qorv::test::runCommand({ "soxi", "-r", file.getFullPathName() }, &out));
        EXPECT_EQ(out.trim(), "44100");

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(file.createInputStream().release(), true));
        ASSERT_NE(reader, nullptr);
        juce::AudioBuffer<float> written(2, c.frames);
        reader->read(&written, 0, c.frames, 0, true, true);
        // A step of 997 against the ramp's period of 1000 lands on a different point of the ramp
        // each time, rather than on the same value.
        for (int i = 0; i < c.frames; i += 997)
        {
            ASSERT_NEAR(written.getSample(0, i), sampleTakeRamp(i), 3.0f / 32768.0f) << i;  // 16-bit steps
            ASSERT_NEAR(written.getSample(1, i), -sampleTakeRamp(i), 3.0f / 32768.0f) << i; // 16-bit steps
        }
    }
}

TEST_F(SampleTakeTest, OverdubLayersEachPassOnTheLastAndAStopKeepsThePassSoFar)
{
    session.getBeatClock().setBpm(120.0, false);
    recorder.arm(processor, nullptr, 1, true, false); // 22050, rounded up to 22528
    ASSERT_EQ(recorder.getTakeLength(), 22528);
    recorder.start();
    render(44, [](int) { return 0.125f; }); // pass 1 (44 blocks)
    render(44, [](int) { return 0.25f; });  // pass 2: pass 1 + 0.25
    EXPECT_TRUE(recorder.isRecording());
    render(22, [](int) { return 0.0625f; }); // half of pass 3
    recorder.stopIfRecording();
    // The block after the stop lets the take be handed over. Its loud input would show if it were
    // recorded: samples from 11264 on would be 1.375 instead of 0.375, first seen at i = 11312.
    render(1, [](int) { return 1.0f; }); // not recorded
    ASSERT_TRUE(qorv::test::pumpUntil([&] { return recorder.getFinishedTake() != nullptr; }));

    const auto& take = *recorder.getFinishedTake();
    for (int i = 0; i < 22528; i += 101)
    {
        // Pass 1 leaves 0.125 and pass 2 makes it 0.375. Pass 3 adds 0.0625 to its first 22 blocks
        // only, giving 0.4375 up to sample 11263.
        const float expected = i < 22 * sampleTakeBlock ? 0.4375f : 0.375f; // the rest from pass 2
        ASSERT_FLOAT_EQ(take.getSample(0, i), expected) << i;
        ASSERT_FLOAT_EQ(take.getSample(1, i), -expected) << i;
    }
    EXPECT_EQ(takenBy, nullptr); // no file, so no take for the focused pad
}

TEST_F(SampleTakeTest, OverdubbingThePadsMediaLayersOnItForItsLength)
{
    session.getBeatClock().setBpm(120.0, false);
    const graph_test::ConstantMedia media(0.25f, 1.0, 44100.0); // 44100 samples
    processor.setSource(media.makeSource(), true, 4, 120.0);
    recorder.arm(processor, nullptr, 2, true, false); // the media's 4 beats win: 88576
    ASSERT_EQ(recorder.getTakeLength(), 88576);
    recorder.start();
    render(100, [](int) { return 0.125f; });
    recorder.stopIfRecording();
    render(1, [](int) { return 0.0f; });
    ASSERT_TRUE(qorv::test::pumpUntil([&] { return recorder.getFinishedTake() != nullptr; }));
    const auto& take = *recorder.getFinishedTake();
    // The media's 44100 samples are laid under the take once, not looped: 0.25 + 0.125 up to
    // 44099, then the input alone to the end of block 100 at 51199, then silence.
    const std::pair<int, float> expected[] = { { 0, 0.375f },     { 44099, 0.375f }, { 44100, 0.125f },
                                               { 51199, 0.125f }, { 51200, 0.0f },   { 88575, 0.0f } };
    for (const auto& [i, value] : expected)
        EXPECT_FLOAT_EQ(take.getSample(0, i), value) << i;
}

TEST_F(SampleTakeTest, AFreshTakeStoppedHalfwayKeepsItsFirstHalf)
{
    session.getBeatClock().setBpm(120.0, false);
    recorder.arm(processor, nullptr, 2, false, false); // 44100 -> 44544
    recorder.start();
    render(40, [](int) { return 0.5f; });
    recorder.stopIfRecording();
    // The input stays at 0.5 after the stop, so the zero expected at sample 20480, right after the
    // 40 recorded blocks, shows that nothing more was taken in.
    render(2, [](int) { return 0.5f; });
    ASSERT_TRUE(qorv::test::pumpUntil([&] { return recorder.getFinishedTake() != nullptr; }));
    const auto& take = *recorder.getFinishedTake();
    EXPECT_EQ(take.getSample(0, 40 * sampleTakeBlock - 1), 0.5f);
    EXPECT_EQ(take.getSample(0, 40 * sampleTakeBlock), 0.0f);
    EXPECT_EQ(take.getSample(1, 44543), 0.0f);
    // A take of 2 beats sets 0.6 where the one of 4 beats above sets 0.7.
    EXPECT_FLOAT_EQ(processor.getParameterValue(PadAudioProcessor::repeatFreqParameter), 0.6f);
}

TEST_F(SampleTakeTest, RecordModeTwoLeavesWhatThePadPlaysInTheBlockInsteadOfTheInput)
{
    session.getBeatClock().setBpm(120.0, false);
    // Mode 0 leaves the input in the block. Mode 2 replaces it with what the take held before this
    // pass: nothing in the first pass, and pass 1's 0.125 in the second, without the 0.25 being
    // added.
    const struct
    {
        int mode;
        float firstPass, secondPass; // the block's left channel after the recorder
    } cases[] = { { 0, 0.125f, 0.25f }, { 2, 0.0f, 0.125f } };
    for (const auto& c : cases)
    {
        recorder.setRecordMode(c.mode);
        recorder.arm(processor, nullptr, 1, true, false); // 44 blocks a pass
        recorder.start();
        std::vector<float> first, second;
        render(
            44, [](int) { return 0.125f; }, &first);
        render(
            44, [](int) { return 0.25f; }, &second); // layered on the first pass
        recorder.stopIfRecording();
        render(1, [](int) { return 0.0f; });
        ASSERT_TRUE(qorv::test::pumpUntil([&] { return recorder.getFinishedTake() != nullptr; }));
        for (size_t i = 0; i < first.size(); i += 101)
        {
            ASSERT_FLOAT_EQ(first[i], c.firstPass) << "mode " << c.mode << ", sample " << i;
            ASSERT_FLOAT_EQ(second[i], c.secondPass) << "mode " << c.mode << ", sample " << i;
        }
        // What is recorded does not depend on the mode.
        EXPECT_FLOAT_EQ(recorder.getFinishedTake()->getSample(0, 1000), 0.375f) << c.mode;
        recorder.cancel();
        // An overdub layers on the media the pad has, so a take left there would make the second
        // case's first pass start from sound instead of silence.
        processor.setSource(nullptr, false, 0, -1.0); // the next case starts a fresh take
        played = 0;
    }
}

/** The pad's file-backed media, read through a reader that, while gating and on the message thread,
    holds each read until the render thread has rendered three more blocks (giving up after five
    seconds). */
class SampleTakeGatedReader : public juce::AudioFormatReader
{
public:
    // Takes ownership of the file reader but only refers to the counter. The base class gets no
    // stream, since the data comes from source, and the format fields are copied because callers
    // read them straight from the reader.
    SampleTakeGatedReader(juce::AudioFormatReader* file, const std::atomic<int>& renderedBlocks)
        : juce::AudioFormatReader(nullptr, "gated"), source(file), blocks(renderedBlocks)
    {
        sampleRate = source->sampleRate;
        bitsPerSample = source->bitsPerSample;
        lengthInSamples = source->lengthInSamples;
        numChannels = source->numChannels;
        usesFloatingPointData = source->usesFloatingPointData;
    }
    bool readSamples(int* const* dest, int numDest, int offset, juce::int64 start, int count) override
    {
        // Reads from other threads, such as a buffering thread, pass straight through. Only a read
        // made by the message thread is measured.
        if (gating.load() && juce::MessageManager::getInstance()->isThisTheMessageThread())
        {
            const int from = blocks.load();
            const auto until = juce::Time::getMillisecondCounter() + 5000;
            // The time limit ends the wait when the render thread is held out, so that case shows
            // up as a low count and not as a hang.
            while (blocks.load() < from + 3 && juce::Time::getMillisecondCounter() < until)
                std::this_thread::yield();
            // Keeps the highest count over all gated reads, so one read that let three blocks
            // through is enough.
            blocksDuringRead.store(std::max(blocksDuringRead.load(), blocks.load() - from));
        }
        return source->readSamples(dest, numDest, offset, start, count);
    }

    std::atomic<bool> gating { false };
    std::atomic<int> blocksDuringRead { 0 };

private:
    std::unique_ptr<juce::AudioFormatReader> source;
    const std::atomic<int>& blocks;
};

/** A render thread standing for the audio thread: every millisecond a block of the input through
    the recorder, then the pad, under the session's audio lock as the session's block runs; it
    counts the blocks in blocks. */
class SampleTakeRenderThread
{
public:
    // The thread starts in the initialiser list, so everything run() uses has to be initialised by
    // then. Members are initialised in declaration order, which is why thread is declared last.
    SampleTakeRenderThread(Session& s, RecordSampleAudioProcessor& r, PadAudioProcessor& p, float inputValue,
                           std::atomic<int>& blockCount)
        : session(s), recorder(r), pad(p), input(inputValue), blocks(blockCount), thread([this] { run(); })
    {
    }
    ~SampleTakeRenderThread()
    {
        stop.store(true);
        thread.join();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> block(2, sampleTakeBlock), padOut(2, sampleTakeBlock);
        juce::MidiBuffer midi;
        while (!stop.load())
        {
            {
                const juce::ScopedLock inBlock(session.getAudioLock());
                // Refilled for each block, because the recorder may leave something other than the
                // input in it.
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill(block.getWritePointer(ch), input, sampleTakeBlock);
                recorder.processBlock(block, midi);
                padOut.clear();
                pad.processBlock(padOut, midi);
            }
            // Counted and slept outside the lock, which leaves the message thread a chance to take
            // it between blocks.
            blocks.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    Session& session;
    RecordSampleAudioProcessor& recorder;
    PadAudioProcessor& pad;
    const float input;
    std::atomic<int>& blocks;
    std::atomic<bool> stop { false };
    std::thread thread;
};

TEST_F(SampleTakeTest, ArmingOverThePadsFileMediaReadsItWhileBlocksGoOn)
{
    session.getBeatClock().setBpm(120.0, false);
    // The writer's scope ends before the file is opened for reading: destroying the writer
    // completes the WAV header and closes the file.
    const auto file = folder.getChildFile("media.wav");
    {
        const graph_test::ConstantMedia media(0.25f, 1.0, 44100.0);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::FileOutputStream(file), 44100.0, 2, 16, {}, 0));
        ASSERT_NE(writer, nullptr);
        writer->writeFromAudioSampleBuffer(media.samples, 0, media.samples.getNumSamples());
    }
    std::atomic<int> blocks { 0 };
    juce::WavAudioFormat wav;
    auto* gated = new SampleTakeGatedReader(wav.createReaderFor(file.createInputStream().release(), true), blocks);
    processor.setSource(new qorv::MediaSource(new qorv::ExtendedAudioFormatReader(gated, true, false, false)), true, 4,
                        120.0);
    {
        // Gating is on only while the render thread runs. Without blocks being counted, each read
        // on the message thread would wait its full five seconds.
        SampleTakeRenderThread renderer(session, recorder, processor, 0.0f, blocks);
        gated->gating.store(true);
        recorder.arm(processor, nullptr, 2, true, false);
        gated->gating.store(false);
    }
    // Were the lock held during the read, at most one block, already out of the lock but not yet
    // counted, could be added. Three therefore means that blocks really ran.
    EXPECT_GE(gated->blocksDuringRead.load(), 3) << "the read held the audio thread out";

    // The first pass layers on the media that was read.
    recorder.start();
    render(100, [](int) { return 0.125f; });
    recorder.stopIfRecording();
    render(1, [](int) { return 0.0f; });
    ASSERT_TRUE(qorv::test::pumpUntil([&] { return recorder.getFinishedTake() != nullptr; }));
    // 0.25 from the media plus 0.125 from the input. The tolerance is about three 16-bit steps,
    // since the media went through a 16-bit file.
    EXPECT_NEAR(recorder.getFinishedTake()->getSample(0, 1000), 0.375f, 1e-4f);
}

TEST_F(SampleTakeTest, TakesArmedStartedStoppedAndCancelledWhileARenderThreadRuns)
{
    session.getBeatClock().setBpm(120.0, false);
    std::atomic<int> blocks { 0 };
    // Declared after blocks, so the thread is joined before the counter goes, and before TearDown
    // cancels the recorder, even when an assertion leaves the test early.
    SampleTakeRenderThread renderer(session, recorder, processor, 0.5f, blocks);
    // Messages are pumped during the wait, so the recorder's hand-overs go on while the blocks are
    // counted.
    const auto waitBlocks = [&](int n) {
        const int from = blocks.load();
        return qorv::test::pumpUntil([&] { return blocks.load() >= from + n; });
    };
    for (int round = 0; round < 3; ++round)
    {
        // A take that fills and stops by itself, written to its file and taken by the focused pad.
        const auto file = folder.getChildFile("take-" + juce::String(round) + ".wav");
        takenBy = nullptr;
        recorder.arm(processor, new juce::FileOutputStream(file), 1, false, false);
        recorder.start();
        ASSERT_TRUE(qorv::test::pumpUntil([&] { return takenBy != nullptr; }, 10000)) << round;
        EXPECT_EQ(takenFile, file);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(file.createInputStream().release(), true));
        ASSERT_NE(reader, nullptr);
        juce::AudioBuffer<float> written(2, (int) reader->lengthInSamples);
        reader->read(&written, 0, written.getNumSamples(), 0, true, true);
        EXPECT_EQ(written.getNumSamples(), 22528);
        // Both the lowest and the highest sample have to be 0.5, so a single gap or silent block
        // anywhere in the 44 would fail.
        const auto range = written.findMinMax(0, 0, written.getNumSamples());
        EXPECT_NEAR(range.getStart(), 0.5f, 1e-4f) << round; // the input throughout
        EXPECT_NEAR(range.getEnd(), 0.5f, 1e-4f) << round;

        // An overdub stopped after some passes, then one cancelled while it records.
        recorder.arm(processor, nullptr, 1, true, false);
        recorder.start();
        ASSERT_TRUE(waitBlocks(100));
        recorder.stopIfRecording();
        ASSERT_TRUE(qorv::test::pumpUntil([&] { return recorder.getFinishedTake() != nullptr; })) << round;
        recorder.arm(processor, nullptr, 4, false, false);
        recorder.start();
        // A fresh take of 4 beats lasts 173 blocks, so after about 10 it is still recording when
        // it is cancelled.
        ASSERT_TRUE(waitBlocks(10));
        recorder.cancel();
        // Checked without pumping messages: cancel has to have ended the recording by the time it
        // returns, although the render thread is still running.
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_FALSE(processor.isRecording());
    }
}
} // namespace
} // namespace tarvelion_engine
