/*
 * Checks the OSC message codec and the two readers that cut framed packets out of arriving bytes.
 * Messages pass through encodeMessage and decodeMessage and are compared by value and by exact
 * bytes. Framed packets go in chunks into a StreamFramer, which reports a broken stream to its
 * caller, or a ChannelPacketReader, which drops what is no packet and reads on. Both keep
 * unfinished bytes between calls, so each case starts with a new reader.
 */
#include "remote/OscCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using osc::Message;

namespace
{

juce::MemoryBlock codecRaw(std::initializer_list<uint8_t> bytes)
{
    const std::vector<uint8_t> data(bytes);
    return juce::MemoryBlock(data.data(), data.size());
}

// Feeds one chunk to a framer that the caller keeps across calls, and passes on its verdict in
// intact. Payloads are copied by size, so zero bytes survive and an empty packet still counts as
// one.
std::vector<std::string> collect(osc::StreamFramer& framer, const juce::MemoryBlock& chunk, bool& intact)
{
    std::vector<std::string> packets;
    intact = framer.append(chunk.getData(), chunk.getSize(), [&](const void* data, size_t size) {
        packets.emplace_back(static_cast<const char*>(data), size);
    });
    return packets;
}

juce::MemoryBlock framed(const std::string& payload, uint32_t magic = osc::streamMagic)
{
    return osc::framePacket(juce::MemoryBlock(payload.data(), payload.size()), magic);
}
} // namespace

TEST(OscCodec, MessagesRoundTripInTheStandardEncoding)
{
    Message message("/fam(PreviewPad)[0x1].PlayPosition");
    message.add(int32_t(-7)).add(0.5f).add(juce::String("data://a b")).add(juce::OSCArgument(codecRaw({ 1, 2, 3 })));
    const auto encoded = osc::encodeMessage(message);
    // Address 34 characters, padded to 36; tags 5, to 8; integer and float 4 each; string 10, to
    // 12; blob a 4-byte length and 3 bytes padded to 4: 72 bytes.
    ASSERT_EQ(encoded.getSize() % 4, 0u);
    const auto decoded = osc::decodeMessage(encoded.getData(), encoded.getSize());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->address, message.address);
    ASSERT_EQ(decoded->size(), 4u);
    EXPECT_EQ((*decoded)[0].getInt32(), -7);
    EXPECT_EQ((*decoded)[1].getFloat32(), 0.5f);
    EXPECT_EQ((*decoded)[2].getString(), "data://a b");
    EXPECT_EQ((*decoded)[3].getBlob(), codecRaw({ 1, 2, 3 }));

    // The bytes of "/ping s abc": address and tags padded with zeros, the string too.
    const auto ping = osc::encodeMessage(Message("/ping").add(juce::String("abc")));
    EXPECT_EQ(ping, codecRaw({ '/', 'p', 'i', 'n', 'g', 0, 0, 0, ',', 's', 0, 0, 'a', 'b', 'c', 0 }));
}

TEST(OscCodec, PacketsThatAreNotOneWellFormedMessageAreRefused)
{
    const auto ping = osc::encodeMessage(Message("/ping").add(juce::String("abc")));
    // Encoded as an address, this text gives the same eight bytes that open a real bundle.
    const auto bundle = osc::encodeMessage(Message("#bundle"));
    // The blob claims 0x7fffffff bytes and none follow. Rounding that length up to a multiple of 4
    // overflows a signed 32-bit integer, so a bounds check must not rely on such a sum.
    const struct
    {
        const char* what;
        juce::MemoryBlock packet;
    } cases[] = {
        { "a bundle", bundle },
        { "no type tags", codecRaw({ '/', 'a', 0, 0 }) },
        { "an unknown type tag", codecRaw({ '/', 'a', 0, 0, ',', 'd', 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 }) },
        { "an integer cut short", codecRaw({ '/', 'a', 0, 0, ',', 'i', 0, 0 }) },
        { "a string without its end", codecRaw({ '/', 'a', 0, 0, ',', 's', 0, 0, 'a', 'b', 'c', 'd' }) },
        { "a blob longer than the packet", codecRaw({ '/', 'a', 0, 0, ',', 'b', 0, 0, 0x7f, 0xff, 0xff, 0xff }) },
        { "bytes after the arguments", codecRaw({ '/', 'a', 0, 0, ',', 0, 0, 0, 1, 2, 3, 4 }) },
        { "a length that is no multiple of 4", juce::MemoryBlock(ping.getData(), ping.getSize() - 1) },
        { "the address alone", juce::MemoryBlock(ping.getData(), 8) },
        { "a string that is not UTF-8", codecRaw({ '/', 'a', 0, 0, ',', 's', 0, 0, 'd', '=', 0xff, 0 }) },
        { "a string with an overlong zero", codecRaw({ '/', 'a', 0, 0, ',', 's', 0, 0, 'd', 0xc0, 0x80, 0 }) },
    };
    for (const auto& c : cases)
        EXPECT_FALSE(osc::decodeMessage(c.packet.getData(), c.packet.getSize()).has_value()) << c.what;

    juce::MemoryBlock huge(osc::maxPacketSize + 4, true);
    // Overwrites the start only: the block keeps its size, four bytes past the limit, with zeros
    // after the ping.
    huge.copyFrom(ping.getData(), 0, ping.getSize());
    EXPECT_FALSE(osc::decodeMessage(huge.getData(), huge.getSize()).has_value());
}

