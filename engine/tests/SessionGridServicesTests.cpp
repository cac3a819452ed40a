/*
 * Checks what a session's grid services do to its pads and clock with no audio graph running, and
 * how missing media is reported. The pad tests give pads playing processors, call a service on the
 * session and read the effect in one of two places. A stop or start held for a beat boundary shows
 * as a pending flag on the pad; an immediate stop shows on the processor once a block has been run
 * through it by hand. Features are set before a session is built, and the pad helper is declared
 * after it, so that it detaches its processors while the session still exists.
 */
#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/GridLayout.h"
#include "engine/session/Session.h"
#include "engine/tests/GraphTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace tarvelion_engine
{
namespace
{
using Cell = std::pair<int, int>;
constexpr int gridQuarterBar = 4; // one beat: a stop on it waits for the boundary

/** Processors of the test's own, each playing constant media, in place of the pads' processors of the
    session's grids: what the services stop or start shows on them without running the graph. Each
    pad is prepared as a loaded one: a media path, the pack's quantise and a play mode. */
class PlayingPads
{
public:
    explicit PlayingPads(Session& s) : session(s) {}

    // Returns a reference that stays good for the helper's lifetime. The pad gets a plain pointer
    // and the helper keeps ownership, which is why the destructor has to take the pointer back.
    PadAudioProcessor& play(Pad& pad, bool start = true)
    {
        // Held by unique_ptr so that a processor keeps its address when the vector grows; pads and
        // tests hold pointers to earlier ones by then.
        processors.push_back(std::make_unique<PadAudioProcessor>("pad", false));
        auto& processor = *processors.back();
        processor.prepareToPlay(48000.0, 256);
        processor.setSource(media.makeSource(), false, 4, 120.0);
        pad.setAudioProcessor(&processor);
        pad.setMediaPathOnly("pads:constant");
        pad.setQuantizeValue(-1.0);
        pad.setPlayModeId(pad.getGridKind() == 1 ? Pad::oneShotPlayMode : Pad::loopPlayMode);
        if (start)
        {
            // With no graph to drive the processor, one block of 256 samples (about 5.3 ms at 48
            // kHz) is run here, so the services meet a pad that is already under way.
            processor.start(false);
            render(processor);
        }
        return processor;
    }

    void playMainGrid()
    {
        for (int c = 0; c < grid_layout::padColumns(); ++c)
            for (int r = 0; r < grid_layout::rowsPerColumn(); ++r)
                play(*session.getGridPad(0, c, r));
    }

    // The output is thrown away; the call is for its effect on the processor's state. Run it after
    // a stop and before reading isPlaying().
    static void render(PadAudioProcessor& processor)
    {
        juce::AudioBuffer<float> block(2, 256);
        juce::MidiBuffer midi;
        processor.processBlock(block, midi);
    }

    /** The main-grid cells whose pad waits for a quantised action. */
    std::set<Cell> waitingCells() const
    {
        // The flag covers a pending stop as well as a pending start. After playMainGrid() the pads
        // already play, so a cell listed here is one that waits to stop.
        std::set<Cell> cells;
        for (int c = 0; c < grid_layout::padColumns(); ++c)
            for (int r = 0; r < grid_layout::rowsPerColumn(); ++r)
                if (session.getGridPad(0, c, r)->isPlayPending())
                    cells.insert({ c, r });
        return cells;
    }

    // Runs before the members are destroyed, so no pad is left pointing at a freed processor. A
    // pad that holds some other processor keeps it. Without drumming there are no drum pads and
    // the second loop does nothing.
    ~PlayingPads()
    {
        for (int c = 0; c < grid_layout::padColumns(); ++c)
            for (int r = 0; r < grid_layout::rowsPerColumn(); ++r)
                if (auto* pad = session.getGridPad(0, c, r); pad != nullptr && isOwn(pad->getAudioProcessor()))
                    pad->setAudioProcessor(nullptr);
        for (int i = 0; i < session.getNumDrumPads(); ++i)
            if (isOwn(session.getDrumPad(i)->getAudioProcessor()))
                session.getDrumPad(i)->setAudioProcessor(nullptr);
    }

private:
    // Compares addresses, so null matches nothing and a pad without a processor is passed over.
    bool isOwn(const PadAudioProcessor* p) const
    {
        for (auto& own : processors)
            if (own.get() == p)
                return true;
        return false;
    }

    Session& session;
    // Declared before the processors, and so destroyed after them: their sources were made from
    // it.
    graph_test::ConstantMedia media { 0.25f, 2.0, 48000.0 };
    std::vector<std::unique_ptr<PadAudioProcessor>> processors;
};

// Builds the expected set to hold against waitingCells(). A rule of "column 2 but not row 3" gives
// nine cells; "anything but column 4, row 4" gives 99.
std::set<Cell> cellsWhere(const std::function<bool(int, int)>& rule)
{
    std::set<Cell> cells;
    for (int c = 0; c < 10; ++c)
        for (int r = 0; r < 10; ++r)
            if (rule(c, r))
                cells.insert({ c, r });
    return cells;
}

TEST(SessionGridServices, ExclusiveLaunchStopsTheScopeOfTheModeOnTheDivision)
{
    struct Case
    {
        const char* name;
        int mode;
        bool autopilot;
        Cell start;
        std::function<bool(int, int)> stopped;
    };
    // Mode 3 stops nothing by itself, yet with the autopilot running it has to act like mode 1 and
    // stop the rest of the column. The last case starts at column 10, one past the main grid, so
    // even the whole-grid mode must leave the main pads alone.
    const Case cases[] = {
        { "one pad per column", 1, false, { 2, 3 }, [](int c, int r) { return c == 2 && r != 3; } },
        { "none, under the autopilot", 3, true, { 2, 3 }, [](int c, int r) { return c == 2 && r != 3; } },
        { "one pad per row", 2, false, { 0, 5 }, [](int c, int r) { return r == 5 && c != 0; } },
        { "the whole grid", 0, false, { 4, 4 }, [](int c, int r) { return c != 4 || r != 4; } },
        { "none", 3, false, { 2, 3 }, [](int, int) { return false; } },
        { "outside the grid", 0, false, { 10, 3 }, [](int, int) { return false; } },
    };
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    for (const auto& c : cases)
    {
        Session session;
        session.getBeatClock().start(0.0); // a stopped clock has nothing to wait for
        PlayingPads pads(session);
        pads.playMainGrid();
        session.setExclusiveMode(c.mode);
        session.setAutopilotRunning(c.autopilot);
        // The last argument is the choke group, 0 here, so the mode alone decides what stops. As
        // no graph runs, the clock does not carry the stops out and they are still pending when
        // read below.
        session.applyExclusiveLaunch(c.start.first, c.start.second, gridQuarterBar, 0);
        EXPECT_EQ(pads.waitingCells(), cellsWhere(c.stopped)) << c.name;
    }
}

TEST(SessionGridServices, ChokeGroupsStopAtOnceAndLinkGroupsStartTogether)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, true) };
    Session session;
    session.getBeatClock().start(0.0);
    PlayingPads pads(session);
    // Drum pads by index (drum column x 10 + row): groups as (link, choke).
    const std::vector<std::pair<int, std::pair<int, int>>> groups = {
        { 5, { 1, 2 } }, { 17, { 1, 2 } }, { 42, { 1, 0 } }, { 63, { 1, 3 } }, { 70, { 2, 2 } }, { 88, { 0, 0 } },
    };
    // In the same order as the groups, so that one index serves both lists and the expected
    // values.
    std::vector<PadAudioProcessor*> playing;
    for (const auto& [index, group] : groups)
    {
        auto* pad = session.getDrumPad(index);
        pad->setLinkGroup(group.first);
        pad->setChokeGroup(group.second);
        playing.push_back(&pads.play(*pad));
    }
    auto* mainPad = session.getGridPad(0, 0, 0);
    auto& main = pads.play(*mainPad);

    // Pad 5 (drum column 0, row 5) starts with choke group 2: 17 and 70 stop at once, whatever the mode.
    session.setExclusiveMode(0);
    // Column 10 is drum column 0, which makes this pad 0 x 10 + 5 = 5. A beat division is passed
    // as well, but the choked pads must not wait for it.
    session.applyExclusiveLaunch(10, 5, gridQuarterBar, 2);
    for (auto* p : playing)
        PlayingPads::render(*p);
    // Pads 17 and 70 share choke group 2. Pad 5 has it too but is the one being launched; 42 and
    // 88 are in group 0 and 63 in group 3, so they play on.
    const std::vector<bool> stillPlaying = { true, false, true, true, false, true };
    for (size_t i = 0; i < groups.size(); ++i)
        EXPECT_EQ(playing[i]->isPlaying(), stillPlaying[i]) << "drum pad " << groups[i].first;
    EXPECT_TRUE(main.isPlaying()) << "a drum pad's launch leaves the main grid alone";
    EXPECT_FALSE(mainPad->isPlayPending());

    // The pads of link group 1 start with pad 5, except 17 that shares its choke group.
    for (auto* p : playing)
        p->stop(true);
    // The stops have to take effect first, so that the link launch finds the pads silent and a
    // pending start can only come from it.
    for (auto* p : playing)
        PlayingPads::render(*p);
    session.launchLinkGroup(session.getDrumPad(5), 1, gridQuarterBar);
    std::vector<int> launched;
    for (const auto& [index, group] : groups)
        if (session.getDrumPad(index)->isStartPending())
            launched.push_back(index);
    // Pad 5 is not in the list although it belongs to link group 1: the call starts its partners,
    // not the pad it is given. Pads 70 and 88 have other link groups.
    EXPECT_EQ(launched, (std::vector<int> { 42, 63 }));
}

