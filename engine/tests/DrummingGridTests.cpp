#include "control/ControlCenter.h"
#include "control/StateChangeListener.h"
#include "engine/session/DrummingGrid.h"
#include "engine/tests/GraphTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace tarvelion_engine
{
namespace
{
using graph_test::graphFeatures;
using graph_test::GraphRig;

bool drumGroupHolds(GraphRig& rig, int column, PadAudioProcessor* processor)
{
    auto* group = rig.processor().getColumnProcessor(rig.processor().getNumPadColumns() + column);
    for (int i = 0; i < group->getPadCount(); ++i)
        if (group->getPad(i) == processor)
            return true;
    return false;
}

TEST(DrummingGrid, NamesAndPlacesItsPadsAndLimitsThemToTheGridSize)
{
    GraphRig rig(graphFeatures(false, true), 44100.0, 256);
    auto& grid = *rig.session.getDrummingGrid();
    ASSERT_EQ(grid.getNumPads(), 100);
    EXPECT_EQ(grid.getProcessor(0)->getName(), "DrummingPad1");
    EXPECT_EQ(grid.getProcessor(99)->getName(), "DrummingPad100");
    EXPECT_EQ(grid.getPad(37)->getColumn(), 13);
    EXPECT_EQ(grid.getPad(37)->getRow(), 7);
    EXPECT_EQ(grid.getIndexColumn(37), 0); // its default channel: drum column 3 lies in the first half
    EXPECT_EQ(rig.processor().getColumnProcessor(13)->getName(), "Hand4");
    EXPECT_TRUE(rig.processor().getColumnProcessor(13)->isDrummingColumn());

    rig.start();
    rig.render(1);
    EXPECT_TRUE(grid.isProcessorEnabled(grid.getProcessor(47)));
    // Drum column 4 lies outside a grid of four columns; the enabled map reaches the audio thread
    // at the next block.
    grid.setGridSize(4, 8);
    EXPECT_TRUE(grid.isProcessorEnabled(grid.getProcessor(47)));
    rig.render(1);
    EXPECT_FALSE(grid.isProcessorEnabled(grid.getProcessor(47)));
    EXPECT_TRUE(grid.isProcessorEnabled(grid.getProcessor(37)));
    EXPECT_FALSE(grid.isProcessorEnabled(grid.getProcessor(38))); // row 8
    EXPECT_FALSE(grid.isProcessorEnabled(nullptr));
    EXPECT_TRUE(grid.isInGrid(-1, 23));
    EXPECT_FALSE(grid.isInGrid(-1, 48));
    EXPECT_EQ(grid.getIndexColumn(47), -1);
}

TEST(DrummingGrid, RoutingChangesReachTheDrumColumnsAtTheNextBlockInOrder)
{
    GraphRig rig(graphFeatures(false, true), 44100.0, 256);
    auto& grid = *rig.session.getDrummingGrid();
    rig.start();
    rig.render(1);
    auto* drum = grid.getProcessor(37);
    ASSERT_TRUE(drumGroupHolds(rig, 0, drum));

    grid.route(37, 5, true);
    EXPECT_TRUE(drumGroupHolds(rig, 0, drum)); // the audio thread has not taken the change yet
    rig.render(1);
    EXPECT_FALSE(drumGroupHolds(rig, 0, drum));
    EXPECT_TRUE(drumGroupHolds(rig, 5, drum));

    // Two changes between blocks are applied in order; one to the same column records nothing.
    grid.route(37, 2, true);
    grid.route(37, 8, true);
    grid.route(37, 8, true);
    EXPECT_TRUE(rig.session.getMixerChannel(8)->hasPad(grid.getPad(37)));
    EXPECT_FALSE(rig.session.getMixerChannel(5)->hasPad(grid.getPad(37)));
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        rig.render(1);
        return drumGroupHolds(rig, 8, drum);
    }));
    EXPECT_FALSE(drumGroupHolds(rig, 2, drum));
    EXPECT_FALSE(drumGroupHolds(rig, 5, drum));
    EXPECT_EQ(grid.getPadColumn(grid.getPad(37)), 8);

    // A drum pad moved to another place takes its routing and its sound along.
    rig.processor().queuePadExchange(13, 7, 10, 0);
    rig.render(1);
    EXPECT_EQ(grid.getProcessor(0), drum);
    EXPECT_EQ(grid.getIndexColumn(0), 8);
    EXPECT_EQ(grid.getPad(0)->getAudioProcessor(), drum);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return rig.session.getMixerChannel(8)->hasPad(grid.getPad(0)); }));
    EXPECT_TRUE(rig.session.getMixerChannel(0)->hasPad(grid.getPad(37)));
}

