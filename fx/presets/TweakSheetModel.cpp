/*
 * Converts between a binary preset sheet and a list of named values. A sheet is a header of 32-bit
 * fields, equally sized records and a trailer holding a checksum of the records. Reading checks
 * sizes and checksum before it replaces the record list; writing lays out the same offsets and
 * computes the checksum last. Both go through the byte helpers, so a sheet is little-endian on
 * every host.
 */
#include "fx/presets/TweakSheetModel.h"

#include "foundation/core/Utf8.h"

#include <cstring>

namespace fx
{
namespace
{
// Assembled byte by byte, so p needs no alignment: 01 02 00 00 reads as 0x0201 = 513.
uint32_t readU32(const uint8_t* p) noexcept
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
           | (static_cast<uint32_t>(p[3]) << 24);
}

void writeU32(uint8_t* p, uint32_t v) noexcept
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The bits are gathered in an integer and copied over, since reading the integer through a double
// pointer would be undefined behaviour.
double readDouble(const uint8_t* p) noexcept
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<uint64_t>(p[i]) << (8 * i);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void writeDouble(uint8_t* p, double v) noexcept
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

/** The name's UTF-8 bytes cut to at most max bytes, never inside a character. */
size_t utf8PrefixLength(const char* utf8, size_t length, size_t max) noexcept
{
    // Returning here also ensures that utf8[max], read below, lies inside the text.
    if (length <= max)
        return length;
    size_t n = max;
    while (n > 0 && (static_cast<uint8_t>(utf8[n]) & 0xC0) == 0x80)
        --n; // utf8[n] is a continuation byte: the character starting before it does not fit
    return n;
}
} // namespace

// Bitwise CRC, highest bit first, starting from 0 with no final inversion: the single byte 0x01
// gives 0x1021, and empty data gives 0.
uint16_t TweakSheetModel::crc16Xmodem(const uint8_t* data, size_t size) noexcept
{
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc = static_cast<uint16_t>(crc ^ (static_cast<uint16_t>(data[i]) << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) != 0 ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

bool TweakSheetModel::parse(const void* bytes, size_t size)
{
    const auto* data = static_cast<const uint8_t*>(bytes);
    if (data == nullptr || size < headerSize + trailerSize)
        return false;

    // The header members are overwritten before they are checked, so after a failed parse they
    // describe the refused data while the records are still the earlier ones.
    header.totalSize = readU32(data);
    header.headerSize = readU32(data + 4);
    header.format = readU32(data + 8);
    header.tag = readU32(data + 12);
    header.recordCount = readU32(data + 16);
    header.payloadSize = readU32(data + 20);
    if (header.headerSize != headerSize || header.format != format)
        return false;
    // The zero test must come first, as it guards the division. The division drops a remainder:
    // with 3 records, 2 extra bytes pass and 3 do not.
    if (header.recordCount == 0 || header.payloadSize / header.recordCount != recordSize)
        return false;

    const size_t payloadSize = header.payloadSize;
    // Subtracting from size, already known to cover the header, avoids a sum that could wrap for a
    // huge payloadSize.
    if (size - headerSize < payloadSize)
        return false;
    const uint8_t* payload = data + headerSize;
    const uint16_t computed = crc16Xmodem(payload, payloadSize);
    if (size - headerSize - payloadSize < trailerSize)
        return false;
    const uint8_t* trailer = payload + payloadSize;
    trailerSizeField = readU32(trailer);
    checksum = readU32(trailer + 4);
    // The stored checksum is 32 bits wide and the computed one 16, so its upper half must be zero
    // to match.
    if (trailerSizeField != trailerSize || checksum != computed)
        return false;

    // Records are decoded once the checksum holds. The payload may run up to recordCount - 1
    // bytes past the last record; those bytes count in the checksum only.
    records.clear();
    // The size checks have bounded recordCount by the bytes present, so a false count cannot cause
    // a huge reservation.
    records.reserve(header.recordCount);
    for (uint32_t r = 0; r < header.recordCount; ++r)
    {
        const uint8_t* p = payload + static_cast<size_t>(r) * recordSize;
        Record record;
        record.valueIndex = readU32(p + 4);
        const auto* name = reinterpret_cast<const char*>(p + 8);
        // A name may fill its field with no terminating zero; its length is then nameSize, and no
        // byte of the value behind it is read as text.
        const auto* end = static_cast<const char*>(std::memchr(name, 0, nameSize));
        const auto length = static_cast<int>(end != nullptr ? end - name : nameSize);
        // An ill-formed name does not fail the parse: the record is kept with an empty name and
        // the flag false, so later records keep their positions.
        record.nameIsValid = core::isWellFormedUtf8(name, static_cast<size_t>(length));
        if (record.nameIsValid)
            record.name = juce::String::fromUTF8(name, length);
        record.value = readDouble(p + 72);
        records.push_back(std::move(record));
    }
    return true;
}

// An empty list gives a sheet with no records, which parse refuses.
juce::MemoryBlock TweakSheetModel::write(const std::vector<Record>& list, uint32_t tag)
{
    const auto count = static_cast<uint32_t>(list.size());
    const uint32_t payloadSize = count * recordSize;
    // Zero-filled at the start, so each name is terminated and padded without further writes, and
    // equal lists give equal bytes and checksums.
    juce::MemoryBlock block(headerSize + payloadSize + trailerSize, true);
    auto* data = static_cast<uint8_t*>(block.getData());

    writeU32(data, headerSize + payloadSize + trailerSize);
    writeU32(data + 4, headerSize);
    writeU32(data + 8, format);
    writeU32(data + 12, tag);
    writeU32(data + 16, count);
    writeU32(data + 20, payloadSize);

    uint8_t* payload = data + headerSize;
    for (uint32_t r = 0; r < count; ++r)
    {
        uint8_t* p = payload + static_cast<size_t>(r) * recordSize;
        const Record& record = list[r];
        writeU32(p, recordMarker);
        writeU32(p + 4, record.valueIndex);
        const char* utf8 = record.name.toRawUTF8();
        // Keep the terminating zero inside the 64-byte field.
        const size_t n = utf8PrefixLength(utf8, std::strlen(utf8), nameSize - 1);
        std::memcpy(p + 8, utf8, n);
        writeDouble(p + 72, record.value);
    }

    uint8_t* trailer = payload + payloadSize;
    writeU32(trailer, trailerSize);
    // Must follow the record loop, since it covers the finished payload; header fields such as the
    // tag are outside it.
    writeU32(trailer + 4, crc16Xmodem(payload, payloadSize));
    return block;
}
} // namespace fx
