/*
 * Drives a session's effect slots by commands through the control centre, then checks the slots'
 * own state, the values posted back at control addresses and the rows stored in the library. Slot
 * 0 is the master and slot n + 1 belongs to column n; a slot's control device is its index plus
 * one, so column 0 is slot 1 and device 2. The fixture opens the session, wraps the commands and
 * builds packs, and two small listeners record notices. Many results arrive through the message
 * loop, so a test pumps it before it checks them. The feature flags are set before a session opens
 * and stay in scope for the whole test.
 */
#include "control/AliasTable.h"
#include "control/ControlCenter.h"
#include "control/DataSourceRegistry.h"
#include "control/tests/ControlTestSupport.h"
#include "engine/audio/GroupAudioProcessor.h"
#include "engine/session/Session.h"
#include "engine/session/SessionLibraryEngine.h"
#include "engine/tests/GraphTestSupport.h"
#include "engine/tests/SessionControlsTestSupport.h"
#include "qorv/control/MiniFx.h"
#include "samples/Collection.h"
#include "samples/tests/SamplesTestSupport.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tarvelion_engine
{
namespace
{
using control::ControlAction;
using control::ControlAddress;
using control::ControlCommand;
using control::ControlValue;

juce::NamedValueSet fxTestValues(std::initializer_list<juce::NamedValueSet::NamedValue> values)
{
    // Values are set in list order, and setting a name twice keeps the later value, so a caller
    // can't hold two values for one column.
    juce::NamedValueSet set;
    for (const auto& value : values)
        set.set(value.name, value.value);
    return set;
}

/** Counts a data source's change notices and whether each came on the message thread. */
struct FxTestSourceWatch final : ormolay::DataSourceListener
{
    void dataSourceChanged(ormolay::DataSourceBase*) override
    {
        // Both counters can be raised from whichever thread sends the notice, which is why they
        // are atomic.
        ++changes;
        // The check is also false when no message manager exists at all, so such a notice counts
        // as off the message thread.
        offMessageThread += juce::MessageManager::existsAndIsCurrentThread() ? 0 : 1;
    }
    std::atomic<int> changes { 0 }, offMessageThread { 0 };
};

/** A session with the effects on a library of the test's own, posting to the test's centre; the
    library fixture's own effect-name list is withdrawn, so the session's registrar lists its names. */
class SessionFxTest : public session_test::SessionControlsTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run before the withdrawal below, and both run before a test opens
        // its session. With the name free by then, the list found in the registry is the
        // registrar's own.
        SessionControlsTest::SetUp();
        ormolay::DataSourceRegistry::getInstance().unregisterDataSource(&effectNames);
    }

    bool perform(const ControlAddress& address, const ControlAction& action)
    {
        // The result says that the command was handled, not that something changed: an
        // out-of-range focus index returns true and alters nothing.
        return centre.performCommand(ControlCommand(address, action), control::Modifiers());
    }
    bool setLogic(juce::uint8 family, juce::uint8 device, juce::uint16 id, bool on)
    {
        return perform(ControlAddress(family, device, id),
                       ControlAction(ControlAction::setLogicKind, ControlValue::logic(on)));
    }
    bool setInteger(juce::uint8 family, juce::uint8 device, juce::uint16 id, int value)
    {
        return perform(ControlAddress(family, device, id),
                       ControlAction(ControlAction::setIntegerKind, ControlValue::integer(value)));
    }
    bool setNormal(juce::uint8 family, juce::uint8 device, juce::uint16 id, double value)
    {
        return perform(ControlAddress(family, device, id),
                       ControlAction(ControlAction::setNormalKind, ControlValue::normal(value)));
    }
    bool posted(juce::uint8 family, juce::uint8 device, juce::uint16 id, const ControlValue& value)
    {
        const ControlAddress address(family, device, id);
        // Delivery needs the message loop, so this pumps until the pair of address and value has
        // been received and gives false when the limit runs out first. Call it on the message
        // thread.
        return control::test::pumpUntil([&] { return states.has(address, value); }, 5000);
    }

    /** A pack with a default session of 4 x 4, its four column rows and a main grid; the pack's id. */
    juce::int64 insertPack(std::initializer_list<juce::NamedValueSet::NamedValue> firstColumn = {})
    {
        auto& db = database();
        // Rows are inserted parent first, since the session needs the pack's id and the columns
        // and grid need the session's id.
        const auto packId = db.insertOrFail(
            "samplePacks", fxTestValues({ { "name", "P" }, { "isUser", 1 }, { "productId", "product.P" } }));
        const auto sessionId =
            db.insertOrFail("sampleSessions", fxTestValues({ { "samplePackId", (juce::int64) packId },
                                                             { "isDefault", 1 },
                                                             { "rowCount", 4 },
                                                             { "columnCount", 4 } }));
        for (int c = 0; c < 4; ++c)
        {
            // Only column 0 takes the caller's extra values. They are set after the defaults, so
            // an extra with the same name as a default replaces it. Columns 1 to 3 keep what the
            // table gives them.
            auto values = fxTestValues({ { "sampleSessionId", (juce::int64) sessionId }, { "columnNo", c } });
            if (c == 0)
                for (const auto& value : firstColumn)
                    values.set(value.name, value.value);
            // An insert reports failure as -1. EXPECT is used instead of ASSERT because this
            // method returns a value, which a fatal assertion doesn't allow.
            EXPECT_NE(db.insertOrFail("samplePackColumns", values), -1);
        }
        db.insertOrFail("sampleGrids",
                        fxTestValues({ { "sampleSessionId", (juce::int64) sessionId }, { "gridType", 0 } }));
        return packId;
    }

    /** How many states the centre delivered for the address so far. */
    size_t postedAt(const ControlAddress& address) const
    {
        // Counts deliveries whatever their value, so a repeat of the same value shows up too.
        // Compare a count taken before an action with one taken after it to prove that nothing was
        // posted.
        size_t count = 0;
        for (const auto& received : states.get())
            count += received.state.address == address ? 1 : 0;
        return count;
    }

    static juce::StringArray itemsOf(const ormolay::DataSourceBase& source)
    {
        // Keeps the source's own order, so comparing two results checks order as well as content.
        juce::StringArray items;
        for (int i = 0; i < source.getNumItems(); ++i)
            items.add(source.getItemText(i));
        return items;
    }
};

