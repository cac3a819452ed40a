#pragma once

#include "control/ControllerList.h"

#include <cstdint>
#include <vector>

namespace midi
{
/** The process's MIDI controllers: the documents compiled into the program first, then the user's
    own from the MIDI controller folder. Message thread. */
class MidiControllerList : public control::ControllerList
{
public:
    MidiControllerList() = default;
    ~MidiControllerList() override = default;

    /** The controller whose MacDevice property is the device name: an exact match (both trimmed) on
        any controller first, then the first whose name without its " (n)" index matches; null when
        none does. Controllers whose document names no device are skipped. */
    core::Ref<control::Controller> findControllerForDevice(const juce::String& deviceName) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiControllerList)
};

/** A controller document compiled into the program. */
struct BuiltinControllerEntry
{
    const char* data = nullptr;
    int32_t size = 0;
    bool secondGroup = false;
};

/** The program's built-in controllers, in list order: "APC Mini", "Base II (Velocity)", "Launchpad MK2". */
std::vector<BuiltinControllerEntry> getBuiltinMidiControllers();

/** Creates the list with the entries' controllers (in order) and, when asked, the user's documents
    after them. Once at start-up. */
void createMidiControllerList(const std::vector<BuiltinControllerEntry>& entries, bool loadUserDocuments);
/** Deletes the list and its controllers; at shut-down. */
void deleteMidiControllerList();
/** The list, or null outside start-up and shut-down. */
MidiControllerList* getMidiControllerList() noexcept;

/** Adds one controller per entry (grouped with its model or manufacturer) and returns them in entry
    order; nothing without a list. */
std::vector<core::Ref<control::Controller>> addControllers(const std::vector<BuiltinControllerEntry>& entries,
                                                           bool saveOnIdChange);
/** Removes them from the list, when there is one. */
void removeControllers(const std::vector<core::Ref<control::Controller>>& controllers);
} // namespace midi
