#pragma once

#include <cstddef>

namespace control
{
/** The built-in picture of a controller without an icon of its own. */
extern const unsigned char defaultControllerIconPng[];
extern const size_t defaultControllerIconPngSize;
} // namespace control
