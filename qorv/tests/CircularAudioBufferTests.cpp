/*
 * Checks a ring buffer that has a working view, which the writer extends, and a ready view, which
 * readers see after publish. The tests fill the ring from a counting source or a plain buffer,
 * shift its start so that data crosses the storage end, and compare the ready view with values
 * computed from the source position. Most expected numbers follow from one rule: storage has one
 * slot more than the capacity, so a capacity of 8 means index arithmetic modulo 9. The last cases
 * cover ranges past a buffer, RMS over the wrap and resizing.
 */
#include "qorv/sources/CircularAudioBuffer.h"

#include "tests/AllocationGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

namespace qorv
{
namespace
{
/** Sample (channel, position) = channel * 100000 + position: exact in float, unique per position. */
float circularValueAt(int channel, juce::int64 position) { return (float) (channel * 100000 + position); }

// A source whose samples depend only on channel and position, so a sample read from the wrong
// place or stored in the wrong slot shows up as a wrong value. It counts blocks and seeks to let a
// test see how the ring split its reads. Assigning position directly moves the source without
// counting a seek.
class CountingSource : public juce::PositionableAudioSource
{
public:
    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        ++blocks;
        for (int ch = 0; ch < info.buffer->getNumChannels(); ++ch)
            for (int i = 0; i < info.numSamples; ++i)
                info.buffer->setSample(ch, info.startSample + i, circularValueAt(ch, position + i));
        position += info.numSamples;
    }
    void setNextReadPosition(juce::int64 p) override
    {
        ++seeks;
        position = p;
    }
    juce::int64 getNextReadPosition() const override { return position; }
    juce::int64 getTotalLength() const override { return 1 << 20; }
    bool isLooping() const override { return false; }

    juce::int64 position = 0;
    int blocks = 0;
    int seeks = 0;
};

// Reads through getSample, whose index counts from the start of the ready view and not from the
// start of storage, so the result is in time order even when the view wraps.
std::vector<float> readyView(const CircularAudioBuffer& ring, int channel)
{
    std::vector<float> out;
    for (int k = 0; k < ring.getNumReadySamples(); ++k)
        out.push_back(ring.getSample(k, channel));
    return out;
}

std::vector<float> expectedRange(int channel, juce::int64 start, int n)
{
    std::vector<float> out;
    for (int k = 0; k < n; ++k)
        out.push_back(circularValueAt(channel, start + k));
    return out;
}
} // namespace

TEST(CircularAudioBuffer, KeepsOneSlotFreeAndPublishesOnlyWhenAsked)
{
    CircularAudioBuffer ring(2, 8);
    CountingSource source;
    // A view is a start and an end index, and equal indices mean empty. The ninth slot lets the
    // ring hold 8 samples without the two meeting.
    EXPECT_EQ(ring.getStorageSize(), 9);
    EXPECT_EQ(ring.getCapacity(), 8);
    EXPECT_EQ(ring.getFreeSpace(), 8);

    ring.appendFromSource(source, 0, 8);
    EXPECT_EQ(ring.getFreeSpace(), 0);
    EXPECT_EQ(ring.getNumWorkingSamples(), 8);
    EXPECT_EQ(ring.getNumReadySamples(), 0) << "a reader sees nothing before publish";

    ring.publish();
    EXPECT_EQ(ring.getNumReadySamples(), 8);
    EXPECT_EQ(readyView(ring, 1), expectedRange(1, 0, 8));
}

