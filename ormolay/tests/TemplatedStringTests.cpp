/*
 * Checks how text with {{name}} placeholders is filled in, from single substitutions up to objects
 * that keep their source and take new arguments later. One helper builds the argument lists in the
 * order written, because some cases depend on that order. Dates are compared with what python3
 * prints under the same time zone, so that test needs python3 on the machine.
 */
#include "ormolay/style/TemplatedString.h"

#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace ormolay
{
namespace
{
juce::StringPairArray templateArguments(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    // The true makes keys compare without regard to case, so two keys differing only in case
    // become one entry holding the later value.
    juce::StringPairArray arguments(true);
    for (const auto& [key, value] : pairs)
        arguments.set(key, value);
    return arguments;
}

/** TZ set for the test's length, the previous zone back afterwards. No other thread of the binary
    reads the environment meanwhile. */
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // The value is copied before setenv runs, since setenv may change or free the string that
        // getenv points to.
        if (const char* old = std::getenv("TZ"))
            previous = old;
        ::setenv("TZ", zone, 1); // NOLINT(concurrency-mt-unsafe)
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        // An empty TZ is not the same as an unset one, so a variable that was absent has to be
        // removed again.
        if (previous.has_value())
            ::setenv("TZ", previous->c_str(), 1); // NOLINT(concurrency-mt-unsafe)
        else
            ::unsetenv("TZ"); // NOLINT(concurrency-mt-unsafe)
        ::tzset();
    }

private:
    std::optional<std::string> previous;
};
} // namespace

