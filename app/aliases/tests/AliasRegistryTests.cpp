/*
 * Exercises the alias registry at three levels: alone against a scripted source, under four
 * reading threads while a control centre is registered again, and driven by the centre through the
 * refill. The scripted source can change its names and its version separately, which shows whether
 * a registration read it or kept the table. Aliases are checked in both directions, from text to
 * address and back. The refill test pumps the message loop until an alias appears, because the end
 * of a registration run may be delivered later.
 */
#include "app/aliases/AliasRegistry.h"
#include "app/aliases/AliasRegistryRefill.h"
#include "control/ControlCenter.h"
#include "control/ControlDescription.h"
#include "control/Controlled.h"
#include "tests/MessageLoop.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

using control::Channel;
using control::ControlAddress;

namespace
{
/** A source of Control-space controls on device 1 of one family, named as given. */
class AliasRegistryTestSource : public control::AliasSource
{
public:
    // Public and changed between registrations: the registry has a new name only if it asked the
    // source again.
    juce::StringArray names;
    juce::String family { "Column" };

    int getNumControls() override { return names.size(); }
    bool getControlDescription(int index, control::ControlDescription& description) override
    {
        if (!juce::isPositiveAndBelow(index, names.size()))
            return false;
        description.address = addressOf(index);
        description.name = names[index];
        return true;
    }
    juce::String getOwnerName(const ControlAddress&) override { return family; }
    std::optional<uint64_t> getContentVersion() override { return version; }
    // Empty by default, and then the registry fills at every registration; with a number set, an
    // equal number at the next registration keeps the table.
    std::optional<uint64_t> version;

    static ControlAddress addressOf(int index)
    {
        // Control channels count from 1 and indices from 0: index 1 gives family 2, device 1,
        // group 1, control 2.
        return ControlAddress(Channel<control::Fam>(2), Channel<control::Dev>(1), Channel<control::Grp>(1),
                              Channel<control::Ctl>(uint16_t(index + 1)));
    }
};
} // namespace

TEST(AliasRegistry, ARegistrationReplacesTheTableAndCompletes)
{
    tarvelion_program::AliasRegistry registry;
    AliasRegistryTestSource source;
    source.names = { "ColumnMute", "ColumnSolo" };
    registry.registerControllable(source);
    EXPECT_EQ(registry.size(), 4u) << "each control and its all-devices form";

    ControlAddress address;
    ASSERT_TRUE(registry.translate("fam(Column)[0x1].ColumnSolo", address));
    EXPECT_EQ(address, AliasRegistryTestSource::addressOf(1));
    EXPECT_EQ(registry.aliasOf(address), "fam(Column)[0x1].ColumnSolo");
    // Lookup is case-sensitive: the same alias with a small "c" in the family name is not found.
    EXPECT_FALSE(registry.translate("fam(column)[0x1].ColumnSolo", address));

    registry.addSynonym("solo", "fam(Column)[0x1].ColumnSolo");
    ASSERT_TRUE(registry.translate("solo", address));
    EXPECT_EQ(address, AliasRegistryTestSource::addressOf(1));

    // Registering again gives the source's aliases alone: nothing of the earlier table stays.
    source.names = { "ColumnMute" };
    // The source is the same object, but it gives no version, so the registry cannot take its
    // table as current and reads the one remaining name: one control, two entries.
    registry.registerControllable(source);
    EXPECT_EQ(registry.size(), 2u);
    EXPECT_FALSE(registry.translate("fam(Column)[0x1].ColumnSolo", address));
    EXPECT_FALSE(registry.translate("solo", address));
    // An address without an alias gives an empty string, not an error.
    EXPECT_EQ(registry.aliasOf(AliasRegistryTestSource::addressOf(1)), "");

    // Succeeds while the table still has its two entries; the same call is made again below on an
    // empty table.
    ASSERT_TRUE(registry.getRandomAddress(address));
    registry.clear();
    EXPECT_EQ(registry.size(), 0u);
    // A modifier address, which the source never gives, so a failed draw that wrote to its
    // argument would show.
    const ControlAddress untouched(Channel<control::Mod>(3));
    address = untouched;
    EXPECT_FALSE(registry.getRandomAddress(address));
    EXPECT_EQ(address, untouched);
}