constexpr juce::uint8 slotFamily = Fx::familyCode, focusFamily = FocusedFx::familyCode;

TEST_F(SessionFxTest, TheFocusedEffectForwardsToTheSlotItFollowsAndMirrorsItsOutputs)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(true, false) };
    auto& s = openSession();
    // Eleven slots give the indexes 0 to 10 and the devices 1 to 11, which makes 15 below a slot
    // that doesn't exist here.
    ASSERT_EQ(s.getNumFxSlots(), 11);
    auto* focused = s.getFocusedFx();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->getFocusedSlot(), 0);

    // By the names skins and mappings use.
    control::AliasTable aliases;
    aliases.registerControllable(centre);
    ControlAddress focus, onOff, slotOnOff;
    ASSERT_TRUE(aliases.translate("fam(FocusedFx)[0x1].Focus", focus));
    ASSERT_TRUE(aliases.translate("fam(FocusedFx)[0x1].OnOffControl", onOff));
    ASSERT_TRUE(aliases.translate("fam(Fx)[0x4].OnOffControl", slotOnOff));
    EXPECT_EQ(onOff, ControlAddress(focusFamily, 1, Fx::onOffId));
    EXPECT_EQ(slotOnOff, ControlAddress(slotFamily, 4, Fx::onOffId));
    // Focus takes a slot index, not a device number: 3 selects the slot whose own address is
    // device 4.
    EXPECT_TRUE(perform(focus, ControlAction(ControlAction::setIntegerKind, ControlValue::integer(3))));
    EXPECT_EQ(focused->getFocusedSlot(), 3);
    EXPECT_TRUE(s.isFxFocused(3));
    EXPECT_FALSE(s.isFxFocused(0));
    EXPECT_TRUE(perform(onOff, ControlAction(ControlAction::setLogicKind, ControlValue::logic(true))));
    EXPECT_TRUE(s.getFx(3)->isOn());
    EXPECT_FALSE(s.getFx(0)->isOn());
    // One command on the focused address gives two posts, one at the slot's address and one at the
    // focused address.
    EXPECT_TRUE(posted(slotFamily, 4, Fx::onOffId, ControlValue::logic(true)));
    EXPECT_TRUE(posted(focusFamily, 1, Fx::onOffId, ControlValue::logic(true)));
    // Read through the focused address: the followed slot's value.
    ControlValue value;
    // The centre answers from the slot being followed at this moment, so the same address can give
    // another value once the focus moves.
    ASSERT_TRUE(centre.getControlValue(ControlAddress(focusFamily, 1, Fx::onOffId), value));
    EXPECT_TRUE(value.getLogic());

    // Out of range: ignored, the focus keeps its slot.
    for (const int index : { 21, -1 })
    {
        // The command still returns true for a refused index, so only the focused slot shows that
        // it was ignored. Contrast 15 below, which is accepted although the session has no such
        // slot: the range of Focus is wider than the session's slot count.
        EXPECT_TRUE(setInteger(focusFamily, 1, FocusedFx::focusId, index));
        EXPECT_EQ(focused->getFocusedSlot(), 3) << index;
    }
    // A slot this session lacks: Focus reads it, the slot controls answer nothing.
    EXPECT_TRUE(setInteger(focusFamily, 1, FocusedFx::focusId, 15));
    EXPECT_EQ(focused->getFocusedSlot(), 15);
    EXPECT_FALSE(s.isFxFocused(15));
    EXPECT_FALSE(focused->getControlValue(ControlAddress(focusFamily, 1, Fx::onOffId), value));
    // Asked directly and not through the centre, so the false result is the focused effect's own
    // answer.
    EXPECT_FALSE(
        focused->performCommand(ControlCommand(ControlAddress(focusFamily, 1, Fx::onOffId),
                                               ControlAction(ControlAction::setLogicKind, ControlValue::logic(false))),
                                control::Modifiers()));
    // Slot 3 was followed before the focus moved to 15. That it is still on shows the refused off
    // command didn't fall through to the slot followed earlier.
    EXPECT_TRUE(s.getFx(3)->isOn());
    // A slot no longer followed posts only at its own address.
    const auto mirrored = postedAt(ControlAddress(focusFamily, 1, Fx::onOffId));
    // The focus is still at 15, so slot 3 changes here without being followed. The count was taken
    // first, so a stray mirror post would raise it.
    EXPECT_TRUE(setLogic(slotFamily, 4, Fx::onOffId, false));
    EXPECT_TRUE(posted(slotFamily, 4, Fx::onOffId, ControlValue::logic(false)));
    // A condition that stays false makes the pump run its whole time, which gives an unwanted post
    // the chance to arrive before the counts are compared.
    control::test::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(postedAt(ControlAddress(focusFamily, 1, Fx::onOffId)), mirrored);
}

