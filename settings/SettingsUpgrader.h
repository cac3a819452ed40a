#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace settings
{
/** Hooks through which a program converts its stored settings between versions; true means the
    hook changed the store. A program keeps its upgrader as a member (never deleted through this
    base, hence the protected destructor). */
class SettingsUpgrader
{
public:
    virtual bool upgradeBeforeSaving(juce::PropertiesFile&) { return false; }
    virtual bool upgradeAfterOpening(juce::PropertiesFile&) { return false; }

protected:
    SettingsUpgrader() = default;
    ~SettingsUpgrader() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsUpgrader)
};
} // namespace settings
