/*
 * Checks a catalogue of control entries that is searched by address, owner, type, category and
 * name. Additions leave pending index records, which are merged either by a search that needs them
 * or by a timer once additions pause. Results are compared in order of addition, and a registry
 * filled in batches is held against one filled entry by entry. The timer runs on the message
 * thread, so a test that waits for it has to pump messages.
 */
#include "control/OldControlRegistry.h"
#include "control/tests/ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace control;
using Entry = OldControlRegistry::Entry;

namespace
{
Entry entry(const ControlAddress& address, const juce::String& name, const juce::String& owner, int32_t type,
            const juce::String& category = {})
{
    // The value gets the same type as the description, so the two agree in every entry built here.
    Entry e;
    e.description.address = address;
    e.description.name = name;
    e.description.owner = owner;
    e.description.type = type;
    e.description.category = category;
    e.value = ControlValue(type);
    return e;
}

// Reduces a result to its names in the order returned, so a comparison checks the order as well as
// the members.
std::vector<juce::String> names(const std::vector<Entry>& entries)
{
    std::vector<juce::String> out;
    for (const auto& e : entries)
        out.push_back(e.description.name);
    return out;
}
} // namespace

// The catalogue's merge timer fires on the message thread: the test thread is the message thread.
class OldControlRegistryTest : public ::testing::Test
{
protected:
    // Declared before the registry so that it is built first and destroyed last: the registry's
    // timer needs JUCE's message handling for as long as the registry lives.
    juce::ScopedJuceInitialiser_GUI juce;
    OldControlRegistry registry;
};

TEST_F(OldControlRegistryTest, LooksUpByEveryIndex)
{
    // The first and the fourth entry share an address but not a name. Adding does not replace, so
    // both stay in the owner index and Column counts three, while the address lookup gives the
    // later one.
    registry.add(entry({ 2, 1, 4 }, "ColumnMute", "Column", ControlValue::logicType, "Mixer"));
    registry.add(entry({ 2, 2, 4 }, "ColumnMute", "Column", ControlValue::logicType, "Mixer"));
    registry.add(entry({ 1, 1, 1 }, "SessionTempo", "Session", ControlValue::realType));
    registry.add(entry({ 2, 1, 4 }, "ColumnMuteAgain", "Column", ControlValue::logicType)); // same address as the first

    ASSERT_NE(registry.findByAddress({ 2, 1, 4 }), nullptr);
    EXPECT_EQ(registry.findByAddress({ 2, 1, 4 })->description.name, "ColumnMuteAgain"); // the one added last
    EXPECT_EQ(registry.findByAddress({ 2, 3, 4 }), nullptr);

    // The deferred indexes answer at once, before any merge ran.
    std::vector<Entry> found;
    EXPECT_EQ(registry.findByOwner("Column", found), 3u);
    EXPECT_EQ(names(found), (std::vector<juce::String> { "ColumnMute", "ColumnMute", "ColumnMuteAgain" }));
    EXPECT_EQ(registry.findByType(ControlValue::realType, found), 1u);
    EXPECT_EQ(names(found), std::vector<juce::String> { "SessionTempo" });
    EXPECT_EQ(registry.findByCategory("Mixer", found), 2u);
    // Names match as a whole: ColumnMuteAgain does not count as a ColumnMute.
    EXPECT_EQ(registry.findByName("ColumnMute", found), 2u);
    // No messages were pumped since the additions, so the timer had no chance to run: the searches
    // themselves merged what was pending.
    EXPECT_EQ(registry.getNumPendingRecords(), 0u);

    // No match leaves the caller's array as it was; owner positions end at the owner's count.
    EXPECT_EQ(registry.findByOwner("columN", found), 0u);
    // Still the two entries of the name search above. The search for columN also shows that owners
    // are matched with regard to case.
    EXPECT_EQ(found.size(), 2u);
    Entry nth;
    EXPECT_TRUE(registry.getNthOfOwner("Column", 2, nth));
    EXPECT_EQ(nth.description.name, "ColumnMuteAgain");
    EXPECT_FALSE(registry.getNthOfOwner("Column", 3, nth));
    EXPECT_TRUE(registry.getFirstOfOwner("Session", nth));
    EXPECT_EQ(nth.description.name, "SessionTempo");
}