TEST_F(SessionFxTest, LockKeepsTheEffectOnAndRollsFollowTheirToggles)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(true, false) };
    auto& s = openSession();
    auto& slot = *s.getFx(2);
    EXPECT_FALSE(slot.isOn());
    EXPECT_TRUE(setLogic(slotFamily, 3, Fx::lockId, true));
    EXPECT_TRUE(slot.isOn());
    EXPECT_TRUE(posted(slotFamily, 3, Fx::lockId, ControlValue::logic(true)));
    EXPECT_TRUE(posted(slotFamily, 3, Fx::onOffId, ControlValue::logic(true)));
    // While locked, the off command is handled but the slot stays on. Releasing the lock then
    // turns it off and posts that, with no second off command.
    EXPECT_TRUE(setLogic(slotFamily, 3, Fx::onOffId, false));
    EXPECT_TRUE(slot.isOn());
    EXPECT_TRUE(setLogic(slotFamily, 3, Fx::lockId, false));
    EXPECT_FALSE(slot.isOn());
    EXPECT_TRUE(posted(slotFamily, 3, Fx::onOffId, ControlValue::logic(false)));

    // What the column's roll receives: (on, length index / 10).
    auto* column = s.getAudioProcessor().getColumnProcessor(1);
    // Slot 2 works on column processor 1, because slot 0 is the master and the column slots start
    // at 1.
    ASSERT_NE(column, nullptr);
    auto roll = [&] {
        // Parameters are floats, so the switch is read as on above 0.5 and the length is kept in
        // its normalised form.
        return std::make_pair(column->getParameterValue(GroupAudioProcessor::rollParameter) > 0.5f,
                              column->getParameterValue(GroupAudioProcessor::rollValueParameter));
    };
    auto rollOf = [](double beats) {
        // Uses the processor's own conversion, so expected and actual lengths can be compared
        // exactly. A length of 0 stands for a stopped roll, which means that off also expects the
        // normalised value of 0 and not the last length.
        return std::make_pair(beats > 0.0, SessionAudioProcessor::rollLengthToNormal(beats));
    };
    // These ids are length toggles. Id 12 gives a length of 1.0, and id 11, used on the master
    // slot below, gives 0.5.
    const juce::uint16 quarter = 10, one = 12;
    EXPECT_TRUE(setLogic(slotFamily, 3, quarter, true));
    EXPECT_TRUE(setLogic(slotFamily, 3, one, true));
    EXPECT_TRUE(slot.isRollOn());
    // With both toggles on, the length is that of the one pressed second.
    EXPECT_DOUBLE_EQ(slot.getRollLength(), 1.0);
    EXPECT_EQ(roll(), rollOf(1.0));
    ControlValue value;
    ASSERT_TRUE(centre.getControlValue(ControlAddress(slotFamily, 3, one), value));
    EXPECT_TRUE(value.getLogic());
    // Releasing any toggle stops the roll.
    EXPECT_TRUE(setLogic(slotFamily, 3, quarter, false));
    EXPECT_FALSE(slot.isRollOn());
    EXPECT_DOUBLE_EQ(slot.getRollLength(), 0.0);
    EXPECT_EQ(roll(), rollOf(0.0));

    // RollOnOff without a length sounds nothing; a length then starts it.
    EXPECT_TRUE(setLogic(slotFamily, 3, Fx::rollOnOffId, true));
    EXPECT_EQ(roll(), rollOf(0.0));
    // The value is the length itself and not a fraction of a range: 0.5 is expected to sound as a
    // length of 0.5.
    EXPECT_TRUE(setNormal(slotFamily, 3, Fx::rollLengthId, 0.5));
    EXPECT_EQ(roll(), rollOf(0.5));
    // Refused lengths leave the earlier 0.5 in place instead of being clamped. Zero is refused as
    // well, so a roll is ended by its switch or toggles, while 2.0 just below is still accepted.
    for (const double refused : { 0.0, 2.5, -1.0 })
    {
        slot.setRollLength(refused);
        EXPECT_DOUBLE_EQ(slot.getRollLength(), 0.5) << refused;
    }
    slot.setRollLength(2.0);
    EXPECT_EQ(roll(), rollOf(2.0));
    EXPECT_TRUE(setLogic(slotFamily, 3, Fx::rollOnOffId, false));
    // Switching the roll off also clears its length, so switching it on again needs a new length
    // before it sounds.
    EXPECT_DOUBLE_EQ(slot.getRollLength(), 0.0);
    EXPECT_EQ(roll(), rollOf(0.0));

    // The master slot drives the processor's own roll.
    EXPECT_TRUE(setLogic(slotFamily, 1, 11, true));
    // The master's roll lives in parameters of the session processor, not in those of a column.
    EXPECT_EQ(s.getAudioProcessor().getParameterValue(SessionAudioProcessor::rollParameter), 1.0f);
    EXPECT_EQ(s.getAudioProcessor().getParameterValue(SessionAudioProcessor::rollValueParameter),
              SessionAudioProcessor::rollLengthToNormal(0.5));
}

