#pragma once

#include "settings/lexarium/Language.h"

#include <juce_core/juce_core.h>

namespace lexarium
{
/** The user's preferred interface languages, most preferred first, as language identifiers
    ("de-AT", "en", "zh-Hans"): the entries of $LANGUAGE (colon-separated), then the locale that
    names messages (the first set of LC_ALL, LC_MESSAGES, LANG). Codeset and modifier are dropped
    and "_" becomes "-"; the C and POSIX locales name no language. Any thread. */
juce::StringArray getPreferredLanguageIdentifiers();

/** The language whose locale table lists exactly this identifier (case-sensitive), or none. */
Language findLanguageForIdentifier(const juce::String& identifier);

/** The first of the user's preferred languages that the library knows, or none. */
Language getSystemLanguage();
} // namespace lexarium
