#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace platform
{
/** One frame of a framed byte channel: on the wire a 12-byte header of three big-endian 32-bit
    words (type, tag, payload length) followed by the payload. */
struct ChannelFrame
{
    uint32_t type = 0;
    uint32_t tag = 0;
    juce::MemoryBlock payload;
};

/** Header and payload of one frame, ready to be written. */
juce::MemoryBlock encodeChannelFrame(uint32_t type, uint32_t tag, const void* payload, size_t size);

/** Rebuilds frames from the bytes of a stream as they arrive, in pieces of any size. A header that
    announces more than maxPayloadSize bytes fails the stream: nothing after it is read. */
class ChannelFrameAssembler
{
public:
    static constexpr size_t headerSize = 12;
    static constexpr uint32_t maxPayloadSize = 1u << 20;

    /** Adds bytes; false once the stream failed. */
    bool append(const void* data, size_t size);
    /** The next complete frame, or none while it has not fully arrived (or the stream failed). */
    std::optional<ChannelFrame> next();
    bool hasFailed() const noexcept { return failed; }
    /** Bytes held that belong to frames not complete yet. */
    size_t getPendingSize() const noexcept { return bytes.size() - readPosition; }

private:
    std::vector<uint8_t> bytes;
    size_t readPosition = 0;
    bool failed = false;
};
} // namespace platform