TEST(AliasRegistry, AFillFromTheSameVersionKeepsTheTableAndAnyOtherReplacesIt)
{
    tarvelion_program::AliasRegistry registry;
    AliasRegistryTestSource source, other;
    source.names = { "ColumnMute" };
    source.version = 7;
    registry.registerControllable(source);
    ControlAddress address;
    ASSERT_TRUE(registry.translate("fam(Column)[0x1].ColumnMute", address));

    // The names changed under the same version: the source says its aliases have not, and the
    // table is kept (which the unchanged alias shows).
    source.names = { "ColumnSolo" };
    // Same source, and 7 equals the version of the last fill, so the registry returns before it
    // asks for a single name.
    registry.registerControllable(source);
    EXPECT_TRUE(registry.translate("fam(Column)[0x1].ColumnMute", address));

    // Each of these makes the next fill read the source again.
    struct Row
    {
        const char* what;
        std::function<void()> change;
    };
    // The first two rows fail the version comparison (9 was filled, then 8 or nothing is offered).
    // The next three make the registry forget its source, though the version is still 9. The last
    // one records the other source, so the pointer no longer matches.
    const Row rows[] = {
        { "a new version", [&] { source.version = 8; } },
        { "no version", [&] { source.version.reset(); } },
        { "an alias added", [&] { registry.addAlias("extra", AliasRegistryTestSource::addressOf(3)); } },
        { "a synonym added", [&] { registry.addSynonym("mute", "fam(Column)[0x1].ColumnMute"); } },
        { "the table cleared", [&] { registry.clear(); } },
        { "another source between", [&] { registry.registerControllable(other); } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        source.version = 9;
        source.names = { "ColumnMute" };
        registry.registerControllable(source);
        source.names = { "ColumnSolo" };
        row.change();
        registry.registerControllable(source);
        // The old name gone and the new one present show that the source was read. The two checks
        // after them show that the table was replaced and not merged: an alias or synonym added by
        // hand does not outlive a fill.
        EXPECT_FALSE(registry.translate("fam(Column)[0x1].ColumnMute", address));
        EXPECT_TRUE(registry.translate("fam(Column)[0x1].ColumnSolo", address));
        EXPECT_FALSE(registry.translate("extra", address));
        EXPECT_FALSE(registry.translate("mute", address));
    }
}

TEST(AliasRegistry, ReadersNeverSeeARegistrationHalfDone)
{
    juce::ScopedJuceInitialiser_GUI gui;
    control::ControlCenter centre;
    centre.defineModifier(1, "ShiftLogic", "Shift Logic", control::ControlValue::logicType);
    centre.defineModifier(2, "AltLogic", "Alt Logic", control::ControlValue::logicType);
    centre.defineRegister(1, "Page", "Page", control::ControlValue::integerType);

    tarvelion_program::AliasRegistry registry;
    // The centre keeps this pointer until it is set to null at the end of the test. The registry
    // is declared after the centre and so is destroyed before it.
    centre.setAliasRegistry(&registry);
    registry.registerControllable(centre);
    const ControlAddress shift(Channel<control::Mod>(1));
    ControlAddress registered;
    ASSERT_TRUE(registry.translate("mod(ShiftLogic)", registered));
    ASSERT_EQ(registered, shift);

    std::atomic<bool> stop { false };
    std::atomic<int> started { 0 }, failures { 0 };
    std::atomic<long> reads { 0 };
    std::vector<std::thread> readers;
    // Declared after the threads and the flag, so it is destroyed before them: a std::thread that
    // is still joinable when destroyed terminates the process.
    tarvelion::test::ThreadJoiner joiner(readers, [&] { stop = true; });
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            // Counted before the first read, so the main thread can hold back its registrations
            // until all four readers run.
            ++started;
            while (!stop)
            {
                // Made anew at each pass, so an address left by an earlier read cannot pass for a
                // result of this one.
                ControlAddress address;
                // A reader that met an empty or half-filled table would fail here or at the
                // reverse lookup below. Failures are counted in an atomic and checked once, after
                // the join.
                if (!registry.translate("mod(ShiftLogic)", address) || address != shift)
                    ++failures;
                if (registry.aliasOf(shift) != "mod(ShiftLogic)")
                    ++failures;
                ++reads;
            }
        });
    while (started < 4)
        std::this_thread::yield();

    for (int i = 0; i < 200; ++i)
        registry.registerControllable(centre);
    // Let the readers overlap the last registrations before they stop.
    const long readsAfterRegistering = reads;
    // The total is shared by the four readers: if it stood at 5000 after the last registration,
    // the wait ends at 5100, whichever threads did the reading.
    while (reads < readsAfterRegistering + 100)
        std::this_thread::yield();
    stop = true;
    joiner.joinAll();

    EXPECT_EQ(failures, 0);
    EXPECT_GT(reads, 0);
    centre.setAliasRegistry(nullptr);
}