TEST(CircularAudioBuffer, AppendSplitsAtTheStorageEndAndReadsOnWithoutSeeking)
{
    CircularAudioBuffer ring(2, 8);
    CountingSource source;
    // Appending and consuming 5 samples leaves the ring empty at index 5, so that the next append
    // has to cross the storage end.
    ring.appendFromSource(source, 0, 5);
    EXPECT_EQ(ring.consumeFromStart(5), 0);
    ASSERT_EQ(ring.getWorkEnd(), 5);

    source.position = 1000;
    const int seeksBefore = source.seeks;
    const int blocksBefore = source.blocks;
    ring.appendFromSource(source, 1000, 6);
    ring.publish();

    // From index 5 only the four slots 5 to 8 remain before the end, so 6 samples arrive as a
    // block of 4 and a block of 2, and the end lands on (5 + 6) mod 9 = 2.
    EXPECT_EQ(source.blocks - blocksBefore, 2);
    EXPECT_EQ(source.seeks, seeksBefore) << "the source was already at the position, and read on contiguously";
    const auto& storage = ring.getStorage();
    for (int i = 5; i <= 8; ++i)
        EXPECT_EQ(storage.getSample(0, i), circularValueAt(0, 1000 + i - 5)) << i;
    EXPECT_EQ(storage.getSample(0, 0), circularValueAt(0, 1004));
    EXPECT_EQ(storage.getSample(0, 1), circularValueAt(0, 1005));
    EXPECT_EQ(ring.getWorkEnd(), 2);
    EXPECT_EQ(readyView(ring, 1), expectedRange(1, 1000, 6));
}

TEST(CircularAudioBuffer, MakingRoomDiscardsOnlyTheExcess)
{
    struct Case
    {
        int held, wanted, discarded;
        bool atEnd;
    };
    // With 6 held, 2 slots are free, so a request for 5 discards 3. With 2 held, 6 are free and
    // nothing goes. Asking for all 8 of a full ring empties it.
    for (const auto& c :
         { Case { 6, 5, 3, true }, Case { 2, 5, 0, true }, Case { 6, 5, 3, false }, Case { 8, 8, 8, true } })
    {
        SCOPED_TRACE(testing::Message() << c.held << " held, " << c.wanted << (c.atEnd ? " at end" : " at start"));
        CircularAudioBuffer ring(1, 8);
        CountingSource source;
        ring.appendFromSource(source, 0, c.held);
        ring.publish();
        // Room at the end is made by discarding from the start, and room at the start by
        // discarding from the end, so the samples next to the coming write are kept.
        const int discarded = c.atEnd ? ring.makeRoomAtEnd(c.wanted) : ring.makeRoomAtStart(c.wanted);
        EXPECT_EQ(discarded, c.discarded);
        EXPECT_EQ(ring.getFreeSpace(), std::max(8 - c.held, c.wanted));
        // Both views moved together: what is left is the untouched end of the old window.
        const int left = c.held - c.discarded;
        EXPECT_EQ(readyView(ring, 0), expectedRange(0, c.atEnd ? c.discarded : 0, left));
    }
}

TEST(CircularAudioBuffer, PrependReadsInForwardOrderAcrossTheStorageEnd)
{
    CircularAudioBuffer ring(2, 8);
    CountingSource source;
    ring.appendFromSource(source, 0, 2);
    ring.consumeFromStart(2); // both views empty at index 2
    ring.appendFromSource(source, 100, 3);

    // The source stands at 103 after the append. Moving it to 0 means the prepend must seek to 95
    // itself to get the right values.
    source.position = 0;
    ring.prependFromSource(source, 95, 5); // lands at indices 6, 7, 8, 0, 1: the top part first
    ring.publish();

    // The start moves back from 2 by 5 and wraps: 2 - 5 + 9 = 6. With the 3 samples already held,
    // the ring is now full.
    EXPECT_EQ(ring.getWorkStart(), 6);
    EXPECT_EQ(readyView(ring, 0), expectedRange(0, 95, 8));
    EXPECT_EQ(readyView(ring, 1), expectedRange(1, 95, 8));
}

TEST(CircularAudioBuffer, DropAndConsumeReportTheirWraps)
{
    CircularAudioBuffer ring(1, 8);
    CountingSource source;
    ring.appendFromSource(source, 0, 7);
    EXPECT_EQ(ring.consumeFromStart(4), 0);
    ring.appendFromSource(source, 7, 4); // working view [4, 2) across the end
    // Start 4 plus 6 is 10, which passes the end once and lands on index 1. The ready start
    // follows although nothing was published, because consuming moves both views.
    EXPECT_EQ(ring.consumeFromStart(6), 1);
    EXPECT_EQ(ring.getReadyStart(), 1);
    // The two return values read in opposite ways: consumeFromStart gives 0 when it did not wrap,
    // while dropFromEnd gives 1.
    EXPECT_EQ(ring.dropFromEnd(1), 1) << "no wrap: (9 + 2 - 1) / 9";
    EXPECT_EQ(ring.dropFromEnd(0), 1);
    EXPECT_EQ(ring.getNumReadySamples(), 0);
    EXPECT_EQ(ring.dropFromEnd(3), 0) << "wrapped: (9 + 1 - 3) / 9";
    EXPECT_EQ(ring.getWorkEnd(), 7);
}

