#pragma once

#include <juce_core/juce_core.h>

namespace settings
{
class PropertyValue;
class Setting;
class SettingsManager;

/** Defines a set of settings: when added to a manager it names its ids and fills one record per id. */
class SettingsProvider
{
public:
    SettingsProvider() = default;
    virtual ~SettingsProvider() = default;

    /** Called by the manager's addProvider, after the settings were defined. */
    virtual void setSettingsManager(SettingsManager* newManager) { manager = newManager; }
    virtual int getNumSettings() = 0;
    /** Appends the provider's ids (the array is not cleared first). */
    virtual void getSettingIds(juce::Array<int>& ids) = 0;
    /** Fills the record for one id. */
    virtual void defineSetting(int id, Setting& setting) = 0;

    SettingsManager* getSettingsManager() const noexcept { return manager; }
    /** The manager's current value of the id; the provider must have been added. */
    const PropertyValue& getValue(int id) const;

private:
    SettingsManager* manager = nullptr; // not owned

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsProvider)
};
} // namespace settings
