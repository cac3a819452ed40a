#pragma once

#include "control/ControllerMapping.h"

#include <map>

namespace control::centre
{
/** The control centre's device names and controller mappings; message thread. */
struct QueryState
{
    /** Family code to device code to display name. */
    std::map<uint8_t, std::map<uint8_t, juce::String>> deviceNames;
    ControllerMappingsByKind controllerMappings;
};
} // namespace control::centre