namespace
{
/** A mixer column of family 2, device index + 1, with one Logic control "ColumnMute". */
class AliasRefillColumn final : public control::Controlled
{
public:
    AliasRefillColumn(control::ControlCenter& centre, int index) : Controlled(nullptr, &centre)
    {
        // Index 4 gives device 5, which its alias shows in hexadecimal as [0x5].
        setFamily(2, static_cast<uint8_t>(index + 1), "Column");
        // The address is kept as returned, so the test compares aliases with what the column
        // really has.
        muteAddress = addValueControl<control::LogicKind>(4, "ColumnMute", "Mute", &AliasRefillColumn::setMute,
                                                          &AliasRefillColumn::isMuted);
    }
    // Withdrawn here and not left to the base class, whose destructor runs when this class's
    // members are already gone.
    ~AliasRefillColumn() override { withdrawFromControlCenter(); }

    void setMute(bool shouldMute) { muted = shouldMute; }
    bool isMuted() const { return muted; }

    ControlAddress muteAddress;

private:
    bool muted = false;
};
} // namespace

TEST(AliasRegistryRefill, AControllableRegisteredAfterStartUpGetsItsAliasAndTheMappingsTheirTurn)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    control::ControlCenter centre;
    tarvelion_program::AliasRegistry registry;
    AliasRefillColumn first(centre, 0);
    centre.registerControllable(first);
    centre.finishStartUpRegistration();

    int reloads = 0;
    // Declared after the centre and the registry, so it is destroyed first: its destructor still
    // calls the centre.
    tarvelion_program::AliasRegistryRefill refill(centre, registry, [&] { ++reloads; });
    ControlAddress address;
    // The lambda also fills the address, so the value compared next comes from the lookup that
    // succeeded.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return registry.translate("fam(Column)[0x1].ColumnMute", address); }));
    EXPECT_EQ(address, first.muteAddress);
    // Once, or twice when the start-up run's end is delivered after the refill began listening.
    const int refills = refill.getNumRefills();
    EXPECT_GE(refills, 1);
    EXPECT_EQ(reloads, refills);

    // Long after the start-up run: its own run ends with its alias in the registry, the first's kept.
    AliasRefillColumn later(centre, 4);
    centre.registerControllable(later);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return registry.translate("fam(Column)[0x5].ColumnMute", address); }))
        << "the later column has no alias";
    EXPECT_EQ(address, later.muteAddress);
    EXPECT_EQ(registry.aliasOf(later.muteAddress), "fam(Column)[0x5].ColumnMute");
    EXPECT_TRUE(registry.translate("fam(Column)[0x1].ColumnMute", address));
    // Only growth is checked, not an exact count, as the number of runs is not fixed; the callback
    // must still have run once for each refill.
    EXPECT_GT(refill.getNumRefills(), refills);
    EXPECT_EQ(reloads, refill.getNumRefills());

    // And one withdrawn leaves with the next run.
    centre.unregisterControllable(later);
    AliasRefillColumn third(centre, 2);
    centre.registerControllable(third);
    // Index 2 is device 3. Its alias shows that a fill after the withdrawal has ended, and only
    // then does the absence of device 5 mean anything.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return registry.translate("fam(Column)[0x3].ColumnMute", address); }));
    EXPECT_FALSE(registry.translate("fam(Column)[0x5].ColumnMute", address));
}
