#pragma once

#include <juce_core/juce_core.h>

namespace core
{
/** text with the values of credential-like fields (tokens, passwords, keys, signatures,
    authorisation values), authorisation schemes (Bearer, Basic, Digest, OAuth) and URL user information replaced by
    "<redacted>". Every text that goes into a trace or a log passes through here first. */
juce::String redactCredentials(const juce::String& text);
} // namespace core