/** Records what a slot tells its listeners. */
struct FxTestListener final : Fx::Listener
{
    // Notices are kept in order of arrival, so a test can read the last one as the final state
    // however many came before.
    void fxSelectionChanged(Fx*, int index) override { selections.add(index); }
    void fxParamXChanged(Fx*, double x) override { xs.add(x); }
    juce::Array<int> selections;
    juce::Array<double> xs;
};

TEST_F(SessionFxTest, SlotsRestoreAndStoreTheirSettingsInThePacksRows)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(true, false) };
    EXPECT_TRUE(Fx::getEffectName(2).isEmpty()); // no session: no list
    auto& s = openSession();
    const auto name2 = Fx::getEffectName(2), name3 = Fx::getEffectName(3);
    ASSERT_TRUE(name2.isNotEmpty());
    ASSERT_TRUE(name3.isNotEmpty());
    // An index past the end of the list gives an empty name.
    EXPECT_TRUE(Fx::getEffectName(1000).isEmpty());
    // A row stores the effect's library id while a slot uses its index in the list. The name links
    // the two, so the id for index 2 is looked up by name.
    const auto storedId = samples::Collection::getInstance().getEffectId(name2);
    const auto packId = insertPack({ { "effectId", (juce::int64) storedId },
                                     { "effectXParam", 0.25 },
                                     { "effectYParam", 0.75 },
                                     { "effectLockParam", 1 } });
    // Column 1 names an effect the list no longer has: the first effect, whose name is then stored.
    const auto goneId = database().insertOrFail("effects", fxTestValues({ { "name", "Gone Effect" } }));
    ASSERT_NE(goneId, -1);
    ASSERT_TRUE(database().update("samplePackColumns", fxTestValues({ { "effectId", (juce::int64) goneId } }),
                                  fxTestValues({ { "columnNo", 1 } })));
    FxTestListener listener;
    // Added before the pack loads, so that it hears the stored row being applied.
    s.getFx(1)->addListener(&listener);
    s.loadSamplePack(packId);
    ASSERT_EQ(s.getPackId(), packId);

    // Column 0's row drives slot 1: stored effect, X, Y and lock applied and published.
    auto& slot = *s.getFx(1);
    // The row held the library id of the effect at index 2, and the slot turns it back into that
    // index.
    EXPECT_EQ(slot.getSelectedFx(), 2);
    EXPECT_DOUBLE_EQ(slot.getParamX(), 0.25);
    EXPECT_DOUBLE_EQ(slot.getParamY(), 0.75);
    EXPECT_TRUE(slot.isLocked());
    EXPECT_TRUE(slot.isOn());
    // Told on every application of the row (the pack load applies the columns more than once).
    ASSERT_FALSE(listener.selections.isEmpty());
    EXPECT_EQ(listener.selections.getLast(), 2);
    ASSERT_FALSE(listener.xs.isEmpty());
    EXPECT_EQ(listener.xs.getLast(), 0.25);
    EXPECT_TRUE(posted(slotFamily, 2, Fx::paramXId, ControlValue::normal(0.25)));
    EXPECT_TRUE(posted(slotFamily, 2, Fx::selectFxId, ControlValue::integer(2)));
    // Column 1 drives slot 2, whose stored effect isn't in the list, so the slot falls back to
    // index 0.
    EXPECT_EQ(s.getFx(2)->getSelectedFx(), 0);
    // The two misses differ: -1 stands for no effect and stays -1, while a real id that the list
    // lacks gives the first effect.
    EXPECT_EQ(Fx::findEffectIndex(-1), -1);
    EXPECT_EQ(Fx::findEffectIndex(goneId), 0);
    // After a pack load the focused effect follows the master slot.
    EXPECT_EQ(s.getFocusedFx()->getFocusedSlot(), 0);
    // The listener is local to the test but the slot belongs to the fixture's session, which lives
    // longer, so it must be removed here.
    slot.removeListener(&listener);

    // The stored id is the one asked for, even while the effect stays on its own (locked) choice.
    s.getFx(1)->getMiniFx()->setLocked(true);
    // The effect's own lock is separate from the slot's lock control. It holds the selection at 2,
    // while index 3 is still what goes into the row, as the query at the end shows.
    EXPECT_TRUE(setInteger(slotFamily, 2, Fx::selectFxId, 3));
    EXPECT_EQ(slot.getSelectedFx(), 2);
    EXPECT_TRUE(setNormal(slotFamily, 2, Fx::paramXId, 0.5));
    EXPECT_TRUE(setLogic(slotFamily, 2, Fx::lockId, false));
    // The master slot stores into the pack's default session.
    EXPECT_TRUE(setInteger(slotFamily, 1, Fx::selectFxId, 3));
    EXPECT_TRUE(setNormal(slotFamily, 1, Fx::paramYId, 0.125));
    // A slot over a drum group or beyond the pack has no row: nothing to store, nothing breaks.
    EXPECT_TRUE(setInteger(slotFamily, 8, Fx::selectFxId, 1));

    // Column 0 has the requested effect, the new X of 0.5, the Y of 0.75 kept from the insert and
    // the released lock. Column 1 has the fallback effect's name with untouched defaults, and the
    // last line is the master's session row with its new Y of 0.125.
    const auto expected = "0|" + name3.toLowerCase() + "|0.5|0.75|0\n1|" + Fx::getEffectName(0).toLowerCase()
                          + "|0.5|0.5|0\n" + name3.toLowerCase() + "|0.125";
    // The library knows its effect names in any case.
    EXPECT_EQ(sql("SELECT c.columnNo, lower(e.name), c.effectXParam, c.effectYParam, c.effectLockParam"
                  " FROM samplePackColumns c LEFT JOIN effects e ON e.id = c.effectId ORDER BY c.columnNo LIMIT 2;"
                  " SELECT lower(e.name), s.effectYParam FROM sampleSessions s JOIN effects e ON e.id = s.effectId;"),
              expected);
}

