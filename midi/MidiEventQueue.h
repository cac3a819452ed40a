#pragma once

#include "control/EventQueue.h"
#include "control/Modifiers.h"
#include "mapping/core/Pins.h"
#include "midi/MidiEventModifierDecorator.h"
#include "midi/MidiInputs.h"
#include "midi/chips/MidiEvent.h"
#include "remote/ykm/Module.h"

#include <atomic>
#include <functional>
#include <vector>

namespace midi
{
/** The entry chip of one controller's MIDI input: subscribes to the input device named on
    "midiInput" (or to the remote plug-in for "YKM"), stamps every event with the modifiers that
    hold when it arrives, on the delivering thread, and hands it in arrival order to the message
    thread, which pushes it out of "output". Everything downstream (mapping sets, tables, preset
    graphs) therefore runs on the message thread only. "plugState" tells whether the named input
    opened. */
class MidiEventQueue : public control::EventQueue<MidiEvent>,
                       public MidiInCallback,
                       public mapping::Chip,
                       public control::Modifiable,
                       public ykm::ModuleListener
{
public:
    MidiEventQueue();
    ~MidiEventQueue() override;

    MidiEventPin* getOutputPin() const noexcept { return output; }
    mapping::StringPin* getInputNamePin() const noexcept { return inputName; }
    mapping::LogicPin* getEnablingPin() const noexcept { return enabling; }
    mapping::LogicPin* getHiResPin() const noexcept { return hiRes; }
    mapping::LogicPin* getPlugStatePin() const noexcept { return plugState; }
    /** Read only on the message thread; changes go through editDecorator. */
    const MidiEventModifierDecorator& getDecorator() const noexcept { return decorator; }
    /** Changes the decorator under the lock the arriving events are stamped under. */
    void editDecorator(const std::function<void(MidiEventModifierDecorator&)>& edit);

    bool isPlugged() const noexcept { return plugState->getValue(); }
    /** "plugState" becomes whether the remote plug-in is the source: a device reads as unplugged
        until its name is given again. */
    void refreshPlugState();
    /** The input named, while it is plugged and enabled; null otherwise. */
    core::Ref<MidiIn> getInput() const;

    /** Delivering thread: stamped and queued while "enablingInput" is on, else dropped. */
    void deliverEvent(platform::midi::InputDevice* source, const MidiEvent& event);
    void handleMidiEvent(platform::midi::InputDevice* source, const MidiEvent& event) override
    {
        deliverEvent(source, event);
    }

    void inputChanged(mapping::ChipPin* pin) override;
    /** The thread that changed the modifier. */
    void modifierChanged(const control::Modifiers* subject, control::Channel<control::Mod> modifier,
                         const control::ControlValue& value) override;

    /** The remote plug-in's thread. */
    void midiMessageReceived(const juce::MidiMessage& message) override;
    void deviceConnected() override {}
    void deviceDisconnected() override {}
    bool acceptDevice(const juce::String&, const juce::String&) override { return false; }

protected:
    /** Message thread: pushes the stamped event out of "output". */
    void processEvent(MidiEvent& event) override;

private:
    void listenToRemote(bool listen);
    void queueStamped(const MidiEvent& event);

    mapping::StringPin* const inputName;
    mapping::LogicPin* const enabling;
    mapping::LogicPin* const hiRes;
    mapping::LogicPin* const plugState;
    MidiEventPin* const output;

    MidiEventModifierDecorator decorator; // under the queue's lock
    std::atomic<bool> enabled { true };   // "enablingInput", read by the delivering threads
    juce::String deviceName;
    bool isRemoteDevice = false;
    bool remoteListening = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiEventQueue)
};

/** The events a mapping table model has received, under a lock of its own held for each whole
    operation. */
class MidiEventList
{
public:
    int getNumEvents() const;
    /** No bounds check: the caller stays below the count. */
    MidiEvent getEvent(int index) const;
    void addEvent(const MidiEvent& event);
    /** Adds a copy unless an event with the same key is listed. */
    void addEventIfNew(const MidiEvent& event);
    void clear();

private:
    juce::CriticalSection lock;
    std::vector<MidiEvent> events;
};

/** Registers the chips of this library that the mapped plug-in creates by class name (the event
    queue and the device picker). Start-up, and tests. */
void registerMidiChipCreators();
} // namespace midi
