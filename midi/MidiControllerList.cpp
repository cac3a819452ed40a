/*
 * Owns the program's one list of MIDI controllers and fills it from documents compiled into the
 * program and, on request, from the user's own. Built-in documents are looked up by file name,
 * turned into controllers by the factory and added in entry order. The list exists between
 * createMidiControllerList and deleteMidiControllerList; outside that span the free functions that
 * add or remove controllers do nothing. Finding a controller for a device compares names in two
 * passes, exact first.
 */
#include "midi/MidiControllerList.h"

#include "control/ControllerFactory.h"
#include "midi/MidiInputs.h"

#include <MidiControllerDocuments.h>

#include <memory>

namespace midi
{
namespace
{
std::unique_ptr<MidiControllerList> midiControllerListInstance;

core::Ref<control::Controller> makeBuiltinController(const BuiltinControllerEntry& entry)
{
    return control::ControllerFactory::getInstance().createBuiltinController(entry.data,
                                                                             static_cast<size_t>(entry.size));
}

// The generated tables run in parallel: the file name at index i belongs to the resource name at
// i, and getNamedResource wants the resource name. The entry points into the compiled-in data and
// owns nothing.
BuiltinControllerEntry builtinControllerResource(const char* fileName)
{
    for (int i = 0; i < midi_controller_documents::namedResourceListSize; ++i)
        if (juce::String(midi_controller_documents::originalFilenames[i]) == fileName)
        {
            int size = 0;
            const char* data =
                midi_controller_documents::getNamedResource(midi_controller_documents::namedResourceList[i], size);
            return { data, size, false };
        }
    // A release build goes past the assertion and returns an entry with null data and size 0.
    jassertfalse; // the document is compiled in with the others
    return {};
}
} // namespace

// An exact match on a later controller beats an earlier one that matches only without the index.
// For the device "Pad (2)", a document naming "Pad (2)" wins wherever it stands; failing that, the
// first one naming "Pad" or "Pad (1)" is returned.
core::Ref<control::Controller> MidiControllerList::findControllerForDevice(const juce::String& deviceName) const
{
    const auto wanted = deviceName.trim();
    std::vector<std::pair<core::Ref<control::Controller>, juce::String>> candidates;
    const int count = getNumControllers(true);
    for (int i = 0; i < count; ++i)
    {
        auto controller = getController(i);
        if (controller == nullptr)
            continue;
        const auto device = controller->getDocument().getInfo().getProperty(control::ControllerInfo::macDevice).trim();
        // A document that names no device (or none was read) is for no device.
        if (device.isEmpty())
            continue;
        if (wanted == device)
            return controller;
        // Kept for the second pass in list order, so that the first controller wins among equal
        // stripped names.
        candidates.emplace_back(controller, device);
    }
    const auto stripped = MidiInputs::stripDeviceIndex(wanted).trim();
    for (const auto& [controller, device] : candidates)
        if (stripped == MidiInputs::stripDeviceIndex(device).trim())
            return controller;
    return {};
}

std::vector<BuiltinControllerEntry> getBuiltinMidiControllers()
{
    return { builtinControllerResource("ApcMini.xml"), builtinControllerResource("BaseIIVelocity.xml"),
             builtinControllerResource("LaunchpadMk2.xml") };
}

// A second call would destroy the existing list and replace it with a new one.
void createMidiControllerList(const std::vector<BuiltinControllerEntry>& entries, bool loadUserDocuments)
{
    midiControllerListInstance = std::make_unique<MidiControllerList>();
    for (const auto& entry : entries)
        midiControllerListInstance->addController(makeBuiltinController(entry), entry.secondGroup, true, false);
    if (loadUserDocuments)
        control::ControllerFactory::getInstance().loadControllers(1, *midiControllerListInstance);
}

void deleteMidiControllerList() { midiControllerListInstance.reset(); }

MidiControllerList* getMidiControllerList() noexcept { return midiControllerListInstance.get(); }

// The returned references are what removeControllers needs later to take the same controllers out
// again.
std::vector<core::Ref<control::Controller>> addControllers(const std::vector<BuiltinControllerEntry>& entries,
                                                           bool saveOnIdChange)
{
    std::vector<core::Ref<control::Controller>> added;
    if (midiControllerListInstance == nullptr)
        return added;
    for (const auto& entry : entries)
    {
        auto controller = makeBuiltinController(entry);
        midiControllerListInstance->addController(controller, entry.secondGroup, saveOnIdChange, true);
        added.push_back(controller);
    }
    return added;
}

// May be called after the list is deleted, so an owner of added controllers need not be torn down
// before it.
void removeControllers(const std::vector<core::Ref<control::Controller>>& controllers)
{
    if (midiControllerListInstance == nullptr)
        return;
    for (const auto& controller : controllers)
        midiControllerListInstance->removeController(controller);
}
} // namespace midi
