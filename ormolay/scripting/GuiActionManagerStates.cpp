/*
 * Carries changes of controls, settings, data-source selections and displays to the layout's
 * components and the scripts' handlers. A control state that arrives on the message thread is
 * applied at once; one from another thread waits in a queue for processChangedStates, and both end
 * in applyState. That function sets the bound components first and queues the command handlers
 * second, using per-address tables that are emptied when the component registry's version or the
 * handlers' version moves on. Settings and selections skip the queue and go straight to their
 * handlers.
 */
#include "control/DataSourceRegistry.h"
#include "ormolay/components/StylableImageSliderComponent.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/scripting/GuiActionManager.h"

namespace ormolay
{
// --- states ---------------------------------------------------------------------------------------

void GuiActionManager::stateChanged(const control::ControlCenter*, const control::ControlState& state)
{
    if (state.origin != 0)
        return;
    {
        // The lock covers only this test and is released before the state is applied or queued, so
        // it is not held together with stateLock here.
        const juce::ScopedLock guard(handlerLock);
        if (aliasTranslator == nullptr)
            return;
    }
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        applyState(state);
        return;
    }
    // Once the message loop has been told to stop, a queued state may find no one to apply it, so
    // it is dropped.
    if (juce::MessageManager::getInstance()->hasStopMessageBeenSent())
        return;
    const juce::ScopedLock guard(stateLock);
    fillingStates->push_back(state);
    // Set after the push and with release order, so a thread that reads the flag with acquire
    // order also sees the queued state.
    statesQueued.store(true, std::memory_order_release);
}

void GuiActionManager::processChangedStates()
{
    const juce::ScopedLock guard(stateLock);
    // The loop below runs until its queue is empty, so each swap hands the writers an empty queue
    // to fill.
    std::swap(drainingStates, fillingStates);
    while (!drainingStates->empty())
    {
        // The state is copied and taken off the queue before it is applied, so it is no longer
        // queued while components react to it.
        const auto state = drainingStates->front();
        drainingStates->pop_front();
        applyState(state);
    }
}

size_t GuiActionManager::AddressHash::operator()(const control::ControlAddress& address) const noexcept
{
    // Every field, whether the address's space reads it or not: two equal addresses that differ in
    // an unread field have an entry each, both right.
    const auto& f = address.getFields();
    // The space fills the upper 32 bits and the application the lower. The other fields are
    // shifted side by side: first 1, second 2, group 3 and control 4 give 0x04030201. The last
    // step folds high bits back into the low ones, which choose the bucket.
    auto h = static_cast<juce::uint64>(static_cast<juce::uint32>(address.getSpace())) << 32 | f.application;
    h = h * 0x9e3779b97f4a7c15ull
        ^ (static_cast<juce::uint64>(f.first) | static_cast<juce::uint64>(f.second) << 8
           | static_cast<juce::uint64>(f.group) << 16 | static_cast<juce::uint64>(f.control) << 24);
    return static_cast<size_t>(h * 0xff51afd7ed558ccdull ^ (h >> 29));
}

GuiActionManager::BoundHolders GuiActionManager::holdersBoundTo(const control::ControlAddress& address) const
{
    // One shared empty list serves every address without holders. It is stored in the table as
    // well, so repeated states for such an address do not search the registry again.
    static const BoundHolders none = std::make_shared<const juce::Array<LayoutComponent*>>();
    if (layoutManager == nullptr)
        return none;
    const auto& registry = layoutManager->getRegistry();
    // A bounded table: the addresses states come for are the program's controls, a few thousand.
    if (registry.getVersion() != boundHoldersVersion || boundHolders.size() > 8192)
    {
        boundHolders.clear();
        boundHoldersVersion = registry.getVersion();
    }
    const auto known = boundHolders.find(address);
    if (known != boundHolders.end())
        return known->second;
    juce::Array<LayoutComponent*> holders;
    for (auto* registered : registry.getComponentsByControlAddress(textOf(address)))
        if (auto* holder = dynamic_cast<LayoutComponent*>(registered))
            holders.add(holder);
    auto shared = holders.isEmpty() ? none : std::make_shared<const juce::Array<LayoutComponent*>>(std::move(holders));
    boundHolders.emplace(address, shared);
    // The caller shares ownership, so a list being looped over survives if the table is cleared
    // meanwhile.
    return shared;
}

