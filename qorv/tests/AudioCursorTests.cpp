/*
 * Checks the cursor's arithmetic on a media source's list of played segments, each a start and a
 * signed length, where a negative length runs backwards and a length of 0 is a mark. The cursor
 * works on the source's own list, so the tests fill that list, by hand or by playing, advance the
 * cursor and read the list back. Audio-thread checks guard the calls that must not allocate.
 */
#include "qorv/sources/AudioCursor.h"
#include "qorv/sources/MediaSource.h"
#include "tests/AllocationGuard.h"

#include <gtest/gtest.h>

namespace qorv
{
namespace
{
using Segments = std::vector<MediaSource::Segment>;

struct CursorFixture
{
    CursorFixture() { source.prepareToPlay(512, 48000.0); }
    void setList(const Segments& list) { source.getPlayedSegments() = list; }
    const Segments& list() const { return source.getPlayedSegments(); }

    MediaSource source { nullptr };
    PlayerAudioCursor cursor { &source };
};

TEST(AudioCursor, AdvanceConsumesSegmentsInBothDirectionsWithoutAllocating)
{
    CursorFixture f;
    f.setList({ { 100, 50 }, { 200, -30 }, { 0, 10 } });
    const Segments afterFirst { { 190, -20 }, { 0, 10 } }, afterSecond { { 10, 0 } };
    juce::int64 reached[3] {};
    Segments lists[3];
    // Reserved up front so that copying a list inside the check needs no allocation of its own.
    for (auto& l : lists)
        l.reserve(8);
    {
        tarvelion::test::ScopedAudioThreadCheck check;
        reached[0] = f.cursor.advance(0);
        lists[0] = f.list();
        // 50 samples finish the first segment and 10 go backwards from 200, reaching 190 with 20
        // left; the next 100 outrun the remaining 30 and stop at the end, 10.
        reached[1] = f.cursor.advance(60);
        lists[1] = f.list();
        reached[2] = f.cursor.advance(100);
        lists[2] = f.list();
    }
    EXPECT_EQ(reached[0], 100);
    EXPECT_EQ(lists[0].size(), 3u);
    EXPECT_EQ(reached[1], 190);
    EXPECT_EQ(lists[1], afterFirst);
    EXPECT_EQ(reached[2], 10);
    EXPECT_EQ(lists[2], afterSecond);

    // Consuming exactly the first segment leaves a mark at its end before the rest.
    f.setList({ { 100, 50 }, { 0, 0 }, { 400, 20 } });
    EXPECT_EQ(f.cursor.advance(50), 150);
    EXPECT_EQ(f.list(), (Segments { { 150, 0 }, { 0, 0 }, { 400, 20 } }));
    // Marks count no samples.
    EXPECT_EQ(f.cursor.advance(5), 405);
    EXPECT_EQ(f.list(), (Segments { { 405, 15 } }));
    // A negative count collapses to the end of the list.
    EXPECT_EQ(f.cursor.advance(-1), 420);
    EXPECT_EQ(f.list(), (Segments { { 420, 0 } }));
}

TEST(AudioCursor, SegmentsLongerThan32BitsAreCountedIn64)
{
    CursorFixture f;
    // Cut to a signed 32-bit integer, this length would turn negative and read as a backwards
    // segment.
    const juce::int64 huge = 3'000'000'000LL;
    f.setList({ { 0, huge }, { huge + 100, 10 } });
    EXPECT_EQ(f.cursor.advance(1000), 1000);
    EXPECT_EQ(f.list(), (Segments { { 1000, huge - 1000 }, { huge + 100, 10 } }));
}

TEST(AudioCursor, MoveToCollapseAndMissingMediaSource)
{
    CursorFixture f;
    f.setList({ { 100, 50 }, { 300, 5 } });
    EXPECT_EQ(f.cursor.collapse(), 305);
    EXPECT_EQ(f.list(), (Segments { { 305, 0 } }));
    EXPECT_EQ(f.cursor.moveTo(77), 77);
    EXPECT_EQ(f.list(), (Segments { { 77, 0 } }));
    EXPECT_FALSE(f.cursor.isEmpty());

    MediaSource unprepared(nullptr);
    PlayerAudioCursor fresh(&unprepared);
    EXPECT_TRUE(fresh.isEmpty());
    EXPECT_EQ(fresh.advance(10), 0);

    PlayerAudioCursor none;
    EXPECT_EQ(none.advance(10), 0);
    EXPECT_EQ(none.moveTo(10), 0);
    EXPECT_EQ(none.collapse(), 0);
    EXPECT_TRUE(none.isEmpty());
    none.setMediaSource(&f.source);
    // The fixture's list still holds the mark that moveTo(77) left, since the calls made without a
    // source did not touch it.
    EXPECT_EQ(none.advance(0), 77);
}

TEST(AudioCursor, FollowsTheMediaSourceAsItPlays)
{
    CursorFixture f;
    f.source.setNextReadPosition(1000);
    juce::AudioBuffer<float> out(2, 256);
    juce::int64 reached = 0;
    {
        tarvelion::test::ScopedAudioThreadCheck check;
        f.source.getNextAudioBlock(juce::AudioSourceChannelInfo(out));
        f.source.getNextAudioBlock(juce::AudioSourceChannelInfo(out));
        reached = f.cursor.advance(300);
    }
    // Two blocks of 256 extend one segment from 1000 to 1512; 300 of its 512 samples are consumed,
    // which leaves 212.
    EXPECT_EQ(reached, 1300);
    EXPECT_EQ(f.list(), (Segments { { 1300, 212 } }));
}
} // namespace
} // namespace qorv