/** Counts the "Column" mute states each device posts (every broadcast of a channel posts it once). */
class DrumRoutingPosts final : public control::StateChangeListener
{
public:
    void stateChanged(const control::ControlCenter*, const control::ControlState& state) override
    {
        if (state.address.getFamily() == MixerChannel::familyCode && state.address.getControl() == MixerChannel::muteId
            && state.address.getDevice() >= 1 && state.address.getDevice() <= 10)
            ++posts[(size_t) state.address.getDevice() - 1];
    }
    std::vector<int> counts() const
    {
        std::vector<int> result;
        for (const auto& p : posts)
            result.push_back(p.load());
        return result;
    }

private:
    std::array<std::atomic<int>, 10> posts {};
};

TEST(DrummingGrid, AMoveFromOneColumnToAnotherHasBothColumnsPostTheirOutputs)
{
    control::ControlCenter centre;
    control::ControlCenter::setProgramControlCenter(&centre);
    DrumRoutingPosts listener;
    centre.addStateChangeListener(listener);
    centre.finishStartUpRegistration();
    {
        GraphRig rig(graphFeatures(false, true), 44100.0, 256);
        auto& grid = *rig.session.getDrummingGrid();
        // The session heads the centre's chain; its router reaches the channels it registered.
        centre.setMainControllable(&rig.session);
        // (The first column's post when the grid is made comes before the chain exists.)
        std::vector<int> expected(10, 0);
        const struct
        {
            int column;
            std::vector<int> posting;
        } moves[] = {
            { 5, { 0, 5 } }, // drum pad 37 from its default channel 0 (drum column 3 of the first half) to 5
            { 5, {} },       // already there: nothing
            { -1, { 5 } },   // unrouted: the column it left
            { 7, {} },       // routed again from nowhere: no column lost it
            { 2, { 7, 2 } },
        };
        for (const auto& move : moves)
        {
            grid.route(37, move.column, true);
            for (const int c : move.posting)
                ++expected[(size_t) c];
            EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return listener.counts() == expected; }))
                << "to column " << move.column;
        }
        tarvelion::test::pump(50);
        EXPECT_EQ(listener.counts(), expected) << "no further posts";
        centre.setMainControllable(nullptr);
    }
    centre.removeStateChangeListener(listener);
    control::ControlCenter::setProgramControlCenter(nullptr);
}

TEST(DrummingGrid, InTheVideoEditionDrumColumnEightsRequestReachesDrumPadZero)
{
    GraphRig rig(graphFeatures(false, true, true), 44100.0, 256);
    auto& grid = *rig.session.getDrummingGrid();
    ASSERT_EQ(grid.getNumPads(), 64);
    ASSERT_EQ(rig.processor().getNumColumns(), 16);
    auto* drum = grid.getProcessor(0);
    drum->setSource(rig.media.makeSource(), false, 16, 120.0);
    rig.start();
    rig.processor().setPadPlayRequest(8, 0, true, true);
    rig.render(3);
    EXPECT_TRUE(drum->isPlaying());
    EXPECT_FALSE(rig.session.getGridPad(0, 7, 0)->getAudioProcessor()->isPlaying());
    EXPECT_GT(rig.left().back(), 0.1f);
}

TEST(DrummingGrid, RoutingAndRequestsFromTheMessageThreadWhileBlocksRun)
{
    GraphRig rig(graphFeatures(false, true), 44100.0, 256);
    auto& grid = *rig.session.getDrummingGrid();
    rig.start();
    std::atomic<bool> done { false };
    std::thread audio([&] {
        while (!done.load())
            rig.render(1);
    });
    tarvelion::test::ThreadJoiner joinAudio(audio, [&] { done.store(true); });
    for (int i = 0; i < 200; ++i)
    {
        grid.route(i % 100, (i * 7) % 10, true);
        if (i % 50 == 0)
            grid.setGridSize(10 - i / 50, 10);
        rig.processor().setPadPlayRequest(10 + i % 10, i % 10, i % 3 != 0, true);
        rig.processor().queuePadExchange(10 + i % 10, i % 10, 10 + (i + 3) % 10, (i + 5) % 10);
        tarvelion::test::pump(1);
    }
    // Every change lands: the drum columns end as the routing says.
    grid.route(5, 9, true);
    const bool settled = tarvelion::test::pumpUntil([&] {
        const juce::ScopedLock guard(rig.session.getAudioLock());
        return drumGroupHolds(rig, grid.getIndexColumn(5), grid.getProcessor(5));
    });
    done.store(true);
    audio.join();
    EXPECT_TRUE(settled);
}
} // namespace
} // namespace tarvelion_engine
