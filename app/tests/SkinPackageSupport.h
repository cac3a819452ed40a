#pragma once
// The default skin's package controls for in-process tests on a control centre of the test's own.
#include "app/tests/DefaultSkinControls.h"
#include "control/AliasTable.h"
#include "control/ControlAction.h"
#include "control/ControlCenter.h"
#include "control/ControlState.h"
#include "control/Controllable.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace tarvelion::test
{
/** Every control the package in skinFolder binds to, each keeping its value as the engine's would;
    records the commands it is given as "name action" (name: the alias after "].") and publishes
    values set by the test as the engine publishes its states. */
class PackageControls : public control::Controllable
{
public:
    explicit PackageControls(const juce::File& skinFolder)
    {
        int number = 1;
        for (const auto& alias : skinPackageAliases(skinFolder))
        {
            control::ControlDescription d;
            d.address = control::ControlAddress(control::Channel<control::Fam>(7), control::Channel<control::Dev>(1),
                                                control::Channel<control::Ctl>(number++));
            d.name = alias;
            d.owner = "Skin";
            d.type = skinControlType(alias);
            d.direction = control::ControlDirection::InOut;
            descriptions.push_back(d);
            values.push_back(initialSkinControlValue(alias, d.type));
        }
    }

    void addAliases(control::AliasTable& aliases) const
    {
        for (const auto& d : descriptions)
            aliases.addAlias(d.name, d.address);
    }

    /** The engine's side: the control takes the value and its state goes to the listeners. */
    void publish(control::ControlCenter& centre, const juce::String& alias, const control::ControlValue& value)
    {
        const auto index = findName(alias);
        ASSERT_GE(index, 0) << alias;
        {
            const std::lock_guard<std::mutex> guard(lock);
            values[static_cast<size_t>(index)] = value;
        }
        centre.postState(control::ControlState(descriptions[static_cast<size_t>(index)].address, value));
    }

    int getNumControls() override { return static_cast<int>(descriptions.size()); }
    bool getControlDescription(int index, control::ControlDescription& d) override
    {
        if (index < 0 || index >= static_cast<int>(descriptions.size()))
            return false;
        d = descriptions[static_cast<size_t>(index)];
        return true;
    }
    bool performCommand(const control::ControlCommand& command, const control::Modifiers& modifiers) override
    {
        return performOwnCommand(command, modifiers);
    }
    bool performOwnCommand(const control::ControlCommand& command, const control::Modifiers&) override
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto index = find(command.address);
        if (index < 0)
            return false;
        command.action.applyTo(values[static_cast<size_t>(index)]);
        received.add(descriptions[static_cast<size_t>(index)].name.fromFirstOccurrenceOf("].", false, false) + " "
                     + command.action.toString());
        return true;
    }
    Controllable* getNextControllable() override { return nullptr; }
    bool findControlDescription(const control::ControlAddress& address, control::ControlDescription& d) override
    {
        const auto index = find(address);
        if (index < 0)
            return false;
        d = descriptions[static_cast<size_t>(index)];
        return true;
    }
    bool getControlValue(const control::ControlAddress& address, control::ControlValue& value) override
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto index = find(address);
        if (index < 0)
            return false;
        value = values[static_cast<size_t>(index)];
        return true;
    }

    /** The commands since the last call. */
    juce::StringArray takeReceivedLines()
    {
        const std::lock_guard<std::mutex> guard(lock);
        auto taken = received;
        received.clear();
        return taken;
    }

    /** The commands since the last call, as "a | b". */
    juce::String takeReceived() { return takeReceivedLines().joinIntoString(" | "); }

private:
    int find(const control::ControlAddress& address) const
    {
        for (size_t i = 0; i < descriptions.size(); ++i)
            if (descriptions[i].address == address)
                return static_cast<int>(i);
        return -1;
    }
    int findName(const juce::String& alias) const
    {
        for (size_t i = 0; i < descriptions.size(); ++i)
            if (descriptions[i].name == alias)
                return static_cast<int>(i);
        return -1;
    }

    std::vector<control::ControlDescription> descriptions;
    std::vector<control::ControlValue> values;
    std::mutex lock;
    juce::StringArray received;
};
} // namespace tarvelion::test
