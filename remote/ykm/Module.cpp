#include "remote/ykm/Module.h"

#include "foundation/realtime/SharedInstance.h"
#include "remote/ykm/ModuleImpl.h"

namespace ykm
{
namespace
{
// Harmless defaults for entry points that are not bound: nothing happens, results are 0 (-1 for
// the device type).
void ykmDefaultPlain() {}
void ykmDefaultFx(const char*, int, int) {}
void ykmDefaultTitle(const char*, int) {}
void ykmDefaultDeckValue(int, float) {}
void ykmDefaultLocator(int, int, float) {}
void ykmDefaultPeaks(const void*, int, int) {}
void ykmDefaultAudio(const int16_t*, int) {}
void ykmDefaultMidi(unsigned char, unsigned char, unsigned char) {}
void ykmDefaultCallbacks(YkmCallbacks*) {}
const char* ykmDefaultText() { return nullptr; }
int ykmDefaultDeviceType() { return -1; }

// The audio stream goes to the library as peaks of a deck of its own; bound on acceptance.
std::atomic<entry::SendPeaks> ykmAudioPeaksEntry { ykmDefaultPeaks };
void ykmSendAudioAsPeaks(const int16_t* samples, int count)
{
    ykmAudioPeaksEntry.load()(samples, count * (int) sizeof(int16_t), entry::audioStreamDeck);
}

const char* const ykmLibraryName = "libYkm.so";
const char* const ykmAcceptanceNames[10] = { "sendMidiSysexFx",          "sendMidiSysexTitle",
                                             "sendMidiSysexBpm",         "sendMidiSysexTotalTime",
                                             "sendMidiSysexPitch",       "sendMidiSysexElapsedTime",
                                             "sendMidiSysexLocatorTime", "sendMidiSysexLocatorLength",
                                             "sendMidiSysexPeaks",       "sendMidiMessage" };
const char* const ykmLoadNames[8] = { "initYkm",         "deleteYkm",     "waitForIPadConnection", "disconnectYkm",
                                      "setYkmCallbacks", "getDeviceName", "getDeviceId",           "getDeviceType" };

// How long a callback of the library waits for the message thread before it gives up.
constexpr int ykmMessageThreadWaitMs = 2000;

juce::String ykmTextOrUnknown(const char* text)
{
    const auto s = text != nullptr ? juce::String::fromUTF8(text) : juce::String();
    return s.isEmpty() ? juce::String("-- Unknown --") : s;
}

template <typename F>
F ykmAs(void* p)
{
    return reinterpret_cast<F>(p);
}
} // namespace

Module::Impl::Impl() : midiThread(std::make_unique<YkmMidiThread>(*this))
{
    // Made here, once the weak-reference master exists: copies may then be taken on any thread.
    self = this;
    resetTable();
    for (auto& row : locatorPositions)
        row.fill(-666.0f);
    for (auto& row : locatorLengths)
        row.fill(0.0f);
}

Module::Impl::~Impl()
{
    cancelPendingUpdate();
    unload();
    midiThread->stop(5000);
    audioThread.reset();
    midiThread.reset();
}

void Module::Impl::resetTable()
{
    table.initYkm = ykmDefaultPlain;
    table.deleteYkm = ykmDefaultPlain;
    table.waitForIPadConnection = ykmDefaultPlain;
    table.disconnectYkm = ykmDefaultPlain;
    table.setYkmCallbacks = ykmDefaultCallbacks;
    table.getDeviceName = ykmDefaultText;
    table.getDeviceId = ykmDefaultText;
    table.getDeviceType = ykmDefaultDeviceType;
    unbindSends();
}

void Module::Impl::unbindSends()
{
    table.sendMidiSysexFx = ykmDefaultFx;
    table.sendMidiSysexTitle = ykmDefaultTitle;
    table.sendMidiSysexBpm = ykmDefaultDeckValue;
    table.sendMidiSysexTotalTime = ykmDefaultDeckValue;
    table.sendMidiSysexPitch = ykmDefaultDeckValue;
    table.sendMidiSysexElapsedTime = ykmDefaultDeckValue;
    table.sendMidiSysexLocatorTime = ykmDefaultLocator;
    table.sendMidiSysexLocatorLength = ykmDefaultLocator;
    table.sendMidiSysexPeaks = ykmDefaultPeaks;
    table.sendAudioBlock = ykmDefaultAudio;
    table.sendMidiMessage = ykmDefaultMidi;
    ykmAudioPeaksEntry = ykmDefaultPeaks;
}

void Module::Impl::bindOnAcceptance()
{
    const auto& r = resolvedOnAcceptance;
    table.sendMidiSysexFx = ykmAs<entry::SendFx>(r[0]);
    table.sendMidiSysexTitle = ykmAs<entry::SendTitle>(r[1]);
    table.sendMidiSysexBpm = ykmAs<entry::SendDeckValue>(r[2]);
    table.sendMidiSysexTotalTime = ykmAs<entry::SendDeckValue>(r[3]);
    table.sendMidiSysexPitch = ykmAs<entry::SendDeckValue>(r[4]);
    table.sendMidiSysexElapsedTime = ykmAs<entry::SendDeckValue>(r[5]);
    table.sendMidiSysexLocatorTime = ykmAs<entry::SendLocator>(r[6]);
    table.sendMidiSysexLocatorLength = ykmAs<entry::SendLocator>(r[7]);
    table.sendMidiSysexPeaks = ykmAs<entry::SendPeaks>(r[8]);
    table.sendMidiMessage = ykmAs<entry::SendMidiMessage>(r[9]);
    ykmAudioPeaksEntry = ykmAs<entry::SendPeaks>(r[8]);
    table.sendAudioBlock = ykmSendAudioAsPeaks;
}

bool Module::Impl::load(juce::String& error)
{
    // Only the file beside the executable: never the library search path or the working folder,
    // where anyone who can write there could place a library of their own.
    const auto file = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile(ykmLibraryName);
    if (!file.existsAsFile() || !library.open(file.getFullPathName()))
    {
        error = juce::String("Can't find ") + ykmLibraryName + ".";
        return false;
    }
    std::array<void*, 8> atLoad {};
    bool complete = true;
    for (size_t i = 0; i < atLoad.size(); ++i)
        complete = (atLoad[i] = library.getFunction(ykmLoadNames[i])) != nullptr && complete;
    for (size_t i = 0; i < resolvedOnAcceptance.size(); ++i)
        complete = (resolvedOnAcceptance[i] = library.getFunction(ykmAcceptanceNames[i])) != nullptr && complete;
    if (!complete)
    {
        library.close();
        resolvedOnAcceptance.fill(nullptr);
        error = juce::String("Invalid ") + ykmLibraryName + ".";
        return false;
    }
    table.initYkm = ykmAs<entry::Plain>(atLoad[0]);
    table.deleteYkm = ykmAs<entry::Plain>(atLoad[1]);
    table.waitForIPadConnection = ykmAs<entry::Plain>(atLoad[2]);
    table.disconnectYkm = ykmAs<entry::Plain>(atLoad[3]);
    table.setYkmCallbacks = ykmAs<entry::SetCallbacks>(atLoad[4]);
    table.getDeviceName = ykmAs<entry::GetText>(atLoad[5]);
    table.getDeviceId = ykmAs<entry::GetText>(atLoad[6]);
    table.getDeviceType = ykmAs<entry::GetInt>(atLoad[7]);
    {
        const InLibrary inside(*this);
        table.initYkm.load()();
        table.setYkmCallbacks.load()(this);
    }
    loaded = true;
    return true;
}

void Module::Impl::unload()
{
    closing = true;
    {
        const InLibrary inside(*this);
        table.disconnectYkm.load()();
        table.setYkmCallbacks.load()(nullptr);
        table.deleteYkm.load()();
    }
    resetTable();
    while (callsInFlight.load() > 0)
        std::this_thread::yield();
    library.close();
    loaded = false;
    closing = false;
}

bool Module::Impl::setEnabled(bool enable, juce::String& error)
{
    error.clear();
    cancelPendingUpdate();
    disconnectRequested = false;
    if (enable)
    {
        if (loaded)
            return true;
        if (!load(error))
            return false;
        const InLibrary inside(*this);
        table.waitForIPadConnection.load()();
        return loaded;
    }
    if (!loaded)
        return false;
    // Set before the call: the library may report the disconnection from inside it.
    disconnectRequested = true;
    const InLibrary inside(*this);
    table.disconnectYkm.load()();
    return false;
}

void Module::Impl::addListener(ModuleListener* listener)
{
    const juce::ScopedLock l(lock);
    listeners.insert(listener);
}

void Module::Impl::removeListener(ModuleListener* listener)
{
    const juce::ScopedLock l(lock);
    listeners.erase(listener);
}

void Module::Impl::queue(YkmRequest request) { midiThread->enqueue(std::move(request)); }

bool Module::Impl::messageLoopQuits()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->hasStopMessageBeenSent();
}

