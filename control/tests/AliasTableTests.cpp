/*
 * Checks how the alias table turns control addresses into readable names and back. A fake source
 * hands its descriptions and owner names to the table in one registration pass, and the tests then
 * look up both directions: translate goes from text to address, aliasOf from address to text. The
 * two directions can differ once an address has several names. The other tests call makeAlias,
 * registerControl, addAlias and addSynonym directly, without a pass over a source.
 */
#include "control/AliasTable.h"
#include "control/ControlDescription.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using control::AliasTable;
using control::Channel;
using control::ControlAddress;
using control::ControlDescription;

namespace
{
/** A controllable's descriptions with the owner names the control centre would report. */
class Descriptions final : public control::AliasSource
{
public:
    void add(const ControlAddress& address, const juce::String& name, const juce::String& owner)
    {
        ControlDescription d;
        d.address = address;
        d.name = name;
        d.owner = owner;
        descriptions.push_back(d);
    }

    // With one index too many, registration must cope with getControlDescription returning false;
    // the size check in the first test shows that the failed index leaves no alias behind.
    int getNumControls() override { return static_cast<int>(descriptions.size()) + 1; } // one more than it has
    bool getControlDescription(int index, ControlDescription& d) override
    {
        if (index >= static_cast<int>(descriptions.size()))
            return false;
        d = descriptions[static_cast<size_t>(index)];
        return true;
    }
    juce::String getOwnerName(const ControlAddress& address) override
    {
        for (const auto& d : descriptions)
            if (d.address == address)
                return d.owner;
        return "[nil]";
    }

    std::vector<ControlDescription> descriptions;
};

class CountingTable final : public AliasTable
{
public:
    void registrationCompleted() override { ++completions; }
    int completions = 0;
};
} // namespace

TEST(AliasTable, RegisteringAControllable)
{
    Descriptions source;
    source.add(ControlAddress(2, 1, 0, 4), "ColumnMute", "Column");
    source.add(ControlAddress(2, 3, 0, 4), "ColumnMute", "Column");
    source.add(ControlAddress(5, 1, 0, 9), "Record", "FocusedPad");
    source.add(ControlAddress(Channel<control::Mod>(1)), "ShiftLogic", "Modifiers");
    source.add(ControlAddress(Channel<control::Reg>(2)), "Bank", "Registers");
    source.add(ControlAddress(Channel<control::App>(0x1001)), "About", "Program");
    CountingTable table;
    table.registerControllable(source);
    EXPECT_EQ(table.completions, 1);

    // Six descriptions give nine aliases. ColumnMute on devices 1 and 3 gives [0x1] and [0x3] plus
    // one shared [*] entry at device 255; Record on device 1 gives [0x1], [*] and, for the
    // FocusedPad owner, [@] at device 254; the modifier, register and app channel give one each.
    const std::map<juce::String, ControlAddress> expected = {
        { "fam(Column)[0x1].ColumnMute", ControlAddress(2, 1, 0, 4) },
        { "fam(Column)[*].ColumnMute", ControlAddress(2, 255, 0, 4) },
        { "fam(Column)[0x3].ColumnMute", ControlAddress(2, 3, 0, 4) },
        { "fam(FocusedPad)[0x1].Record", ControlAddress(5, 1, 0, 9) },
        { "fam(FocusedPad)[*].Record", ControlAddress(5, 255, 0, 9) },
        { "fam(FocusedPad)[@].Record", ControlAddress(5, 254, 0, 9) },
        { "mod(ShiftLogic)", ControlAddress(Channel<control::Mod>(1)) },
        { "reg(Bank)", ControlAddress(Channel<control::Reg>(2)) },
        { "app(About)", ControlAddress(Channel<control::App>(0x1001)) },
    };
    for (const auto& [alias, address] : expected)
    {
        ControlAddress found;
        EXPECT_TRUE(table.translate(alias, found)) << alias;
        EXPECT_EQ(found, address) << alias;
        EXPECT_EQ(table.aliasOf(address), alias) << alias;
    }
    EXPECT_EQ(table.size(), expected.size());

    // Starting from a valid address shows that a failed lookup leaves its output argument as it
    // was.
    ControlAddress untouched(Channel<control::Mod>(3));
    EXPECT_FALSE(table.translate("fam(Column)[@].ColumnMute", untouched)); // only the focused pad's family
    EXPECT_FALSE(table.translate("fam(Column)[0x1].columnmute", untouched));
    EXPECT_FALSE(table.translate(" fam(Column)[0x1].ColumnMute", untouched));
    EXPECT_FALSE(table.translate("@ctl[0x2][0x1][][0x4]", untouched)); // never parsed
    EXPECT_EQ(untouched, ControlAddress(Channel<control::Mod>(3)));
}

TEST(AliasTable, AddressesWithoutAliasFormAndUnknownFamilies)
{
    EXPECT_EQ(AliasTable::makeAlias(ControlAddress(Channel<control::Cat>(1), Channel<control::Cmd>(2)), "x", "f"),
              "[nil]");
    // With control number 0 a control address has no alias form, so the name and owner passed in
    // are ignored.
    EXPECT_EQ(AliasTable::makeAlias(ControlAddress(2, 1, 0, 0), "x", "f"), "[nil]");
    EXPECT_EQ(AliasTable::makeAlias(ControlAddress(2, 0x2a, 0, 1), "Gain", "Column"), "fam(Column)[0x2a].Gain");

    Descriptions source;
    source.add(ControlAddress(9, 1, 0, 1), "Level", "Meter");
    AliasTable table;
    // The family text comes from the second argument, not from the owner stored in the
    // description: Meter does not appear in the alias.
    table.registerControl(source.descriptions[0], "[nil]");
    EXPECT_EQ(table.aliasOf(ControlAddress(9, 1, 0, 1)), "fam([nil])[0x1].Level");
    EXPECT_EQ(table.aliasOf(ControlAddress(9, 2, 0, 1)), "");
}

TEST(AliasTable, AliasesSynonymsAndClearing)
{
    AliasTable table;
    const ControlAddress first(1, 1, 0, 1), second(1, 1, 0, 2);
    table.addAlias("a", first);
    table.addAlias("b", first); // the later alias of an address replaces the reverse entry
    EXPECT_EQ(table.aliasOf(first), "b");
    table.addAlias("a", second);
    ControlAddress found;
    EXPECT_TRUE(table.translate("a", found));
    EXPECT_EQ(found, second);

    table.addSynonym("c", "b");
    EXPECT_TRUE(table.translate("c", found));
    EXPECT_EQ(found, first);
    // A synonym of an unknown name enters both names with an invalid address. A true result from
    // translate therefore does not promise a usable address; isValid has to be asked as well.
    table.addSynonym("d", "unknown");
    EXPECT_TRUE(table.translate("unknown", found));
    EXPECT_FALSE(found.isValid());
    EXPECT_TRUE(table.translate("d", found));
    EXPECT_FALSE(found.isValid());

    EXPECT_TRUE(table.getRandomAddress(found));
    table.clear();
    EXPECT_FALSE(table.translate("a", found));
    EXPECT_EQ(table.aliasOf(first), "");
    EXPECT_FALSE(table.getRandomAddress(found));
}
