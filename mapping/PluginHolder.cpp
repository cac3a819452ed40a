/*
 * Keeps one holder, built on demand through SharedInstance, and hands out its plug-in, building
 * that on demand too.
 */
#include "mapping/PluginHolder.h"

#include "foundation/realtime/SharedInstance.h"

namespace mapped
{
using PluginHolderInstance = realtime::SharedInstance<PluginHolder>;

PluginHolder* PluginHolder::getInstance()
{
    return PluginHolderInstance::get([] { return new PluginHolder(); });
}

void PluginHolder::deleteInstance() { PluginHolderInstance::end(); }

PluginHolder::~PluginHolder()
{
    PluginHolderInstance::forget(this);
    plugin.reset();
}

Plugin* PluginHolder::getPlugin(const juce::File& newLocation)
{
    if (newLocation != location)
    {
        // The old plug-in goes before its successor is built, so pointers from earlier calls
        // dangle once the location changes.
        plugin.reset();
        location = newLocation;
    }
    if (plugin == nullptr)
        plugin = std::make_unique<Plugin>();
    return plugin.get();
}
} // namespace mapped
