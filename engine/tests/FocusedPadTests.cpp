/*
 * Sends control commands to a session's focused pads and checks which cell they end on, what is
 * posted at their own addresses and what reaches the pad they follow. The fixture installs a
 * recording timeline service before the session opens, then commands go in through the control
 * centre and the resulting states are read back from the recorder. Focus cells count columns and
 * rows from 1, while getGridPad() counts them from 0, so cell (3, 5) is getGridPad(0, 2, 4). A
 * focus command packs both into one integer, the column in the upper 16 bits and the row in the
 * lower. Moves made by a play request come after a delay, so those checks run the message loop
 * first.
 */
#include "control/DataSourceRegistry.h"
#include "engine/session/FocusedPad.h"
#include "engine/session/PadTimeline.h"
#include "engine/tests/SessionControlsTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace tarvelion_engine
{
namespace
{
using control::ControlAction;
using control::ControlAddress;
using control::ControlValue;

/** The default timeline services, with the registrations and the files shown written down. */
struct FocusTimelines final : PadTimelineServices
{
    // The base call still does the registering, so the session behaves as with the default
    // services; the name is noted only afterwards.
    void registerComponent(juce::Component& component, const juce::String& name) override
    {
        PadTimelineServices::registerComponent(component, name);
        names.add(name);
    }
    void setAudioFile(juce::Component& timeline, const juce::String& path, bool visual, bool silent,
                      bool sequence) override
    {
        PadTimelineServices::setAudioFile(timeline, path, visual, silent, sequence);
        files.add(path);
    }
    juce::StringArray names, files;
};

// Owns the timeline services it installs, so they have to be taken out again before the fixture
// goes. The helpers default to grid 0 and need an open session, since focused() dereferences what
// the session returns.
class FocusedPadTest : public session_test::SessionControlsTest
{
protected:
    // The services go in before the base set-up, so that whatever is built there or by
    // openSession() registers with the recording ones.
    void SetUp() override
    {
        PadTimelineServices::install(&timelines);
        SessionControlsTest::SetUp();
    }
    // Reverse order of SetUp: the base tears down while the services are still installed, and the
    // pointer to the member is cleared last.
    void TearDown() override
    {
        SessionControlsTest::TearDown();
        PadTimelineServices::install(nullptr);
    }

    FocusedPad& focused(int grid = 0) { return *session->getFocusedPad(grid); }
    // Grid 0's focused pad answers at 5, 1 and grid 1's at 5, 2. The result is false when nothing
    // takes the command, which the test of a cell without a pad relies on.
    bool send(juce::uint16 id, ControlAction::KindCode kind, const ControlValue& value, int grid = 0)
    {
        return centre.performCommand(
            control::ControlCommand(ControlAddress(5, (juce::uint8)(grid + 1), 0, id), ControlAction(kind, value)),
            control::Modifiers());
    }
    bool sendInteger(juce::uint16 id, int value)
    {
        return send(id, ControlAction::setIntegerKind, ControlValue::integer(value));
    }
    std::pair<int, int> cell(int grid = 0) { return { focused(grid).getFocusColumn(), focused(grid).getFocusRow() }; }
    /** How many states the address received with that value so far (after the centre delivered). */
    size_t count(const ControlAddress& address, const ControlValue& value)
    {
        // Posted states have to be delivered first, or a count taken right after a command would
        // miss them. The recorder is not cleared, so counts add up over the whole test.
        deliverPosted();
        size_t n = 0;
        for (const auto& r : states.get())
            if (r.state.address == address
                && (r.state.value == value || (value.isTrigger() && r.state.value.isTrigger())))
                ++n;
        return n;
    }
    // A pad's own address is shifted from its position: getColumn() 4 and getRow() 0 give 10, 1.
    static ControlAddress padAddress(const Pad& pad, juce::uint16 id)
    {
        return ControlAddress((juce::uint8)(pad.getColumn() + 6), (juce::uint8)(pad.getRow() + 1), 0, id);
    }
    static ControlAddress focusedAddress(juce::uint16 id) { return ControlAddress(5, 1, 0, id); }

    FocusTimelines timelines;
};

// The order matters: the pack is loaded halfway, because before it there is no grid size to wrap
// in, and after it the focus starts again from (1, 1).
TEST_F(FocusedPadTest, FocusControlsMoveTheFocusAndWrapWithinThePacksGrid)
{
    auto& s = openSession();
    EXPECT_EQ(timelines.names, juce::StringArray({ "focusedloopPadTimeline", "focuseddrumPadTimeline" }));
    EXPECT_EQ(cell(), std::make_pair(1, 1));
    EXPECT_EQ(cell(1), std::make_pair(1, 1));

    // Without a pack the session has no rows or columns: only Focus moves.
    sendInteger(FocusedPad::focusColumnId, 4);
    sendInteger(FocusedPad::focusRowId, 4);
    EXPECT_EQ(cell(), std::make_pair(1, 1));
    sendInteger(FocusedPad::focusId, 196613);
    // 196613 is 3 * 65536 + 5, hence column 3, row 5.
    EXPECT_EQ(cell(), std::make_pair(3, 5));
    ControlValue value;
    ASSERT_TRUE(focused().getControlValue(FocusedPad::focusId, value));
    EXPECT_EQ(value.getInteger(), 196613);
    EXPECT_GE(count(focusedAddress(FocusedPad::focusId), ControlValue::integer(196613)), 1u);
    EXPECT_EQ(focused().getPad(), s.getGridPad(0, 2, 4));
    EXPECT_TRUE(s.isPadFocused(0, 2, 4));
    // Focusing a cell of grid 0 leaves the same cell of grid 1 unfocused.
    EXPECT_FALSE(s.isPadFocused(1, 2, 4));

    // An 8 x 10 pack: loading it focuses column 1, row 1 of both grids.
    ASSERT_NE(s.createSamplePack(R"({"name":"F","columnCount":8,"rowCount":10})"), -1);
    EXPECT_EQ(cell(), std::make_pair(1, 1));
    struct Case
    {
        juce::uint16 id;
        int input, column, row;
    };
    // The cases run in sequence, each starting from the cell the one before left. With 8 columns,
    // 0 wraps to 8 and 9 to 1; with 10 rows, -1 wraps to 9, 11 to 1 and 0 to 10. The last two
    // expect the cell to stay at (1, 10).
    const Case cases[] = {
        { FocusedPad::focusId, (2 << 16) | 4, 2, 4 },
        { FocusedPad::focusColumnId, 0, 8, 4 },
        { FocusedPad::focusColumnId, 9, 1, 4 },
        { FocusedPad::focusRowId, -1, 1, 9 },
        { FocusedPad::focusRowId, 11, 1, 1 },
        { FocusedPad::focusRowId, 0, 1, 10 },
        { FocusedPad::focusId, -(1 << 16) | 2, 1, 10 },     // a negative column is ignored
        { FocusedPad::focusId, (3 << 16) | 0xffff, 1, 10 }, // row -1 likewise
    };
    for (const auto& c : cases)
    {
        sendInteger(c.id, c.input);
        EXPECT_EQ(cell(), std::make_pair(c.column, c.row)) << c.id << " " << c.input;
    }

    // Focus requests made while the grid is frozen are ignored without a notice.
    focused().setFocusFrozen(true);
    sendInteger(FocusedPad::focusId, (4 << 16) | 4);
    EXPECT_EQ(cell(), std::make_pair(1, 10));
    focused().setFocusFrozen(false);
}

TEST_F(FocusedPadTest, TheFollowedPadsOutputsAreMirroredUntilTheFocusMovesAway)
{
    auto& s = openSession();
    // Column index 4 is focus column 5, and index 5 is focus column 6; the test moves between
    // these two.
    auto& first = *s.getGridPad(0, 4, 0);
    auto& second = *s.getGridPad(0, 5, 0);
    sendInteger(FocusedPad::focusId, (5 << 16) | 1);
    ASSERT_EQ(focused().getPad(), &first);

    // Moving there posted every output of the pad at the focused pad's address.
    control::test::pump(100);
    int outputs = 0;
    // Each output of the pad that has a value must have been posted under the same control number,
    // but at the focused pad's address.
    for (int i = 0; i < first.getNumControls(); ++i)
    {
        control::ControlDescription d;
        ControlValue value;
        // The pad's reported commands (PlayDenied, FocusChangeDenied) are events, not states.
        if (!first.getControlDescription(i, d) || !d.direction.isOutput() || !first.getControlValue(d.address, value)
            || value.isTrigger())
            continue;
        ++outputs;
        EXPECT_TRUE(states.has(focusedAddress(d.address.getControl()), value)) << d.address.getControl();
    }
    // Keeps the loop from passing because it skipped nearly everything.
    EXPECT_GT(outputs, 50);

    // A command at the focused pad reaches the followed pad; what that pad publishes is posted here too.
    EXPECT_TRUE(sendInteger(Pad::transposeId, 3));
    EXPECT_EQ(first.getTranspose(), 3);
    // Set on the pad itself, not through the focused address, so the state seen there can only
    // come from the mirroring.
    first.setTranspose(4);
    EXPECT_GE(count(focusedAddress(Pad::transposeId), ControlValue::integer(4)), 1u);

    sendInteger(FocusedPad::focusId, (6 << 16) | 1);
    ASSERT_EQ(focused().getPad(), &second);
    // Both pads change after the move: the old pad's 7 may appear at its own address alone, while
    // the new pad's -2 must show at the focused one.
    first.setTranspose(7);
    second.setTranspose(-2);
    EXPECT_EQ(count(padAddress(first, Pad::transposeId), ControlValue::integer(7)), 1u);
    EXPECT_EQ(count(focusedAddress(Pad::transposeId), ControlValue::integer(7)), 0u);
    EXPECT_GE(count(focusedAddress(Pad::transposeId), ControlValue::integer(-2)), 1u);

    // A cell without a pad leaves nothing followed: pad commands are not taken.
    sendInteger(FocusedPad::focusId, (0 << 16) | 3);
    EXPECT_EQ(focused().getPad(), nullptr);
    EXPECT_FALSE(sendInteger(Pad::transposeId, 5));
    // The refused 5 must not land on the pad followed last either.
    EXPECT_EQ(second.getTranspose(), -2);
}

TEST_F(FocusedPadTest, AFollowedPadRecordingDrumPadsRefusesAnotherCellAndSaysSoOnIt)
{
    auto& s = openSession();
    sendInteger(FocusedPad::focusId, (2 << 16) | 2);
    auto& recording = *s.getGridPad(0, 1, 1);
    auto& asked = *s.getGridPad(0, 3, 3);
    // Sent to the focused pad's address, so it is the followed pad at (2, 2) that starts
    // recording.
    ASSERT_TRUE(send(Pad::recordDrumPadsId, ControlAction::setLogicKind, ControlValue::logic(true)));
    EXPECT_TRUE(focused().isRecording());
    EXPECT_TRUE(s.isMainFocusRecording());

    sendInteger(FocusedPad::focusId, (4 << 16) | 4);
    EXPECT_EQ(cell(), std::make_pair(2, 2));
    // The refusal is a trigger posted at the address of the pad that was asked for, not at the
    // recording pad's.
    EXPECT_EQ(count(padAddress(asked, Pad::focusChangeDeniedId), ControlValue::trigger()), 1u);
    // The same cell is only refreshed, which is not refused.
    const auto before = count(focusedAddress(FocusedPad::focusId), ControlValue::integer((2 << 16) | 2));
    sendInteger(FocusedPad::focusId, (2 << 16) | 2);
    // Counts are cumulative, so a refresh of the same cell shows as growth over the earlier count.
    EXPECT_GT(count(focusedAddress(FocusedPad::focusId), ControlValue::integer((2 << 16) | 2)), before);

    // Recording is ended by a command handed straight to the pad at its own address; after that
    // the same focus request goes through.
    recording.performCommand(
        control::ControlCommand(padAddress(recording, Pad::recordDrumPadsId),
                                ControlAction(ControlAction::setLogicKind, ControlValue::logic(false))),
        control::Modifiers());
    sendInteger(FocusedPad::focusId, (4 << 16) | 4);
    EXPECT_EQ(cell(), std::make_pair(4, 4));
    // Still one: the second request was granted and added no refusal.
    EXPECT_EQ(count(padAddress(asked, Pad::focusChangeDeniedId), ControlValue::trigger()), 1u);
}

TEST_F(FocusedPadTest, TwoPlaysWithinTheDelayMoveTheFocusOnceToTheSecondPad)
{
    auto& s = openSession();
    // Columns and rows count from 1 here. The second request replaces the first while it is still
    // waiting.
    s.focusPadOnPlay(3, 3);
    s.focusPadOnPlay(4, 6);
    EXPECT_EQ(cell(), std::make_pair(1, 1)); // not before the delay
    ASSERT_TRUE(control::test::pumpUntil([&] { return cell() == std::make_pair(4, 6); }, 3000));
    // Waits out another full delay, so that a move still pending for the first pad would show up.
    control::test::pump(FocusedPad::focusLaterMs + 100);
    EXPECT_EQ(cell(), std::make_pair(4, 6));
    EXPECT_EQ(count(focusedAddress(FocusedPad::focusId), ControlValue::integer((3 << 16) | 3)), 0u);

    // The drumming grid's focused pad takes the column counted over both grids.
    s.focusPadOnPlay(10 + 2, 7);
    // Column 12 lies past the first grid's ten columns, so it is column 2 of grid 1.
    ASSERT_TRUE(control::test::pumpUntil([&] { return cell(1) == std::make_pair(2, 7); }, 3000));
    EXPECT_EQ(focused(1).getPad(), s.getGridPad(1, 1, 6));
    EXPECT_EQ(cell(), std::make_pair(4, 6));
}

TEST_F(FocusedPadTest, TheEnvelopePropertyWrapsAndTheLoopEditModeEndsWhenTheFocusMoves)
{
    auto& s = openSession();
    // From 6 up, the remainder by 6 is expected, so 7 and 13 give 1; -1 gives 5. Note that -7
    // gives 0, not the 5 a mathematical modulo would. The pair with 2 has to stay last, because
    // the steps below edit property 2.
    const std::pair<int, int> cases[] = { { -1, 5 }, { 7, 1 }, { 6, 0 }, { 13, 1 }, { 5, 5 }, { -7, 0 }, { 2, 2 } };
    for (const auto& [input, expected] : cases)
    {
        sendInteger(FocusedPad::selectAdsrId, input);
        EXPECT_EQ(focused().getAdsrProperty(), expected) << input;
    }
    // Control 129 edits and reads the followed pad's control of the property (2: AttackControl).
    ASSERT_TRUE(send(FocusedPad::activeAdsrPropertyId, ControlAction::setNormalKind, ControlValue::normal(0.3)));
    auto& twin = *s.getGridPad(0, 5, 5);
    twin.setAttackControl(0.3); // the same input given directly (a stepped one)
    // Without this the comparison on the next line would also pass if both pads had stayed at
    // zero.
    EXPECT_GT(twin.getAttackControl(), 0.0);
    EXPECT_EQ(focused().getPad()->getAttackControl(), twin.getAttackControl());
    ControlValue active, attack;
    ASSERT_TRUE(focused().getControlValue(FocusedPad::activeAdsrPropertyId, active));
    ASSERT_TRUE(focused().getPad()->getControlValue(padAddress(*focused().getPad(), Pad::attackControlId), attack));
    EXPECT_EQ(active, attack);

    ASSERT_TRUE(send(FocusedPad::editLoopBpmModeId, ControlAction::setLogicKind, ControlValue::logic(true)));
    EXPECT_TRUE(focused().getEditLoopBpmMode());
    sendInteger(FocusedPad::focusId, (2 << 16) | 1);
    EXPECT_FALSE(focused().getEditLoopBpmMode());
    EXPECT_GE(count(focusedAddress(FocusedPad::editLoopBpmModeId), ControlValue::logic(false)), 1u);
}

TEST_F(FocusedPadTest, ChoosingTheThirdSampleTypeSetsTheFollowedPadsTypeToThree)
{
    auto& s = openSession();
    ASSERT_NE(s.createSamplePack(R"({"name":"Types","columnCount":10,"rowCount":10})"), -1);
    const auto file = samples::test::makeSineLoop(scratch.getChildFile("focus-loop.wav"), 1.0);
    ASSERT_TRUE(file.existsAsFile());
    const auto track = samples::test::insertLoopTrack(database(), file, 1.0);
    auto& pad = *s.getGridPad(0, 0, 0);
    // Media is named by table and row id; the track is loaded asynchronously, hence the wait on
    // the next line.
    pad.setMediaId("sampleTracks:" + juce::String(track));
    ASSERT_TRUE(control::test::pumpUntil([&] { return pad.getSampleTrack() != nullptr; }));
    s.notifyPadChanged(&pad, 1, 1); // the focus refreshes for its own cell
    EXPECT_TRUE(timelines.files.contains(file.getFullPathName()));

    auto* types = ormolay::DataSourceRegistry::getInstance().getDataSource("data://focusedSampleTypesloop");
    ASSERT_GE(types->getNumItems(), 3);
    EXPECT_EQ(types->getFirstSelectedIndex(), 0); // type 1
    // The list counts from 0 and the types from 1, so index 2 is type 3.
    types->setSelected(2, true, true);
    ASSERT_TRUE(control::test::pumpUntil([&] { return pad.getSampleTrack()->getTypeId() == 3; }));
    ControlValue value;
    ASSERT_TRUE(focused().getControlValue(Pad::mediaSampleTypeIdId, value));
    EXPECT_EQ(value.getInteger(), 3);

    // A list left without a selection (as a refill leaves it) chooses nothing.
    types->setSelected(2, false, true);
    // Time for an unwanted change to arrive before the type is checked again.
    control::test::pump(200);
    EXPECT_EQ(pad.getSampleTrack()->getTypeId(), 3);
}
} // namespace
} // namespace tarvelion_engine
