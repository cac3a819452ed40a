/*
 * Ties a grid pad to its place, its audio processor and its control addresses. The constructor
 * only stores the place; registerPad then derives the addresses from it and announces the pad, and
 * setAudioProcessor connects the sound side. Outputs go out through publishOutput, which repeats
 * them on a shared address while the pad has the focus. The destructor undoes these links in turn,
 * from the control centre to the processor and the records.
 */
#include "engine/session/Pad.h"

#include "control/ControlCenter.h"
#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/DeviceMapper.h"
#include "engine/session/GridLayout.h"
#include "engine/session/Session.h"

#include <algorithm>
#include <cmath>

namespace tarvelion_engine
{
Pad::Pad(DeviceMapper* deviceMapper, int padColumn, int kind, int padRow)
    : control::Controlled(nullptr, nullptr), router(deviceMapper), gridKind(kind), column(padColumn), row(padRow)
{
}

Pad::~Pad()
{
    // Control access and the clock and timer callbacks are ended first, so none of them starts
    // work on a pad that is being taken apart.
    withdrawFromControlCenter();
    listenToClock(false);
    stopTimer(progressTimer);
    stopTimer(seekTimer);
    stopTimer(regionTimer);
    // Job 0 means no reader is pending. The factory is looked up without creating it, so teardown
    // does not bring a new one to life.
    if (readerJob != 0)
        if (auto* factory = AsyncReaderFactory::getInstanceWithoutCreating())
            factory->cancelReaderCreation(readerJob);
    if (auto* processor = getAudioProcessor())
    {
        if (processor->getMediaSource() != nullptr)
            unload(false);
        if (processor->getQuantizedAction() != nullptr)
            processor->cancelQuantizedAction();
        // The sequencer is released only if this pad still owns it; another pad's ownership is
        // left alone.
        if (auto* sequencer = processor->getSequencer(); sequencer != nullptr && sequencer->getOwner() == this)
            sequencer->setOwner(nullptr);
    }
    listenTo(nullptr);
    deleteRecords();
}

// Drum columns follow the pad columns in the graph, so their offset is removed: with 8 pad
// columns, graph column 10 is drum column 2.
int Pad::getColumnInGrid() const noexcept
{
    const int c = column.load();
    return isDrummingPad() ? c - grid_layout::padColumns() : c;
}

void Pad::setPlace(int newColumn, int newRow) noexcept
{
    column.store(newColumn);
    row.store(newRow);
}

void Pad::registerPad()
{
    const int c = column.load();
    const auto name =
        isDrummingPad() ? "DrummingPadColumn" + juce::String(getColumnInGrid() + 1) : "PadColumn" + juce::String(c + 1);
    // Family is the graph column plus 6 and device is the row plus 1. With 8 pad columns, graph
    // column 9 is family 15, named DrummingPadColumn2. The router below must get the same pair.
    setFamily((uint8_t) (c + 6), (uint8_t) (row.load() + 1), name);
    registerControls();
    if (router != nullptr)
        router->addControllable(this, (juce::uint8)(c + 6), (juce::uint8)(row.load() + 1));
    if (auto* centre = getControlCenter())
        centre->registerControllable(*this);
}

void Pad::setAudioProcessor(PadAudioProcessor* processor)
{
    // Null detaches the pad: the pointer is cleared and listening ends, and the action and clock
    // setup is skipped.
    audioProcessor.store(processor, std::memory_order_release);
    listenTo(processor);
    if (processor == nullptr)
        return;
    processor->createQuantizedAction(*this);
    if (auto* session = Session::getInstance())
        processor->setBeatClock(&session->getBeatClock());
}

void Pad::rebindProcessor(PadAudioProcessor* processor) noexcept
{
    // Swaps only the pointer and asks the relay for the rest. Unlike setAudioProcessor, it does
    // not move the listener or set up an action or clock here.
    audioProcessor.store(processor, std::memory_order_release);
    relay.request();
}

void Pad::listenTo(PadAudioProcessor* processor)
{
    // listenedProcessor is kept apart from audioProcessor because rebindProcessor changes the
    // latter alone. The check keeps the pad from registering twice with one processor.
    if (listenedProcessor == processor)
        return;
    if (listenedProcessor != nullptr)
        listenedProcessor->removeListener(this);
    listenedProcessor = processor;
    if (listenedProcessor != nullptr)
        listenedProcessor->addListener(this);
}

bool Pad::hasMediaSource() const
{
    auto* processor = getAudioProcessor();
    return processor != nullptr && processor->getMediaSource() != nullptr;
}

// ---------------------------------------------------------------------------------------------------------------------
// Listeners and publishing

void Pad::addListener(Listener* listener)
{
    if (listener != nullptr && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void Pad::removeListener(Listener* listener)
{
    const auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it == listeners.end())
        return;
    listeners.erase(it);
    // Storage shrinks when less than half is used, never below 8 entries.
    if (listeners.size() * 2 < listeners.capacity() && listeners.capacity() > 8)
    {
        // With capacity 32 and 15 listeners left, 30 < 32, so the entries move to storage reserved
        // for 15. With capacity 15 and 7 left, 14 < 15, and the floor of 8 applies.
        std::vector<Listener*> smaller;
        smaller.reserve(std::max<size_t>(8, listeners.size()));
        smaller.assign(listeners.begin(), listeners.end());
        listeners.swap(smaller);
    }
}

void Pad::publishOutput(const control::ControlAddress& address, const control::ControlValue& value)
{
    auto* centre = getControlCenter();
    if (centre == nullptr)
        return;
    centre->postState(control::ControlState(address, value));
    auto* session = Session::getInstance();
    // A focused pad posts the value again under family 5, device gridKind + 1, with the same
    // control id, so an observer can follow the focus without knowing the pad. A negative row is
    // never looked up.
    if (session != nullptr && row.load() >= 0 && session->isPadFocused(gridKind, getColumnInGrid(), row.load()))
        centre->postState(control::ControlState(
            control::ControlAddress(5, (uint8_t) (gridKind + 1), 0, address.getControl()), value));
}

void Pad::publishControl(uint16_t id, const control::ControlValue& value)
{
    uint8_t family = 0, device = 0;
    juce::String name;
    getFamily(family, device, name);
    publishOutput(control::ControlAddress(family, device, 0, id), value);
}

void Pad::setStringOutput(uint16_t id, const juce::String& text)
{
    const auto it = stringOutputs.find(id);
    // Repeated text is not sent again, but empty text is published every time, even when the
    // stored text is already empty.
    if (it != stringOutputs.end() && it->second.isNotEmpty() && it->second == text)
        return;
    stringOutputs[id] = text;
    publishControl(id, control::ControlValue::string(text));
}

juce::String Pad::getStringOutput(uint16_t id) const
{
    const auto it = stringOutputs.find(id);
    return it != stringOutputs.end() ? it->second : juce::String();
}

// ---------------------------------------------------------------------------------------------------------------------
// Settings and accessors

void Pad::setRetrigger(bool on)
{
    if (!isDrummingPad())
        retrigger.store(on);
}

void Pad::setVelocitySensitive(bool on)
{
    velocitySensitive = on;
    // Without velocity the volume returns to full, so a level set earlier does not stay on the
    // pad.
    if (!on)
        setVolume(1.0);
}

int Pad::getDefaultMixerChannel() const
{
    if (!isDrummingPad())
        return column.load();
    auto* session = Session::getInstance();
    int count = session != nullptr ? session->getColumnCount() : 0;
    // If the session reports no columns, its mixer channel count is used; without a session, the
    // number of pad columns.
    if (count <= 0)
        count = session != nullptr ? session->getNumMixerChannels() : grid_layout::padColumns();
    // Half the channel count, a tie going to the even neighbour.
    const int half = (int) std::nearbyint((double) count / 2.0);
    // Left drum columns go to the first channel, the others to the last: with 8 channels, columns
    // 0 to 3 give 0 and 4 to 7 give 7. A count of 5 has its half at 2 and a count of 7 at 4. A
    // count of 0 gives channel 0.
    return getColumnInGrid() < half ? 0 : juce::jmax(0, count - 1);
}

void Pad::takeRecording(const juce::File& file)
{
    if (auto* session = Session::getInstance())
        session->takeRecordingInto(*this, file);
}

juce::String Pad::formatPlayTime(int seconds)
{
    // Negative times count as 0 and show as 0:00. 65 seconds give 1:05, and 3725 give 1:02:05,
    // where the minutes are padded because hours come first.
    const int s = juce::jmax(0, seconds);
    const int hours = s / 3600, minutes = (s / 60) % 60, secs = s % 60;
    if (hours > 0)
        return juce::String(hours) + ":" + juce::String(minutes).paddedLeft('0', 2) + ":"
               + juce::String(secs).paddedLeft('0', 2);
    return juce::String(minutes) + ":" + juce::String(secs).paddedLeft('0', 2);
}
} // namespace tarvelion_engine