std::optional<bool> Module::Impl::runOnMessageThread(std::function<bool()> work, int timeoutMs)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return work();
    if (messageThreadInLibrary.load())
        return std::nullopt;
    // 0 waiting, 1 running, 2 done, 3 given up: the work runs whole or not at all.
    struct Call
    {
        std::atomic<int> state { 0 };
        juce::WaitableEvent done;
        bool result = false;
    };
    auto call = std::make_shared<Call>();
    juce::MessageManager::callAsync([call, work] {
        int waiting = 0;
        if (!call->state.compare_exchange_strong(waiting, 1))
            return;
        call->result = work();
        call->state = 2;
        call->done.signal();
    });
    if (call->done.wait(timeoutMs))
        return call->result;
    int waiting = 0;
    if (call->state.compare_exchange_strong(waiting, 3))
        return std::nullopt;
    call->done.wait(-1); // under way on the message thread: it ends soon
    return call->result;
}

void Module::Impl::tellListeners(void (ModuleListener::*call)())
{
    std::vector<ModuleListener*> copy;
    {
        const juce::ScopedLock l(lock);
        copy.assign(listeners.begin(), listeners.end());
    }
    for (auto* listener : copy)
        (listener->*call)();
}

bool Module::Impl::acceptOnMessageThread()
{
    if (!loaded)
        return false;
    const auto name = ykmTextOrUnknown(table.getDeviceName.load()());
    const auto id = ykmTextOrUnknown(table.getDeviceId.load()());
    table.getDeviceType.load()();
    deviceValue = 220;

    std::vector<ModuleListener*> copy;
    {
        const juce::ScopedLock l(lock);
        copy.assign(listeners.begin(), listeners.end());
    }
    for (auto* listener : copy)
    {
        if (!listener->acceptDevice(name, id))
            continue;
        bindOnAcceptance();
        if (!midiThread->isThreadRunning())
            midiThread->startThread(juce::Thread::Priority::high);
        connected = true;
        if (!messageLoopQuits())
            tellListeners(&ModuleListener::deviceConnected);
        return true;
    }
    midiThread->stop(5000);
    unbindSends();
    return false;
}

