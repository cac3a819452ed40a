#include "sharing/RemoteMedia.h"

#include "foundation/realtime/SharedInstance.h"
#include "settings/ProgramServices.h"
#include "sharing/RemoteSettings.h"

namespace remote_media
{
void initialise(const juce::StringPairArray& configuration)
{
    initialise(configuration, ServiceManager::getBuiltInPlugins());
}

void initialise(const juce::StringPairArray& configuration, const ServiceManager::PluginFactories& factories)
{
    ServiceManager::deleteInstance();
    realtime::SharedInstance<ServiceManager>::get([&] { return new ServiceManager(configuration, factories); });
}

RemoteSettings* registerSettings()
{
    auto* remoteSettings = RemoteSettings::getInstance();
    // Every token setting at once, also those no service reads: none stays in the settings file.
    if (remoteSettings != nullptr && remoteSettings->migrateSettings())
        tarvelion_program::getProgramServices().saveSettings();
    return remoteSettings;
}

void settingsLoaded()
{
    if (auto* remoteSettings = RemoteSettings::getInstance();
        remoteSettings != nullptr && remoteSettings->migrateSettings())
        tarvelion_program::getProgramServices().saveSettings();
}

void shutdown()
{
    RemoteSettings::deleteInstance();
    ServiceManager::deleteInstance();
}
} // namespace remote_media
