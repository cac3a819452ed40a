/*
 * Forwards MIDI buffers arriving on an input pin to one selected destination: the remote plugin
 * module, a system MIDI device or a registered virtual output. A change of the name pin or the
 * enabling pin runs selectOutput, which closes the old destination before choosing the new one,
 * while a buffer change sends at once. The destination fields are shared between sending and
 * selecting under sendLock. While a destination is open, a timer posts the current values of the
 * refresh addresses back to the control centre.
 */
#include "midi/MidiMessageInvoker.h"

#include "control/ControlCenter.h"
#include "remote/ykm/Module.h"

#include <algorithm>
#include <vector>

namespace midi
{
namespace
{
struct InvokerRegistry
{
    // Held while a buffer is handed to an output, so that one unregistering (before it is deleted)
    // waits for that hand-over.
    std::recursive_mutex lock;
    std::vector<VirtualMidiOut*> outputs;
};

// The function-local static is built on first use, so outputs may register during static
// initialisation whatever the order of the source files.
InvokerRegistry& invokerRegistry()
{
    static InvokerRegistry registry;
    return registry;
}

// The lock is released on return, so the pointer may outlive its registration.
// invokerSendToVirtual looks it up again before using it. Of several outputs with one name, the
// earliest registered is returned.
VirtualMidiOut* invokerFindVirtualOutput(const juce::String& name)
{
    auto& registry = invokerRegistry();
    const std::lock_guard<std::recursive_mutex> l(registry.lock);
    for (auto* output : registry.outputs)
        if (output->getName() == name)
            return output;
    return nullptr;
}

/** False, sending nothing, when the output is no longer registered. */
bool invokerSendToVirtual(VirtualMidiOut* output, const juce::MidiBuffer& buffer)
{
    auto& registry = invokerRegistry();
    const std::lock_guard<std::recursive_mutex> l(registry.lock);
    // The pointer is only compared here, not dereferenced, so it does no harm if the output has
    // already been deleted.
    if (std::find(registry.outputs.begin(), registry.outputs.end(), output) == registry.outputs.end())
        return false;
    output->sendBlock(buffer);
    return true;
}

// Polls of at least 1 ms each, so closeDevice waits roughly a second or more for a queue that does
// not empty.
constexpr int invokerDrainPolls = 1000;
} // namespace

void registerVirtualOutput(VirtualMidiOut* output)
{
    if (output == nullptr)
        return;
    auto& registry = invokerRegistry();
    const std::lock_guard<std::recursive_mutex> l(registry.lock);
    // A repeated registration adds nothing, so one unregistration is enough to remove the output.
    if (std::find(registry.outputs.begin(), registry.outputs.end(), output) == registry.outputs.end())
        registry.outputs.push_back(output);
}

void unregisterVirtualOutput(VirtualMidiOut* output)
{
    if (output == nullptr)
        return;
    auto& registry = invokerRegistry();
    const std::lock_guard<std::recursive_mutex> l(registry.lock);
    registry.outputs.erase(std::remove(registry.outputs.begin(), registry.outputs.end(), output),
                           registry.outputs.end());
}

bool isVirtualOutputRegistered(const VirtualMidiOut* output)
{
    auto& registry = invokerRegistry();
    const std::lock_guard<std::recursive_mutex> l(registry.lock);
    return std::find(registry.outputs.begin(), registry.outputs.end(), output) != registry.outputs.end();
}

MidiMessageInvoker::MidiMessageInvoker(control::ControlCenter* controlCentre)
    : centre(controlCentre), midiBuffer(mapping::addInput<MidiBufferPin>(*this, "midiBuffer", "")),
      midiOutput(mapping::addInput<mapping::StringPin>(*this, "midiOutput", "")),
      enablingPin(mapping::addInput<mapping::LogicPin>(*this, "enablingPin", "off"))
{
}

MidiMessageInvoker::~MidiMessageInvoker()
{
    // The timer goes first, so no refresh starts while the device is drained and closed.
    stopTimer();
    closeDevice();
}

bool MidiMessageInvoker::isOutputOpen() const
{
    const std::lock_guard<std::mutex> l(sendLock);
    return device != nullptr || virtualOutput != nullptr;
}

bool MidiMessageInvoker::isSendingToRemotePlugin() const
{
    const std::lock_guard<std::mutex> l(sendLock);
    return toRemotePlugin;
}

void MidiMessageInvoker::setRefreshAddresses(const std::set<control::ControlAddress>& addresses)
{
    // Passing the object's own set changes nothing, so it returns before taking the lock.
    if (&addresses == &refreshAddresses)
        return;
    const std::lock_guard<std::mutex> l(refreshLock);
    refreshAddresses = addresses;
}

std::set<control::ControlAddress> MidiMessageInvoker::getRefreshAddresses() const
{
    const std::lock_guard<std::mutex> l(refreshLock);
    return refreshAddresses;
}

// A change of either selecting pin reopens the destination and sends nothing, even if a buffer is
// already on the buffer pin. Only a buffer change sends.
void MidiMessageInvoker::inputChanged(mapping::ChipPin* pin)
{
    if (pin == midiOutput || pin == enablingPin)
    {
        selectOutput();
        return;
    }
    if (pin != midiBuffer)
        return;

    const auto buffer = midiBuffer->getBuffer();
    const std::lock_guard<std::mutex> l(sendLock);
    // The remote plugin takes precedence: while this flag is set, neither a virtual output nor a
    // device receives the buffer.
    if (toRemotePlugin)
    {
        ykm::Module::getInstance().sendMidiBuffer(buffer);
        return;
    }
    // A failed send means that the output has unregistered. The pointer is forgotten so that later
    // buffers skip it; choosing an output again needs a change of one of the selecting pins.
    if (virtualOutput != nullptr && !invokerSendToVirtual(virtualOutput, buffer))
        virtualOutput = nullptr;
    // Every message is at sample position 0: due at once, sent in order by the device's thread.
    if (device != nullptr)
        device->sendBlockOfMessages(buffer, 1.0, 1000.0);
}

void MidiMessageInvoker::closeDevice()
{
    if (device == nullptr) // only the message thread changes it
        return;
    // Queued messages, such as final note-offs, get time to go out. sendLock is not held during
    // the wait, so senders are not blocked by it.
    for (int i = 0; i < invokerDrainPolls && device->hasPendingMessages(); ++i)
        juce::Thread::sleep(1);
    std::unique_ptr<platform::midi::OutputDevice> closing;
    {
        const std::lock_guard<std::mutex> l(sendLock);
        // Moving the device out under the lock makes inputChanged see null from here on. The
        // slower stop of its thread then runs without the lock, on an object that no sender can
        // reach.
        closing = std::move(device);
    }
    closing->clearAllPendingMessages();
    closing->stopBackgroundThread();
}

void MidiMessageInvoker::selectOutput()
{
    {
        const std::lock_guard<std::mutex> l(sendLock);
        // Cleared up front because only the branch that finds a virtual output sets it again. A
        // name that matches nothing thus leaves no output open.
        virtualOutput = nullptr;
    }
    closeDevice();

    bool open = false;
    if (enablingPin->getValue())
    {
        const auto name = midiOutput->getValue();
        if (name == remotePluginName)
        {
            const std::lock_guard<std::mutex> l(sendLock);
            toRemotePlugin = open = true;
        }
        else
        {
            {
                const std::lock_guard<std::mutex> l(sendLock);
                toRemotePlugin = false;
            }
            auto& backend = platform::midi::getBackend();
            const auto outputs = backend.getAvailableOutputs();
            const int index = platform::midi::findDeviceByName(outputs, name);
            // A system device wins over a virtual output of the same name. If it is found but does
            // not open, the virtual outputs are not tried and nothing is open.
            if (index >= 0)
            {
                if (auto opened = backend.openOutput(outputs[index].identifier))
                {
                    // sendBlockOfMessages relies on the background thread, so it is started before
                    // the device becomes visible to inputChanged.
                    opened->startBackgroundThread();
                    const std::lock_guard<std::mutex> l(sendLock);
                    device = std::move(opened);
                    open = true;
                }
            }
            else if (auto* found = invokerFindVirtualOutput(name))
            {
                const std::lock_guard<std::mutex> l(sendLock);
                virtualOutput = found;
                open = true;
            }
        }
    }
    else
    {
        const std::lock_guard<std::mutex> l(sendLock);
        toRemotePlugin = false;
    }

    // The refresh runs only while something receives it.
    if (open)
        startTimer(firstRefreshMs);
    else
        stopTimer();
}

void MidiMessageInvoker::timerCallback()
{
    // Restarting replaces the first, separate delay set by selectOutput with the regular period;
    // later calls set the same period again.
    startTimer(refreshPeriodMs);
    auto* target = centre != nullptr ? centre : control::ControlCenter::getProgramControlCenter();
    if (target == nullptr)
        return;
    const std::lock_guard<std::mutex> l(refreshLock);
    for (const auto& address : refreshAddresses)
    {
        control::ControlValue value;
        // Addresses for which the centre returns no value are skipped, and the others are still
        // posted.
        if (target->getControlValue(address, value))
        {
            control::ControlState state(address, value);
            state.setOrigin(1);
            target->postState(state);
        }
    }
}
} // namespace midi
