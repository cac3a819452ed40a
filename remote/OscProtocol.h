#pragma once

#include "control/ControlCommand.h"
#include "control/ControlValue.h"
#include "remote/OscCodec.h"

#include <optional>

namespace osc
{
/** The name of a received message: its address after the first "/" (empty without one). */
juce::String nameOfAddress(const juce::String& address);

/** Cuts the text at each separator outside double quotes; the quotes stay in the pieces and nothing
    is trimmed. An empty text gives no piece. */
juce::StringArray splitOutsideQuotes(const juce::String& text, juce::juce_wchar separator);

/** A decimal integer from the start of the text: blanks skipped, an optional sign, then digits up to
    the first other character; 0 without digits. */
int32_t readLeadingInteger(const juce::String& text);

/** The step of the last "delta=<n>" piece of an option list, or nothing when it has none. */
std::optional<int32_t> findDeltaOption(const juce::String& options);

/** What a message with a number as its first argument asks of the control at the address, whose
    value type the control centre reports (-1 for none). Nothing when it asks for nothing. A float
    sets a Normal value on any address (not a number sets nothing); an integer acts by the control's type; a Scratch
   control receives its six-argument gesture on control 100 of its group. */
std::optional<control::ControlCommand> commandForMessage(const Message& message, const control::ControlAddress& address,
                                                         int valueType);

/** The value a received argument leaves in the value memory: a float as a double, an integer, a
    string as text, a blob as nothing. */
juce::var rememberedValueOf(const juce::OSCArgument& argument);

/** The message that reports a control state under its alias, and in remembered the value to keep
    for it; nothing for the types that are not sent (Polar, Scratch, Modifier). */
std::optional<Message> messageForState(const juce::String& alias, const control::ControlValue& value,
                                       juce::var& remembered);
} // namespace osc