// Keeps the text of an address so that it is built once. The returned reference lasts until the
// table is cleared, which a later call may do, so use it at once and do not store it.
const juce::String& GuiActionManager::textOf(const control::ControlAddress& address) const
{
    // Bounded as the holders' table is.
    if (addressTexts.size() > 8192)
        addressTexts.clear();
    const auto known = addressTexts.find(address);
    if (known != addressTexts.end())
        return known->second;
    return addressTexts.emplace(address, address.toString()).first->second;
}

juce::StringArray GuiActionManager::handlersFor(const control::ControlAddress& address) const
{
    // The version first: a change made while the table is read moves it on again, so what was read
    // is read anew at the next state.
    const auto version = commandHandlersVersion.load();
    if (version != handlersByAddressVersion || handlersByAddress.size() > 8192)
    {
        handlersByAddress.clear();
        handlersByAddressVersion = version;
    }
    const auto known = handlersByAddress.find(address);
    if (known != handlersByAddress.end())
        return known->second;
    // Only a miss takes handlerLock, inside getCommandHandlers. An empty list is stored too, which
    // keeps states without handlers cheap.
    const auto handlers = getCommandHandlers(address);
    handlersByAddress.emplace(address, handlers);
    return handlers;
}

void GuiActionManager::applyState(const control::ControlState& state)
{
    const auto holders = holdersBoundTo(state.address);
    for (auto* holder : *holders)
    {
        // Setting the value may run code that deletes the holder, so it is touched again only if
        // this pointer still stands.
        const juce::Component::SafePointer<LayoutComponent> alive(holder);
        holder->setComponentValue(state.address, state.value);
        if (alive != nullptr)
            if (auto* slider = dynamic_cast<juce::Slider*>(holder->getStylableComponent()))
                handleSliderValue(slider, true, false);
    }

    const auto handlers = handlersFor(state.address);
    if (handlers.isEmpty())
        return;
    juce::String alias;
    {
        // The translator is tested again because the lock was released since stateChanged looked;
        // without one the alias stays empty.
        const juce::ScopedLock guard(handlerLock);
        if (aliasTranslator != nullptr)
            alias = aliasTranslator->aliasOf(state.address);
    }
    // The value goes to the handler as a typed value; a Real one as its text.
    juce::Array<juce::var> arguments { alias };
    const auto& value = state.value;
    // The alias comes first and the value second: an integer 3 gives the arguments alias, 3. A
    // trigger has no value, so its handlers get the alias alone. A value of an unlisted type
    // queues nothing.
    switch (value.getType())
    {
        case control::ControlValue::triggerType: break;
        case control::ControlValue::logicType: arguments.add(value.getLogic()); break;
        case control::ControlValue::integerType: arguments.add(value.getInteger()); break;
        case control::ControlValue::normalType: arguments.add(value.getNormal()); break;
        case control::ControlValue::realType: arguments.add(juce::String(value.getReal())); break;
        case control::ControlValue::stringType: arguments.add(value.getString()); break;
        default: return;
    }
    for (const auto& handler : handlers)
        queueHandler(handler, arguments, "controlstateChanged");
}

void GuiActionManager::takeOverChanged(const control::ControlAddress& address, const control::ControlValue& value,
                                       const control::ControlValue&)
{
    const auto holders = holdersBoundTo(address);
    // Only image sliders show a take-over value; other holders bound to the address are passed
    // over.
    for (auto* holder : *holders)
        if (auto* slider = dynamic_cast<StylableImageSliderComponent*>(holder->getStylableComponent()))
            slider->setTakeOverValue(value.getNormal());
}

// Handlers registered while the centre was still registering wait in the pending table; this is
// the moment when their addresses can be resolved.
void GuiActionManager::controllablesRegistered() { resolvePendingCommandHandlers(); }

