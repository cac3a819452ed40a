/*
 * Checks the lexarium date and time formatters under locales and time zones chosen through
 * environment variables. One test takes the output of the host's date command as its reference,
 * the others compare with fixed texts. ScopedEnvironment sets a variable for one scope and puts it
 * back afterwards, because the environment belongs to the whole process and is inherited by the
 * date command. The locales named here must be installed on the host.
 */
#include "settings/lexarium/LocalisedDates.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <locale.h>
#include <optional>
#include <string>

namespace
{
// Restores one environment variable when it goes.
class ScopedEnvironment
{
public:
    // A null value removes the variable for the scope. Only the pointer to the variable's name is
    // kept, so the name must outlive the object, as a string literal does.
    ScopedEnvironment(const char* variable, const char* value) : name(variable)
    {
        // The old text is copied before the variable changes, since the pointer from getenv may
        // not stay valid after setenv. A variable that was not set leaves previous empty, and the
        // destructor then removes it instead of setting it to an empty text.
        if (const char* old = std::getenv(variable))
            previous = old;
        if (value != nullptr)
            ::setenv(variable, value, 1);
        else
            ::unsetenv(variable);
    }
    ~ScopedEnvironment()
    {
        if (previous)
            ::setenv(name, previous->c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

bool localeInstalled(const char* name)
{
    // newlocale returns a null locale for a name it cannot load, and it leaves the process's own
    // locale as it is.
    locale_t locale = newlocale(LC_TIME_MASK, name, static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return false;
    freelocale(locale);
    return true;
}

// What date(1) prints for the short date of the instant under the environment's locale.
std::string dateCommandShortDate(juce::int64 seconds)
{
    // %x is the date form of the locale that the command finds in its inherited environment, so
    // the caller's ScopedEnvironment objects must already be in place.
    const std::string command = "date -d @" + std::to_string(seconds) + " +%x";
    std::string output;
    // If the pipe cannot be opened the output stays empty, which the caller rejects before
    // comparing.
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        ::pclose(pipe);
    }
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}
} // namespace

TEST(LocalisedDates, ShortDateMatchesDateCommandPerLocale)
{
    // LC_ALL outranks LC_TIME, so a value from the surrounding environment would hide the locales
    // set in the loop.
    const ScopedEnvironment noAll("LC_ALL", nullptr);
    // Noon UTC, and a date whose day and month tell the orders apart.
    const juce::int64 seconds = 1700049600; // 2023-11-15 12:00:00 UTC
    for (const char* name : { "en_US.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8" })
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(localeInstalled(name)) << "locale missing (Debian package locales-all)";
        const ScopedEnvironment timeLocale("LC_TIME", name);
        const std::string expected = dateCommandShortDate(seconds);
        ASSERT_FALSE(expected.empty());
        // juce::Time counts milliseconds, the date command seconds.
        EXPECT_EQ(lexarium::formatShortDate(juce::Time(seconds * 1000)).toStdString(), expected);
    }
}

TEST(LocalisedDates, ShortDateFollowsLocalePrecedenceAndFallsBackToC)
{
    const juce::Time time(juce::int64 { 1700049600 } * 1000);
    // LANG ranks lowest: it decides in the first block, where the other two are unset, and loses
    // to LC_ALL in the second.
    const ScopedEnvironment lang("LANG", "de_DE.UTF-8");
    {
        const ScopedEnvironment noAll("LC_ALL", nullptr);
        const ScopedEnvironment noTime("LC_TIME", nullptr);
        EXPECT_EQ(lexarium::formatShortDate(time), "15.11.2023");
    }
    {
        const ScopedEnvironment all("LC_ALL", "en_US.UTF-8");
        const ScopedEnvironment timeLocale("LC_TIME", "de_DE.UTF-8");
        EXPECT_EQ(lexarium::formatShortDate(time), "11/15/2023");
    }
    {
        // An unknown locale does not fall through to the German LANG. The result is the C locale's
        // form with a two-digit year.
        const ScopedEnvironment all("LC_ALL", "xx_NOWHERE.UTF-8");
        EXPECT_EQ(lexarium::formatShortDate(time), "11/15/23");
    }
}

TEST(LocalisedDates, TimeOfDayWithAndWithoutSeconds)
{
    // JUCE counts months from 0, so 10 is November.
    const juce::Time time(2023, 10, 15, 9, 5, 7, 0, true); // local time
    // The flag leaves the seconds out when it is true.
    EXPECT_EQ(lexarium::formatTimeOfDay(time, true), "09:05");
    EXPECT_EQ(lexarium::formatTimeOfDay(time, false), "09:05:07");
}

TEST(LocalisedDates, FullDateNamesTheWeekdayBeforeTheShortDate)
{
    const ScopedEnvironment noAll("LC_ALL", nullptr);
    const ScopedEnvironment timeLocale("LC_TIME", "de_DE.UTF-8");
    const juce::Time time(juce::int64 { 1700049600 } * 1000); // a Wednesday
    EXPECT_EQ(lexarium::formatFullDate(time), "Mittwoch 15.11.2023");
}

TEST(LocalisedDates, LateEveningKeepsItsLocalDateInEveryTimeZone)
{
    const ScopedEnvironment noAll("LC_ALL", nullptr);
    const ScopedEnvironment timeLocale("LC_TIME", "en_US.UTF-8");
    // At 23:30 in Los Angeles, eight hours behind UTC on this day, it is already 07:30 on 4 March
    // in UTC, so a formatter using the UTC date would print 03/04/2021.
    for (const char* zone : { "UTC", "America/Los_Angeles", "Asia/Tokyo", "Pacific/Kiritimati", "Pacific/Pago_Pago" })
    {
        SCOPED_TRACE(zone);
        const ScopedEnvironment timeZone("TZ", zone);
        ::tzset();
        // Built after tzset, because the constructor turns these local fields into an instant with
        // the zone then in force.
        const juce::Time lateEvening(2021, 2, 3, 23, 30, 0, 0, true); // 3 March, local time
        EXPECT_EQ(lexarium::formatShortDate(lateEvening), "03/03/2021");
        EXPECT_EQ(lexarium::formatTimeOfDay(lateEvening, true), "23:30");
    }
    ::tzset();
}