bool Module::Impl::onDeviceConnected()
{
    if (messageLoopQuits())
        return false;
    juce::WeakReference<Impl> weak = self;
    const auto result = runOnMessageThread(
        [weak] {
            auto* impl = weak.get();
            return impl != nullptr && impl->acceptOnMessageThread();
        },
        ykmMessageThreadWaitMs);
    // No answer in time (or the message thread is inside the library): the device is refused.
    return result.value_or(false);
}

void Module::Impl::onDeviceDisconnected()
{
    connected = false;
    if (!messageLoopQuits())
    {
        juce::WeakReference<Impl> weak = self;
        auto tell = [weak] {
            if (auto* impl = weak.get())
                impl->tellListeners(&ModuleListener::deviceDisconnected);
            return true;
        };
        if (closing || messageThreadInLibrary || !runOnMessageThread(tell, ykmMessageThreadWaitMs).has_value())
            juce::MessageManager::callAsync([tell] { tell(); });
    }
    if (!closing)
    {
        if (disconnectRequested)
            triggerAsyncUpdate();
        else if (loaded)
            table.waitForIPadConnection.load()();
    }
    disconnectRequested = false;
}

void Module::Impl::onMidiReceived(const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return;
    // A short message whose length does not fit its status byte is dropped, not made into one.
    const auto first = *static_cast<const uint8_t*>(data);
    if (size <= 3 && first < 0xf0 && juce::MidiMessage::getMessageLengthFromFirstByte(first) != size)
        return;
    const juce::ScopedLock l(lock);
    const juce::MidiMessage message(data, size, juce::Time::getMillisecondCounterHiRes() / 1000.0);
    for (auto* listener : listeners)
        listener->midiMessageReceived(juce::MidiMessage(message));
}

void Module::Impl::onDisconnectRequest() { table.disconnectYkm.load()(); }

// Module ------------------------------------------------------------------------------------------

Module& Module::getInstance()
{
    auto* instance = realtime::SharedInstance<Module>::get([] { return new Module(); });
    jassert(instance != nullptr); // null only for a creation from inside the constructor
    return *instance;
}

void Module::deleteInstance() { realtime::SharedInstance<Module>::end(); }

Module::Module() : impl(std::make_unique<Impl>()) {}
Module::~Module() { realtime::SharedInstance<Module>::forget(this); }