TEST_F(SessionFxTest, TheMasterSlotMovesToTheNewDefaultSession)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(true, false) };
    auto& s = openSession();
    const auto packId = insertPack();
    const auto first =
        database().selectId("sampleSessions", fxTestValues({ { "samplePackId", (juce::int64) packId } }));
    // The second session gets an X of 0.875, away from the default 0.5, so the master's X tells
    // which row it has read.
    const auto second =
        database().insertOrFail("sampleSessions", fxTestValues({ { "samplePackId", (juce::int64) packId },
                                                                 { "isDefault", 0 },
                                                                 { "rowCount", 2 },
                                                                 { "columnCount", 2 },
                                                                 { "effectXParam", 0.875 } }));
    ASSERT_NE(second, -1);
    s.loadSamplePack(packId);
    auto& master = *s.getFx(0);
    ASSERT_NE(master.getSessionRecord(), nullptr);
    EXPECT_EQ(master.getSessionRecord()->getId(), first);
    EXPECT_DOUBLE_EQ(master.getParamX(), 0.5);

    // The new default is marked before the old one is cleared. In the other order the pack would
    // have no default session between the two updates.
    ASSERT_TRUE(database().update("sampleSessions", fxTestValues({ { "isDefault", 1 } }),
                                  fxTestValues({ { "id", (juce::int64) second } })));
    ASSERT_TRUE(database().update("sampleSessions", fxTestValues({ { "isDefault", 0 } }),
                                  fxTestValues({ { "id", (juce::int64) first } })));
    // The master learns of the change through the message loop. Its record is tested for null
    // before use, since the condition runs repeatedly while the change is under way.
    EXPECT_TRUE(control::test::pumpUntil(
        [&] { return master.getSessionRecord() != nullptr && master.getSessionRecord()->getId() == second; }));
    EXPECT_DOUBLE_EQ(master.getParamX(), 0.875);
    // Its changes now go to the new default's row.
    EXPECT_TRUE(setNormal(slotFamily, 1, Fx::paramYId, 0.25));
    // The first session keeps 0.5, which proves that the write followed the master to the new row.
    EXPECT_EQ(sql("SELECT id, effectYParam FROM sampleSessions ORDER BY id;"),
              juce::String(first) + "|0.5\n" + juce::String(second) + "|0.25");
}

