/*
 * Checks the vector operations on the plain backend against small inputs with results worked out
 * by hand. The operations go through a function table that qdp::initialise fills and that outlives
 * the library singleton, so the first tests cover that life cycle and the rest the arithmetic.
 * Most operations take the destination first and the element count last. The cases concentrate on
 * the places where implementations tend to differ: overlap, count zero, saturation, rounding, sign
 * handling and leftover elements after a blocked loop.
 */
#include "dsp/qdp/VectorOps.h"

#include "dsp/qdp/Library.h"
#include "dsp/tests/DspTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
class VectorOpsTest : public ::testing::Test
{
protected:
    // Selected again before each fixture test, so that none depends on the backend or the library
    // state its predecessor left.
    void SetUp() override { dsptest::useGenericBackend(); }
};

TEST_F(VectorOpsTest, LibrarySelectsThePlainBackendAndRefusesUnknownOnes)
{
    qdp::Library* library = qdp::Library::getInstance();
    EXPECT_EQ(library->getBackend(), qdp::Library::genericBackend);
    // A refused selection has to leave the current backend in place, which the last check of this
    // group confirms.
    EXPECT_FALSE(library->selectBackend(qdp::Library::ippBackend)); // no IPP is linked
    EXPECT_FALSE(library->selectBackend(7));
    EXPECT_EQ(library->getBackend(), qdp::Library::genericBackend);

    // Shut-down releases the singleton (creating it first when there is none); the table stays.
    qdp::shutdown();
    EXPECT_FALSE(qdp::Library::hasInstance());
    qdp::shutdown();
    EXPECT_FALSE(qdp::Library::hasInstance());
    float v[2] = { 1.0f, 2.0f };
    EXPECT_FLOAT_EQ(qdp::sum<float>(v, 2), 3.0f);
    qdp::initialise();
    EXPECT_EQ(qdp::Library::getInstance()->getBackend(), qdp::Library::genericBackend);
}

// A plain TEST, since this one needs no backend selected. EXPECT_DEATH runs its statement in a
// child process, so the overwritten table never reaches the other tests, and googletest runs
// suites named DeathTest ahead of the rest.
TEST(VectorOpsDeathTest, ACallBeforeInitialiseFailsLoudlyInsteadOfCallingThroughANullEntry)
{
    // The child process puts the table back as it is before qdp::initialise.
    float samples[4] = {};
    const auto callFirst = [&] {
        qdp::detail::table = qdp::detail::notInitialisedTable();
        qdp::zero<float>(samples, 4);
    };
    // A second entry that returns a value: it too must stop the program rather than hand back a
    // made-up sum.
    const auto callReduction = [&] {
        qdp::detail::table = qdp::detail::notInitialisedTable();
        (void) qdp::sum<float>(samples, 4);
    };
    EXPECT_DEATH(callFirst(), "called before qdp::initialise");
    EXPECT_DEATH(callReduction(), "called before qdp::initialise");
}

TEST_F(VectorOpsTest, AllocationChecksTheByteCountAndFailsClosed)
{
    EXPECT_EQ(qdp::allocate<float>(0), nullptr);
    EXPECT_EQ(qdp::allocate(0), nullptr);
    // count x 4 wraps to 4 bytes in 64 bits: must not hand out a 4-byte block.
    EXPECT_EQ(qdp::allocate<float>((uint64_t(1) << 62) + 1), nullptr);
    EXPECT_EQ(qdp::allocate<double>(std::numeric_limits<uint64_t>::max()), nullptr);
    // The largest byte count leaves no room for anything added on top, such as alignment padding,
    // without wrapping to a small number.
    EXPECT_EQ(qdp::allocate(std::numeric_limits<uint64_t>::max()), nullptr);

    // 1001 floats are 4004 bytes, not a multiple of 32, so the start must be aligned even for an
    // uneven size. Writing up to index 1000 shows that the whole length is usable.
    float* block = qdp::allocate<float>(1001);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
    qdp::set<float>(block, 0.25f, 1001);
    EXPECT_FLOAT_EQ(block[1000], 0.25f);
    qdp::free(block);
    qdp::free(nullptr);
}

