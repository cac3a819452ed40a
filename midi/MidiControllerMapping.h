#pragma once

#include "control/ControllerMapping.h"
#include "control/LiveMapper.h"
#include "midi/MidiEventMappingSet.h"
#include "midi/MidiEventQueue.h"
#include "midi/MidiMessageInvoker.h"
#include "midi/MidiOutMappingSet.h"

#include <functional>
#include <memory>
#include <set>

namespace control
{
class ControlCenter;
}

namespace midi
{
/** Opens a controller's output only while its output mappings are enabled and its input device is
    plugged in: "outEnabledPin" is "outEnablingPin" and "pluggedPin". */
class MidiOutputEnabler : public mapping::Chip
{
public:
    MidiOutputEnabler();
    void inputChanged(mapping::ChipPin* pin) override;

    mapping::LogicPin* getOutEnablingPin() const noexcept { return outEnabling; }
    mapping::LogicPin* getPluggedPin() const noexcept { return plugged; }
    mapping::LogicPin* getOutEnabledPin() const noexcept { return outEnabled; }

private:
    mapping::LogicPin* const outEnabling;
    mapping::LogicPin* const plugged;
    mapping::LogicPin* const outEnabled;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiOutputEnabler)
};

/** Carries a controller's output device name and output switch on to its output, and has the
    control centre post every output control's state again when a named output is switched on or
    renamed while on, so that a freshly opened output gets the whole picture. */
class ControlStateBroadcaster : public mapping::Chip
{
public:
    explicit ControlStateBroadcaster(control::ControlCenter& centre);
    void inputChanged(mapping::ChipPin* pin) override;

    mapping::StringPin* getDeviceNameInputPin() const noexcept { return nameInput; }
    mapping::StringPin* getDeviceNameOutputPin() const noexcept { return nameOutput; }
    mapping::LogicPin* getEnablingInputPin() const noexcept { return enablingInput; }
    mapping::LogicPin* getEnablingOutputPin() const noexcept { return enablingOutput; }

private:
    control::ControlCenter& centre;
    mapping::StringPin* const nameInput;
    mapping::StringPin* const nameOutput;
    mapping::LogicPin* const enablingInput;
    mapping::LogicPin* const enablingOutput;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControlStateBroadcaster)
};

/** One MIDI device pair bound to the controller document chosen for it (kind 1). Input: the device's
    events enter the event queue, which feeds the input mappings; their commands carry this mapping
    as their issuer. Output: states handed to sendState become the output mappings' messages, which
    the message invoker sends to the output device while the output is switched on, the output
    mappings are enabled and the input device is plugged in. A new mapping has no controller and no
    device names, input on, output off, hi-res off. Message thread, except sendState (the control
    centre's state-out thread). */
class MidiControllerMapping : public control::ControllerMapping, private mapping::ChipPinListener
{
public:
    MidiControllerMapping(control::ControlCenter& centre, control::AliasTranslator* aliases);
    ~MidiControllerMapping() override;

    /** Runs the learn window of the live mapper made for the control, modally; nothing when no live
        mapper can be made. */
    void editMapping(const control::ControlAddress& address, int index,
                     control::LookAndFeelSource* lookAndFeelSource) override;
    /** Learn mode's learning: a new mapping for the address learnt in the component (run modally
        unless it is modal already), its preset chosen by name when one is given. */
    void learnInComponent(const control::ControlAddress& address, juce::Component* component,
                          const juce::String& presetName);
    int getControllerKind() const override { return 1; }
    void controllerChangedHook() override;
    /** Any thread: the state goes through the output mappings to the device. */
    void sendState(const control::ControlState& state) override;
    void mappingChanged(const control::EventMappingSet* set) override;

    mapping::StringPin* getMidiInputPin() const noexcept { return eventQueue->getInputNamePin(); }
    mapping::StringPin* getOutputDeviceNamePin() const noexcept { return stateBroadcaster->getDeviceNameInputPin(); }
    mapping::LogicPin* getInputEnablingPin() const noexcept { return eventQueue->getEnablingPin(); }
    mapping::LogicPin* getOutputEnablingPin() const noexcept { return stateBroadcaster->getEnablingInputPin(); }
    mapping::LogicPin* getHiResPin() const noexcept { return eventQueue->getHiResPin(); }
    mapping::LogicPin* getPlugStatePin() const noexcept { return eventQueue->getPlugStatePin(); }
    MidiEventPin* getEventOutputPin() const noexcept { return eventQueue->getOutputPin(); }
    mapping::TriggerPin* getAllTakeOverPin() const noexcept { return getMidiInputMappings().getAllTakeOverPin(); }
    mapping::TriggerPin* getNoTakeOverPin() const noexcept { return getMidiInputMappings().getNoTakeOverPin(); }

    bool isInputPlugged() const noexcept { return eventQueue->isPlugged(); }
    bool isOutputOpen() const { return messageInvoker->isOutputOpen(); }
    /** The input reads as unplugged unless it is the remote plug-in (its device has left the list). */
    void refreshPlugState() { eventQueue->refreshPlugState(); }

    MidiEventMappingSet& getMidiInputMappings() const noexcept
    {
        return static_cast<MidiEventMappingSet&>(*getInputMappings());
    }
    MidiOutMappingSet& getMidiOutputMappings() const noexcept
    {
        return static_cast<MidiOutMappingSet&>(*getOutputMappings());
    }
    MidiEventQueue& getEventQueue() const noexcept { return *eventQueue; }
    MidiMessageInvoker& getMessageInvoker() const noexcept { return *messageInvoker; }
    MidiOutputEnabler& getOutputEnabler() const noexcept { return *outputEnabler; }

protected:
    /** The live mapper that learns a mapping of the record's control: the event-sequence mapper for
        a control of a category, else the single-event one. */
    virtual std::unique_ptr<control::LiveMapper> createLiveMapper(const control::EventMapping& record, int index);

private:
    /** Routes the event queue through the mapper while run runs, then back to the input set. */
    void runLearning(const control::ControlAddress& address, control::LiveMapper& mapper,
                     const std::function<void()>& run);
    void pinTraversed(const mapping::ChipPin* pin) override;
    void applyControllerPairs();
    /** Hands the events mapped to modifiers to the queue's decorator; a modifier whose last mapping
        this change removed is reset, so that no held modifier is left without a release. */
    void updateModifierEvents();

    control::ControlCenter& centre;
    core::Ref<MidiOutputEnabler> outputEnabler;
    core::Ref<ControlStateBroadcaster> stateBroadcaster;
    core::Ref<MidiEventQueue> eventQueue;
    core::Ref<MidiMessageInvoker> messageInvoker;
    std::set<control::ControlAddress> mappedModifiers; // those with at least one mapping here

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiControllerMapping)
};
} // namespace midi
