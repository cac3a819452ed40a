/*
 * Checks which language an identifier stands for and how the preferred identifiers are read from
 * LANGUAGE, LC_ALL, LC_MESSAGES and LANG. The tests put their input into the real process
 * environment through a scoped object, call the lookup while it lives, and get the former values
 * back when it is destroyed. Since the environment is shared by the whole process, each object
 * lasts for one table row or one test.
 */
#include "settings/lexarium/SystemLanguage.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using lexarium::Language;

namespace
{
// Sets the four variables the preferred languages come from, and restores them when it goes.
class ScopedLanguageEnvironment
{
public:
    // A null argument unsets the variable, which is not the same as setting it to an empty string.
    // All four are replaced together, so a value from the surrounding shell can't decide a result.
    ScopedLanguageEnvironment(const char* language, const char* all, const char* messages, const char* lang)
    {
        set("LANGUAGE", language);
        set("LC_ALL", all);
        set("LC_MESSAGES", messages);
        set("LANG", lang);
    }
    ~ScopedLanguageEnvironment()
    {
        // Undoes the changes last to first, so the oldest value would win if a name were ever
        // saved twice.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        {
            // A variable that did not exist before is removed again instead of being left behind
            // empty.
            if (it->second)
                ::setenv(it->first, it->second->c_str(), 1);
            else
                ::unsetenv(it->first);
        }
    }

private:
    void set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        // Copies the old text before the variable is changed, because the pointer from getenv may
        // no longer be valid after setenv or unsetenv.
        saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

    // The names are stored as bare pointers, which works because the constructor passes string
    // literals.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};
} // namespace

TEST(SystemLanguage, EveryLocaleTableKeyGivesItsLanguage)
{
    struct Row
    {
        const char* key;
        Language language;
    };
    const Row rows[] = {
        { "en", Language::english },
        { "en-AU", Language::english },
        { "en-CA", Language::english },
        { "en-GB", Language::english },
        { "en-US", Language::english },
        { "fr", Language::french },
        { "fr-CH", Language::french },
        { "fr-CA", Language::french },
        { "de", Language::german },
        { "de-AT", Language::german },
        { "de-CH", Language::german },
        { "es", Language::spanish },
        { "it", Language::italian },
        { "nl", Language::dutch },
        { "ru", Language::russian },
        { "pt", Language::portuguese },
        { "sv", Language::swedish },
        { "da", Language::danish },
        { "tr", Language::turkish },
        { "el", Language::greek },
        { "hu", Language::hungarian },
        { "cs", Language::czech },
        { "zh", Language::chineseSimplified },
        { "zh-Hans", Language::chineseSimplified },
        { "zh-Hant", Language::chineseTraditional },
        { "ko", Language::korean },
        { "ja", Language::japanese },
        // Not in the table: other regions and scripts, other case, the library's own codes.
        { "fr-FR", Language::none },
        { "pt-BR", Language::none },
        { "zh-Hans-CN", Language::none },
        { "EN", Language::none },
        { "se", Language::none },
        { "", Language::none },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(lexarium::findLanguageForIdentifier(row.key).getValue(), row.language.getValue());

        // The same key as the environment writes it (underscore, codeset), as the only preference.
        const std::string localeName = juce::String(row.key).replaceCharacter('-', '_').toStdString() + ".UTF-8";
        // "zh-Hant" is tried as LANG=zh_Hant.UTF-8, and the empty key as ".UTF-8". The other three
        // variables are unset, so nothing else can supply a language.
        const ScopedLanguageEnvironment environment(nullptr, nullptr, nullptr, localeName.c_str());
        EXPECT_EQ(lexarium::getSystemLanguage().getValue(), row.language.getValue());
    }
}

TEST(SystemLanguage, FirstKnownPreferenceWins)
{
    struct Case
    {
        const char* language;
        const char* all;
        const char* messages;
        const char* lang;
        Language expected;
    };
    // In "fr_FR:de_AT:en" the first entry has no language in the table, so the search goes on to
    // de-AT and stops at German without reaching en. A region is not cut off to find a match:
    // it_IT gives none where plain "it" gives Italian. An empty LC_ALL or LC_MESSAGES counts as
    // not set, but "C" counts as set and so hides the "ja" after it.
    const Case cases[] = {
        { "de_AT:en", nullptr, nullptr, "en_US.UTF-8", Language::german },
        { "fr_FR:de_AT:en", nullptr, nullptr, nullptr, Language::german },
        { "pt_BR", nullptr, nullptr, nullptr, Language::none },
        { nullptr, nullptr, nullptr, nullptr, Language::none },
        // An unknown or empty LANGUAGE list falls back to the locale that names messages.
        { "pt_BR::", nullptr, nullptr, "it_IT.UTF-8@euro", Language::none },
        { "pt_BR::", nullptr, nullptr, "it.UTF-8@euro", Language::italian },
        { "", nullptr, nullptr, "ja", Language::japanese },
        // Of LC_ALL, LC_MESSAGES and LANG only the first one set counts, as for messages.
        { nullptr, "ko_KR.UTF-8", "ja", "ja", Language::none },
        { nullptr, "ko", "ja", "nl", Language::korean },
        { nullptr, nullptr, "ja", "nl", Language::japanese },
        { nullptr, "", "", "nl", Language::dutch },
        { nullptr, "C", "ja", nullptr, Language::none },
        { "zh_Hant:C:POSIX", nullptr, nullptr, nullptr, Language::chineseTraditional },
        // Bytes that are no UTF-8 are skipped.
        { "\xff\xfe:es", nullptr, nullptr, nullptr, Language::spanish },
    };
    for (const auto& c : cases)
    {
        // Names the failing row by its input, keeping an unset variable apart from an empty one.
        SCOPED_TRACE(testing::Message() << "LANGUAGE=" << (c.language ? c.language : "(unset)")
                                        << " LC_ALL=" << (c.all ? c.all : "(unset)")
                                        << " LC_MESSAGES=" << (c.messages ? c.messages : "(unset)")
                                        << " LANG=" << (c.lang ? c.lang : "(unset)"));
        const ScopedLanguageEnvironment environment(c.language, c.all, c.messages, c.lang);
        EXPECT_EQ(lexarium::getSystemLanguage().getValue(), c.expected.getValue());
    }
}

TEST(SystemLanguage, PreferredIdentifiersInOrder)
{
    // The codeset and modifier are cut off and underscores become hyphens, so
    // fr_CH.ISO-8859-1@euro gives fr-CH. "C" names no language and is dropped. LC_MESSAGES follows
    // the LANGUAGE entries, and en_GB is missing because LC_MESSAGES comes before LANG. zh-Hans-CN
    // stays although no language is found for it: this list is not filtered by the language table.
    const ScopedLanguageEnvironment environment("de_AT.UTF-8:C:zh_Hans_CN", nullptr, "fr_CH.ISO-8859-1@euro", "en_GB");
    EXPECT_EQ(lexarium::getPreferredLanguageIdentifiers(), juce::StringArray({ "de-AT", "zh-Hans-CN", "fr-CH" }));
}
