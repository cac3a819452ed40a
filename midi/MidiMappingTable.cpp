/*
 * Holds the mappings and finds them by id, by commands, by event key and by key without modifiers.
 * Ids tie these indexes together, so adding and removing must change them all in step. An incoming
 * event runs the graphs of the mappings with its key; if there are none, it is tried without its
 * modifiers, and afterwards take-over is reset for targets of the same control that were not
 * driven. The table also keeps the controller pairs that an input is set up with.
 */
#include "midi/MidiMappingTable.h"

#include <algorithm>

namespace midi
{
namespace
{
/** The part of an event key that names the control, without the modifier bits. */
constexpr int tableControlKeyMask = 0xfffff;

bool tableIsHeldBackAddress(const control::ControlAddress& address)
{
    // The Session family's control 0x70 on any device and group: its "on" goes first, its "off" last.
    return address.getSpace() == control::ControlAddress::controlSpace && address.getFamily().get() == 1
           && address.getControl().get() == 0x70;
}
} // namespace

MidiMappingTable::MidiMappingTable(MidiMapping::CommandCallback callback, void* context, TakeOverReset reset)
    : commandCallback(callback), callbackContext(context), takeOverReset(std::move(reset))
{
    // The vector is a member so that its storage serves one event after another; clear() in
    // processEvent keeps the capacity.
    scratch.reserve(5);
}

MidiMappingTable::~MidiMappingTable() { clear(); }

control::EventMapping MidiMappingTable::commandsOf(const control::EventMapping& record)
{
    // The key holds commands and no events, so mappings of different events to the same commands
    // share one list. Methods that take a record and an index therefore ignore the record's
    // events.
    control::EventMapping key;
    key.getCommands() = record.getCommands();
    return key;
}

int MidiMappingTable::findId(const control::EventMapping& record, int index) const
{
    const auto list = idsByCommands.find(commandsOf(record));
    if (list == idsByCommands.end() || list->second.empty())
        return 0;
    const auto& ids = list->second;
    // With ids 4 and 9 in the list, index -1 gives 9, index 0 gives 4 and index 2 gives 0, which
    // stands for "not found".
    const int at = index < 0 ? static_cast<int>(ids.size()) - 1 : index;
    return at < static_cast<int>(ids.size()) ? ids[static_cast<size_t>(at)] : 0;
}

MidiMapping* MidiMappingTable::findMapping(int id) const
{
    const auto found = mappingsById.find(id);
    return found == mappingsById.end() ? nullptr : found->second;
}

void MidiMappingTable::updateSharedKey(int key)
{
    // Counts the entries as they are now, so it has to be called after idsByKey has changed. A
    // record that holds the same key twice also counts as shared.
    if (idsByKey.count(key) >= 2)
        sharedKeys.insert(key);
    else
        sharedKeys.erase(key);
}

void MidiMappingTable::addMapping(const control::EventMapping& record, int index,
                                  const mapping::PresetParameters& parameters)
{
    core::Ref<MidiMapping> made(new MidiMapping(record, parameters, commandCallback, callbackContext));
    const int id = ++nextId;
    // The size before push_back is the position that the new mapping is about to take.
    positionCache[made.get()] = mappings.size();
    mappings.push_back(made);
    mappingsById[id] = made.get();
    idsByMapping[made.get()] = id;
    // Each event gets its own entry in both indexes, even for a repeated key; removeMappingById
    // takes them out one by one in the same way.
    for (const auto& event : record.getEvents())
    {
        const int key = event->getId();
        idsByKey.emplace(key, id);
        // The mask keeps the low 20 bits: key 0x123456 is filed under 0x23456, together with the
        // same control under other modifiers.
        idsByControlKey.emplace(key & tableControlKeyMask, id);
        updateSharedKey(key);
    }
    auto& ids = idsByCommands[commandsOf(record)];
    // In a list of ids 4 and 9, index 1 places the new id between them; a negative index, or one
    // of 2 and above, appends it.
    if (index < 0 || ids.empty() || static_cast<size_t>(index) >= ids.size())
        ids.push_back(id);
    else
        ids.insert(ids.begin() + index, id);
    updateAutoMidiOut(record, parameters);
}

void MidiMappingTable::updateAutoMidiOut(const control::EventMapping& record,
                                         const mapping::PresetParameters& parameters)
{
    // Mappings with several events or commands, or with the option unset, leave any entry already
    // stored for the key as it is.
    if (record.getNumEvents() != 1 || record.getNumCommands() != 1 || !parameters.isAutoMidiOutSet())
        return;
    // There is one entry per event key, so the mapping added or changed last decides it.
    auto& entry = autoMidiOutEntries[record.getFirstEvent().getId()];
    entry.address = record.getFirstCommand().address;
    entry.enabled = parameters.getAutoMidiOut();
    entry.event.reset(record.getFirstEvent().clone());
}

void MidiMappingTable::removeMappingById(int id)
{
    auto* mapping = findMapping(id);
    if (mapping == nullptr)
        return;
    // This refers into the mapping itself, so the mapping must stay alive until the last use of
    // record. That is why its reference is erased from mappings at the very end.
    const auto& record = mapping->getRecord();
    for (const auto& event : record.getEvents())
        autoMidiOutEntries.erase(event->getId());
    if (const auto list = idsByCommands.find(commandsOf(record)); list != idsByCommands.end())
    {
        auto& ids = list->second;
        if (const auto at = std::find(ids.begin(), ids.end(), id); at != ids.end())
            ids.erase(at);
        // Empty lists are removed, which keeps idsByCommands from filling with commands that no
        // mapping has any more.
        if (ids.empty())
            idsByCommands.erase(list);
    }
    // Erasing by key would also remove the entries of other mappings with that key, so just one
    // entry with this id goes per call.
    const auto eraseFirst = [id](std::multimap<int, int>& index, int key) {
        const auto range = index.equal_range(key);
        for (auto entry = range.first; entry != range.second; ++entry)
            if (entry->second == id)
            {
                index.erase(entry);
                return;
            }
    };
    for (const auto& event : record.getEvents())
    {
        const int key = event->getId();
        eraseFirst(idsByKey, key);
        eraseFirst(idsByControlKey, key & tableControlKeyMask);
        updateSharedKey(key);
    }
    mappingsById.erase(id);
    idsByMapping.erase(mapping);
    auto position = mappings.end();
    // The cached position saves a search. After an earlier removal the cache holds only mappings
    // added since then, and the others are found by pointer.
    if (const auto cached = positionCache.find(mapping); cached != positionCache.end())
        position = mappings.begin() + static_cast<std::ptrdiff_t>(cached->second);
    else
        position = std::find_if(mappings.begin(), mappings.end(), [mapping](const auto& m) { return m == mapping; });
    // Erasing moves the mappings behind it down by one, so a cached 5 would now have to be 4; all
    // positions are dropped instead of corrected.
    positionCache.clear();
    if (position != mappings.end())
        mappings.erase(position); // the mapping goes with its last reference
}

void MidiMappingTable::removeMapping(const control::EventMapping& record, int index)
{
    removeMappingById(findId(record, index));
}

MidiMapping* MidiMappingTable::getMapping(const control::EventMapping& record, int index) const
{
    return findMapping(findId(record, index));
}

int MidiMappingTable::getNumMappings(const control::EventMapping& record) const
{
    const auto list = idsByCommands.find(commandsOf(record));
    return list == idsByCommands.end() ? 0 : static_cast<int>(list->second.size());
}

control::EventMapping MidiMappingTable::getRecord(const control::EventMapping& record, int index) const
{
    const auto* mapping = getMapping(record, index);
    return mapping != nullptr ? mapping->getRecord() : control::EventMapping();
}

juce::String MidiMappingTable::getName(const control::EventMapping& record, int index) const
{
    const auto* mapping = getMapping(record, index);
    return mapping != nullptr ? mapping->getName() : juce::String();
}

void MidiMappingTable::setName(const control::EventMapping& record, int index, const juce::String& name)
{
    if (auto* mapping = getMapping(record, index))
        mapping->setName(name);
}

mapping::PresetParameters MidiMappingTable::getParameters(const control::EventMapping& record, int index) const
{
    const auto* mapping = getMapping(record, index);
    return mapping != nullptr ? mapping->getParameters() : mapping::PresetParameters();
}

void MidiMappingTable::setParameters(const control::EventMapping& record, int index,
                                     const mapping::PresetParameters& parameters)
{
    auto* mapping = getMapping(record, index);
    if (mapping == nullptr)
        return;
    // The table's own callback is passed again because the mapping overwrites its stored callback
    // with whatever it is given.
    mapping->setParameters(parameters, commandCallback, callbackContext);
    updateAutoMidiOut(mapping->getRecord(), parameters);
}

//======================================================================================================

int MidiMappingTable::getNumMappingsForEvent(const control::Event& event) const
{
    return static_cast<int>(idsByKey.count(event.getId()));
}

bool MidiMappingTable::getMappingForEvent(const control::Event& event, int i, control::EventMapping& record,
                                          int& index) const
{
    // Equal keys stand in the order they were added, so i counts matches in that order; a negative
    // i acts like 0.
    auto entry = idsByKey.lower_bound(event.getId());
    for (int skipped = 0; skipped < std::max(i, 0); ++skipped)
        if (entry == idsByKey.end() || entry->first != event.getId())
            return false;
        else
            ++entry;
    if (entry == idsByKey.end() || entry->first != event.getId())
        return false;
    const auto* mapping = findMapping(entry->second);
    record = mapping->getRecord();
    // at() relies on addMapping having listed the id under these commands. The index found is the
    // one that getMapping needs, with this record, to reach the same mapping.
    const auto& ids = idsByCommands.at(commandsOf(record));
    index = static_cast<int>(std::find(ids.begin(), ids.end(), entry->second) - ids.begin());
    return true;
}

bool MidiMappingTable::getMappingsForEvent(const control::Event& event, std::vector<control::EventMapping>& records,
                                           std::vector<int>& indices) const
{
    const int count = getNumMappingsForEvent(event);
    for (int i = 0; i < count; ++i)
    {
        control::EventMapping record;
        int index = 0;
        if (getMappingForEvent(event, i, record, index))
        {
            records.push_back(std::move(record));
            indices.push_back(index);
        }
    }
    return count > 0;
}

void MidiMappingTable::removeMappingsForEvent(const control::Event& event)
{
    // The ids are copied first, because each removal erases entries from the range being walked.
    // An id listed twice does no harm: the second removal finds no mapping and returns.
    std::vector<int> ids;
    const auto range = idsByKey.equal_range(event.getId());
    for (auto entry = range.first; entry != range.second; ++entry)
        ids.push_back(entry->second);
    for (const int id : ids)
        removeMappingById(id);
}

std::vector<std::unique_ptr<MidiEvent>> MidiMappingTable::getSharedEvents() const
{
    std::vector<std::unique_ptr<MidiEvent>> events;
    for (const int key : sharedKeys)
        events.push_back(std::make_unique<MidiEvent>(key));
    return events;
}

bool MidiMappingTable::isModifierEvent(const control::Event& event) const
{
    const auto range = idsByKey.equal_range(event.getId());
    for (auto entry = range.first; entry != range.second; ++entry)
        if (const auto* mapping = findMapping(entry->second); mapping->getRecord().isModifierMapping())
            return true;
    return false;
}

//======================================================================================================

std::vector<core::Ref<MidiMapping>> MidiMappingTable::mappingsOfKey(int key) const
{
    std::vector<core::Ref<MidiMapping>> found;
    const auto range = idsByKey.equal_range(key);
    for (auto entry = range.first; entry != range.second; ++entry)
        found.emplace_back(findMapping(entry->second));
    return found;
}

// Runs the mappings of the event's key and collects in performed the addresses they drive. The
// result is false only when a fallback stops at a group that has better matches; whether anything
// matched is told by performed, not by the result.
bool MidiMappingTable::driveMatches(const MidiEvent& event, bool modifiersOnly,
                                    std::set<control::ControlAddress>& performed, const MidiEvent* fallbackFrom)
{
    // References, so that a command that edits the table does not pull a running graph away.
    const auto matches = mappingsOfKey(event.getId());
    const MidiMapping* singledOut = nullptr;
    control::ControlCommand heldBack;
    bool holding = false;
    // Order matters only between several mappings, so a single match goes straight to the loop
    // below.
    if (!modifiersOnly && matches.size() > 1)
        for (const auto& mapping : matches)
        {
            if (!tableIsHeldBackAddress(mapping->getAddress()))
                continue;
            // Runs the graph without performing, because the command's kind and value decide when
            // it may go out. Any kind other than on/off leaves singledOut null, and the mapping
            // takes its normal turn below.
            const auto command = mapping->computeCommand(event);
            if (command.action.getKind() == control::ControlAction::setLogicKind)
            {
                singledOut = mapping.get();
                // An "on" is performed before the other mappings run; an "off" waits until they
                // have all run.
                if (command.action.getParameterRef().getLogic())
                {
                    mapping->perform(command);
                    performed.insert(command.address);
                }
                else
                {
                    heldBack = command;
                    holding = true;
                }
            }
            // Only the first mapping with such an address is treated this way, whatever its
            // command turned out to be.
            break;
        }

    for (const auto& mapping : matches)
    {
        // The command of singledOut is already out or held back, so running its graph here would
        // issue it a second time.
        if (mapping.get() == singledOut || (modifiersOnly && !mapping->getRecord().isModifierMapping()))
            continue;
        if (fallbackFrom != nullptr && mapping->getRecord().getNumEvents() > 1)
            for (const auto& other : mapping->getRecord().getEvents())
            {
                if (other->getId() == event.getId())
                    continue;
                // The other events of a group under the incoming modifiers: when those have mappings of
                // their own, the group is meant for them and the fallback ends here.
                MidiEvent rebuilt(other->getId());
                rebuilt.setModifiers(fallbackFrom->getModifiers());
                if (getNumMappingsForEvent(rebuilt) > 0)
                    return false;
            }
        mapping->processEvent(event);
        performed.insert(mapping->getAddress());
    }

    if (holding)
    {
        // The raw pointer is still valid here, because matches holds a reference to the mapping
        // until the method returns.
        singledOut->perform(heldBack);
        performed.insert(heldBack.address);
    }
    return true;
}

void MidiMappingTable::processEvent(const MidiEvent& event, bool modifiersOnly)
{
    std::set<control::ControlAddress> performed;
    driveMatches(event, modifiersOnly, performed, nullptr);
    // Keeps the answer of the first pass; the fallback adds to performed but does not change this.
    const bool drove = !performed.empty();
    const bool hasModifiers = !event.getModifiers().isEmpty();
    // The fallback is tried only if nothing matched with the modifiers, so a mapping for the exact
    // combination takes precedence over the plain one.
    if (!drove && !modifiersOnly && hasModifiers)
    {
        MidiEvent plain(event);
        plain.setModifiers(control::ModifierMask());
        // When the fallback is called off, the take-over reset below is skipped too.
        if (!driveMatches(plain, false, performed, &event))
            return;
    }
    // After a fallback the method goes on to the reset, even if the plain event matched nothing
    // either.
    if (!drove && (modifiersOnly || !hasModifiers))
        return;

    // The same control under other modifiers drives other targets: those must be picked up again.
    const auto range = idsByControlKey.equal_range(event.getId() & tableControlKeyMask);
    // References are collected before the first takeOverReset call, so the walk does not depend on
    // the index staying unchanged during those calls.
    for (auto entry = range.first; entry != range.second; ++entry)
        scratch.emplace_back(findMapping(entry->second));
    // An address in performed has just been driven by this control, so it is left out and keeps
    // its take-over state.
    for (const auto& mapping : scratch)
        if (const auto address = mapping->getAddress(); performed.count(address) == 0 && takeOverReset)
            takeOverReset(address);
    scratch.clear();
}

void MidiMappingTable::setTakeOverMode(bool on)
{
    const juce::String mode = on ? "SetNormalTakeOver" : "SetNormal";
    // Walks a copy of the list, whose references keep each mapping alive during its update.
    for (const auto& mapping : std::vector<core::Ref<MidiMapping>>(mappings))
    {
        auto parameters = mapping->getParameters();
        if (parameters.getPreset() == nullptr || parameters.getPresetName() != "Direct Fader/Knob")
            continue;
        // Replaces all values of "action-0" with this one. The parameters are a copy, so the
        // change takes effect through setParameters, which finds the same preset name and applies
        // values without building a new circuit.
        parameters.getValues()["action-0"] = { { "action", mode } };
        mapping->setParameters(parameters, commandCallback, callbackContext);
    }
}

std::vector<MidiMappingTable::ControllerPair> MidiMappingTable::getPairsToApply() const
{
    std::vector<ControllerPair> result;
    for (int channel = 1; channel <= 16; ++channel)
    {
        if (!tableRead)
        {
            // The defaults pair controller 0 with 32, 1 with 33 and so on up to 31 with 63, on
            // each channel: 512 pairs in all.
            for (int n = 0; n < 32; ++n)
                result.push_back({ channel, n, n + 32, false });
            continue;
        }
        // With allChannels set, slot 0 supplies each channel and the other slots are not looked
        // at.
        const size_t from = allChannels ? 0 : static_cast<size_t>(channel - 1);
        for (const auto& [msb, lsb] : pairs[from])
        {
            const auto flag = reverseOrder[from].find(msb);
            result.push_back({ channel, msb, lsb, flag != reverseOrder[from].end() && flag->second });
        }
    }
    return result;
}

void MidiMappingTable::applyPairsTo(MidiIn& input) const
{
    // Cleared first, so that pairs from an earlier call do not stay active beside the new ones.
    input.clearControllerPairs();
    for (const auto& pair : getPairsToApply())
        input.addControllerPair(pair.channel, pair.msb, pair.lsb, pair.reverse);
}

int MidiMappingTable::getNumPendingMappings() const
{
    // Resolved entries remain in the vector with another mode until clear(), so its size would be
    // too high.
    return static_cast<int>(std::count_if(pendingMappings.begin(), pendingMappings.end(),
                                          [](const PendingMapping& p) { return p.mode == -1; }));
}

void MidiMappingTable::clear()
{
    // The callbacks and nextId are kept: the table can be filled again at once, and new mappings
    // continue the id count instead of reusing ids from before.
    idsByKey.clear();
    idsByControlKey.clear();
    sharedKeys.clear();
    idsByCommands.clear();
    mappings.clear();
    positionCache.clear();
    mappingsById.clear();
    idsByMapping.clear();
    for (auto& channel : pairs)
        channel.clear();
    for (auto& channel : reverseOrder)
        channel.clear();
    autoMidiOutEntries.clear();
    pendingMappings.clear();
    dropped.clear();
    // With this false, getPairsToApply returns to the default pairs and readXml accepts a table
    // without a channel again.
    tableRead = false;
    allChannels = false;
}
} // namespace midi
