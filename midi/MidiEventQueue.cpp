#include "midi/MidiEventQueue.h"

#include "foundation/realtime/SharedInstance.h"
#include "midi/MidiIOSelector.h"
#include "midi/chips/MidiEventChips.h"

#include <algorithm>

namespace midi
{
namespace
{
ykm::Module* midiQueueRemoteModule() { return realtime::SharedInstance<ykm::Module>::getWithoutCreating(); }
} // namespace

MidiEventQueue::MidiEventQueue()
    : inputName(mapping::addInput<mapping::StringPin>(*this, "midiInput")),
      enabling(mapping::addInput<mapping::LogicPin>(*this, "enablingInput", "on")),
      hiRes(mapping::addInput<mapping::LogicPin>(*this, "hiResPin", "off")),
      plugState(mapping::addOutput<mapping::LogicPin>(*this, "plugState")),
      output(mapping::addOutput<MidiEventPin>(*this, "output"))
{
}

MidiEventQueue::~MidiEventQueue()
{
    cancelPendingUpdate();
    if (auto* inputs = realtime::SharedInstance<MidiInputs>::getWithoutCreating(); inputs && deviceName.isNotEmpty())
        inputs->removeCallback(deviceName, this);
    listenToRemote(false);
}

void MidiEventQueue::editDecorator(const std::function<void(MidiEventModifierDecorator&)>& edit)
{
    const juce::ScopedLock l(getLock());
    edit(decorator);
}

void MidiEventQueue::refreshPlugState() { plugState->setValue(isRemoteDevice); }

core::Ref<MidiIn> MidiEventQueue::getInput() const
{
    if (deviceName.isEmpty() || !plugState->getValue() || !enabling->getValue())
        return {};
    return MidiInputs::getInstance().getInput(deviceName);
}

void MidiEventQueue::queueStamped(const MidiEvent& event)
{
    addEvent(event, [this](MidiEvent& arrived) { decorator.decorate(arrived); });
}

void MidiEventQueue::deliverEvent(platform::midi::InputDevice*, const MidiEvent& event)
{
    if (enabled)
        queueStamped(event);
}

void MidiEventQueue::midiMessageReceived(const juce::MidiMessage& message)
{
    if (enabled)
        queueStamped(MidiEvent(message, MidiEvent::single));
}

void MidiEventQueue::processEvent(MidiEvent& event) { output->pushEvent(event); }

void MidiEventQueue::modifierChanged(const control::Modifiers*, control::Channel<control::Mod> modifier,
                                     const control::ControlValue& value)
{
    const juce::ScopedLock l(getLock());
    if (value.isLogic())
        decorator.setLatch(modifier.get(), value.getLogic());
    else if (value.isModifier())
        decorator.setSelector(modifier.get(), value.getModifier());
}

void MidiEventQueue::listenToRemote(bool listen)
{
    if (listen == remoteListening)
        return;
    if (listen)
        ykm::Module::getInstance().addListener(this);
    else if (auto* module = midiQueueRemoteModule())
        module->removeListener(this);
    remoteListening = listen;
}

void MidiEventQueue::inputChanged(mapping::ChipPin* pin)
{
    // Also after a port set without sending: every change of a pin brings the mirror up to date.
    enabled = enabling->getValue();
    if (pin != inputName && pin != enabling && pin != hiRes)
        return;
    auto& inputs = MidiInputs::getInstance();

    if (pin == inputName)
    {
        if (deviceName.isNotEmpty())
            inputs.removeCallback(deviceName, this);
        deviceName = inputName->getValue();
        if (deviceName == ykm::Module::deviceName)
        {
            plugState->setValue(true);
            listenToRemote(enabling->getValue());
            deviceName.clear();
            isRemoteDevice = true;
            return;
        }
        listenToRemote(false);
        isRemoteDevice = false;
        // Plugged means the input opened, not merely that it is listed: a device that failed to open
        // reads as unplugged until a later start succeeds.
        const bool routed = inputs.addCallback(deviceName, this);
        const auto input = routed ? inputs.getInput(deviceName) : core::Ref<MidiIn>();
        plugState->setValue(input != nullptr && input->isOpen());
        if (!routed)
            return;
    }
    else if (isRemoteDevice)
    {
        listenToRemote(enabling->getValue());
        return;
    }

    if (enabling->getValue())
        inputs.startInput(deviceName, hiRes->getValue());
    else
        inputs.closeInput(deviceName);
}

int MidiEventList::getNumEvents() const
{
    const juce::ScopedLock l(lock);
    return static_cast<int>(events.size());
}

MidiEvent MidiEventList::getEvent(int index) const
{
    const juce::ScopedLock l(lock);
    return events[static_cast<size_t>(index)];
}

void MidiEventList::addEvent(const MidiEvent& event)
{
    const juce::ScopedLock l(lock);
    events.push_back(event);
}

void MidiEventList::addEventIfNew(const MidiEvent& event)
{
    const juce::ScopedLock l(lock);
    const int key = event.getId();
    if (std::none_of(events.begin(), events.end(), [key](const MidiEvent& listed) { return listed.getId() == key; }))
        events.push_back(event);
}

void MidiEventList::clear()
{
    const juce::ScopedLock l(lock);
    events.clear();
}

void registerMidiChipCreators()
{
    setMidiEventQueueCreator([]() -> mapping::Chip* { return new MidiEventQueue(); });
    setMidiIOSelectorCreator([] {
        auto* selector = new MidiIOSelector();
        return MidiIOSelectorView { selector, selector };
    });
}
} // namespace midi
