/*
 * Checks the translation between OSC messages and control commands or states by calling the osc
 * functions directly, without a server or a socket. Three of the four tests run a table of rows
 * through one loop and print the row's options, label or value on failure, as the failing line is
 * the same for all rows. Rows that must give nothing are marked in the tables by nullopt, a kind
 * of -1 or the text "-".
 */
#include "remote/OscProtocol.h"

#include <gtest/gtest.h>

#include <limits>

using control::ControlAction;
using control::ControlValue;
using osc::Message;

TEST(OscProtocol, DeltaOptionsFollowTheQuotingRules)
{
    // nullopt means that no delta was found, which differs from a delta of 0: a quoted 2 is found,
    // but its number begins with a quote and reads as 0. A number too large for 32 bits stops at
    // INT32_MAX instead of wrapping.
    const struct
    {
        const char* options;
        std::optional<int32_t> delta;
    } cases[] = {
        { "delta=2", 2 },
        { "x=1,delta=-1", -1 },
        { "delta=\"2\"", 0 }, // the quote stays part of the number
        { "delta", std::nullopt },
        { "", std::nullopt },
        { "delta=1,delta=4", 4 }, // the last one counts
        { "delta= 7x", 7 },       // leading blanks skipped, any other character ends it
        { "delta=+3", 3 },
        { "a=\"x,delta=5\"", std::nullopt }, // a comma inside quotes does not cut
        { "delta=1=2", std::nullopt },       // three parts
        { "delta=99999999999", INT32_MAX },
    };
    for (const auto& c : cases)
        EXPECT_EQ(osc::findDeltaOption(c.options), c.delta) << c.options;
    // Empty text gives no parts at all, yet an empty stretch between two commas is kept as a part.
    EXPECT_TRUE(osc::splitOutsideQuotes("", ',').isEmpty());
    EXPECT_EQ(osc::splitOutsideQuotes("a,,\"b,c\"", ','), juce::StringArray("a", "", "\"b,c\""));
    EXPECT_EQ(osc::nameOfAddress("/deck.Volume"), "deck.Volume");
    EXPECT_EQ(osc::nameOfAddress("noSlash"), "");
}

TEST(OscProtocol, CommandsFollowTheFirstArgumentAndTheControlType)
{
    const control::ControlAddress address(7, 1, 0, 3);
    const auto normal = ControlValue::normalType, logic = ControlValue::logicType, integer = ControlValue::integerType;
    // A float gives a Normal command whatever the control's type, so 0.25 to an Integer control is
    // still setNormalKind. An integer is read by the type: for Logic 1 is true and -3 false, and
    // for Integer a delta=2 behind the 5 adds 2 and ignores the 5.
    const struct
    {
        const char* what;
        Message message;
        int type;
        int32_t kind; // -1: no command
        ControlValue parameter;
    } cases[] = {
        { "f clamps to 1", Message("/a").add(1.7f), normal, ControlAction::setNormalKind, ControlValue::normal(1.0) },
        { "f on any type", Message("/a").add(0.25f), integer, ControlAction::setNormalKind,
          ControlValue::normal(0.25) },
        { "f not a number", Message("/a").add(std::numeric_limits<float>::quiet_NaN()), normal, -1, {} },
        { "i 0 to Logic", Message("/a").add(int32_t(0)), logic, ControlAction::setLogicKind,
          ControlValue::logic(false) },
        { "i -3 to Logic", Message("/a").add(int32_t(-3)), logic, ControlAction::setLogicKind,
          ControlValue::logic(false) },
        { "i 1 to Logic", Message("/a").add(int32_t(1)), logic, ControlAction::setLogicKind,
          ControlValue::logic(true) },
        { "i to Trigger", Message("/a").add(int32_t(9)), ControlValue::triggerType, ControlAction::triggerKind, {} },
        { "i 5 sets", Message("/a").add(int32_t(5)), integer, ControlAction::setIntegerKind, ControlValue::integer(5) },
        { "delta adds", Message("/a").add(int32_t(5)).add(juce::String("delta=2")), integer,
          ControlAction::addIntegerKind, ControlValue::integer(2) },
        { "delta alone sets", Message("/a").add(int32_t(5)).add(juce::String("delta")), integer,
          ControlAction::setIntegerKind, ControlValue::integer(5) },
        { "i to Normal", Message("/a").add(int32_t(1)), normal, -1, {} },
        { "i to an unknown control", Message("/a").add(int32_t(1)), -1, -1, {} },
        { "no argument", Message("/a"), logic, -1, {} },
        { "a string", Message("/a").add(juce::String("x")), logic, -1, {} },
        { "scratch with five arguments",
          Message("/a").add(int32_t(1)).add(1.0f).add(int32_t(2)).add(int32_t(0)).add(int32_t(1)),
          ControlValue::scratchType,
          -1,
          {} },
    };
    for (const auto& c : cases)
    {
        const auto command = osc::commandForMessage(c.message, address, c.type);
        // A mismatch ends the test here, so a command that is empty below this line is one the row
        // expects to be empty.
        ASSERT_EQ(command.has_value(), c.kind >= 0) << c.what;
        if (!command)
            continue;
        EXPECT_EQ(command->action.getKind(), c.kind) << c.what;
        // A row without a valid parameter, such as the Trigger one, pins only the kind, address
        // and origin.
        if (c.parameter.isValid())
            EXPECT_EQ(command->action.getParameter(), c.parameter) << c.what;
        EXPECT_EQ(command->address, address) << c.what;
        EXPECT_EQ(command->origin, control::CommandOrigin::remoteClient) << c.what;
    }
}

