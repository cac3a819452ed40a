#include "settings/SettingsManager.h"

#include "settings/PropertyPage.h"
#include "settings/RecentlyOpenedSessionsSettings.h"
#include "settings/SettingButton.h"
#include "settings/SettingsProvider.h"
#include "settings/lexarium/Localisation.h"

namespace settings
{
namespace
{
using SettingChangedNotification =
    core::UnaryNotification<SettingsManager, SettingsListener, int, &SettingsListener::settingChanged>;

const juce::String externalControlGroup("External Control");

const PropertyValue& getUndefinedValue()
{
    static const PropertyValue none;
    return none;
}
} // namespace

SettingsManager::SettingsManager() = default;

SettingsManager::~SettingsManager()
{
    while (!groups.empty())
        groups.pop_back();
}

//==============================================================================
void SettingsManager::addProvider(SettingsProvider& provider)
{
    const int count = provider.getNumSettings();
    juce::Array<int> ids;
    provider.getSettingIds(ids);
    jassert(ids.size() >= count);

    for (int i = 0; i < count && i < ids.size(); ++i)
    {
        Setting record(ids[i]);
        provider.defineSetting(ids[i], record);
        addSetting(record);
    }
    provider.setSettingsManager(this);
}

void SettingsManager::addSetting(const Setting& setting)
{
    const auto [it, inserted] = records.try_emplace(setting.getId(), setting);
    if (inserted)
        it->second.addListener(this);
}

void SettingsManager::removeProvider(SettingsProvider& provider)
{
    juce::Array<int> ids;
    provider.getSettingIds(ids);
    const int count = juce::jmin(provider.getNumSettings(), ids.size());
    for (int i = 0; i < count; ++i)
        records.erase(ids[i]); // the value's destructor withdraws its pending change messages
}

bool SettingsManager::hasSetting(int id) const { return records.count(id) != 0; }

Setting* SettingsManager::findSetting(int id)
{
    const auto it = records.find(id);
    return it != records.end() ? &it->second : nullptr;
}

const Setting* SettingsManager::findSetting(int id) const
{
    const auto it = records.find(id);
    return it != records.end() ? &it->second : nullptr;
}

Setting& SettingsManager::getSetting(int id)
{
    auto* setting = findSetting(id);
    jassert(setting != nullptr);
    return setting != nullptr ? *setting : undefinedSetting;
}

const PropertyValue& SettingsManager::getDefaultValue(int id)
{
    const auto* setting = findSetting(id);
    return setting != nullptr ? setting->getDefaultValue() : getUndefinedValue();
}

const PropertyValue& SettingsManager::getValue(int id) const
{
    const juce::ScopedLock lock(settingsLock);
    const auto* setting = findSetting(id);
    return setting != nullptr ? setting->getValue() : getUndefinedValue();
}

const PropertyValue& SettingsManager::getValue(const juce::String& key) const { return getValue(getSettingId(key)); }

int SettingsManager::getSettingId(const juce::String& key) const
{
    for (const auto& [id, setting] : records)
        if (setting.getKey() == key)
            return id;
    return -1;
}

//==============================================================================
void SettingsManager::setValue(int id, const PropertyValue& value, bool async)
{
    const juce::ScopedLock lock(settingsLock);
    if (async)
    {
        const juce::ScopedLock queueGuard(queueLock);
        changeQueue.emplace_back(id, value);
        triggerAsyncUpdate();
        return;
    }
    applyQueuedChanges();
    if (auto* setting = findSetting(id))
        setting->setValue(value);
}

void SettingsManager::setValue(const juce::String& key, const PropertyValue& value, bool async)
{
    setValue(getSettingId(key), value, async);
}

void SettingsManager::resetToDefault(int id)
{
    if (const auto* setting = findSetting(id))
        setValue(id, setting->getDefaultValue(), false);
}

void SettingsManager::setEditable(int id, bool editable)
{
    if (auto* setting = findSetting(id))
        setting->setEditable(editable);
}

bool SettingsManager::isReadOnly(int id) const
{
    const auto* setting = findSetting(id);
    return setting == nullptr || !setting->isEditable();
}

void SettingsManager::applyQueuedChanges()
{
    const juce::ScopedLock lock(settingsLock);
    std::vector<std::pair<int, PropertyValue>> changes;
    {
        const juce::ScopedLock queueGuard(queueLock);
        changes.swap(changeQueue);
    }
    // Oldest first: of several values queued for one id, the last one queued stays.
    for (const auto& [id, value] : changes)
        if (auto* setting = findSetting(id))
            setting->setValue(value);
}

void SettingsManager::handleAsyncUpdate()
{
    const juce::ScopedLock lock(settingsLock);
    applyQueuedChanges();
}

//==============================================================================
void SettingsManager::propertyValueChangedAsync(const PropertyValue* value, int)
{
    for (const auto& [id, setting] : records)
    {
        if (setting.holdsValue(value))
        {
            notifySettingChanged(id);
            settingsChanged();
            return;
        }
    }
}

void SettingsManager::notifySettingChanged(int id) { notify(this, SettingChangedNotification(id)); }

void SettingsManager::notifyAllSettings()
{
    juce::Array<int> ids;
    for (const auto& entry : records)
        ids.add(entry.first);
    for (const int id : ids)
        notifySettingChanged(id);
}

void SettingsManager::notifyAllSettingsTo(SettingsListener* listener)
{
    juce::Array<int> ids;
    for (const auto& entry : records)
        ids.add(entry.first);
    for (const int id : ids)
        listener->settingChanged(this, id);
}

//==============================================================================
void SettingsManager::addGroup(std::unique_ptr<SettingsGroup> group)
{
    if (group == nullptr)
        return;
    if (group->getName() == "Vinyl/CD")
        externalControlSaved = true;
    groups.push_back(std::move(group));
}

bool SettingsManager::hasGroup(const juce::String& name) const
{
    for (const auto& group : groups)
        if (group->getName() == name)
            return true;
    return false;
}

bool SettingsManager::isGroupVisible(const juce::String& name) const
{
    for (const auto& group : groups)
        if (group->getName() == name)
            return group->isVisible();
    return false;
}

std::unique_ptr<juce::Component> SettingsManager::createGroupComponent(const juce::String& name)
{
    for (const auto& group : groups)
        if (group->getName() == name)
            return group->createComponent();
    return nullptr;
}

void SettingsManager::loadGroup(const juce::String& name, juce::PropertySet& properties)
{
    for (const auto& group : groups)
    {
        if (group->getName() == name)
        {
            group->loadFrom(properties);
            return;
        }
    }
}

void SettingsManager::getGroupNames(juce::StringArray& names) const
{
    for (const auto& [id, setting] : records)
        if (!setting.isHidden())
            names.addIfNotAlreadyThere(setting.getGroup());
}

//==============================================================================
// The storage operations hold settingsLock so that a synchronous set from another thread waits
// instead of changing a value halfway through a copy.

void SettingsManager::saveTo(juce::PropertySet& properties)
{
    const juce::ScopedLock lock(settingsLock);
    if (recentSessions != nullptr)
        recentSessions->saveTo(properties);
    for (const auto& group : groups)
        group->saveTo(properties);
    for (const auto& [id, setting] : records)
    {
        if (!setting.isPersistent())
            continue;
        if (setting.getGroup() == externalControlGroup && !externalControlSaved)
            continue;
        setting.saveTo(properties);
    }
}

void SettingsManager::loadFrom(juce::PropertySet& properties)
{
    const juce::ScopedLock lock(settingsLock);
    if (recentSessions != nullptr)
        recentSessions->loadFrom(properties);
    for (auto& [id, setting] : records)
        if (setting.isPersistent())
            setting.loadFrom(properties);
}

void SettingsManager::writeDefaultsTo(juce::PropertySet& properties)
{
    const juce::ScopedLock lock(settingsLock);
    if (recentSessions != nullptr)
        properties.removeValue("recentCollections");
    for (const auto& group : groups)
        group->writeDefaultsTo(properties);
    for (const auto& [id, setting] : records)
        setting.saveDefaultTo(properties);
}

//==============================================================================
PropertyPage* SettingsManager::createPropertyPage(const juce::String& group, PropertyPage* page,
                                                  const juce::String& section)
{
    if (page == nullptr)
        page = new PropertyPage();
    for (auto& [id, setting] : records)
    {
        if (setting.isHidden() || setting.getGroup() != group || setting.getSection() != section)
            continue;
        page->addProperty(juce::translate(setting.getKey()), juce::translate(setting.getDescription()),
                          setting.createEditorComponent(), setting.getHeight());
    }
    page->setLayoutBounds("50%c 0 540 590");
    return page;
}

// Hidden settings show their values in editable fields: a secret one (a token, a password) is
// left off both of these pages.

PropertyPage* SettingsManager::createHiddenSettingsPage()
{
    auto* page = new PropertyPage();
    for (auto& [id, setting] : records)
        if (setting.isHidden() && !setting.isSecret())
            page->addProperty(setting.getKey(), setting.getDescription(), setting.createEditorComponent(), 20);
    return page;
}

SearchablePropertyPage* SettingsManager::createSearchablePropertyPage()
{
    auto* page = new SearchablePropertyPage();
    for (auto& [id, setting] : records)
        if (!setting.isHidden() && !setting.isSecret())
            page->addProperty(setting.getKey(), setting.getDescription(), setting.createEditorComponent(), 20);
    return page;
}

juce::Component* SettingsManager::createEditorComponent(int id)
{
    auto* setting = findSetting(id);
    return setting != nullptr ? setting->createEditorComponent() : nullptr;
}

SettingButton* SettingsManager::createSettingButton(int id, int value, const juce::String& text)
{
    return new SettingButton(*this, id, value, text);
}

//==============================================================================
void SettingsManager::createRecentSessions()
{
    recentSessions = std::make_unique<RecentlyOpenedSessionsSettings>(this);
}

void SettingsManager::localisationChanged(const lexarium::Localisation* localisation)
{
    if (languageSettingId != 0 && localisation != nullptr)
        setValue(languageSettingId, PropertyValue(localisation->getLanguage().getValue()), false);
}
} // namespace settings