bool Module::setEnabled(bool enable, juce::String& error) { return impl->setEnabled(enable, error); }
bool Module::isLoaded() const { return impl->loaded; }
bool Module::isConnected() const { return impl->connected; }
void Module::waitForConnection() { impl->table.waitForIPadConnection.load()(); }
void Module::disconnect() { impl->table.disconnectYkm.load()(); }
void Module::addListener(ModuleListener* listener) { impl->addListener(listener); }
void Module::removeListener(ModuleListener* listener) { impl->removeListener(listener); }
int Module::getDeviceValue() const { return impl->deviceValue; }

namespace
{
Module::Impl::YkmRequest ykmMidiRequest(uint8_t a, uint8_t b, uint8_t c)
{
    Module::Impl::YkmRequest r;
    r.kind = 7;
    r.data = { a, b, c };
    r.index = -1;
    return r;
}

Module::Impl::YkmRequest ykmTextRequest(int kind, const juce::String& text, int index, int secondIndex = 0)
{
    Module::Impl::YkmRequest r;
    r.kind = kind;
    r.text = text;
    r.index = index;
    r.secondIndex = secondIndex;
    return r;
}

Module::Impl::YkmRequest ykmValueRequest(int kind, float value, int index)
{
    Module::Impl::YkmRequest r;
    r.kind = kind;
    r.value = value;
    r.index = index;
    return r;
}

Module::Impl::YkmRequest ykmLocatorRequest(int locator, int deck, float seconds, bool isLength)
{
    Module::Impl::YkmRequest r;
    r.kind = 5;
    r.value = seconds;
    r.index = deck;
    r.secondIndex = locator;
    r.isLength = isLength;
    return r;
}

Module::Impl::YkmRequest ykmPeaksRequest(const std::vector<uint8_t>& bytes, int size, int deck)
{
    Module::Impl::YkmRequest r;
    r.kind = 8;
    r.data.assign(bytes.begin(), bytes.begin() + size);
    r.index = deck;
    return r;
}

bool ykmIsDeck(int deck) { return deck == 0 || deck == 1; }
} // namespace

void Module::sendMidiBuffer(const juce::MidiBuffer& buffer)
{
    for (const auto event : buffer)
        if (event.numBytes == 3)
            impl->queue(ykmMidiRequest(event.data[0], event.data[1], event.data[2]));
}

void Module::setIndicator(bool on)
{
    {
        const juce::ScopedLock l(impl->cacheLock);
        impl->indicator = on;
    }
    impl->queue(ykmMidiRequest(0x92, 0x12, on ? 127 : 0));
}

void Module::setTitle(const juce::String& first, const juce::String& second, const juce::String& third, int slot)
{
    if (slot < 0 || slot > 2)
        return;
    const auto title = first.isEmpty() && second.isEmpty() && third.isEmpty() ? juce::String()
                                                                              : first + " \n " + second + " : " + third;
    {
        const juce::ScopedLock l(impl->cacheLock);
        impl->titles[(size_t) slot] = title;
    }
    impl->queue(ykmTextRequest(0, title, slot));
}

namespace
{
void ykmSetDeckValue(Module::Impl& impl, std::array<float, 2>& cache, int kind, int deck, float value)
{
    if (!ykmIsDeck(deck))
        return;
    {
        const juce::ScopedLock l(impl.cacheLock);
        cache[(size_t) deck] = value;
    }
    impl.queue(ykmValueRequest(kind, value, deck));
}
} // namespace

void Module::setBpm(int deck, float bpm) { ykmSetDeckValue(*impl, impl->tempo, 1, deck, bpm); }
void Module::setTotalTime(int deck, float ms) { ykmSetDeckValue(*impl, impl->totalTime, 2, deck, ms / 1000.0f); }
void Module::setPitch(int deck, float pitch) { ykmSetDeckValue(*impl, impl->pitch, 3, deck, pitch); }
void Module::setElapsedTime(int deck, float ms) { ykmSetDeckValue(*impl, impl->elapsedTime, 4, deck, ms / 1000.0f); }

void Module::setLocatorTime(int locator, int deck, bool isSet, float ms)
{
    if (locator < 0 || locator > 8 || !ykmIsDeck(deck))
        return;
    const float seconds = isSet ? ms / 1000.0f : -666.0f;
    {
        const juce::ScopedLock l(impl->cacheLock);
        impl->locatorPositions[(size_t) deck][(size_t) locator] = seconds;
    }
    impl->queue(ykmLocatorRequest(locator, deck, seconds, false));
}