TEST_F(SessionFxTest, TheNamesListAndTheFollowedSlotSelectEachOther)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(true, false) };
    auto& s = openSession();
    auto* names = ormolay::DataSourceRegistry::getInstance().getDataSource("data://focusedFxNames");
    // Compares pointers: the name must lead to the registrar's own list and not to another source
    // with equal items.
    ASSERT_EQ(names, getDataSourceRegistrar()->getFxNames());
    std::vector<std::pair<juce::String, bool>> presets;
    s.getFx(1)->getMiniFx()->getFxNames(presets);
    // Index 4 is selected further down, so at least five names are needed.
    ASSERT_GE(presets.size(), 5u);
    ASSERT_EQ(names->getNumItems(), (int) presets.size());
    for (int i = 0; i < names->getNumItems(); ++i)
        EXPECT_EQ(names->getItemText(i), presets[(size_t) i].first);
    EXPECT_EQ(names->getFirstSelectedIndex(), 0);
    EXPECT_TRUE(names->isPersistent());

    // The fifth name chosen in a list: effect 4 in the followed slot (the master), published.
    ASSERT_TRUE(names->setSelected(4, true, true));
    // From list to slot the change is awaited by pumping. In the other direction, below, the list
    // has already moved when the command returns.
    EXPECT_TRUE(control::test::pumpUntil([&] { return s.getFx(0)->getSelectedFx() == 4; }));
    EXPECT_TRUE(posted(slotFamily, 1, Fx::selectFxId, ControlValue::integer(4)));
    EXPECT_TRUE(posted(focusFamily, 1, Fx::selectFxId, ControlValue::integer(4)));
    // The slot's own control moves the list back.
    EXPECT_TRUE(setInteger(slotFamily, 1, Fx::selectFxId, 1));
    EXPECT_EQ(names->getFirstSelectedIndex(), 1);
    EXPECT_EQ(s.getFx(0)->getSelectedFx(), 1);
    // Another slot's selection leaves the list alone.
    EXPECT_TRUE(setInteger(slotFamily, 3, Fx::selectFxId, 2));
    control::test::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(names->getFirstSelectedIndex(), 1);
    EXPECT_EQ(s.getFx(0)->getSelectedFx(), 1);
}

