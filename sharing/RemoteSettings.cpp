#include "sharing/RemoteSettings.h"

#include "foundation/core/DocumentReader.h"
#include "foundation/realtime/SharedInstance.h"
#include "settings/ProgramServices.h"
#include "settings/PropertyValue.h"
#include "settings/Setting.h"
#include "settings/SettingsManager.h"

#include <atomic>

namespace remote_media
{
namespace
{
using RemoteSettingsHolder = realtime::SharedInstance<RemoteSettings>;

const char* const tokenKeys[RemoteMediaSettingsProvider::numTokenSettings] = {
    "YoutubeAuthToken",  "DriveAuthToken",       "SoundcloudAuthToken",    "MixcloudAuthToken",
    "DropboxAuthToken",  "DailymotionAuthToken", "DeezerAuthToken",        "BeatsmusicAuthToken",
    "FacebookAuthToken", "SpotifyAuthToken",     "SpotifyLegacyAuthToken", "RdioAuthToken",
};

std::atomic<bool> memoryStoreForTesting { false };

juce::String getCredentialApplication()
{
    // "tarvelion", or "sorrelcast" for the video edition.
    return tarvelion_program::getProgramServices().getProgramName().toLowerCase();
}
} // namespace

void RemoteMediaSettingsProvider::getSettingIds(juce::Array<int>& ids)
{
    for (int i = 0; i < numTokenSettings; ++i)
        ids.add(firstId + i);
}

void RemoteMediaSettingsProvider::defineSetting(int id, settings::Setting& setting)
{
    const juce::String key = getKey(id);
    if (key.isEmpty())
        return;
    setting.defineHidden(key, settings::PropertyValue(juce::String()));
    setting.setSecret(true);
}

juce::String RemoteMediaSettingsProvider::getKey(int id)
{
    const auto index = static_cast<juce::int64>(static_cast<juce::uint32>(id))
                       - static_cast<juce::int64>(static_cast<juce::uint32>(firstId));
    return index >= 0 && index < numTokenSettings ? juce::String(tokenKeys[index]) : juce::String();
}

RemoteSettings* RemoteSettings::getInstance()
{
    return RemoteSettingsHolder::get([] { return new RemoteSettings(); });
}

RemoteSettings* RemoteSettings::getInstanceWithoutCreating() noexcept
{
    return RemoteSettingsHolder::getWithoutCreating();
}

void RemoteSettings::deleteInstance() { RemoteSettingsHolder::end(); }

void RemoteSettings::useMemoryStoreForTesting(bool memoryOnly) { memoryStoreForTesting = memoryOnly; }

RemoteSettings::RemoteSettings()
    : store(getCredentialApplication(), memoryStoreForTesting ? platform::CredentialStore::Backend::memoryOnly
                                                              : platform::CredentialStore::Backend::secretService)
{
    if (auto* manager = tarvelion_program::getProgramServices().getSettings())
    {
        RemoteMediaSettingsProvider provider;
        manager->addProvider(provider);
    }
}

RemoteSettings::~RemoteSettings() { RemoteSettingsHolder::forget(this); }

juce::String RemoteSettings::takeFromSettings(int id)
{
    auto* manager = tarvelion_program::getProgramServices().getSettings();
    const juce::String key = RemoteMediaSettingsProvider::getKey(id);
    if (manager == nullptr || key.isEmpty() || !manager->hasSetting(id))
        return {};
    const juce::String text = manager->getValue(id).getStringValue();
    if (text.isEmpty())
        return {};
    store.store(key, text);
    manager->setValue(id, settings::PropertyValue(juce::String()), false);
    return text;
}

bool RemoteSettings::migrateSettings()
{
    bool moved = false;
    for (int i = 0; i < RemoteMediaSettingsProvider::numTokenSettings; ++i)
        moved = takeFromSettings(RemoteMediaSettingsProvider::firstId + i).isNotEmpty() || moved;
    return moved;
}

juce::String RemoteSettings::getValue(int id)
{
    const juce::String key = RemoteMediaSettingsProvider::getKey(id);
    if (key.isEmpty())
        return {};
    const juce::String moved = takeFromSettings(id);
    if (moved.isNotEmpty())
        return moved;
    return store.lookup(key);
}

void RemoteSettings::setValue(int id, const juce::String& text)
{
    const juce::String key = RemoteMediaSettingsProvider::getKey(id);
    if (key.isEmpty())
        return;
    store.store(key, text);
    // A text left in the settings by an earlier version would otherwise come back on the next read.
    if (auto* manager = tarvelion_program::getProgramServices().getSettings();
        manager != nullptr && manager->hasSetting(id) && manager->getValue(id).getStringValue().isNotEmpty())
        manager->setValue(id, settings::PropertyValue(juce::String()), false);
}

juce::String makeTokenText(const juce::String& rootName, const juce::StringPairArray& fields)
{
    juce::XmlElement root(rootName);
    for (int i = 0; i < fields.size(); ++i)
    {
        auto* value = root.createNewChildElement("VALUE");
        value->setAttribute("name", fields.getAllKeys()[i]);
        value->setAttribute("val", fields.getAllValues()[i]);
    }
    return root.toString(juce::XmlElement::TextFormat());
}

juce::StringPairArray readTokenText(const juce::String& text)
{
    juce::StringPairArray fields;
    const auto document = core::readXml(text);
    if (document == nullptr)
        return fields;
    for (auto* value : document->getChildWithTagNameIterator("VALUE"))
        if (value->hasAttribute("name") && value->hasAttribute("val"))
            fields.set(value->getStringAttribute("name"), value->getStringAttribute("val"));
    return fields;
}
} // namespace remote_media
