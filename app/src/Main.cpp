#include "app/src/TarvelionApplication.h"

#include "foundation/core/Atomic.h"

static juce::JUCEApplicationBase* createApplication() { return new tarvelion_program::TarvelionApplication(); }

int main(int argc, char* argv[])
{
    tarvelion_program::installTerminationHandler();
    juce::JUCEApplicationBase::createInstance = &createApplication;
    // The process-wide atomics are installed just around the framework's main routine.
    sys::ScopedAtomicImpl atomics;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
