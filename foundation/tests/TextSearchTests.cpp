#include "foundation/slyde/StringTextSource.h"
#include "foundation/slyde/TextSearch.h"
#include "foundation/slyde/TokenStream.h"
#include "foundation/slyde/ValueScanner.h"

#include <gtest/gtest.h>

using slyde::TextSearch;

namespace
{
// Parses text into search through the process-wide value scanner.
struct Parsed
{
    explicit Parsed(const juce::String& text, TextSearch initial = {})
        : source(text), stream(source, slyde::ValueScanner::getInstance()), search(std::move(initial))
    {
        ok = search.parse(stream);
    }
    slyde::StringTextSource source;
    slyde::TokenStream stream;
    TextSearch search;
    bool ok = false;
};

void expectSame(const TextSearch& a, const TextSearch& b)
{
    EXPECT_EQ(a.getOperator(), b.getOperator());
    EXPECT_EQ(a.getPattern(), b.getPattern());
    EXPECT_EQ(a.isCaseSensitive(), b.isCaseSensitive());
    EXPECT_EQ(a.isExactWhitespace(), b.isExactWhitespace());
}

const TextSearch::Operator definedOperators[] = { TextSearch::equalTo, TextSearch::startsWith, TextSearch::contains,
                                                  TextSearch::endsWith };
} // namespace

TEST(TextSearch, DefaultIsUndefinedAndMatchesOnlyThroughAnEmptyPattern)
{
    const TextSearch search;
    EXPECT_FALSE(search.isDefined());
    EXPECT_EQ(search.getOperator(), TextSearch::undefined);
    EXPECT_FALSE(search.isCaseSensitive());
    EXPECT_FALSE(search.isExactWhitespace());
    EXPECT_TRUE(search.getPattern().isEmpty());
    EXPECT_TRUE(search.matches("anything"));
    EXPECT_FALSE(TextSearch("a", TextSearch::undefined, false, false).matches("a"));
    EXPECT_EQ(search.toString(), "\"\"");
}

TEST(TextSearch, MatchingRules)
{
    struct Row
    {
        const char* pattern;
        TextSearch::Operator op;
        bool caseSensitive, exactWhitespace;
        const char* text;
        bool expected;
    };
    const Row rows[] = {
        // An empty pattern matches whatever the operator and text.
        { "", TextSearch::equalTo, true, true, "x", true },
        { "", TextSearch::endsWith, false, false, "", true },
        // Collapsed white space, case ignored.
        { "a  b", TextSearch::equalTo, false, false, "A b", true },
        { "a \t\n b", TextSearch::equalTo, false, false, "a b", true },
        { " ", TextSearch::equalTo, false, false, "\t\t", true },
        // Exact white space: runs and edges count.
        { "a  b", TextSearch::equalTo, false, true, "a b", false },
        { "a  b", TextSearch::equalTo, false, true, "A  B", true },
        { "ab", TextSearch::equalTo, false, true, " ab", false },
        { "ab", TextSearch::equalTo, false, false, " ab", false }, // a leading run becomes one space, not nothing
        { "ab", TextSearch::startsWith, false, true, " ab", false },
        // Case-sensitive comparison of the collapsed texts.
        { "a  b", TextSearch::equalTo, true, false, "a b", true },
        { "a  b", TextSearch::equalTo, true, false, "A b", false },
        // The four tests, case ignored and case kept.
        { "BC", TextSearch::contains, false, false, "abcd", true },
        { "BC", TextSearch::contains, true, false, "abcd", false },
        { "cd", TextSearch::endsWith, false, false, "abCD", true },
        { "cd", TextSearch::endsWith, true, false, "abCD", false },
        { "bc", TextSearch::startsWith, false, false, "abcd", false },
        { "AB", TextSearch::startsWith, false, false, "abcd", true },
        { "AB", TextSearch::startsWith, true, false, "abcd", false },
        { "abc", TextSearch::equalTo, false, false, "abcd", false },
        { "abcde", TextSearch::contains, false, false, "abcd", false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "pattern '" << row.pattern << "' op " << row.op << " cs "
                                        << row.caseSensitive << " ew " << row.exactWhitespace << " text '" << row.text
                                        << "'");
        const TextSearch search(row.pattern, row.op, row.caseSensitive, row.exactWhitespace);
        EXPECT_EQ(search.matches(row.text), row.expected);
    }
}

