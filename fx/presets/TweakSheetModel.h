#pragma once

#include "foundation/core/RefCounted.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fx
{
/** The in-memory image of a tweak sheet: the binary record of an effect's settings as
    (tweak name, value index, value) records between a 24-byte header and an 8-byte trailer
    holding a CRC-16/XMODEM of the records. Every integer is a little-endian u32, every value a
    little-endian IEEE 754 double. */
class TweakSheetModel : public core::RefCounted
{
public:
    static constexpr uint32_t headerSize = 24;
    static constexpr uint32_t trailerSize = 8;
    static constexpr uint32_t recordSize = 80;
    static constexpr uint32_t nameSize = 64;
    static constexpr uint32_t format = 256;
    static constexpr uint32_t builtInTag = 2;
    static constexpr uint32_t recordMarker = 0xDEADBEEF;

    struct Record
    {
        uint32_t valueIndex = 0;
        juce::String name; // at most 63 bytes of UTF-8 are written
        double value = 0.0;
        bool nameIsValid = true; // false: the stored name is not UTF-8 and addresses nothing
    };

    struct Header
    {
        uint32_t totalSize = 0;
        uint32_t headerSize = 0;
        uint32_t format = 0;
        uint32_t tag = 0;
        uint32_t recordCount = 0;
        uint32_t payloadSize = 0;
    };

    TweakSheetModel() = default;

    /** Validates a sheet and fills this image from it; false (the image then undefined) when the
        sheet is too short, has a wrong header size or format, no records, a payload that is not
        80 bytes per record, a cut-off payload or trailer, a wrong trailer size or checksum. */
    bool parse(const void* bytes, size_t size);

    /** The sheet of these records, with the header and trailer computed. */
    static juce::MemoryBlock write(const std::vector<Record>& records, uint32_t tag = builtInTag);

    /** CRC-16/XMODEM: polynomial 0x1021, initial value 0, no reflection, no final XOR. */
    static uint16_t crc16Xmodem(const uint8_t* data, size_t size) noexcept;

    const Header& getHeader() const { return header; }
    const std::vector<Record>& getRecords() const { return records; }
    uint32_t getTrailerSize() const { return trailerSizeField; }
    uint32_t getChecksum() const { return checksum; }

private:
    Header header;
    std::vector<Record> records;
    uint32_t trailerSizeField = 0;
    uint32_t checksum = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TweakSheetModel)
};
} // namespace fx
