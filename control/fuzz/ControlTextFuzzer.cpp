// libFuzzer target of the control text parsers: addresses, values, actions, commands, states and
// modifier masks, which the program reads from controller documents, skins and the network. Any
// input must parse or fail cleanly, and whatever parses must write a text that reads back the same.

#include "control/tests/ControlTextChecks.h"
#include "foundation/core/Utf8.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
/** Valid UTF-8 as such; anything else byte by byte, as code points 1 to 255. Stops at a zero byte,
    which a juce::String cannot hold. */
juce::String textOf(const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*>(data);
    const auto* zero = static_cast<const char*>(std::memchr(bytes, 0, size));
    const int length = static_cast<int>(zero != nullptr ? zero - bytes : static_cast<std::ptrdiff_t>(size));
    if (length == 0)
        return {};
    if (core::isWellFormedUtf8(bytes, static_cast<size_t>(length)))
        return juce::String::fromUTF8(bytes, length);

    juce::String text;
    text.preallocateBytes(static_cast<size_t>(length) * 2);
    for (int i = 0; i < length; ++i)
        text << juce::String::charToString(static_cast<juce::juce_wchar>(data[i]));
    return text;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    control::checks::defineEveryMaskBit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto failure = control::checks::checkAllParsers(textOf(data, size));
    if (failure.isNotEmpty())
    {
        std::fprintf(stderr, "control text round trip: %s\n", failure.toRawUTF8());
        std::abort();
    }
    return 0;
}
