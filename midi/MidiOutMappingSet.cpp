/*
 * Turns incoming control states into MIDI messages, display text included, and keeps the tables
 * that say which messages belong to which state. Reading a document, resolving waiting aliases and
 * syncing automatic pairs fill a table ordered by modifier mask, then address, then value; a state
 * looks up its entry there under the current mask and plays it into the output pin. Filling the
 * table also gathers the reset events, which stand in for a "Startup" or "Shutdown" the document
 * does not give, and the fed-back addresses, which go to the invoker for its refresh. The last
 * states are kept so that a modifier change can show them again.
 */
#include "midi/MidiOutMappingSet.h"

#include "control/ControlCenter.h"
#include "foundation/core/FailureLog.h"
#include "midi/MidiMessageInvoker.h"

namespace midi
{
namespace
{
// Picks the kinds of event that are given a zero-value counterpart in the reset events; a program
// change, for example, adds nothing there.
bool outSendsReset(const MidiEvent& event) { return event.isNote() || event.isController() || event.isPitchWheel(); }

// Builds one half of an automatic pair: the note's own channel, number and modifiers with another
// velocity. Velocity 0 in a note-on counts as note-off in MIDI, so both halves can be note-ons.
MidiEvent outNoteAt(const MidiEvent& note, int velocity)
{
    // The cast selects JUCE's overload with an integer velocity of 0 to 127; the other one takes a
    // float from 0 to 1.
    const auto message =
        juce::MidiMessage::noteOn(note.getChannel(), note.getFirstDataByte(), static_cast<juce::uint8>(velocity));
    return MidiEvent(message, note.getModifiers(), MidiEvent::single);
}
} // namespace

MidiOutMappingSet::MidiOutMappingSet(control::ControlCenter& centre)
    : OutputMappingSet(centre), input(mapping::addInput<control::ControlStatePin>(*this, "input")),
      enablingInput(mapping::addInput<mapping::LogicPin>(*this, "enablingInput", "on")),
      output(mapping::addOutput<MidiBufferPin>(*this, "output")),
      enabledPin(mapping::addOutput<mapping::LogicPin>(*this, "enabledPin"))
{
    // These keys stay for the object's life and only their values change. readMappings accepts a
    // device event only if its name has a slot here, so a further event name has to be added to
    // this list.
    for (const char* name : { "StateRequest", "Startup", "Shutdown" })
        deviceEvents[name] = nullptr;
    centre.addEventQueue(*this);
}

// The order matters: the set leaves the control centre before its tables are taken down, and a
// pending update is cancelled so that handleAsyncUpdate cannot run on a destroyed object.
MidiOutMappingSet::~MidiOutMappingSet()
{
    // clearMappings below ends by handing the addresses to the invoker; with the pointer null it
    // skips that and does not touch an invoker that may already be gone.
    messageInvoker = nullptr;
    getControlCenter().removeEventQueue(*this);
    cancelPendingUpdate();
    clearMappings();
}

// The invoker is not owned, and null detaches it. Nothing is handed over here: it gets the
// addresses at the next read, resolve, clear or added pair.
void MidiOutMappingSet::setMessageInvoker(MidiMessageInvoker* invoker)
{
    const juce::ScopedLock l(lock);
    messageInvoker = invoker;
}

// Returns a copy taken under the lock, so the caller can walk it while other threads use the
// tables.
std::set<control::ControlAddress> MidiOutMappingSet::getFedBackAddresses() const
{
    const juce::ScopedLock l(lock);
    return fedBackAddresses;
}

// Counts entries, not addresses: a control with one mapping for off and one for on counts as two.
// A mask without a table gives 0.
int MidiOutMappingSet::getNumMappings(uint32_t modifiers) const
{
    const juce::ScopedLock l(lock);
    int count = 0;
    if (const auto table = mappingsByModifiers.find(modifiers); table != mappingsByModifiers.end())
        for (const auto& [address, entries] : table->second)
            count += static_cast<int>(entries.size());
    return count;
}

std::vector<MidiEvent> MidiOutMappingSet::getResetEvents() const
{
    const juce::ScopedLock l(lock);
    std::vector<MidiEvent> events;
    for (const auto& [key, event] : resetEvents)
        events.push_back(event);
    return events;
}

void MidiOutMappingSet::drop(const juce::String& alias, const juce::String& reason)
{
    dropped.push_back({ alias, reason });
    core::logFailure("Reading the MIDI output mappings", juce::Result::fail("mapping \"" + alias + "\": " + reason));
}

// Called after changes to fedBackAddresses with the lock held. Without an invoker the set simply
// stays here.
void MidiOutMappingSet::handAddressesToInvoker()
{
    if (messageInvoker != nullptr)
        messageInvoker->setRefreshAddresses(fedBackAddresses);
}

// emplace keeps the event already stored under an id, so several mappings that use the same
// message leave a single reset event.
void MidiOutMappingSet::addResetEvent(const MidiEvent& event) { resetEvents.emplace(event.getId(), event); }

void MidiOutMappingSet::addResetEventsOf(const MidiSequence& sequence)
{
    for (int i = 0; i < sequence.getNumEvents(); ++i)
    {
        const auto& event = sequence.getEvent(i);
        if (!outSendsReset(event))
            continue;
        // The copy stops following the control's value before it gets the fixed value 0. A
        // controller message that follows a fader thus resets to controller value 0.
        MidiEvent off(event);
        off.setMatchesAnyValue(false);
        off.setValue(0);
        addResetEvent(off);
    }
}

// The sequence is refilled in place, not replaced, because the "Startup" and "Shutdown" slots may
// hold its raw address. It is null until a document is read and again after clearMappings.
void MidiOutMappingSet::fillDefaultSequence()
{
    if (defaultSequence == nullptr)
        return;
    defaultSequence->clear();
    for (const auto& [key, event] : resetEvents)
        defaultSequence->addEvent(event);
}

// The lock is held throughout, so no state is applied to half-read tables. The result is true even
// when mappings were dropped or are waiting; those are found through their own getters.
bool MidiOutMappingSet::readMappings(const juce::XmlElement& element, control::AliasTranslator* aliases)
{
    const juce::ScopedLock l(lock);
    clearMappings();
    // clearMappings leaves this list alone, so the drops of the previous document are removed
    // here.
    dropped.clear();
    defaultSequence = std::make_unique<MidiSequence>(output);

    bool startupMet = false, shutdownMet = false;
    for (const auto* event : element.getChildWithTagNameIterator("device-event"))
    {
        const auto name = event->getStringAttribute("name");
        const auto slot = deviceEvents.find(name);
        if (name.isEmpty() || slot == deviceEvents.end())
            continue;
        // A name that occurs twice reuses its first sequence. The slot owns the sequence through a
        // raw pointer, and clearMappings deletes it.
        if (slot->second == nullptr)
        {
            slot->second = new MidiSequence(output);
            slot->second->setStepLock(&lock);
        }
        slot->second->fromXml(*event);
        startupMet = startupMet || name == "Startup";
        shutdownMet = shutdownMet || name == "Shutdown";
    }

    for (const auto* mapping : element.getChildWithTagNameIterator("mapping"))
    {
        const auto* control = mapping->getChildByName("control");
        if (control == nullptr)
        {
            drop({}, "no control");
            continue;
        }
        const auto alias = control->getStringAttribute("alias");
        if (alias.isEmpty())
        {
            drop({}, "no alias");
            continue;
        }
        control::ControlAddress address;
        // An unknown alias is no failure, since its control may appear later. Both elements are
        // copied because the document need not outlive this call. Without a translator every
        // mapping with an alias ends up waiting.
        if (aliases == nullptr || !aliases->translate(alias, address))
        {
            pendingMappings.push_back({ alias, -1, std::make_unique<juce::XmlElement>(*control),
                                        std::make_unique<juce::XmlElement>(*mapping) });
            continue;
        }
        control::ControlDescription description;
        // Only a control known to give no output is refused. One without a description is let
        // through here, whereas resolvePendingMappings insists on finding the description.
        if (getControlCenter().findControlDescription(address, description) && !description.direction.isOutput())
        {
            drop(alias, "the control reports no state");
            continue;
        }
        juce::String reason;
        if (makeMapping(address, *control, *mapping, reason) != MakeResult::made)
            drop(alias, reason);
    }

    // This has to follow the mapping loop, which collects the reset events.
    fillDefaultSequence();
    // A document that gives only "Startup" gets the reset events as its "Shutdown", so its notes
    // and controllers go to 0 when output is switched off. Both slots may share this one sequence.
    // With no reset events the slots stay null and nothing is played.
    if (defaultSequence->getNumEvents() > 0)
    {
        if (!shutdownMet && deviceEvents["Shutdown"] == nullptr)
            deviceEvents["Shutdown"] = defaultSequence.get();
        if (!startupMet && deviceEvents["Startup"] == nullptr)
            deviceEvents["Startup"] = defaultSequence.get();
    }
    handAddressesToInvoker();
    return true;
}

// Gives made when an entry exists for the value afterwards, notReady when the value is empty or
// unreadable, and skipped when the messages are unreadable. In the last two cases reason is
// filled. The caller holds the lock.
MidiOutMappingSet::MakeResult MidiOutMappingSet::makeMapping(const control::ControlAddress& address,
                                                             const juce::XmlElement& control,
                                                             const juce::XmlElement& mapping, juce::String& reason)
{
    const auto valueText = control.getStringAttribute("value");
    if (valueText.isEmpty())
    {
        reason = "no value";
        return MakeResult::notReady;
    }
    EntryKey key;
    int modulus = 0;
    bool isText = false;
    // A percent key follows the value instead of waiting for a fixed one. The number after the
    // sign counts only for real-valued controls: "%12" gives modulus 12 there and 0 elsewhere,
    // while "%" and "%-3" give 0.
    if (valueText.containsChar('%'))
    {
        key.percent = true;
        if (getControlCenter().getControlValueType(address) == control::ControlValue::realType)
            modulus = std::max(0, valueText.fromFirstOccurrenceOf("%", false, false).getIntValue());
    }
    else if (valueText.equalsIgnoreCase("miditext"))
    {
        // One string key is enough for all texts, since applyState lets a string key match
        // whatever string arrives.
        isText = true;
        key.value = control::ControlValue::string({});
    }
    else if (!key.value.fromString(valueText))
    {
        reason = "the value \"" + valueText + "\" cannot be read";
        return MakeResult::notReady;
    }

    control::ModifierMask mask;
    mask.readFromXml(control);
    // Both subscripts create what is not there yet, so a failure further down has to take an empty
    // address entry out again.
    auto& entries = mappingsByModifiers[mask.getValue()][address];
    auto found = entries.find(key);
    // The first mapping of a value keeps its messages. A later one with the same mask, address and
    // value adds none, but its modulus is still applied below.
    if (found == entries.end())
    {
        OutputEntry entry;
        if (isText)
        {
            entry.text = std::make_unique<MidiText>(output);
            entry.text->readTexts(mapping);
        }
        else
        {
            entry.sequence = std::make_unique<MidiSequence>(output);
            entry.sequence->setStepLock(&lock);
            if (!entry.sequence->fromXml(mapping))
            {
                // After this erase the reference entries is dangling, so the function must return
                // without using it.
                if (entries.empty())
                    mappingsByModifiers[mask.getValue()].erase(address);
                reason = "its messages cannot be read";
                return MakeResult::skipped;
            }
        }
        found = entries.emplace(key, std::move(entry)).first;
    }

    auto& stored = found->second;
    // Reached only once the entry exists, so a mapping that failed does not make its address fed
    // back.
    fedBackAddresses.insert(address);
    if (stored.sequence != nullptr)
    {
        stored.sequence->setModulus(modulus);
        addResetEventsOf(*stored.sequence);
    }
    else if (stored.text != nullptr)
    {
        // A text is reset by blank lines rather than by zero values, so its events bypass the
        // filter in addResetEventsOf.
        std::vector<MidiEvent> blank;
        stored.text->appendBlankLines(blank);
        for (const auto& event : blank)
            addResetEvent(event);
    }
    return MakeResult::made;
}

// The caller owns the returned element. Device events come first, then the mappings by mask,
// address and value, then the waiting ones.
juce::XmlElement* MidiOutMappingSet::writeMappings(control::AliasTranslator* aliases)
{
    const juce::ScopedLock l(lock);
    auto* element = new juce::XmlElement("output-mappings");
    // A default sequence standing in for "Startup" or "Shutdown" is written as well, and so reads
    // back as one given by the document.
    for (const auto& [name, sequence] : deviceEvents)
        if (sequence != nullptr)
        {
            auto* event = element->createNewChildElement("device-event");
            event->setAttribute("name", name);
            sequence->writeXml(*event);
        }
    for (const auto& [mask, table] : mappingsByModifiers)
        for (const auto& [address, entries] : table)
            for (const auto& [key, entry] : entries)
            {
                // Reverses the reading in makeMapping: modulus 12 becomes "%12", modulus 0 a bare
                // "%", and a text entry "miditext".
                juce::String value;
                if (entry.sequence != nullptr)
                    value = key.percent
                                ? "%"
                                      + (entry.sequence->getModulus() > 0 ? juce::String(entry.sequence->getModulus())
                                                                          : juce::String())
                                : key.value.toString();
                else if (entry.text != nullptr)
                    value = "miditext";
                // makeMapping refuses a mapping without a value, so none is written.
                if (value.isEmpty())
                    continue;
                auto* mapping = element->createNewChildElement("mapping");
                auto* control = mapping->createNewChildElement("control");
                control->setAttribute("alias", aliases != nullptr ? aliases->aliasOf(address) : juce::String());
                control::ModifierMask(mask).writeToXml(*control);
                control->setAttribute("value", value);
                if (entry.sequence != nullptr)
                    entry.sequence->writeXml(*mapping);
                else
                    entry.text->writeTexts(*mapping);
            }
    // Mappings whose control is not known yet go back as they were read.
    for (const auto& pending : pendingMappings)
        element->addChildElement(new juce::XmlElement(*pending.mapping));
    return element;
}

// Tries each waiting mapping again and keeps those that still fail, without listing them as
// dropped; they stay for the next call and are written back with the document.
void MidiOutMappingSet::resolvePendingMappings(int mode, control::AliasTranslator* aliases)
{
    const juce::ScopedLock l(lock);
    for (auto pending = pendingMappings.begin(); pending != pendingMappings.end();)
    {
        control::ControlAddress address;
        control::ControlDescription description;
        juce::String reason;
        // The order of the conditions counts: translate fills the address that the lookup needs,
        // and makeMapping comes last because it changes the tables.
        if (pending->mode == -1 && aliases != nullptr && aliases->translate(pending->alias, address)
            && getControlCenter().findControlDescription(address, description) && description.direction.isOutput()
            && makeMapping(address, *pending->control, *pending->mapping, reason) == MakeResult::made)
        {
            pending = pendingMappings.erase(pending); // made with the mode; never tried again
            continue;
        }
        ++pending;
    }
    juce::ignoreUnused(mode);
    handAddressesToInvoker();
    fillDefaultSequence();
}

// Empties the tables but keeps the device event names, the current modifiers, the last states and
// the list of dropped mappings.
void MidiOutMappingSet::clearMappings()
{
    const juce::ScopedLock l(lock);
    mappingsByModifiers.clear();
    for (auto& [name, sequence] : deviceEvents)
    {
        // Slots may share the default sequence, which its unique_ptr owns, so it is not deleted
        // here. The comparison needs that pointer, so the reset comes after the loop.
        if (sequence != defaultSequence.get())
            delete sequence;
        sequence = nullptr;
    }
    defaultSequence.reset();
    resetEvents.clear();
    fedBackAddresses.clear();
    pendingMappings.clear();
    handAddressesToInvoker();
}

// A name without a slot, or a slot with no sequence, is silently ignored.
void MidiOutMappingSet::sendDeviceEvent(const juce::String& name, bool immediate)
{
    const juce::ScopedLock l(lock);
    if (const auto found = deviceEvents.find(name); found != deviceEvents.end() && found->second != nullptr)
        found->second->play(immediate);
}

void MidiOutMappingSet::inputChanged(mapping::ChipPin* pin)
{
    if (pin == enablingInput)
    {
        statesEnabled = enablingInput->getValue();
        // Comparing with enabledPin makes a repeated value do nothing. The pin goes up before
        // "Startup" is played, so that what it enables is already on when the messages arrive.
        if (enablingInput->getValue() && !enabledPin->getValue())
        {
            enabledPin->setValue(true);
            sendDeviceEvent("Startup", false);
        }
        else if (!enablingInput->getValue() && enabledPin->getValue())
        {
            sendDeviceEvent("Shutdown", false);
            // The pin is lowered later on the message thread, not here, so that the "Shutdown"
            // messages go out while the output is still enabled.
            triggerAsyncUpdate();
        }
        return;
    }
    if (pin != input || !statesEnabled)
        return;
    const auto state = input->getState();
    // Held across both calls so that a modifier change cannot come between stopping the old output
    // and starting the new one. The lock is recursive, so the callees can take it again.
    const juce::ScopedLock l(lock);
    stopOutputs(state.address);
    applyState(state);
}

void MidiOutMappingSet::handleAsyncUpdate() { enabledPin->setValue(false); }

void MidiOutMappingSet::stopOutputs(OutputEntry& entry)
{
    if (entry.sequence != nullptr)
        entry.sequence->stop();
    if (entry.text != nullptr)
        entry.text->stop();
}

// Goes through all masks, not just the current one, because a sequence started under earlier
// modifiers may still be running.
void MidiOutMappingSet::stopOutputs(const control::ControlAddress& address)
{
    const juce::ScopedLock l(lock);
    for (auto& [mask, table] : mappingsByModifiers)
        if (const auto found = table.find(address); found != table.end())
            for (auto& [key, entry] : found->second)
                stopOutputs(entry);
}

void MidiOutMappingSet::applyState(const control::ControlState& state)
{
    const juce::ScopedLock l(lock);
    // Stored before the lookup, so a state that has no mapping under the present modifiers can
    // still be shown once they change. Addresses that are not fed back are not remembered.
    if (fedBackAddresses.count(state.address) > 0)
        lastStates[state.address] = state;
    // The mask must match exactly; there is no falling back to mappings without modifiers.
    const auto table = mappingsByModifiers.find(currentModifiers.getValue());
    if (table == mappingsByModifiers.end())
        return;
    const auto entries = table->second.find(state.address);
    if (entries == table->second.end())
        return;

    const auto& value = state.value;
    OutputEntry* chosen = nullptr;
    for (auto& [key, entry] : entries->second)
    {
        // Normal and real values go to the percent entry only, even if a fixed key has the same
        // value. Other kinds need an equal fixed key, except that strings match by type alone.
        // Logic true, for example, picks the entry keyed true and never the percent one.
        const bool matches = value.isNormal() || value.isReal()
                                 ? key.percent
                                 : !key.percent && (key.value == value || (key.value.isString() && value.isString()));
        if (matches)
        {
            chosen = &entry;
            break;
        }
    }
    if (chosen == nullptr)
        return;
    if (chosen->sequence != nullptr)
    {
        // The value has to be set before play, which sends it in place of the placeholders.
        // Sequences with fixed messages are played as they are.
        if (chosen->sequence->hasValuePlaceholders())
        {
            if (value.isNormal())
                chosen->sequence->setValue(value.getNormal());
            else if (value.isReal())
                chosen->sequence->setValue(value.getReal());
        }
        chosen->sequence->play(false);
    }
    else if (chosen->text != nullptr && value.isString())
        chosen->text->setText(value.getString());
}

// A logic value sets the modifier's latch and a modifier value its selector; other kinds are
// ignored. The change is made on a copy, so the old mask is still at hand when its outputs are
// stopped.
void MidiOutMappingSet::modifierChanged(const control::Modifiers*, control::Channel<control::Mod> modifier,
                                        const control::ControlValue& value)
{
    const int n = static_cast<int>(modifier.get());
    const juce::ScopedLock l(lock);
    auto next = currentModifiers;
    if (value.isLogic())
    {
        if (next.getLatch(n) == value.getLogic())
            return;
        next.setLatch(n, value.getLogic());
    }
    else if (value.isModifier())
    {
        if (next.getSelector(n) == value.getModifier())
            return;
        next.setSelector(n, value.getModifier());
    }
    else
        return;
    if (next == currentModifiers)
        return;

    // The new mask must be in place before the replay, since applyState looks up currentModifiers.
    // Outputs of the old mask are stopped first, then the last known states are shown through the
    // new mask's mappings.
    const auto previous = currentModifiers.getValue();
    currentModifiers = next;
    if (const auto table = mappingsByModifiers.find(previous); table != mappingsByModifiers.end())
        for (const auto& [address, entries] : table->second)
            stopOutputs(address);
    if (const auto table = mappingsByModifiers.find(next.getValue()); table != mappingsByModifiers.end())
        for (const auto& [address, entries] : table->second)
            for (size_t i = 0; i < entries.size(); ++i)
                if (const auto last = lastStates.find(address); last != lastStates.end())
                    applyState(control::ControlState(last->second));
}

// Looks for two entries made of this note alone, one keyed logic true and one keyed otherwise. The
// out parameters may be partly filled on failure, so use them only when the result is true. The
// caller holds the lock.
bool MidiOutMappingSet::findPair(const control::ControlAddress& address, const MidiEvent& event, Entries*& entries,
                                 EntryKey& onKey, EntryKey& offKey)
{
    if (!event.isNote())
        return false;
    const auto table = mappingsByModifiers.find(event.getModifiers().getValue());
    if (table == mappingsByModifiers.end())
        return false;
    const auto found = table->second.find(address);
    if (found == table->second.end())
        return false;
    bool on = false, off = false;
    for (const auto& [key, entry] : found->second)
        if (entry.sequence != nullptr && entry.sequence->isSingleEventWithKey(&event))
        {
            if (key.value.isLogic() && key.value.getLogic())
                onKey = key, on = true;
            else
                offKey = key, off = true;
        }
    entries = &found->second;
    return on && off;
}

bool MidiOutMappingSet::hasAutoOutputPair(const control::ControlAddress& address, const MidiEvent& event)
{
    const juce::ScopedLock l(lock);
    Entries* entries = nullptr;
    EntryKey on, off;
    return findPair(address, event, entries, on, off);
}

// A record without events or commands keeps its flag and gives false. An event that is not MIDI
// has its flag cleared.
bool MidiOutMappingSet::updateAutoOutputFlag(control::EventMapping& record)
{
    if (record.getNumEvents() == 0 || record.getNumCommands() == 0)
        return false;
    const auto* event = dynamic_cast<const MidiEvent*>(&record.getFirstEvent());
    const bool pair = event != nullptr && hasAutoOutputPair(record.getFirstCommand().address, *event);
    record.setFeedback(pair);
    return pair;
}

// The keys are copies, so erasing the first entry does not invalidate the second key. Takes no
// lock of its own; syncAutoOutputs holds it.
void MidiOutMappingSet::removeAutoOutputPair(const control::ControlAddress& address, const MidiEvent& event)
{
    Entries* entries = nullptr;
    EntryKey on, off;
    if (!findPair(address, event, entries, on, off))
        return;
    entries->erase(on);
    entries->erase(off);
    resetEvents.erase(event.getId());
}

// Stores its own copy of the sequence. Unlike makeMapping, it replaces an entry that has the same
// mask, address and value, so an automatic output takes the place of one read from the document.
void MidiOutMappingSet::addOutputMapping(const control::ControlAddress& address, const control::ControlValue& value,
                                         bool percent, const MidiSequence& sequence, uint32_t mask)
{
    OutputEntry entry;
    entry.sequence = std::make_unique<MidiSequence>(sequence);
    entry.sequence->setModulus(0);
    entry.sequence->setStepLock(&lock);
    addResetEventsOf(*entry.sequence);
    mappingsByModifiers[mask][address][EntryKey { value, percent }] = std::move(entry);
    fedBackAddresses.insert(address);
    handAddressesToInvoker();
}

void MidiOutMappingSet::addAutoOutputPair(const control::ControlAddress& address, const MidiEvent& event)
{
    // Removal comes before the check of the control, so a note pair does not survive on a control
    // that no longer gives output.
    removeAutoOutputPair(address, event);
    control::ControlDescription description;
    if (!getControlCenter().findControlDescription(address, description) || !description.direction.isOutput())
        return;
    const auto mask = event.getModifiers().getValue();
    // A controller needs one entry that follows the value. A note needs two: for note 60, false
    // sends it with velocity 0 and true with velocity 127. Other events get no automatic output.
    if (event.isController())
    {
        MidiSequence sequence(output);
        MidiEvent follower(event);
        follower.setMatchesAnyValue(true);
        sequence.addEvent(follower);
        addOutputMapping(address, {}, true, sequence, mask);
    }
    else if (event.isNote())
    {
        MidiSequence off(output), on(output);
        off.addEvent(outNoteAt(event, 0));
        on.addEvent(outNoteAt(event, 127));
        addOutputMapping(address, control::ControlValue::logic(false), false, off, mask);
        addOutputMapping(address, control::ControlValue::logic(true), false, on, mask);
    }
}

// Touches only the mappings listed. They are handled in order, so if two name the same control and
// note, the later one decides: enabled then disabled leaves no pair.
void MidiOutMappingSet::syncAutoOutputs(const std::vector<AutoOutput>& inputMappings)
{
    const juce::ScopedLock l(lock);
    for (const auto& mapping : inputMappings)
    {
        removeAutoOutputPair(mapping.address, mapping.event);
        if (mapping.enabled)
            addAutoOutputPair(mapping.address, mapping.event);
    }
}
} // namespace midi
