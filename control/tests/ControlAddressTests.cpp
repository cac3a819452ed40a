/*
 * Checks control addresses in their spaces: app, command, modifier, register and control, plus the
 * empty address. Addresses are written to text and read back, read from loose text, stepped,
 * ordered, counted as patterns and changed through field indices. Two conventions run through the
 * tests: a field of 0 counts as undefined, and top values of a field stand for all ([*]) or the
 * current one ([@]). Control addresses are built from family, device, group and control number.
 */
#include "control/ControlAddress.h"

#include <gtest/gtest.h>

using control::Channel;
using control::ControlAddress;

namespace
{
ControlAddress parsed(const juce::String& text)
{
    ControlAddress address;
    EXPECT_TRUE(address.fromString(text)) << text;
    return address;
}
} // namespace

TEST(ControlAddress, TextForms)
{
    struct Case
    {
        ControlAddress address;
        const char* text;
    };
    // Special values depend on the width of the field: [*] is 255 in the 8-bit fields, 15 in a
    // modifier and 0xFFFF in a control number, and [@] is one below. A 0 is written as empty
    // brackets, other values as lower-case hex without padding.
    const Case cases[] = {
        { ControlAddress(), "@nil" },
        { ControlAddress(Channel<control::App>(0x123)), "@app[0x123]" },
        { ControlAddress(Channel<control::App>(0xFFFFFFF)), "@app[*]" },
        { ControlAddress(Channel<control::Cat>(2), Channel<control::Cmd>(0)), "@cmd[0x2][]" },
        { ControlAddress(Channel<control::Mod>(3)), "@mod[0x3]" },
        { ControlAddress(Channel<control::Mod>(14)), "@mod[@]" },
        { ControlAddress(Channel<control::Mod>(15)), "@mod[*]" },
        { ControlAddress(Channel<control::Reg>(1)), "@reg[0x1]" },
        { ControlAddress(7, 1, 0, 42), "@ctl[0x7][0x1][][0x2a]" },
        { ControlAddress(255, 254, 3, 0xFFFE), "@ctl[*][@][0x3][@]" },
        { ControlAddress(0xab, 0x10, 0xfd, 0x1234), "@ctl[0xab][0x10][0xfd][0x1234]" },
        { ControlAddress(Channel<control::App>(0xFFFFFFD)), "@app[0xffffffd]" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.address.toString(), c.text);
        EXPECT_EQ(parsed(c.text), c.address) << c.text;
        EXPECT_EQ(parsed(c.text).getSpace(), c.address.getSpace()) << c.text;
    }
}

