/*
 * Checks control descriptions and directions as plain values, with no control centre or message
 * loop involved. The validity cases start from one complete description and spoil a single field
 * in each copy, so a failure points at the field concerned. The remaining tests pin the conversion
 * to and from command flag bits and the exact texts, spaces included.
 */
#include "control/ControlDescription.h"

#include <gtest/gtest.h>

using control::ControlAddress;
using control::ControlDescription;
using control::ControlDirection;
using control::ControlValue;

namespace
{
// Leaves the direction at its default, In, which counts as valid; each spoiled copy below depends
// on everything else here being acceptable.
ControlDescription mute()
{
    ControlDescription d;
    d.type = ControlValue::logicType;
    d.address = ControlAddress(2, 1, 0, 4);
    d.name = "ColumnMute";
    d.owner = "Column";
    return d;
}
} // namespace

TEST(ControlDescription, Validity)
{
    EXPECT_FALSE(ControlDescription().isValid());
    EXPECT_TRUE(mute().isValid());

    auto current = mute();
    current.address.setDevice(254);
    EXPECT_FALSE(current.isValid());
    auto all = mute();
    all.address.setControl(0xFFFF);
    EXPECT_FALSE(all.isValid());
    auto noOwner = mute();
    noOwner.owner.clear();
    EXPECT_FALSE(noOwner.isValid());
    auto noDirection = mute();
    noDirection.direction = ControlDirection::None;
    EXPECT_FALSE(noDirection.isValid());
    auto badType = mute();
    badType.type = 9;
    EXPECT_FALSE(badType.isValid());
}

TEST(ControlDescription, CommandFlags)
{
    ControlDescription d;
    // No bits set still means enabled and with alert sound, because these two fields hold the
    // opposite of their flag bits.
    d.setCommandFlags(0);
    EXPECT_TRUE(d.enabled);
    EXPECT_FALSE(d.ticked);
    EXPECT_FALSE(d.hidden);
    EXPECT_TRUE(d.alertSound);

    d.setCommandFlags(1 | 2 | 8 | 64);
    EXPECT_FALSE(d.enabled);
    EXPECT_TRUE(d.ticked);
    EXPECT_TRUE(d.hidden);
    EXPECT_FALSE(d.alertSound);

    // Bits 4, 16 and 32 belong to no field of the description and must survive. The flags go in as
    // 53 and leave the default description as 52.
    int flags = 4 | 16 | 32 | 1;
    ControlDescription plain;
    plain.getCommandFlags(flags);
    EXPECT_EQ(flags, 4 | 16 | 32); // other bits kept, "disabled" cleared
    // Continues from the 52 left by the call before; adding 1, 2, 8 and 64 gives 127.
    d.getCommandFlags(flags);
    EXPECT_EQ(flags, 4 | 16 | 32 | 1 | 2 | 8 | 64);
}

TEST(ControlDescription, DebugText)
{
    auto d = mute();
    EXPECT_EQ(d.toString(), "@ctl[0x2][0x1][][0x4] .: Logic (ColumnMute, of Column)");
    d.category = "Mixer";
    EXPECT_EQ(d.toString(), "@ctl[0x2][0x1][][0x4] .: Logic (ColumnMute, of Column, in Mixer)");
    d.owner.clear();
    d.category.clear();
    EXPECT_EQ(d.toString(), "@ctl[0x2][0x1][][0x4] .: Logic (ColumnMute)");
}

TEST(ControlDirection, BitsAndTexts)
{
    EXPECT_EQ(ControlDirection(true, false), ControlDirection::In);
    EXPECT_EQ(ControlDirection(false, true), ControlDirection::Out);
    EXPECT_EQ(ControlDirection(true, true), ControlDirection::InOut);
    EXPECT_FALSE(ControlDirection::None.isValid());
    EXPECT_TRUE(ControlDirection::InOut.isInput() && ControlDirection::InOut.isOutput());
    EXPECT_EQ(ControlDescription().direction, ControlDirection::In);

    // Arrow texts are padded to three characters and word texts to six, so lists line up; None
    // gives an empty text without padding.
    EXPECT_EQ(ControlDirection::In.toArrowString(), "=. ");
    EXPECT_EQ(ControlDirection::Out.toArrowString(), " .=");
    EXPECT_EQ(ControlDirection::InOut.toArrowString(), "=.=");
    EXPECT_EQ(ControlDirection::None.toArrowString(), "");
    EXPECT_EQ(ControlDirection::In.toWordString(), "In    ");
    EXPECT_EQ(ControlDirection::Out.toWordString(), "   Out");
    EXPECT_EQ(ControlDirection::InOut.toWordString(), "In&Out");
    // 7 is not one of the named directions, so it gets no text rather than that of InOut.
    EXPECT_EQ(ControlDirection(7).toWordString(), "");
}
