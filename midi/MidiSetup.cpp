/*
 * Keeps one controller mapping per MIDI input name, creates mappings as devices appear and passes
 * changed control values to them. Device names reach inputChanged through a pin connected to
 * MidiInputs; values reach stateChanged from the control centre. mappingsLock covers the mapping
 * list, the retired list and the count of walks, since a mapping may be removed while stateChanged
 * is sending. The two name maps are used without that lock. A mapping removed during a walk waits
 * in the retired list until no walk is under way.
 */
#include "midi/MidiSetup.h"

#include "control/CommandEchoFilter.h"
#include "control/ControlCenter.h"
#include "foundation/realtime/SharedInstance.h"
#include "midi/MidiControllerList.h"
#include "midi/MidiInputs.h"
#include "platform/midi/MidiDevices.h"

#include <algorithm>
#include <atomic>

namespace midi
{
namespace
{
std::atomic<int> midiSetupCreationLimit { 9 };

/** The sequencer client of a "client-port" identifier; the whole identifier when it has no port. */
juce::String midiSetupClientOf(const juce::MidiDeviceInfo& device)
{
    // "20-0" and "20-1" both give "20", which is how an output is matched to an input.
    return device.identifier.upToLastOccurrenceOf("-", false, false);
}

bool midiSetupListsIgnoringCase(const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& name)
{
    return std::any_of(devices.begin(), devices.end(),
                       [&](const juce::MidiDeviceInfo& d) { return d.name.equalsIgnoreCase(name); });
}
} // namespace

MidiSetup& MidiSetup::getInstance()
{
    auto* instance = realtime::SharedInstance<MidiSetup>::get([] { return new MidiSetup(); });
    jassert(instance != nullptr);
    return *instance;
}

MidiSetup* MidiSetup::getInstanceWithoutCreating() noexcept
{
    return realtime::SharedInstance<MidiSetup>::getWithoutCreating();
}

void MidiSetup::deleteInstance() { realtime::SharedInstance<MidiSetup>::end(); }

// Stores one more than the number given, and the getter returns the stored value: after
// setCreationLimit(8) it returns 9, and inputChanged creates mappings while fewer than 9 are
// registered.
void MidiSetup::setCreationLimit(int n) noexcept { midiSetupCreationLimit = n + 1; }

int MidiSetup::getCreationLimit() noexcept { return midiSetupCreationLimit; }

MidiSetup::MidiSetup()
    : midiInputsPin(mapping::addInput<mapping::StringArrayPin>(*this, "midiInputsPin")),
      changeTrigger(mapping::addOutput<mapping::TriggerPin>(*this, "changeTrigger"))
{
    MidiInputs::getInstance().getInputsPin()->connect(midiInputsPin);
}

MidiSetup::~MidiSetup()
{
    // Comes first so that no posted update reaches an object being destroyed.
    cancelPendingUpdate();
    // The controllers' lights go off before the program ends.
    for (const auto& mapping : mappings)
        if (mapping->getOutputMappings() != nullptr)
            mapping->getMidiOutputMappings().sendDeviceEvent("Shutdown", true);
    // Returns once no state walk is under way; none starts after it.
    if (controlCenter != nullptr)
        controlCenter->removeStateChangeListener(*this);
    if (auto* inputs = realtime::SharedInstance<MidiInputs>::getWithoutCreating())
        inputs->getInputsPin()->disconnect(midiInputsPin);

    // Gathered under the lock but released after it, so that a mapping's destructor does not run
    // with the non-recursive mappingsLock held. The name maps hold bare pointers and are emptied
    // before the mappings go.
    std::vector<core::Ref<MidiControllerMapping>> released;
    {
        const std::lock_guard<std::mutex> l(mappingsLock);
        released.swap(mappings);
        released.insert(released.end(), retired.begin(), retired.end());
        retired.clear();
    }
    mappingsByName.clear();
    namesByMapping.clear();
    released.clear();
    realtime::SharedInstance<MidiSetup>::forget(this);
}

// Leaves the old centre before joining the new one. Null only detaches, and the same centre again
// is ignored, which avoids registering twice. While no centre is set, makeMapping returns null and
// new devices get no mapping.
void MidiSetup::setControlCenter(control::ControlCenter* centre)
{
    if (centre == controlCenter)
        return;
    if (controlCenter != nullptr)
        controlCenter->removeStateChangeListener(*this);
    controlCenter = centre;
    if (controlCenter == nullptr)
        return;
    controlCenter->addStateChangeListener(*this);
    // MIDI faders are picked up where the control stands.
    controlCenter->enableTakeOver();
}

void MidiSetup::notifyChanged() { changeTrigger->trigger(); }

// Several triggerAsyncUpdate calls made before the message loop gets here come out as one trigger,
// whereas notifyChanged triggers on each call.
void MidiSetup::handleAsyncUpdate() { changeTrigger->trigger(); }

int MidiSetup::getNumMappings() const
{
    const std::lock_guard<std::mutex> l(mappingsLock);
    return static_cast<int>(mappings.size());
}

// The reference is copied under the lock, so the mapping stays alive for the caller even if it is
// removed right afterwards.
core::Ref<MidiControllerMapping> MidiSetup::getControllerMapping(int index) const
{
    const std::lock_guard<std::mutex> l(mappingsLock);
    if (index < 0 || index >= static_cast<int>(mappings.size()))
        return {};
    return mappings[static_cast<size_t>(index)];
}

core::Ref<MidiControllerMapping> MidiSetup::makeMapping()
{
    if (controlCenter == nullptr)
        return {};
    if (mappingFactory)
        return core::Ref<MidiControllerMapping>(mappingFactory(*controlCenter, aliasRegistry));
    return core::Ref<MidiControllerMapping>(new MidiControllerMapping(*controlCenter, aliasRegistry));
}

core::Ref<MidiControllerMapping> MidiSetup::createControllerMapping() { return makeMapping(); }

// Null, a mapping already registered and a name already taken are ignored without a report. The
// input pin has to hold the device name by now, since it becomes the key.
void MidiSetup::addControllerMapping(const core::Ref<MidiControllerMapping>& mapping)
{
    if (mapping == nullptr || namesByMapping.count(mapping.get()) != 0)
        return;
    // Names compare as text: two devices whose names hash alike each get their mapping.
    const auto name = mapping->getMidiInputPin()->getValue();
    if (mappingsByName.count(name) != 0)
        return;
    mappingsByName[name] = mapping.get();
    // Remembers the name as registered, so that removeRegistered finds the entry even if the pin's
    // value has changed since.
    namesByMapping[mapping.get()] = name;
    {
        const std::lock_guard<std::mutex> l(mappingsLock);
        mappings.push_back(mapping);
    }
    triggerAsyncUpdate();
}

void MidiSetup::removeRegistered(MidiControllerMapping* mapping)
{
    if (const auto name = namesByMapping.find(mapping); name != namesByMapping.end())
    {
        if (const auto byName = mappingsByName.find(name->second);
            byName != mappingsByName.end() && byName->second == mapping)
            mappingsByName.erase(byName);
        namesByMapping.erase(name);
    }

    // Declared outside the locked block so that a last reference is dropped after unlocking.
    core::Ref<MidiControllerMapping> removed;
    bool walking = false;
    {
        const std::lock_guard<std::mutex> l(mappingsLock);
        const auto found =
            std::find_if(mappings.begin(), mappings.end(), [mapping](const auto& m) { return m.get() == mapping; });
        if (found == mappings.end())
            return;
        removed = *found;
        mappings.erase(found);
        // Read under the same lock as the erase: a walk is either already counted, and may have
        // this mapping in its snapshot, or takes its snapshot later and without it.
        walking = walks > 0;
        if (walking)
            retired.push_back(removed);
    }
    // A walk under way may hold the last other reference: it must not be the one to delete it.
    if (walking)
        retirement.request();
    removed = nullptr;
}

void MidiSetup::releaseRetired()
{
    // Filled under the lock and destroyed after it, on return. While a walk is still going, the
    // request is repeated instead.
    std::vector<core::Ref<MidiControllerMapping>> released;
    {
        const std::lock_guard<std::mutex> l(mappingsLock);
        if (walks > 0)
        {
            retirement.request();
            return;
        }
        released.swap(retired);
    }
}

void MidiSetup::removeControllerMapping(const core::Ref<MidiControllerMapping>& mapping)
{
    if (mapping == nullptr)
        return;
    // Goes by the pin's current name, so the mapping removed may be another object than the
    // argument. unregisterControllerMapping goes by identity and also reports the change.
    const auto found = mappingsByName.find(mapping->getMidiInputPin()->getValue());
    if (found != mappingsByName.end())
        removeRegistered(found->second);
}

void MidiSetup::unregisterControllerMapping(const core::Ref<MidiControllerMapping>& mapping)
{
    if (mapping == nullptr)
        return;
    removeRegistered(mapping.get());
    notifyChanged();
}

std::pair<bool, bool> MidiSetup::getDeviceStatus(const juce::String& inputName) const
{
    bool inputOpen = false, outputOpen = false;
    if (auto* inputs = realtime::SharedInstance<MidiInputs>::getWithoutCreating())
        if (auto input = inputs->getInput(inputName))
            inputOpen = input->isOpen();
    if (const auto found = mappingsByName.find(inputName); found != mappingsByName.end())
        outputOpen = found->second->isOutputOpen();
    return { inputOpen, outputOpen };
}

// Prefers an output of the same name, then the first one of the same client: input "Pad In" with
// identifier "20-0" and output "Pad Out" with "20-1" give "Pad Out". Otherwise the input's own
// name comes back, so the result may name no existing output.
juce::String MidiSetup::outputNameForInput(const juce::String& inputName)
{
    auto& backend = platform::midi::getBackend();
    const auto outputs = backend.getAvailableOutputs();
    if (midiSetupListsIgnoringCase(outputs, inputName))
        return inputName;
    const auto inputs = backend.getAvailableInputs();
    if (!midiSetupListsIgnoringCase(inputs, inputName))
        return inputName;
    const int source = platform::midi::findDeviceByName(inputs, inputName);
    if (source < 0)
        return inputName;
    // A device is a sequencer client: its outputs are the same hardware as its inputs.
    const auto client = midiSetupClientOf(inputs.getReference(source));
    juce::StringArray destinations;
    for (const auto& output : outputs)
        if (midiSetupClientOf(output) == client)
            destinations.add(output.name);
    if (destinations.isEmpty())
        return inputName;
    if (destinations.size() > 1)
        juce::Logger::writeToLog("CoreMidi - warning: several possible MIDI destinations. Chosing the first.");
    return destinations[0];
}

void MidiSetup::inputChanged(mapping::ChipPin* pin)
{
    if (pin != midiInputsPin)
        return;
    const juce::StringArray names = midiInputsPin->getValue();

    std::vector<core::Ref<MidiControllerMapping>> registered;
    {
        const std::lock_guard<std::mutex> l(mappingsLock);
        registered = mappings;
    }
    // Works on a copy so that refreshPlugState runs without the lock. This method does not remove
    // the mapping of a device that has gone, so one still registered is found again when the name
    // returns. Upper and lower case count as different.
    for (const auto& mapping : registered)
        if (!names.contains(mapping->getMidiInputPin()->getValue(), false))
            mapping->refreshPlugState();

    for (const auto& name : names)
    {
        const auto outputName = outputNameForInput(name);
        const auto found = name.isEmpty() ? mappingsByName.end() : mappingsByName.find(name);
        if (found != mappingsByName.end())
        {
            // Holds a reference of its own so that the mapping outlasts the four pin calls,
            // whatever they set off.
            core::Ref<MidiControllerMapping> mapping(found->second);
            mapping->getMidiInputPin()->setValue(name);
            mapping->getOutputDeviceNamePin()->setValue(outputName);
            mapping->getInputEnablingPin()->setValue(true);
            mapping->getOutputEnablingPin()->setValue(true);
        }
        else if (getNumMappings() < getCreationLimit())
        {
            // Mappings still registered for unplugged devices count towards the limit too.
            createForDevice(name, outputName);
        }
    }
    triggerAsyncUpdate();
}

void MidiSetup::createForDevice(const juce::String& inputName, const juce::String& outputName)
{
    auto mapping = makeMapping();
    if (mapping == nullptr)
        return;
    // The names are set before the enabling pins, and the input name before addControllerMapping,
    // which uses it as the key. If that name is taken, the new mapping is let go on return.
    mapping->getMidiInputPin()->setValue(inputName);
    mapping->getOutputDeviceNamePin()->setValue(outputName);
    mapping->getInputEnablingPin()->setValue(true);
    mapping->getOutputEnablingPin()->setValue(true);
    mapping->getHiResPin()->setValue(false);
    if (mapping->getController() == nullptr)
        if (auto* list = getMidiControllerList())
            mapping->setController(list->findControllerForDevice(inputName));
    addControllerMapping(mapping);
}

void MidiSetup::stateChanged(const control::ControlCenter*, const control::ControlState& state)
{
    // A controller that has just set this value is not sent it back; the others are.
    const auto echo = control::CommandEchoFilter::getInstance().check(state);
    // A value that is no repeat goes to every mapping, and a repeat with a known issuer to all but
    // that one. A repeat without an issuer goes to none.
    if (echo.repeats && echo.issuer == nullptr)
        return;

    std::vector<core::Ref<MidiControllerMapping>> snapshot;
    {
        const std::lock_guard<std::mutex> l(mappingsLock);
        snapshot = mappings;
        // Counted in the same locked step as the copy, so removeRegistered sees each walk whose
        // snapshot may hold its mapping.
        ++walks;
    }
    // Runs unlocked. The issuer is compared as a bare address, so it is skipped only if the filter
    // was given the same MidiControllerMapping pointer.
    for (const auto& mapping : snapshot)
        if (!echo.repeats || echo.issuer != static_cast<const void*>(mapping.get()))
            mapping->sendState(state);
    bool release = false;
    {
        // The count falls and the snapshot goes in one locked step. Were the snapshot dropped
        // later, releaseRetired could run in between and leave it holding the last reference. With
        // two walks at once, only the one that takes the count from 1 to 0 asks for the release.
        const std::lock_guard<std::mutex> l(mappingsLock);
        --walks;
        release = walks == 0 && !retired.empty();
        // The retired hold their own references: dropping the snapshot deletes none of them here.
        snapshot.clear();
    }
    if (release)
        retirement.request();
}
} // namespace midi
