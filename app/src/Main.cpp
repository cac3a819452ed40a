#include "app/TarvelionProgram.h"

#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[])
{
    // The web view's child process is this executable started again: it goes straight to the
    // framework's main, which runs the child, before anything reads the command line.
    if (argc >= 2 && std::strcmp(argv[1], "--juce-gtkwebkitfork-child") == 0)
        return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));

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