TEST_F(VectorOpsTest, MemoryOperationsHandleOverlapAndCountZero)
{
    std::array<int16_t, 6> a { 1, 2, 3, 4, 5, 6 };
    // The destination starts one element after the source, so a simple ascending loop would read
    // what it had just written and fill the array with 1.
    qdp::copy<int16_t>(a.data() + 1, a.data(), 5); // overlapping forward copy
    EXPECT_EQ(a, (std::array<int16_t, 6> { 1, 1, 2, 3, 4, 5 }));
    qdp::move<int16_t>(a.data(), a.data() + 2, 4);
    EXPECT_EQ(a, (std::array<int16_t, 6> { 2, 3, 4, 5, 4, 5 }));

    std::array<uint64_t, 3> b { 7, 7, 7 };
    // With count zero the null source must not be read.
    qdp::copy<uint64_t>(b.data(), nullptr, 0);
    qdp::zero<uint64_t>(b.data(), 0);
    qdp::set<uint64_t>(b.data(), 9, 0);
    EXPECT_EQ(b, (std::array<uint64_t, 3> { 7, 7, 7 }));
    // The count is in elements, not bytes: 2 clears sixteen bytes and leaves the third value.
    qdp::zero<uint64_t>(b.data(), 2);
    EXPECT_EQ(b, (std::array<uint64_t, 3> { 0, 0, 7 }));
}

TEST_F(VectorOpsTest, ReductionsCompareUnsignedTypesAsUnsigned)
{
    // Read as signed, 40000 would be -25536 and would come out as the minimum. In the same way
    // 3000000000 would turn negative in the 32-bit case.
    const uint16_t u16[] = { 1, 40000 };
    EXPECT_EQ(qdp::minimum<uint16_t>(u16, 2), 1);
    EXPECT_EQ(qdp::maximum<uint16_t>(u16, 2), 40000);
    const uint32_t u32[] = { 3000000000u, 5u, 7u };
    uint32_t lo = 0, hi = 0;
    qdp::minMax<uint32_t>(u32, 3, lo, hi);
    EXPECT_EQ(lo, 5u);
    EXPECT_EQ(hi, 3000000000u);

    // Long enough for the blocked loops, with the extremes in the tail.
    std::vector<float> f(37);
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = static_cast<float>(i % 7) - 3.0f;
    f[36] = -9.0f;
    f[35] = 11.0f;
    EXPECT_EQ(qdp::minimum<float>(f.data(), f.size()), -9.0f);
    EXPECT_EQ(qdp::maximum<float>(f.data(), f.size()), 11.0f);
    const int16_t s16[] = { -5, 3, -32768, 32767 };
    int16_t smin = 0, smax = 0;
    qdp::minMax<int16_t>(s16, 4, smin, smax);
    EXPECT_EQ(smin, -32768);
    EXPECT_EQ(smax, 32767);
}

TEST_F(VectorOpsTest, SumsAndMeans)
{
    // The mean of nothing is defined as 0; dividing by the count would give 0 / 0, which is NaN.
    EXPECT_EQ(qdp::sum<float>(nullptr, 0), 0.0f);
    EXPECT_EQ(qdp::mean<float>(nullptr, 0), 0.0f);
    EXPECT_EQ(qdp::meanFast<double>(nullptr, 0), 0.0);
    // 1003 leaves three elements over after groups of four. The sum of 0 to 1002 is 502503, and
    // each partial sum is an exact double, so the fast variants must agree whatever order they add
    // in.
    std::vector<double> d(1003);
    for (size_t i = 0; i < d.size(); ++i)
        d[i] = static_cast<double>(i);
    const double expected = 1002.0 * 1003.0 / 2.0;
    EXPECT_DOUBLE_EQ(qdp::sum<double>(d.data(), d.size()), expected);
    EXPECT_DOUBLE_EQ(qdp::sumFast<double>(d.data(), d.size()), expected);
    EXPECT_DOUBLE_EQ(qdp::mean<double>(d.data(), d.size()), 501.0);
    EXPECT_DOUBLE_EQ(qdp::meanFast<double>(d.data(), d.size()), 501.0);
    std::vector<float> f(1003, 0.5f);
    EXPECT_FLOAT_EQ(qdp::sumFast<float>(f.data(), f.size()), 501.5f);
    EXPECT_FLOAT_EQ(qdp::mean<float>(f.data(), f.size()), 0.5f);
}

