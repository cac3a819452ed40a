#pragma once

#include <juce_core/juce_core.h>

// The tests' own skin package (app/tests/skin-fixture), compiled in by the skin table generator.
namespace skin_fixture
{
const char* getFixtureSkinResource(const juce::String& path, int& size);
extern const char* const fixtureSkinPaths[];
extern const int fixtureSkinPathsCount;
} // namespace skin_fixture
