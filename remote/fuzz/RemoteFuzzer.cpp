// libFuzzer targets of what the remote server reads from the network (--target=NAME):
//   remote-packets  the TCP stream's framing, the channel's frames and the packet reassembly inside
//                   them, the OSC message reader and the handling of a message's arguments (commands
//                   by control type, integer options). Any input must be read or refused without
//                   reading past its end, and a message that reads must encode to bytes that read
//                   back the same.
//   osc-server      packets sent to the running server and answered by it (OscServerFuzzer.cpp).

#include "platform/fuzz/ChannelFrameFuzzing.h"
#include "remote/OscProtocol.h"
#include "remote/fuzz/OscServerFuzzer.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void remoteFuzzHandle(const void* packet, size_t size)
{
    const auto message = osc::decodeMessage(packet, size);
    if (!message)
        return;
    const auto encoded = osc::encodeMessage(*message);
    const auto again = osc::decodeMessage(encoded.getData(), encoded.getSize());
    if (!again || osc::encodeMessage(*again) != encoded)
        std::abort();

    (void) osc::nameOfAddress(message->address);
    const control::ControlAddress address(7, 1, 2, 3);
    for (int type = -1; type < control::ControlValue::numTypes; ++type)
        (void) osc::commandForMessage(*message, address, type);
    for (const auto& argument : message->arguments)
    {
        (void) osc::rememberedValueOf(argument);
        if (argument.isString())
        {
            (void) osc::findDeltaOption(argument.getString());
            (void) osc::splitOutsideQuotes(argument.getString(), ',');
        }
    }
}

void readPackets(const uint8_t* data, size_t size)
{
    // The input as one packet, and as a stream cut into chunks whose sizes the first byte chooses.
    remoteFuzzHandle(data, size);
    platform::fuzzing::fuzzChannelFrames(data, size);
    if (size == 0)
        return;
    const size_t chunk = 1 + data[0] % 29;
    osc::StreamFramer framer;
    osc::ChannelPacketReader channel;
    bool streamIntact = true;
    for (size_t at = 1; at < size; at += chunk)
    {
        const auto length = std::min(chunk, size - at);
        if (streamIntact)
            streamIntact = framer.append(data + at, length, remoteFuzzHandle);
        channel.append(data + at, length, remoteFuzzHandle);
    }
}

std::vector<core::fuzzing::Target> remoteTargets()
{
    auto targets = oscServerTargets();
    targets.insert(targets.begin(), { "remote-packets", core::fuzzing::Target::Format::bytes, readPackets, {}, {} });
    return targets;
}
} // namespace

TARVELION_FUZZ_TARGETS(remoteTargets)
