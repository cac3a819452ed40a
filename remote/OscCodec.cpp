/*
 * Turns OSC messages into bytes and back, and cuts received bytes into packets. decodeMessage
 * walks a packet with one reader whose position moves through address, type tags and argument
 * data; encodeMessage writes that layout. framePacket puts a header before a packet, and
 * StreamFramer and ChannelPacketReader take it off again. Both keep an unfinished tail between
 * calls and pass whole packets to a callback. On bad bytes the framer reports the broken stream to
 * its caller, while the channel reader drops what it holds and carries on with the next bytes.
 */
#include "remote/OscCodec.h"

#include "foundation/core/Utf8.h"

namespace osc
{
namespace
{
/** Reads the parts of one packet; every read checks the bytes left first. */
class OscCodecReader
{
public:
    // The bytes are not copied, so they must outlive the reader. The reads keep position at or
    // below size, which lets them subtract the two unsigned numbers without wrapping.
    OscCodecReader(const uint8_t* start, size_t length) : data(start), size(length) {}

    bool readString(juce::String& text)
    {
        const auto* begin = data + position;
        const auto* end = static_cast<const uint8_t*>(std::memchr(begin, 0, size - position));
        if (end == nullptr)
            return false;
        const auto length = static_cast<size_t>(end - begin);
        // The closing zero is counted before rounding up to four: 3 characters take 4 bytes, 4
        // take 8 and an empty text takes 4.
        const auto padded = (length + 4) & ~static_cast<size_t>(3);
        // Text that is not valid UTF-8 makes the packet unreadable (the framework's strings would
        // read past such bytes, an overlong zero too).
        if (padded > size - position || !core::isWellFormedUtf8(reinterpret_cast<const char*>(begin), length))
            return false;
        text = juce::String::fromUTF8(reinterpret_cast<const char*>(begin), static_cast<int>(length));
        position += padded;
        return true;
    }

    bool readWord(uint32_t& word)
    {
        if (size - position < 4)
            return false;
        word = juce::ByteOrder::bigEndianInt(data + position);
        position += 4;
        return true;
    }

    bool readBlob(juce::MemoryBlock& blob)
    {
        uint32_t length = 0;
        // The count is compared with the bytes left before it is rounded up, so the rounding
        // cannot wrap even where size_t has 32 bits.
        if (!readWord(length) || length > size - position)
            return false;
        // A blob has no closing zero: 4 bytes stay 4, 5 take 8 and an empty blob takes none.
        const auto padded = (static_cast<size_t>(length) + 3) & ~static_cast<size_t>(3);
        if (padded > size - position)
            return false;
        blob.replaceAll(data + position, length);
        position += padded;
        return true;
    }

