/*
 * Runs a tagged value cell through a table of twelve kinds, then checks the null states and
 * arithmetic of the unsigned id and the signed index. The table pairs a setter, a type test and a
 * read-back for each kind, so one loop can compare every kind with every other. The remaining cell
 * tests look at the raw payload: zero filling, reinterpreting reads, the data address and
 * swapping. Getters are used across kinds on purpose, because a read does not check the tag.
 */
#include "foundation/slyde/Id.h"
#include "foundation/slyde/Index.h"
#include "foundation/slyde/ValueCell.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using slyde::Id;
using slyde::Index;
using slyde::ValueCell;

namespace
{
// One row per tag: how to set the kind, the single test that must answer true, and the read-back.
struct CellKind
{
    const char* name;
    int32_t tag;
    std::function<void(ValueCell&)> set;
    // A member function pointer, so the loop can call one row's test on a cell that another row
    // has filled, as (cell.*other.test)().
    bool (ValueCell::*test)() const;
    std::function<bool(const ValueCell&)> readsBack;
};

const std::vector<CellKind>& cellKinds()
{
    // Static storage lets the captureless lambdas below name it, and its address stays the same
    // between setting and reading back.
    static int target = 0;
    // Tags are written as plain numbers, so renumbering the kinds fails here even if the named
    // constants change along with it. The values sit at or near the edges of their ranges:
    // 4000000000 does not fit a signed 32-bit integer, and -128 does not survive an unsigned read,
    // so a getter of the wrong width or sign shows up.
    static const std::vector<CellKind> kinds = {
        { "pointer", 1, [](ValueCell& c) { c.setPointer(&target); }, &ValueCell::isPointer,
          [](const ValueCell& c) { return c.getPointer() == &target; } },
        { "bool", 2, [](ValueCell& c) { c.setBool(true); }, &ValueCell::isBool,
          [](const ValueCell& c) { return c.getBool(); } },
        { "uint8", 3, [](ValueCell& c) { c.setUint8(255); }, &ValueCell::isUint8,
          [](const ValueCell& c) { return c.getUint8() == 255; } },
        { "uint16", 4, [](ValueCell& c) { c.setUint16(65535); }, &ValueCell::isUint16,
          [](const ValueCell& c) { return c.getUint16() == 65535; } },
        { "uint32", 5, [](ValueCell& c) { c.setUint32(4000000000u); }, &ValueCell::isUint32,
          [](const ValueCell& c) { return c.getUint32() == 4000000000u; } },
        { "uint64", 6, [](ValueCell& c) { c.setUint64(std::numeric_limits<uint64_t>::max()); }, &ValueCell::isUint64,
          [](const ValueCell& c) { return c.getUint64() == std::numeric_limits<uint64_t>::max(); } },
        { "int8", 7, [](ValueCell& c) { c.setInt8(-128); }, &ValueCell::isInt8,
          [](const ValueCell& c) { return c.getInt8() == -128; } },
        { "int16", 8, [](ValueCell& c) { c.setInt16(-32768); }, &ValueCell::isInt16,
          [](const ValueCell& c) { return c.getInt16() == -32768; } },
        { "int32", 9, [](ValueCell& c) { c.setInt32(-2000000000); }, &ValueCell::isInt32,
          [](const ValueCell& c) { return c.getInt32() == -2000000000; } },
        { "int64", 10, [](ValueCell& c) { c.setInt64(std::numeric_limits<int64_t>::min()); }, &ValueCell::isInt64,
          [](const ValueCell& c) { return c.getInt64() == std::numeric_limits<int64_t>::min(); } },
        { "float", 11, [](ValueCell& c) { c.setFloat(-1.5f); }, &ValueCell::isFloat,
          [](const ValueCell& c) { return c.getFloat() == -1.5f; } },
        { "double", 12, [](ValueCell& c) { c.setDouble(0.1); }, &ValueCell::isDouble,
          [](const ValueCell& c) { return c.getDouble() == 0.1; } },
    };
    return kinds;
}
} // namespace