TEST(SessionGridServices, StopAllPadsReachesTheDrummingGridOnlyWithDrumming)
{
    for (const bool drumming : { false, true })
    {
        const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, drumming) };
        Session session;
        session.getBeatClock().start(0.0);
        PlayingPads pads(session);
        // The last cell of the grid, like drum pad 99 below, so a stop that ended short of the
        // final column or row would show.
        auto& lastMain = pads.play(*session.getGridPad(0, 9, 9));
        ASSERT_EQ(session.getNumDrumPads(), drumming ? 100 : 0);
        // The drum pad is looked up only with drumming on; otherwise the session has none to
        // return.
        PadAudioProcessor* lastDrum = drumming ? &pads.play(*session.getDrumPad(99)) : nullptr;

        session.stopAllPads(gridQuarterBar);
        EXPECT_TRUE(session.getGridPad(0, 9, 9)->isPlayPending()) << drumming;
        if (lastDrum != nullptr)
            EXPECT_TRUE(session.getDrumPad(99)->isPlayPending());

        // Without a division the stop does not wait: it replaces the one pending from the call
        // above, and one block is enough to end the sound.
        session.stopAllPads(clocks::BeatClock::noDivision);
        PlayingPads::render(lastMain);
        EXPECT_FALSE(lastMain.isPlaying()) << drumming;
        EXPECT_FALSE(session.getGridPad(0, 9, 9)->isPlayPending()) << "the wait is cancelled";
        if (lastDrum != nullptr)
        {
            PlayingPads::render(*lastDrum);
            EXPECT_FALSE(lastDrum->isPlaying());
        }
    }
}

