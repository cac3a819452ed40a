#pragma once

#include <juce_core/juce_core.h>

// The crash handler chain runs inside the handler of SIGILL, SIGBUS, SIGFPE and SIGSEGV: a
// handler may only do what is async-signal-safe (write(2), no allocation, no locks, no stdio).

namespace crash
{
/** One link of the chain. Handlers must live until the process ends (static storage is the
    natural home) and are never removed. */
class CrashHandler
{
public:
    CrashHandler() = default;

    /** Called from the signal handler with kind 1 and a null detail; the chain goes on whatever
        it answers. */
    virtual bool handle(int kind, void* detail) = 0;

    CrashHandler* getNext() const noexcept { return next; }
    void setNext(CrashHandler* handler) noexcept { next = handler; }

protected:
    ~CrashHandler() = default; // never deleted through the chain

private:
    CrashHandler* next = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CrashHandler)
};

/** The head of the chain: does nothing and answers true. */
class DefaultHandler final : public CrashHandler
{
public:
    DefaultHandler() = default;
    ~DefaultHandler() = default;

    bool handle(int, void*) override { return true; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DefaultHandler)
};

/** Appends the handler at the end of the chain; the caller keeps ownership. Not synchronised:
    append at start-up, before installSignalHandlers. */
void addCrashHandler(CrashHandler* handler);

/** Installs the chain's signal handler for SIGILL, SIGBUS, SIGFPE and SIGSEGV (empty mask,
    SA_RESETHAND). After the chain ran, the signal takes its default action: the process ends by
    that signal. */
void installSignalHandlers();

/** Nothing to undo. */
void shutdownCrashHandling();

/** Calls every handler from the head, in order of appending, whatever each answers; the answer
    is the last handler's. Async-signal-safe. */
bool invokeCrashHandlers(int kind, void* detail);
} // namespace crash
