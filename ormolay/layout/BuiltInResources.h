#pragma once

namespace ormolay::builtin
{
/** One file of the built-in skin package, compiled in from ormolay/layout/resources/. */
struct BuiltInResource
{
    const char* name; // the package path with "\" separators
    const unsigned char* data;
    int size;
};

extern const BuiltInResource resources[];
extern const int numResources;
} // namespace ormolay::builtin