TEST(OscCodec, StreamFramerCutsPacketsWhereverTheChunksEnd)
{
    auto stream = framed("first");
    // Both temporaries live until the statement ends, so the pointer stays valid during the
    // append.
    stream.append(framed("second").getData(), framed("second").getSize());
    stream.append(framed("").getData(), framed("").getSize());
    // A header is 8 bytes. Chunks of 5 end inside the first one, chunks of 9 end one byte into the
    // first payload, and single bytes try every possible cut.
    for (size_t chunkSize : { stream.getSize(), size_t(1), size_t(5), size_t(9) })
    {
        osc::StreamFramer framer;
        std::vector<std::string> packets;
        for (size_t at = 0; at < stream.getSize(); at += chunkSize)
        {
            bool intact = false;
            const auto chunk = juce::MemoryBlock(static_cast<const char*>(stream.getData()) + at,
                                                 std::min(chunkSize, stream.getSize() - at));
            for (auto& p : collect(framer, chunk, intact))
                packets.push_back(p);
            ASSERT_TRUE(intact);
        }
        EXPECT_EQ(packets, (std::vector<std::string> { "first", "second", "" })) << "chunks of " << chunkSize;
        EXPECT_EQ(framer.getPendingSize(), 0u);
    }
}

TEST(OscCodec, StreamFramerRefusesAWrongMagicWordAndAnOversizedLength)
{
    auto oversized = framed("x");
    // The stream carries one payload byte, so the refusal must come from the length field itself,
    // without waiting for that many bytes to arrive.
    const uint32_t tooLong = osc::maxPacketSize + 1;
    oversized.copyFrom(&tooLong, 4, 4); // the length field, little-endian on this machine
    for (const auto& stream : { framed("x", osc::channelAltMagic), oversized })
    {
        osc::StreamFramer framer;
        bool intact = true;
        EXPECT_TRUE(collect(framer, stream, intact).empty());
        EXPECT_FALSE(intact);
        EXPECT_EQ(framer.getPendingSize(), 0u);
    }
}

TEST(OscCodec, ChannelReaderJoinsSplitPacketsAndEmptiesOnWhatIsNoPacket)
{
    const auto one = framed("12345678");
    const auto two = framed("abcd", osc::channelAltMagic);
    juce::MemoryBlock both(one);
    both.append(two.getData(), two.getSize());
    // The first packet is 8 + 8 = 16 bytes, so the split at 13 leaves three payload bytes for the
    // second frame. The channel reader takes either magic word, unlike the StreamFramer above.
    const auto split = static_cast<size_t>(one.getSize() - 3);
    const auto slice = [](const juce::MemoryBlock& block, size_t from, size_t to) {
        return juce::MemoryBlock(static_cast<const char*>(block.getData()) + from, to - from);
    };
    const struct
    {
        const char* what;
        std::vector<juce::MemoryBlock> chunks;
        std::vector<std::string> packets;
        // Bytes still held after the last chunk. Two bytes that match the start of a magic word
        // are kept, while three that match none are dropped at once, without waiting for the
        // fourth.
        size_t pending;
    } cases[] = {
        { "two packets in one frame", { both }, { "12345678", "abcd" }, 0 },
        { "one packet over two frames",
          { juce::MemoryBlock(one.getData(), split),
            juce::MemoryBlock(static_cast<const char*>(one.getData()) + split, one.getSize() - split) },
          { "12345678" },
          0 },
        // A chunk may end anywhere inside a header, even inside the magic word.
        { "a header over three frames",
          { slice(one, 0, 3), slice(one, 3, 6), slice(one, 6, one.getSize()) },
          { "12345678" },
          0 },
        { "a frame ending in the next packet's header",
          { slice(both, 0, one.getSize() + 5), slice(both, one.getSize() + 5, both.getSize()) },
          { "12345678", "abcd" },
          0 },
        { "a header alone waits", { slice(one, 0, 8) }, {}, 8 },
        { "part of a header waits", { slice(one, 0, 2) }, {}, 2 },
        { "a wrong magic word", { framed("12345678", 0x01020304u) }, {}, 0 },
        { "bytes that begin no magic word", { slice(framed("x", 0x01020304u), 0, 3) }, {}, 0 },
        { "a wrong magic word after a packet",
          { one, framed("12345678", 0x01020304u), one },
          { "12345678", "12345678" },
          0 },
        { "a partial packet waits", { slice(one, 0, 12) }, {}, 12 },
    };
    for (const auto& c : cases)
    {
        // All chunks of a case share this reader. That is how the packet following a wrong magic
        // word shows that the reader recovers with the next frame.
        osc::ChannelPacketReader reader;
        std::vector<std::string> packets;
        for (const auto& chunk : c.chunks)
            reader.append(chunk.getData(), chunk.getSize(), [&](const void* data, size_t size) {
                packets.emplace_back(static_cast<const char*>(data), size);
            });
        EXPECT_EQ(packets, c.packets) << c.what;
        EXPECT_EQ(reader.getPendingSize(), c.pending) << c.what;
    }
}