TEST_F(OldControlRegistryTest, RemovingKeepsEveryIndexTrue)
{
    registry.add(entry({ 2, 1, 4 }, "ColumnMute", "Column", ControlValue::logicType, "Mixer"));
    registry.add(entry({ 1, 1, 1 }, "SessionTempo", "Session", ControlValue::realType, "Transport"));
    registry.add(entry({ 2, 1, 4 }, "ColumnMute", "Column", ControlValue::logicType, "Mixer")); // registered twice
    registry.add(entry({ 2, 1, 5 }, "ColumnSolo", "Column", ControlValue::logicType, "Mixer"));
    registry.add(entry({ 2, 1, 1 }, "ColumnVolume", "Column", ControlValue::normalType, "Mixer"));

    // Address, name and owner still match an existing entry; the invalid type alone has to make
    // remove leave everything in place.
    auto invalid = registry.getEntry(0).description;
    invalid.type = ControlValue::invalidType;
    registry.remove(invalid);
    EXPECT_EQ(registry.size(), 5u);

    // A copy, because the same description is used again for the second remove, when the entry it
    // came from no longer exists.
    const auto mute = registry.getEntry(0).description;
    registry.remove(registry.getEntry(0).description); // one of its own entries; both copies go
    ASSERT_EQ(registry.size(), 3u);
    EXPECT_EQ(registry.findByAddress({ 2, 1, 4 }), nullptr);
    registry.remove(mute); // gone already: the others stay as they are
    ASSERT_EQ(registry.size(), 3u);

    std::vector<Entry> found;
    // The three survivors differ in address, name and type (real, logic, normal), so those
    // searches must give exactly one entry each. Removal shifts the positions of later entries; an
    // index that kept the old positions would return a neighbour or a wrong count here.
    for (size_t i = 0; i < registry.size(); ++i)
    {
        const auto d = registry.getEntry(i).description;
        SCOPED_TRACE(d.name.toStdString());
        ASSERT_NE(registry.findByAddress(d.address), nullptr);
        EXPECT_EQ(registry.findByAddress(d.address)->description.name, d.name);
        EXPECT_EQ(registry.findByName(d.name, found), 1u);
        EXPECT_EQ(found[0].description.address, d.address);
        EXPECT_EQ(registry.findByType(d.type, found), 1u);
        EXPECT_EQ(found[0].description.name, d.name);
        EXPECT_GE(registry.findByOwner(d.owner, found), 1u);
        EXPECT_GE(registry.findByCategory(d.category, found), 1u);
    }
    EXPECT_EQ(registry.findByOwner("Column", found), 2u);
    EXPECT_EQ(names(found), (std::vector<juce::String> { "ColumnSolo", "ColumnVolume" }));
    EXPECT_EQ(registry.findByName("ColumnMute", found), 0u);
}

TEST_F(OldControlRegistryTest, ABatchAnswersAsTheSameSingleAdditionsWould)
{
    // Equal addresses and names inside a batch and across batches and single additions.
    const std::vector<Entry> all = {
        entry({ 2, 1, 4 }, "Mute", "Column", ControlValue::logicType, "Mixer"),
        entry({ 1, 1, 1 }, "Tempo", "Session", ControlValue::realType),
        entry({ 2, 2, 4 }, "Mute", "Column", ControlValue::logicType, "Mixer"),
        entry({ 2, 1, 4 }, "MuteAgain", "Column", ControlValue::logicType),
        entry({ 2, 1, 1 }, "Volume", "Column", ControlValue::normalType, "Mixer"),
        entry({ 2, 2, 4 }, "Mute", "Pad", ControlValue::logicType),
        entry({ 0, 1, 1 }, "Mute", "Master", ControlValue::logicType, "Mixer"),
    };
    OldControlRegistry batched;
    // The seven entries go in as three, one and three. Address 2, 1, 4 then repeats between the
    // first batch and the single addition, and 2, 2, 4 between the first batch and the last, so
    // the rule that the last one added wins is tested across both kinds of addition.
    batched.add(std::vector<Entry>(all.begin(), all.begin() + 3));
    batched.add(all[3]);
    batched.add(std::vector<Entry>(all.begin() + 4, all.end()));
    for (const auto& e : all)
        registry.add(e);

    ASSERT_EQ(batched.size(), registry.size());
    std::vector<Entry> a, b;
    for (const auto& e : all)
    {
        const auto& d = e.description;
        SCOPED_TRACE(d.name.toStdString());
        EXPECT_EQ(batched.findByAddress(d.address)->description.toString(),
                  registry.findByAddress(d.address)->description.toString());
        EXPECT_EQ(batched.findByName(d.name, a), registry.findByName(d.name, b));
        // Equal counts alone would not show a different order, so the names are compared too.
        EXPECT_EQ(names(a), names(b));
        EXPECT_EQ(batched.findByOwner(d.owner, a), registry.findByOwner(d.owner, b));
        EXPECT_EQ(names(a), names(b));
        EXPECT_EQ(batched.findByCategory(d.category, a), registry.findByCategory(d.category, b));
        EXPECT_EQ(names(a), names(b));
    }
    EXPECT_EQ(batched.findByAddress({ 2, 2, 4 })->description.owner, "Pad"); // the one added last
    EXPECT_EQ(batched.findByName("Mute", a), 4u);
    // The Pad entry has the same address and name as the removed one but another owner and
    // category, so it must stay. Mute therefore drops from four to three, not to two.
    batched.remove(all[2].description);
    EXPECT_EQ(batched.findByName("Mute", a), 3u);
    EXPECT_EQ(batched.findByAddress({ 2, 2, 4 })->description.owner, "Pad");
}

