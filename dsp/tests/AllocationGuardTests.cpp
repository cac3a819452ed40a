/*
 * Tests the per-thread heap counter first and then relies on it to show that audio units process
 * without allocating. The first two tests make known allocations and frees and compare the counts,
 * including the failures a ScopedAudioThreadCheck reports. The parameterised test prepares a unit
 * from dsptest::unitCases(), opens a scope and feeds it blocks of changing length. The scope has
 * to open after prepare, because prepare's own allocations are not part of the claim.
 */
#include "dsp/qdp/VectorOps.h"
#include "dsp/tests/UnitCases.h"
#include "dsp/tests/UnitTestSupport.h"
#include "tests/AllocationGuard.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using AllocationGuard = dsptest::UnitTest;

TEST_F(AllocationGuard, CatchesDeliberateAllocationsOnItsOwnThreadOnly)
{
    {
        tarvelion::test::NoAllocationScope scope;
        void* raw = ::operator new(24); // a call, not an expression: cannot be elided
        ::operator delete(raw);
        // The count is a running total: the delete above does not lower it, so the next
        // expectations are 2 and 3.
        EXPECT_EQ(scope.getAllocations(), 1);
        std::vector<float> v(100, 1.0f);
        tarvelion::test::escape(v.data()); // an optimising build may drop an unused block
        EXPECT_EQ(scope.getAllocations(), 2) << v.size();
        struct alignas(64) Wide
        {
            float x[16];
        };
        auto wide = std::make_unique<Wide>(); // the aligned form of operator new
        tarvelion::test::escape(wide.get());
        EXPECT_EQ(scope.getAllocations(), 3);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(wide.get()) % 64, 0u);
    }
#if defined(TARVELION_ADDRESS_SANITIZER) || defined(TARVELION_THREAD_SANITIZER)
    EXPECT_TRUE(tarvelion::test::countsMallocToo()) << "the sanitizer's malloc hook is installed";
#endif
    // Without malloc-level counting the calls below would go unseen and the expected 3 could not
    // be reached.
    if (tarvelion::test::countsMallocToo())
    {
        tarvelion::test::NoAllocationScope scope;
        float* block = qdp::allocate<float>(64); // aligned_alloc underneath
        tarvelion::test::escape(block);
        qdp::free(block);
        void* c = std::calloc(4, 4);
        tarvelion::test::escape(c);
        std::free(c);
        void* aligned = nullptr;
        // Asserted rather than expected, since the pointer must not be used if the call fails.
        ASSERT_EQ(posix_memalign(&aligned, 64, 256), 0);
        tarvelion::test::escape(aligned);
        std::free(aligned);
        EXPECT_EQ(scope.getAllocations(), 3);
        EXPECT_EQ(scope.getFrees(), 3);
    }

    tarvelion::test::NoAllocationScope scope;
    std::thread other([] {
        auto p = std::make_unique<int>(1); // not the audio thread of this scope
        tarvelion::test::escape(p.get());
        EXPECT_EQ(*p, 1);
    });
    other.join();
    // Starting a thread allocates on this thread; the other thread's allocation is not counted.
    const int64_t started = scope.getAllocations();
    {
        // A nested scope starts from zero whatever the outer one has counted, and closing it must
        // leave the outer count unchanged.
        tarvelion::test::NoAllocationScope nested;
        EXPECT_EQ(nested.getAllocations(), 0);
    }
    EXPECT_EQ(scope.getAllocations(), started);
}

using AudioThreadCheck = tarvelion::test::ScopedAudioThreadCheck;

// The check lives and dies inside this call, so what it reports lands within
// EXPECT_NONFATAL_FAILURE.
void freeUnderCheck(void* p)
{
    AudioThreadCheck check("free only");
    ::operator delete(p);
}

void* allocateUnderCheck()
{
    AudioThreadCheck check("allocation");
    // Evaluated before the check is destroyed, so it counts; the caller frees the block later,
    // outside the check.
    return ::operator new(8);
}

TEST_F(AllocationGuard, AudioThreadCheckFailsOnAllocationOrFree)
{
    // Allocated before the check exists, which is why the message reads 0 allocations and 1 free.
    void* early = ::operator new(16);
    EXPECT_NONFATAL_FAILURE(freeUnderCheck(early), "0 heap allocation(s) and 1 free(s)");
    void* late = nullptr;
    EXPECT_NONFATAL_FAILURE(late = allocateUnderCheck(), "1 heap allocation(s)");
    ::operator delete(late);
    {
        AudioThreadCheck quiet;
        float local[16] {};
        local[3] = 1.0f;
        EXPECT_EQ(quiet.getAllocations() + quiet.getFrees(), 0) << local[3];
    }
}

class ProcessWithoutAllocation : public dsptest::UnitTest, public ::testing::WithParamInterface<size_t>
{
};

// After prepare, the process path (and the tweaks the effect sends meanwhile) allocates nothing:
// full blocks, shorter blocks, and a second prepare at another rate.
TEST_P(ProcessWithoutAllocation, AfterPrepare)
{
    const dsptest::UnitCase& unitCase = dsptest::unitCases()[GetParam()];
    auto unit = unitCase.make();
    const auto input = dsptest::programme(2, 64 * 256, 48000.0);
    juce::AudioBuffer<float> block;
    block.setSize(2, 256); // sized as setSize sizes it, so shrinking and growing back stays in place
    // Holds a pointer to block, so each resize in the loop reaches process without rebuilding the
    // context.
    audio::ProcessContext context { &block };

    for (double rate : { 44100.0, 48000.0 })
    {
        unit->prepare({ rate, 256 });
        tarvelion::test::NoAllocationScope scope;
        for (int b = 0; b < 64; ++b)
        {
            // Blocks 4, 9 and so on up to 59 are short, so every short block is followed by a
            // return to 256 samples.
            const int n = b % 5 == 4 ? 100 : 256;
            // The last argument avoids reallocating, so the buffer's own resizing does not add to
            // the count.
            block.setSize(2, n, false, false, true);
            for (int c = 0; c < 2; ++c)
                std::copy_n(input[static_cast<size_t>(c)].data() + b * 256, n, block.getWritePointer(c));
            unitCase.beforeBlock(*unit, b);
            unit->process(context);
        }
        EXPECT_EQ(scope.getAllocations(), 0) << unitCase.name << " at " << rate << " Hz";
    }
    unit->release();
}

INSTANTIATE_TEST_SUITE_P(AllUnits, ProcessWithoutAllocation, ::testing::Range<size_t>(0, dsptest::unitCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return dsptest::unitCases()[info.param].name;
                         });
} // namespace
