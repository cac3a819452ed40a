#include "ormolay/layout/LayoutManager.h"

#include "control/DataSourceRegistry.h"
#include "foundation/realtime/SharedInstance.h"

namespace ormolay
{
using LayoutManagerHolder = realtime::SharedInstance<LayoutManager>;

LayoutManagerListener::LayoutManagerListener(bool autoRegister) : autoRegistered(autoRegister)
{
    if (autoRegistered)
        LayoutManager::getInstance().addListener(this);
}

LayoutManagerListener::~LayoutManagerListener()
{
    if (!autoRegistered)
        return;
    if (auto* manager = LayoutManager::getInstanceWithoutCreating())
        manager->removeListener(this);
}

LayoutManager& LayoutManager::getInstance()
{
    return *LayoutManagerHolder::get([] { return new LayoutManager(); });
}

LayoutManager* LayoutManager::getInstanceWithoutCreating() noexcept
{
    return LayoutManagerHolder::getWithoutCreating();
}

void LayoutManager::deleteInstance() { LayoutManagerHolder::end(); }

LayoutManager::~LayoutManager() { LayoutManagerHolder::forget(this); }

void LayoutManager::saveState()
{
    internalSettings.save({});
    if (auto* registry = DataSourceRegistry::getInstanceWithoutCreating())
        registry->saveStates();
}

void LayoutManager::notifyLayoutWillBeReInitialized(SkinSource* source)
{
    notify(this, core::UnaryNotification<LayoutManager, LayoutManagerListener, SkinSource*,
                                         &LayoutManagerListener::layoutWillBeReInitialized>(source));
}

void LayoutManager::notifyLayoutInitializationComplete()
{
    notify(this, core::NullaryNotification<LayoutManager, LayoutManagerListener,
                                           &LayoutManagerListener::layoutInitializationComplete>());
}
} // namespace ormolay
