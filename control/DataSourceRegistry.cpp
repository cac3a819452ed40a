/*
 * Maps URIs to data sources and lets a client ask for a source before it exists. Such a request
 * gets an empty placeholder, and registerDataSource later restores the real source's state and
 * moves the placeholder's listeners to it. Saved states live in one property set keyed by URI,
 * which setSettingsStore fills and saveStates writes back. The system font source registers here
 * but stays owned by its registrar.
 */
#include "control/DataSourceRegistry.h"

#include "foundation/core/DocumentReader.h"
#include "settings/SettingsManager.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace ormolay
{
namespace
{
// Set by getInstance and cleared by the destructor, so it is null before first use and after
// deletion.
DataSourceRegistry* dataSourceRegistryInstance = nullptr;
} // namespace

DataSourceRegistry::~DataSourceRegistry()
{
    // Each placeholder tells its listeners that it goes while it is still the registry's source
    // for its URI, so that combined sources drop it instead of asking for a new one.
    while (!placeholders.empty())
    {
        // The first entry is fetched anew each round, since a listener's reaction may add
        // placeholders.
        auto first = placeholders.begin();
        // Deleted while the entry still holds the pointer; the release that follows keeps erase
        // from deleting it a second time.
        delete first->second.get();
        (void) first->second.release();
        placeholders.erase(first);
    }
    for (const auto& uri : owned)
    {
        if (auto found = registered.find(uri); found != registered.end())
        {
            auto* source = found->second;
            // Taken out of the map before the deletion, so that lookups made by its listeners do
            // not find a source that is going away. A source unregistered earlier is not found and
            // not deleted.
            registered.erase(found);
            delete source;
        }
    }
    savedStates.clear();
    if (dataSourceRegistryInstance == this)
        dataSourceRegistryInstance = nullptr;
}

DataSourceRegistry& DataSourceRegistry::getInstance()
{
    if (dataSourceRegistryInstance == nullptr)
        dataSourceRegistryInstance = new DataSourceRegistry();
    return *dataSourceRegistryInstance;
}

DataSourceRegistry* DataSourceRegistry::getInstanceWithoutCreating() noexcept { return dataSourceRegistryInstance; }

void DataSourceRegistry::deleteInstance() { delete dataSourceRegistryInstance; }

DataSourceBase* DataSourceRegistry::getDataSource(const juce::String& uri)
{
    if (auto found = registered.find(uri); found != registered.end())
        return found->second;
    // The lookup creates an empty entry for a new URI, filled just below; later requests for the
    // URI get the same placeholder.
    auto& placeholder = placeholders[uri];
    if (placeholder == nullptr)
        placeholder = std::make_unique<DataSource>(uri, 0, 0);
    return placeholder.get();
}

bool DataSourceRegistry::registerDataSource(DataSourceBase* source, bool takeOwnership)
{
    if (source == nullptr || registered.count(source->getUri()) != 0)
        return false;
    const juce::String uri = source->getUri();
    registered[uri] = source;
    // Restored before the listeners move, so their immediate dataSourceChanged already sees the
    // restored items.
    if (source->isPersistent())
        restore(*source);
    if (takeOwnership)
        owned.addIfNotAlreadyThere(uri);
    // The placeholder stays in the map after losing its listeners, so pointers handed out by
    // getDataSource remain valid.
    if (auto found = placeholders.find(uri); found != placeholders.end())
    {
        auto& placeholder = *found->second;
        std::vector<DataSourceListener*> listeners;
        // Collected first, because the loops below attach and detach listeners.
        for (int i = 0; auto* listener = placeholder.getListener(i); ++i)
            listeners.push_back(listener);
        for (auto* listener : listeners)
        {
            // Called before the switch, so the listener's getDataSource still returns the
            // placeholder here.
            listener->dataSourceReplaced(&placeholder, source);
            source->addListener(listener, true);
        }
        for (auto* listener : listeners)
            placeholder.Notifier::removeListener(listener); // the listener's source is the new one now
    }
    return true;
}

void DataSourceRegistry::unregisterDataSource(DataSourceBase* source)
{
    if (source == nullptr)
        return;
    // The pointer must match too: a source whose registration was refused must not remove the one
    // that holds its URI.
    if (auto found = registered.find(source->getUri()); found != registered.end() && found->second == source)
        registered.erase(found);
}

// Without a saved state the text is empty and restoreState leaves the source as it is.
void DataSourceRegistry::restore(DataSourceBase& source) { source.restoreState(savedStates.getValue(source.getUri())); }

void DataSourceRegistry::setSettingsStore(settings::SettingsManager* manager, int id)
{
    // Kept even if the setting does not exist yet, so that saveStates can write to it later.
    settings = manager;
    settingId = id;
    if (manager == nullptr || !manager->hasSetting(id))
        return;
    const auto& value = manager->getValue(id);
    if (!value.isString())
        return;
    if (const juce::String text = value.getStringValue(); text.isNotEmpty())
        if (const auto root = core::readXml(text))
            savedStates.restoreFromXml(*root);
    // Catches up on sources registered before the store was set; later ones are restored on
    // registration.
    for (const auto& [uri, source] : registered)
        if (source->isPersistent())
            restore(*source);
}

void DataSourceRegistry::saveStates()
{
    // Only entries of sources registered now are refreshed. States of other URIs stay in the set
    // and are written back unchanged.
    for (const auto& [uri, source] : registered)
        if (source->isPersistent())
            savedStates.setValue(uri, source->createStateXml(true, true));
    if (settings == nullptr)
        return;
    const auto element = savedStates.createXml("ormolayDatasourceSettings");
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    settings->setValue(settingId, settings::PropertyValue(element->toString(format)), false);
}

DataSourceBase* DataSourceRegistry::getDataSourceAt(int index) const
{
    if (index < 0)
        return nullptr;
    auto i = static_cast<size_t>(index);
    if (i < registered.size())
        return std::next(registered.begin(), index)->second;
    // With three registered sources and two placeholders, index 4 becomes 1, the second
    // placeholder, and index 5 gives null.
    i -= registered.size();
    if (i < placeholders.size())
        return std::next(placeholders.begin(), static_cast<long>(i))->second.get();
    return nullptr;
}

juce::String DataSourceRegistry::getUriAt(int index) const
{
    const auto* source = getDataSourceAt(index);
    return source != nullptr ? source->getUri() : juce::String();
}

DataSourceBase* DataSourceRegistry::getRegisteredDataSourceAt(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= registered.size())
        return nullptr;
    return std::next(registered.begin(), index)->second;
}

//==============================================================================
DataSourceRegistrar::DataSourceRegistrar() : fonts(std::make_unique<DataSource>("data://system/fonts", 0, 0))
{
    // Added without notification, so that a long font list posts one change message instead of one
    // per name.
    for (const auto& name : juce::Font::findAllTypefaceNames())
    {
        juce::PropertySet item;
        item.setValue("default", name);
        fonts->addItem(item, false);
    }
    fonts->postDataSourceChanged();
    // Does nothing when no typeface was found, since position 0 is then outside the list.
    fonts->setSelected(0, true, true);
    // Ownership stays here, as the unique_ptr deletes the source.
    DataSourceRegistry::getInstance().registerDataSource(fonts.get(), false);
}

DataSourceRegistrar::~DataSourceRegistrar()
{
    // Reads the pointer directly, because getInstance would create a new registry if the old one
    // is already gone. Runs before the fonts member is destroyed, so the registry keeps no
    // dangling entry.
    if (dataSourceRegistryInstance != nullptr)
        dataSourceRegistryInstance->unregisterDataSource(fonts.get());
}
} // namespace ormolay