TEST_F(VectorOpsTest, ElementWiseOperationsAlsoRunInPlace)
{
    const std::vector<float> src { -2.0f, -0.5f, 0.0f, 1.5f, 4.0f };
    std::vector<float> dst(5), in;
    qdp::abs<float>(dst.data(), src.data(), 5);
    EXPECT_EQ(dst, (std::vector<float> { 2.0f, 0.5f, 0.0f, 1.5f, 4.0f }));
    qdp::negativePart<float>(dst.data(), src.data(), 5);
    EXPECT_EQ(dst, (std::vector<float> { -2.0f, -0.5f, 0.0f, 0.0f, 0.0f }));
    in = src;
    qdp::positivePart<float>(in.data(), in.data(), 5);
    EXPECT_EQ(in, (std::vector<float> { 0.0f, 0.0f, 0.0f, 1.5f, 4.0f }));
    // Works on the result of positivePart, which has already replaced -2 and -0.5 with 0; their
    // roots would be NaN.
    qdp::squareRoot<float>(in.data(), in.data(), 5);
    EXPECT_FLOAT_EQ(in[4], 2.0f);
    qdp::square<float>(dst.data(), src.data(), 5);
    EXPECT_FLOAT_EQ(dst[0], 4.0f);

    in = src;
    // From here on the destination is also an input, so an element must be read before its place
    // is written. For the last value that gives 4 x 4 = 16 here, and 4 + 4 x 4 = 20 in addProduct.
    qdp::multiply<float>(in.data(), in.data(), src.data(), 5); // dst == a
    EXPECT_FLOAT_EQ(in[4], 16.0f);
    in = src;
    qdp::multiply<float>(in.data(), src.data(), in.data(), 5); // dst == b
    EXPECT_FLOAT_EQ(in[0], 4.0f);
    in = src;
    qdp::add<float>(in.data(), in.data(), in.data(), 5); // all three the same
    EXPECT_FLOAT_EQ(in[3], 3.0f);
    in = src;
    qdp::addProduct<float>(in.data(), in.data(), src.data(), 5); // d += d x s
    EXPECT_FLOAT_EQ(in[4], 20.0f);
    in = src;
    qdp::addProductConstant<float>(in.data(), src.data(), 2.0f, 5);
    EXPECT_FLOAT_EQ(in[3], 4.5f);
    // Continues from the previous result without resetting in: 4.5 x 0.5 = 2.25, and adding 1
    // gives 3.25.
    qdp::multiplyConstant<float>(in.data(), 0.5f, 5);
    qdp::addConstant<float>(in.data(), 1.0f, 5);
    EXPECT_FLOAT_EQ(in[3], 3.25f);

    std::vector<double> da { 1.0, 2.0 }, db { 0.5, 0.25 }, dd(2);
    qdp::add<double>(dd.data(), da.data(), db.data(), 2);
    qdp::addInPlace<double>(dd.data(), da.data(), 2);
    EXPECT_DOUBLE_EQ(dd[1], 4.25);
}

