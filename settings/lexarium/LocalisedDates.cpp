#include "settings/lexarium/LocalisedDates.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <locale.h>
#include <vector>
#include <wchar.h>

namespace lexarium
{
namespace
{
// The locale name the environment gives for dates, by the usual precedence.
const char* dateLocaleName()
{
    for (const char* variable : { "LC_ALL", "LC_TIME", "LANG" })
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0')
            return value;
    return "C";
}

// Whole seconds since 1970, rounded down so that an instant before 1970 keeps its own date.
std::time_t toSeconds(juce::Time time)
{
    const juce::int64 ms = time.toMilliseconds();
    return static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
}

// A private locale object rather than setlocale, which would change the whole process and is not
// thread-safe; the wide-character formatter gives the text whatever the locale's character set is.
juce::String formatWithLocale(const std::tm& parts, const wchar_t* format)
{
    locale_t locale = newlocale(LC_TIME_MASK, dateLocaleName(), static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return {};

    juce::String result;
    for (size_t capacity = 128; capacity <= 4096; capacity *= 2)
    {
        std::vector<wchar_t> buffer(capacity);
        if (const size_t length = wcsftime_l(buffer.data(), buffer.size(), format, &parts, locale); length > 0)
        {
            result = juce::String(buffer.data(), length);
            break;
        }
    }
    freelocale(locale);
    return result;
}

juce::String formatDate(juce::Time time, const wchar_t* format)
{
    const std::time_t seconds = toSeconds(time);
    std::tm parts {};
    if (localtime_r(&seconds, &parts) == nullptr)
        return {};
    return formatWithLocale(parts, format);
}
} // namespace

juce::String formatShortDate(juce::Time time) { return formatDate(time, L"%x"); }

// The C library has no full date style; the locale's weekday name before its date is the nearest.
juce::String formatFullDate(juce::Time time) { return formatDate(time, L"%A %x"); }

juce::String formatTimeOfDay(juce::Time time, bool withoutSeconds)
{
    return time.formatted(withoutSeconds ? "%H:%M" : "%H:%M:%S");
}
} // namespace lexarium
