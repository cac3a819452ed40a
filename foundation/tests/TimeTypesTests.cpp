/*
 * Checks how times, durations, sample rates and byte counts turn into text to show, text to store
 * and text to search. Table rows pair a type singleton with a cell holding a plain number, and the
 * type decides how that number reads. Tests that depend on the time zone or locale set environment
 * variables through scoped guards, because the environment is shared by the whole process and has
 * to be back in place for the next test.
 */
#include "foundation/slyde/BytesType.h"
#include "foundation/slyde/DateType.h"
#include "foundation/slyde/RelativeTimeType.h"
#include "foundation/slyde/SampleRateType.h"
#include "foundation/slyde/StringTextSource.h"
#include "foundation/slyde/TextSearch.h"
#include "foundation/slyde/TokenStream.h"
#include "foundation/slyde/ValueScanner.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <locale.h>
#include <optional>
#include <string>

using namespace slyde;

namespace
{
ValueCell millisecondsCell(juce::int64 ms)
{
    ValueCell cell;
    Int64Type::set(cell, ms);
    return cell;
}

ValueCell numberCell(double number)
{
    ValueCell cell;
    DoubleType::set(cell, number);
    return cell;
}

/** Sets an environment variable for the scope of a test and puts the old state back. */
class ScopedEnvironment
{
public:
    // Copies the old value before the change, because the pointer from getenv may not survive
    // setenv. A null value removes the variable, and tzset makes the C library read TZ again.
    ScopedEnvironment(const char* name, const char* value) : name(name)
    {
        if (const char* old = std::getenv(name))
            previous = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
        ::tzset();
    }
    ~ScopedEnvironment()
    {
        if (previous)
            ::setenv(name, previous->c_str(), 1);
        else
            ::unsetenv(name);
        ::tzset();
    }

private:
    // Kept as a pointer, so the name has to outlive the guard; the string literals used here do.
    const char* name;
    // Empty when the variable was not set, which the destructor restores by unsetting it instead
    // of storing an empty text.
    std::optional<std::string> previous;

