// libFuzzer target of the control text parsers: addresses, values, actions, commands, states and
// modifier masks, which the program reads from controller documents, skins and the network. Any
// input must parse or fail cleanly, and whatever parses must write a text that reads back the same.

#include "control/tests/ControlTextChecks.h"
#include "foundation/core/fuzz/DocumentFuzzing.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    control::checks::defineEveryMaskBit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto failure = control::checks::checkAllParsers(core::fuzzing::textOf(data, size));
    if (failure.isNotEmpty())
    {
        std::fprintf(stderr, "control text round trip: %s\n", failure.toRawUTF8());
        std::abort();
    }
    return 0;
}
