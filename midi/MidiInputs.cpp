/*
 * Takes MIDI messages from the system's devices to the consumers that asked for them by input
 * name. A device delivers to its MidiIn, which turns the message into an event, joining controller
 * pairs if asked, and passes it to the shared Routing, which finds the input again from the source
 * and calls its consumers. MidiInputs keeps the registry of inputs in step with the listed devices
 * and publishes the names. Registering an input does not open it: a route or startInput() does.
 * Locks are taken in the order device delivery, routing, deviceLock, so devices are started and
 * deleted with neither of the last two held.
 */
#include "midi/MidiInputs.h"

#include "foundation/realtime/SharedInstance.h"
#include "settings/ProgramServices.h"

#include <algorithm>
#include <cstring>

namespace midi
{
// MidiIn ------------------------------------------------------------------------------------------

int MidiIn::PairTables::Channel::msbOf(uint8_t lsb) const
{
    for (const auto& [l, m] : pairs)
        if (l == lsb)
            return m;
    return -1;
}

bool MidiIn::PairTables::Channel::isPaired(uint8_t controller) const
{
    return std::any_of(pairs.begin(), pairs.end(),
                       [controller](const auto& p) { return p.first == controller || p.second == controller; });
}

MidiIn::PairTables MidiIn::PairTables::standard()
{
    // Pairs controllers 0 to 31 with 32 to 63, so controller 1 has 33 as its lsb. All values start
    // at 0 and the msb is expected first.
    PairTables tables;
    for (auto& channel : tables.channels)
        for (uint8_t msb = 0; msb < 32; ++msb)
        {
            const auto lsb = static_cast<uint8_t>(msb + 32);
            channel.msbValues[msb] = 0;
            channel.lsbValues[lsb] = 0;
            channel.reverseOrder[msb] = false;
            channel.pairs.emplace_back(lsb, msb);
        }
    return tables;
}

MidiIn::MidiIn(const juce::String& n, MidiInCallback* c, bool hr)
    : name(n), callback(c), hiRes(hr), editedPairs(PairTables::standard()),
      livePairs(std::make_unique<PairTables>(editedPairs))
{
}

MidiIn::~MidiIn() { close(); }

bool MidiIn::start()
{
    // Set before anything can fail, so that a start that finds no device is tried again by
    // refreshInputs().
    wanted = true;
    platform::midi::InputDevice* started = nullptr;
    {
        const std::lock_guard<std::mutex> l(deviceLock);
        started = device.get();
    }
    if (started == nullptr)
    {
        auto& backend = platform::midi::getBackend();
        const auto devices = backend.getAvailableInputs();
        const int index = platform::midi::findDeviceByName(devices, name);
        if (index < 0)
            return false;
        auto opened = backend.openInput(devices.getReference(index).identifier, this);
        if (opened == nullptr)
            return false;
        started = opened.get();
        const std::lock_guard<std::mutex> l(deviceLock);
        device = std::move(opened);
    }
    // Started outside the lock: the device's delivery holds its own lock while it asks
    // matchesSource. Only the message thread deletes the device, so the pointer stays good here.
    started->start();

    tarvelion_program::getProgramServices().trackEvent("MIDI", "Start device", name, 0, true);
    return true;
}

bool MidiIn::close()
{
    // Cleared so that the next refresh does not open the input again. Closing an input that has no
    // device succeeds too.
    wanted = false;
    std::unique_ptr<platform::midi::InputDevice> closing;
    {
        const std::lock_guard<std::mutex> l(deviceLock);
        closing = std::move(device);
    }
    // Deleted outside the lock: the device waits for a delivery under way, which asks isOpen.
    closing.reset();
    return true;
}

bool MidiIn::isOpen() const
{
    if (externallyFed)
        return true;
    const std::lock_guard<std::mutex> l(deviceLock);
    return device != nullptr;
}

bool MidiIn::matchesSource(platform::midi::InputDevice* source) const
{
    // Settled before the comparison below, where a null source would otherwise equal the empty
    // pointer of a closed input.
    if (source == nullptr)
        return externallyFed;
    const std::lock_guard<std::mutex> l(deviceLock);
    return device.get() == source;
}

// Hands over a whole copy, so the input thread never reads tables that are being edited. Only the
// live copy records incoming values; the edited tables stay at 0, which is why each publication
// resets them.
void MidiIn::publishPairs() { pairHandOff.publish(new PairTables(editedPairs)); }

void MidiIn::clearControllerPairs()
{
    // With empty maps no controller is found in makeEvent(), so each one passes as a single event
    // until pairs are added.
    for (auto& channel : editedPairs.channels)
        channel = {};
    publishPairs();
}

void MidiIn::addControllerPair(int channelNumber, int msb, int lsb, bool reverseOrder)
{
    if (channelNumber < 1 || channelNumber > 16)
        return;
    auto& channel = editedPairs.channels[static_cast<size_t>(channelNumber - 1)];
    const auto m = static_cast<uint8_t>(msb), l = static_cast<uint8_t>(lsb);
    channel.msbValues[m] = 0;
    channel.lsbValues[l] = 0;
    channel.reverseOrder[m] = reverseOrder;
    // A controller belongs to one pair at most, so a pair that reuses either number is not added.
    // The order flag above is written all the same: adding 1 and 33 again with reverseOrder true
    // keeps the standard pair and changes only its order.
    if (!channel.isPaired(m) && !channel.isPaired(l))
        channel.pairs.emplace_back(l, m);
    publishPairs();
}

void MidiIn::removeControllerPair(int channelNumber, int msb, int lsb)
{
    if (channelNumber < 1 || channelNumber > 16)
        return;
    auto& channel = editedPairs.channels[static_cast<size_t>(channelNumber - 1)];
    const auto m = static_cast<uint8_t>(msb);
    channel.msbValues.erase(m);
    channel.reverseOrder.erase(m);
    channel.lsbValues.erase(static_cast<uint8_t>(lsb));
    // The pair is found by its msb alone; the lsb argument only selects the stored value erased
    // above.
    channel.pairs.erase(
        std::remove_if(channel.pairs.begin(), channel.pairs.end(), [m](const auto& p) { return p.second == m; }),
        channel.pairs.end());
    publishPairs();
}

// Runs on the delivering thread and is the one place that touches livePairs after construction. In
// the usual order, controller 1 with value 64 is stored and passed on, not marked single;
// controller 33 with value 5 then finds partner 1 and leaves together with a rebuilt controller 1
// message of value 64. As a 14-bit value the two stand for 64 * 128 + 5 = 8197.
MidiEvent MidiIn::makeEvent(const juce::MidiMessage& message)
{
    MidiEvent event(message, MidiEvent::single);
    if (!event.isController())
        return event;
    // Null means nothing new was published, and the current tables stay in use. The swap comes
    // before the lookup, since a reference into the old tables would not outlive it.
    if (auto* next = pairHandOff.exchange(livePairs.get()))
    {
        livePairs.release(); // now the hand-off's, deleted on the message thread
        livePairs.reset(next);
    }
    auto& channel = livePairs->channels[static_cast<size_t>(event.getChannel() - 1)];
    const auto c = static_cast<uint8_t>(event.getFirstDataByte());
    const auto v = static_cast<uint8_t>(event.getSecondDataByte());
    // Read once, so a setHiRes() from another thread cannot change the mode halfway through a
    // message.
    const bool pairing = hiRes;

    if (const auto msb = channel.msbValues.find(c); msb != channel.msbValues.end())
    {
        // Stored even while pairing is off, so that after hiRes is switched on an lsb finds the
        // latest msb value.
        msb->second = v;
        if (pairing && channel.isPaired(c) && !channel.reverseOrder[c])
            return MidiEvent(message);
    }
    else if (const auto lsb = channel.lsbValues.find(c); lsb != channel.lsbValues.end())
    {
        lsb->second = v;
        const int m = channel.msbOf(c);
        // A least-significant controller whose pair was refused has no partner: it stays single.
        if (pairing && m >= 0)
        {
            const auto partner = static_cast<uint8_t>(m);
            int w = 0;
            if (!channel.reverseOrder[partner])
                if (const auto stored = channel.msbValues.find(partner); stored != channel.msbValues.end())
                    w = stored->second;
            auto mostSignificant = juce::MidiMessage::controllerEvent(event.getChannel(), partner, w);
            // The rebuilt message takes the lsb's time, so both halves of the event carry the same
            // one.
            mostSignificant.setTimeStamp(message.getTimeStamp());
            return MidiEvent(message, MidiEvent(mostSignificant));
        }
    }
    return event;
}

void MidiIn::handleIncomingMidiMessage(platform::midi::InputDevice* source, const juce::MidiMessage& message)
{
    // The source goes along because the routing is shared by all registered inputs and has to find
    // this one again. The callback is called unchecked, so it must not be null.
    callback->handleMidiEvent(source, makeEvent(message));
}

void MidiIn::handlePartialSysexMessage(platform::midi::InputDevice* source, const juce::uint8* data, int numBytes,
                                       double timeStamp)
{
    // Routing does not override this handler, so for registered inputs the data ends in the empty
    // default of MidiInCallback.
    callback->handlePartialSysex(source, data, numBytes, timeStamp);
}

// Routing -----------------------------------------------------------------------------------------

bool MidiInputs::Routing::ByName::operator()(const core::Ref<MidiIn>& a, const core::Ref<MidiIn>& b) const
{
    // Two inputs of the same name compare equal, which is why the loops over a range also compare
    // pointers.
    return std::strcmp(a->getName().toRawUTF8(), b->getName().toRawUTF8()) < 0;
}

MidiInputs::Routing::~Routing() = default;

void MidiInputs::Routing::addRoute(MidiIn* input, MidiInCallback* consumer)
{
    {
        const juce::ScopedLock l(lock);
        const core::Ref<MidiIn> key(input);
        const auto [first, last] = routes.equal_range(key);
        // A route that exists ends the call here, without another start().
        for (auto route = first; route != last; ++route)
            if (route->first.get() == input && route->second == consumer)
                return;
        routes.emplace(key, consumer);
    }
    // Started outside the lock: a device's delivery holds the device's own lock while it waits
    // for this one, so taking them the other way round here could deadlock.
    input->start();
}

void MidiInputs::Routing::removeRoute(MidiIn* input, MidiInCallback* consumer)
{
    // Holds the input through close() below, since the erased route may have held the last
    // reference.
    core::Ref<MidiIn> keep(input);
    bool left = false;
    {
        const juce::ScopedLock l(lock);
        const auto [first, last] = routes.equal_range(keep);
        for (auto route = first; route != last;)
        {
            if (route->first.get() == input && route->second == consumer)
                route = routes.erase(route);
            else
            {
                // Notes whether another consumer still uses the input: with two consumers,
                // removing one leaves the device open and removing the second closes it.
                left = left || route->first.get() == input;
                ++route;
            }
        }
    }
    if (!left)
        input->close();
}

void MidiInputs::Routing::removeRoutes(MidiIn* input)
{
    // Declared before the lock, so it is destroyed after the unlock. Dropping the last reference
    // deletes the input, whose close() waits for a delivery under way, and that delivery may be
    // waiting for this lock.
    std::vector<core::Ref<MidiIn>> released; // let go of outside the lock
    const juce::ScopedLock l(lock);
    for (auto route = routes.begin(); route != routes.end();)
        if (route->first.get() == input)
        {
            released.push_back(route->first);
            route = routes.erase(route);
        }
        else
            ++route;
}

MidiIn* MidiInputs::Routing::findRouted(platform::midi::InputDevice* source) const
{
    // The caller holds the lock. A null source gives the first externally fed input in name order.
    for (const auto& [input, consumer] : routes)
        if (input->matchesSource(source))
            return input.get();
    return nullptr;
}

core::Ref<MidiIn> MidiInputs::Routing::findInput(platform::midi::InputDevice* source) const
{
    const juce::ScopedLock l(lock);
    // The reference is taken under the lock, so the input cannot be deleted between the search and
    // the return.
    return core::Ref<MidiIn>(findRouted(source));
}

int MidiInputs::Routing::getNumRoutes(const MidiIn* input) const
{
    const juce::ScopedLock l(lock);
    return static_cast<int>(
        std::count_if(routes.begin(), routes.end(), [input](const auto& route) { return route.first.get() == input; }));
}

void MidiInputs::Routing::handleMidiEvent(platform::midi::InputDevice* source, const MidiEvent& event)
{
    const auto& message = event.getMessage();
    if (message.getRawDataSize() > 0 && message.getRawData()[0] == 0xfe)
        return;
    // Held while the consumers run, so a consumer is not called through a route once removeRoute()
    // has returned. A consumer must not add or remove routes from its handler: the lock is
    // re-entrant and would let it change the map during the loop.
    const juce::ScopedLock l(lock);
    auto* input = findRouted(source);
    // Asked after the match because close() does not take the routing's lock and may have removed
    // the device in between.
    if (input == nullptr || !input->isOpen())
        return;
    const bool system = event.isSystemMessage();
    for (const auto& [routed, consumer] : routes)
        if (routed.get() == input && !(system && consumer->ignoresSystemMessages()))
            consumer->handleMidiEvent(source, event);
}

// MidiInputs --------------------------------------------------------------------------------------

MidiInputs& MidiInputs::getInstance()
{
    auto* instance = realtime::SharedInstance<MidiInputs>::get([] { return new MidiInputs(); });
    jassert(instance != nullptr);
    return *instance;
}

void MidiInputs::deleteInstance() { realtime::SharedInstance<MidiInputs>::end(); }

MidiInputs::MidiInputs() : inputsPin(mapping::addOutput<mapping::StringArrayPin>(*this, "midiInputs")) {}

MidiInputs::~MidiInputs()
{
    // The watch and the timer both lead to refreshInputs(), which can trigger an update, so they
    // stop before the pending update is cancelled.
    deviceWatch.reset();
    scanTimer.stopTimer();
    cancelPendingUpdate();
    realtime::SharedInstance<MidiInputs>::forget(this);
}

void MidiInputs::startScanning(bool openAll)
{
    // Stored first, so that the refresh below already follows it.
    openAllDevices = openAll;
    refreshInputs();
    auto& backend = platform::midi::getBackend();
    // Repeated calls keep the present watch or timer. A new watch is asked for only when the
    // backend has changed or neither is running.
    if (watchedBackend != &backend || (deviceWatch == nullptr && !scanTimer.isTimerRunning()))
    {
        deviceWatch.reset();
        watchedBackend = &backend;
        deviceWatch = backend.watchDevices([this] { refreshInputs(); });
    }
    if (deviceWatch != nullptr)
        scanTimer.stopTimer();
    else if (!scanTimer.isTimerRunning())
        scanTimer.startTimer(500);
}

void MidiInputs::addKeptInput(const juce::String& name) { keptNames.add(name); }

void MidiInputs::excludeInput(const juce::String& name)
{
    excludedNames.add(name);
    // Looks for the exact name only: excluding "Keys" while just "Keys (2)" is registered takes
    // effect at the next refresh.
    if (getInput(name) != nullptr)
        refreshInputs();
}

bool MidiInputs::matchesNamePattern(const juce::String& name, const juce::String& pattern)
{
    if (name == pattern)
        return true;
    // For the pattern "Keys", the name "Keys (2)" leaves "(2)" and matches, while "Keys MK2 (2)"
    // leaves "MK2 (2)" and does not.
    return name.startsWith(pattern) && name.fromFirstOccurrenceOf(pattern, false, false).trim().startsWith("(")
           && name.endsWith(")");
}

bool MidiInputs::matchesAny(const juce::String& name, const juce::StringArray& patterns)
{
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const juce::String& pattern) { return matchesNamePattern(name, pattern); });
}

