/*
 * Keeps each registered part in three structures: a list in order of arrival, an ordered map per
 * family and a flat table per family. Commands and description lookups go through findFamily() and
 * the ordered maps, because they must handle "all", "current" and missing devices. Value and
 * enabled questions go through findConcrete() and the flat tables, and enumeration by index walks
 * the list. addControllable() fills all three together, so it must have run for a part before any
 * of these paths can reach it.
 */
#include "engine/session/DeviceMapper.h"

namespace tarvelion_engine
{
DeviceMapper::DeviceMapper(const std::atomic<int>* gridViewIndex) : gridView(gridViewIndex) {}

DeviceMapper::~DeviceMapper() = default;

void DeviceMapper::addControllable(control::Controllable* part, juce::uint8 familyCode, juce::uint8 deviceCode)
{
    if (part == nullptr)
        return;
    // The list keeps both parts when a pair is registered twice, while the map and the table below
    // keep the later one.
    registrations.push_back({ part, familyCode, deviceCode });
    if (auto* controlled = dynamic_cast<control::Controlled*>(part))
        controlled->setNextControllable(this);
    // A family enters the map only together with a device, so no family in it is ever empty.
    // findControlDescription() relies on this when it takes begin().
    families[familyCode][deviceCode] = part;
    auto& table = tables[familyCode];
    if (table == nullptr)
        table = std::make_unique<DeviceTable>(); // value-initialised: every device null
    (*table)[deviceCode] = part;
}

control::Controllable* DeviceMapper::getControllable(juce::uint8 familyCode, juce::uint8 deviceCode) const
{
    // An 8-bit code cannot exceed the 256 entries, so neither index needs a range check.
    const auto& table = tables[familyCode];
    return table != nullptr ? (*table)[deviceCode] : nullptr;
}

std::vector<int> DeviceMapper::getFamilies() const
{
    std::vector<int> codes;
    for (const auto& family : families)
        codes.push_back(family.first);
    return codes;
}

std::vector<int> DeviceMapper::getDevices(juce::uint8 familyCode) const
{
    std::vector<int> codes;
    if (const auto family = families.find(familyCode); family != families.end())
        for (const auto& device : family->second)
            codes.push_back(device.first);
    return codes;
}

int DeviceMapper::getGridViewIndex() const { return gridView != nullptr ? gridView->load() : 0; }

const DeviceMapper::Devices* DeviceMapper::findFamily(const control::ControlAddress& address) const
{
    if (address.getSpace() != control::ControlAddress::controlSpace)
        return nullptr;
    const auto family = families.find(address.getFamily());
    return family != families.end() ? &family->second : nullptr;
}

control::Controllable* DeviceMapper::findConcrete(const control::ControlAddress& address) const
{
    // A wildcard names no single part, so there is no one value or state to answer with.
    if (address.getSpace() != control::ControlAddress::controlSpace || address.hasWildcard())
        return nullptr;
    return getControllable(address.getFamily(), address.getDevice());
}

// Resolves the device, then calls perform with the part and a command whose address names that
// part's own code. Both command methods share it and differ only in what perform calls.
template <typename Perform>
bool DeviceMapper::route(const control::ControlCommand& command, Perform&& perform)
{
    const auto* devices = findFamily(command.address);
    if (devices == nullptr)
        return false;
    const juce::uint8 device = command.address.getDevice();
    if (device == control::Channel<control::Dev>::All)
    {
        // Every device hears it; one refusing does not make the command fail.
        for (const auto& [code, target] : *devices)
        {
            // The part gets a copy addressed to itself: with devices 1 and 2 registered, a command
            // for 255 arrives as one for 1, then one for 2.
            auto copy = command;
            copy.address.setDevice(code);
            perform(*target, copy);
        }
        return true;
    }
    if (device == control::Channel<control::Dev>::Current)
    {
        if (command.address.getFamily() != focusedPadFamily)
            return false;
        auto copy = command;
        // Grid views count from 0 and devices from 1: view 0 becomes device 1, view 1 device 2.
        // The second pass then finds a concrete device and ends.
        copy.address.setDevice(static_cast<juce::uint8>(getGridViewIndex() + 1));
        return route(copy, perform);
    }
    const auto target = devices->find(device);
    return target != devices->end() && perform(*target->second, command);
}

bool DeviceMapper::performCommand(const control::ControlCommand& command, const control::Modifiers& modifiers)
{
    return route(command, [&modifiers](control::Controllable& target, const control::ControlCommand& c) {
        return target.performCommand(c, modifiers);
    });
}

bool DeviceMapper::performOwnCommand(const control::ControlCommand& command, const control::Modifiers& modifiers)
{
    return route(command, [&modifiers](control::Controllable& target, const control::ControlCommand& c) {
        return target.performOwnCommand(c, modifiers);
    });
}

bool DeviceMapper::findControlDescription(const control::ControlAddress& address,
                                          control::ControlDescription& description)
{
    const auto* devices = findFamily(address);
    if (devices == nullptr)
        return false;
    auto copy = address;
    // The exact code is tried first, so the fallbacks below apply only to a device that is not
    // registered.
    auto target = devices->find(address.getDevice());
    if (target == devices->end())
    {
        if (address.getDevice() == control::Channel<control::Dev>::Current)
        {
            // Checking that the viewed device exists before the recursive call guarantees that the
            // call finds it directly and goes no deeper.
            const auto viewed = static_cast<juce::uint8>(getGridViewIndex() + 1);
            if (address.getFamily() != focusedPadFamily || devices->count(viewed) == 0)
                return false;
            copy.setDevice(viewed);
            return findControlDescription(copy, description);
        }
        // Default, all, or a device the family lacks: the family's first device describes it.
        target = devices->begin();
        // The part is asked under its own code, not under the one the caller used.
        copy.setDevice(target->first);
    }
    const bool found = target->second->findControlDescription(copy, description);
    // Overwrites whatever the part put there. The earlier returns of false leave the description
    // untouched.
    description.enabled = found;
    return found;
}

bool DeviceMapper::getControlValue(const control::ControlAddress& address, control::ControlValue& value)
{
    auto* target = findConcrete(address);
    return target != nullptr && target->getControlValue(address, value);
}

bool DeviceMapper::isEnabled(const control::ControlAddress& address)
{
    auto* target = findConcrete(address);
    return target != nullptr && target->isEnabled(address);
}

int DeviceMapper::getNumControls()
{
    int count = 0;
    // A replaced part still counts here, in step with getControlDescription(), which walks the
    // same list.
    for (const auto& registration : registrations)
        count += registration.part->getNumControls();
    return count;
}

bool DeviceMapper::getControlDescription(int index, control::ControlDescription& description)
{
    if (index < 0)
        return false;
    for (const auto& registration : registrations)
    {
        // The index runs through the parts in order of registration. With parts of 3 and 5
        // controls, index 4 becomes 4 - 3 = 1, the second part's control 1; index 8 ends at 0
        // after both parts and returns false.
        const int count = registration.part->getNumControls();
        if (index < count)
            return registration.part->getControlDescription(index, description);
        index -= count;
    }
    return false;
}
} // namespace tarvelion_engine
