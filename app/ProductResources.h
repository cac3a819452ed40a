#pragma once

#include <juce_core/juce_core.h>

namespace tarvelion_program
{
/** A compiled-in product resource by name (its file's name with the extension): the bytes, with the
    byte count in size, or null and 0. The name is known by its hash alone, so another name of the
    same hash finds the same resource. No allocation, no lock: any thread. */
const char* getProductResource(const juce::String& name, int& size);
} // namespace tarvelion_program