TEST_F(OldControlRegistryTest, ASessionsWorthOfBatchesAnswersAsSingleAdditions)
{
    // More records than the batches' recent part holds before it joins the main one, with names
    // and addresses repeating within and across batches, and a removal in between.
    OldControlRegistry batched;
    // Depends on i alone, so an entry can be rebuilt later for removal or lookup without keeping a
    // list. Names repeat after 997 numbers, because 13 and 997 have no common factor; over 9000
    // entries each name therefore comes up about nine times.
    const auto make = [](int i) {
        return entry({ 1 + i % 7, 1 + i % 5, 1 + (i * 37) % 301 }, "Control" + juce::String((i * 13) % 997),
                     "Owner" + juce::String(i / 10), ControlValue::normalType);
    };
    int next = 0;
    for (int batch = 0; batch < 900; ++batch)
    {
        // Entries 0 to 4499 are in both registries at this point, so number 123 is there to be
        // removed, and the second half is added on top of shifted positions.
        if (batch == 450)
        {
            batched.remove(make(123).description);
            registry.remove(make(123).description);
        }
        std::vector<Entry> entries;
        for (int i = 0; i < 10; ++i, ++next)
        {
            entries.push_back(make(next));
            registry.add(make(next));
        }
        batched.add(std::move(entries));
    }
    ASSERT_EQ(batched.size(), registry.size());
    std::vector<Entry> a, b;
    for (int i = 0; i < next; i += 7)
    {
        // Binding a const reference to a member of the temporary keeps the whole Entry alive until
        // the end of the loop body.
        const auto& d = make(i).description;
        ASSERT_EQ(batched.findByAddress(d.address)->description.toString(),
                  registry.findByAddress(d.address)->description.toString());
        // These counts must be equal before the loop below may use the size of a to index b.
        ASSERT_EQ(batched.findByName(d.name, a), registry.findByName(d.name, b));
        for (size_t r = 0; r < a.size(); ++r)
            ASSERT_EQ(a[r].description.toString(), b[r].description.toString()) << d.name;
    }
}

TEST_F(OldControlRegistryTest, MergesInTheBackgroundOnceAdditionsPause)
{
    double lastAddition = 0.0, longestGap = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        const double now = juce::Time::getMillisecondCounterHiRes();
        if (i > 0)
            longestGap = std::max(longestGap, now - lastAddition);
        registry.add(entry({ 2, static_cast<uint8_t>(i + 1), 4 }, "ColumnMute", "Column", ControlValue::logicType));
        lastAddition = juce::Time::getMillisecondCounterHiRes();
        // Messages have to be pumped here, or the timer could not fire at all and the pending
        // count below would prove nothing.
        control::test::pump(100); // shorter than the pause the merge waits for
    }
    if (longestGap < 400.0) // a machine this slow would have let the timer fire in between
    {
        // The count is of index records, not of entries: four entries leave three records each.
        // Reading it merges nothing.
        EXPECT_EQ(registry.getNumPendingRecords(), 12u);
    }

    // Polls the counter only. A search would merge the records itself and hide whether the timer
    // had done it.
    ASSERT_TRUE(control::test::pumpUntil([&] { return registry.getNumPendingRecords() == 0; }));
    // The framework's timer may fire hundreds of ms early on a busy machine; the catalogue waits out
    // the rest of the pause itself, timed from inside the last addition (a little before lastAddition).
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - lastAddition, OldControlRegistry::mergeDelayMs - 120.0);
    std::vector<Entry> found;
    EXPECT_EQ(registry.findByOwner("Column", found), 4u);
}
