#include "foundation/core/Atomic.h"
#include "foundation/core/FailureLog.h"
#include "foundation/core/Flags.h"
#include "foundation/core/Interval.h"
#include "foundation/core/OwnedPtr.h"
#include "foundation/core/RefCounted.h"
#include "foundation/core/Utf8.h"
#include "tests/ScopedFailureLog.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

namespace
{
struct Counted : core::RefCounted
{
    explicit Counted(int* deletions = nullptr) : deleted(deletions) {}
    ~Counted() override
    {
        if (deleted != nullptr)
            ++*deleted;
    }
    int* deleted;
};

struct CountingOwner : core::RefCountedOwner
{
    void referenceCountReturnedToOne(core::RefCounted* object) override
    {
        ++calls;
        last = object;
    }
    int calls = 0;
    core::RefCounted* last = nullptr;
};
} // namespace

TEST(RefCounted, RefTakesAndReleasesAndDeletesOnLast)
{
    int deletions = 0;
    auto* object = new Counted(&deletions);
    EXPECT_EQ(object->getReferenceCount(), 0);
    {
        core::Ref<Counted> a(object);
        EXPECT_EQ(object->getReferenceCount(), 1);
        {
            core::Ref<Counted> b(a);
            core::Ref<Counted> c;
            c = b;
            const auto& self = c;
            c = self; // self-assignment keeps the reference
            EXPECT_EQ(object->getReferenceCount(), 3);
        }
        EXPECT_EQ(object->getReferenceCount(), 1);
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(RefCounted, CopyAndAssignmentLeaveCountsAndOwnerAlone)
{
    CountingOwner owner;
    Counted a;
    a.setOwner(&owner);
    a.incReferenceCount();
    Counted b(a);
    EXPECT_EQ(b.getReferenceCount(), 0);
    b.incReferenceCount();
    b.incReferenceCount();
    b = a;
    EXPECT_EQ(a.getReferenceCount(), 1);
    EXPECT_EQ(b.getReferenceCount(), 2);
    // b got no owner from the copy: releasing to one tells nobody.
    EXPECT_FALSE(b.decReferenceCount());
    EXPECT_EQ(owner.calls, 0);
    EXPECT_TRUE(b.decReferenceCountNonAtomic());
    EXPECT_TRUE(a.decReferenceCount());
}

TEST(RefCounted, OwnerHearsOfReturnToOneButNotOfTheLastRelease)
{
    CountingOwner owner;
    auto* object = new Counted();
    object->setOwner(&owner);
    object->incReferenceCount();
    object->incReferenceCount();
    EXPECT_FALSE(object->decReferenceCount());
    EXPECT_EQ(owner.calls, 1);
    EXPECT_EQ(owner.last, object);
    EXPECT_TRUE(object->decReferenceCount());
    EXPECT_EQ(owner.calls, 1);
    delete object;
}

TEST(RefCounted, CountsStayExactUnderConcurrentCopies)
{
    int deletions = 0;
    core::Ref<Counted> shared(new Counted(&deletions));
    std::vector<std::thread> threads;
    tarvelion::test::ThreadJoiner joinThreads(threads);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i)
                core::Ref<Counted> copy(shared);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shared->getReferenceCount(), 1);
    shared = nullptr;
    EXPECT_EQ(deletions, 1);
}

#ifndef NDEBUG
// Debug and test builds stop at a broken count, so the fault shows where it happens.
using RefCountedDeathTest = ::testing::Test;

TEST_F(RefCountedDeathTest, DestroyingAReferencedObjectIsReportedAndStops)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            auto* object = new Counted();
            object->incReferenceCount();
            object->incReferenceCount();
            delete object;
        },
        "count == 0");
}

TEST_F(RefCountedDeathTest, ReleasingAtZeroIsReportedAndStops)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            Counted object;
            object.decReferenceCount();
        },
        "now >= 0");
}
#else
// Release builds report a broken count and go on: the referenced object is destroyed all the
// same, and a release at zero answers false, so no holder deletes the object.
TEST(RefCounted, DestroyingAReferencedObjectIsReportedAndGoesOn)
{
    int deletions = 0;
    auto* object = new Counted(&deletions);
    object->incReferenceCount();
    object->incReferenceCount();
    testing::internal::CaptureStderr();
    delete object;
    const auto report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("Broken invariant: count == 0"), std::string::npos) << report;
    EXPECT_EQ(deletions, 1);
}

