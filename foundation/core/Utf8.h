#pragma once

#include <cstddef>

namespace core
{
/** True when the bytes are UTF-8 as the standard has it: no zero byte, no overlong form (such as
    C0 80 for a zero), no surrogate half and nothing past U+10FFFF. The framework's own check lets
    overlong forms through, and its strings read an overlong zero as their end in some operations
    and not in others (a substring then writes past its buffer), so outside text is checked here
    before it becomes a string. */
bool isWellFormedUtf8(const char* bytes, size_t length);
} // namespace core
