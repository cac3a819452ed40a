/*
 * Checks the registry that shares audio readers by name, counts their uses and deletes a reader at
 * its last release. Each reader is built around a ramp reader with a deletion flag, so the tests
 * can see when it dies without touching it afterwards. The registry is a single instance common to
 * all tests, so a test that registers a reader also releases its uses, or the names would still be
 * taken in later tests.
 */
#include "qorv/readers/DecoratedAudioSubsectionReader.h"
#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "qorv/sources/MediaFormatTrasher.h"
#include "qorv/tests/QorvTestSupport.h"

namespace qorv
{
namespace
{
// The flag is shared because it has to outlive the reader: the ramp reader keeps only a raw
// pointer to it, and the tests read it after the deletion.
struct Made
{
    ExtendedAudioFormatReader* reader;
    std::shared_ptr<std::atomic<bool>> deleted;
};

// Both kinds come back as a base pointer, so releaseReader is not told the kind by the pointer's
// type.
template <typename T = ExtendedAudioFormatReader>
Made makeReader()
{
    auto flag = std::make_shared<std::atomic<bool>>(false);
    auto* ramp = new test::RampReader(2, 1000);
    ramp->deletedFlag = flag.get();
    if constexpr (std::is_same_v<T, ExtendedStreamedAudioFormatReader>)
        return { new ExtendedStreamedAudioFormatReader(ramp, true, false), flag };
    else
        return { new ExtendedAudioFormatReader(ramp, true, false, false), flag };
}

TEST(MediaFormatTrasher, SharesOneReaderPerNameAndDeletesAtTheLastRelease)
{
    auto& trasher = *MediaFormatTrasher::getInstance();
    auto first = makeReader();
    auto second = makeReader();

    // A copy, because registerReader may overwrite the pointer it is given: if the name is taken,
    // it returns false, points r at the reader already held and adds a use to that one.
    auto* r = first.reader;
    EXPECT_TRUE(trasher.registerReader("/media/a.wav", r));
    r = second.reader;
    EXPECT_FALSE(trasher.registerReader("/media/a.wav", r));
    EXPECT_EQ(r, first.reader);
    EXPECT_EQ(first.reader->getUseCount(), 2);
    delete second.reader; // the caller discards its own

    EXPECT_EQ(trasher.acquireReader("/media/a.wav"), first.reader);
    EXPECT_EQ(first.reader->getUseCount(), 3);
    // Three uses are open: the first registration, the second one that was redirected, and the
    // acquire. Two releases leave one.
    for (int i = 0; i < 2; ++i)
        trasher.releaseReader(first.reader);
    EXPECT_FALSE(*first.deleted);
    trasher.releaseReader(first.reader);
    EXPECT_TRUE(*first.deleted);
    EXPECT_EQ(trasher.acquireReader("/media/a.wav"), nullptr);
}

TEST(MediaFormatTrasher, UnregisteredReadersAreDeletedByKind)
{
    auto& trasher = *MediaFormatTrasher::getInstance();
    auto plain = makeReader();
    trasher.releaseReader(plain.reader);
    EXPECT_TRUE(*plain.deleted);

    auto streamed = makeReader<ExtendedStreamedAudioFormatReader>();
    // A new reader already stands for one use, so a single release deleted the plain one above.
    // With this increment it takes two.
    streamed.reader->incrementUseCount();
    trasher.releaseReader(streamed.reader);
    EXPECT_FALSE(*streamed.deleted);
    trasher.releaseReader(streamed.reader);
    EXPECT_TRUE(*streamed.deleted);
}

TEST(MediaFormatTrasher, RenamingRekeysTemporaryNamesAndNeverTakesAUseOfAnotherReader)
{
    auto& trasher = *MediaFormatTrasher::getInstance();
    auto memory = makeReader();
    auto other = makeReader();
    auto* r = memory.reader;
    ASSERT_TRUE(trasher.registerReader("SampleMemory_1", r));
    r = other.reader;
    ASSERT_TRUE(trasher.registerReader("/rec/taken.wav", r));

    // Onto a name held by another reader: nothing changes, and no use of that reader leaks.
    EXPECT_FALSE(trasher.renameReader(memory.reader, "/rec/taken.wav"));
    // Still only the use from its own registration; a count of 2 would keep it alive past its
    // single release below.
    EXPECT_EQ(other.reader->getUseCount(), 1);
    EXPECT_TRUE(trasher.isRegistered("SampleMemory_1"));

    EXPECT_TRUE(trasher.renameReader(memory.reader, "/rec/take1.wav"));
    EXPECT_FALSE(trasher.isRegistered("SampleMemory_1"));
    EXPECT_EQ(trasher.acquireReader("/rec/take1.wav"), memory.reader);

    // A second, permanent name: one use count, and the last release clears both names.
    EXPECT_TRUE(trasher.renameReader(memory.reader, "/rec/alias.wav"));
    // Two uses to give back, from registerReader and acquireReader. Neither rename added one.
    trasher.releaseReader(memory.reader);
    trasher.releaseReader(memory.reader);
    EXPECT_TRUE(*memory.deleted);
    EXPECT_FALSE(trasher.isRegistered("/rec/take1.wav"));
    EXPECT_FALSE(trasher.isRegistered("/rec/alias.wav"));

    trasher.releaseReader(other.reader);
    EXPECT_TRUE(*other.deleted);

    // A reader the registry does not hold (never registered, or its last use already released)
    // gets no name: a late completion must not bring back a reader on its way out.
    auto loose = makeReader();
    EXPECT_FALSE(trasher.renameReader(loose.reader, "/rec/late.wav"));
    EXPECT_FALSE(trasher.isRegistered("/rec/late.wav"));
    // The refused rename left the use count alone, so this one release is still the last.
    trasher.releaseReader(loose.reader);
    EXPECT_TRUE(*loose.deleted);
}

TEST(MediaFormatTrasher, SubsectionReaderHandsItsSourceBackToTheRegistry)
{
    auto& trasher = *MediaFormatTrasher::getInstance();
    auto shared = makeReader();
    auto* r = shared.reader;
    ASSERT_TRUE(trasher.registerReader("/media/b.wav?start=10&lengthInMs=5", r));
    // This second use is the one the subsection reader takes over and releases when it is
    // destroyed. Without it, the end of the inner scope would delete the reader and the checks
    // after it would read freed memory.
    ASSERT_EQ(trasher.acquireReader("/media/b.wav?start=10&lengthInMs=5"), shared.reader);
    {
        DecoratedAudioSubsectionReader sub(shared.reader, 100, 200);
        EXPECT_EQ(sub.lengthInSamples, 200);
        juce::AudioBuffer<float> out(2, 10);
        ASSERT_TRUE(sub.read(&out, 0, 10, 0, true, true));
        // The section starts at 100, so its sample 3 is sample 103 of the source.
        EXPECT_EQ(out.getSample(0, 3), test::RampReader::valueAt(0, 103));
    }
    EXPECT_FALSE(*shared.deleted);
    EXPECT_EQ(shared.reader->getUseCount(), 1);
    trasher.releaseReader(shared.reader);
    EXPECT_TRUE(*shared.deleted);
}
} // namespace
} // namespace qorv
