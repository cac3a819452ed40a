/*
 * Fills a preset record, borrowing the sheet by pointer but copying the name into the record's own
 * array.
 */
#include "fx/presets/PresetDescriptor.h"

#include <cstring>

namespace fx
{
PresetDescriptor::PresetDescriptor(const void* sheet, int32_t byteCount, const char* text, bool a, bool b, bool on,
                                   int32_t variantCode)
    : blob(static_cast<const uint8_t*>(sheet)), size(byteCount), optionA(a), optionB(b), enabled(on),
      variant(variantCode)
{
    // The name then stays empty, zeroed by its member initialiser.
    if (text == nullptr)
        return;
    size_t n = std::strlen(text);
    if (n > static_cast<size_t>(maxNameBytes))
    {
        n = maxNameBytes;
        // text[n] is the first byte left out: a two-byte character at bytes 23 and 24 moves n from
        // 24 to 23.
        while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80)
            --n; // never cut a character in two
    }
    std::memcpy(name, text, n);
    name[n] = 0;
}

const PresetDescriptor& PresetDescriptor::getInvalid()
{
    static const PresetDescriptor invalid(nullptr, 0, "invalid", false, false, false, 0);
    return invalid;
}
} // namespace fx