TEST_F(VectorOpsTest, Int16AdditionsSaturateInsteadOfWrapping)
{
    struct Case
    {
        int16_t a, b, sum;
    };
    // 30000 + 10000 = 40000 has to stop at 32767, where wrapping would give -25536. The third row
    // stays in range and must not be altered.
    const Case cases[] = {
        { 30000, 10000, 32767 }, { -30000, -10000, -32768 }, { 100, -300, -200 }, { 32767, 1, 32767 }
    };
    for (const Case& c : cases)
    {
        int16_t dst = c.a;
        qdp::addInPlace<int16_t>(&dst, &c.b, 1);
        EXPECT_EQ(dst, c.sum) << c.a << " + " << c.b;
        int16_t out = 0;
        qdp::add<int16_t>(&out, &c.a, &c.b, 1);
        EXPECT_EQ(out, c.sum) << c.a << " + " << c.b;
    }
    // Both operands are the same array, and 40 elements take the addition through a longer run
    // than the single values above.
    std::vector<int16_t> v(40, 20000);
    qdp::addInPlace<int16_t>(v.data(), v.data(), v.size());
    EXPECT_EQ(v[39], 32767);
}

TEST_F(VectorOpsTest, ReversalAndByteSwaps)
{
    std::array<int32_t, 5> r { 1, 2, 3, 4, 5 };
    // Read as floats, the integers 1 to 5 are denormal numbers, so the swap has to carry the bits
    // over unchanged.
    qdp::reverse(r.data(), r.size()); // any 32-bit element through the float entry
    EXPECT_EQ(r, (std::array<int32_t, 5> { 5, 4, 3, 2, 1 }));
    std::array<double, 4> rd { 1, 2, 3, 4 };
    qdp::reverse(rd.data(), rd.size());
    EXPECT_EQ(rd, (std::array<double, 4> { 4, 3, 2, 1 }));

    std::array<uint8_t, 6> b24 { 0x01, 0x02, 0x03, 0xaa, 0xbb, 0xcc };
    // The count is in samples of three bytes, so 2 covers all six; the samples keep their order
    // and only the bytes within them turn round.
    qdp::swapBytes24(b24.data(), 2);
    EXPECT_EQ(b24, (std::array<uint8_t, 6> { 0x03, 0x02, 0x01, 0xcc, 0xbb, 0xaa }));
    uint16_t s16 = 0x1234;
    qdp::swapBytes16(&s16, 1);
    EXPECT_EQ(s16, 0x3412);
    uint32_t s32 = 0x12345678u;
    qdp::swapBytes32(&s32, 1);
    EXPECT_EQ(s32, 0x78563412u);
    uint64_t s64 = 0x0102030405060708ull;
    qdp::swapBytes64(&s64, 1);
    EXPECT_EQ(s64, 0x0807060504030201ull);
}

TEST_F(VectorOpsTest, ShiftsByWidthSignAndZero)
{
    struct Case
    {
        int16_t in;
        int shift;
        int16_t left, right;
    };
    // A shift by the width or more is defined here, unlike in plain C++: left gives 0, and right
    // gives the sign, so -4 becomes -1 and 5 becomes 0. Zero and negative shifts change nothing.
    // In the last row the bit moves into the sign position.
    const Case cases[] = {
        { -4, 1, -8, -2 },
        { -4, 16, 0, -1 },
        { -4, 40, 0, -1 },
        { 5, 16, 0, 0 },
        { -4, 0, -4, -4 },
        { -4, -3, -4, -4 },
        { 0x4001, 1, static_cast<int16_t>(0x8002), 0x2000 },
    };
    for (const Case& c : cases)
    {
        int16_t l = c.in, r = c.in;
        qdp::shiftLeft<int16_t>(&l, c.shift, 1);
        qdp::shiftRight<int16_t>(&r, c.shift, 1);
        EXPECT_EQ(l, c.left) << c.in << " << " << c.shift;
        EXPECT_EQ(r, c.right) << c.in << " >> " << c.shift;
    }
    // Unsigned types shift in zeros: 0x8001 >> 15 is 1, where copying the sign bit would give
    // 0xffff.
    uint16_t u = 0x8001;
    qdp::shiftRight<uint16_t>(&u, 15, 1);
    EXPECT_EQ(u, 1); // logical
    u = 0x8001;
    qdp::shiftRight<uint16_t>(&u, 16, 1);
    EXPECT_EQ(u, 0);
    uint8_t b = 0x81;
    qdp::shiftLeft<uint8_t>(&b, 1, 1);
    EXPECT_EQ(b, 0x02);
    int32_t i = std::numeric_limits<int32_t>::min();
    qdp::shiftRight<int32_t>(&i, 31, 1);
    EXPECT_EQ(i, -1);
    i = -1;
    qdp::shiftLeft<int32_t>(&i, 31, 1);
    EXPECT_EQ(i, std::numeric_limits<int32_t>::min());
}