TEST(OscProtocol, ScratchGestureGoesToControl100OfTheGroup)
{
    const control::ControlAddress address(7, 1, 2, 3);
    // Six arguments fill the seven fields checked below, so at least one field has no argument of
    // its own. With five arguments there is no command, as the table above shows.
    const auto message = Message("/a").add(int32_t(1)).add(0.5f).add(2.9f).add(int32_t(0)).add(int32_t(1)).add(12.0f);
    const auto command = osc::commandForMessage(message, address, ControlValue::scratchType);
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->action.getKind(), ControlAction::setScratchKind);
    // Only the control is replaced in the copy, so the comparison also shows that the rest of the
    // address is kept.
    auto target = address;
    target.setControl(100);
    EXPECT_EQ(command->address, target);
    const auto scratch = command->action.getParameter().getScratch();
    EXPECT_TRUE(scratch.move);
    EXPECT_EQ(scratch.speed, 0.5);
    EXPECT_EQ(scratch.position, 2.0); // truncated toward zero
    EXPECT_FALSE(scratch.shouldPitchBend);
    EXPECT_TRUE(scratch.touch);
    EXPECT_TRUE(scratch.usePosition);
    EXPECT_EQ(scratch.timeStamp, 12.0);
}

TEST(OscProtocol, StatesAreEncodedByTypeAndRememberedAsSent)
{
    const struct
    {
        ControlValue value;
        juce::String encoded; // tags then values; "-" for no message
        // What is remembered is the value as the message carries it: 0.1 goes out as a float and
        // is remembered as about 0.1000000015, while 120.5 fits a float exactly and stays the
        // same.
        juce::var remembered;
    } cases[] = {
        { ControlValue::normal(0.1), "f0.1", static_cast<double>(0.1f) },
        { ControlValue::real(120.5), "f120.5", 120.5 },
        { ControlValue::logic(true), "i1", true },
        { ControlValue::logic(false), "i0", false },
        { ControlValue::integer(-4), "i-4", -4 },
        { ControlValue::string("Deck A"), "sDeck A", "Deck A" },
        { ControlValue::trigger(), "", juce::var() },
        { ControlValue::polar(0.5), "-", juce::var() },
        { ControlValue::modifier(2), "-", juce::var() },
    };
    for (const auto& c : cases)
    {
        juce::var remembered;
        const auto message = osc::messageForState("deck.X", c.value, remembered);
        // No message differs from a message without arguments: a trigger encodes as empty text but
        // must still be sent to its address.
        if (c.encoded == "-")
        {
            EXPECT_FALSE(message.has_value()) << c.value.toString();
            continue;
        }
        ASSERT_TRUE(message.has_value()) << c.value.toString();
        EXPECT_EQ(message->address, "/deck.X");
        juce::String encoded;
        for (const auto& argument : message->arguments)
            encoded << juce::String::charToString(static_cast<juce::juce_wchar>(argument.getType()))
                    << (argument.isFloat32() ? juce::String(argument.getFloat32())
                        : argument.isInt32() ? juce::String(argument.getInt32())
                                             : argument.getString());
        EXPECT_EQ(encoded, c.encoded) << c.value.toString();
        // The types must match too, since a plain comparison of vars takes true and 1 as equal.
        EXPECT_TRUE(remembered.equalsWithSameType(c.remembered)) << c.value.toString();
    }
}