TEST_F(SessionFxTest, LibraryListsFollowTheirTablesAndRefreshOnTheMessageThread)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(true, false) };
    openSession();
    auto& registry = ormolay::DataSourceRegistry::getInstance();
    auto* loop = registry.getDataSource("data://focusedSampleInstrumentsloop");
    auto* drum = registry.getDataSource("data://focusedSampleInstrumentsdrum");
    // Index 0 is the loop variant of a list and index 1, used for the video categories, is the
    // drum variant.
    ASSERT_EQ(loop, getDataSourceRegistrar()->getInstruments(0));
    EXPECT_EQ(itemsOf(*loop), itemsOf(*drum));
    EXPECT_EQ(loop->getFirstSelectedIndex(), -1);
    for (const char* kind : { "Types", "Keys" })
        EXPECT_GT(registry.getDataSource(juce::String("data://focusedSample") + kind + "loop")->getNumItems(), 0)
            << kind;
    // The audio edition lists no video categories.
    EXPECT_EQ(getDataSourceRegistrar()->getVideoCategories(0), nullptr);

    FxTestSourceWatch loopWatch, drumWatch;
    loop->addListener(&loopWatch);
    drum->addListener(&drumWatch);
    control::test::pumpUntil([] { return false; }, 200); // the construction's own notices
    // Cleared only after the pump above, so that notices still queued from opening the session
    // don't count towards the single one expected below.
    loopWatch.changes = drumWatch.changes = 0;
    const int before = loop->getNumItems();
    // Three rows from a worker while the message thread waits: one rebuild, on the message thread.
    std::thread worker([this] {
        for (const char* name : { "Theremin", "Kazoo", "Glass Harp" })
            database().insertOrFail("sampleInstrument", fxTestValues({ { "name", name } }));
    });
    // Joining blocks the message thread, so no rebuild can run until all three rows are in. That
    // makes the unchanged count on the next line certain and lets the three inserts end in one
    // notice per list.
    worker.join();
    EXPECT_EQ(loop->getNumItems(), before);
    EXPECT_TRUE(control::test::pumpUntil([&] { return loopWatch.changes > 0 && drumWatch.changes > 0; }));
    // The wait above ends at the first notice of each list. This further pump gives a second one
    // time to appear before the exact count is checked.
    control::test::pumpUntil([] { return false; }, 200);
    EXPECT_EQ(loopWatch.changes.load(), 1);
    EXPECT_EQ(drumWatch.changes.load(), 1);
    EXPECT_EQ(loopWatch.offMessageThread.load() + drumWatch.offMessageThread.load(), 0);
    EXPECT_EQ(loop->getNumItems(), before + 3);
    const auto listed = itemsOf(*loop);
    EXPECT_EQ(itemsOf(*drum), listed);
    // The watches are locals and the sources outlive them, so both are removed before the test
    // ends.
    loop->removeListener(&loopWatch);
    drum->removeListener(&drumWatch);

    // The query has no ORDER BY, so the list is expected in the order in which the table itself
    // returns its rows.
    EXPECT_EQ(listed.joinIntoString("\n"), sql("SELECT name FROM sampleInstrument;"));
}