TEST(CircularAudioBuffer, BufferCopiesFollowTheClearFlag)
{
    CircularAudioBuffer ring(2, 8);
    juce::AudioBuffer<float> real(2, 6);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 6; ++i)
            real.setSample(ch, i, circularValueAt(ch, 40 + i));
    juce::AudioBuffer<float> silent(2, 6);
    silent.clear();

    ring.appendFromBuffer(silent, 0, 3);
    EXPECT_TRUE(ring.getStorage().hasBeenCleared()) << "silence into a clear ring keeps it clear";

    // The silence fills indices 0 to 2, these four samples go to 3 to 6, and the prepended one
    // wraps back to index 8. The window is then full and starts at 8.
    ring.appendFromBuffer(real, 1, 4);
    ring.prependFromBuffer(real, 0, 1);
    ring.publish();
    EXPECT_FALSE(ring.getStorage().hasBeenCleared());
    EXPECT_EQ(readyView(ring, 1),
              (std::vector<float> { circularValueAt(1, 40), 0, 0, 0, circularValueAt(1, 41), circularValueAt(1, 42),
                                    circularValueAt(1, 43), circularValueAt(1, 44) }));

    ring.writeAt(3, silent, 0, 2); // raw index 3 is window position 4 (the start is at index 8)
    EXPECT_EQ(ring.getSample(4, 0), 0.0f);
    EXPECT_EQ(ring.getSample(5, 0), 0.0f);
    EXPECT_EQ(ring.getSample(6, 0), circularValueAt(0, 43));

    juce::AudioBuffer<float> out(2, 8);
    out.clear();
    juce::AudioBuffer<float> single(2, 1);
    {
        tarvelion::test::ScopedAudioThreadCheck check("ring reads");
        // readInto counts from the start of the ready view and copyOut takes a raw storage index,
        // so position 0 here and index 8 below name the same sample. Both output buffers are
        // created before the check begins, as their allocation must stay outside it.
        ring.readInto(0, 8, out, 0);
        ring.copyOut(8, 1, single, 0);
    }
    EXPECT_EQ(out.getSample(0, 0), circularValueAt(0, 40));
    EXPECT_EQ(out.getSample(1, 7), circularValueAt(1, 44));
    EXPECT_EQ(single.getSample(1, 0), circularValueAt(1, 40));

    ring.reset();
    EXPECT_TRUE(ring.getStorage().hasBeenCleared());
    // Four samples from destination index 2 cover 2 to 5, so sample 0 must still hold the value
    // from the earlier read.
    ring.readInto(0, 4, out, 2);
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(out.getSample(0, i), 0.0f) << "a clear ring copies silence";
    EXPECT_EQ(out.getSample(0, 0), circularValueAt(0, 40));
}

#ifndef NDEBUG
using CircularAudioBufferDeathTest = ::testing::Test;

