/*
 * Checks the numeric kinds through the common Type interface: a value is put in a tagged cell,
 * then printed, parsed, compared, converted to and from double, described as a range and searched.
 * Several tests are tables of cases run by one loop. Parsing goes from a StringTextSource through
 * a TokenStream with the ValueScanner, and a refused parse has to leave the cell empty and the
 * stream at its first token. The range tests fix how open and closed limits treat their end values
 * and not-a-number.
 */
#include "foundation/slyde/IndexType.h"
#include "foundation/slyde/NumericDescription.h"
#include "foundation/slyde/NumericType.h"
#include "foundation/slyde/StringTextSource.h"
#include "foundation/slyde/TextSearch.h"
#include "foundation/slyde/TokenStream.h"
#include "foundation/slyde/ValueScanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace slyde;

namespace
{
constexpr double numericNotANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Makes a cell through the kind's own set, so that its tag matches the type under test. The kind
// must be named explicitly, since it cannot be deduced from the argument.
template <typename KindType>
ValueCell cellOf(typename KindType::Element v)
{
    ValueCell cell;
    KindType::set(cell, v);
    return cell;
}
} // namespace

TEST(NumericTypes, TextFormAndPresentation)
{
    struct Case
    {
        const Type& type;
        ValueCell cell;
        const char* text;
        // Null in either text column leaves that form unchecked; an empty string is a real
        // expectation, as for the presentation of infinity.
        const char* presented;
    };
    // For the floating kinds the text form keeps six significant digits and the presentation three
    // decimals: 1234567.0 prints as 1.23457e+06 but is presented as 1234567.000, and 0.000025
    // prints as 2.5e-05 while the presentation shows 0.000.
    const Case cases[] = {
        { Uint8Type::getInstance(), cellOf<Uint8Type>(200), "200", "200" },
        { Int8Type::getInstance(), cellOf<Int8Type>(-56), "-56", "-56" },
        { Uint32Type::getInstance(), cellOf<Uint32Type>(7), "7", "7" },
        { Uint32Type::getInstance(), cellOf<Uint32Type>(4000000000u), "4000000000", "4000000000" },
        { Uint64Type::getInstance(), cellOf<Uint64Type>(5000000000ull), "5000000000", "5000000000" },
        { Int64Type::getInstance(), cellOf<Int64Type>(-5000000000ll), "-5000000000", "-5000000000" },
        // The extreme values of each kind lie on its open range's limits and still present.
        { Uint8Type::getInstance(), cellOf<Uint8Type>(0), "0", "0" },
        { Uint8Type::getInstance(), cellOf<Uint8Type>(255), "255", "255" },
        { Uint16Type::getInstance(), cellOf<Uint16Type>(65535), "65535", "65535" },
        { Uint32Type::getInstance(), cellOf<Uint32Type>(0), "0", "0" },
        { Uint64Type::getInstance(), cellOf<Uint64Type>(0), "0", "0" },
        { Int8Type::getInstance(), cellOf<Int8Type>(-128), "-128", "-128" },
        { Int8Type::getInstance(), cellOf<Int8Type>(127), "127", "127" },
        { Int32Type::getInstance(), cellOf<Int32Type>(std::numeric_limits<int>::min()), "-2147483648", "-2147483648" },
        { Uint64Type::getInstance(), cellOf<Uint64Type>(std::numeric_limits<unsigned long long>::max()),
          "18446744073709551615", nullptr },
        { Int64Type::getInstance(), cellOf<Int64Type>(std::numeric_limits<long long>::min()), "-9223372036854775808",
          nullptr },
        { DoubleType::getInstance(), cellOf<DoubleType>(1.5), "1.5", "1.500" },
        { DoubleType::getInstance(), cellOf<DoubleType>(-2.0), "-2", "-2.000" },
        { DoubleType::getInstance(), cellOf<DoubleType>(1234567.0), "1.23457e+06", "1234567.000" },
        { DoubleType::getInstance(), cellOf<DoubleType>(0.000025), "2.5e-05", "0.000" },
        { DoubleType::getInstance(), cellOf<DoubleType>(infinity), "inf", "" },
        { DoubleType::getInstance(), cellOf<DoubleType>(numericNotANumber), nullptr, "" },
        { FloatType::getInstance(), cellOf<FloatType>(0.1f), "0.1", "0.100" },
        { FloatType::getInstance(), cellOf<FloatType>(-std::numeric_limits<float>::infinity()), "-inf", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type.toString(c.cell).toStdString());
        if (c.text != nullptr)
        {
            EXPECT_EQ(c.type.toString(c.cell), c.text);
        }
        if (c.presented != nullptr)
        {
            EXPECT_EQ(c.type.present(c.cell), c.presented);
        }
    }
}

