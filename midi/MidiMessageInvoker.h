#pragma once

#include "control/ControlAddress.h"
#include "midi/chips/MidiEventChips.h"
#include "platform/midi/MidiDevices.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>
#include <set>

namespace control
{
class ControlCenter;
}

namespace midi
{
/** A MIDI destination inside the program, chosen by name like a device (the plug-in build's
    "VST MIDI", which passes MIDI to the host). */
class VirtualMidiOut
{
public:
    virtual ~VirtualMidiOut() = default;
    virtual juce::String getName() const = 0;
    virtual void sendBlock(const juce::MidiBuffer& buffer) = 0;
};

/** The registry of virtual outputs, in order of registration. Null and duplicates are ignored.
    An output unregisters before it goes; unregistering waits for a buffer being handed to it. */
void registerVirtualOutput(VirtualMidiOut* output);
void unregisterVirtualOutput(VirtualMidiOut* output);
bool isVirtualOutputRegistered(const VirtualMidiOut* output);

/** The last chip on the output side of a MIDI controller: buffers arriving on "midiBuffer" go to the
    destination named on "midiOutput" while "enablingPin" is on: a system output (sent at once by its
    background thread), a registered virtual output, or the remote plug-in module ("YKM"). While an
    output is open, the states of the controls that are fed back are posted again one second after
    opening and every five seconds after that, so that the controller's lights catch up.
    Outputs are switched on the message thread; buffers may arrive on any thread. */
class MidiMessageInvoker : public mapping::Chip, private juce::Timer
{
public:
    static constexpr const char* remotePluginName = "YKM";
    static constexpr int firstRefreshMs = 1000;
    static constexpr int refreshPeriodMs = 5000;

    /** The refresh asks the given control centre, or the program's when it is null. */
    explicit MidiMessageInvoker(control::ControlCenter* centre = nullptr);
    ~MidiMessageInvoker() override;

    void inputChanged(mapping::ChipPin* pin) override;

    MidiBufferPin* getMidiBufferPin() const noexcept { return midiBuffer; }
    mapping::StringPin* getMidiOutputPin() const noexcept { return midiOutput; }
    mapping::LogicPin* getEnablingPin() const noexcept { return enablingPin; }

    /** A system output is open or a virtual output is selected. */
    bool isOutputOpen() const;
    bool isSendingToRemotePlugin() const;
    bool isRefreshing() const { return isTimerRunning(); }
    /** The addresses whose states the refresh posts again (any thread). */
    void setRefreshAddresses(const std::set<control::ControlAddress>& addresses);
    std::set<control::ControlAddress> getRefreshAddresses() const;

private:
    void timerCallback() override;
    void selectOutput();
    /** Waits (at most about a second) for the device's unsent messages, drops what is left, and
        closes it. */
    void closeDevice();

    control::ControlCenter* const centre;
    MidiBufferPin* const midiBuffer;
    mapping::StringPin* const midiOutput;
    mapping::LogicPin* const enablingPin;

    // Guards the destination against a buffer being sent on another thread while it is changed.
    mutable std::mutex sendLock;
    std::unique_ptr<platform::midi::OutputDevice> device;
    VirtualMidiOut* virtualOutput = nullptr;
    bool toRemotePlugin = false;

    mutable std::mutex refreshLock;
    std::set<control::ControlAddress> refreshAddresses;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiMessageInvoker)
};
} // namespace midi
