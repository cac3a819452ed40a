#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace settings
{
class SettingsManager;
class PropertyValue;
} // namespace settings

namespace ormolay
{
/** The skin layer's own key/value store, kept as one XML document ("ormolayInternalSettings",
    a "VALUE" element per key) in one program setting: the remembered state of persistent
    components, the skins' parameters, what skin scripts keep, and the user's skins. It also
    gives the skin the program settings that the program opened to it. Message thread. */
class InternalSettings
{
public:
    /** A persistent component's id and state text. */
    struct PersistentState
    {
        juce::String id, state;
    };

    InternalSettings() = default;

    /** Keeps the setting's place and loads it. */
    void bind(settings::SettingsManager* manager, int settingId);
    bool isBound() const noexcept { return settingsManager != nullptr && settingId != -1; }
    /** Replaces the keys and the user skins by those the setting holds (nothing when unbound, not
        defined, or not a text). */
    void load();
    /** Stores the components' states (both texts non-empty; a later id wins) and the user skins
        (an empty text when there are none, so that removed skins stay removed), then writes the
        document into the setting at once. */
    void save(const std::vector<PersistentState>& persistentComponents);

    /** Stored when both are non-empty. */
    void setString(const juce::String& key, const juce::String& value);
    void setNumber(const juce::String& key, double value);
    void setInteger(const juce::String& key, int value);
    void setBool(const juce::String& key, bool value);
    juce::String getString(const juce::String& key, const juce::String& defaultValue = {}) const;
    /** The stored text as XML; null when missing or not XML. */
    std::unique_ptr<juce::XmlElement> getXml(const juce::String& key) const;
    const juce::PropertySet& getProperties() const noexcept { return properties; }

    /** Adds the location unless it is listed already. */
    void addUserSkin(const juce::String& location);
    void removeUserSkin(const juce::String& location);
    void removeUserSkin(int index);
    const juce::StringArray& getUserSkins() const noexcept { return userSkins; }

    /** The program settings (by key) the skin may read and write; the program sets it at start-up.
        Secret settings stay closed even when listed. */
    void setAllowedProgramSettingKeys(const juce::StringArray& keys);
    /** Writes a program setting the skin may write; others are refused with a console warning. */
    void setProgramSettingValue(const juce::String& key, const settings::PropertyValue& value);
    /** A program setting's text form; empty for a key the skin may not read (console warning). */
    juce::String getProgramSettingValue(const juce::String& key) const;
    /** Whether the skin may see the program setting (allow-listed, not secret); no warning. */
    bool isProgramSettingReadable(const juce::String& key) const;

private:
    bool isProgramSettingOpen(const juce::String& key) const;

    settings::SettingsManager* settingsManager = nullptr;
    int settingId = -1;
    juce::PropertySet properties { false };
    juce::StringArray userSkins;
    juce::StringArray allowedProgramSettingKeys;
};
} // namespace ormolay