void MidiInputs::registerInput(const juce::String& name)
{
    // The input starts with pairing off and no device open; its events go to the routing shared by
    // all inputs.
    registry.push_back({ name, name.hashCode(), core::Ref<MidiIn>(new MidiIn(name, &routing, false)) });
    inputNames.add(name);
}

void MidiInputs::refreshInputs()
{
    bool changed = false;
    juce::StringArray listed;
    for (const auto& device : platform::midi::getBackend().getAvailableInputs())
        listed.add(device.name);

    for (const auto& kept : keptNames)
        if (getInput(kept) == nullptr)
        {
            registerInput(kept);
            changed = true;
        }
    // Names are the keys: a second device with the same name finds the first one registered and
    // gets no entry of its own.
    if (openAllDevices)
        for (const auto& name : listed)
            if (getInput(name) == nullptr && !matchesAny(name, excludedNames))
            {
                registerInput(name);
                changed = true;
            }

    for (auto entry = registry.begin(); entry != registry.end();)
    {
        // Kept wins over excluded, and both work as patterns: with "Keys" kept, "Keys (2)" also
        // stays registered after it is unplugged.
        if (!matchesAny(entry->name, keptNames)
            && (!listed.contains(entry->name) || matchesAny(entry->name, excludedNames)))
        {
            // A copy, because erase() destroys the entry and its reference while removeRoutes()
            // still needs the input. The device closes when the last reference goes, which may be
            // one held elsewhere.
            const auto input = entry->input;
            inputNames.removeString(entry->name);
            entry = registry.erase(entry);
            routing.removeRoutes(input.get());
            changed = true;
        }
        else
            ++entry;
    }
    // start() comes last in the condition, so it runs only for inputs that are wanted and have no
    // device.
    for (const auto& entry : registry)
        if (entry.input->isWanted() && !entry.input->isOpen() && entry.input->start())
            changed = true;
    // Several changes before the message loop runs lead to one publication, with the names as they
    // stand by then.
    if (changed)
        triggerAsyncUpdate();
}