    bool atEnd() const noexcept { return position == size; }

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

void oscCodecWriteString(juce::MemoryOutputStream& out, const juce::String& text)
{
    const auto utf8 = text.toRawUTF8();
    const auto length = std::strlen(utf8);
    out.write(utf8, length);
    // At least one zero is written, since it ends the text: 4 bytes get four zeros, 5 get three.
    for (auto padding = 4 - (length % 4); padding > 0; --padding)
        out.writeByte(0);
}
} // namespace

std::optional<Message> decodeMessage(const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size > maxPacketSize || size % 4 != 0)
        return std::nullopt;
    OscCodecReader reader(static_cast<const uint8_t*>(data), size);
    juce::String address, tags;
    // A bundle starts with "#bundle" and so fails the test for the slash. A message without a tag
    // string is refused too.
    if (!reader.readString(address) || !address.startsWithChar('/') || !reader.readString(tags)
        || !tags.startsWithChar(','))
        return std::nullopt;
    Message message(address);
    // Starts after the comma. Tags and data advance together: ",if" reads one integer word, then
    // one float word.
    for (int i = 1; i < tags.length(); ++i)
    {
        uint32_t word = 0;
        switch (tags[i])
        {
            case 'i':
                if (!reader.readWord(word))
                    return std::nullopt;
                message.add(static_cast<int32_t>(word));
                break;
            case 'f':
            {
                if (!reader.readWord(word))
                    return std::nullopt;
                float value = 0.0f;
                // The word is already in the machine's byte order, so its bits are copied as they
                // are; a cast would convert the number, and 0x3f800000 must become 1.0.
                std::memcpy(&value, &word, sizeof value);
                message.add(value);
                break;
            }
            case 's':
            {
                juce::String text;
                if (!reader.readString(text))
                    return std::nullopt;
                message.add(text);
                break;
            }
            case 'b':
            {
                juce::MemoryBlock blob;
                if (!reader.readBlob(blob))
                    return std::nullopt;
                message.add(juce::OSCArgument(std::move(blob)));
                break;
            }
            default: return std::nullopt;
        }
    }
    // Bytes left over mean that tags and data disagree, as with ",i" before 8 bytes of data, so
    // the whole message is refused.
    if (!reader.atEnd())
        return std::nullopt;
    return message;
}

juce::MemoryBlock encodeMessage(const Message& message)
{
    juce::MemoryOutputStream out;
    oscCodecWriteString(out, message.address);
    // The tag string precedes the data, so the arguments are gone through twice, in the same
    // order.
    juce::String tags(",");
    for (const auto& argument : message.arguments)
        tags += juce::String::charToString(static_cast<juce::juce_wchar>(argument.getType()));
    oscCodecWriteString(out, tags);
    for (const auto& argument : message.arguments)
    {
        if (argument.isInt32())
            out.writeIntBigEndian(argument.getInt32());
        else if (argument.isFloat32())
            out.writeFloatBigEndian(argument.getFloat32());
        else if (argument.isString())
            oscCodecWriteString(out, argument.getString());
        else if (argument.isBlob())
        {
            const auto& blob = argument.getBlob();
            out.writeIntBigEndian(static_cast<int>(blob.getSize()));
            out.write(blob.getData(), blob.getSize());
            // The outer % 4 turns a padding of 4 into 0: a blob of 8 bytes gets none, one of 6
            // gets two.
            for (auto padding = (4 - blob.getSize() % 4) % 4; padding > 0; --padding)
                out.writeByte(0);
        }
    }
    return out.getMemoryBlock();
}

juce::MemoryBlock framePacket(const juce::MemoryBlock& packet, uint32_t magic)
{
    juce::MemoryOutputStream out(packet.getSize() + streamHeaderSize);
    // writeInt is little-endian, as both packet readers expect, unlike the big-endian numbers
    // inside the packet.
    out.writeInt(static_cast<int>(magic));
    out.writeInt(static_cast<int>(packet.getSize()));
    out.write(packet.getData(), packet.getSize());
    return out.getMemoryBlock();
}

bool StreamFramer::append(const void* data, size_t size, const std::function<void(const void*, size_t)>& onPacket)
{
    pending.append(data, size);
    size_t used = 0;
    // Taken after the append, which may move the block. For the same reason onPacket must not
    // append to this framer, and the bytes it receives hold only during the call.
    const auto* bytes = static_cast<const uint8_t*>(pending.getData());
    bool intact = true;
    while (pending.getSize() - used >= streamHeaderSize)
    {
        const auto magic = juce::ByteOrder::littleEndianInt(bytes + used);
        const auto length = static_cast<size_t>(juce::ByteOrder::littleEndianInt(bytes + used + 4));
        // The length is judged before its data is waited for, so a header that announces too much
        // fails at once instead of letting pending grow.
        if (magic != streamMagic || length > maxPacketSize)
        {
            intact = false;
            break;
        }
        // The loop condition guarantees a whole header here, so the subtraction cannot wrap. An
        // incomplete packet stays in pending and is read again from its header next time.
        if (pending.getSize() - used - streamHeaderSize < length)
            break;
        onPacket(bytes + used + streamHeaderSize, length);
        used += streamHeaderSize + length;
    }
    // Packets before the bad header have already been delivered; only the rest is dropped.
    if (!intact)
        pending.reset();
    else if (used > 0)
        pending.removeSection(0, used);
    return intact;
}

namespace
{
/** Whether the bytes (as many of the first four as there are) match the little-endian magic word. */
bool channelBeginsMagic(const uint8_t* bytes, size_t available, uint32_t magic)
{
    // The low byte comes first: 0xf2b49e2c must arrive as 2c, 9e, b4, f2, and 2c, 9e alone still
    // matches.
    for (size_t i = 0; i < std::min<size_t>(available, 4); ++i)
        if (bytes[i] != static_cast<uint8_t>(magic >> (8 * i)))
            return false;
    return true;
}
} // namespace

void ChannelPacketReader::append(const void* data, size_t size,
                                 const std::function<void(const void*, size_t)>& onPacket)
{
    buffer.append(data, size);
    size_t used = 0;
    while (used < buffer.getSize())
    {
        const auto* bytes = static_cast<const uint8_t*>(buffer.getData()) + used;
        const size_t left = buffer.getSize() - used;
        // A frame may end anywhere, inside a header too: what could still become a header waits.
        if (!channelBeginsMagic(bytes, left, magic) && !channelBeginsMagic(bytes, left, channelAltMagic))
        {
            // There is no search for a later magic word: whatever follows in the buffer goes too.
            buffer.reset();
            return;
        }
        if (left < streamHeaderSize)
            break;
        const auto length = static_cast<size_t>(juce::ByteOrder::littleEndianInt(bytes + 4));
        if (length > maxPacketSize)
        {
            buffer.reset();
            return;
        }
        if (left - streamHeaderSize < length)
            break;
        onPacket(bytes + streamHeaderSize, length);
        used += streamHeaderSize + length;
    }
    // Moves the waiting tail to the front, so the next call starts at a packet's beginning again.
    buffer.removeSection(0, used);
}
} // namespace osc
