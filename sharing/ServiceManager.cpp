#include "sharing/ServiceManager.h"

#include "foundation/realtime/SharedInstance.h"

namespace remote_media
{
using ServiceManagerHolder = realtime::SharedInstance<ServiceManager>;

ServiceManager& ServiceManager::getInstance()
{
    return *ServiceManagerHolder::get([] { return new ServiceManager(); });
}

ServiceManager* ServiceManager::getInstanceWithoutCreating() noexcept
{
    return ServiceManagerHolder::getWithoutCreating();
}

void ServiceManager::deleteInstance() { ServiceManagerHolder::end(); }

ServiceManager::ServiceManager(const juce::StringPairArray& serviceConfiguration) : configuration(serviceConfiguration)
{
}

ServiceManager::~ServiceManager() { ServiceManagerHolder::forget(this); }

bool ServiceManager::handleRedirect(const juce::URL&) { return false; }

bool ServiceManager::isServiceEnabled(const juce::String& serviceWord) const
{
    return configuration.getValue(serviceWord + "_ENABLED", "false") == "true";
}
} // namespace remote_media