TEST_F(VectorOpsTest, FloatToIntegerConversionsTruncateAndSaturate)
{
    struct Case
    {
        float x;
        int16_t i16;
        int32_t i32;
    };
    // The 16-bit scale is 32767, so 0.5 gives 16383.5, cut to 16383, and -1 gives -32767; only
    // values beyond -1 reach -32768. The 32-bit scale is 2^31, so 1.0 is already one too large and
    // saturates. -0.00002 gives -42949.67, cut towards zero.
    const Case cases[] = {
        { 1.0f, 32767, 2147483647 },
        { -1.0f, -32767, std::numeric_limits<int32_t>::min() },
        { 0.5f, 16383, 1073741824 },
        { 2.0f, 32767, 2147483647 },
        { -2.0f, -32768, std::numeric_limits<int32_t>::min() },
        { 0.0f, 0, 0 },
        { -0.00002f, 0, -42949 },
        { 1e30f, 32767, 2147483647 },
    };
    for (const Case& c : cases)
    {
        // Starts at 99, a result no row expects, so that a conversion which wrote nothing would
        // show up in the rows expecting 0.
        int16_t s = 99;
        int32_t l = 99;
        qdp::convertFloatToInt16(&s, &c.x, 1);
        qdp::convertFloatToInt32(&l, &c.x, 1);
        EXPECT_EQ(s, c.i16) << c.x;
        EXPECT_EQ(l, c.i32) << c.x;
    }
}

TEST_F(VectorOpsTest, IntegerToFloatConversions)
{
    // This direction divides by 32768, so -32768 gives exactly -1 and 32767 stays just below 1. A
    // round trip through convertFloatToInt16, which multiplies by 32767, is therefore not exact.
    const int16_t s[] = { -32768, 16384, 32767 };
    float f[3];
    qdp::convertInt16ToFloat(f, s, 3);
    EXPECT_EQ(f[0], -1.0f);
    EXPECT_EQ(f[1], 0.5f);
    EXPECT_FLOAT_EQ(f[2], 32767.0f / 32768.0f);
    const int32_t l[] = { std::numeric_limits<int32_t>::min(), 1 << 30 };
    qdp::convertInt32ToFloat(f, l, 2);
    EXPECT_EQ(f[0], -1.0f);
    EXPECT_EQ(f[1], 0.5f);
    // Unsigned bytes are centred on 128: 0 becomes -1, 128 becomes 0 and 255 becomes 127/128.
    const uint8_t u[] = { 0, 128, 255 };
    qdp::convertUint8ToFloat(f, u, 3);
    EXPECT_EQ(f[0], -1.0f);
    EXPECT_EQ(f[1], 0.0f);
    EXPECT_FLOAT_EQ(f[2], 127.0f / 128.0f);
}

