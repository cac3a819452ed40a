/*
 * Holds what the learn dialogs share: their look, the wording of conflict messages and an engine
 * that learns a sequence of events. The engine reads events and parameters through its adapter and
 * writes them to the EventMappingSet while the dialog is still open. update() detects a change and
 * rebuilds the entry, collecting conflicts with other mappings on the way, and confirmConflicts()
 * asks about those. A snapshot taken at construction lets revert() put the earlier mapping back.
 */
#include "control/LiveMapper.h"

#include "control/ControlCenter.h"

namespace control
{
namespace
{
// Order counts, and events are compared by id, not by pointer. Two null entries at the same
// position are equal; null against an event is not.
bool sequenceSameEvents(const EventMapping& a, const EventMapping& b)
{
    if (a.getNumEvents() != b.getNumEvents())
        return false;
    for (int i = 0; i < a.getNumEvents(); ++i)
    {
        const auto* x = a.getEvents()[static_cast<size_t>(i)].get();
        const auto* y = b.getEvents()[static_cast<size_t>(i)].get();
        if ((x == nullptr) != (y == nullptr) || (x != nullptr && x->getId() != y->getId()))
            return false;
    }
    return true;
}

// Presets are compared by identity, so two presets with equal contents still differ.
bool sequenceSameParameters(const mapping::PresetParameters& a, const mapping::PresetParameters& b)
{
    return a.getPreset() == b.getPreset() && a.getValues() == b.getValues();
}
} // namespace

void LiveMapper::applyLookAndFeel(juce::Component& window, LookAndFeelSource* lookAndFeelSource)
{
    // Created once and then reused. The window only refers to it, so this object has to stay alive
    // for as long as the window uses it.
    if (lookAndFeel == nullptr)
        lookAndFeel.reset(lookAndFeelSource != nullptr ? lookAndFeelSource->createLookAndFeel()
                                                       : new juce::LookAndFeel_V4());
    const juce::Colour a(198, 206, 217), b(21, 21, 21), c(240, 135, 48), d(68, 68, 68);
    const std::pair<int, juce::Colour> colours[] = {
        { 0x1000700, a },
        { 0x1000600, b },
        { 0x1000800, c },
        { 0x1000900, d },
        { 0x1000601, b },
        { 0x1000d00, c },
        { 0x1000c00, b },
        { 0x1000b00, a },
        { 0x1000a00, b },
        { 0x1000100, a },
        { 0x1000101, c },
        { 0x1000281, b },
        { 0x1002800, juce::Colour(0xff555555) },
        { 0x1001810, d },
        { 0x1001820, b },
        { 0x1001800, juce::Colour(237, 237, 237) },
        { 0x1000205, b },
        { 0x1000200, a },
        { 0x1000201, b },
    };
    for (const auto& [id, colour] : colours)
        lookAndFeel->setColour(id, colour);
    window.setLookAndFeel(lookAndFeel.get());
}

IOSelector::IOSelector(int refreshPeriodMs)
{
    // A period of 0 means no timer at all.
    if (refreshPeriodMs != 0)
        startTimer(refreshPeriodMs);
}

// Three names A, B, C become "A", "B" & "C", each in its own quotes. An empty list gives empty
// text, without a full stop.
juce::String joinConflictNames(const juce::StringArray& names, bool fullStop)
{
    juce::String text;
    for (int i = 0; i < names.size(); ++i)
    {
        if (i > 0)
            text << (i == names.size() - 1 ? " & " : ", ");
        text << "\"" << names[i] << "\"";
    }
    if (fullStop && names.size() > 0)
        text << ".";
    return text;
}

//======================================================================================================

EventSequenceLiveMappingEngine::EventSequenceLiveMappingEngine(EventSequenceLiveMappingEngineAdapter& dialog,
                                                               EventMappingSet& mappingSet, const EventMapping& key,
                                                               int mappingIndex)
    : adapter(dialog), set(mappingSet), working(key), index(mappingIndex)
{
    // An index outside the existing mappings means a new one: the snapshot, events and name stay
    // empty.
    if (index >= 0 && index < set.getNumMappings(working))
    {
        set.getMapping(working, index, stored);
        set.getMappingParameters(working, index, storedParameters);
        events = stored.getEvents();
        if (!events.empty())
            storedName = set.getMappingName(working, index);
    }
    name = storedName;
}

void EventSequenceLiveMappingEngine::setName(const juce::String& newName)
{
    // Without events there is no entry in the set that could carry the name.
    if (events.empty())
        return;
    name = newName;
    set.setMappingName(working, index, name);
}

void EventSequenceLiveMappingEngine::reload()
{
    if (index < 0)
        return;
    // Overwrites the snapshot, so a later revert() returns to the mapping and parameters read
    // here.
    set.getMapping(working, index, stored);
    set.getMappingParameters(working, index, storedParameters);
    adapter.showParameters(storedParameters);
    events = stored.getEvents();
    adapter.showEvents(events);
    name = events.empty() ? juce::String() : set.getMappingName(working, index);
}

bool EventSequenceLiveMappingEngine::update()
{
    EventMapping::Events entered;
    const bool complete = adapter.readEvents(entered);
    bool differ = entered.size() != events.size();
    // A null entry on either side counts as a difference. Completeness is not compared: an
    // incomplete entry leaves the engine's events empty, so the same events differ again on the
    // next call and are taken once they are complete.
    for (size_t i = 0; !differ && i < entered.size(); ++i)
        differ = !entered[i] || !events[i] || entered[i]->getId() != events[i]->getId();
    if (!differ)
        return false;
    rebuild(std::move(entered), complete);
    return true;
}

// Rebuilds the entry from the key and the current events to tell the set what to remove. Clearing
// the events marks the entry as gone, so a second call removes nothing.
void EventSequenceLiveMappingEngine::removeWorking()
{
    if (!events.empty())
    {
        EventMapping mapping(working);
        for (const auto& event : events)
            mapping.addEvent(event.get());
        set.removeMapping(mapping, index);
        events.clear();
    }
    conflicts.clear();
}

void EventSequenceLiveMappingEngine::rebuild(EventMapping::Events newEvents, bool complete)
{
    // Has to come before the search for conflicts, or the engine's own entry would be found as
    // one. If the new input is incomplete, the set is left without this entry.
    removeWorking();
    if (!complete || !adapter.readParameters(parameters))
        return;
    events = std::move(newEvents);
    for (const auto& event : events)
    {
        std::vector<EventMapping> found;
        std::vector<int> indices;
        if (!event || !set.findMappingsOfEvent(*event, found, indices))
            continue;
        for (size_t i = 0; i < found.size(); ++i)
        {
            Conflict conflict { found[i], {}, {}, indices[i] };
            set.getMappingParameters(found[i], indices[i], conflict.parameters);
            // A mapping with two events is found once for each of them; this keeps it from being
            // listed, counted and removed twice.
            const bool known = std::any_of(conflicts.begin(), conflicts.end(),
                                           [&](const Conflict& c) { return sequenceSameConflict(c, conflict); });
            if (!known)
                conflicts.push_back(std::move(conflict));
        }
    }
    EventMapping mapping(working);
    for (const auto& event : events)
        mapping.addEvent(event.get());
    set.addMapping(mapping, parameters, index);
    // The name belongs to an entry in the set, so it can be given only after addMapping.
    set.setMappingName(mapping, index, name);
}

void EventSequenceLiveMappingEngine::applyParameters(mapping::PresetParameters& chosen)
{
    // With no events the adapter is not asked, and chosen stays as the caller passed it.
    if (events.empty() || !adapter.readParameters(chosen))
        return;
    EventMapping mapping(working);
    for (const auto& event : events)
        mapping.addEvent(event.get());
    set.setMappingParameters(mapping, index, chosen);
}

void EventSequenceLiveMappingEngine::setDevice(int device)
{
    // Removal has to use the old addresses, because the commands are part of what identifies the
    // entry. The entry is not added again here; with the events now empty, the next update() that
    // reads events does that.
    removeWorking();
    for (auto& command : working.getCommands())
        command.address.setDevice(Channel<Dev>(static_cast<uint32_t>(device)));
}

bool EventSequenceLiveMappingEngine::sequenceSameConflict(const Conflict& a, const Conflict& b)
{
    return sequenceSameEvents(a.mapping, b.mapping) && a.mapping.getCommands() == b.mapping.getCommands()
           && a.name == b.name && sequenceSameParameters(a.parameters, b.parameters) && a.index == b.index;
}

juce::String EventSequenceLiveMappingEngine::makeConflictMessage(int numConflicts, const juce::StringArray& names)
{
    // The count is of conflicts while the names are of controls, so two conflicts on one control
    // give the plural text with a single name.
    if (numConflicts == 1)
        return "One event is already assigned to " + joinConflictNames(names, true) + "\n\n"
               + "Do you still want to add or re-assign it to this group?";
    return "Some events are already assigned to " + joinConflictNames(names, true) + "\n\n"
           + "Do you still want to add or re-assign them to this group?";
}

bool EventSequenceLiveMappingEngine::confirmConflicts()
{
    if (conflicts.empty())
        return true;
    // The adapter is inactive for as long as the modal box is open, and active again before the
    // answer is acted on.
    adapter.setActive(false);
    juce::StringArray names;
    for (const auto& conflict : conflicts)
        if (conflict.mapping.getNumCommands() > 0)
            names.addIfNotAlreadyThere(
                set.getControlCenter().getControlDisplayName(conflict.mapping.getFirstCommand().address));
    // 1 Add, 2 Re-assign, 0 Cancel.
    const int choice = juce::AlertWindow::showYesNoCancelBox(
        juce::MessageBoxIconType::WarningIcon, "Change event mapping",
        makeConflictMessage(static_cast<int>(conflicts.size()), names), "Add", "Re-assign", "Cancel", nullptr, nullptr);
    adapter.setActive(true);
    // "Add" needs no work here, since rebuild() has already put the new mapping in the set.
    // "Cancel" changes nothing either and only returns false, leaving it to the caller to undo the
    // entry.
    if (choice == 2)
        for (const auto& conflict : conflicts)
            set.removeMapping(conflict.mapping, conflict.index);
    return choice != 0;
}

bool EventSequenceLiveMappingEngine::revert()
{
    // The working entry goes first because the snapshot returns to the same index. With a negative
    // index there was no earlier mapping, so removal is all that is needed.
    removeWorking();
    if (index >= 0)
    {
        set.addMapping(stored, storedParameters, index);
        set.setMappingName(stored, index, storedName);
    }
    return true;
}
} // namespace control
