/*
 * Learns one event for a fixed target and keeps the result live in the mapping set while the user
 * is still choosing. An incoming event passes the debounce and the modifier filter; rebuild then
 * undoes the previous try, records the mappings the event already had and adds the new one once
 * the adapter has a preset. applied is the event now in the set, learnt the last one accepted;
 * applied stays null while a preset is awaited. cancel puts the stored mapping back.
 */
#include "control/SingleEventLiveMappingEngine.h"

#include "control/ControlCenter.h"
#include "control/LiveMapper.h"

namespace control
{
namespace
{
std::unique_ptr<Event> singleEventCopy(const Event* event)
{
    return std::unique_ptr<Event>(event != nullptr ? event->clone() : nullptr);
}
} // namespace

SingleEventLiveMappingEngine::SingleEventLiveMappingEngine(SingleEventLiveMappingEngineAdapter& presets,
                                                           EventMappingSet& mappingSet, const EventMapping& mapped,
                                                           int mappingIndex, MillisecondCounter counter)
    : adapter(presets), set(mappingSet), target(mapped), index(mappingIndex),
      now(counter ? std::move(counter) : MillisecondCounter([] { return juce::Time::getMillisecondCounter(); }))
{
    // The target carries commands and feedback only.
    target.getEvents().clear();
    // A new mapping, with an index such as -1, skips this. The stored event becomes learnt only;
    // loadExistingMapping has to run before it counts as applied.
    if (index >= 0 && index < set.getNumMappings(target))
    {
        set.getMapping(target, index, existing);
        if (existing.getNumEvents() == 1)
        {
            learnt = singleEventCopy(&existing.getFirstEvent());
            existingName = set.getMappingName(target, index);
        }
    }
    name = existingName;
}

SingleEventLiveMappingEngine::~SingleEventLiveMappingEngine() { stopTimer(); }

void SingleEventLiveMappingEngine::loadExistingMapping()
{
    if (index < 0)
        return;
    set.getMapping(target, index, existing);
    set.getMappingParameters(target, index, existingParameters);
    if (existing.getNumEvents() != 1)
        return;
    name = set.getMappingName(target, index);
    // Marked as applied, the stored mapping is taken out when a different event is learnt, instead
    // of staying beside the new one.
    applied = singleEventCopy(&existing.getFirstEvent());
    adapter.showMapping(existing, existingParameters);
}

void SingleEventLiveMappingEngine::eventReceived(const Event& event)
{
    if (!learning)
        return;
    // The difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 gives 32 ms.
    const auto elapsed = static_cast<int32_t>(now() - lastAccepted);
    if (elapsed < debounceMs)
    {
        // Each newer event replaces the held one and waits the full time again, so a moving fader
        // is taken once it stops.
        pending = singleEventCopy(&event);
        startTimer(debounceMs);
        return;
    }
    // Keeps an older held event from being accepted after this one. If debounceMs were 200, an
    // event held at 150 ms would fire at 350, while one arriving at 250 is taken here at once.
    stopTimer();
    accept(event);
}

void SingleEventLiveMappingEngine::timerCallback()
{
    // JUCE timers repeat until stopped, so the held event is moved out and the timer ended for a
    // single delivery.
    const auto held = std::move(pending);
    stopTimer();
    if (held != nullptr)
        accept(*held);
}

void SingleEventLiveMappingEngine::accept(const Event& event)
{
    lastAccepted = now();
    if (!learning)
        return;
    const bool targetIsModifier = target.getNumCommands() > 0 && target.isModifierMapping();
    if (!targetIsModifier && !set.allowsSeveralMappingsPerEvent() && set.isModifierEvent(event))
        return; // a modifier's event is not taken for another command
    learnt = singleEventCopy(&event);
    // The event already in the set keeps its mapping, preset and recorded conflicts, and no change
    // message goes out.
    if (applied != nullptr && applied->getId() == learnt->getId())
        return;
    rebuild();
    sendChangeMessage();
}

// Joins the target's commands with exactly one event. Adding, removing and renaming a try all go
// through this, so the set is given the same commands and event each time.
EventMapping SingleEventLiveMappingEngine::makeWorking(const Event& event) const
{
    EventMapping working(target);
    working.addEvent(&event);
    return working;
}

// Undoes the last try: its own mapping goes out first, then the displaced ones return to their old
// indices with parameters and names. When several mappings per event are allowed, rebuild
// displaced none, so the lists are only cleared.
void SingleEventLiveMappingEngine::removeAppliedAndRestoreConflicts()
{
    if (applied != nullptr)
        set.removeMapping(makeWorking(*applied), index);
    if (!set.allowsSeveralMappingsPerEvent())
        for (size_t i = 0; i < conflicts.size(); ++i)
        {
            set.addMapping(conflicts[i], conflictParameters[i], conflictIndices[i]);
            set.setMappingName(conflicts[i], conflictIndices[i], conflictNames[static_cast<int>(i)]);
        }
    conflicts.clear();
    conflictIndices.clear();
    conflictParameters.clear();
    conflictNames.clear();
    applied.reset();
    awaitingPreset = false;
}

void SingleEventLiveMappingEngine::rebuild()
{
    // Has to come before the lookup: otherwise the last try could turn up as a conflict, and the
    // record of what it displaced would be overwritten.
    removeAppliedAndRestoreConflicts();
    if (learnt == nullptr)
        return;

    if (set.findMappingsOfEvent(*learnt, conflicts, conflictIndices))
    {
        conflictParameters.resize(conflicts.size());
        // Parameters and names are read while the mappings are still in the set, since they may be
        // removed right after. Entry i of the four lists describes one mapping.
        for (size_t i = 0; i < conflicts.size(); ++i)
        {
            set.getMappingParameters(conflicts[i], conflictIndices[i], conflictParameters[i]);
            conflictNames.add(set.getMappingName(conflicts[i], conflictIndices[i]));
        }
        if (!set.allowsSeveralMappingsPerEvent())
            set.removeMappingsOfEvent(*learnt);
    }
    adapter.eventLearnt(*learnt);
    // An applyPreset call made during this selection returns early, as applied is null and
    // awaitingPreset still false; the mapping is added once, below.
    if (adapter.hasPreferredPreset())
        adapter.selectPreferredPreset();

    mapping::PresetParameters parameters;
    if (adapter.getSelectedPreset(parameters))
        applyLearnt(parameters);
    else
        awaitingPreset = true; // applied once a preset is chosen
}

void SingleEventLiveMappingEngine::applyLearnt(const mapping::PresetParameters& parameters)
{
    const auto working = makeWorking(*learnt);
    set.addMapping(working, parameters, index);
    set.setMappingName(working, index, name);
    applied = singleEventCopy(learnt.get());
    awaitingPreset = false;
}

std::unique_ptr<Event> SingleEventLiveMappingEngine::getLearntEvent() const { return singleEventCopy(learnt.get()); }

std::unique_ptr<Event> SingleEventLiveMappingEngine::getExistingEvent() const
{
    if (index == -1 || existing.getNumEvents() == 0)
        return nullptr;
    return singleEventCopy(&existing.getFirstEvent());
}

void SingleEventLiveMappingEngine::setMappingName(const juce::String& newName)
{
    name = newName;
    if (applied != nullptr)
        set.setMappingName(makeWorking(*applied), index, name);
}

void SingleEventLiveMappingEngine::setTargetDevice(int device)
{
    // The applied mapping is taken out under the old device before the commands move.
    removeAppliedAndRestoreConflicts();
    for (auto& command : target.getCommands())
        command.address.setDevice(Channel<Dev>(static_cast<uint32_t>(device)));
    // Adds the learnt event again for the new device and looks its conflicts up afresh; with
    // nothing learnt, only the commands have changed.
    rebuild();
}

void SingleEventLiveMappingEngine::applyPreset()
{
    mapping::PresetParameters parameters;
    if ((applied == nullptr && !awaitingPreset) || !adapter.getSelectedPreset(parameters))
        return;
    if (applied != nullptr)
        set.setMappingParameters(makeWorking(*applied), index, parameters);
    else
        applyLearnt(parameters); // the event was learnt while no preset was chosen
}

juce::String SingleEventLiveMappingEngine::makeConflictMessage(const juce::StringArray& names, bool severalPerEvent)
{
    if (severalPerEvent)
        return juce::translate("This event is already assigned to") + " " + joinConflictNames(names, true) + "\n\n"
               + juce::translate("Do you want to add or re-assign to this command?");
    return juce::translate("This event is already assigned to") + " \"" + names[0] + "\"\n\n"
           + juce::translate("Do you still want to re-assign it to this command?");
}

bool SingleEventLiveMappingEngine::confirmConflicts()
{
    if (conflicts.empty())
        return true;
    juce::StringArray names;
    for (const auto& conflict : conflicts)
        names.add(set.getControlCenter().getControlDisplayName(conflict.getFirstCommand().address));
    const auto title = juce::translate("Change event mapping");
    const auto message = makeConflictMessage(names, set.allowsSeveralMappingsPerEvent());
    // The modal box keeps dispatching messages. With learning off, neither a new event nor a held
    // one whose timer fires can rebuild the conflicts being asked about.
    learning = false;
    bool agreed = false;
    if (set.allowsSeveralMappingsPerEvent())
    {
        // 1 Add, 2 Re-assign, 0 Cancel.
        const int choice = juce::AlertWindow::showYesNoCancelBox(juce::MessageBoxIconType::WarningIcon, title, message,
                                                                 juce::translate("Add"), juce::translate("Re-assign"),
                                                                 juce::translate("Cancel"), nullptr, nullptr);
        if (choice == 2)
            removeConflicts();
        agreed = choice != 0;
    }
    else
    {
        // The conflicting mappings were taken out when the event was learnt.
        agreed =
            juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::WarningIcon, title, message,
                                               juce::translate("Assign"), juce::translate("Cancel"), nullptr, nullptr);
    }
    learning = true;
    return agreed;
}

void SingleEventLiveMappingEngine::removeConflicts()
{
    for (size_t i = 0; i < conflicts.size(); ++i)
        set.removeMapping(conflicts[i], conflictIndices[i]);
}

bool SingleEventLiveMappingEngine::cancel()
{
    // The run ends here: an event still held back by the debounce, or one arriving before the
    // dialog has gone, must not be learnt again after the restore.
    learning = false;
    stopTimer();
    pending.reset();
    removeAppliedAndRestoreConflicts();
    // Runs after the try is out. Say index 2 held event A and B was learnt, displacing another
    // command's mapping: B's try is removed, the other command gets B back, then A returns at 2
    // with its first parameters and name.
    if (index >= 0 && existing.getNumEvents() > 0)
    {
        set.addMapping(existing, existingParameters, index);
        set.setMappingName(existing, index, existingName);
    }
    return true;
}
} // namespace control
