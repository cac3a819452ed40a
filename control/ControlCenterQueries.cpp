/*
 * Answers questions about registered controls, their owners and devices, and passes application
 * command and controller mapping calls on to the objects that hold them. The registry lists mostly
 * copy the matching entries under the registry lock and filter the copies after releasing it.
 * Device names are a cache: updateDeviceNames fills it from the registry and getDeviceName reads
 * it, so a name appears only after an update has run. The cache and the controller mappings share
 * one query state that has no lock here, which ties them to the message thread.
 */
#include "control/ControlCenterQueries.h"
#include "control/ChannelChooser.h"
#include "control/ControlCenter.h"
#include "control/KeyboardEvent.h"
#include "control/OldControlRegistry.h"

#include <map>
#include <set>

// The control centre's lists over the registry, its device names, the framework's application
// commands and the controller mappings by kind. All on the caller's thread (normally the message
// thread); the registry is read under its lock.

namespace control
{
namespace
{
bool queriesIsControl(const ControlAddress& address) { return address.getSpace() == ControlAddress::controlSpace; }
// As a filter, 254 (current) and 255 (all) match entries of whatever device.
bool queriesAnyDevice(uint8_t device) { return device == 254 || device == 255; }
uint8_t queriesDeviceOf(const ControlAddress& address) { return static_cast<uint8_t>(address.getDevice().get()); }
uint8_t queriesFamilyOf(const ControlAddress& address) { return static_cast<uint8_t>(address.getFamily().get()); }

/** The display name of an owner's device: "Default", "Current" or "All" before the owner for 0, 254
    and 255, else the owner and the device code. */
juce::String queriesDeviceName(const juce::String& owner, uint8_t device)
{
    switch (device)
    {
        case 0: return "Default " + owner;
        case 254: return "Current " + owner;
        case 255: return "All " + owner;
        default: return owner + " " + juce::String(device);
    }
}

// Devices 1 and 2 give 1, 2, 254, 255. A single device gives just itself, since current and all
// would add no choice, and an empty set stays empty.
juce::Array<int> queriesWithAllAndCurrent(std::set<int> devices)
{
    if (devices.size() >= 2)
        devices.insert({ 254, 255 }); // above every device number: they come last
    juce::Array<int> result;
    for (const int device : devices)
        result.add(device);
    return result;
}
} // namespace

juce::StringArray ControlCenter::getOwnerNames()
{
    // The set sorts the names and drops duplicates, so functions that stop at the first fitting
    // owner depend on this order and not on the order of registration.
    std::set<juce::String> owners;
    {
        const auto lock = lockRegistry();
        auto& registry = getRegistry();
        for (size_t i = 0; i < registry.size(); ++i)
            if (const auto& owner = registry.getEntry(i).description.owner; owner.isNotEmpty())
                owners.insert(owner);
    }
    juce::StringArray result;
    for (const auto& owner : owners)
        result.add(owner);
    return result;
}

// Lists each control code once, addressed to the device asked for. With control 7 registered on
// devices 1 and 2, asking for 255 gives one address, control 7 on device 255. Device 0 is an
// ordinary number here and matches entries of device 0.
juce::Array<ControlAddress> ControlCenter::getControlsInCategory(uint8_t device, const juce::String& category)
{
    std::vector<OldControlRegistry::Entry> entries;
    {
        const auto lock = lockRegistry();
        getRegistry().findByCategory(category, entries);
    }
    juce::Array<ControlAddress> result;
    std::set<uint16_t> taken;
    for (const auto& entry : entries)
    {
        const auto& address = entry.description.address;
        const auto id = static_cast<uint16_t>(address.getControl().get());
        // The code is marked as taken only after the device fits, so an entry of another device
        // does not hide a later one that matches.
        if (taken.count(id) > 0 || !(queriesAnyDevice(device) || queriesDeviceOf(address) == device))
            continue;
        taken.insert(id);
        auto copy = address;
        copy.setDevice(Channel<Dev>(device));
        result.add(copy);
    }
    return result;
}

// Unlike getControlsInCategory, the addresses keep the device they were registered with: for
// control 7 on devices 1 and 2, asking for 255 gives the address of whichever entry comes first.
juce::Array<ControlAddress> ControlCenter::getControlsOfOwner(const juce::String& owner, uint8_t device)
{
    std::vector<OldControlRegistry::Entry> entries;
    {
        const auto lock = lockRegistry();
        getRegistry().findByOwner(owner, entries);
    }
    juce::Array<ControlAddress> result;
    std::set<uint16_t> taken;
    for (const auto& entry : entries)
    {
        const auto& address = entry.description.address;
        // Device 0 means no filter: the owner's entries are returned as registered, including
        // other address spaces and the same control on several devices.
        if (device == 0)
        {
            result.add(address);
            continue;
        }
        if (!queriesIsControl(address) || !(queriesAnyDevice(device) || queriesDeviceOf(address) == device))
            continue;
        // insert reports whether the code was new, so the first matching entry of a control wins.
        if (taken.insert(static_cast<uint16_t>(address.getControl().get())).second)
            result.add(address);
    }
    return result;
}

// The first owner, in name order, that has a control of the family supplies the whole list;
// devices of later owners are not merged in. The lock is taken afresh for each owner, so the
// registry can change between two owners.
juce::Array<int> ControlCenter::getDevicesOfFamily(uint8_t family)
{
    for (const auto& owner : getOwnerNames())
    {
        std::set<int> devices;
        {
            const auto lock = lockRegistry();
            OldControlRegistry::Entry entry;
            for (int n = 0; getRegistry().getNthOfOwner(owner, n, entry); ++n)
                if (queriesIsControl(entry.description.address) && queriesFamilyOf(entry.description.address) == family)
                    devices.insert(queriesDeviceOf(entry.description.address));
        }
        if (!devices.empty())
            return queriesWithAllAndCurrent(devices);
    }
    return {};
}

juce::Array<int> ControlCenter::getDevicesOfOwner(const juce::String& owner)
{
    std::vector<OldControlRegistry::Entry> entries;
    {
        const auto lock = lockRegistry();
        getRegistry().findByOwner(owner, entries);
    }
    std::set<int> devices;
    for (const auto& entry : entries)
        if (queriesIsControl(entry.description.address))
            devices.insert(queriesDeviceOf(entry.description.address));
    return queriesWithAllAndCurrent(devices);
}

// Judges an owner by its first entry alone, where getDevicesOfFamily looks through the owner's
// entries. The result is empty when no owner's first entry is a control of the family.
juce::String ControlCenter::getOwnerOfFamily(uint8_t family)
{
    for (const auto& owner : getOwnerNames())
    {
        const auto lock = lockRegistry();
        OldControlRegistry::Entry first;
        if (getRegistry().getFirstOfOwner(owner, first) && queriesIsControl(first.description.address)
            && queriesFamilyOf(first.description.address) == family)
            return owner;
    }
    return {};
}

void ControlCenter::removeControlsOfOwner(const juce::String& owner)
{
    std::vector<OldControlRegistry::Entry> entries;
    // Held across both the search and the removal, so no other thread can change the registry
    // between them.
    const auto lock = lockRegistry();
    auto& registry = getRegistry();
    if (registry.findByOwner(owner, entries) == 0)
        return;
    std::vector<ControlDescription> descriptions;
    for (const auto& entry : entries)
        descriptions.push_back(entry.description);
    // Takes the whole list in one call, built from copies so that it does not refer to entries
    // being removed.
    registry.remove(descriptions);
}

//======================================================================================================
// Device names

void ControlCenter::updateDeviceNames()
{
    auto& names = getQueryState().deviceNames;
    // The owner each device's name was made from in this pass: the entries of one device mostly
    // share it, and an equal owner makes an equal name.
    std::map<std::pair<uint8_t, uint8_t>, juce::String> madeFrom;
    for (size_t i = 0;; ++i)
    {
        ControlAddress address;
        juce::String owner;
        {
            // Locked for one entry at a time, with the address and owner copied out, so a thread
            // that is registering controls waits only briefly and the names are built outside the
            // lock.
            const auto lock = lockRegistry();
            if (i >= getRegistry().size()) // re-read each step: the registration may still be adding
                break;
            const auto& description = getRegistry().getEntry(i).description;
            address = description.address;
            owner = description.owner;
        }
        // Application commands belong to no device, so they get no name.
        if (address.getSpace() == ControlAddress::applicationSpace)
            continue;
        const auto device = queriesDeviceOf(address);
        const auto family = queriesFamilyOf(address);
        // madeFrom starts empty in each pass while the names persist, so a device's first entry in
        // a pass always rewrites its name and picks up a changed owner.
        if (names.count(family) != 0)
        {
            const auto made = madeFrom.find({ family, device });
            if (made != madeFrom.end() && made->second == owner)
                continue;
        }
        madeFrom[{ family, device }] = owner;
        // The first entry of a new family also names its current and all devices. Owner "Mixer" on
        // device 1 yields "Current Mixer", "All Mixer" and "Mixer 1". Later entries leave the
        // first two as they are, even when their owner differs.
        if (names.count(family) == 0)
            names[family] = { { uint8_t(254), queriesDeviceName(owner, 254) },
                              { uint8_t(255), queriesDeviceName(owner, 255) } };
        // When owners share a device, the last entry read decides its name.
        names[family][device] = queriesDeviceName(owner, device);
    }
}

// Looks up with find, so asking for an unknown family or device adds nothing to the cache and
// gives an empty text.
juce::String ControlCenter::getDeviceName(uint8_t family, uint8_t device) const
{
    const auto& names = getQueryState().deviceNames;
    const auto f = names.find(family);
    if (f == names.end())
        return {};
    const auto d = f->second.find(device);
    return d == f->second.end() ? juce::String() : d->second;
}

void ControlCenter::fillDeviceChoices(const std::vector<ControlCommand>& commands, ChannelList& choices)
{
    // A choice of device makes sense for exactly one command, and modifiers have none. On each
    // early return the choices are left as they came.
    if (commands.size() != 1 || commands.front().address.getSpace() == ControlAddress::modifierSpace)
        return;
    const auto& address = commands.front().address;
    ControlDescription description;
    if (!findControlDescription(address, description) || !queriesIsControl(description.address))
        return;
    // The family comes from the registered description, while the selection below uses the device
    // of the command itself.
    const auto devices = getDevicesOfFamily(queriesFamilyOf(description.address));
    // Each choice is labelled by its device, as the device names read.
    for (const int device : devices)
        choices.add(device, queriesDeviceName(description.owner, static_cast<uint8_t>(device)));
    if (devices.isEmpty())
        return;
    // With devices 1, 2, 254, 255, a command for device 254 selects index 2. A device that is not
    // listed gives -1, which is raised to 0, the first choice.
    const int position = devices.indexOf(queriesDeviceOf(address));
    choices.setSelectedIndex(juce::jmax(0, position));
}

//======================================================================================================
// Application commands

juce::KeyPressMappingSet& ControlCenter::getKeyMappings() { return *getCommandManager().getKeyMappings(); }

// The target is not owned. With null, the manager goes back to finding a target itself, starting
// from the focused component.
void ControlCenter::setCommandManagerTarget(juce::ApplicationCommandTarget* target)
{
    getCommandManager().setFirstCommandTarget(target);
}

void ControlCenter::registerAllCommandsForTarget(juce::ApplicationCommandTarget* target)
{
    if (target == nullptr)
        return;
    juce::Array<juce::CommandID> ids;
    target->getAllCommands(ids);
    for (const auto id : ids)
    {
        // The info starts with just the ID; the target fills in name, category, flags and default
        // keys before the manager stores its copy.
        juce::ApplicationCommandInfo info(id);
        target->getCommandInfo(id, info);
        getCommandManager().registerCommand(info);
    }
}

void ControlCenter::setCommandToTrigger(juce::Button& button, juce::CommandID commandId, bool generateTooltip)
{
    // The button keeps a pointer to the command manager, so the manager has to outlive that
    // connection.
    button.setCommandToTrigger(&getCommandManager(), commandId, generateTooltip);
}

void ControlCenter::addCommandListener(juce::ApplicationCommandManagerListener* listener)
{
    // The manager does not own the listener, which must be removed before it is destroyed.
    getCommandManager().addListener(listener);
}

void ControlCenter::removeCommandListener(juce::ApplicationCommandManagerListener* listener)
{
    getCommandManager().removeListener(listener);
}

juce::StringArray ControlCenter::getCommandCategories() { return getCommandManager().getCommandCategories(); }

juce::Array<juce::CommandID> ControlCenter::getCommandsInCategory(const juce::String& category)
{
    return getCommandManager().getCommandsInCategory(category);
}

juce::String ControlCenter::getNameOfCommand(juce::CommandID commandId)
{
    return getCommandManager().getNameOfCommand(commandId);
}

// Copies the manager's info out. When the command is not registered, info stays untouched, so a
// caller may preset it.
bool ControlCenter::findCommandInfo(juce::CommandID commandId, juce::ApplicationCommandInfo& info)
{
    const auto* found = getCommandManager().getCommandForID(commandId);
    if (found == nullptr)
        return false;
    info = *found;
    return true;
}

juce::Array<ControlAddress> ControlCenter::getApplicationCommandsInCategory(const juce::String& category)
{
    juce::Array<ControlAddress> result;
    for (const auto id : getCommandsInCategory(category))
        result.add(ControlAddress(Channel<App>(static_cast<uint32_t>(id))));
    return result;
}

// "ctrl + ," splits at the plus into "ctrl" and ",", and becomes "Ctrl+,". Only the first letter
// of a part is raised; the rest keeps its case.
juce::String ControlCenter::getShortcutText(const juce::KeyPress& key)
{
    // The framework writes "ctrl + ,"; menus show "Ctrl+,".
    juce::StringArray parts;
    parts.addTokens(key.getTextDescription(), "+", {});
    parts.trim();
    for (int i = 0; i < parts.size(); ++i)
        if (parts[i].isEmpty() && i + 1 == parts.size())
            parts.set(i, "+"); // the plus key itself
        else
            parts.set(i, parts[i].substring(0, 1).toUpperCase() + parts[i].substring(1));
    parts.removeEmptyStrings();
    return parts.joinIntoString("+");
}

// Adds a menu item for the command after bringing its key presses into line with the controller
// mappings of kind 0. An unregistered command adds no item.
void ControlCenter::updateKeyPressMappings(juce::PopupMenu& menu, juce::CommandID commandId, juce::String displayName)
{
    auto& manager = getCommandManager();
    if (manager.getCommandForID(commandId) == nullptr)
        return;
    auto& keys = *manager.getKeyMappings();
    // Without mappings of this kind, the key presses already in the manager stay. Otherwise they
    // are cleared first, so a key taken out of the mappings disappears, and a command mapped to no
    // key ends up with none.
    if (const int n = getNumControllerMappings(0); n > 0)
    {
        keys.clearAllKeyPresses(commandId);
        const ControlAddress address(Channel<App>(static_cast<uint32_t>(commandId)));
        for (int i = 0; i < n; ++i)
        {
            auto* set = getControllerMapping(0, i)->getInputMappings();
            for (int m = 0; m < set->getNumMappings(address); ++m)
            {
                EventMapping mapping;
                set->getMapping(address, m, mapping);
                // getFirstEvent below needs at least one event.
                if (mapping.getNumEvents() == 0)
                    continue;
                // Mappings whose first event is not a key press, such as other controller input,
                // give no shortcut.
                if (const auto* key = dynamic_cast<const KeyboardEvent*>(&mapping.getFirstEvent()))
                    keys.addKeyPress(commandId, key->getKeyPress());
            }
        }
    }

    juce::ApplicationCommandInfo info(commandId);
    // A target that handles the command fills info with its present state; without one, the info
    // stored at registration serves instead.
    if (auto* target = manager.getTargetForCommand(commandId, info); target == nullptr)
        findCommandInfo(commandId, info);
    const auto text = info.description.isNotEmpty() ? info.description : info.shortName;
    // For a text such as "Save as...", the caller's name is replaced: "Save as" is translated
    // without its dots, so the translation key has none, and the dots are put back. Other texts
    // leave the caller's name alone.
    if (text.endsWith("..."))
        displayName = juce::translate(text.dropLastCharacters(3).trimEnd()) + "...";
    menu.addCommandItem(&manager, commandId, displayName);

    // The first key press is the item's shortcut, in the menus' own form.
    const auto assigned = keys.getKeyPressesAssignedToCommand(commandId);
    if (assigned.isEmpty())
        return;
    juce::PopupMenu::Item* added = nullptr;
    // The loop runs to the end because the new item is the last one at the menu's top level.
    for (juce::PopupMenu::MenuItemIterator items(menu); items.next();)
        added = &items.getItem();
    // The ID check keeps the shortcut off an older item should the command not have been added.
    if (added != nullptr && added->itemID == static_cast<int>(commandId))
        added->shortcutKeyDescription = getShortcutText(assigned.getFirst());
}

//======================================================================================================
// Controller mappings

void ControlCenter::addControllerMapping(ControllerMapping* mapping)
{
    getQueryState().controllerMappings.add(mapping);
}
void ControlCenter::setControllerMapping(ControllerMapping* mapping)
{
    getQueryState().controllerMappings.set(mapping);
}

void ControlCenter::removeControllerMapping(ControllerMapping* mapping)
{
    getQueryState().controllerMappings.remove(mapping);
}

void ControlCenter::clearControllerMappings() { getQueryState().controllerMappings.clear(); }

// Indexes count within one kind, from 0 to getNumControllerMappings(kind) - 1, as
// updateKeyPressMappings walks them for kind 0.
core::Ref<ControllerMapping> ControlCenter::getControllerMapping(int kind, int index) const
{
    return getQueryState().controllerMappings.get(kind, index);
}

int ControlCenter::getNumControllerMappings(int kind) const { return getQueryState().controllerMappings.count(kind); }
} // namespace control
