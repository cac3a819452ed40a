// The one main of every test binary.
#include "tests/Sanitizers.h"
#include "tests/SlowWait.h"
#include "tests/TestEnvironment.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

// JUCE's own reports (a failed jassert, the leak detector) fail the run. The test build compiles
// juce_core with JUCE_LOG_ASSERTIONS, so a failed jassert reaches the current juce::Logger as
// "JUCE Assertion failure in <file>:<line>". The leak detector writes its "*** Leaked objects
// detected" line straight to stderr and then fails a jassert, which arrives here as well.
//
// A report while a test runs fails that test. A report outside any test (between the test suites,
// or after the run, such as the leak detector at static destruction) fails the process's exit
// status. So does a report made while a test ends the process itself (exit() inside a death test),
// whose failures are lost with it.

extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace
{
// Kept here rather than asked of GoogleTest, whose objects may be gone during static destruction.
std::atomic<bool> testRunning { false };
std::atomic<bool> reportedInTests { false };
std::atomic<bool> reportedOutsideTests { false };

// The running test's name, for a run stopped from outside (tests/launch-test's time-out sends SIGTERM):
// the handler writes it with write(), as gtest's buffered output is lost with the process.
char runningTestLine[512] = "";

void nameTheRunningTestAndEnd(int signalNumber)
{
    if (runningTestLine[0] != '\0')
        (void) ::write(STDERR_FILENO, runningTestLine, std::strlen(runningTestLine));
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

class TestTracker final : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo& info) override
    {
        std::snprintf(runningTestLine, sizeof(runningTestLine), "launch-test: stopped in the test %s.%s\n",
                      info.test_suite_name(), info.name());
        testRunning = true;
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        testRunning = false;
        runningTestLine[0] = '\0';
    }
};

bool isReport(const juce::String& message)
{
    return message.contains("JUCE Assertion failure") || message.contains("Leaked objects");
}

void writeToStandardError(const char* text)
{
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
}

// Allocates only for a report: other lines are written from the message's own UTF-8 text.
class FailingLogger final : public juce::Logger
{
public:
    void logMessage(const juce::String& message) override
    {
        if (!isReport(message))
        {
            writeToStandardError(message.toRawUTF8());
            return;
        }
        // Where the report was raised; the sanitizers' stack trace shows which of our calls led there.
        if (__sanitizer_print_stack_trace != nullptr)
            __sanitizer_print_stack_trace();

        const juce::String place = message.fromLastOccurrenceOf(" in ", false, false);
        const juce::String file = place.upToLastOccurrenceOf(":", false, false);
        const int line = place.fromLastOccurrenceOf(":", false, false).getIntValue();

        if (testRunning)
        {
            reportedInTests = true;
            if (file.isNotEmpty() && line > 0)
                ADD_FAILURE_AT(file.toRawUTF8(), line) << message;
            else
                ADD_FAILURE() << message;
            return;
        }
        reportedOutsideTests = true;
        juce::String text = "FAILED: " + message + " (outside any test)";
        if (file == "juce_LeakedObjectDetector.h")
            text << ": leaked objects, whose class the line before names";
        writeToStandardError(text.toRawUTF8());
    }
};

// Runs after the destructors of every static object that was made after it was registered, which
// is all of JUCE's (the leak detectors' counters among them), before LeakSanitizer's own check.
void failOnLateReports()
{
    const bool lostWithTheTest = testRunning && reportedInTests;
    if (!reportedOutsideTests && !lostWithTheTest)
        return;
    // This ends the process early: run the leak check first, so its report is not lost.
    if (__lsan_do_leak_check != nullptr)
        __lsan_do_leak_check();
    writeToStandardError(lostWithTheTest
                             ? "FAILED: JUCE reported an assertion failure or leaked objects in a test that "
                               "ended the process (see above)"
                             : "FAILED: JUCE reported an assertion failure or leaked objects outside any "
                               "test (see above)");
    std::fflush(nullptr);
    ::_exit(1);
}

