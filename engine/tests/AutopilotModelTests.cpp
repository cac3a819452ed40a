#include "engine/audio/PadAudioProcessor.h"
#include "engine/autopilot/AutopilotModel.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"
#include "tests/AllocationGuard.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace tarvelion_engine
{
namespace
{
struct TimedCommand
{
    double beat;
    AutopilotCommand command;
};

// A pack of columns x rows; every place has media unless listed as empty.
void autopilotPack(Session& session, int columns, int rows, const std::set<std::pair<int, int>>& empty = {})
{
    session.setPackGridSize(columns, rows);
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
        {
            session.getGridPad(0, c, r)->setMediaPathOnly(
                empty.count({ c, r }) != 0 ? "" : "pads:" + juce::String(c * 10 + r));
            session.getGridPad(0, c, r)->setQuantizeValue(-1.0); // a loaded pad follows the pack's quantise
        }
}

// Feeds positions from `from` to `to` in quarter beats, as the audio thread does, and collects the
// commands the way the message thread does after each block.
std::vector<TimedCommand> runAutopilotModel(AutopilotModel& model, double from, double to)
{
    std::vector<TimedCommand> out;
    for (double beat = from; beat <= to; beat += 0.25)
    {
        bool handed = false;
        {
            tarvelion::test::ScopedAudioThreadCheck check("autopilot model");
            model.feedPosition(beat);
            handed = model.handOverCommands();
        }
        AutopilotCommand command;
        while (handed && model.nextCommand(command))
            out.push_back({ beat, command });
    }
    return out;
}

// The rows started, in order, one entry per row change.
std::vector<int> startedRows(const std::vector<TimedCommand>& commands)
{
    std::vector<int> rows;
    double lastBeat = -1.0;
    for (const auto& c : commands)
        if (c.command.play && c.beat != lastBeat)
        {
            rows.push_back(c.command.row);
            lastBeat = c.beat;
        }
    return rows;
}

TEST(AutopilotModels, LinesChangeRowTwoBeatsBeforeThePhraseWithFourBeatQuantize)
{
    Session session;
    autopilotPack(session, 3, 4);
    AutopilotModelLine lines;
    lines.setCount(2);
    lines.prepare(16.0);
    EXPECT_TRUE(lines.takeStopAllRequest());
    EXPECT_FALSE(lines.takeStopAllRequest());

    const auto commands = runAutopilotModel(lines, 0.0, 20.0);
    ASSERT_EQ(commands.size(), 2u + 3u + 2u);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(commands[(size_t) i].beat, 0.0);
        EXPECT_TRUE(commands[(size_t) i].command.play);
        EXPECT_EQ(commands[(size_t) i].command.row, 0);
    }
    EXPECT_NE(commands[0].command.column, commands[1].command.column);
    for (size_t i = 2; i < 5; ++i) // every column of row 0 stops, then two of row 1 start
    {
        EXPECT_EQ(commands[i].beat, 14.0);
        EXPECT_FALSE(commands[i].command.play);
        EXPECT_EQ(commands[i].command.row, 0);
        EXPECT_EQ(commands[i].command.column, (int) i - 2);
    }
    for (size_t i = 5; i < 7; ++i)
    {
        EXPECT_EQ(commands[i].beat, 14.0);
        EXPECT_TRUE(commands[i].command.play);
        EXPECT_EQ(commands[i].command.row, 1);
    }
    for (const auto& c : commands)
        EXPECT_EQ(c.command.quantize, 6); // on the four-beat boundary: beat 16

    // The division below four beats (two) is shorter than a 4-beat row: the lead stays two beats.
    AutopilotModelLine shortRows;
    shortRows.prepare(4.0);
    const auto early = runAutopilotModel(shortRows, 0.0, 6.0);
    ASSERT_GE(early.size(), 7u);
    EXPECT_EQ(early[2].beat, 2.0);
    EXPECT_FALSE(early[2].command.play);
    EXPECT_EQ(early[5].beat, 2.0);
    EXPECT_EQ(early[5].command.row, 1);
}

TEST(AutopilotModels, RowOrderOfTheLineModels)
{
    const struct
    {
        bool bounce;
        std::set<std::pair<int, int>> empty;
        std::vector<int> rows;
    } cases[] = {
        { true, {}, { 0, 1, 2, 3, 2, 1, 0, 1, 2 } },
        { false, {}, { 0, 1, 2, 3, 0, 1, 2, 3, 0 } },
        { false, { { 0, 1 }, { 1, 1 } }, { 0, 2, 3, 0, 2, 3 } }, // row 1 has no media: skipped
    };
    for (const auto& c : cases)
    {
        Session session;
        autopilotPack(session, 2, 4, c.empty);
        AutopilotModelLine lines;
        AutopilotModelLineBounce bounce;
        AutopilotModelLine& model = c.bounce ? bounce : lines;
        model.prepare(4.0);
        const auto rows = startedRows(runAutopilotModel(model, 0.0, 4.0 * (double) c.rows.size() - 3.0));
        EXPECT_EQ(rows, c.rows) << model.getName();
    }
}

TEST(AutopilotModels, RandomKeepsCountPadsInDifferentColumns)
{
    Session session;
    autopilotPack(session, 3, 3);
    AutopilotModelRandom model;
    model.setCount(2);
    model.prepare(4.0);
    const auto commands = runAutopilotModel(model, 0.0, 60.0);

    std::vector<std::pair<int, int>> playing;
    std::vector<double> startBeats;
    for (const auto& c : commands)
    {
        EXPECT_EQ(c.command.quantize, 4);
        const std::pair<int, int> place { c.command.column, c.command.row };
        if (!c.command.play)
        {
            ASSERT_FALSE(playing.empty());
            EXPECT_EQ(playing.front(), place); // the oldest stops
            playing.erase(playing.begin());
            continue;
        }
        startBeats.push_back(c.beat);
        // A new pad in a playing column takes its place without a stop of its own.
        for (auto it = playing.begin(); it != playing.end(); ++it)
            if (it->first == place.first)
            {
                playing.erase(it);
                break;
            }
        playing.push_back(place);
        ASSERT_LE(playing.size(), 2u);
    }
    ASSERT_GE(startBeats.size(), 10u);
    EXPECT_EQ(startBeats[0], 0.0); // the first update acts at once
    for (size_t i = 1; i < startBeats.size(); ++i)
        EXPECT_EQ(startBeats[i], 4.0 * (double) i - 1.0); // one beat early, quantised to the next beat
}

TEST(AutopilotModels, StopAsksOnlyNonLoopPadsAndDropsWhatTheMessageThreadHasNotRead)
{
    Session session;
    autopilotPack(session, 2, 2);
    PadAudioProcessor loop("loop", false), oneShot("one shot", false);
    oneShot.setPlayMode(PadAudioProcessor::oneShotMode);
    session.getGridPad(0, 0, 0)->setAudioProcessor(&loop);
    session.getGridPad(0, 1, 1)->setAudioProcessor(&oneShot);
    session.getBeatClock().start(0.0);
    session.getGridPad(0, 0, 0)->setPlayModeId(Pad::loopPlayMode);
    session.getGridPad(0, 1, 1)->setPlayModeId(Pad::oneShotPlayMode);
    for (auto* pad : { session.getGridPad(0, 0, 0), session.getGridPad(0, 1, 1) })
        pad->setDirectPlayState(true); // both play: only the one-shot is asked to stop

    AutopilotModelLine lines;
    lines.prepare(4.0);
    {
        tarvelion::test::ScopedAudioThreadCheck check("autopilot model");
        lines.feedPosition(0.0);
        ASSERT_TRUE(lines.handOverCommands());
        lines.feedPosition(2.0); // row 1: queued but not handed over, the consumer is busy
        EXPECT_FALSE(lines.handOverCommands());
        lines.stop(); // a model switch on the audio thread
    }
    EXPECT_TRUE(session.getGridPad(0, 1, 1)->isPlayPending());
    EXPECT_FALSE(session.getGridPad(0, 0, 0)->isPlayPending());

    AutopilotCommand command;
    EXPECT_FALSE(lines.nextCommand(command)); // row 0's starts were discarded
    EXPECT_TRUE(lines.handOverCommands());    // the message thread is idle again
    int left = 0;
    while (lines.nextCommand(command))
        ++left;
    EXPECT_EQ(left, 2 + 2);

    // A grid without media leaves a model idle.
    autopilotPack(session, 2, 2, { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 } });
    AutopilotModelRandom idle;
    idle.prepare(4.0);
    EXPECT_TRUE(idle.isGridEmpty());
    EXPECT_FALSE(idle.takeStopAllRequest());
    EXPECT_TRUE(runAutopilotModel(idle, 0.0, 16.0).empty());
    session.getGridPad(0, 0, 0)->setAudioProcessor(nullptr); // the processors go first
    session.getGridPad(0, 1, 1)->setAudioProcessor(nullptr);
}