TEST_F(VectorOpsTest, FloatDoubleConversionsSaturateToTheFloatRange)
{
    // 1e39 is above the largest float, about 3.4e38, and is held at that limit; infinity is
    // treated the same way.
    const double d[] = { 1e39, -1e39, 0.1, std::numeric_limits<double>::infinity() };
    float f[4];
    qdp::convertDoubleToFloat(f, d, 4);
    EXPECT_EQ(f[0], FLT_MAX);
    EXPECT_EQ(f[1], -FLT_MAX);
    EXPECT_EQ(f[2], 0.1f);
    EXPECT_EQ(f[3], FLT_MAX);
    double back[3];
    qdp::convertFloatToDouble(back, f, 3);
    EXPECT_EQ(back[2], static_cast<double>(0.1f));
}

TEST_F(VectorOpsTest, TwentyFourBitConversions)
{
    struct Case
    {
        float x;
        std::array<uint8_t, 3> bytes;
    };
    const float lsb = 1.0f / 8388608.0f;
    // Bytes are stored lowest first: 0.5 x 8388608 = 4194304 = 0x400000, stored as 00 00 40. 1.0
    // would need 0x800000, which is the most negative 24-bit value, so it is held at 0x7fffff.
    const Case toBytes[] = {
        { 0.5f, { 0x00, 0x00, 0x40 } },        { 1.0f, { 0xff, 0xff, 0x7f } },       // saturated
        { -1.0f, { 0x00, 0x00, 0x80 } },       { 0.5f * lsb, { 0x01, 0x00, 0x00 } }, // half away from zero
        { -0.5f * lsb, { 0xff, 0xff, 0xff } }, { 0.49f * lsb, { 0x00, 0x00, 0x00 } }, { -3.0f, { 0x00, 0x00, 0x80 } },
    };
    for (const Case& c : toBytes)
    {
        std::array<uint8_t, 3> out {};
        qdp::convertFloatTo24Bit(out.data(), &c.x, 1);
        EXPECT_EQ(out, c.bytes) << c.x;
    }

    // Each group of three bytes is sign-extended from its top bit: ff ff ff is -1, and 00 00 80 is
    // -8388608.
    const uint8_t packed[] = { 0xff, 0xff, 0xff, 0x00, 0x00, 0x80, 0x01, 0x00, 0x40 };
    int32_t ints[3];
    qdp::convert24BitToInt32(ints, packed, 3);
    EXPECT_EQ(ints[0], -1);
    EXPECT_EQ(ints[1], -8388608);
    EXPECT_EQ(ints[2], 0x400001);
    float floats[3];
    qdp::convert24BitToFloat(floats, packed, 3);
    EXPECT_EQ(floats[0], -lsb);
    EXPECT_EQ(floats[1], -1.0f);

    // The conversion multiplies by 128: 65535 gives 8388480, which fits, whereas -70000 gives
    // -8960000 and is held at the lower limit. The bytes are read back with convert24BitToInt32,
    // so this check relies on the one above.
    const int32_t wide[] = { 65535, 65536, -1, -70000 };
    uint8_t narrow[12];
    qdp::convertInt32To24Bit(narrow, wide, 4);
    int32_t check[4];
    qdp::convert24BitToInt32(check, narrow, 4);
    EXPECT_EQ(check[0], 65535 * 128);
    EXPECT_EQ(check[1], 8388607); // 65536 x 128 saturates
    EXPECT_EQ(check[2], -128);
    EXPECT_EQ(check[3], -8388608);
}

TEST_F(VectorOpsTest, Int32ToInt16RoundsToNearestEven)
{
    struct Case
    {
        int32_t x;
        int16_t y;
    };
    // The upper 16 bits are kept and the lower 16 are the fraction. 0x8000 is 0.5 and goes to 0,
    // 0x18000 is 1.5 and goes to 2, and 0x28000 is 2.5 and also goes to 2; one unit either side of
    // 1.5 breaks the tie. 0x7fffffff would round up to 32768 and is held at 32767.
    const Case cases[] = {
        { 0x00008000, 0 }, { 0x00018000, 2 },     { 0x00028000, 2 },
        { 0x00018001, 2 }, { 0x00017fff, 1 },     { -0x8000, 0 },
        { -0x18000, -2 },  { 0x7fffffff, 32767 }, { std::numeric_limits<int32_t>::min(), -32768 },
    };
    for (const Case& c : cases)
    {
        int16_t out = 99;
        qdp::convertInt32ToInt16(&out, &c.x, 1);
        EXPECT_EQ(out, c.y) << c.x;
    }
}

