// The test main's handling of JUCE's own reports (tests/TestMain.cpp): a failed jassert fails the
// test that raised it, a leak found at exit fails the process, and other log lines pass through
// without allocating, so they may come from a guarded audio thread.
#include "tests/AllocationGuard.h"

#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <thread>

namespace
{
TEST(JuceReports, AFailedAssertionFailsTheRunningTestAtItsPlace)
{
#if !(JUCE_DEBUG || JUCE_LOG_ASSERTIONS)
    GTEST_SKIP() << "jassert is compiled out in this build (NDEBUG, without JUCE_LOG_ASSERTIONS)";
#endif
    EXPECT_NONFATAL_FAILURE(jassertfalse, "JUCE Assertion failure in JuceReportTests.cpp:");
    // From another thread as well: the failure still belongs to the running test.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(std::thread([] { jassertfalse; }).join(), "JUCE Assertion failure");
}

TEST(JuceReports, OtherLinesPassWithoutAllocating)
{
    const juce::String line("an ordinary log line (expected in this test's output)");
    tarvelion::test::ScopedAudioThreadCheck check("logging an ordinary line");
    juce::Logger::writeToLog(line);
}

// Not freed, but still referenced: the leak detector counts it at exit, LeakSanitizer does not.
struct Kept
{
    JUCE_LEAK_DETECTOR(Kept)
};

TEST(JuceReports, ALeakFoundAtExitFailsTheProcess)
{
#if !JUCE_CHECK_MEMORY_LEAKS
    GTEST_SKIP() << "the leak detector is compiled out in this build (NDEBUG)";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static Kept* kept = new Kept();
            (void) kept;
            std::exit(0);
        },
        ::testing::ExitedWithCode(1),
        ::testing::AllOf(::testing::HasSubstr("*** Leaked objects detected: 1 instance(s) of class Kept"),
                         ::testing::HasSubstr("FAILED: JUCE reported an assertion failure or leaked objects")));
}
} // namespace
