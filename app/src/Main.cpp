#include "app/TarvelionProgram.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

extern "C" void endWebViewPageProcess(int) { ::_exit(0); }

int main(int argc, char* argv[])
{
    // The web view's page process is this executable started again by the framework, whose main
    // routine serves it. The web view ends a page process that does not leave on its quit command
    // with SIGTERM and waits for it to exit: ended by the signal itself, or crashing in static
    // destructors none of whose objects it made, it would keep the web view waiting for ever.
    if (argc >= 2 && std::strcmp(argv[1], "--juce-gtkwebkitfork-child") == 0)
    {
        struct sigaction action
        {
        };
        action.sa_handler = endWebViewPageProcess;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
        std::_Exit(juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv)));
    }
    // The remote server's service discovery goes through Avahi's DNS-SD compatibility library, which
    // otherwise prints a warning about itself on stderr at the first call of every run. Set here,
    // before any thread starts, as setenv is not safe beside threads that read the environment.
    ::setenv("AVAHI_COMPAT_NOWARN", "1", 1);
    tarvelion_program::installTerminationHandler();
    auto program = std::make_unique<tarvelion_program::TarvelionProgram>();
    const int result = program->run(argc, argv);
    program.reset();
    return result;
}