// A range past either buffer would write out of bounds: the copies stop at the check instead.
TEST_F(CircularAudioBufferDeathTest, ACopyPastABufferIsStoppedBeforeItWrites)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    CircularAudioBuffer ring(2, 8);
    juce::AudioBuffer<float> source(2, 6);
    source.clear();
    juce::AudioBuffer<float> out(2, 4);
    // Each call breaks one limit: storage ends at index 8 but the write needs 6 to 9, the source
    // has 6 samples but 4 to 7 are asked for, and the output has room for 4, not 5.
    EXPECT_DEATH(ring.writeAt(6, source, 0, 4), "Broken invariant: .*isInside");
    EXPECT_DEATH(ring.appendFromBuffer(source, 4, 4), "Broken invariant: .*isInside");
    EXPECT_DEATH(ring.copyOut(0, 5, out, 0), "Broken invariant: .*isInside");
}
#else
// Release builds report such a range and skip the copy: neither buffer changes.
TEST(CircularAudioBuffer, ACopyPastABufferIsReportedAndSkipped)
{
    CircularAudioBuffer ring(2, 8);
    juce::AudioBuffer<float> source(2, 6), out(2, 4);
    for (int ch = 0; ch < 2; ++ch)
    {
        // The source holds 1 and the output 7, while the ring starts at 0, so even a partial copy
        // would change a value checked below.
        juce::FloatVectorOperations::fill(source.getWritePointer(ch), 1.0f, source.getNumSamples());
        juce::FloatVectorOperations::fill(out.getWritePointer(ch), 7.0f, out.getNumSamples());
    }
    const std::function<void()> copies[] = { [&] { ring.writeAt(6, source, 0, 4); },
                                             [&] { ring.appendFromBuffer(source, 4, 4); },
                                             [&] { ring.copyOut(0, 5, out, 0); } };
    for (size_t i = 0; i < std::size(copies); ++i)
    {
        // The capture is restarted for each copy, so one report cannot stand in for another.
        testing::internal::CaptureStderr();
        copies[i]();
        const auto report = testing::internal::GetCapturedStderr();
        EXPECT_NE(report.find("Broken invariant: "), std::string::npos) << i;
        EXPECT_NE(report.find("isInside"), std::string::npos) << i << ": " << report;
    }
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < ring.getStorageSize(); ++i)
            EXPECT_EQ(ring.getStorage().getSample(ch, i), 0.0f) << ch << ", " << i;
        for (int i = 0; i < out.getNumSamples(); ++i)
            EXPECT_EQ(out.getSample(ch, i), 7.0f) << ch << ", " << i;
    }
}
#endif

TEST(CircularAudioBuffer, RmsCoversExactlyTheWindowAcrossTheWrap)
{
    CircularAudioBuffer ring(2, 8);
    juce::AudioBuffer<float> values(2, 8);
    values.clear();
    for (int i = 0; i < 4; ++i)
        values.setSample(0, i, 0.5f);
    values.setSample(0, 4, 3.0f);
    values.setSample(0, 5, 4.0f);
    ring.appendFromBuffer(values, 0, 6);
    // Emptying the ring at index 6 makes the second append wrap, which the RMS must then follow.
    ring.consumeFromStart(6);
    ring.appendFromBuffer(values, 0, 6); // window [6, 3): 0.5 at 6, 7, 8, 0; 3 at 1, 4 at 2
    ring.publish();

    EXPECT_FLOAT_EQ(ring.getRms(0, 0, 4), 0.5f);
    // The two loud samples give (9 + 16) / 2 = 12.5 under the root. The next range starts two
    // samples earlier and stops before the 4, so reading one sample too far would change the
    // result clearly.
    EXPECT_FLOAT_EQ(ring.getRms(0, 4, 2), std::sqrt(12.5f));
    EXPECT_FLOAT_EQ(ring.getRms(0, 2, 3), std::sqrt((0.25f + 0.25f + 9.0f) / 3.0f));
    EXPECT_EQ(ring.getRms(1, 0, 6), 0.0f);
    // A channel outside the ring and an empty range both give 0; the latter would otherwise divide
    // by zero.
    EXPECT_EQ(ring.getRms(2, 0, 4), 0.0f);
    EXPECT_EQ(ring.getRms(-1, 0, 4), 0.0f);
    EXPECT_EQ(ring.getRms(0, 0, 0), 0.0f);
}

TEST(CircularAudioBuffer, SetSizeEmptiesTheViews)
{
    CircularAudioBuffer ring(1, 8);
    CountingSource source;
    ring.appendFromSource(source, 3, 5);
    ring.publish();
    // Even with the three flags set, resizing drops the published samples. The size passed is the
    // capacity, without the extra slot.
    ring.setSize(2, 16, true, true, true);
    EXPECT_EQ(ring.getNumChannels(), 2);
    EXPECT_EQ(ring.getCapacity(), 16);
    EXPECT_EQ(ring.getNumReadySamples(), 0);
    EXPECT_EQ(ring.getFreeSpace(), 16);
    EXPECT_TRUE(ring.getStorage().hasBeenCleared());
}
} // namespace qorv