TEST_F(VectorOpsTest, PreventDenormalsAddsAnAlternatingOffset)
{
    constexpr float o = 1e-20f;
    std::array<float, 4> mono {};
    qdp::preventDenormals(mono.data(), 1, 4);
    EXPECT_EQ(mono, (std::array<float, 4> { o, -o, o, -o }));
    std::array<float, 8> stereo {};
    // The sign changes from frame to frame, not from value to value: both channels of a frame get
    // the same offset.
    qdp::preventDenormals(stereo.data(), 2, 4);
    EXPECT_EQ(stereo, (std::array<float, 8> { o, o, -o, -o, o, o, -o, -o }));
    // 1e-20 is far below the precision of a float near 0.25 or 0.5, so audible samples come
    // through bit for bit the same.
    std::array<float, 2> loud { 0.5f, -0.25f };
    qdp::preventDenormals(loud.data(), 1, 2);
    EXPECT_EQ(loud, (std::array<float, 2> { 0.5f, -0.25f }));
    // Denormal tails become normal numbers.
    std::array<float, 2> tiny { 1e-40f, -1e-40f };
    qdp::preventDenormals(tiny.data(), 1, 2);
    EXPECT_EQ(std::fpclassify(tiny[0]), FP_NORMAL);
    EXPECT_EQ(std::fpclassify(tiny[1]), FP_NORMAL);
}

TEST_F(VectorOpsTest, FloatInterleaving)
{
    const float l[] = { 1, 2, 3 }, r[] = { 4, 5, 6 }, c[] = { 7, 8, 9 };
    const float* three[] = { l, r, c };
    float inter[9];
    // The arguments after the list are channels, then frames. The order written is 1 4 7 2 5 8 3 6
    // 9, so index 3 is the first channel's second sample.
    qdp::interleave<float>(inter, three, 3, 3);
    EXPECT_EQ(inter[3], 2.0f);
    EXPECT_EQ(inter[8], 9.0f);
    float a[3], b[3], d[3];
    float* outs[] = { a, b, d };
    qdp::deinterleave<float>(outs, inter, 3, 3);
    EXPECT_EQ(b[2], 6.0f);
    // Asks for two of the three listed channels, which packs the frames as 1 4 2 5 3 6.
    qdp::interleave<float>(inter, three, 2, 3);
    EXPECT_EQ(inter[1], 4.0f);
    EXPECT_EQ(inter[5], 6.0f);
}