void MidiInputs::handleAsyncUpdate() { inputsPin->setValue(inputNames); }

core::Ref<MidiIn> MidiInputs::getInput(const juce::String& name) const
{
    if (name.isEmpty())
        return {};
    for (const auto& entry : registry)
        if (entry.name == name)
            return entry.input;
    return {};
}

bool MidiInputs::addCallback(const juce::String& name, MidiInCallback* consumer)
{
    const auto input = getInput(name);
    if (input == nullptr)
        return false;
    // A device that fails to open still keeps its route, and the refresh tries the start again.
    routing.addRoute(input.get(), consumer);
    return true;
}

void MidiInputs::removeCallback(const juce::String& name, MidiInCallback* consumer)
{
    // An unknown name is ignored: when a refresh drops an input, its routes go with it.
    if (const auto input = getInput(name))
        routing.removeRoute(input.get(), consumer);
}

bool MidiInputs::startInput(const juce::String& name, bool hiRes)
{
    const auto input = getInput(name);
    if (input == nullptr)
        return false;
    // Set before the start, so that the first message is already treated in the requested mode.
    // Without a route the events of a started input reach no consumer.
    input->setHiRes(hiRes);
    return input->start();
}

bool MidiInputs::closeInput(const juce::String& name)
{
    const auto input = getInput(name);
    // The routes stay, so a later startInput() brings the events back to the same consumers.
    return input != nullptr && input->close();
}

juce::String MidiInputs::stripDeviceIndex(const juce::String& name)
{
    const int open = name.indexOfChar('(');
    if (open < 0)
        return name;
    const int close = name.indexOfChar(open, ')');
    if (close < 0)
        return name;
    const auto inside = name.substring(open + 1, close);
    // Converting to a number and back accepts only plain decimals: "2" returns as "2", but "02"
    // returns as "2" and "x" as "0", so those names stay unchanged.
    if (inside != juce::String(inside.getIntValue()))
        return name;
    return name.substring(0, open).trimEnd();
}
} // namespace midi