TEST(ValueCell, EachKindWritesItsTagReadsBackAndAnswersOnlyItsOwnTest)
{
    for (const auto& kind : cellKinds())
    {
        SCOPED_TRACE(kind.name);
        ValueCell cell;
        kind.set(cell);
        EXPECT_EQ(cell.getTag(), kind.tag);
        EXPECT_TRUE(cell.isNotEmpty());
        EXPECT_FALSE(cell.isEmpty());
        EXPECT_TRUE(kind.readsBack(cell));
        // Twelve tests on each of twelve cells: exactly one may answer true, the one whose row has
        // the cell's own tag.
        for (const auto& other : cellKinds())
            EXPECT_EQ((cell.*other.test)(), other.tag == kind.tag) << "test of " << other.name;

        // A copy is bit for bit: same tag, same content (a pointer cell shares the pointer).
        const ValueCell copy(cell);
        EXPECT_EQ(copy.getTag(), kind.tag);
        EXPECT_TRUE(kind.readsBack(copy));

        // The copy is taken before this clear and read again after it, which shows that the two
        // cells share no payload storage.
        cell.clear();
        EXPECT_TRUE(cell.isEmpty());
        EXPECT_EQ(cell.getTag(), 0);
        EXPECT_TRUE(kind.readsBack(copy)) << "clearing the original must not touch the copy";
    }
}

TEST(ValueCell, DefaultIsEmptyAndConstructorsSetTheirTag)
{
    ValueCell empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.getDataAddress(), nullptr);

    EXPECT_EQ(ValueCell(true).getTag(), ValueCell::boolTag);
    // The braces fix the argument type. A bare 1 would be an int and would not reach the uint8
    // constructor.
    EXPECT_EQ(ValueCell(uint8_t { 1 }).getTag(), ValueCell::uint8Tag);
    EXPECT_EQ(ValueCell(int16_t { -1 }).getTag(), ValueCell::int16Tag);
    EXPECT_EQ(ValueCell(int64_t { -1 }).getTag(), ValueCell::int64Tag);
    EXPECT_EQ(ValueCell(2.5).getTag(), ValueCell::doubleTag);
    EXPECT_EQ(ValueCell(2.5).getDouble(), 2.5);
    EXPECT_EQ(ValueCell(1.0f).getTag(), ValueCell::floatTag);
}

TEST(ValueCell, BoolIsStoredAsZeroOrOne)
{
    ValueCell cell;
    cell.setBool(true);
    EXPECT_EQ(cell.getUint8(), 1);
    // Reading all eight bytes after a bool write gives 1 only if the seven bytes beside the flag
    // were zeroed too.
    EXPECT_EQ(cell.getUint64(), 1u) << "the rest of the payload is zero";
    cell.setBool(false);
    EXPECT_EQ(cell.getUint8(), 0);
    EXPECT_FALSE(cell.getBool());
    EXPECT_TRUE(cell.isBool());

    // A narrow write after a wide one leaves no stale bytes behind.
    cell.setInt64(-1);
    // The -1 before this fills the payload with 0xff bytes. A setter that wrote just its own byte
    // would leave 0xffffffffffffff07 for the wide read on a little-endian machine, not 7.
    cell.setUint8(7);
    EXPECT_EQ(cell.getUint64(), 7u);
}

TEST(ValueCell, UncheckedReadReinterpretsThePayload)
{
    ValueCell cell;
    cell.setInt32(-1);
    // An int32 of -1 has all 32 bits set, so the same bits read as 0xffffffff unsigned, and the
    // low 16 of them as 0xffff.
    EXPECT_EQ(cell.getUint32(), 0xffffffffu);
    EXPECT_EQ(cell.getUint16(), 0xffffu);
    cell.setDouble(1.0);
    // The IEEE 754 pattern of 1.0: sign 0, biased exponent 1023 (0x3ff) and an all-zero fraction.
    EXPECT_EQ(cell.getUint64(), 0x3ff0000000000000u);
}

TEST(ValueCell, DataAddressIsNullPointerOrPayload)
{
    int object = 0;
    ValueCell pointerCell;
    pointerCell.setPointer(&object);
    // For a pointer cell the data address is the stored pointer itself, not the place inside the
    // cell where that pointer is kept.
    EXPECT_EQ(pointerCell.getDataAddress(), &object);

    ValueCell intCell;
    intCell.setInt32(5);
    const auto* address = static_cast<const unsigned char*>(intCell.getDataAddress());
    const auto* cellStart = reinterpret_cast<const unsigned char*>(&intCell);
    // Must stop the test on null, since the address is dereferenced below.
    ASSERT_NE(address, nullptr);
    EXPECT_GE(address, cellStart);
    EXPECT_LT(address, cellStart + sizeof(ValueCell));
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(address), 5);

    // Clearing keeps the payload but the cell no longer has data.
    intCell.clear();
    EXPECT_EQ(intCell.getDataAddress(), nullptr);
}

