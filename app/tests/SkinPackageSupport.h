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

#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace tarvelion::test
{
/** How PackageControls serves the package: which controls beyond the package's own, which of them
    it leaves to others, their value types and how it records the commands it is given. */
struct PackageControlsOptions
{
    /** Controls the package names only through template arguments, added after its own, each once. */
    juce::StringArray moreAliases;
    /** Whether the control is served here; every one when empty (a real learn mode serves its own). */
    std::function<bool(const juce::String&)> serves;
    /** The engine's value type of the control; skinControlType's when empty. */
    std::function<int(const juce::String&)> typeOf;
    /** Commands recorded as "alias action" rather than "name action". */
    bool wholeAliases = false;
};

/** Every control the package in skinFolder binds to, each keeping its value as the engine's would;
    records the commands it is given as "name action" (name: the alias after "].", or the whole
    alias if the options say so) and publishes values set by the test as the engine publishes its
    states. */
class PackageControls : public control::Controllable
{
public:
    explicit PackageControls(const juce::File& skinFolder, PackageControlsOptions options = {})
        : wholeAliases(options.wholeAliases)
    {
        auto aliases = skinPackageAliases(skinFolder);
        for (const auto& alias : options.moreAliases)
            aliases.addIfNotAlreadyThere(alias);
        int number = 1;
        for (const auto& alias : aliases)
        {
            if (options.serves && !options.serves(alias))
                continue;
            control::ControlDescription d;
            d.address = control::ControlAddress(control::Channel<control::Fam>(7), control::Channel<control::Dev>(1),
                                                control::Channel<control::Ctl>(number++));
            d.name = alias;
            d.owner = "Skin";
            d.type = options.typeOf ? options.typeOf(alias) : skinControlType(alias);
            d.direction = control::ControlDirection::InOut;
            byAddress[d.address] = descriptions.size();
            byName[alias] = descriptions.size();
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
        const auto found = byName.find(alias);
        ASSERT_NE(found, byName.end()) << alias;
        {
            const std::lock_guard<std::mutex> guard(lock);
            values[found->second] = value;
        }
        centre.postState(control::ControlState(descriptions[found->second].address, value));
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
        const auto found = byAddress.find(command.address);
        if (found == byAddress.end())
            return false;
        command.action.applyTo(values[found->second]);
        const auto& name = descriptions[found->second].name;
        received.add((wholeAliases ? name : name.fromFirstOccurrenceOf("].", false, false)) + " "
                     + command.action.toString());
        return true;
    }
    Controllable* getNextControllable() override { return nullptr; }
    bool findControlDescription(const control::ControlAddress& address, control::ControlDescription& d) override
    {
        const auto found = byAddress.find(address);
        if (found == byAddress.end())
            return false;
        d = descriptions[found->second];
        return true;
    }
    bool getControlValue(const control::ControlAddress& address, control::ControlValue& value) override
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto found = byAddress.find(address);
        if (found == byAddress.end())
            return false;
        value = values[found->second];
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
    std::vector<control::ControlDescription> descriptions;
    std::vector<control::ControlValue> values;
    std::map<control::ControlAddress, size_t> byAddress;
    std::map<juce::String, size_t> byName;
    const bool wholeAliases;
    std::mutex lock;
    juce::StringArray received;
};
} // namespace tarvelion::test