TEST(RefCounted, ReleasingAtZeroIsReportedAndAnswersFalse)
{
    int deletions = 0;
    {
        Counted object(&deletions);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(object.decReferenceCount());
        const auto report = testing::internal::GetCapturedStderr();
        EXPECT_NE(report.find("Broken invariant: now >= 0"), std::string::npos) << report;
        EXPECT_EQ(object.getReferenceCount(), -1);
        object.incReferenceCount(); // balanced again, so its destruction is no second report
    }
    EXPECT_EQ(deletions, 1);
}
#endif

namespace
{
struct Shape : core::Clonable<Shape>
{
    explicit Shape(int v) : value(v) {}
    Shape* clone() const override { return new Shape(value); }
    int value;
};
} // namespace

TEST(OwnedPtr, CopyClonesMoveTransfers)
{
    core::OwnedPtr<Shape> a(new Shape(7));
    core::OwnedPtr<Shape> b(a);
    ASSERT_TRUE(b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(b->value, 7);

    core::OwnedPtr<Shape> empty;
    core::OwnedPtr<Shape> emptyCopy(empty);
    EXPECT_FALSE(emptyCopy);

    core::OwnedPtr<Shape> moved(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(moved->value, 7);
    b = moved;
    EXPECT_NE(b.get(), moved.get());
}

TEST(Flags, ClearReportsWhetherAllBitsWereSet)
{
    core::Flags f(0b0100);
    EXPECT_FALSE(f.clear(0b0110));
    EXPECT_EQ(f, 0);
    f = 0b0111;
    EXPECT_TRUE(f.clear(0b0110));
    EXPECT_EQ(f.getValue(), 0b0001u);
    EXPECT_EQ(core::Flags().countSetBits(), 0);
    EXPECT_EQ(core::Flags(-1).countSetBits(), 32);
    f.set(0b1000);
    EXPECT_TRUE(f.isAnySet(0b1100));
    EXPECT_FALSE(f.areAllSet(0b1100));
}

TEST(Atomics, CompareAndSwapAndExchangeAcrossWidths)
{
    int32_t i32 = 5;
    EXPECT_EQ(sys::atomicCompareAndSwap(&i32, 5, 5), 5); // the "is it 5" test
    EXPECT_EQ(sys::atomicCompareAndSwap(&i32, 4, 9), 5);
    EXPECT_EQ(i32, 5);
    EXPECT_EQ(sys::atomicCompareAndSwap(&i32, 5, 9), 5);
    EXPECT_EQ(i32, 9);
    EXPECT_EQ(sys::atomicIncrement(&i32), 10);
    EXPECT_EQ(sys::atomicDecrement(&i32), 9);
    EXPECT_EQ(sys::atomicExchange(&i32, 1), 9);

    int64_t i64 = int64_t(1) << 40;
    EXPECT_EQ(sys::atomicIncrement(&i64), (int64_t(1) << 40) + 1);
    EXPECT_EQ(sys::atomicCompareAndSwap(&i64, 0, 3), (int64_t(1) << 40) + 1);

    // Floating-point compare-and-swap compares bit patterns.
    double d = std::nan("");
    EXPECT_TRUE(std::isnan(sys::atomicCompareAndSwap(&d, d, 2.0)));
    EXPECT_EQ(d, 2.0);
    float f = 0.0f;
    EXPECT_EQ(sys::atomicCompareAndSwap(&f, -0.0f, 1.0f), 0.0f);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(sys::atomicExchange(&f, 2.5f), 0.0f);
    EXPECT_EQ(f, 2.5f);

    int x = 0, y = 0;
    void* p = &x;
    EXPECT_EQ(sys::atomicExchange(&p, static_cast<void*>(&y)), &x);
    EXPECT_EQ(p, &y);
}

TEST(Atomics, ScopedInstanceInstallsAndRemovesItself)
{
    const bool before = sys::isAtomicImplInstalled();
    {
        sys::ScopedAtomicImpl scope;
        EXPECT_TRUE(sys::isAtomicImplInstalled());
    }
    EXPECT_EQ(sys::isAtomicImplInstalled(), false);
    (void) before;
}

TEST(Interval, MappingRoundsAsEachTargetKindSays)
{
    const core::Interval<double> unit(0.0, 1.0);
    EXPECT_EQ(core::mapToInterval(0.5, unit, core::Interval<int32_t>(10, 5)), 12); // 2.5 -> 2, ties to even
    EXPECT_EQ(core::mapToInterval(0.7, unit, core::Interval<int32_t>(10, 5)), 13); // 0.7f * 5 is just below 3.5
    EXPECT_EQ(core::mapToInterval(0.5, unit, core::Interval<int64_t>(10, 5)), 13);
    EXPECT_FLOAT_EQ(core::mapToFloatInterval(0.25, unit, core::Interval<int32_t>(0, 8)), 2.0f);
    EXPECT_DOUBLE_EQ(core::mapToInterval(5, core::Interval<int32_t>(0, 10), core::Interval<double>(100.0, 50.0)),
                     125.0);

    EXPECT_EQ(core::Interval<int32_t>(3, 4, 10, 20, true), core::Interval<int32_t>(4, 20));
    EXPECT_EQ(core::Interval<int32_t>(3, 4, 10, 20, false), core::Interval<int32_t>(3, 10));
    EXPECT_EQ(core::Interval<float>(core::Interval<int32_t>(2, 3)).length, 3.0f);
    EXPECT_EQ(core::emptyInterval64.getEnd(), 0);
}

TEST(FailureLog, WritesFailuresMaskedToTheFileSetAndNothingElse)
{
    tarvelion::test::ScopedFailureLog log;
    EXPECT_EQ(core::getFailureLogFile(), log.file);

    core::logFailure("Saving the settings", juce::Result::ok());
    const auto returned = core::logFailure("Signing in at https://ann:pw77@host.invalid/login",
                                           juce::Result::fail("the server refused password=hunter2 and token: T0k3n"));
    EXPECT_EQ(returned.getErrorMessage(),
              "the server refused password=hunter2 and token: T0k3n"); // the caller's is untouched
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1) << log.text();
    EXPECT_TRUE(lines[0].endsWith("Signing in at https://<redacted>@host.invalid/login - the server refused "
                                  "password=<redacted> and token: <redacted>"))
        << lines[0];
    for (const char* secret : { "hunter2", "T0k3n", "pw77" })
        EXPECT_FALSE(log.text().contains(secret)) << secret;

    core::setFailureLogFile({});
    EXPECT_EQ(core::getFailureLogFile(), juce::File());
    core::logFailure("Writing a.zip", juce::Result::fail("disk full"));
    EXPECT_EQ(log.lines().size(), 1);
}

TEST(WellFormedUtf8, TakesTheStandardsFormsAndRefusesTheRest)
{
    const struct
    {
        const char* bytes;
        size_t length;
        bool wellFormed;
    } cases[] = {
        { "", 0, true },
        { "plain ascii", 11, true },
        { "\xC3\xA9t\xC3\xA9", 5, true }, // été
        { "\xE2\x82\xAC", 3, true },      // the euro sign
        { "\xF0\x9F\x8E\xB5", 4, true },  // a musical note, past the basic plane
        { "\xF4\x8F\xBF\xBF", 4, true },  // U+10FFFF, the last code point
        { "a\0b", 3, false },             // a zero byte
        { "\xC0\x80", 2, false },         // an overlong zero
        { "\xC1\xBF", 2, false },         // an overlong two-byte form
        { "\xE0\x80\xAF", 3, false },     // an overlong three-byte form of '/'
        { "\xF0\x80\x80\xAF", 4, false }, // an overlong four-byte form
        { "\xED\xA0\x80", 3, false },     // a surrogate half
        { "\xF4\x90\x80\x80", 4, false }, // past U+10FFFF
        { "\xF5\x80\x80\x80", 4, false }, // a lead byte past F4
        { "\x80", 1, false },             // a lone continuation byte
        { "\xC3", 1, false },             // cut short
        { "\xE2\x82", 2, false },         // cut short
        { "\xC3\x28", 2, false },         // a continuation byte missing
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::isWellFormedUtf8(c.bytes, c.length), c.wellFormed)
            << juce::String::toHexString(c.bytes, static_cast<int>(c.length));
}
