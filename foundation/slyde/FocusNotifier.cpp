#include "foundation/slyde/FocusNotifier.h"

#include <algorithm>

namespace slyde
{
namespace
{
FocusNotifierRegistry* registryInstance = nullptr;
} // namespace

void FocusNotifier::notifyFocusGained()
{
    notify(this, core::NullaryNotification<FocusNotifier, FocusListener, &FocusListener::focusGained>());
}

void FocusNotifier::notifyFocusLost()
{
    notify(this, core::NullaryNotification<FocusNotifier, FocusListener, &FocusListener::focusLost>());
}

FocusNotifierRegistry::FocusNotifierRegistry() { registryInstance = this; }

FocusNotifierRegistry::~FocusNotifierRegistry()
{
    if (registryInstance == this)
        registryInstance = nullptr;
}

FocusNotifierRegistry* FocusNotifierRegistry::getInstance() noexcept { return registryInstance; }

void FocusNotifierRegistry::registerNotifier(const juce::String& name, const core::Ref<FocusNotifier>& notifier)
{
    if (notifier == nullptr || nameOf.count(notifier.get()) != 0)
        return;
    notifiers.push_back(notifier);
    byName[name] = notifier.get();
    nameOf[notifier.get()] = name;
    for (auto* listener : subscriptions[name])
        notifier->addListener(listener);
}

void FocusNotifierRegistry::unregisterNotifier(const juce::String& name, const core::Ref<FocusNotifier>& notifier)
{
    const auto found = nameOf.find(notifier.get());
    if (found == nameOf.end())
        return;
    byName.erase(found->second);
    nameOf.erase(found);
    notifiers.erase(std::find(notifiers.begin(), notifiers.end(), notifier));
    for (auto* listener : subscriptions[name])
        notifier->removeListener(listener);
}

void FocusNotifierRegistry::addFocusListener(const juce::String& name, FocusListener* listener)
{
    subscriptions[name].push_back(listener);
    if (const auto found = byName.find(name); found != byName.end())
        found->second->addListener(listener);
}

void FocusNotifierRegistry::removeFocusListener(const juce::String& name, FocusListener* listener)
{
    auto& list = subscriptions[name];
    if (const auto at = std::find(list.begin(), list.end(), listener); at != list.end())
        list.erase(at);
    if (const auto found = byName.find(name); found != byName.end())
        found->second->removeListener(listener);
}
} // namespace slyde
