/*
 * Checks the list type Values: its text form, access by index, searching, sorting, difference,
 * removal of duplicates and copying. The lists are built by listOf or ints, and most results are
 * compared through toString, which shows content and order in one string. Comparison is by type
 * first, so equal numbers of different integer types do not match.
 */
#include "foundation/slyde/StringTextSource.h"
#include "foundation/slyde/TokenStream.h"
#include "foundation/slyde/ValueScanner.h"
#include "foundation/slyde/Values.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace slyde;

namespace
{
Values listOf(std::initializer_list<Value> elements)
{
    Values values;
    for (const Value& v : elements)
        values.add(v);
    return values;
}

// Wraps each number as an int32_t value. A search must use the same type to find it.
Values ints(std::initializer_list<int32_t> numbers)
{
    Values values;
    for (int32_t n : numbers)
        values.add(Value(n));
    return values;
}
} // namespace

TEST(Values, TextInBraces)
{
    EXPECT_EQ(Values().toString(), "{}");
    EXPECT_EQ(listOf({ Value(true) }).toString(), "{ true }");
    EXPECT_EQ(listOf({ Value(true), Value(false) }).toString(), "{ true, false }");
    // An undefined element prints as "?", an Index with a leading "#", and a string without
    // quotes.
    EXPECT_EQ(listOf({ Value(), Value(Index(2)), Value("a b") }).toString(), "{ ?, #2, a b }");

    Values values = ints({ 1 });
    StringTextSource source("{ 1 }");
    TokenStream stream(source, ValueScanner::getInstance());
    // A list does not read back even the text it prints itself. The refusal must leave the opening
    // brace as the next token for whoever reads the stream afterwards.
    EXPECT_FALSE(values.parse(stream));
    EXPECT_EQ(stream.peekToken(1), ValueScanner::openBrace) << "nothing taken";
}

TEST(Values, OutOfRangeAccessAnswersTheUndefinedValue)
{
    Values values = ints({ 1, 2 });
    EXPECT_TRUE(values.get(-1).isUndefined());
    EXPECT_TRUE(values.get(2).isUndefined());
    // Compares addresses: the answer is one shared object and not a temporary. With two elements,
    // index 2 is the first one past the end, and set does not append there.
    EXPECT_EQ(&values.get(2), &Values::getUndefined());
    EXPECT_FALSE(values.set(2, Value(true)));
    EXPECT_FALSE(values.set(-1, Value(true)));
    EXPECT_EQ(values.toString(), "{ 1, 2 }");

    // From { 1, 2 } to { 1, x }, then insertFirst moves everything up by one, so x is found at 2.
    EXPECT_TRUE(values.set(1, Value("x")));
    EXPECT_TRUE(values.insertFirst(Value(false)));
    EXPECT_EQ(values.toString(), "{ false, 1, x }");
    EXPECT_EQ(values.indexOf(Value("x")), 2);
    EXPECT_EQ(values.indexOf(Value("X")), -1);
    EXPECT_TRUE(values.contains(Value(int32_t { 1 })));
    EXPECT_FALSE(values.contains(Value(int64_t { 1 }))) << "another type is another value";
    EXPECT_TRUE(values.clear());
    EXPECT_EQ(values.size(), 0);
}

TEST(Values, SortGroupsByTypeAndOrdersWithinOne)
{
    Values values =
        listOf({ Value(int32_t { 3 }), Value("s"), Value(int32_t { 1 }), Value("a"), Value(int32_t { 2 }) });
    values.sort();
    // Which type comes first is left open, so the test looks at neighbours and not at fixed
    // positions: 1, 2 and 3 must be adjacent wherever their group starts.
    const int one = values.indexOf(Value(int32_t { 1 }));
    const int two = values.indexOf(Value(int32_t { 2 }));
    const int three = values.indexOf(Value(int32_t { 3 }));
    EXPECT_EQ(two, one + 1);
    EXPECT_EQ(three, two + 1);
    EXPECT_EQ(values.indexOf(Value("s")), values.indexOf(Value("a")) + 1);
    // Also covers the border between the two groups, so the order must hold across types.
    for (int i = 1; i < values.size(); ++i)
        EXPECT_LE(values.get(i - 1), values.get(i));
}

TEST(Values, SortedDifferenceAndDedupe)
{
    struct Case
    {
        std::initializer_list<int32_t> a;
        std::initializer_list<int32_t> b;
        // Both lists are given sorted. An element of b cancels one equal element of a, so { 1, 1,
        // 2 } less { 1 } keeps a 1. Elements found only in b, like the 5 in the first case, have
        // no effect.
        const char* difference;
    };
    for (const Case& c :
         { Case { { 1, 2, 3, 4 }, { 2, 4, 5 }, "{ 1, 3 }" }, Case { { 1, 2 }, {}, "{ 1, 2 }" },
           Case { {}, { 1 }, "{}" }, Case { { 5, 6 }, { 1, 2 }, "{ 5, 6 }" }, Case { { 1, 1, 2 }, { 1 }, "{ 1, 2 }" } })
        EXPECT_EQ(Values(ints(c.a), ints(c.b)).toString(), c.difference);

    Values values = ints({ 3, 1, 3, 2, 1, 3 });
    // Sorting gives 1, 1, 2, 3, 3, 3 and so brings equal elements together, which the removal
    // relies on.
    values.sort();
    values.removeAdjacentDuplicates();
    EXPECT_EQ(values.toString(), "{ 1, 2, 3 }");

    Values unsorted = ints({ 1, 1, 2, 1, 1 });
    unsorted.removeAdjacentDuplicates();
    EXPECT_EQ(unsorted.toString(), "{ 1, 2, 1 }") << "only neighbours are compared";
    Values empty;
    // There is no first element to compare with, and the list must simply stay empty.
    empty.removeAdjacentDuplicates();
    EXPECT_EQ(empty.size(), 0);
}

TEST(Values, ClonesAndCopiesAreIndependent)
{
    core::Ref<Values> values(new Values(ints({ 1 })));
    core::Ref<Values> clone(values->clone());
    clone->add(Value(true));
    EXPECT_EQ(values->toString(), "{ 1 }");
    EXPECT_EQ(clone->toString(), "{ 1, true }");
    // The Ref is the only owner. A count left over from clone() would keep the list alive for
    // good.
    EXPECT_EQ(clone->getReferenceCount(), 1);

    Values assigned;
    assigned = *clone;
    // Writes to the assigned list only, so a shared element store would show up in the clone.
    assigned.set(0, Value("x"));
    EXPECT_EQ(clone->toString(), "{ 1, true }");
    EXPECT_EQ(assigned.toString(), "{ x, true }");
}
