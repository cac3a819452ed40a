/*
 * Keeps the approved client names and the advertised display name as hidden text settings. The
 * names are stored as one text with a name per line, split on reading and joined again on writing.
 */
#include "remote/RemoteSettings.h"

#include "settings/ProgramServices.h"
#include "settings/SettingsManager.h"

namespace osc
{
void defineRemoteSettings(settings::SettingsManager& manager)
{
    const std::pair<int, const char*> keys[] = { { remoteSettingIds::approvedClients, "remoteApprovedClients" },
                                                 { remoteSettingIds::displayName, "remoteDisplayName" } };
    // Settings already defined are left alone, so calling this again changes nothing.
    for (const auto& [id, key] : keys)
        if (!manager.hasSetting(id))
        {
            settings::Setting setting(id);
            setting.defineHidden(key, settings::PropertyValue(juce::String()));
            manager.addSetting(setting);
        }
}

namespace
{
juce::String remoteSettingText(int id)
{
    auto* manager = tarvelion_program::getProgramServices().getSettings();
    // Without a manager or the definition the result is an empty text, hence no approved names.
    if (manager == nullptr || !manager->hasSetting(id))
        return {};
    return manager->getValue(id).getStringValue();
}
} // namespace

juce::StringArray getApprovedClientNames()
{
    juce::StringArray names;
    names.addLines(remoteSettingText(remoteSettingIds::approvedClients));
    names.removeEmptyStrings();
    return names;
}

void approveClientName(const juce::String& name)
{
    auto& services = tarvelion_program::getProgramServices();
    auto* manager = services.getSettings();
    if (manager == nullptr || !manager->hasSetting(remoteSettingIds::approvedClients))
        return;
    auto names = getApprovedClientNames();
    // The comparison is case-sensitive. A name already listed leaves the list as it was, and the
    // settings are still saved.
    names.addIfNotAlreadyThere(name);
    manager->setValue(remoteSettingIds::approvedClients, settings::PropertyValue(names.joinIntoString("\n")));
    services.saveSettings();
}

juce::String getAdvertisedDisplayName() { return remoteSettingText(remoteSettingIds::displayName); }
} // namespace osc