// --- settings -------------------------------------------------------------------------------------

void GuiActionManager::setSettingsManager(settings::SettingsManager* settings)
{
    // Setting the same manager again must not add this listener twice. Otherwise the old manager
    // is left before the pointer changes, and null only detaches.
    if (settings == settingsManager)
        return;
    if (settingsManager != nullptr)
        settingsManager->removeListener(this);
    settingsManager = settings;
    if (settingsManager != nullptr)
        settingsManager->addListener(this);
}

void GuiActionManager::settingChanged(const settings::SettingsManager* settings, int id)
{
    if (settings == nullptr || layoutManager == nullptr || !settings->hasSetting(id))
        return;
    // The cast is there to call getSetting on a const manager; only the key is read through it.
    auto& store = const_cast<settings::SettingsManager&>(*settings);
    const auto key = store.getSetting(id).getKey();
    // Only what the skin may read reaches its scripts; a secret setting never does.
    if (!layoutManager->getInternalSettings().isProgramSettingReadable(key))
        return;
    const auto handlers = getSettingHandlers(key);
    if (handlers.isEmpty())
        return;
    const auto& value = settings->getValue(id);
    // Handlers get the key first and the typed value second. A value of an unlisted type queues
    // nothing.
    juce::Array<juce::var> arguments { key };
    switch (value.getType())
    {
        case settings::PropertyValue::typeBool: arguments.add(value.getBoolValue()); break;
        case settings::PropertyValue::typeInt: arguments.add(value.getIntValue()); break;
        case settings::PropertyValue::typeDouble: arguments.add(value.getDoubleValue()); break;
        case settings::PropertyValue::typeString: arguments.add(value.getStringValue()); break;
        default: return;
    }
    for (const auto& handler : handlers)
        queueHandler(handler, arguments, "settingChanged");
}

// --- data-source selections -------------------------------------------------------------------

/** Follows the source of one URI (the registry's placeholder until a source registers, which the
    registry hands the watcher over to) for the selection handlers of that URI. */
class GuiActionManager::SelectionWatcher : public DataSourceListener
{
public:
    // The watcher keeps a plain reference, so the manager must outlive it.
    SelectionWatcher(GuiActionManager& owner, const juce::String& sourceUri) : manager(owner), uri(sourceUri) {}
    ~SelectionWatcher() override
    {
        // Leaves the source it still follows, so that the source does not call a destroyed
        // listener.
        if (auto* source = getDataSource())
            source->removeListener(this);
    }
    void selectionChanged(DataSourceBase* source) override
    {
        if (source != nullptr)
            manager.datasourceSelectionChanged(uri, *source);
    }

private:
    GuiActionManager& manager;
    const juce::String uri;
};

void GuiActionManager::watchSelection(const juce::String& uri)
{
    auto& watcher = selectionWatchers[uri];
    // One watcher serves all handlers of a URI, so a repeated call changes nothing while it
    // follows a source. A watcher that has lost its source is kept and attached again below.
    if (watcher != nullptr && watcher->getDataSource() != nullptr)
        return;
    if (watcher == nullptr)
        watcher = std::make_shared<SelectionWatcher>(*this, uri);
    DataSourceRegistry::getInstance().getDataSource(uri)->addListener(watcher.get(), true);
}

void GuiActionManager::datasourceSelectionChanged(const juce::String& uri, DataSourceBase& source)
{
    juce::StringArray handlers;
    {
        const juce::ScopedLock guard(handlerLock);
        const auto range = selectionHandlers.equal_range(uri);
        for (auto entry = range.first; entry != range.second; ++entry)
            handlers.add(entry->second);
    }
    // Read once, so all handlers get the same index, after the URI as their first argument.
    const int selected = source.getFirstSelectedIndex();
    for (const auto& handler : handlers)
        queueHandler(handler, { uri, selected }, "datasourceSelectionChanged");
}

// --- displays -------------------------------------------------------------------------------------

void GuiActionManager::displayChanged() { monitorCount = juce::Desktop::getInstance().getDisplays().displays.size(); }
} // namespace ormolay
