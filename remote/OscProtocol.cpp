/*
 * Translates between OSC messages and control commands and values. On the way in,
 * commandForMessage looks at the first argument and the value type of the control it is given, and
 * builds a command; for integer controls an option text can turn setting into stepping. On the way
 * out, messageForState turns a control value into a message and hands back the value to remember.
 * The functions keep no state between calls.
 */
#include "remote/OscProtocol.h"

namespace osc
{
juce::String nameOfAddress(const juce::String& address)
{
    // Only the first slash counts: "/a/b" gives "a/b".
    const auto slash = address.indexOfChar('/');
    return slash < 0 ? juce::String() : address.substring(slash + 1);
}

juce::StringArray splitOutsideQuotes(const juce::String& text, juce::juce_wchar separator)
{
    juce::StringArray pieces;
    if (text.isEmpty())
        return pieces;
    // Each piece is copied once, from where it starts to where it ends, not a character at a time.
    auto start = text.getCharPointer();
    bool quoted = false;
    for (auto p = start; !p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '"')
            quoted = !quoted;
        else if (c == separator && !quoted)
        {
            pieces.add(juce::String(start, p));
            start = p + 1;
        }
    }
    // The last piece is added even when empty: "a," gives "a" and "". A quote left open keeps the
    // rest of the text in one piece.
    pieces.add(juce::String(start));
    return pieces;
}

int32_t readLeadingInteger(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    int64_t value = 0;
    // The cap lies above the int32_t range, so the clamp below still sees an overlong number as
    // too large, and low enough that value * 10 cannot overflow: 99999999999 stops at 4294967296
    // and comes back as 2147483647.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min<int64_t>(value * 10 + (*p - '0'), int64_t(1) << 32);
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

std::optional<int32_t> findDeltaOption(const juce::String& options)
{
    std::optional<int32_t> delta;
    for (const auto& piece : splitOutsideQuotes(options, ','))
    {
        const auto parts = splitOutsideQuotes(piece, '=');
        // Nothing is trimmed, so " delta=3" is not recognised, and "delta=1=2" fails with three
        // parts. "delta=" counts as a step of 0.
        if (parts.size() == 2 && parts[0] == "delta")
            delta = readLeadingInteger(parts[1]);
    }
    return delta;
}

namespace
{
double oscProtocolNumber(const juce::OSCArgument& argument)
{
    if (argument.isFloat32())
        return argument.getFloat32();
    return argument.isInt32() ? argument.getInt32() : 0.0;
}

int32_t oscProtocolInteger(const juce::OSCArgument& argument)
{
    if (argument.isInt32())
        return argument.getInt32();
    // A float in an integer place is truncated toward zero (not a number reads as 0).
    if (!argument.isFloat32() || std::isnan(argument.getFloat32()))
        return 0;
    // The limits are floats that fit int32_t. INT32_MAX has no exact float and would round up to
    // 2147483648, which the cast cannot hold. Infinities end at the limits too.
    return static_cast<int32_t>(std::clamp(argument.getFloat32(), -2.0e9f, 2.0e9f));
}

control::ControlCommand oscProtocolCommand(const control::ControlAddress& address, int32_t kind,
                                           const control::ControlValue& parameter = {})
{
    control::ControlCommand command(address, control::ControlAction(kind, parameter));
    // The commands commandForMessage returns are all built here, so all of them carry this origin.
    command.origin = control::CommandOrigin::remoteClient;
    return command;
}
} // namespace

std::optional<control::ControlCommand> commandForMessage(const Message& message, const control::ControlAddress& address,
                                                         int valueType)
{
    using control::ControlAction;
    using control::ControlValue;
    if (message.isEmpty())
        return std::nullopt;
    const auto& first = message[0];
    if (first.isFloat32() && std::isnan(first.getFloat32()))
        return std::nullopt;
    // Floats are settled before the address and the type are looked at; the cases of the switch
    // therefore start from an integer.
    if (first.isFloat32())
        return oscProtocolCommand(address, ControlAction::setNormalKind, ControlValue::normal(first.getFloat32()));
    if (!first.isInt32() || !address.isValid())
        return std::nullopt;
    const auto n = first.getInt32();
    switch (valueType)
    {
        // The number is not looked at: 0 triggers just as 1 does.
        case ControlValue::triggerType: return oscProtocolCommand(address, ControlAction::triggerKind);
        case ControlValue::logicType:
            return oscProtocolCommand(address, ControlAction::setLogicKind, ControlValue::logic(n > 0));
        case ControlValue::integerType:
        {
            // Only a message of exactly two arguments can ask for a step: 5 with "delta=-1" adds
            // -1 and ignores the 5. Without a delta the text is ignored and 5 is set.
            if (message.size() == 2 && message[1].isString())
                if (const auto delta = findDeltaOption(message[1].getString()))
                    return oscProtocolCommand(address, ControlAction::addIntegerKind, ControlValue::integer(*delta));
            return oscProtocolCommand(address, ControlAction::setIntegerKind, ControlValue::integer(n));
        }
        case ControlValue::scratchType:
        {
            if (message.size() < 6)
                return std::nullopt;
            control::ScratchRecord scratch;
            scratch.move = oscProtocolInteger(message[0]) > 0;
            scratch.speed = oscProtocolNumber(message[1]);
            scratch.position = oscProtocolInteger(message[2]);
            // This flag and the next argument count only as integers: a float 1.0 reads as false
            // here. Bending implies touch, whatever the touch argument says.
            scratch.shouldPitchBend = message[3].isInt32() && message[3].getInt32() > 0;
            scratch.touch = scratch.shouldPitchBend || (message[4].isInt32() && message[4].getInt32() > 0);
            scratch.usePosition = true;
            scratch.timeStamp = oscProtocolNumber(message[5]);
            // The address is the caller's and const, so the control number is changed in a copy.
            auto target = address;
            target.setControl(100);
            return oscProtocolCommand(target, ControlAction::setScratchKind, ControlValue::scratch(scratch));
        }
        default: return std::nullopt;
    }
}

juce::var rememberedValueOf(const juce::OSCArgument& argument)
{
    if (argument.isFloat32())
        return static_cast<double>(argument.getFloat32());
    if (argument.isInt32())
        return argument.getInt32();
    if (argument.isString())
        return argument.getString();
    return {};
}

std::optional<Message> messageForState(const juce::String& alias, const control::ControlValue& value,
                                       juce::var& remembered)
{
    using control::ControlValue;
    Message message("/" + alias);
    switch (value.getType())
    {
        case ControlValue::normalType:
        case ControlValue::realType:
        {
            // Narrowed to the float that is sent before it is widened again, so the memory holds
            // what the message carries, and rememberedValueOf gives the same double for that
            // argument: 0.1 is kept as about 0.1000000015.
            const auto single = static_cast<float>(value.isNormal() ? value.getNormal() : value.getReal());
            message.add(single);
            remembered = static_cast<double>(single);
            break;
        }
        case ControlValue::logicType:
            message.add(static_cast<int32_t>(value.getLogic() ? 1 : 0));
            remembered = value.getLogic();
            break;
        case ControlValue::integerType:
            message.add(value.getInteger());
            remembered = value.getInteger();
            break;
        case ControlValue::stringType:
            message.add(value.getString());
            remembered = value.getString();
            break;
        // A trigger has no value, so its message goes without arguments and the memory is cleared.
        // commandForMessage gives nothing for such a message.
        case ControlValue::triggerType: remembered = juce::var(); break;
        // remembered still holds what the caller passed in.
        default: return std::nullopt;
    }
    return message;
}
} // namespace osc
