/*
 * Keeps a property set and a list of user skins in memory and moves both to and from one program
 * setting as XML text. bind comes first: load does nothing while unbound, and save needs the
 * settings manager. The setters change only the memory, so a change reaches the setting at the
 * next save. The skin list travels inside the property set as one newline-joined value. Access to
 * other program settings is checked against the allow-list on each call.
 */
#include "ormolay/layout/InternalSettings.h"

#include "foundation/core/DocumentReader.h"
#include "ormolay/layout/DeveloperConsole.h"
#include "settings/PropertyValue.h"
#include "settings/Setting.h"
#include "settings/SettingsManager.h"

namespace ormolay
{
namespace
{
constexpr const char* userSkinsKey = "userSkins";
}

void InternalSettings::bind(settings::SettingsManager* manager, int id)
{
    settingsManager = manager;
    settingId = id;
    load();
}

void InternalSettings::load()
{
    if (!isBound() || !settingsManager->hasSetting(settingId))
        return;
    const auto& value = settingsManager->getValue(settingId);
    if (!value.isString())
        return;
    const auto text = value.getStringValue();
    // An empty or unreadable text leaves the present keys in place. The user skins are rebuilt
    // from the keys either way, so skins added since the last save or load are dropped.
    if (text.isNotEmpty())
        if (const auto xml = core::readXml(text))
            properties.restoreFromXml(*xml);
    const auto skins = properties.getValue(userSkinsKey);
    userSkins.clear();
    if (skins.isNotEmpty())
        userSkins.addLines(skins);
}

void InternalSettings::save(const std::vector<PersistentState>& persistentComponents)
{
    if (settingsManager == nullptr)
        return;
    // A component with an empty id or an empty state keeps whatever was stored for it before.
    for (const auto& component : persistentComponents)
        if (component.id.isNotEmpty() && component.state.isNotEmpty())
            properties.setValue(component.id, component.state);
    // load splits this value into lines again, so a location must not contain a line break.
    properties.setValue(userSkinsKey, userSkins.joinIntoString("\n"));
    if (const auto xml = properties.createXml("ormolayInternalSettings"))
        settingsManager->setValue(settingId, settings::PropertyValue(xml->toString()), false);
}

void InternalSettings::setString(const juce::String& key, const juce::String& value)
{
    if (key.isNotEmpty() && value.isNotEmpty())
        properties.setValue(key, value);
}

void InternalSettings::setNumber(const juce::String& key, double value)
{
    if (key.isNotEmpty())
        properties.setValue(key, value);
}

void InternalSettings::setInteger(const juce::String& key, int value)
{
    if (key.isNotEmpty())
        properties.setValue(key, value);
}

void InternalSettings::setBool(const juce::String& key, bool value)
{
    if (key.isNotEmpty())
        properties.setValue(key, value);
}

juce::String InternalSettings::getString(const juce::String& key, const juce::String& defaultValue) const
{
    return properties.getValue(key, defaultValue);
}

std::unique_ptr<juce::XmlElement> InternalSettings::getXml(const juce::String& key) const
{
    return core::readXml(properties.getValue(key));
}

// Locations are compared case-sensitively, here and in removal, so the same path in another case
// is a second entry.
void InternalSettings::addUserSkin(const juce::String& location) { userSkins.addIfNotAlreadyThere(location); }

void InternalSettings::removeUserSkin(const juce::String& location) { userSkins.removeString(location); }

// An index out of range removes nothing.
void InternalSettings::removeUserSkin(int index) { userSkins.remove(index); }

void InternalSettings::setAllowedProgramSettingKeys(const juce::StringArray& keys) { allowedProgramSettingKeys = keys; }

bool InternalSettings::isProgramSettingReadable(const juce::String& key) const
{
    if (settingsManager == nullptr || key.isEmpty() || !allowedProgramSettingKeys.contains(key))
        return false;
    const int id = settingsManager->getSettingId(key);
    // The order matters: the id has to be known and defined before getSetting is asked for it.
    return id != -1 && settingsManager->hasSetting(id) && !settingsManager->getSetting(id).isSecret();
}

bool InternalSettings::isProgramSettingOpen(const juce::String& key) const
{
    if (settingsManager == nullptr || key.isEmpty())
        return false;
    const int id = settingsManager->getSettingId(key);
    const bool open = allowedProgramSettingKeys.contains(key) && id != -1 && settingsManager->hasSetting(id)
                      && !settingsManager->getSetting(id).isSecret();
    // The same test as isProgramSettingReadable, but a refusal leaves a warning. A missing manager
    // or an empty key was turned away above without one.
    if (!open)
        DeveloperConsole::getInstance().log("Program setting not open to the skin: " + key, 3);
    return open;
}

void InternalSettings::setProgramSettingValue(const juce::String& key, const settings::PropertyValue& value)
{
    if (isProgramSettingOpen(key))
        settingsManager->setValue(key, value, false);
}

juce::String InternalSettings::getProgramSettingValue(const juce::String& key) const
{
    return isProgramSettingOpen(key) ? settingsManager->getValue(key).toString() : juce::String();
}
} // namespace ormolay
