#pragma once

// The fuzzing step of the framed channel's reassembly, for any libFuzzer target that reads channel
// bytes: the input arrives in pieces whose size its first byte picks, and every frame given back
// must re-encode to exactly the bytes it came from, with nothing lost or read past the input.

#include "platform/channel/ChannelFrames.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform::fuzzing
{
inline void fuzzChannelFrames(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    const size_t piece = 1 + data[0] % 32;
    ++data;
    --size;
    ChannelFrameAssembler assembler;
    size_t consumed = 0;
    for (size_t at = 0; at < size; at += piece)
    {
        const size_t n = std::min(piece, size - at);
        if (!assembler.append(data + at, n))
            return;
        while (auto frame = assembler.next())
        {
            const auto encoded =
                encodeChannelFrame(frame->type, frame->tag, frame->payload.getData(), frame->payload.getSize());
            if (consumed + encoded.getSize() > at + n
                || std::memcmp(encoded.getData(), data + consumed, encoded.getSize()) != 0)
                std::abort();
            consumed += encoded.getSize();
        }
        if (assembler.hasFailed())
            return;
        if (assembler.getPendingSize() != at + n - consumed)
            std::abort();
    }
}
} // namespace platform::fuzzing
