#include "foundation/crash/CrashHandler.h"
#include "foundation/crash/Dumper.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
std::string calls;

struct Recording final : crash::CrashHandler
{
    Recording(char n, bool a) : name(n), answer(a) {}
    bool handle(int kind, void* detail) override
    {
        calls += name;
        calls += std::to_string(kind);
        calls += detail == nullptr ? "" : "!";
        return answer;
    }
    char name;
    bool answer;
};

// Writes its marker with write(2) only: it runs inside the signal handler.
struct Marker final : crash::CrashHandler
{
    bool handle(int kind, void*) override
    {
        const char text[] = "crash chain ran with kind 1\n";
        if (kind == 1) [[maybe_unused]]
            auto n = ::write(STDERR_FILENO, text, sizeof text - 1);
        return true;
    }
};

void crashAfterInstalling(void (*crash)())
{
    static Marker marker;
    crash::addCrashHandler(&marker);
    crash::installSignalHandlers();
    crash();
}

void raiseSegv() { ::raise(SIGSEGV); }

void touchProtectedPage()
{
    // A real fault: a store to a page that allows no access (no sanitizer sees a bad pointer).
    auto* page = static_cast<volatile char*>(::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    page[0] = 1;
}

void floatingPointTrap() { ::raise(SIGFPE); }
} // namespace

TEST(CrashHandler, ChainRunsEveryHandlerInOrderAndAnswersTheLast)
{
    // Only the default handler so far (this is the one test of the process that appends).
    EXPECT_TRUE(crash::invokeCrashHandlers(1, nullptr));

    static Recording a('A', false), b('B', true);
    crash::addCrashHandler(&a);
    crash::addCrashHandler(&b);
    calls.clear();
    EXPECT_TRUE(crash::invokeCrashHandlers(1, nullptr));
    EXPECT_EQ(calls, "A1B1");

    static Recording c('C', false);
    crash::addCrashHandler(&c);
    calls.clear();
    int detail = 0;
    EXPECT_FALSE(crash::invokeCrashHandlers(2, &detail));
    EXPECT_EQ(calls, "A2!B2!C2!");
}

// The child is a fresh run of this binary. AddressSanitizer has its own SEGV handler, which our
// sigaction replaces (allow_user_segv_handler is on by default); handle_segv=0 keeps it out of
// the child altogether so the test does not depend on that default.
TEST(CrashHandlerDeathTest, FatalSignalsRunTheChainAndKillTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* old = std::getenv("ASAN_OPTIONS");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("ASAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0", 1);
    EXPECT_EXIT(crashAfterInstalling(raiseSegv), testing::KilledBySignal(SIGSEGV), "crash chain ran with kind 1");
    EXPECT_EXIT(crashAfterInstalling(touchProtectedPage), testing::KilledBySignal(SIGSEGV),
                "crash chain ran with kind 1");
    EXPECT_EXIT(crashAfterInstalling(floatingPointTrap), testing::KilledBySignal(SIGFPE),
                "crash chain ran with kind 1");
    if (old != nullptr)
        ::setenv("ASAN_OPTIONS", saved.c_str(), 1);
    else
        ::unsetenv("ASAN_OPTIONS");
}

TEST(CrashHandler, OneDumper)
{
    auto& first = crash::Dumper::getInstance("/tmp/Crashes");
    auto& second = crash::Dumper::getInstance("/elsewhere/Crashes");
    EXPECT_EQ(&first, &second);
}
