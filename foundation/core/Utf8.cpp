/*
 * Judges a byte range in one forward pass, decoding each sequence from its lead byte and giving up
 * at the first one that breaks a rule; an empty range passes.
 */
#include "foundation/core/Utf8.h"

namespace core
{
bool isWellFormedUtf8(const char* bytes, size_t length)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < length)
    {
        const unsigned char lead = p[i];
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned int code = 0, lowest = 0;
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            extra = 1;
            code = lead & 0x1Fu;
            lowest = 0x80;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            extra = 2;
            code = lead & 0x0Fu;
            lowest = 0x800;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            extra = 3;
            code = lead & 0x07u;
            lowest = 0x10000;
        }
        else
            return false; // a continuation byte, an overlong two-byte lead (C0, C1) or past F4
        // The continuation bytes must fit before they are read: E2 82 at the very end leaves 2
        // bytes for an extra of 2, so it fails here.
        if (length - i <= static_cast<size_t>(extra))
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const unsigned char next = p[i + static_cast<size_t>(k)];
            if ((next & 0xC0u) != 0x80u)
                return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // Needs the whole code: E0 9F BF decodes to 7FF, below 800, and ED A0 80 to the surrogate
        // D800.
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}
} // namespace core
