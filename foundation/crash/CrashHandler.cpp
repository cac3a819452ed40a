#include "foundation/crash/CrashHandler.h"

#include <cerrno>
#include <csignal>

namespace crash
{
namespace
{
// The head of the chain, never removed. Built on first use so that a handler appended during
// another file's static initialisation is not lost; installSignalHandlers builds it at the
// latest, so the signal handler only ever reads it.
DefaultHandler& head()
{
    static DefaultHandler handler;
    return handler;
}

void onCrashSignal(int signal)
{
    const int savedErrno = errno;
    invokeCrashHandlers(1, nullptr);
    errno = savedErrno;
    // SA_RESETHAND has restored the default action. A fault would recur when the instruction runs
    // again, but a signal sent with kill or raise would not; raising it again ends the process by
    // the signal in both cases (it stays blocked until this handler returns).
    ::raise(signal);
}
} // namespace

void addCrashHandler(CrashHandler* handler)
{
    if (handler == nullptr)
        return;
    CrashHandler* last = &head();
    while (last->getNext() != nullptr)
        last = last->getNext();
    last->setNext(handler);
}

void installSignalHandlers()
{
    head();
    struct sigaction action
    {
    };
    action.sa_handler = onCrashSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (const int signal : { SIGILL, SIGBUS, SIGFPE, SIGSEGV })
        ::sigaction(signal, &action, nullptr);
}

void shutdownCrashHandling() {}

bool invokeCrashHandlers(int kind, void* detail)
{
    bool result = true;
    for (CrashHandler* handler = &head(); handler != nullptr; handler = handler->getNext())
        result = handler->handle(kind, detail);
    return result;
}
} // namespace crash
