#include "sharing/RemoteMedia.h"

#include "foundation/realtime/SharedInstance.h"
#include "sharing/ServiceManager.h"

namespace remote_media
{
void initialise(const juce::StringPairArray& configuration)
{
    ServiceManager::deleteInstance();
    realtime::SharedInstance<ServiceManager>::get([&] { return new ServiceManager(configuration); });
}

void registerSettings() {}

void shutdown() { ServiceManager::deleteInstance(); }
} // namespace remote_media
