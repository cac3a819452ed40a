/*
 * Works out the interface language from the environment: locale names are collected in order of
 * preference, reduced to identifiers and looked up one by one in a fixed table until one matches.
 * With LANGUAGE set to "xx:de" and LANG to "fr_FR.UTF-8", the list is xx, de, fr-FR; xx matches no
 * row and de gives value 2, so LANG is not consulted for the result.
 */
#include "settings/lexarium/SystemLanguage.h"

#include "foundation/core/Utf8.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace lexarium
{
namespace
{
struct LocaleRow
{
    const char* key;
    // The value handed to Language. Several keys may share one, but zh-Hans and zh-Hant differ (14
    // and 15).
    int language;
};

// Searched top to bottom. Identifiers with a region or script not listed here (fr-FR, pt-BR,
// zh-Hans-CN) match no row; the empty key of the last row gives none.
constexpr LocaleRow localeTable[] = {
    { "en", 0 },    { "en-AU", 0 }, { "en-CA", 0 },    { "en-GB", 0 },    { "en-US", 0 }, { "fr", 1 },  { "fr-CH", 1 },
    { "fr-CA", 1 }, { "de", 2 },    { "de-AT", 2 },    { "de-CH", 2 },    { "es", 3 },    { "it", 4 },  { "nl", 5 },
    { "ru", 6 },    { "pt", 7 },    { "sv", 8 },       { "da", 9 },       { "tr", 10 },   { "el", 11 }, { "hu", 12 },
    { "cs", 13 },   { "zh", 14 },   { "zh-Hans", 14 }, { "zh-Hant", 15 }, { "ko", 16 },   { "ja", 17 }, { "", -1 },
};
static_assert(std::size(localeTable) == 28);

const char* environmentValue(const char* name)
{
    // A variable set to nothing counts as unset, so an empty LC_ALL lets LC_MESSAGES decide.
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// "de_AT.UTF-8@euro" -> "de-AT". Bytes that are not UTF-8 give an empty result (skipped).
juce::String identifierFromLocaleName(const char* name, size_t length)
{
    size_t end = 0;
    while (end < length && name[end] != '.' && name[end] != '@')
        ++end;
    // Checked before the string is built, because CharPointer_UTF8 reads its bytes as valid UTF-8.
    // Only the part before the codeset or modifier matters.
    if (!core::isWellFormedUtf8(name, end))
        return {};
    return juce::String(juce::CharPointer_UTF8(name), juce::CharPointer_UTF8(name + end)).replaceCharacter('_', '-');
}

// Compared after the codeset is cut off, so "C.UTF-8" is dropped as well.
bool namesNoLanguage(const juce::String& identifier) { return identifier == "C" || identifier == "POSIX"; }
} // namespace

juce::StringArray getPreferredLanguageIdentifiers()
{
    juce::StringArray identifiers;
    auto addLocaleName = [&identifiers](const char* name, size_t length) {
        const juce::String identifier = identifierFromLocaleName(name, length);
        if (identifier.isNotEmpty() && !namesNoLanguage(identifier))
            identifiers.add(identifier);
    };

    if (const char* list = environmentValue("LANGUAGE"))
    {
        // The last entry has no colon after it and ends the loop. "fr_CA:fr" adds fr-CA, then fr;
        // an empty entry between two colons adds nothing.
        for (const char* entry = list;;)
        {
            const char* colon = std::strchr(entry, ':');
            addLocaleName(entry, colon != nullptr ? static_cast<size_t>(colon - entry) : std::strlen(entry));
            if (colon == nullptr)
                break;
            entry = colon + 1;
        }
    }

    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        if (const char* name = environmentValue(variable))
        {
            addLocaleName(name, std::strlen(name));
            // The first variable that is set decides even when it adds nothing: LC_ALL=C hides a
            // LANG of de_DE.
            break;
        }
    }
    return identifiers;
}

Language findLanguageForIdentifier(const juce::String& identifier)
{
    for (const auto& row : localeTable)
        if (identifier == juce::StringRef(row.key))
            return Language(row.language);
    return Language::none;
}

Language getSystemLanguage()
{
    // An identifier without a row does not end the search: for "fr_FR:fr" the first entry fails
    // and the second gives French.
    for (const auto& identifier : getPreferredLanguageIdentifiers())
        if (const Language language = findLanguageForIdentifier(identifier); language != Language::none)
            return language;
    return Language::none;
}
} // namespace lexarium