    JUCE_DECLARE_NON_COPYABLE(ScopedEnvironment)
};

bool isLocaleInstalled(const char* name)
{
    locale_t locale = newlocale(LC_TIME_MASK, name, static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return false;
    freelocale(locale);
    return true;
}

/** What date(1) prints for the seconds with %x under the locale, line end removed. */
juce::String dateCommandShortDate(const char* locale, juce::int64 seconds)
{
    juce::ChildProcess date;
    // LC_ALL outranks LC_TIME, so it is blanked for the child. The time zone is not passed here:
    // the child inherits TZ from the test's guard. The @ makes date read the number as seconds
    // since 1970.
    const juce::StringArray command { "env",  "LC_ALL=", juce::String("LC_TIME=") + locale,
                                      "date", "-d",      "@" + juce::String(seconds),
                                      "+%x" };
    // The returned text matches no date, so a failed start also fails the comparison.
    if (!date.start(command))
        return "(date did not start)";
    return date.readAllProcessOutput().trimEnd();
}
} // namespace

TEST(TimeTypes, PresentationTexts)
{
    struct Case
    {
        const Type& type;
        ValueCell cell;
        const char* presented;
    };
    const auto& relative = RelativeTimeType::getInstance();
    const auto& relativeMsec = RelativeTimeMsecType::getInstance();
    // Hours appear only from 3600 seconds on: 75 gives 01:15, while 3725 is 1 * 3600 + 2 * 60 + 5
    // and gives 01:02:05. They do not wrap at a day, so 360000 reads 100:00:00. Byte counts are
    // divided by 1024, so 1536 reads 1.5 KB.
    const Case cases[] = {
        { relative, numberCell(75), "01:15" },
        { relative, numberCell(3725), "01:02:05" },
        { relative, numberCell(0.4), "00:00" },
        { relative, numberCell(0.0004), "" },
        { relative, numberCell(36000), "10:00:00" },
        { relative, numberCell(360000), "100:00:00" },
        { relative, numberCell(-75), "-01:15" },
        { relative, numberCell(std::numeric_limits<double>::quiet_NaN()), "" },
        { relativeMsec, numberCell(75.5), "01:15:500" },
        { relativeMsec, numberCell(61.007), "01:01:007" },
        { relativeMsec, numberCell(0.05), "00:00:050" },
        { relativeMsec, numberCell(3600.25), "01:00:00:250" },
        { SampleRateType::getInstance(), numberCell(44100), "44100 Hz" },
        { SampleRateType::getInstance(), numberCell(22050.5), "22050.5 Hz" },
        { SampleRateType::getInstance(), numberCell(0), "N/A" },
        { SampleRateType::getInstance(), numberCell(-1), "N/A" },
        { BytesType::getInstance(), millisecondsCell(1), "1 Byte" },
        { BytesType::getInstance(), millisecondsCell(512), "512 Bytes" },
        { BytesType::getInstance(), millisecondsCell(1536), "1.5 KB" },
        { BytesType::getInstance(), millisecondsCell(0), "" },
        // A point in time of 0 stands for no time, whatever the time zone.
        { TimeType::getInstance(), millisecondsCell(0), "" },
        { TimeSecsType::getInstance(), millisecondsCell(0), "" },
        { DateType::getInstance(), millisecondsCell(0), "" },
        { DateAndTimeType::getInstance(), millisecondsCell(0), "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type.toString(c.cell).toStdString());
        EXPECT_TRUE(c.type.isPresentable(c.cell));
        EXPECT_EQ(c.type.present(c.cell), c.presented);
    }
}

TEST(TimeTypes, PointsInTimePresentInLocalTime)
{
    // Berlin is one hour ahead of UTC in November, so 22:13:20 becomes 23:13:20.
    const ScopedEnvironment zone("TZ", "Europe/Berlin");
    const ValueCell cell = millisecondsCell(1700000000000); // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(TimeType::getInstance().present(cell), "11/14/23-23:13");
    EXPECT_EQ(TimeSecsType::getInstance().present(cell), "23:13:20");
}

TEST(TimeTypes, DatesPresentAsTheLocalesShortDate)
{
    // Auckland is 13 hours ahead here, which moves the local date to the next day; a date taken in
    // UTC would differ.
    const ScopedEnvironment zone("TZ", "Pacific/Auckland");
    // Unset because LC_ALL would override the LC_TIME set in the loop.
    const ScopedEnvironment all("LC_ALL", nullptr);
    const juce::int64 seconds = 1700000000; // 2023-11-15 11:13:20 in Auckland
    int localesTried = 0;
    for (const char* locale : { "en_US.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8" })
    {
        if (!isLocaleInstalled(locale))
            continue;
        SCOPED_TRACE(locale);
        ++localesTried;
        const ScopedEnvironment time("LC_TIME", locale);
        const juce::String expected = dateCommandShortDate(locale, seconds);
        const ValueCell cell = millisecondsCell(seconds * 1000);
        EXPECT_EQ(DateType::getInstance().present(cell), expected);
        EXPECT_EQ(DateAndTimeType::getInstance().present(cell), expected + "-11:13");
    }
    // One locale alone cannot show that the format follows the setting.
    if (localesTried < 2)
        GTEST_SKIP() << "fewer than two of the locales are installed";
}

TEST(TimeTypes, TextFormIsTheNumberAndReadsBack)
{
    struct Case
    {
        const Type& type;
        ValueCell cell;
        const char* text;
    };
    // The text form ignores the presentation: 90.5 seconds stay 90.5, not 01:30, and the
    // milliseconds in 1700000000123 survive the round trip.
    const Case cases[] = {
        { DateType::getInstance(), millisecondsCell(1700000000123), "1700000000123" },
        { BytesType::getInstance(), millisecondsCell(-1536), "-1536" },
        { RelativeTimeType::getInstance(), numberCell(90.5), "90.5" },
        { SampleRateType::getInstance(), numberCell(48000), "48000" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.type.toString(c.cell), c.text);
        StringTextSource source(c.text);
        TokenStream stream(source, ValueScanner::getInstance());
        ValueCell back;
        ASSERT_TRUE(c.type.parse(back, stream));
        EXPECT_EQ(c.type.compare(c.cell, back), 0);
    }
}

TEST(TimeTypes, SearchUsesThePresentationText)
{
    const auto& type = RelativeTimeType::getInstance();
    const ValueCell cell = numberCell(75);
    EXPECT_TRUE(type.matchesSearch(cell, TextSearch("01:15", TextSearch::equalTo, false, false)));
    // 75 seconds present as 01:15, so a search for the raw number finds nothing.
    EXPECT_FALSE(type.matchesSearch(cell, TextSearch("75", TextSearch::contains, false, false)));
    EXPECT_TRUE(BytesType::getInstance().matchesSearch(millisecondsCell(2048),
                                                       TextSearch("kb", TextSearch::endsWith, false, false)));
}
