/*
 * Checks the binary form of a tweak sheet by writing records, damaging or trimming the bytes and
 * parsing the result. A sheet is a 24-byte header, 80 bytes per record and an 8-byte trailer whose
 * checksum covers the record bytes alone. The helpers patch little-endian words in place, so a
 * test can spoil one field and leave the rest as written. A test that alters record bytes and
 * still wants the sheet accepted has to store a new checksum afterwards.
 */
#include "fx/presets/TweakSheetModel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using Record = fx::TweakSheetModel::Record;

// Two records share the name Amount and are told apart by value index 0 and 1. The 1e-300 would
// become zero in a float, so it shows that values are stored as doubles.
std::vector<Record> someRecords()
{
    return { { 0, "Power", 1.0 }, { 0, "Amount", 0.395 }, { 1, "Amount", -0.25 }, { 0, "Wet/DryAmount", 1e-300 } };
}

uint32_t u32At(const juce::MemoryBlock& b, size_t offset)
{
    const auto* p = static_cast<const uint8_t*>(b.getData()) + offset;
    // The top byte is widened before the shift: as a plain int, a byte of 0x80 or more moved up by
    // 24 would run into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void putU32(juce::MemoryBlock& b, size_t offset, uint32_t v)
{
    auto* p = static_cast<uint8_t*>(b.getData()) + offset;
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The size is passed apart from the block, so a case can claim fewer bytes than the block holds.
bool parses(const juce::MemoryBlock& b, size_t size)
{
    fx::TweakSheetModel model;
    return model.parse(b.getData(), size);
}
} // namespace

TEST(TweakSheetModel, Crc16XmodemMatchesTheCheckValue)
{
    const char* check = "123456789";
    EXPECT_EQ(fx::TweakSheetModel::crc16Xmodem(reinterpret_cast<const uint8_t*>(check), 9), 0x31C3);
    EXPECT_EQ(fx::TweakSheetModel::crc16Xmodem(nullptr, 0), 0);
}

TEST(TweakSheetModel, WrittenRecordsReadBackExactly)
{
    const juce::String longName = juce::String::repeatedString("x", 62) + juce::String::charToString(0x00e9) + "tail";
    auto records = someRecords();
    records.push_back({ 1, longName, 0.5 });
    // The literal is split because a hex escape takes in all hex digits that follow it, and the e
    // would join 9f.
    records.push_back({ 0,
                        juce::String::fromUTF8("Gr\xc3\xb6\xc3\x9f"
                                               "e"),
                        0.75 });

    const juce::MemoryBlock sheet = fx::TweakSheetModel::write(records);
    // Six records give 24 + 480 + 8 = 512 bytes.
    ASSERT_EQ(sheet.getSize(), 24u + 80u * records.size() + 8u);
    fx::TweakSheetModel model;
    ASSERT_TRUE(model.parse(sheet.getData(), sheet.getSize()));
    EXPECT_EQ(model.getHeader().tag, fx::TweakSheetModel::builtInTag);
    ASSERT_EQ(model.getRecords().size(), records.size());
    for (size_t i = 0; i < records.size(); ++i)
    {
        EXPECT_EQ(model.getRecords()[i].valueIndex, records[i].valueIndex);
        EXPECT_EQ(model.getRecords()[i].value, records[i].value);
        // Record 4 carries the name that gets cut; it is checked after the loop.
        if (i != 4)
        {
            EXPECT_EQ(model.getRecords()[i].name, records[i].name);
        }
    }
    // A name too long for the field keeps its zero byte and is cut before the character that
    // does not fit whole (62 ASCII bytes then a two-byte character).
    EXPECT_EQ(model.getRecords()[4].name, juce::String::repeatedString("x", 62));
}

TEST(TweakSheetModel, MalformedSheetsAreRejected)
{
    const juce::MemoryBlock good = fx::TweakSheetModel::write(someRecords());
    const size_t payloadEnd = 24 + 80 * 4;
    ASSERT_TRUE(parses(good, good.getSize()));

    struct Case
    {
        const char* what;
        std::function<void(juce::MemoryBlock&)> damage;
        size_t size; // 0: the whole block
    };
    const Case cases[] = {
        { "shorter than 32 bytes", [](juce::MemoryBlock&) {}, 31 },
        { "header size", [](juce::MemoryBlock& b) { putU32(b, 4, 28); }, 0 },
        { "format", [](juce::MemoryBlock& b) { putU32(b, 8, 257); }, 0 },
        { "no records", [](juce::MemoryBlock& b) { putU32(b, 16, 0); }, 0 },
        { "81 bytes per record", [](juce::MemoryBlock& b) { putU32(b, 20, 81 * 4); }, 0 },
        { "79 bytes per record", [](juce::MemoryBlock& b) { putU32(b, 20, 79 * 4); }, 0 },
        { "payload cut off", [](juce::MemoryBlock&) {}, payloadEnd - 1 },
        { "trailer missing", [](juce::MemoryBlock&) {}, payloadEnd },
        { "trailer cut off", [](juce::MemoryBlock&) {}, payloadEnd + 7 },
        { "trailer size", [](juce::MemoryBlock& b) { putU32(b, payloadEnd, 9); }, 0 },
        { "checksum", [](juce::MemoryBlock& b) { putU32(b, payloadEnd + 4, u32At(b, payloadEnd + 4) ^ 1); }, 0 },
        { "checksum high bits",
          [](juce::MemoryBlock& b) { putU32(b, payloadEnd + 4, u32At(b, payloadEnd + 4) | 0x10000); }, 0 },
        { "huge record count",
          [](juce::MemoryBlock& b) {
              // 80 times 50000000 is 4000000000, which still fits in 32 bits, so count and payload
              // size agree and only the real block length gives the claim away.
              putU32(b, 16, 50000000);
              putU32(b, 20, 80u * 50000000u);
          },
          0 },
    };
    for (const Case& c : cases)
    {
        juce::MemoryBlock b(good);
        c.damage(b);
        EXPECT_FALSE(parses(b, c.size == 0 ? b.getSize() : c.size)) << c.what;
    }
    fx::TweakSheetModel model;
    EXPECT_FALSE(model.parse(nullptr, 100));
}

TEST(TweakSheetModel, TheUncheckedFieldsAreIgnored)
{
    juce::MemoryBlock b = fx::TweakSheetModel::write(someRecords());
    putU32(b, 0, 12345); // total size
    putU32(b, 12, 7);    // tag
    putU32(b, 24, 0);    // first record's marker, a payload byte: the checksum must follow
    putU32(b, 24 + 80 * 4 + 4, fx::TweakSheetModel::crc16Xmodem(static_cast<const uint8_t*>(b.getData()) + 24, 80 * 4));
    juce::MemoryBlock longer(b);
    longer.append("junk", 4);
    EXPECT_TRUE(parses(b, b.getSize()));
    EXPECT_TRUE(parses(longer, longer.getSize()));
}
