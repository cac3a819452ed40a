#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

namespace slyde
{
/** The tagged content of a value: a 32-bit tag saying how the 8-byte payload is used. The cell
    knows nothing of types; the value's type writes, reads, copies and destroys it. A plain record:
    it never frees what a pointer cell points to (the owning type's destroyData does). */
class ValueCell
{
public:
    /** Tag values; they are part of every value's contract, so never renumber them. */
    enum Tag : int32_t
    {
        emptyTag = 0,
        pointerTag = 1,
        boolTag = 2,
        uint8Tag = 3,
        uint16Tag = 4,
        uint32Tag = 5,
        uint64Tag = 6,
        int8Tag = 7,
        int16Tag = 8,
        int32Tag = 9,
        int64Tag = 10,
        floatTag = 11,
        doubleTag = 12
    };

    /** An empty cell (tag 0). */
    ValueCell() noexcept = default;
    explicit ValueCell(void* p) noexcept { setPointer(p); }
    explicit ValueCell(bool b) noexcept { setBool(b); }
    explicit ValueCell(uint8_t v) noexcept { setUint8(v); }
    explicit ValueCell(uint16_t v) noexcept { setUint16(v); }
    explicit ValueCell(uint32_t v) noexcept { setUint32(v); }
    explicit ValueCell(uint64_t v) noexcept { setUint64(v); }
    explicit ValueCell(int8_t v) noexcept { setInt8(v); }
    explicit ValueCell(int16_t v) noexcept { setInt16(v); }
    explicit ValueCell(int32_t v) noexcept { setInt32(v); }
    explicit ValueCell(int64_t v) noexcept { setInt64(v); }
    explicit ValueCell(float v) noexcept { setFloat(v); }
    explicit ValueCell(double v) noexcept { setDouble(v); }

    // Copies are bit for bit: a copied pointer cell shares the pointer.
    ValueCell(const ValueCell&) noexcept = default;
    ValueCell& operator=(const ValueCell&) noexcept = default;

    int32_t getTag() const noexcept { return tag; }
    /** Marks the cell empty; the payload is left as it was and ignored from now on. */
    void clear() noexcept { tag = emptyTag; }

    bool isEmpty() const noexcept { return tag == emptyTag; }
    bool isNotEmpty() const noexcept { return tag != emptyTag; }
    bool isPointer() const noexcept { return tag == pointerTag; }
    bool isBool() const noexcept { return tag == boolTag; }
    bool isUint8() const noexcept { return tag == uint8Tag; }
    bool isUint16() const noexcept { return tag == uint16Tag; }
    bool isUint32() const noexcept { return tag == uint32Tag; }
    bool isUint64() const noexcept { return tag == uint64Tag; }
    bool isInt8() const noexcept { return tag == int8Tag; }
    bool isInt16() const noexcept { return tag == int16Tag; }
    bool isInt32() const noexcept { return tag == int32Tag; }
    bool isInt64() const noexcept { return tag == int64Tag; }
    bool isFloat() const noexcept { return tag == floatTag; }
    bool isDouble() const noexcept { return tag == doubleTag; }

    // Setters write tag and payload together. The unused payload bytes are zeroed so that a read
    // under another tag gives the same bits every time.
    void setPointer(void* p) noexcept { write(pointerTag, p); }
    void setBool(bool b) noexcept { write(boolTag, static_cast<uint8_t>(b ? 1 : 0)); }
    void setUint8(uint8_t v) noexcept { write(uint8Tag, v); }
    void setUint16(uint16_t v) noexcept { write(uint16Tag, v); }
    void setUint32(uint32_t v) noexcept { write(uint32Tag, v); }
    void setUint64(uint64_t v) noexcept { write(uint64Tag, v); }
    void setInt8(int8_t v) noexcept { write(int8Tag, v); }
    void setInt16(int16_t v) noexcept { write(int16Tag, v); }
    void setInt32(int32_t v) noexcept { write(int32Tag, v); }
    void setInt64(int64_t v) noexcept { write(int64Tag, v); }
    void setFloat(float v) noexcept { write(floatTag, v); }
    void setDouble(double v) noexcept { write(doubleTag, v); }

    // Getters do not check the tag: under another tag they reinterpret the payload's bits.
    // Callers test the type (or the tag) first.
    void* getPointer() const noexcept { return read<void*>(); }
    bool getBool() const noexcept { return read<uint8_t>() != 0; }
    uint8_t getUint8() const noexcept { return read<uint8_t>(); }
    uint16_t getUint16() const noexcept { return read<uint16_t>(); }
    uint32_t getUint32() const noexcept { return read<uint32_t>(); }
    uint64_t getUint64() const noexcept { return read<uint64_t>(); }
    int8_t getInt8() const noexcept { return read<int8_t>(); }
    int16_t getInt16() const noexcept { return read<int16_t>(); }
    int32_t getInt32() const noexcept { return read<int32_t>(); }
    int64_t getInt64() const noexcept { return read<int64_t>(); }
    float getFloat() const noexcept { return read<float>(); }
    double getDouble() const noexcept { return read<double>(); }

    /** Exchanges tag and payload with another cell. */
    void swap(ValueCell& other) noexcept
    {
        std::swap(tag, other.tag);
        std::swap(payload, other.payload);
    }

    /** The identity of the data: null when empty, the stored pointer for a pointer cell, the
        address of the payload inside this cell otherwise. */
    const void* getDataAddress() const noexcept
    {
        if (tag == emptyTag)
            return nullptr;
        if (tag == pointerTag)
            return getPointer();
        return payload;
    }

private:
    template <typename T>
    void write(Tag newTag, T v) noexcept
    {
        static_assert(sizeof(T) <= sizeof(payload));
        std::memset(payload, 0, sizeof(payload));
        std::memcpy(payload, &v, sizeof(T));
        tag = newTag;
    }

    template <typename T>
    T read() const noexcept
    {
        static_assert(sizeof(T) <= sizeof(payload));
        T v;
        std::memcpy(&v, payload, sizeof(T));
        return v;
    }

    // A plain record by design: no leak detector, no count. Every value holds one by value.
    int32_t tag = emptyTag;
    alignas(8) unsigned char payload[8] = {};
};

inline void swap(ValueCell& a, ValueCell& b) noexcept { a.swap(b); }
} // namespace slyde
