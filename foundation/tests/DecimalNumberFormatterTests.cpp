/*
 * Runs the formatter in both directions: number to text, text to number, and a round trip through
 * a copy. The first two tests walk tables, building a fresh formatter per row so that no row
 * depends on another. The last one formats with a copied formatter, compares with the original and
 * parses the text back.
 */
#include "foundation/slyde/DecimalNumberFormatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using slyde::DecimalNumberFormatter;

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

struct FormatCase
{
    int decimals;
    const char* suffix;
    // Works both ways: NaN formats to empty text, and empty or blank text parses to NaN. When
    // false, empty text is refused.
    bool emptyMeansNaN;
    double value;
    const char* expected;
};

struct ParseCase
{
    const char* suffix;
    bool emptyMeansNaN;
    const char* text;
    bool accepted;
    double expected; // NaN for not-a-number; unused when not accepted
};
} // namespace

TEST(DecimalNumberFormatter, Formats)
{
    // The suffix follows the rounded digits: -0.126 at 2 decimals becomes "-0.13", then " dB". The
    // NaN row with " ms" expects wholly empty text, without the suffix.
    const FormatCase cases[] = {
        { 3, "", false, 1.5, "1.500" },
        { 2, " dB", false, -0.126, "-0.13 dB" },
        { 1, "", true, notANumber, "" },
        { 0, "", false, 2.5, "2" }, // halfway goes to the even neighbour
        { 0, "", false, 3.5, "4" },
        { 0, "", false, -2.5, "-2" },
        { 0, " ms", false, 12.4, "12 ms" },
        { 0, " ms", true, notANumber, "" },
        { 0, "", false, 1e12, "1000000000000" },       // 64-bit counts print in full
        { 0, "", false, 1e30, "9223372036854775807" }, // clamped to the 64-bit range
        { 0, "", false, -1e12, "-1000000000000" },
        { -1, " dB", false, 0.25, "0.25" }, // default conversion, no suffix
    };
    for (const auto& c : cases)
    {
        const DecimalNumberFormatter formatter(c.decimals, c.suffix, c.emptyMeansNaN);
        EXPECT_EQ(formatter.format(c.value), juce::String(c.expected))
            << "decimals " << c.decimals << ", value " << c.value << ", suffix '" << c.suffix << "'";
    }
}

TEST(DecimalNumberFormatter, ParsesLeniently)
{
    // Unusable characters are skipped, so "abc1x2" joins its digits to 12, while a second point
    // ends the number: "1.2.3" gives 1.2. A text that is only the suffix holds no number and is
    // refused.
    const ParseCase cases[] = {
        { "", false, "+ +5", true, 5.0 },
        { " dB", false, "  -3.25 dB", true, -3.25 },
        { " dB", false, "12 dB", true, 12.0 },
        { " dB", false, "12 DB", true, 12.0 }, // suffix not cut (case differs), letters dropped anyway
        { "", false, "1.2.3", true, 1.2 },
        { "", false, "abc1x2", true, 12.0 },
        { "", false, "7", true, 7.0 },
        { "", true, "", true, notANumber },
        { "", true, "  ", true, notANumber },
        { "", false, "", false, 0.0 },
        { "", false, "abc", false, 0.0 },
        { " ms", false, " ms", false, 0.0 },
    };
    for (const auto& c : cases)
    {
        const DecimalNumberFormatter formatter(2, c.suffix, c.emptyMeansNaN);
        // No row expects 99, so a refused parse that still wrote to the result would show.
        double result = 99.0;
        EXPECT_EQ(formatter.parse(c.text, result), c.accepted) << "'" << c.text << "'";
        EXPECT_EQ(formatter.isValid(c.text), c.accepted) << "'" << c.text << "'";
        if (!c.accepted)
            EXPECT_EQ(result, 99.0) << "result changed on failure for '" << c.text << "'";
        else if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(result)) << "'" << c.text << "'";
        else
            EXPECT_DOUBLE_EQ(result, c.expected) << "'" << c.text << "'";
    }
}

TEST(DecimalNumberFormatter, FormattedTextParsesBackAndClonesAlike)
{
    const core::OwnedPtr<slyde::NumberFormatter> original(new DecimalNumberFormatter(1, " Hz", true));
    const core::OwnedPtr<slyde::NumberFormatter> copy(original);
    // Were both pointers to hold one object, the comparisons of their texts below would prove
    // nothing.
    ASSERT_NE(copy.get(), original.get());
    // One decimal holds each of these numbers exactly; 0.25 would not come back. NaN travels as
    // empty text, which needs the flag set above.
    for (double value : { 440.0, -0.5, 0.0, notANumber })
    {
        const auto text = copy->format(value);
        EXPECT_EQ(text, original->format(value));
        double back = 0.0;
        ASSERT_TRUE(copy->parse(text, back)) << text;
        if (std::isnan(value))
            EXPECT_TRUE(std::isnan(back));
        else
            EXPECT_DOUBLE_EQ(back, value);
    }
}