// Before the binary's static initialisers (JUCE is linked in, so its own among them): the logger
// then sees reports from the first one on, and the exit check is registered ahead of all the
// objects it watches.
[[gnu::constructor(101)]] void installFailingLogger()
{
    // Never destroyed: the leak detectors report while the statics are destroyed.
    juce::Logger::setCurrentLogger(new FailingLogger());
    std::atexit(failOnLateReports);
}

struct Steps
{
    std::vector<std::function<void()>> start;
    std::vector<std::function<void()>> endObjects;
    std::vector<std::function<void()>> endSignalLibrary;
};

Steps& steps()
{
    static Steps s;
    return s;
}

void runLatestFirst(std::vector<std::function<void()>>& list)
{
    for (auto step = list.rbegin(); step != list.rend(); ++step)
        (*step)();
    list.clear();
}

class TestEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        for (auto& step : steps().start)
            step();
    }

    void TearDown() override
    {
        runLatestFirst(steps().endObjects);
        juce::shutdownJuce_GUI();
        runLatestFirst(steps().endSignalLibrary);
    }
};
} // namespace

namespace tarvelion::test
{
bool atStartOfRun(std::function<void()> step)
{
    steps().start.push_back(std::move(step));
    return true;
}

bool atEndOfRun(EndStage stage, std::function<void()> step)
{
    (stage == EndStage::objects ? steps().endObjects : steps().endSignalLibrary).push_back(std::move(step));
    return true;
}
} // namespace tarvelion::test

extern "C" void endTestWebViewPageProcess(int) { ::_exit(0); }

// The sleeps of the test's own thread outside the wait helpers, counted for a run that measures its
// fixed waits (tests/SlowWait.h): juce::Thread::sleep and std::this_thread::sleep_for both come
// here. ThreadSanitizer has a nanosleep of its own, which that build keeps.
#if !defined(TARVELION_THREAD_SANITIZER)
extern "C" int nanosleep(const struct timespec* request, struct timespec* remaining)
{
    using tarvelion::test::FixedWaitTotals;
    const bool counted =
        ::gettid() == ::getpid() && tarvelion::test::WaitClock::depth() == 0 && FixedWaitTotals::depth() == 0;
    const auto start = std::chrono::steady_clock::now();
    const auto result = static_cast<int>(::syscall(SYS_nanosleep, request, remaining));
    if (counted)
    {
        auto& totals = tarvelion::test::fixedWaitTotals();
        totals.sleepMicroseconds +=
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
        ++totals.sleeps;
    }
    return result;
}
#endif

namespace
{
void writeFixedWaits()
{
    const auto& totals = tarvelion::test::fixedWaitTotals();
    std::fprintf(stderr, "fixed waits: pump %lld ms in %lld calls, sleep %lld ms in %lld calls\n",
                 totals.pumpMicroseconds.load() / 1000, totals.pumps.load(), totals.sleepMicroseconds.load() / 1000,
                 totals.sleeps.load());
}
} // namespace

int main(int argc, char** argv)
{
    // A web view made in a test runs its page in this executable started again (the factory below
    // makes JUCE take the binary for an application): the framework's main routine serves that
    // process, as it does the program's, before anything of a test run. It exits on SIGTERM and
    // without the run's static destructors and leak check, as the program's page process does.
    if (argc >= 2 && std::strcmp(argv[1], "--juce-gtkwebkitfork-child") == 0)
    {
        struct sigaction action
        {
        };
        action.sa_handler = endTestWebViewPageProcess;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
        std::_Exit(juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv)));
    }
    // No JUCEApplication in tests, but JUCE must still install its X error handler and XInitThreads,
    // which it only does when an application factory exists.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestTracker());
    ::signal(SIGTERM, nameTheRunningTestAndEnd);
    ::testing::AddGlobalTestEnvironment(new TestEnvironment());
    // A report outside any test fails the exit status in failOnLateReports.
    const int result = RUN_ALL_TESTS();
    if (std::getenv("TARVELION_FIXED_WAITS") != nullptr)
        writeFixedWaits();
    return result;
}
