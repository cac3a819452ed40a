#pragma once

#include <juce_core/juce_core.h>

namespace settings
{
class SettingsManager;
}

namespace osc
{
/** The remote server's settings: the service names of the remote clients the user allowed (one a
    line), and the name the server's advertisement shows as its user (empty by default). */
namespace remoteSettingIds
{
constexpr int approvedClients = static_cast<int>(0xff060000u);
constexpr int displayName = static_cast<int>(0xff060001u);
} // namespace remoteSettingIds

/** Defines both settings (hidden, persistent) unless they are defined already. Before the settings
    file is loaded, so that the stored values are read. */
void defineRemoteSettings(settings::SettingsManager& manager);

/** The approved names in the program's settings; none without settings. */
juce::StringArray getApprovedClientNames();
/** Adds the name to the approved names and writes the settings. */
void approveClientName(const juce::String& name);
/** The display name for the advertisement; empty without settings. */
juce::String getAdvertisedDisplayName();
} // namespace osc
