#pragma once

#include <juce_core/juce_core.h>

namespace machine
{
/** The variable's value; empty when it is not set. */
juce::String getEnvironmentVariable(const juce::String& name);

/** The folders of PATH split at ":" (a double-quoted part may hold ":"), read once per process. */
const juce::StringArray& getSearchPath();

/** Looks for name, then name + "app", in the folder; result is the file found, or the empty file
    when neither exists (false). An empty folder text finds nothing. */
bool findInFolder(const juce::String& folder, const juce::String& name, juce::File& result);

/** findInFolder with name, then with each alternative name in order. */
bool findExecutable(const juce::String& folder, const juce::String& name, const juce::StringArray& alternatives,
                    juce::File& result);

/** For each PATH folder in order: findInFolder with name, then with each alternative. The folder
    order comes first: an alternative in an earlier folder wins over name in a later one. */
bool findInSearchPath(const juce::String& name, const juce::StringArray& alternatives, juce::File& result);

/** Whether this process may read the path (access with R_OK). */
bool isReadable(const juce::String& path);
bool isReadable(const juce::File& file);
/** isReadable("/"). */
bool isRootReadable();
} // namespace machine
