/*
 * Encodes frames for a byte stream and rebuilds them on the receiving side. Bytes go in through
 * append(), then next() is called until it returns none, since one piece may complete several
 * frames. A read position marks what has been consumed, and a failure lasts for the object's
 * lifetime.
 */
#include "platform/channel/ChannelFrames.h"

namespace platform
{
namespace
{
uint32_t channelFramesReadWord(const uint8_t* p) noexcept
{
    // Widened before shifting, because a promoted byte of 0x80 or more would overflow a signed int
    // at 24 bits.
    return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | (uint32_t) p[3];
}

void channelFramesWriteWord(uint8_t* p, uint32_t value) noexcept
{
    p[0] = (uint8_t) (value >> 24);
    p[1] = (uint8_t) (value >> 16);
    p[2] = (uint8_t) (value >> 8);
    p[3] = (uint8_t) value;
}
} // namespace

juce::MemoryBlock encodeChannelFrame(uint32_t type, uint32_t tag, const void* payload, size_t size)
{
    jassert(size <= ChannelFrameAssembler::maxPayloadSize);
    juce::MemoryBlock frame(ChannelFrameAssembler::headerSize + size);
    auto* p = static_cast<uint8_t*>(frame.getData());
    channelFramesWriteWord(p, type);
    channelFramesWriteWord(p + 4, tag);
    channelFramesWriteWord(p + 8, (uint32_t) size);
    if (size > 0)
        std::memcpy(p + ChannelFrameAssembler::headerSize, payload, size);
    return frame;
}

bool ChannelFrameAssembler::append(const void* data, size_t size)
{
    if (failed)
        return false;
    // Consumed bytes are dropped before the buffer grows, so it holds at most one frame and a piece.
    if (readPosition > 0 && readPosition >= bytes.size() / 2)
    {
        // Waiting until half is consumed keeps the moves rare compared with the bytes read.
        bytes.erase(bytes.begin(), bytes.begin() + (std::ptrdiff_t) readPosition);
        readPosition = 0;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
    return true;
}

std::optional<ChannelFrame> ChannelFrameAssembler::next()
{
    if (failed || getPendingSize() < headerSize)
        return std::nullopt;
    const auto* header = bytes.data() + readPosition;
    const auto length = channelFramesReadWord(header + 8);
    if (length > maxPayloadSize)
    {
        failed = true;
        bytes.clear();
        readPosition = 0;
        return std::nullopt;
    }
    // Cannot wrap below zero, as a full header is known to be present. With a length of 5, 17
    // pending bytes are needed.
    if (getPendingSize() - headerSize < length)
        return std::nullopt;

    ChannelFrame frame;
    frame.type = channelFramesReadWord(header);
    frame.tag = channelFramesReadWord(header + 4);
    frame.payload.append(header + headerSize, length);
    readPosition += headerSize + length;
    return frame;
}
} // namespace platform