void Module::setLocatorLength(int locator, int deck, float ms)
{
    if (locator < 1 || locator > 8 || !ykmIsDeck(deck))
        return;
    const float seconds = ms / 1000.0f;
    {
        const juce::ScopedLock l(impl->cacheLock);
        impl->locatorLengths[(size_t) deck][(size_t) locator] = seconds;
    }
    impl->queue(ykmLocatorRequest(locator, deck, seconds, true));
}

void Module::setPeaks(const void* data, int size, int deck)
{
    if (!ykmIsDeck(deck) || size < 0)
        return;
    Impl::YkmRequest request;
    {
        const juce::ScopedLock l(impl->cacheLock);
        auto& block = impl->peaks[(size_t) deck];
        if (data != nullptr && size > 0)
        {
            const auto* bytes = static_cast<const uint8_t*>(data);
            block.assign(bytes, bytes + size);
        }
        else
        {
            block.clear();
            block.shrink_to_fit();
            size = 0;
        }
        impl->peaksSize[(size_t) deck] = size;
        request = ykmPeaksRequest(block, size, deck);
    }
    impl->queue(std::move(request));
}

void Module::setFxList(const std::vector<ListEntry>& list, int deck)
{
    if (!ykmIsDeck(deck))
        return;
    std::vector<Impl::YkmRequest> requests;
    {
        const juce::ScopedLock l(impl->cacheLock);
        auto& numbers = impl->fxNumbers[(size_t) deck];
        auto& enabled = impl->fxEnabled[(size_t) deck];
        numbers.clear();
        enabled.clear();
        numbers[""] = (int) list.size();
        enabled[""] = false;
        requests.push_back(ykmTextRequest(9, "", deck, (int) list.size()));
        int next = 0;
        for (const auto& entry : list)
        {
            const int number = entry.enabled ? ++next : 0;
            numbers[entry.name] = number;
            enabled[entry.name] = entry.enabled;
            requests.push_back(ykmTextRequest(9, entry.name, deck, number));
        }
    }
    for (auto& r : requests)
        impl->queue(std::move(r));
}

void Module::resendAll()
{
    std::vector<Impl::YkmRequest> requests;
    {
        const juce::ScopedLock l(impl->cacheLock);
        requests.push_back(ykmMidiRequest(0x92, 0x12, impl->indicator ? 127 : 0));
        for (int deck = 0; deck < 2; ++deck)
        {
            const auto& numbers = impl->fxNumbers[(size_t) deck];
            if (auto all = numbers.find(""); all != numbers.end())
            {
                requests.push_back(ykmTextRequest(9, "", deck, all->second));
                for (const auto& [name, number] : numbers)
                    if (name.isNotEmpty())
                        requests.push_back(ykmTextRequest(9, name, deck, number));
            }
        }
        for (int slot = 0; slot < 3; ++slot)
            requests.push_back(ykmTextRequest(0, impl->titles[(size_t) slot], slot));
        const std::pair<int, const std::array<float, 2>*> values[] = {
            { 1, &impl->tempo }, { 2, &impl->totalTime }, { 3, &impl->pitch }, { 4, &impl->elapsedTime }
        };
        for (const auto& [kind, cache] : values)
            for (int deck = 0; deck < 2; ++deck)
                requests.push_back(ykmValueRequest(kind, (*cache)[(size_t) deck], deck));
        for (int deck = 0; deck < 2; ++deck)
            for (int locator = 0; locator <= 8; ++locator)
            {
                requests.push_back(
                    ykmLocatorRequest(locator, deck, impl->locatorPositions[(size_t) deck][(size_t) locator], false));
                if (locator >= 1)
                    requests.push_back(
                        ykmLocatorRequest(locator, deck, impl->locatorLengths[(size_t) deck][(size_t) locator], true));
            }
        for (int deck = 0; deck < 2; ++deck)
            if (impl->peaksSize[(size_t) deck] >= 0)
                requests.push_back(ykmPeaksRequest(impl->peaks[(size_t) deck], impl->peaksSize[(size_t) deck], deck));
    }
    for (auto& r : requests)
        impl->queue(std::move(r));
}

rec::BufferingAudioSinkThread& Module::getAudioThread()
{
    if (impl->audioThread == nullptr)
        impl->audioThread = std::make_unique<Impl::YkmAudioThread>(*impl);
    return *impl->audioThread;
}

void Module::setAudioGain(float gain) { static_cast<Impl::YkmAudioThread&>(getAudioThread()).setGain(gain); }
} // namespace ykm