TEST(ControlAddress, ReadingFieldsAndPrefixes)
{
    struct Case
    {
        const char* text;
        const char* written;
    };
    // Numbers are limited to the field and not cut, so 300 becomes 255 and turns into the wildcard
    // [*], while -5 becomes 0. Decimal and 0x notation both work, and text after the last field is
    // ignored, which lets an address stand at the start of a longer command.
    const Case cases[] = {
        { "@nil followed by anything", "@nil" },
        { "[1][2][][5]", "@ctl[0x1][0x2][][0x5]" },        // a bare four-field text is a control address
        { "@ctl[0x0][0x1][][0x2]", "@ctl[][0x1][][0x2]" }, // [0x0] reads as 0
        { "@ctl[300][-5][0x][7]", "@ctl[*][][][0x7]" },    // limited, negative as 0, "0x" alone as 0
        { "@ctl[1][1][1][99999999999999999999]", "@ctl[0x1][0x1][0x1][*]" },
        { "@app[0xFFFFFFFFFFFF]", "@app[*]" },
        { "@mod[300]", "@mod[*]" },
        { " @reg [ 0x2 ] ", "@reg[0x2]" },
        { "@ctl[1][2][3][4] .= Trigger", "@ctl[0x1][0x2][0x3][0x4]" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsed(c.text).toString(), c.written) << c.text;
}

TEST(ControlAddress, RefusedTextsLeaveTheAddressUnchanged)
{
    for (const char* text : { "", "@", "@foo[1]", "@mod", "@mod[0x3", "@mod[x]", "[1][2][3]", "@ctl[1][2][3]", "nil",
                              "@app[1.5]", "@cmd[1]", "\"@nil\"" })
    {
        // Starts from a valid address, so a field stored before the text proves bad would show in
        // the comparison.
        ControlAddress address(Channel<control::Mod>(9));
        EXPECT_FALSE(address.fromString(text)) << text;
        EXPECT_EQ(address, ControlAddress(Channel<control::Mod>(9))) << text;
    }
}

TEST(ControlAddress, Stepping)
{
    struct Case
    {
        ControlAddress from;
        ControlAddress to;
    };
    // The control number counts up to 0xFFFD and then carries into the group, which carries at 253
    // into the device, and that into the family. Fields restart at 1, which skips 0 and the
    // special values: (1, 253, 253, 0xFFFD) steps to (2, 1, 1, 1). Modifiers wrap after 14 and
    // registers after 15, while command and empty addresses stay as they are.
    const Case cases[] = {
        { ControlAddress(1, 1, 1, 5), ControlAddress(1, 1, 1, 6) },
        { ControlAddress(1, 1, 1, 0xFFFD), ControlAddress(1, 1, 2, 1) },
        { ControlAddress(1, 1, 253, 0xFFFD), ControlAddress(1, 2, 1, 1) },
        { ControlAddress(1, 253, 253, 0xFFFD), ControlAddress(2, 1, 1, 1) },
        { ControlAddress(253, 253, 253, 0xFFFD), ControlAddress(1, 1, 1, 1) },
        { ControlAddress(Channel<control::Mod>(13)), ControlAddress(Channel<control::Mod>(14)) },
        { ControlAddress(Channel<control::Mod>(14)), ControlAddress(Channel<control::Mod>(1)) },
        { ControlAddress(Channel<control::Reg>(15)), ControlAddress(Channel<control::Reg>(1)) },
        { ControlAddress(Channel<control::App>(7)), ControlAddress(Channel<control::App>(8)) },
        { ControlAddress(Channel<control::Cat>(1), Channel<control::Cmd>(1)),
          ControlAddress(Channel<control::Cat>(1), Channel<control::Cmd>(1)) },
        { ControlAddress(), ControlAddress() },
    };
    for (const auto& c : cases)
    {
        auto address = c.from;
        EXPECT_EQ(address.increment(), c.to) << c.from.toString();
    }
}

TEST(ControlAddress, OrderAndEquality)
{
    // Spaces first, whatever the fields.
    EXPECT_LT(ControlAddress(Channel<control::App>(0xFFFFFFF)),
              ControlAddress(Channel<control::Cat>(0), Channel<control::Cmd>(0)));
    EXPECT_LT(ControlAddress(Channel<control::Reg>(15)), ControlAddress(0, 0, 0, 0));
    // Within the control space the family weighs most, then device, group and control number, so
    // control 0xFFFF of group 3 still sorts before control 0 of group 4.
    EXPECT_LT(ControlAddress(1, 2, 3, 4), ControlAddress(1, 2, 3, 5));
    EXPECT_LT(ControlAddress(1, 2, 3, 0xFFFF), ControlAddress(1, 2, 4, 0));
    EXPECT_LT(ControlAddress(1, 200, 3, 4), ControlAddress(2, 0, 0, 0));
    EXPECT_FALSE(ControlAddress(1, 2, 3, 4) < ControlAddress(1, 2, 3, 4));
    // Only the fields of the address's space count.
    ControlAddress a(Channel<control::Mod>(3));
    auto b = a;
    b.setControl(99);
    EXPECT_EQ(a, b);
    EXPECT_NE(ControlAddress(Channel<control::Mod>(3)), ControlAddress(Channel<control::Reg>(3)));
}

TEST(ControlAddress, PatternsAndMatchCounts)
{
    // A [*] multiplies the count by 252 in an 8-bit field and by 0xFFFC in the control number. The
    // product here is about 1.05 trillion, far beyond 32 bits, so the expected value starts as a
    // uint64_t to keep the multiplication from overflowing.
    EXPECT_EQ(ControlAddress(255, 255, 255, 0xFFFF).getMatchCount(), uint64_t { 0xFFFC } * 252 * 252 * 252);
    EXPECT_EQ(ControlAddress(1, 255, 0, 3).getMatchCount(), 252u);
    EXPECT_EQ(ControlAddress(1, 254, 0, 3).getMatchCount(), 1u); // Current counts as one
    EXPECT_EQ(ControlAddress(Channel<control::App>(0xFFFFFFF)).getMatchCount(), 0xFFFFFFCu);
    EXPECT_EQ(ControlAddress(Channel<control::Cat>(255), Channel<control::Cmd>(255)).getMatchCount(), 252u * 252u);
    EXPECT_EQ(ControlAddress(Channel<control::Mod>(15)).getMatchCount(), 12u);
    EXPECT_EQ(ControlAddress().getMatchCount(), 0u);

    EXPECT_TRUE(ControlAddress(1, 1, 0, 1).isConcrete());
    // hasSpecialField also counts an undefined 0, so a concrete address can have a special field;
    // hasWildcard is the question that finds [*] and [@] in a control address.
    EXPECT_TRUE(ControlAddress(1, 1, 0, 1).hasSpecialField()); // the group is 0
    EXPECT_FALSE(ControlAddress(1, 1, 1, 1).hasSpecialField());
    EXPECT_FALSE(ControlAddress(1, 254, 1, 1).isConcrete());
    EXPECT_TRUE(ControlAddress(1, 1, 1, 0xFFFE).hasWildcard());
    EXPECT_FALSE(ControlAddress(1, 253, 253, 0xFFFD).hasWildcard());
    // Modifier 15 is written [*] and counts as 12 matches, yet it is concrete and has no wildcard.
    EXPECT_TRUE(ControlAddress(Channel<control::Mod>(15)).isConcrete());
    EXPECT_FALSE(ControlAddress(Channel<control::Mod>(15)).hasWildcard());
}

TEST(ControlAddress, LastDefinedField)
{
    EXPECT_EQ(ControlAddress().getLastDefinedField(), 0);
    EXPECT_EQ(ControlAddress(Channel<control::App>(1)).getLastDefinedField(), 1);
    // The result is the index of the last field that is not 0. Command 0 is undefined, so the
    // category's index 2 is returned; earlier fields may be 0, as in (0, 0, 1, 0), which gives 8.
    EXPECT_EQ(ControlAddress(Channel<control::Cat>(1), Channel<control::Cmd>(0)).getLastDefinedField(), 2);
    EXPECT_EQ(ControlAddress(Channel<control::Cat>(0), Channel<control::Cmd>(1)).getLastDefinedField(), 3);
    EXPECT_EQ(ControlAddress(Channel<control::Mod>(1)).getLastDefinedField(), 4);
    EXPECT_EQ(ControlAddress(Channel<control::Reg>(1)).getLastDefinedField(), 5);
    EXPECT_EQ(ControlAddress(Channel<control::Reg>(0)).getLastDefinedField(), 0);
    EXPECT_EQ(ControlAddress(1, 0, 0, 0).getLastDefinedField(), 6);
    EXPECT_EQ(ControlAddress(1, 1, 0, 0).getLastDefinedField(), 7);
    EXPECT_EQ(ControlAddress(0, 0, 1, 0).getLastDefinedField(), 8);
    EXPECT_EQ(ControlAddress(0, 0, 0, 1).getLastDefinedField(), 9);
}

TEST(ControlAddress, FieldsByIndex)
{
    ControlAddress address(1, 2, 3, 4);
    address.setField(ControlAddress::devField, 9);
    // Unlike reading from text, setField does not limit the number: 0x12345 becomes 0x2345 and not
    // 0xFFFF.
    address.setField(ControlAddress::ctlField, 0x12345); // cut to 16 bits
    address.setField(42, 1);
    EXPECT_EQ(address, ControlAddress(1, 9, 3, 0x2345));
    // Setting nilField empties the address, while the unknown index 42 above is ignored.
    address.setField(ControlAddress::nilField, 0);
    EXPECT_FALSE(address.isValid());

    EXPECT_EQ(ControlAddress::getFieldMaximum(1), 0xFFFFFFF);
    EXPECT_EQ(ControlAddress::getFieldMaximum(9), 65535);
    EXPECT_EQ(ControlAddress::getFieldMaximum(4), 15);
    EXPECT_EQ(ControlAddress::getFieldMaximum(10), -1);
    EXPECT_EQ(ControlAddress::getFieldName(6), "fam");
    EXPECT_EQ(ControlAddress::getFieldName(-1), "");
}
