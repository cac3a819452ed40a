#include "dsp/qdp/Library.h"

#include "dsp/qdp/GenericBackend.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace qdp
{
namespace
{
Library* instance = nullptr;

bool installGeneric()
{
    installGenericBackend();
    return true;
}

// The backends by index; a new one is one more row here.
struct BackendEntry
{
    int index;
    bool (*install)();
};

constexpr BackendEntry backends[] = {
    { Library::genericBackend, &installGeneric },
    { Library::ippBackend, &installIppBackend },
};
} // namespace

Library* Library::getInstance()
{
    if (instance == nullptr)
        instance = new Library();
    return instance;
}

bool Library::hasInstance() { return instance != nullptr; }

void Library::releaseInstance()
{
    delete instance;
    instance = nullptr;
}

bool Library::selectBackend(int index)
{
    for (const BackendEntry& entry : backends)
    {
        if (entry.index != index)
            continue;
        if (!entry.install())
            return false;
        backend = index;
        return true;
    }
    return false;
}

bool installIppBackend() { return false; }

void initialise()
{
    Library* library = Library::getInstance();
    if (!library->selectBackend(Library::ippBackend))
        library->selectBackend(Library::genericBackend);
    // Denormal inputs read as zero and denormal results flushed, for the start-up thread, as the
    // kit's start-up would set them. Set for good: a scoped guard would restore them on return.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport(true);
}

void shutdown()
{
    Library::getInstance();
    Library::releaseInstance();
}
} // namespace qdp
