#pragma once

#include <juce_core/juce_core.h>

namespace lexarium
{
/** One of the interface languages (0 to 17), or none (-1). A plain value: copied and compared by
    its number. */
class Language
{
public:
    /** The value is stored unchecked; anything outside 0 to 17 has empty texts. */
    constexpr explicit Language(int languageValue) noexcept : value(languageValue) {}

    constexpr int getValue() const noexcept { return value; }

    /** The library's two-letter code ("en", "fr", ...; both Chinese scripts are "cn"); empty for none. */
    juce::String getCode() const;
    /** The language's name in English; empty for none. */
    juce::String getEnglishName() const;
    /** The language's name in itself, as the language selector shows it; empty for none. */
    juce::String getNativeName() const;

    constexpr bool operator==(const Language& other) const noexcept { return value == other.value; }
    constexpr bool operator!=(const Language& other) const noexcept { return value != other.value; }
    constexpr bool operator<(const Language& other) const noexcept { return value < other.value; }

    static const Language none;
    static const Language english;
    static const Language french;
    static const Language german;
    static const Language spanish;
    static const Language italian;
    static const Language dutch;
    static const Language russian;
    static const Language portuguese;
    static const Language swedish;
    static const Language danish;
    static const Language turkish;
    static const Language greek;
    static const Language hungarian;
    static const Language czech;
    static const Language chineseSimplified;
    static const Language chineseTraditional;
    static const Language korean;
    static const Language japanese;

    /** How many languages the table knows (values 0 to numLanguages - 1). */
    static constexpr int numLanguages = 18;

private:
    // No leak detector here: its member would make this four-byte value a non-literal type, and
    // the language constants below are compile-time constants so that no start-up order applies.
    int value;
};

inline constexpr Language Language::none { -1 };
inline constexpr Language Language::english { 0 };
inline constexpr Language Language::french { 1 };
inline constexpr Language Language::german { 2 };
inline constexpr Language Language::spanish { 3 };
inline constexpr Language Language::italian { 4 };
inline constexpr Language Language::dutch { 5 };
inline constexpr Language Language::russian { 6 };
inline constexpr Language Language::portuguese { 7 };
inline constexpr Language Language::swedish { 8 };
inline constexpr Language Language::danish { 9 };
inline constexpr Language Language::turkish { 10 };
inline constexpr Language Language::greek { 11 };
inline constexpr Language Language::hungarian { 12 };
inline constexpr Language Language::czech { 13 };
inline constexpr Language Language::chineseSimplified { 14 };
inline constexpr Language Language::chineseTraditional { 15 };
inline constexpr Language Language::korean { 16 };
inline constexpr Language Language::japanese { 17 };
} // namespace lexarium