TEST(SessionGridServices, PlayIsRefusedWhileTheAutopilotRuns)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    Session session;
    EXPECT_TRUE(session.isPlayAllowed());
    session.setAutopilotRunning(true);
    EXPECT_FALSE(session.isPlayAllowed());
    EXPECT_TRUE(session.isAutopilotRunning());
    session.setAutopilotRunning(false);
    EXPECT_TRUE(session.isPlayAllowed());
}

TEST(SessionGridServices, ClockStartsOnPlayUnlessSuppressedAndRewindsWhenIdle)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    Session session;
    auto& clock = session.getBeatClock();
    ASSERT_FALSE(clock.isRunning());

    // A start asked for under suppression is remembered, not dropped, and is carried out when the
    // suppression is lifted.
    session.setClockStartSuppressed(true);
    session.startClockIfStopped();
    EXPECT_FALSE(clock.isRunning());
    EXPECT_TRUE(session.isClockStartPending());
    session.setClockStartSuppressed(false);
    EXPECT_TRUE(clock.isRunning()) << "the start asked for meanwhile";
    EXPECT_FALSE(session.isClockStartPending());

    // While the clock runs suppression is not taken, and the idle rewind does nothing.
    clock.setPositionBeats(6.0);
    session.setClockStartSuppressed(true);
    session.resetClockIfIdle();
    EXPECT_NEAR(clock.getBeatInCycle(), 6.0, 1e-9);
    clock.stop();
    // Shows that the suppression requested while the clock ran was ignored: had it been kept, this
    // start would stay pending as the first one did.
    session.startClockIfStopped();
    EXPECT_TRUE(clock.isRunning());

    // Stopped: a playing main-grid pad keeps the position; once none plays it goes back to 0.
    clock.stop();
    PlayingPads pads(session);
    auto& processor = pads.play(*session.getGridPad(0, 1, 1));
    session.resetClockIfIdle();
    // The clock was started and stopped again since it was set to beat 6, so it may have moved a
    // little; hence the wider tolerance.
    EXPECT_NEAR(clock.getBeatInCycle(), 6.0, 0.1);
    processor.stop(true);
    PlayingPads::render(processor);
    ASSERT_FALSE(processor.isPlaying());
    session.resetClockIfIdle();
    EXPECT_EQ(clock.getBeatInCycle(), 0.0);
}