TEST(TemplatedString, FunctionsAndPlaceholdersGiveTheirDisplayForms)
{
    struct Row
    {
        const char* text;
        // The pairs behind this list live as long as the rows array; a Row assigned from a
        // temporary would be left pointing at dead pairs.
        std::initializer_list<std::pair<const char*, const char*>> arguments;
        const char* expected;
    };
    // Durations are in milliseconds and lose the part below a second: 65000 is 65 s, 999 gives 0
    // secs. Numbers written with a point keep one decimal, so 98.0 stays 98.0 while 0120 becomes
    // 120. File sizes count in 1024s: 1536 / 1024 = 1.5.
    const Row rows[] = {
        { "{{APP_friendlyDuration:65000}}", { { "APP_friendlyDuration:", "" } }, "1 min 5 secs" },
        { "{{APP_friendlyDuration:999}}", { { "APP_friendlyDuration:", "" } }, "0 secs" },
        { "{{APP_friendlyNumber:-1.0}}", { { "APP_friendlyNumber:", "" } }, "~" },
        { "{{APP_friendlyNumber:-1}}", { { "APP_friendlyNumber:", "" } }, "~" },
        { "{{APP_friendlyNumber:120.25}}", { { "APP_friendlyNumber:", "" } }, "120.3" },
        { "{{APP_friendlyNumber:3.14159}}", { { "APP_friendlyNumber:", "" } }, "3.1" },
        { "{{APP_friendlyNumber:98.0}}", { { "APP_friendlyNumber:", "" } }, "98.0" },
        { "{{APP_friendlyNumber:0120}}", { { "APP_friendlyNumber:", "" } }, "120" },
        { "{{APP_friendlyNumber:abc}}", { { "APP_friendlyNumber:", "" } }, "0" },
        { "{{APP_friendlyFilesize:1536}}", { { "APP_friendlyFilesize:", "" } }, "1.5 KB" },
        { "{{APP_friendlyFilesize:}}", { { "APP_friendlyFilesize:", "" } }, "0 bytes" },
        { "{{APP_isEmpty:}} {{APP_isNotEmpty:}}", { { "APP_isEmpty:", "" }, { "APP_isNotEmpty:", "" } }, "true false" },
        { "{{a}}{{a}}", { { "a", "x" } }, "xx" },
        // The function runs after the placeholder inside it whatever the order of the entries.
        { "{{APP_friendlyFilesize:{{size}}}}", { { "size", "1536" }, { "APP_friendlyFilesize:", "" } }, "1.5 KB" },
        { "{{APP_friendlyFilesize:{{size}}}}", { { "APP_friendlyFilesize:", "" }, { "size", "1536" } }, "1.5 KB" },
        // Function keys are matched with their case; this one is a plain name.
        { "{{app_isEmpty:}}", { { "app_isEmpty:", "yes" } }, "yes" },
        // Unclosed function placeholders end the pass and stay as they are.
        { "{{APP_isEmpty:abc", { { "APP_isEmpty:", "" } }, "{{APP_isEmpty:abc" },
        { "", { { "a", "x" } }, "" },
        { "{{a}}", {}, "{{a}}" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(TemplatedString::substituteArguments(row.text, templateArguments(row.arguments)),
                  juce::String(row.expected))
            << row.text;
}

TEST(TemplatedString, FriendlyDateIsTheLocalTimeOfTheSecondsAsPythonWritesIt)
{
    const ScopedTimeZone zone("America/New_York");
    // In this zone they fall at 10:04:05am in winter time, 10:40:00pm in summer time and
    // 7:00:00pm, the last two on the day before the UTC date, so both offsets and both halves of
    // the day are covered.
    const char* const times[] = { "1488726245", "1500000000", "0" };
    // python3's strftime under the same zone, in the day-month-year, 12-hour form with seconds.
    const std::string script =
        "import time\nfor s in (1488726245, 1500000000, 0):\n t = time.localtime(s)\n"
        " print('%d %s %d %d:%s%s' % (t.tm_mday, time.strftime('%b', t), t.tm_year, (t.tm_hour + 11) % 12 + 1,"
        " time.strftime('%M:%S', t), time.strftime('%p', t).lower()))";
    const auto python = juce::StringArray::fromLines(
        juce::String(tarvelion::test::runAndRead("TZ=America/New_York python3 -c \"" + script + "\"")).trim());
    ASSERT_EQ(python.size(), 3) << python.joinIntoString("|");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TemplatedString::substituteArguments(juce::String("{{APP_friendlyDate:") + times[i] + "}}",
                                                       templateArguments({ { "APP_friendlyDate:", "" } })),
                  python[i])
            << times[i];
}

TEST(TemplatedString, ExtractsNamesFromTheEndAndTheInnerOneFirst)
{
    juce::StringArray names;
    EXPECT_TRUE(TemplatedString::extractTemplateArgumentNames("{{a}} and {{b}}", names));
    EXPECT_TRUE(TemplatedString::extractTemplateArgumentNames("{{APP_friendlyFilesize:{{size}}}}", names));
    // Both calls add to the same list. The search starts at the last "{{", so b comes before a and
    // size before the function around it, which is named with its colon but without its argument.
    EXPECT_EQ(names, juce::StringArray({ "b", "a", "size", "APP_friendlyFilesize:" }));

    // A last "{{" that is never closed ends the extraction.
    names.clear();
    EXPECT_FALSE(TemplatedString::extractTemplateArgumentNames("x}} {{y", names));
    EXPECT_TRUE(names.isEmpty());

    TemplatedString closing("}} only");
    EXPECT_FALSE(closing.hasTemplateArguments());
    EXPECT_FALSE(closing.isResolved());
    EXPECT_EQ(closing.getText(), "}} only");
}

TEST(TemplatedString, ResubstitutesFromItsSourceWhenTheArgumentsChange)
{
    TemplatedString text("{{size}} as {{APP_friendlyFilesize:{{size}}}}");
    EXPECT_FALSE(text.isResolved());
    EXPECT_EQ(text.getTemplateArgumentNames(), juce::StringArray({ "size", "APP_friendlyFilesize:", "size" }));

    EXPECT_TRUE(text.setTemplateArguments(templateArguments({ { "APP_friendlyFilesize:", "" }, { "size", "1536" } })));
    EXPECT_TRUE(text.isResolved());
    EXPECT_EQ(text.toString(), "1536 as 1.5 KB");
    // After the first call the text shown has no braces left, so this result is possible only
    // because the placeholders are kept apart from it.
    EXPECT_TRUE(text.setTemplateArguments(templateArguments({ { "size", "1" }, { "APP_friendlyFilesize:", "" } })));
    EXPECT_EQ(text.toString(), "1 as 1 byte");

    // Text equal to what is shown is no change unless the flag is true; then it replaces the
    // source and the placeholders are gone.
    EXPECT_FALSE(text.set("1 as 1 byte", false));
    EXPECT_TRUE(text.set("1 as 1 byte", true));
    EXPECT_FALSE(text.hasTemplateArguments());

    TemplatedString plain("plain");
    EXPECT_FALSE(plain.setTemplateArguments(templateArguments({ { "a", "b" } })));
    EXPECT_TRUE(plain.isResolved());
}

TEST(TemplatedStringArray, TokensKeepEmptyEntriesAndResolveTogether)
{
    TemplatedStringArray classes;
    // The two spaces enclose an empty token, hence three entries; the empty string at the end of
    // the test gives none.
    EXPECT_EQ(classes.addTokens("row  visible_if_{{typeId}}_equal_1", true), 3);
    EXPECT_EQ(classes[1].getText(), "");
    EXPECT_FALSE(classes[2].isResolved());
    EXPECT_TRUE(classes.setTemplateArguments(templateArguments({ { "typeId", "4" } })));
    EXPECT_TRUE(classes.contains("visible_if_4_equal_1"));
    EXPECT_EQ(classes.getTemplateArgumentNames(), juce::StringArray({ "typeId" }));

    classes.addTokens("ROW", true);
    classes.removeString("row", true);
    // ROW made four entries; removing row without regard to case takes out both spellings and
    // leaves the empty entry and the resolved one.
    EXPECT_EQ(classes.size(), 2);
    EXPECT_EQ(classes.addTokens("", true), 0);
}
} // namespace ormolay
