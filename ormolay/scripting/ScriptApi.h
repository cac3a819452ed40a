#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace ormolay
{
/** One global script function's entry in the help table: its name, signature and help texts. */
struct ScriptFunctionHelp
{
    juce::String name, signature, help;
};

/** The help table, in registration order: filled by the first script context of the process and
    kept unchanged from then on, so that every later context lists each function once. */
std::vector<ScriptFunctionHelp> getScriptFunctionHelp();
} // namespace ormolay