// Opens the display once, before the first test of the suite, since the alert is a real window.
class MissingFilesAlert : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(1024, 768); }
};

TEST_F(MissingFilesAlert, OneAlertShowsEveryLineOnceAndNoEmptyAlertFollows)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    Session session;
    // The first line comes twice; the list keeps one copy, in the order of first report.
    for (const char* line : { "/packs/a.wav", "/packs/b.wav", "/packs/a.wav", "/packs/c.wav" })
        session.reportMissingMedia(line);
    EXPECT_EQ(session.getMissingFiles(), juce::StringArray({ "/packs/a.wav", "/packs/b.wav", "/packs/c.wav" }));

    // Closes each alert the modal loop shows, noting its title and the lines then waiting.
    struct Closer final : juce::Timer
    {
        // The timer fires from the message loop, which goes on running while an alert is modal, so
        // the alert can be closed from here without a user.
        explicit Closer(Session& s) : session(s) { startTimer(20); }
        void timerCallback() override
        {
            auto& modal = *juce::ModalComponentManager::getInstance();
            if (modal.getNumModalComponents() == 0)
                return;
            if (auto* alert = dynamic_cast<juce::AlertWindow*>(modal.getModalComponent(0)))
            {
                titles.add(alert->getName());
                // Read before the alert is dismissed, because the session empties its list once
                // the alert has gone.
                linesShown.push_back(session.getMissingFiles().size());
                alert->exitModalState(1);
            }
        }
        Session& session;
        juce::StringArray titles;
        std::vector<int> linesShown;
    } closer(session);

    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return closer.titles.size() == 1; }));
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return session.getMissingFiles().isEmpty(); }));
    // Ten timer periods of 20 ms: a second, empty alert would be caught and its title added in
    // that time.
    tarvelion::test::pump(200);
    EXPECT_EQ(closer.titles, juce::StringArray("Missing files:"));
    EXPECT_EQ(closer.linesShown, std::vector<int> { 3 });

    // A line reported later is the next alert's.
    session.reportMissingMedia("/packs/d.wav");
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return closer.titles.size() == 2; }));
    // One line and not four: those shown by the first alert are not carried over.
    EXPECT_EQ(closer.linesShown.back(), 1);
}
} // namespace
} // namespace tarvelion_engine
