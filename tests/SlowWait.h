#pragma once

// A wait for a condition that took long says so: over a quarter of its budget (of one that has a
// budget), or over 5 s, it
// writes one line to standard error,
//     slow wait: <took> of <budget> ms at <caller's file>:<line>
// which tests/summarise-runs gathers from the logs into the run's summary. It never fails the test:
// a wait that ran out is the caller's assertion to make. The wait helpers take the caller's place as
// default arguments (WAIT_SITE_ARGUMENTS), and helpers built on them pass their own callers' on.
//
//     bool waitForSomething(int timeoutMs = 5000, WAIT_SITE_ARGUMENTS)
//     {
//         const WaitClock clock(timeoutMs, file, line);
//         ...
//     }

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

/** The parameters through which a wait helper learns its caller's file and line. */
#define WAIT_SITE_ARGUMENTS const char *file = __builtin_FILE(), int line = __builtin_LINE()

namespace tarvelion::test
{
/** A place in the sources as the project names it (from the top folder), whatever path the
    compiler was given. */
inline const char* waitSourcePlace(const char* file)
{
    // This header is tests/SlowWait.h under the top folder, by the path the compiler was given.
    static const char* const self = __builtin_FILE();
    const char* const selfEnd = std::strstr(self, "tests/SlowWait.h");
    const size_t rootLength = selfEnd == nullptr ? 0 : static_cast<size_t>(selfEnd - self);
    if (rootLength > 0 && std::strncmp(file, self, rootLength) == 0)
        return file + rootLength;
    // An absolute path where this header's was relative (or another clone's, as a compiler cache
    // shares objects between clones): the top folder is the first of its folders holding this header.
    if (file[0] == '/')
        for (const char* slash = std::strchr(file + 1, '/'); slash != nullptr; slash = std::strchr(slash + 1, '/'))
        {
            const std::string root(file, static_cast<size_t>(slash + 1 - file));
            if (::access((root + "tests/SlowWait.h").c_str(), F_OK) == 0)
                return file + root.size();
        }
    while (std::strncmp(file, "../", 3) == 0 || std::strncmp(file, "./", 2) == 0)
        file += file[1] == '/' ? 2 : 3;
    return file;
}

/** Writes the slow-wait line when a wait of budgetMs took tookMs (see above). */
inline void reportSlowWait(long long tookMs, long long budgetMs, const char* file, int line)
{
    // A look with no budget (one check of the condition) is slow only past the 5 s.
    const bool slow = tookMs > 5000 || (budgetMs > 0 && tookMs * 4 > budgetMs);
    if (!slow)
        return;
    std::fprintf(stderr, "slow wait: %lld of %lld ms at %s:%d\n", tookMs, budgetMs, waitSourcePlace(file), line);
    std::fflush(stderr);
}

/** Times a wait from its making to its end and reports it when it was slow. Waits inside another
    (a helper's wait made of waits) report only through the outermost. */
class WaitClock
{
public:
    WaitClock(long long budgetMs, const char* file, int line)
        : budget(budgetMs), callerFile(file), callerLine(line), outermost(depth()++ == 0)
    {
    }
    ~WaitClock()
    {
        --depth();
        if (!outermost)
            return;
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        reportSlowWait(took.count(), budget, callerFile, callerLine);
    }
    WaitClock(const WaitClock&) = delete;
    WaitClock& operator=(const WaitClock&) = delete;

    /** How many waits this thread is inside. */
    static int& depth()
    {
        static thread_local int waits = 0;
        return waits;
    }

private:
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    const long long budget;
    const char* const callerFile;
    const int callerLine;
    const bool outermost;
};

/** The time the fixed waits of this process held, for a run that measures them: the message loop run
    for a fixed time (pump(ms)) and, counted by tests/TestMain.cpp, the sleeps of the test's thread
    outside the wait helpers. With TARVELION_FIXED_WAITS set the binary writes them at its end
    ("fixed waits: ..."); tests/summarise-runs adds them up. */
struct FixedWaitTotals
{
    std::atomic<long long> pumpMicroseconds { 0 }, pumps { 0 }, sleepMicroseconds { 0 }, sleeps { 0 };

    /** How many fixed waits this thread is inside: a sleep inside a pump is the pump's. */
    static int& depth()
    {
        static thread_local int inside = 0;
        return inside;
    }
};

/** The process's totals (never destroyed: they are written after the static destructors). */
inline FixedWaitTotals& fixedWaitTotals()
{
    static auto* const totals = new FixedWaitTotals();
    return *totals;
}
} // namespace tarvelion::test