TEST(NumericTypes, ParseTakesOnlyTheKindsToken)
{
    struct Case
    {
        const Type& type;
        const char* text;
        bool accepted;
        // Compared as double, where whole numbers are sure to be exact only up to 2^53;
        // 18446744073709551615.0 is itself rounded to 2^64.
        double number; // after a successful read
    };
    // Out-of-range integers wrap: 300 - 256 = 44, 70000 - 65536 = 4464, 200 - 256 = -56. Float
    // refuses the plain integer token 2 while Double takes it. -9007199254740993 is -(2^53 + 1),
    // which double cannot hold, so it rounds to -2^53.
    const Case cases[] = {
        // Integer texts are truncated to the element's width, two's complement.
        { Uint8Type::getInstance(), "300", true, 44 },
        { Uint8Type::getInstance(), "-1", true, 255 },
        { Uint16Type::getInstance(), "-1", true, 65535 },
        { Uint16Type::getInstance(), "70000", true, 4464 },
        { Int8Type::getInstance(), "200", true, -56 },
        { Int64Type::getInstance(), "-9223372036854775808", true, -9223372036854775808.0 },
        { Uint64Type::getInstance(), "18446744073709551615", true, 18446744073709551615.0 },
        { Int32Type::getInstance(), "2.5", false, 0 },
        { Int32Type::getInstance(), "0x10", false, 0 },
        { FloatType::getInstance(), "2", false, 0 },
        { FloatType::getInstance(), "-2.5", true, -2.5 },
        // A minus before 0 starts no number token: the sign is read on its own.
        { FloatType::getInstance(), "-0.5", true, -0.5 },
        { DoubleType::getInstance(), "-0.25", true, -0.25 },
        { DoubleType::getInstance(), "- 0.25", true, -0.25 },
        { DoubleType::getInstance(), "-x", false, 0 },
        { FloatType::getInstance(), "-0", false, 0 },
        { DoubleType::getInstance(), "2", true, 2.0 },
        // Whole numbers beyond 32 bits keep their value.
        { DoubleType::getInstance(), "1099511627776", true, 1099511627776.0 },
        { DoubleType::getInstance(), "-9007199254740993", true, -9007199254740992.0 },
        { DoubleType::getInstance(), "0.25", true, 0.25 },
        { DoubleType::getInstance(), "abc", false, 0 },
        { DoubleType::getInstance(), "0x10", false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        StringTextSource source(c.text);
        TokenStream stream(source, ValueScanner::getInstance());
        // Remembered before parsing, so that a refused text can be shown to leave the stream at
        // its first token, even after a leading minus as in "-x".
        const int32_t firstToken = stream.peekToken(1);

        ValueCell cell;
        const bool accepted = c.type.parse(cell, stream);
        ASSERT_EQ(accepted, c.accepted);
        if (accepted)
        {
            EXPECT_EQ(c.type.getNumber(cell), c.number);
            // An accepted text has to be consumed whole; nothing may be left behind the number.
            EXPECT_EQ(stream.peekToken(1), ValueScanner::endOfText);
        }
        else
        {
            EXPECT_TRUE(cell.isEmpty());
            EXPECT_EQ(stream.peekToken(1), firstToken);
        }
    }
}

TEST(NumericTypes, TextFormReadsBack)
{
    // The values are chosen to survive printing: the integers print in full, and -2.5 and -0.5 fit
    // in six digits. A double that needs more digits would not come back equal. The uint32 value
    // lies above the signed 32-bit maximum, and -0.5 needs the separately read sign.
    const ValueCell cells[] = { cellOf<Int64Type>(std::numeric_limits<long long>::max()),
                                cellOf<Uint32Type>(4000000000u), cellOf<DoubleType>(-2.5), cellOf<DoubleType>(-0.5) };
    // Runs parallel to cells: entry i prints, parses and compares cell i, and the loop's bound of
    // 4 has to follow both arrays.
    const Type* types[] = { &Int64Type::getInstance(), &Uint32Type::getInstance(), &DoubleType::getInstance(),
                            &DoubleType::getInstance() };
    for (int i = 0; i < 4; ++i)
    {
        StringTextSource source(types[i]->toString(cells[i]));
        TokenStream stream(source, ValueScanner::getInstance());
        ValueCell back;
        ASSERT_TRUE(types[i]->parse(back, stream));
        ASSERT_TRUE(types[i]->canCompare(cells[i], back));
        EXPECT_EQ(types[i]->compare(cells[i], back), 0);
    }
}

TEST(NumericTypes, CompareOrdersByValueWithTheNotANumberRules)
{
    struct Case
    {
        const Type& type;
        ValueCell a;
        ValueCell b;
        // Only the sign is fixed, not the size, of what compare returns.
        int sign;
    };
    // The integer pairs catch a comparison by subtraction or with the wrong signedness: 2147483647
    // - (-1) overflows int, 2^63 is negative when read as signed, and 200 is -56 as a signed byte.
    const Case cases[] = {
        { Int32Type::getInstance(), cellOf<Int32Type>(2147483647), cellOf<Int32Type>(-1), 1 },
        { Uint64Type::getInstance(), cellOf<Uint64Type>(1ull << 63), cellOf<Uint64Type>(1), 1 },
        { Uint8Type::getInstance(), cellOf<Uint8Type>(3), cellOf<Uint8Type>(200), -1 },
        { Int16Type::getInstance(), cellOf<Int16Type>(-5), cellOf<Int16Type>(-5), 0 },
        // Float: not-a-number orders before every number and equals itself.
        { FloatType::getInstance(), cellOf<FloatType>(NAN), cellOf<FloatType>(0.0f), -1 },
        { FloatType::getInstance(), cellOf<FloatType>(-INFINITY), cellOf<FloatType>(NAN), 1 },
        { FloatType::getInstance(), cellOf<FloatType>(NAN), cellOf<FloatType>(NAN), 0 },
        { FloatType::getInstance(), cellOf<FloatType>(1.0f), cellOf<FloatType>(2.0f), -1 },
        // Double: any comparison with not-a-number is equal.
        { DoubleType::getInstance(), cellOf<DoubleType>(numericNotANumber), cellOf<DoubleType>(0.0), 0 },
        { DoubleType::getInstance(), cellOf<DoubleType>(-infinity), cellOf<DoubleType>(numericNotANumber), 0 },
        { DoubleType::getInstance(), cellOf<DoubleType>(2.0), cellOf<DoubleType>(1.0), 1 },
        { DoubleType::getInstance(), cellOf<DoubleType>(-1.0), cellOf<DoubleType>(1.0), -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type.toString(c.a).toStdString() + " vs " + c.type.toString(c.b).toStdString());
        ASSERT_TRUE(c.type.canCompare(c.a, c.b));
        const int result = c.type.compare(c.a, c.b);
        // Reduces the result to -1, 0 or 1: for 7 it is 1 - 0, for -7 it is 0 - 1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
    // Only cells of the kind's own tag are comparable.
    EXPECT_FALSE(Int32Type::getInstance().canCompare(cellOf<Int32Type>(1), cellOf<Int64Type>(1)));
}

TEST(NumericTypes, SetNumberTruncatesTowardZero)
{
    struct Case
    {
        const Type& type;
        double number;
        double stored;
    };
    // The fraction is dropped and the integer is cut to the kind's width: 300.7 gives 300, then
    // 300 - 256 = 44; 4294967301 - 2^32 = 5; -1 becomes 2^32 - 1 in the unsigned 32-bit kind. In
    // the signed 32-bit kind 1e12 stops at 2147483647 instead.
    const Case cases[] = {
        { Int16Type::getInstance(), 2.9, 2 },
        { Int16Type::getInstance(), -2.9, -2 },
        { Uint8Type::getInstance(), 300.7, 44 },
        { Uint8Type::getInstance(), -1.0, 255 },
        { Uint32Type::getInstance(), -1.0, 4294967295.0 },
        { Uint32Type::getInstance(), 4294967296.0 + 5, 5 },
        { Int64Type::getInstance(), -1099511627776.5, -1099511627776.0 },
        { FloatType::getInstance(), 0.5, 0.5 },
        { DoubleType::getInstance(), 0.1, 0.1 },
        // Outside the kind the result is only required to be defined: the nearest end, NaN as 0.
        { Int32Type::getInstance(), 1e12, 2147483647.0 },
        { Int64Type::getInstance(), numericNotANumber, 0 },
        { Uint64Type::getInstance(), -3.0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.number);
        ValueCell cell;
        ASSERT_TRUE(c.type.setNumber(cell, c.number));
        EXPECT_EQ(c.type.getNumber(cell), c.stored);
    }
    ValueCell cell;
    // An empty cell is enough: setNumber gives it the kind's tag along with the value.
    Uint16Type::getInstance().setNumber(cell, 1.0);
    EXPECT_EQ(cell.getTag(), ValueCell::uint16Tag);
}

TEST(NumericTypes, DescriptionGivesTheOpenSpanOfTheKind)
{
    const NumericDescription initial;
    EXPECT_EQ(initial.origin, 0.0);
    EXPECT_EQ(initial.step, 0.01);
    EXPECT_EQ(initial.range.toString(), "]0, 1[");
    EXPECT_EQ(getUnitRange().toString(), "]0, 1[");

    struct Case
    {
        const Type& type;
        const char* range;
    };
    const Case cases[] = {
        { Uint8Type::getInstance(), "]0, 255[" },
        { Int8Type::getInstance(), "]-128, 127[" },
        { Int32Type::getInstance(), "]-2.14748e+09, 2.14748e+09[" },
        { Uint64Type::getInstance(), "]0, 1.84467e+19[" },
        { DoubleType::getInstance(), "]-1.79769e+308, 1.79769e+308[" },
    };
    for (const auto& c : cases)
    {
        // Starts from values unlike the expected ones, so the checks show that origin, step and
        // range are overwritten: 1 becomes 0 and 2 becomes 0.01.
        NumericDescription description(1.0, 2.0, getUnitRange());
        ASSERT_TRUE(c.type.isNumeric(ValueCell()));
        // The empty cell will do because the description depends on the kind, not on a value.
        c.type.getNumericDescription(ValueCell(), description);
        EXPECT_EQ(description.origin, 0.0);
        EXPECT_EQ(description.step, 0.01);
        EXPECT_EQ(description.range.toString(), c.range);
        EXPECT_TRUE(description.range.getLeft().isOpen());
        EXPECT_TRUE(description.range.getRight().isOpen());
    }
    NumericDescription description;
    Uint64Type::getInstance().getNumericDescription(ValueCell(), description);
    // The largest unsigned 64-bit value, 2^64 - 1, has no double of its own and rounds up to 2^64.
    // The printed range above shows six digits and would not reveal the difference.
    EXPECT_EQ(description.range.getRight().getValue(), 18446744073709551616.0);
}

TEST(NumericTypes, RangeLimitsOpenAndClosed)
{
    // Each limit is a value and a flag that is true when the limit is open, so this range includes
    // 0 and 1.
    const Range<double> closed(0.0, false, 1.0, false);
    const Range<double>& open = getUnitRange();
    EXPECT_EQ(closed.toString(), "[0, 1]");

    struct Case
    {
        double x;
        bool inOpen;
        bool inClosed;
        // Ignores whether the limits are open: the check runs on the open range, and 0.0 and 1.0
        // still count as within.
        bool withinLimits;
    };
    const Case cases[] = {
        { 0.5, true, true, true },
        { 0.0, false, true, true },
        { 1.0, false, true, true },
        { -0.1, false, false, false },
        { 1.1, false, false, false },
        // Not-a-number fails open limits and passes closed ones, but is never within the limits.
        { numericNotANumber, false, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(open.contains(c.x), c.inOpen);
        EXPECT_EQ(closed.contains(c.x), c.inClosed);
        EXPECT_EQ(open.isWithinLimits(c.x), c.withinLimits);
    }

    // Limits print through the type of their kind; ranges are not read back.
    EXPECT_EQ(Range<Index>(Index(0), false, Index(5), true).toString(), "[#0, #5[");
    EXPECT_EQ(Range<juce::String>("a", true, "b c", false).toString(), "]a, b c]");
    // Limits of type unsigned char print as numbers, not as characters.
    EXPECT_EQ(Range<unsigned char>(0, true, 255, true).toString(), "]0, 255[");
    StringTextSource source("0");
    TokenStream stream(source, ValueScanner::getInstance());
    Range<double> copy(closed);
    EXPECT_FALSE(copy.parse(stream));
    // The refused parse took nothing: the 0 is still the next token.
    EXPECT_EQ(stream.peekToken(1), ValueScanner::integer);
}

TEST(NumericTypes, SearchMatchesThePresentationText)
{
    // Search works on what present gives, 1.500, not on the text form 1.5, so an equal-to search
    // for 1.5 finds nothing.
    const auto& type = DoubleType::getInstance();
    const ValueCell cell = cellOf<DoubleType>(1.5);
    ASSERT_TRUE(type.isSearchable(cell));
    EXPECT_TRUE(type.matchesSearch(cell, TextSearch("1.500", TextSearch::equalTo, false, false)));
    EXPECT_FALSE(type.matchesSearch(cell, TextSearch("1.5", TextSearch::equalTo, false, false)));
}
