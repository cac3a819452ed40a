/*
 * Offers six controls, one per value type, and writes down the commands sent to them so that a
 * test can compare them as text. A command passes from performCommand to performOwnCommand, which
 * looks up the control by address and adds a line to a list; takeReceived returns the list and
 * empties it. A mutex guards the list and the answering flag is atomic, so commands may come from
 * a thread other than the test's. The descriptions are filled in the constructor and only read
 * afterwards, which is why lookups take no lock.
 */
#pragma once

#include "control/ControlCommand.h"
#include "control/Controllable.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace ormolay::test
{
using control::ControlAddress;
using control::ControlValue;

/** One control of each value type; records the commands it is given as "Action origin". */
class RecordingControllable : public control::Controllable
{
public:
    RecordingControllable()
    {
        const std::pair<const char*, int> controls[] = {
            { "logic", ControlValue::logicType },     { "string", ControlValue::stringType },
            { "integer", ControlValue::integerType }, { "real", ControlValue::realType },
            { "trigger", ControlValue::triggerType }, { "normal", ControlValue::normalType },
        };
        // The addresses differ only in their last part, counted from 1 in the order of the array:
        // logic gets 1, normal gets 6. Reordering the array changes the addresses.
        int number = 1;
        for (const auto& [name, type] : controls)
        {
            control::ControlDescription d;
            d.address = ControlAddress(control::Channel<control::Fam>(7), control::Channel<control::Dev>(1),
                                       control::Channel<control::Ctl>(number++));
            d.name = name;
            d.owner = "Recorder";
            d.type = type;
            d.direction = control::ControlDirection::InOut;
            descriptions.push_back(d);
        }
    }

    // An unknown name gives a default-constructed address instead of a failure.
    ControlAddress addressOf(const juce::String& name) const
    {
        for (const auto& d : descriptions)
            if (d.name == name)
                return d.address;
        return {};
    }

    int getNumControls() override { return static_cast<int>(descriptions.size()); }
    bool getControlDescription(int index, control::ControlDescription& d) override
    {
        // An index out of range returns false and leaves d untouched.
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
        const auto* d = find(command.address);
        const std::lock_guard<std::mutex> guard(lock);
        // A command for an unknown address is recorded too, with "?" as its name, although the
        // call then returns false. The origin is written as its number.
        received.add((d != nullptr ? d->name : juce::String("?")) + " " + command.action.toString() + " "
                     + juce::String(static_cast<int>(command.origin)));
        return d != nullptr;
    }
    Controllable* getNextControllable() override { return nullptr; }
    bool findControlDescription(const ControlAddress& address, control::ControlDescription& d) override
    {
        if (const auto* found = find(address))
        {
            d = *found;
            return true;
        }
        return false;
    }
    /** Once answering, every control says it has a value (the centre delivers only states of
        controls that do); before, none does, so broadcasts bring nothing. */
    bool getControlValue(const ControlAddress& address, ControlValue& value) override
    {
        if (!answering || find(address) == nullptr)
            return false;
        // The value is a trigger whatever the control's type; it says that there is a value, not
        // what it is.
        value = ControlValue::trigger();
        return true;
    }
    std::atomic<bool> answering { false };

    /** The commands since the last call, as "a | b". */
    std::string takeReceived()
    {
        // One lock covers both joining and clearing, so a command that arrives meanwhile waits and
        // lands in the next result instead of being lost.
        const std::lock_guard<std::mutex> guard(lock);
        auto taken = received.joinIntoString(" | ").toStdString();
        received.clear();
        return taken;
    }

private:
    // The pointer refers into the vector and stays valid because nothing is added after
    // construction.
    const control::ControlDescription* find(const ControlAddress& address) const
    {
        for (const auto& d : descriptions)
            if (d.address == address)
                return &d;
        return nullptr;
    }

    std::vector<control::ControlDescription> descriptions;
    std::mutex lock;
    juce::StringArray received;
};

} // namespace ormolay::test
