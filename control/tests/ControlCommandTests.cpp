#include "control/ControlCommand.h"

#include <gtest/gtest.h>

using control::Channel;
using control::ControlAction;
using control::ControlAddress;
using control::ControlCommand;
using control::ControlValue;

TEST(ControlCommand, TextForms)
{
    EXPECT_EQ(ControlCommand().toString(), "@nil .= null");
    const ControlCommand fader(ControlAddress(7, 1, 0, 1),
                               ControlAction(ControlAction::setNormalKind, ControlValue::normal(0.5)));
    EXPECT_EQ(fader.toString(), "@ctl[0x7][0x1][][0x1] .= SetNormal(.[0.5])");

    ControlCommand read;
    ASSERT_TRUE(read.fromString(fader.toString()));
    EXPECT_EQ(read, fader);
    ASSERT_TRUE(read.fromString("@nil .= null"));
    EXPECT_EQ(read, ControlCommand());
    ASSERT_TRUE(read.fromString("[1][2][][3].=Trigger trailing text"));
    EXPECT_EQ(read, ControlCommand(ControlAddress(1, 2, 0, 3), ControlAction::triggerAction));
}

TEST(ControlCommand, Reading)
{
    struct Case
    {
        const char* text;
        bool reads;
    };
    const Case cases[] = {
        { "@mod[0x3] .= SetModifier(2)", true }, // the bare number of the modifier
        { "@mod[0x3] .= SetModifier(2.5)", false },
        { "@mod[0x3] .= SetModifier(Modifier(2))", true },
        { "@mod[0x3] .= ToggleLogic()", true },
        { "@mod[0x3] .= ToggleLogic", true },
        { "@mod[0x3] SetNormal(.[0.5])", false },
        { "@mod[0x3] .=", false },
        { ".= Trigger", false },
        { "@app[0x10] .= Trigger()", true },
    };
    for (const auto& c : cases)
    {
        ControlCommand command;
        EXPECT_EQ(command.fromString(c.text), c.reads) << c.text;
    }
}

TEST(ControlCommand, EqualityAndOrder)
{
    ControlCommand a(ControlAddress(Channel<control::Mod>(1)), ControlAction::triggerAction);
    ControlCommand b = a;
    b.fromUser = 0;
    b.origin = control::CommandOrigin::remoteClient;
    EXPECT_EQ(a, b);
    EXPECT_EQ(ControlCommand().fromUser, 1);
    EXPECT_EQ(ControlCommand().origin, control::CommandOrigin::unspecified); // untrusted until the issuer says
    EXPECT_EQ(b.fromUser, 0);
    ControlCommand copy(b);
    EXPECT_EQ(copy.fromUser, 0); // kept by copies
    EXPECT_EQ(copy.origin, control::CommandOrigin::remoteClient);
    EXPECT_EQ(copy.toString(), a.toString()); // not part of the text form

    EXPECT_LT(a, ControlCommand(ControlAddress(Channel<control::Mod>(1)), ControlAction::resetAction));
    EXPECT_LT(ControlCommand(ControlAddress(Channel<control::Mod>(1)), ControlAction::resetAction),
              ControlCommand(ControlAddress(Channel<control::Mod>(2)), ControlAction::triggerAction));
}
