#pragma once

#include <juce_core/juce_core.h>
#include <juce_osc/juce_osc.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace osc
{
/** The largest OSC packet any transport takes or sends: a larger announced length ends the stream,
    a larger datagram is dropped. */
constexpr size_t maxPacketSize = 1u << 20;
/** The first word of every packet on a TCP stream and of the packets the local channel sends. */
constexpr uint32_t streamMagic = 0xf2b49e2cu;
/** The channel also accepts packets marked with this word. */
constexpr uint32_t channelAltMagic = 0xf2b40003u;
/** Stream headers: the magic word, then the packet's length, both little-endian. */
constexpr size_t streamHeaderSize = 8;

/** One OSC 1.0 message: its address (any text; the protocol's names hold characters that OSC
    address patterns would refuse, such as "data://" URIs) and its arguments. */
struct Message
{
    Message() = default;
    explicit Message(const juce::String& messageAddress) : address(messageAddress) {}

    Message& add(int32_t value) { return add(juce::OSCArgument(value)); }
    Message& add(float value) { return add(juce::OSCArgument(value)); }
    Message& add(const juce::String& value) { return add(juce::OSCArgument(value)); }
    Message& add(const juce::OSCArgument& argument)
    {
        arguments.push_back(argument);
        return *this;
    }
    size_t size() const noexcept { return arguments.size(); }
    bool isEmpty() const noexcept { return arguments.empty(); }
    const juce::OSCArgument& operator[](size_t index) const { return arguments[index]; }

    juce::String address;
    std::vector<juce::OSCArgument> arguments;
};

/** Reads one OSC 1.0 message (arguments i, f, s and b) from exactly these bytes; nothing for a
    bundle, another type tag, text that is not UTF-8, a packet larger than maxPacketSize or one whose parts run past its
    end. Never reads outside the bytes. */
std::optional<Message> decodeMessage(const void* data, size_t size);
/** The OSC 1.0 encoding of the message (strings and blobs padded to 4 bytes, numbers big-endian). */
juce::MemoryBlock encodeMessage(const Message& message);
/** The stream header for a packet of this length, then the packet. */
juce::MemoryBlock framePacket(const juce::MemoryBlock& packet, uint32_t magic = streamMagic);

/** Cuts a TCP byte stream into packets: each preceded by the magic word and its length. */
class StreamFramer
{
public:
    /** Adds received bytes and hands every complete packet to onPacket, in order. False when the
        stream is broken (a wrong magic word or a length above maxPacketSize): the caller closes it. */
    bool append(const void* data, size_t size, const std::function<void(const void*, size_t)>& onPacket);
    size_t getPendingSize() const noexcept { return pending.getSize(); }

private:
    juce::MemoryBlock pending;
};

/** Collects the packets that arrive in the local channel's OSC frames: a packet may span frames
    (its header too) and a frame may hold several. Bytes where a packet should start that do not
    begin a known magic word empty the buffer; so does a length above maxPacketSize. */
class ChannelPacketReader
{
public:
    explicit ChannelPacketReader(uint32_t magicWord = streamMagic) : magic(magicWord) {}

    void append(const void* data, size_t size, const std::function<void(const void*, size_t)>& onPacket);
    size_t getPendingSize() const noexcept { return buffer.getSize(); }

private:
    const uint32_t magic;
    juce::MemoryBlock buffer;
};
} // namespace osc
