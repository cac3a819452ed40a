/*
 * Drives a connector that plays one reversible source at a time and lets it be exchanged while
 * blocks are rendered. A hand-over has two halves: setSource publishes the new source, and the
 * next getNextAudioBlock moves on to it. Until then isInUse still holds for the old source, and
 * its caller, who owns it, must not delete it. Each test source fills its blocks with its own
 * constant, so the level of a block tells which source played it. The last test runs both halves
 * on separate threads.
 */
#include "qorv/sources/ReversibleAudioSourceConnector.h"

#include "qorv/sources/SilentAudioSource.h"
#include "tests/AllocationGuard.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace qorv
{
namespace
{
/** Fills every block with one value; counts what is done to it. */
class ConstantSource : public ReversibleAudioSource
{
public:
    // The level identifies the source in the rendered output, so sources compared in one test need
    // different values, and none may use 0, which stands for silence.
    explicit ConstantSource(float value) : value(value) {}

    void prepareToPlay(int, double) override { ++prepares; }
    void releaseResources() override { ++releases; }
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        ++blocks;
        for (int ch = 0; ch < info.buffer->getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill(info.buffer->getWritePointer(ch, info.startSample), value,
                                              info.numSamples);
        // Advancing like a real source lets a test tell a rewind from a position that was kept.
        position += info.numSamples;
    }
    void setNextReadPosition(juce::int64 p) override { position = p; }
    juce::int64 getNextReadPosition() const override { return position; }
    // Differs from the 0 that the silent source reports, so a length query shows which of the two
    // answered.
    juce::int64 getTotalLength() const override { return 100000; }
    bool isLooping() const override { return false; }
    bool isReversed() const override { return reversed; }
    void setReversed(bool r) override { reversed = r; }

    const float value;
    // Atomic because in the last test the audio thread renders while the main thread connects
    // sources, and both sides touch these members.
    std::atomic<int> prepares { 0 }, releases { 0 }, blocks { 0 };
    std::atomic<juce::int64> position { 0 };
    std::atomic<bool> reversed { false };
};

/** Renders one block under the audio-thread check; returns its value when uniform, NaN otherwise. */
float renderBlock(juce::AudioSource& source, int n = 256)
{
    juce::AudioBuffer<float> block(2, n);
    block.clear();
    // Clearing alone would let a connector that writes nothing pass for silence. With -99 in one
    // sample an untouched block is not uniform and gives NaN, which equals no expected value.
    block.setSample(0, 0, -99.0f);
    {
        // The buffer is allocated before this scope opens, so the check covers nothing but the
        // connector's own work.
        tarvelion::test::ScopedAudioThreadCheck check("connector block");
        source.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
    }
    const float first = block.getSample(0, 0);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            if (block.getSample(ch, i) != first)
                return std::numeric_limits<float>::quiet_NaN();
    return first;
}
} // namespace

TEST(AudioSourceConnector, ANewConnectorPlaysTheSilentSource)
{
    ReversibleAudioSourceConnector connector;
    connector.prepareToPlay(256, 44100.0);
    EXPECT_EQ(renderBlock(connector), 0.0f);
    EXPECT_EQ(connector.getSource(), SilentReversibleAudioSource::getInstance());
    EXPECT_EQ(connector.getNextReadPosition(), 0);
    EXPECT_EQ(connector.getTotalLength(), 0);
    EXPECT_FALSE(connector.isLooping());
    EXPECT_FALSE(connector.isReversed());
}

TEST(AudioSourceConnector, ConnectingRewindsOnceAndCarriesTheDirection)
{
    // Declared before the connector so that they outlive it: its destructor still calls
    // releaseResources on the source it holds.
    ConstantSource a(1.0f), b(2.0f);
    ReversibleAudioSourceConnector connector;
    a.position = 5000;
    connector.setSource(&a, false);
    EXPECT_EQ(a.position, 0) << "a newly connected source starts from its beginning";
    // Written behind the connector's back: a second rewind would turn the 700 into 0 and show up
    // in the next query.
    a.position = 700;
    connector.setSource(&a, false);
    EXPECT_EQ(connector.getNextReadPosition(), 700) << "connecting the connected source does not rewind it";

    connector.setReversed(true);
    EXPECT_TRUE(a.reversed);
    // Neither 0 nor the 700 left in a, so the 0 read below proves both that b was rewound and that
    // the query goes to b.
    b.position = 300;
    connector.setSource(&b, false);
    EXPECT_TRUE(b.reversed) << "the outgoing direction carries over";
    EXPECT_TRUE(connector.isReversed());
    EXPECT_EQ(connector.getNextReadPosition(), 0) << "queries reach the new source before any block";
    EXPECT_EQ(connector.getTotalLength(), 100000);
}

TEST(AudioSourceConnector, PreparesASourceOnlyOnceTheConnectorIsPrepared)
{
    ConstantSource a(1.0f), b(2.0f);
    {
        ReversibleAudioSourceConnector connector;
        // No block size or rate is known yet, so connecting with true cannot prepare the source
        // here; prepareToPlay makes up for it.
        connector.setSource(&a, true);
        EXPECT_EQ(a.prepares, 0);
        connector.prepareToPlay(256, 44100.0);
        EXPECT_EQ(a.prepares, 1);
        EXPECT_EQ(renderBlock(connector), 1.0f);

        // Releasing also ends the hold on the played source: after the next setSource, a is free
        // without another block having to pass.
        connector.releaseResources();
        EXPECT_EQ(a.releases, 1);
        connector.setSource(&b, true);
        EXPECT_EQ(b.prepares, 0) << "a released connector remembers no rate";
        EXPECT_FALSE(connector.isInUse(&a));
    }
    EXPECT_EQ(b.releases, 1) << "the destructor releases the newest source";
}

TEST(AudioSourceConnector, SwapsAtTheNextBlockBoundary)
{
    ConstantSource a(1.0f), b(2.0f), c(3.0f);
    ReversibleAudioSourceConnector connector;
    connector.setSource(&a, true);
    connector.prepareToPlay(256, 44100.0);
    EXPECT_EQ(renderBlock(connector), 1.0f);

    {
        // The order matters: b is prepared inside setSource, while a may still be playing, and a
        // is given up when the next block starts on b.
        SCOPED_TRACE("one hand-over");
        connector.setSource(&b, true);
        EXPECT_EQ(b.prepares, 1) << "prepared before it is published";
        EXPECT_TRUE(connector.isInUse(&a)) << "the audio thread has not moved on yet";
        EXPECT_EQ(renderBlock(connector), 2.0f) << "the whole next block comes from the new source";
        EXPECT_FALSE(connector.isInUse(&a));
        EXPECT_TRUE(connector.isInUse(&b));
        EXPECT_EQ(a.releases, 0) << "a replaced source is neither released nor deleted";
    }
    {
        SCOPED_TRACE("two hand-overs before the next block");
        // The second call replaces the pending c before a block could pick it up, so the last
        // source set wins.
        connector.setSource(&c, true);
        connector.setSource(&a, true);
        EXPECT_EQ(renderBlock(connector), 1.0f);
        EXPECT_EQ(c.prepares, 1);
        EXPECT_EQ(c.blocks, 0) << "prepared but never played";
    }
    {
        SCOPED_TRACE("handing back the playing source cancels the pending hand-over");
        // Compared as a difference, because a has already been prepared by the earlier steps.
        const int preparesOfA = a.prepares;
        connector.setSource(&b, true);
        // a is still the source being played, since no block ran after b was set. Preparing it
        // again would change it while it may be rendering.
        connector.setSource(&a, true);
        EXPECT_EQ(a.prepares, preparesOfA) << "the playing source is not prepared again under the audio thread";
        const int blocksOfB = b.blocks;
        EXPECT_EQ(renderBlock(connector), 1.0f);
        EXPECT_EQ(b.blocks, blocksOfB);
        EXPECT_EQ(b.releases, 0);
    }
    {
        SCOPED_TRACE("a null source connects silence");
        connector.setSource(nullptr, true);
        EXPECT_EQ(renderBlock(connector), 0.0f);
        EXPECT_EQ(a.releases, 0);
        EXPECT_FALSE(connector.isInUse(&a));
    }
}

TEST(AudioSourceConnector, ReplacedSourcesCanBeDeletedOnceNoLongerInUse)
{
    // The audio thread renders without pause while this thread swaps sources and deletes each
    // replaced one as soon as the connector lets go of it; a block from a deleted source would be
    // caught by the address sanitizer, a torn hand-over by the uniform-block check.
    ReversibleAudioSourceConnector connector;
    connector.prepareToPlay(64, 44100.0);
    std::atomic<bool> stop { false };
    std::atomic<int> badBlocks { 0 }, blocksRendered { 0 };
    std::atomic<long> allocations { 0 };

    std::thread audio([&] {
        juce::AudioBuffer<float> block(2, 64);
        // Silence gives 0 and the sources are numbered upwards from 1, so the level may skip
        // values but never fall. A block below the last one would come from a source already
        // replaced.
        float last = 0.0f;
        tarvelion::test::ScopedAudioThreadCheck check("connector under swaps");
        while (!stop)
        {
            (void) connector.getNextReadPosition();
            connector.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
            const float first = block.getSample(0, 0);
            bool uniform = first >= last;
            for (int ch = 0; ch < 2 && uniform; ++ch)
                for (int i = 0; i < 64 && uniform; ++i)
                    uniform = block.getSample(ch, i) == first;
            badBlocks += uniform ? 0 : 1;
            last = first;
            ++blocksRendered;
        }
        // Read on the audio thread while its check is still open, and passed out through an atomic
        // for the main thread to test after the join.
        allocations = (long) check.getAllocations();
    });
    // Destroying a std::thread that is still joinable ends the program, so leaving early must
    // first stop the loop and join.
    tarvelion::test::ThreadJoiner joinAudio(audio, [&] { stop.store(true); });

    std::vector<ConstantSource*> retired;
    auto collect = [&] {
        // The predicate deletes the source and then returns true, so erase drops the dangling
        // pointer in the same pass. Sources still in use stay for a later call.
        retired.erase(std::remove_if(retired.begin(), retired.end(),
                                     [&](ConstantSource* s) {
                                         if (connector.isInUse(s))
                                             return false;
                                         delete s;
                                         return true;
                                     }),
                      retired.end());
    };
    ConstantSource* current = nullptr;
    for (int i = 1; i <= 300; ++i)
    {
        auto* next = new ConstantSource((float) i);
        // Publish first, retire afterwards: the old source enters the list when its successor is
        // already set, and the current one is never in the list that collect deletes from.
        connector.setSource(next, true);
        if (current != nullptr)
            retired.push_back(current);
        current = next;
        collect();
        // Uneven pauses shift the swaps against the blocks, so some sources may be replaced before
        // they are ever played.
        std::this_thread::sleep_for(std::chrono::microseconds(i % 7 == 0 ? 300 : 30));
    }
    // The block running now may have started before the last swap, but the later ones of these
    // four start after it and so have moved on to the newest source.
    const int renderedBeforeEnd = blocksRendered.load();
    while (blocksRendered.load() < renderedBeforeEnd + 4)
        std::this_thread::yield();
    collect();
    EXPECT_TRUE(retired.empty()) << "every replaced source is released once blocks have moved on";

    stop = true;
    audio.join();
    EXPECT_EQ(badBlocks.load(), 0);
    EXPECT_EQ(allocations.load(), 0);
    // With the audio thread joined, no block will come to complete this hand-over;
    // releaseResources makes the connector let go of the last source so that it can be deleted.
    connector.setSource(nullptr, false);
    connector.releaseResources();
    collect();
    // Empty when the test passes; otherwise this frees what the failed expectation above found
    // left over.
    for (auto* s : retired)
        delete s;
    EXPECT_FALSE(connector.isInUse(current));
    delete current;
}
} // namespace qorv
