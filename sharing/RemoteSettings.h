#pragma once

#include "platform/secrets/CredentialStore.h"
#include "settings/SettingsProvider.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace remote_media
{
/** The twelve sign-in token settings: hidden and secret string settings, empty by default. Their
    texts live in the credential store; the settings stay defined so that a token an earlier
    version wrote into the settings file is found (and moved). */
class RemoteMediaSettingsProvider : public settings::SettingsProvider
{
public:
    static constexpr int firstId = static_cast<int>(0xff050000);
    static constexpr int numTokenSettings = 12;

    int getNumSettings() override { return numTokenSettings; }
    void getSettingIds(juce::Array<int>& ids) override;
    /** Ids outside the twelve are left alone. */
    void defineSetting(int id, settings::Setting& setting) override;

    /** The key of a token id ("YoutubeAuthToken" ...); empty outside the twelve. */
    static juce::String getKey(int id);
};

/** The process-wide access to the services' stored sign-in tokens, by setting id. The texts are
    kept in the platform's credential store under the setting's key, never in the settings file;
    a text found in the settings file is moved into the store and the setting emptied. */
class RemoteSettings
{
public:
    static constexpr int youtubeToken = RemoteMediaSettingsProvider::firstId;
    static constexpr int soundcloudToken = RemoteMediaSettingsProvider::firstId + 2;

    /** The singleton, made on first use: it registers the token settings with the program's
        settings (when it has them) and moves every token the settings file holds. */
    static RemoteSettings* getInstance();
    static RemoteSettings* getInstanceWithoutCreating() noexcept;
    static void deleteInstance();
    /** Tests: the next singleton keeps its tokens in memory only (no Secret Service). */
    static void useMemoryStoreForTesting(bool memoryOnly);

    RemoteSettings();
    virtual ~RemoteSettings();

    /** The token text stored under the id (empty when none). */
    juce::String getValue(int id);
    /** Stores the text under the id at once; the empty text removes it. */
    void setValue(int id, const juce::String& text);
    /** Moves every non-empty token setting into the credential store; true when one moved. */
    bool migrateSettings();
    bool isPersistent() { return store.isPersistent(); }

private:
    /** The text of the id's setting, moved into the store (the setting then empty); empty when none. */
    juce::String takeFromSettings(int id);

    platform::CredentialStore store;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RemoteSettings)
};

/** A token's text form: an XML document (UTF-8) whose root is named after the token kind, with a
    "VALUE" child (attributes "name" and "val") per field, in order. */
juce::String makeTokenText(const juce::String& rootName, const juce::StringPairArray& fields);
/** The fields of a token text (the "VALUE" children with both attributes; the root's name plays no
    part); empty for a text that is not an XML document. */
juce::StringPairArray readTokenText(const juce::String& text);
} // namespace remote_media