TEST(ValueCell, SwapExchangesTagAndPayload)
{
    ValueCell a;
    ValueCell b;
    b.setInt32(42);
    // The unqualified call finds the free swap by argument-dependent lookup; the member swap is
    // exercised further down.
    swap(a, b);
    EXPECT_TRUE(a.isInt32());
    EXPECT_EQ(a.getInt32(), 42);
    EXPECT_TRUE(b.isEmpty());

    int object = 0;
    b.setPointer(&object);
    a.swap(b);
    EXPECT_EQ(a.getPointer(), &object);
    // The 42 has gone from b to a and back again: the member swap trades it for the pointer that b
    // was given in between.
    EXPECT_EQ(b.getInt32(), 42);
}

TEST(ValueCell, LayoutIsTagThenEightBytePayload)
{
    // Only sizes are checked: sixteen bytes hold the eight-byte payload, the tag and the padding
    // that aligns them.
    EXPECT_EQ(sizeof(ValueCell), 16u);
    EXPECT_EQ(sizeof(Id), 8u);
    EXPECT_EQ(sizeof(Index), 8u);
}

TEST(Id, NullDefaultAndHandingOut)
{
    Id id;
    EXPECT_TRUE(id.isNull());
    EXPECT_FALSE(id.isValid());
    EXPECT_EQ(id.getValue(), 0u);

    // Null is 0, so incrementing a default id first yields 1, which is already valid.
    EXPECT_EQ((++id).getValue(), 1u);
    EXPECT_TRUE(id.isValid());

    id += Id(10);
    EXPECT_EQ(id.getValue(), 11u);
    id -= Id(11);
    EXPECT_TRUE(id.isNull());
    EXPECT_EQ(Id(7), Id(7));
    EXPECT_NE(Id(7), Id(8));
}

TEST(Index, NullDefaultAndArithmetic)
{
    Index index;
    EXPECT_TRUE(index.isNull());
    EXPECT_FALSE(index.isValid());
    // Null is -1 here, not 0 as for Id, because 0 is a usable index.
    EXPECT_EQ(index.getValue(), -1);
    EXPECT_TRUE(Index(0).isValid());
    EXPECT_TRUE(Index(-2).isValid()) << "only -1 is null";

    EXPECT_EQ((++index).getValue(), 0);
    EXPECT_EQ((--index).getValue(), -1);

    EXPECT_EQ(Index(3) + Index(4), 7);
    EXPECT_EQ(Index(3) - Index(4), -1);
    EXPECT_EQ(Index(3) - 5, -2);
    Index i(10);
    i += Index(5);
    EXPECT_EQ(i.getValue(), 15);
    i -= Index(20);
    // 15 - 20 gives -5: arithmetic goes below zero without stopping at the null value.
    EXPECT_EQ(i.getValue(), -5);

    EXPECT_TRUE(Index(1) == Index(1));
    EXPECT_TRUE(Index(1) != Index(2));
    EXPECT_TRUE(Index(-1) < Index(0));
    EXPECT_TRUE(Index(2) <= Index(2));
    EXPECT_FALSE(Index(3) <= Index(2));
}

TEST(Index, ClampLimitsToMinUpToMaxExcluded)
{
    struct Row
    {
        int64_t value, min, max, expected;
    };
    // The upper limit is max - 1, so 12 and 10 in [0, 10) both give 9. It also wins over min: 3 in
    // [0, 0) gives -1, below min and equal to the null index.
    const Row rows[] = {
        { 12, 0, 10, 9 }, { -3, 0, 10, 0 }, { 5, 0, 10, 5 }, { 9, 0, 10, 9 },
        { 10, 0, 10, 9 }, { 0, 0, 10, 0 },  { -1, 0, 1, 0 }, { 3, 0, 0, -1 }, // an empty range gives max - 1
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.value << " in [" << row.min << ", " << row.max << ")");
        const Index index(row.value);
        EXPECT_EQ(index.clamped(row.min, row.max).getValue(), row.expected);
        EXPECT_EQ(index.getValue(), row.value) << "clamped leaves the index alone";

        Index changed(row.value);
        changed.clamp(row.min, row.max);
        EXPECT_EQ(changed.getValue(), row.expected);
    }
}