TEST_F(SessionFxTest, TheVideoEditionListsCategoriesAndKeepsATrackPerVideoDevice)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(true, false, true) };
    // Tracks made for video devices are recognised by a category id of -1.
    const juce::String deviceTracks = "SELECT name, filePath FROM sampleTracks WHERE videoCategoryId = -1"
                                      " ORDER BY name;";
    const juce::String liveRow = "SELECT mediaTypeId, typeId, isUser, sampleSourceId, duration, bpm, beats, isSilent,"
                                 " videoWidth, videoHeight FROM sampleTracks WHERE name = 'A';";
    // Declared outside the block because the library is read again after each session has closed.
    juce::File file;
    {
        openSession();
        // The video edition's library is a file of its own.
        file = samples::Collection::getInstance().getDatabaseFile();
        auto* categories =
            ormolay::DataSourceRegistry::getInstance().getDataSource("data://focusedSampleVideoCategoriesdrum");
        ASSERT_EQ(categories, getDataSourceRegistrar()->getVideoCategories(1));
        ASSERT_GT(categories->getNumItems(), 0);
        EXPECT_EQ(categories->getItemText(0), "None");
        EXPECT_FALSE(itemsOf(*categories).contains("Video Input"));

        // No device list yet; two device tracks made elsewhere.
        for (const char* name : { "B", "C" })
            ASSERT_NE(database().insertOrFail("sampleTracks",
                                              fxTestValues({ { "name", name },
                                                             { "filePath", juce::String("device://7") + name },
                                                             { "videoCategoryId", -1 },
                                                             { "mediaTypeId", 3 } })),
                      -1);
        // The devices' list registers: "C" goes, "B" stays as it was, "A" comes as device 1.
        ormolay::DataSource devices { "data://video/devices", 0, 0 };
        // An item's position in the list gives its device number, counted from 1, so A becomes
        // device 1.
        for (const char* name : { "A", "B" })
        {
            juce::PropertySet item;
            item.setValue("default", name);
            devices.addItem(item, false);
        }
        ASSERT_TRUE(ormolay::DataSourceRegistry::getInstance().registerDataSource(&devices, false));
        // Gives the open session time to react to the registration before it is torn down.
        control::test::pumpUntil([] { return false; }, 100);
        // The session goes before the list is withdrawn. In the other order the session would see
        // the list disappear and remove the device tracks that are checked next.
        session.reset();
        ormolay::DataSourceRegistry::getInstance().unregisterDataSource(&devices);
        closeSession();
        // B keeps its odd path of 7B, which shows that an open session adds and removes tracks but
        // doesn't renumber one that already matches a name.
        EXPECT_EQ(samples::test::runSqlite(file, deviceTracks), "A|device://1\nB|device://7B");
        // The timing values agree with each other: 2.0 seconds at 120 beats per minute is 4 beats.
        EXPECT_EQ(samples::test::runSqlite(file, liveRow), "3|2|1|3|2.0|120.0|4|1|-1|-1");
    }
    // A new session renumbers every device track after the list; the list going removes them.
    auto devices = std::make_unique<ormolay::DataSource>("data://video/devices", 0, 0);
    // The order is now B then A, so their numbers must swap against the names' order: B is 1 and A
    // is 2.
    for (const char* name : { "B", "A" })
    {
        juce::PropertySet item;
        item.setValue("default", name);
        devices->addItem(item, false);
    }
    // Registered before the session opens, so the list is already there when the session starts.
    // This is the case in which existing tracks are renumbered.
    ASSERT_TRUE(ormolay::DataSourceRegistry::getInstance().registerDataSource(devices.get(), false));
    openSession();
    closeSession();
    EXPECT_EQ(samples::test::runSqlite(file, deviceTracks), "A|device://2\nB|device://1");
    openSession();
    // Withdrawn while the session is open, the reverse of the first block, so that the session
    // removes its device tracks. The source is destroyed only after it has left the registry.
    ormolay::DataSourceRegistry::getInstance().unregisterDataSource(devices.get());
    devices.reset();
    closeSession();
    EXPECT_EQ(samples::test::runSqlite(file, deviceTracks), "");
}
} // namespace
} // namespace tarvelion_engine