TEST_F(VectorOpsTest, Int16ToFloatChannelOperations)
{
    const int16_t ch0[] = { -32768, 32767 }, ch1[] = { 16384, 0 };
    // The list ends with a null pointer. The deinterleaving calls below aren't told how many
    // destinations there are, so that null is what marks the end.
    const int16_t* list[] = { ch0, ch1, nullptr };
    float inter[4];
    qdp::interleaveInt16ToFloat(inter, list, 2, 2);
    EXPECT_EQ(inter[0], -1.0f);
    EXPECT_EQ(inter[1], 0.5f);

    // Mono source to three destinations.
    const int16_t mono[] = { 32767, -32768 };
    float x[2] = {}, y[2] = {}, z[2] = {};
    float* three[] = { x, y, z, nullptr };
    qdp::deinterleaveInt16ToFloat(three, mono, 1, 2);
    for (float* d : { x, y, z })
    {
        EXPECT_EQ(d[0], 1.0f); // positive samples scale by 1/32767
        EXPECT_EQ(d[1], -1.0f);
    }

    // Stereo source to one destination: the average.
    const int16_t stereo[] = { 32767, 32767, -32768, 0 };
    float one[2] = {};
    float* single[] = { one, nullptr };
    qdp::deinterleaveInt16ToFloat(single, stereo, 2, 2);
    EXPECT_EQ(one[0], 1.0f);
    EXPECT_EQ(one[1], -0.5f);

    // Three channels into four destinations: the last channel repeats.
    const int16_t src3[] = { 1, 2, -3, 4, 5, -6 };
    float d0[2], d1[2], d2[2], d3[2];
    float* four[] = { d0, d1, d2, d3, nullptr };
    qdp::deinterleaveInt16ToFloat(four, src3, 3, 2);
    EXPECT_EQ(d1[1], 5.0f / 32767.0f);
    EXPECT_EQ(d3[0], -3.0f / 32768.0f);
    EXPECT_EQ(d3[1], -6.0f / 32768.0f);

    // Fewer destinations than a multichannel source: left as they were.
    float k0[2] = { 9, 9 }, k1[2] = { 9, 9 };
    float* two[] = { k0, k1, nullptr };
    qdp::deinterleaveInt16ToFloat(two, src3, 3, 2);
    EXPECT_EQ(k0[0], 9.0f);
    EXPECT_EQ(k1[1], 9.0f);
}

TEST_F(VectorOpsTest, FloatToInt16ChannelOperations)
{
    const float l[] = { 1.0f, -1.0f, 0.5f }, r[] = { -2.0f, 0.25f, 0.0f }, c[] = { 0.1f, 0.2f, 0.3f };
    const float* list[] = { l, r, c, nullptr };
    int16_t out[9];
    // Positive values scale by 32767 and are truncated: 0.5 gives 16383.5 and is stored as 16383.
    // -2 is held at -32768.
    qdp::interleaveFloatToInt16(out, list, 3, 3);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
    EXPECT_EQ(out[3], -32768); // negative samples scale by 32768
    EXPECT_EQ(out[6], 16383);
    EXPECT_EQ(out[8], 9830); // 0.3 x 32767 truncated
    int16_t mono[3];
    // Asked for one channel, it takes the first in the list and doesn't mix the three: the last
    // value is 0.5 from l.
    qdp::interleaveFloatToInt16(mono, list, 1, 3);
    EXPECT_EQ(mono[2], 16383);
    const float* shortList[] = { l, nullptr };
    int16_t untouched[2] = { 5, 5 };
    // Two channels are requested but the list ends after one, so nothing is written.
    qdp::interleaveFloatToInt16(untouched, shortList, 2, 1);
    EXPECT_EQ(untouched[0], 5);

    // Round to nearest with ties to even, x 32768, saturated.
    const float src[] = { 0.5f / 32768, 1.5f / 32768, 1.0f, -1.0f, 2.5f / 32768, -0.75f / 32768 };
    int16_t a[3], b[3];
    int16_t* dst[] = { a, b, nullptr };
    // Deinterleaving rounds where interleaving truncates. The frames are (0.5, 1.5), (full, -full)
    // and (2.5, -0.75) in steps of 1/32768, so a gets 0, 32767 and 2 while b gets 2, -32768 and
    // -1.
    qdp::deinterleaveFloatToInt16(dst, src, 2, 3);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(a[1], 32767);
    EXPECT_EQ(b[1], -32768);
    EXPECT_EQ(a[2], 2);
    EXPECT_EQ(b[2], -1);
    int16_t m[3];
    int16_t* monoDst[] = { m, nullptr };
    qdp::deinterleaveFloatToInt16(monoDst, src, 2, 3);
    EXPECT_EQ(m[0], 1); // (0.5 + 1.5) / 2 = 1
}
} // namespace

// The tests of this binary make the library singleton; it is released after the last one.
[[maybe_unused]] static const bool libraryReleased = dsptest::releaseLibraryAfterTheRun();
