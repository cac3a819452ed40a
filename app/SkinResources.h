#pragma once

#include <juce_core/juce_core.h>

namespace tarvelion_program
{
/** A file of the compiled-in default skin by its path in the package ("\" between the folders):
    the bytes, with the byte count in size, or null and 0. The path is known by its hash alone, so
    another path of the same hash finds the same file. No allocation, no lock: any thread. */
const char* getSkinResource(const juce::String& path, int& size);

/** The skin's paths in the generator's order, "application.xml" first (UTF-8, "\" separators). */
extern const char* const skinResourcePaths[];
extern const int skinResourcePathsCount;
} // namespace tarvelion_program
