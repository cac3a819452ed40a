/*
 * Pins the code, English name and native name that Language gives for each value, and requires
 * empty texts for values outside the range. The position of a row is the language value it
 * describes, so the order of the rows is part of what is tested.
 */
#include "settings/lexarium/Language.h"

#include <gtest/gtest.h>

using lexarium::Language;

TEST(Language, TextsOfEveryLanguageAndOfNone)
{
    struct Row
    {
        const char* code;
        const char* englishName;
        const char* nativeName; // UTF-8
    };
    // Codes need not be unique: both Chinese rows have "cn". Some literals are split because a
    // hexadecimal escape swallows each hex digit after it, so the "a" of "ais" would otherwise
    // join \xa7.
    const Row rows[Language::numLanguages] = {
        { "en", "English", "English" },
        { "fr", "French",
          "Fran\xc3\xa7"
          "ais" },
        { "de", "German", "Deutsch" },
        { "es", "Spanish", "Espa\xc3\xb1ol" },
        { "it", "Italian", "Italiano" },
        { "nl", "Dutch", "Nederlands" },
        { "ru", "Russian", "\xd0\xa0\xd1\x83\xd1\x81\xd1\x81\xd0\xba\xd0\xb8\xd0\xb9" },
        { "pt", "Portuguese", "Portugu\xc3\xaas" },
        { "se", "Swedish", "Svenska" },
        { "dk", "Danish", "Dansk" },
        { "tr", "Turkish",
          "T\xc3\xbcrk\xc3\xa7"
          "e" },
        { "gr", "Greek", "\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac" },
        { "hu", "Hungarian", "Magyar" },
        { "cz", "Czech",
          "\xc4\x8d"
          "e\xc5\xa1tina" },
        { "cn", "Chinese Simplified", "\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87" },
        { "cn", "Chinese Traditional", "\xe7\xb9\x81\xe9\xab\x94\xe4\xb8\xad\xe6\x96\x87" },
        { "kr", "Korean", "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4" },
        { "jp", "Japanese", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e" },
    };
    for (int value = 0; value < Language::numLanguages; ++value)
    {
        SCOPED_TRACE(value);
        const Language language(value);
        EXPECT_EQ(language.getCode(), rows[value].code);
        EXPECT_EQ(language.getEnglishName(), rows[value].englishName);
        // Decoded explicitly, since the expected names hold bytes beyond ASCII.
        EXPECT_EQ(language.getNativeName(), juce::String::fromUTF8(rows[value].nativeName));
    }

    // Japanese is 17, so 18 is the first value past the end; -7 tries the negative side.
    for (const Language outside : { Language::none, Language(18), Language(-7) })
    {
        EXPECT_TRUE(outside.getCode().isEmpty());
        EXPECT_TRUE(outside.getEnglishName().isEmpty());
        EXPECT_TRUE(outside.getNativeName().isEmpty());
    }
}