TEST(TextSearch, WrittenForms)
{
    struct Row
    {
        TextSearch search;
        const char* text;
    };
    const Row rows[] = {
        { TextSearch("abc", TextSearch::equalTo, false, false), "*=abc" },
        { TextSearch("abc", TextSearch::startsWith, false, true), "*^_abc" },
        { TextSearch("abc", TextSearch::contains, true, false), "*/-abc" },
        { TextSearch("abc", TextSearch::endsWith, true, true), "*$_-abc" },
        { TextSearch("Main Out", TextSearch::contains, false, false), "*/\"Main Out\"" },
        { TextSearch("say \"hi\" \\o/", TextSearch::equalTo, false, false), "*=\"say \\\"hi\\\" \\\\o/\"" },
        { TextSearch("", TextSearch::equalTo, false, false), "*=\"\"" },
        { TextSearch("now", TextSearch::equalTo, false, false), "*=\"now\"" },
        { TextSearch("nowhere", TextSearch::equalTo, false, false), "*=nowhere" },
        { TextSearch("5", TextSearch::equalTo, true, false), "*=-\"5\"" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.search.toString(), row.text);
}

TEST(TextSearch, EveryFlagCombinationReadsBackAsWritten)
{
    // Identifiers, texts needing quotes, words of the syntax, and texts that start like numbers or
    // marks: each must come back unchanged under every operator and flag combination.
    const juce::String patterns[] = {
        "abc",    "A1",        "a b",        "",           " lead",
        "trail ", "now",       "true",       "ms",         "5",
        "-5",     "x-y",       "a_b",        "say \"hi\"", "back\\slash\\",
        "\\\"",   "tab\there", "line\nfeed", "*=",         juce::String::fromUTF8("caf\xc3\xa9 \xe2\x82\xac")
    };
    for (const auto op : definedOperators)
        for (int flags = 0; flags < 4; ++flags)
            for (const auto& pattern : patterns)
            {
                const TextSearch written(pattern, op, (flags & 1) != 0, (flags & 2) != 0);
                const juce::String text = written.toString();
                SCOPED_TRACE(text.toStdString());
                Parsed read(text);
                ASSERT_TRUE(read.ok);
                expectSame(read.search, written);
                EXPECT_EQ(read.stream.peekToken(1), slyde::ValueScanner::endOfText) << "everything written is read";
            }
}

TEST(TextSearch, ReadingAcceptsWhiteSpaceAndEitherMarkOrder)
{
    struct Row
    {
        const char* text;
        TextSearch expected;
    };
    const Row rows[] = {
        { "*= abc", TextSearch("abc", TextSearch::equalTo, false, false) },
        { "*^ _ abc", TextSearch("abc", TextSearch::startsWith, false, true) },
        { "*/ - abc", TextSearch("abc", TextSearch::contains, true, false) },
        { "*$ - _ \"a  b\"", TextSearch("a  b", TextSearch::endsWith, true, true) },
        { "*=__x", TextSearch("x", TextSearch::equalTo, false, true) },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        Parsed read(row.text);
        EXPECT_TRUE(read.ok);
        expectSame(read.search, row.expected);
    }

    // A flag already set stays set; the pattern is replaced.
    Parsed read("*=x", TextSearch("old", TextSearch::contains, true, true));
    EXPECT_TRUE(read.ok);
    expectSame(read.search, TextSearch("x", TextSearch::equalTo, true, true));
}

TEST(TextSearch, ReadingFailures)
{
    // No operator first: false, and the stream is left as it was.
    for (const char* text : { "abc", "\"abc\"", "_abc", "*", "", "== abc" })
    {
        SCOPED_TRACE(text);
        Parsed read(text, TextSearch("keep", TextSearch::contains, false, false));
        EXPECT_FALSE(read.ok);
        expectSame(read.search, TextSearch("keep", TextSearch::contains, false, false));
        slyde::StringTextSource freshSource(text);
        slyde::TokenStream fresh(freshSource, slyde::ValueScanner::getInstance());
        juce::String left, expected;
        EXPECT_EQ(read.stream.nextToken(left), fresh.nextToken(expected));
        EXPECT_EQ(left, expected);
    }

    // An operator and marks without a string pattern: false, but what was read stays set.
    for (const char* text : { "*=", "*=_ 5", "*=- #", "*= true", "*= \"open" })
    {
        SCOPED_TRACE(text);
        Parsed read(text);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.search.getOperator(), TextSearch::equalTo);
        EXPECT_TRUE(read.search.getPattern().isEmpty());
    }
    Parsed marks("*^_- 42");
    EXPECT_FALSE(marks.ok);
    EXPECT_TRUE(marks.search.isCaseSensitive());
    EXPECT_TRUE(marks.search.isExactWhitespace());
}

TEST(TextSearch, IsSerializableOnly)
{
    core::Ref<slyde::Object> search(new TextSearch("a", TextSearch::equalTo, false, false));
    juce::StringArray names;
    slyde::Object::getInterfaceNames(search.get(), names);
    EXPECT_EQ(names, juce::StringArray("Serializable"));
    ASSERT_NE(search->as<slyde::Serializable>(), nullptr);
    EXPECT_EQ(search->as<slyde::Serializable>()->toString(), "*=a");
}