// The audio thread runs Lines through many fast phrases while the message thread reads: every
// command arrives once, in the order produced (each row's stops, then the next row's starts).
TEST(AutopilotModels, CommandsCrossTheThreadsWholeAndInOrder)
{
    Session session;
    autopilotPack(session, 4, 4);
    AutopilotModelLine lines;
    lines.setCount(4);
    lines.prepare(1.0);
    std::atomic<bool> done { false };
    std::thread audio([&] {
        for (int i = 0; i < 4000; ++i)
        {
            lines.feedPosition(i * 0.25);
            // A test's pace: the next phrase waits until this one's commands were handed over.
            while (lines.getNumQueued() > 0 && !lines.handOverCommands())
                std::this_thread::yield();
        }
        done.store(true);
    });
    tarvelion::test::ThreadJoiner joinAudio(audio);
    std::vector<AutopilotCommand> received;
    AutopilotCommand command;
    while (!done.load())
        while (lines.nextCommand(command))
            received.push_back(command);
    audio.join();
    while (lines.nextCommand(command))
        received.push_back(command);

    // Row r starts (4), then from every later row change: 4 stops of the current row, 4 starts.
    ASSERT_GE(received.size(), 4u);
    int row = 0;
    for (size_t i = 0; i < 4; ++i)
        ASSERT_TRUE(received[i].play && received[i].row == 0);
    for (size_t i = 4; i + 8 <= received.size(); i += 8)
    {
        for (size_t k = 0; k < 4; ++k)
            ASSERT_TRUE(!received[i + k].play && received[i + k].row == row && received[i + k].column == (int) k) << i;
        row = (row + 1) % 4;
        for (size_t k = 4; k < 8; ++k)
            ASSERT_TRUE(received[i + k].play && received[i + k].row == row) << i;
    }
    EXPECT_EQ((received.size() - 4) % 8, 0u);
    EXPECT_EQ(received.size(), 4u + 8u * 1000u); // a change half a beat before each of beats 1 to 1000
}
} // namespace
} // namespace tarvelion_engine
