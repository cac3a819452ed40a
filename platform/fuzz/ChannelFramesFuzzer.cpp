// libFuzzer target of the framed channel's reassembly, which reads bytes from the mobile app.

#include "platform/fuzz/ChannelFrameFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::fuzzing::fuzzChannelFrames(data, size);
    return 0;
}
