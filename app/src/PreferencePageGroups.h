#pragma once

#include "settings/SettingsManager.h"

namespace tarvelion_program
{
/** Stand-in settings groups that give the settings panel its pages (General, Audio unless in the
    plug-in build, Autopilot and Video in the video edition, Recording, Keyboard, Midi) until the
    product's own groups take their place; a name the manager already holds is left to its group.
    Message thread, at start-up. */
void addPreferencePageGroups(settings::SettingsManager& manager);
} // namespace tarvelion_program
