#include "control/ControlCenter.h"

#include "control/CommandEchoFilter.h"
#include "control/ControlCenterCommandGate.h"
#include "control/ControlCenterListeners.h"
#include "control/ControlCenterQueries.h"
#include "control/ControlCenterStateDelivery.h"
#include "control/ControlCenterTakeOver.h"
#include "control/OldControlRegistry.h"

#include "foundation/realtime/AudioToMessageRelay.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// The control centre keeps the registry, the registration and the dispatch here; its three other
// parts live in files of their own: state delivery (ControlCenterStateDelivery), take-over
// (ControlCenterTakeOver) and the command gate (ControlCenterCommandGate). What any thread hands
// to the message thread (take-over notices, application commands, the end of a registration)
// raises a flag of the shared message relay, whose message-thread timer delivers it. Every lock
// is a std::mutex: the waits that return once a call or a read has ended need its condition
// variable, no path takes a lock it already holds, and no audio-thread code calls the centre.

namespace control
{
namespace
{
std::atomic<ControlCenter*> programControlCenter { nullptr };

// One slot per thread that walks: the ticket of its outermost running walk (0 when it runs none).
struct WalkSlot
{
    std::atomic<bool> taken { false };
    std::atomic<uint64_t> ticket { 0 };
    int depth = 0; // touched only by the owning thread
};

/** Returns the thread's slot to the table when the thread ends. */
struct ThreadWalkSlot
{
    WalkSlot* slot = nullptr;
    ~ThreadWalkSlot()
    {
        if (slot != nullptr)
            slot->taken.store(false);
    }
};

std::atomic<uint64_t> nextWalkTicket { 1 };
WalkSlot walkSlots[256];
thread_local ThreadWalkSlot threadWalkSlot;

/** Keeps controllables alive for the walks that may be inside them: every chain walk and value
    question holds a ticket while it runs, and a withdrawal waits until every walk
    that started before it has ended. Walks never wait; several withdrawals may wait at once.

    Each thread owns one slot of a process-wide table. A walk reads the global ticket into its
    slot and reads the global ticket again until the two agree, so that a withdrawal either sees
    the walk's slot or the walk sees the withdrawal's new ticket (and with it the unlinking done
    before it). */
class WalkGuard
{
public:
    class Scope
    {
    public:
        Scope() noexcept { WalkGuard::enter(); }
        ~Scope() { WalkGuard::exit(); }

        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    /** Waits until every walk of another thread that started before this call has ended. The
        calling thread's own running walks are not waited for. */
    static void waitForEarlierWalks()
    {
        const uint64_t ticket = nextWalkTicket.fetch_add(1) + 1;
        const WalkSlot* own = threadWalkSlot.slot;
        for (auto& slot : walkSlots)
        {
            if (&slot == own)
                continue;
            for (int spins = 0;; ++spins)
            {
                const uint64_t running = slot.ticket.load();
                if (running == 0 || running >= ticket)
                    break;
                if (spins < 64)
                    std::this_thread::yield();
                else
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
    }

private:
    static WalkSlot& claimSlot()
    {
        for (;;)
        {
            for (auto& slot : walkSlots)
            {
                bool expected = false;
                if (slot.taken.compare_exchange_strong(expected, true))
                {
                    slot.depth = 0;
                    threadWalkSlot.slot = &slot;
                    return slot;
                }
            }
            std::this_thread::yield(); // more threads walking at once than slots: wait for one to end
        }
    }

    static void enter() noexcept
    {
        WalkSlot& slot = threadWalkSlot.slot != nullptr ? *threadWalkSlot.slot : claimSlot();
        if (slot.depth++ > 0)
            return; // nested: the outermost walk's ticket covers it
        uint64_t ticket = nextWalkTicket.load();
        slot.ticket.store(ticket);
        for (uint64_t again = nextWalkTicket.load(); again != ticket; again = nextWalkTicket.load())
        {
            ticket = again;
            slot.ticket.store(ticket);
        }
    }

    static void exit() noexcept
    {
        WalkSlot& slot = *threadWalkSlot.slot;
        if (--slot.depth == 0)
            slot.ticket.store(0);
    }
};

using Walk = WalkGuard::Scope;

bool isDeviceSpecial(uint8_t device)
{
    return device == 0 || device == Channel<Dev>::Current || device == Channel<Dev>::All;
}

/** A Control address with the default, current or all device asks for device 1. */
ControlAddress withFirstDevice(const ControlAddress& address)
{
    auto copy = address;
    if (copy.getSpace() == ControlAddress::controlSpace && isDeviceSpecial(copy.getDevice()))
        copy.setDevice(Channel<Dev>::First);
    return copy;
}
} // namespace

//======================================================================================================

class ControlCenter::Impl
{
public:
    explicit Impl(ControlCenter& hub)
        : owner(hub), registrationThread(*this), takeOver(hub),
          gate([&hub](juce::CommandID id) { return hub.invokeApplicationCommand(id); }),
          delivery(hub, [&hub](int32_t origin) { hub.broadcastNow(origin); })
    {
    }

    ~Impl()
    {
        registrationThread.stopThread(-1);
        delivery.stop(); // undelivered states go with the queue
    }

    //--------------------------------------------------------------------------------------------------

    class RegistrationThread final : public juce::Thread
    {
    public:
        explicit RegistrationThread(Impl& i) : juce::Thread(registrationThreadName), impl(i) {}
        void run() override { impl.runRegistration(); }

    private:
        Impl& impl;
    };

    //--------------------------------------------------------------------------------------------------
    // Registration

    enum class Registration
    {
        queued,
        registered,
    };

    void registerControllable(Controllable& controllable)
    {
        bool start = false;
        {
            const std::lock_guard<std::mutex> guard(queueLock);
            if (!known.try_emplace(&controllable, Registration::queued).second)
                return; // registered or queued already: its controls appear once
            queue.push_back(&controllable);
            if (!registrationActive.load())
            {
                registrationActive.store(true);
                start = true;
                if (!startUpEnded.load())
                    delivery.beginHolding();
            }
        }
        if (start)
        {
            // A run that has just finished its work may still be in its last steps.
            registrationThread.waitForThreadToExit(-1);
            registrationThread.startThread();
        }
        registrationThread.notify();
    }

    /** Takes the controllable out of the queue and the known set, once the registration thread is
        not reading it; true when it was registered. */
    bool forget(Controllable& controllable)
    {
        std::unique_lock<std::mutex> lock(queueLock);
        centre::erase(queue, &controllable);
        if (juce::Thread::getCurrentThread() != &registrationThread)
            registrationIdle.wait(lock, [&] { return registering != &controllable; });
        const auto found = known.find(&controllable);
        if (found == known.end())
            return false;
        const bool wasRegistered = found->second == Registration::registered;
        known.erase(found);
        return wasRegistered;
    }

    void runRegistration()
    {
        std::vector<Controllable*> work;
        for (;;)
        {
            {
                const std::lock_guard<std::mutex> guard(queueLock);
                std::swap(work, queue);
            }
            // The queue may grow meanwhile; what arrives is taken on the next pass.
            for (auto* controllable : work)
                registerNow(*controllable);
            work.clear();

            bool finishing = false;
            {
                const std::lock_guard<std::mutex> guard(queueLock);
                if (!queue.empty())
                    continue;
                finishing = registrationThread.threadShouldExit() || startUpEnded.load();
            }
            if (!finishing)
            {
                registrationThread.wait(-1);
                continue;
            }

            delivery.releaseHeld();
            const std::lock_guard<std::mutex> guard(queueLock);
            if (queue.empty())
            {
                registrationActive.store(false);
                break;
            }
        }
        registrationEnded.request();
    }

    /** Reads the controllable's descriptions into the registry. It is marked as being read, so
        that a withdrawal waits for this one controllable only. */
    void registerNow(Controllable& controllable)
    {
        {
            const std::lock_guard<std::mutex> guard(queueLock);
            const auto found = known.find(&controllable);
            if (found == known.end() || found->second != Registration::queued)
                return; // withdrawn meanwhile
            found->second = Registration::registered;
            registering = &controllable;
        }

        // The whole table goes in as one batch: the registry merges its indexes once per
        // controllable instead of once per control (a session registers some 25,000).
        const int count = juce::jmax(0, controllable.getNumControls());
        std::vector<OldControlRegistry::Entry> batch((size_t) count);
        for (int i = 0; i < count; ++i)
            controllable.getControlDescription(i, batch[(size_t) i].description);
        std::vector<ControlDescription> commands;
        for (const auto& entry : batch)
            if (entry.description.address.getSpace() == ControlAddress::applicationSpace)
                commands.push_back(entry.description);
        {
            const std::lock_guard<std::mutex> guard(registryLock);
            registry.add(std::move(batch));
        }
        for (const auto& d : commands)
        {
            juce::ApplicationCommandInfo info(static_cast<juce::CommandID>(d.address.getApplicationCommand().get()));
            int flags = 0;
            d.getCommandFlags(flags);
            info.setInfo(d.name, d.label, d.owner, flags);
            commandManager.registerCommand(info);
        }

        {
            const std::lock_guard<std::mutex> guard(queueLock);
            registering = nullptr;
        }
        registrationIdle.notify_all();
    }

    void removeDescriptions(const std::vector<Controllable*>& controllables)
    {
        std::vector<ControlDescription> descriptions;
        for (auto* controllable : controllables)
        {
            const int count = controllable->getNumControls();
            for (int i = 0; i < count; ++i)
            {
                ControlDescription description;
                if (controllable->getControlDescription(i, description))
                    descriptions.push_back(description);
            }
        }
        if (descriptions.empty())
            return;
        const std::lock_guard<std::mutex> guard(registryLock);
        registry.remove(descriptions);
    }

    //--------------------------------------------------------------------------------------------------

    /** The registry's entry for a control's address, or null; under registryLock. The last few
        addresses found are kept while the registry does not change: the same few controls (a
        running clock's progress, the beat) are posted, and each post looked up, on every display
        frame, and a search of some 25,000 records misses the cache at every step. */
    const OldControlRegistry::Entry* findEntryLocked(const ControlAddress& address)
    {
        if (const auto changes = registry.getNumChanges(); changes != foundAtChanges)
        {
            foundCount = 0;
            foundAtChanges = changes;
        }
        for (size_t i = 0; i < foundCount; ++i)
            if (found[i].address == address)
                return &registry.getEntry(found[i].entry);
        const auto* entry = registry.findByAddress(address);
        if (entry != nullptr)
        {
            found[foundNext] = { address, static_cast<size_t>(entry - &registry.getEntry(0)) };
            foundNext = (foundNext + 1) % found.size();
            foundCount = std::min(foundCount + 1, found.size());
        }
        return entry;
    }

    ControlCenter& owner;
    std::atomic<Controllable*> mainControllable { nullptr };
    Modifiers modifiers;
    Registers registers;
    std::atomic<uint64_t> definitions { 0 }; // modifiers and registers defined
    // The content versions of each centre start apart from every other centre's of the process (one
    // made where another was deleted included).
    const uint64_t versionBase = [] {
        static std::atomic<uint64_t> centres { 0 };
        return ++centres << 40;
    }();
    AliasTranslator* aliasRegistry = nullptr;

    struct FoundAddress
    {
        ControlAddress address;
        size_t entry = 0;
    };
    std::array<FoundAddress, 8> found {}; // findEntryLocked's, valid at foundAtChanges
    size_t foundCount = 0, foundNext = 0;
    uint64_t foundAtChanges = 0;

    // The central registry: every addition, removal and read under the registry lock.
    std::mutex registryLock;
    OldControlRegistry registry;
    juce::ApplicationCommandManager commandManager;
    centre::QueryState queries; // message thread

    // The registration queue and who is known, under the queue lock.
    std::mutex queueLock;
    std::vector<Controllable*> queue;
    std::map<Controllable*, Registration> known;
    Controllable* registering = nullptr; // the one the registration thread is reading
    std::condition_variable registrationIdle;
    std::atomic<bool> registrationActive { false };
    std::atomic<bool> startUpEnded { false };
    std::vector<RegisterControllableListener*> registrationListeners;        // message thread
    std::vector<RegisterControllableListener*> lastingRegistrationListeners; // message thread
    RegistrationThread registrationThread;

    // Raised by the registration thread as it ends; the relay's message-thread timer then calls the
    // listeners waiting for it.
    realtime::AudioToMessageRelay::Client registrationEnded { [this] { owner.deliverRegistrationEnd(); } };

    centre::TakeOver takeOver;
    centre::CommandGate gate;
    centre::StateDelivery delivery; // last: its thread starts once everything above exists
};

//======================================================================================================

ControlCenter::ControlCenter() : impl(std::make_unique<Impl>(*this))
{
    impl->modifiers.addListener(this);
    impl->registers.addListener(this);
}

ControlCenter::~ControlCenter()
{
    impl->modifiers.removeListener(this);
    impl->registers.removeListener(this);

    impl->startUpEnded.store(true);
    impl->registrationThread.signalThreadShouldExit();
    impl->registrationThread.notify();
    impl->registrationThread.stopThread(-1);

    impl.reset();
    CommandEchoFilter::deleteInstance();
    ControlCenter* self = this;
    programControlCenter.compare_exchange_strong(self, nullptr);
}

ControlCenter* ControlCenter::getProgramControlCenter() noexcept { return programControlCenter.load(); }
void ControlCenter::setProgramControlCenter(ControlCenter* centre) noexcept { programControlCenter.store(centre); }

//======================================================================================================
// Registration

void ControlCenter::registerControllable(Controllable& controllable) { impl->registerControllable(controllable); }

void ControlCenter::unregisterControllable(Controllable& controllable) { unregisterControllables({ &controllable }); }

void ControlCenter::unregisterControllables(const std::vector<Controllable*>& controllables)
{
    std::vector<Controllable*> registered;
    for (auto* controllable : controllables)
    {
        if (controllable == nullptr)
            continue;
        if (impl->forget(*controllable))
            registered.push_back(controllable);
        Controllable* expected = controllable;
        if (impl->mainControllable.compare_exchange_strong(expected, nullptr)
            && juce::MessageManager::existsAndIsCurrentThread())
            impl->commandManager.setFirstCommandTarget(nullptr);
    }
    WalkGuard::waitForEarlierWalks();
    impl->removeDescriptions(registered);
}

void ControlCenter::setMainControllable(Controllable* controllable)
{
    if (controllable != nullptr)
        registerControllable(*controllable);
    setFirstCommandTarget(controllable);
}

void ControlCenter::setFirstCommandTarget(Controllable* controllable)
{
    impl->mainControllable.store(controllable);
    impl->commandManager.setFirstCommandTarget(controllable);
    updateDeviceNames();
}

Controllable* ControlCenter::getMainControllable() const noexcept { return impl->mainControllable.load(); }

juce::ApplicationCommandTarget* ControlCenter::getFirstCommandTarget()
{
    if (auto* main = getMainControllable())
        return main;
    return impl->commandManager.findDefaultComponentTarget();
}

void ControlCenter::callWhenRegistered(RegisterControllableListener& listener)
{
    if (!isRegistering())
    {
        listener.controllablesRegistered();
        return;
    }
    centre::appendOnce(impl->registrationListeners, &listener);
}

void ControlCenter::removeRegistrationListener(RegisterControllableListener& listener)
{
    centre::erase(impl->registrationListeners, &listener);
    centre::erase(impl->lastingRegistrationListeners, &listener);
}

void ControlCenter::addLastingRegistrationListener(RegisterControllableListener& listener)
{
    centre::appendOnce(impl->lastingRegistrationListeners, &listener);
}

bool ControlCenter::isRegistering() const noexcept { return impl->registrationActive.load(); }

void ControlCenter::deliverRegistrationEnd()
{
    if ((impl->registrationListeners.empty() && impl->lastingRegistrationListeners.empty()) || isRegistering())
        return; // a new registration requests again when it ends
    impl->registrationThread.waitForThreadToExit(1000);
    const auto listeners = std::move(impl->registrationListeners);
    impl->registrationListeners.clear();
    for (auto* listener : listeners)
        listener->controllablesRegistered();
    // A copy: a lasting listener may remove itself (or another) while it is told.
    const auto lasting = impl->lastingRegistrationListeners;
    for (auto* listener : lasting)
        if (std::find(impl->lastingRegistrationListeners.begin(), impl->lastingRegistrationListeners.end(), listener)
            != impl->lastingRegistrationListeners.end())
            listener->controllablesRegistered();
}

void ControlCenter::finishStartUpRegistration()
{
    impl->startUpEnded.store(true);
    impl->registrationThread.signalThreadShouldExit();
    impl->registrationThread.notify();
}

//======================================================================================================
// The controllable operations

int ControlCenter::getNumControls()
{
    const int fixed = impl->modifiers.getNumControls() + impl->registers.getNumControls();
    const std::lock_guard<std::mutex> guard(impl->registryLock);
    return fixed + static_cast<int>(impl->registry.size());
}

bool ControlCenter::getControlDescription(int index, ControlDescription& description)
{
    if (impl->modifiers.getControlDescription(index, description))
        return true;
    const int m = impl->modifiers.getNumControls();
    if (impl->registers.getControlDescription(index - m, description))
        return true;
    const int r = impl->registers.getNumControls();
    const int i = index - m - r;
    const std::lock_guard<std::mutex> guard(impl->registryLock);
    if (i < 0 || static_cast<size_t>(i) >= impl->registry.size())
        return false;
    description = impl->registry.getEntry(static_cast<size_t>(i)).description;
    return true;
}

bool ControlCenter::findControlDescription(const ControlAddress& address, ControlDescription& description)
{
    if (impl->modifiers.findControlDescription(address, description)
        || impl->registers.findControlDescription(address, description))
        return true;
    const auto lookedUp = withFirstDevice(address);
    const std::lock_guard<std::mutex> guard(impl->registryLock);
    const auto* entry = impl->findEntryLocked(lookedUp);
    if (entry == nullptr)
        return false;
    description = entry->description;
    description.address = address;
    return true;
}

bool ControlCenter::isTrustedOrigin(CommandOrigin origin) noexcept
{
    return origin == CommandOrigin::userInterface || origin == CommandOrigin::script;
}

bool ControlCenter::performCommand(const ControlCommand& command, const Modifiers& modifiers)
{
    if (!impl->gate.admit(command))
        return false;

    switch (command.address.getSpace())
    {
        case ControlAddress::applicationSpace:
        {
            const auto id = static_cast<juce::CommandID>(command.address.getApplicationCommand().get());
            if (juce::MessageManager::existsAndIsCurrentThread())
                return invokeApplicationCommand(id);
            // Application commands touch windows and documents: never on a network or MIDI thread.
            impl->gate.invokeOnMessageThread(id);
            return true;
        }
        case ControlAddress::modifierSpace: return impl->modifiers.performCommand(command, modifiers);
        case ControlAddress::registerSpace: return impl->registers.performCommand(command, modifiers);
        case ControlAddress::controlSpace:
        {
            const Walk walk;
            auto* main = impl->mainControllable.load();
            return main != nullptr && main->performCommand(command, modifiers);
        }
        default: return false;
    }
}

bool ControlCenter::invokeApplicationCommand(juce::CommandID commandID)
{
    const Walk walk;
    juce::ApplicationCommandTarget* target = impl->mainControllable.load();
    if (target == nullptr)
        target = impl->commandManager.findDefaultComponentTarget();
    return target != nullptr && target->invokeDirectly(commandID, false);
}

bool ControlCenter::performOwnCommand(const ControlCommand& command, const Modifiers& modifiers)
{
    return impl->modifiers.performOwnCommand(command, modifiers);
}

bool ControlCenter::getControlValue(const ControlAddress& address, ControlValue& value)
{
    if (impl->modifiers.getControlValue(address, value) || impl->registers.getControlValue(address, value))
        return true;
    const Walk walk;
    Controllable* c = impl->mainControllable.load();
    // A chain that loops back to the control centre stops there (asking it would walk again).
    for (int step = 0; c != nullptr && c != this && step < maxChainLength; ++step)
    {
        if (c->getControlValue(address, value))
            return c->getEnabled();
        c = c->getNextControllable();
    }
    return false;
}

bool ControlCenter::isEnabled(const ControlAddress& address)
{
    ControlValue value;
    if (impl->modifiers.getControlValue(address, value) || impl->registers.getControlValue(address, value))
        return true;
    const Walk walk;
    Controllable* c = impl->mainControllable.load();
    for (int step = 0; c != nullptr && c != this && step < maxChainLength; ++step)
    {
        if (c->getControlValue(address, value))
            return c->isEnabled(address);
        c = c->getNextControllable();
    }
    return false;
}

std::optional<uint64_t> ControlCenter::getContentVersion()
{
    const uint64_t defined = impl->definitions.load();
    const std::lock_guard<std::mutex> guard(impl->registryLock);
    return impl->versionBase + impl->registry.getNumChanges() + defined;
}

juce::String ControlCenter::getOwnerName(const ControlAddress& address)
{
    const std::lock_guard<std::mutex> guard(impl->registryLock);
    if (const auto* entry = impl->registry.findByAddress(address))
        return entry->description.owner;
    return AliasTranslator::noAlias;
}

//======================================================================================================
// Questions about one control

int ControlCenter::getControlValueType(const ControlAddress& address)
{
    ControlDescription d;
    return findControlDescription(address, d) ? d.type : -1;
}

juce::String ControlCenter::getControlName(const ControlAddress& address)
{
    ControlDescription d;
    return findControlDescription(address, d) ? d.name : juce::String();
}

juce::String ControlCenter::getControlDisplayName(const ControlAddress& address)
{
    ControlDescription d;
    if (!findControlDescription(address, d))
        return {};
    return d.label.isNotEmpty() ? d.label : d.name;
}

bool ControlCenter::hasAlertSound(const ControlAddress& address)
{
    ControlDescription d;
    return findControlDescription(address, d) && d.alertSound;
}

juce::String ControlCenter::getControlCategory(const ControlAddress& address)
{
    const auto lookedUp = withFirstDevice(address);
    const std::lock_guard<std::mutex> guard(impl->registryLock);
    const auto* entry = impl->findEntryLocked(lookedUp);
    return entry != nullptr ? entry->description.category : juce::String();
}

//======================================================================================================
// Modifiers and registers

void ControlCenter::defineModifier(int n, const juce::String& name, const juce::String& label, int32_t type)
{
    impl->modifiers.define(n, name, label, type);
    ++impl->definitions;
}

void ControlCenter::defineRegister(int n, const juce::String& name, const juce::String& label, int32_t type)
{
    impl->registers.define(n, name, label, type);
    ++impl->definitions;
}

void ControlCenter::resetModifier(int n)
{
    if (n < 1 || n > GlobalControls::numSlots)
        return;
    const ControlCommand reset(ControlAddress(Channel<Mod>(static_cast<uint8_t>(n))), ControlAction::resetAction);
    const Modifiers noModifiers;
    impl->modifiers.performCommand(reset, noModifiers);
}

juce::Array<ControlAddress> ControlCenter::getModifierAddresses()
{
    juce::Array<ControlAddress> addresses;
    const int count = impl->modifiers.getNumControls();
    for (int i = 0; i < count; ++i)
    {
        ControlDescription d;
        if (impl->modifiers.getControlDescription(i, d))
            addresses.add(d.address);
    }
    return addresses;
}

juce::Array<ControlAddress> ControlCenter::getRegisterAddresses()
{
    juce::Array<ControlAddress> addresses;
    const int count = impl->registers.getNumControls();
    for (int i = 0; i < count; ++i)
    {
        ControlDescription d;
        if (impl->registers.getControlDescription(i, d))
            addresses.add(d.address);
    }
    return addresses;
}

juce::String ControlCenter::getModifierName(int n) const { return impl->modifiers.getName(n); }
ControlValue ControlCenter::getModifierValue(int n) const { return impl->modifiers.getValue(n); }
juce::String ControlCenter::getModifierLabel(int n) const { return impl->modifiers.getLabel(n); }
juce::String ControlCenter::getRegisterName(int n) const { return impl->registers.getName(n); }
ControlValue ControlCenter::getRegisterValue(int n) const { return impl->registers.getValue(n); }
juce::String ControlCenter::getRegisterLabel(int n) const { return impl->registers.getLabel(n); }

void ControlCenter::addEventQueue(Modifiable& listener) { impl->modifiers.addListener(&listener); }
void ControlCenter::removeEventQueue(Modifiable& listener) { impl->modifiers.removeListener(&listener); }
void ControlCenter::addRegistersListener(RegistersListener& listener) { impl->registers.addListener(&listener); }
void ControlCenter::removeRegistersListener(RegistersListener& listener) { impl->registers.removeListener(&listener); }

void ControlCenter::modifierChanged(const Modifiers*, Channel<Mod> modifier, const ControlValue& value)
{
    postState(ControlState(ControlAddress(modifier), value));
}

void ControlCenter::registerChanged(const Registers*, Channel<Reg> reg, const ControlValue& value)
{
    postState(ControlState(ControlAddress(reg), value));
}

juce::ApplicationCommandManager& ControlCenter::getCommandManager() { return impl->commandManager; }
std::unique_lock<std::mutex> ControlCenter::lockRegistry() { return std::unique_lock<std::mutex>(impl->registryLock); }
OldControlRegistry& ControlCenter::getRegistry() noexcept { return impl->registry; }
centre::QueryState& ControlCenter::getQueryState() noexcept { return impl->queries; }
const centre::QueryState& ControlCenter::getQueryState() const noexcept { return impl->queries; }
void ControlCenter::setAliasRegistry(AliasTranslator* registry) noexcept { impl->aliasRegistry = registry; }
AliasTranslator* ControlCenter::getAliasRegistry() const noexcept { return impl->aliasRegistry; }

//======================================================================================================
// State delivery

void ControlCenter::postState(const ControlState& state) { impl->delivery.post(state); }
void ControlCenter::broadcastAllStates(int32_t origin) { impl->delivery.broadcast(origin); }

void ControlCenter::broadcastNow(int32_t origin)
{
    size_t count = 0;
    {
        const std::lock_guard<std::mutex> guard(impl->registryLock);
        count = impl->registry.size();
    }
    for (size_t i = 0; i < count; ++i)
    {
        ControlDescription d;
        {
            const std::lock_guard<std::mutex> guard(impl->registryLock);
            if (i >= impl->registry.size())
                break;
            d = impl->registry.getEntry(i).description;
        }
        if (!d.direction.isOutput())
            continue;
        ControlValue value;
        if (getControlValue(d.address, value) && isEnabled(d.address))
            postState(ControlState(d.address, value).setOrigin(origin));
    }

    for (GlobalControls* globals :
         { static_cast<GlobalControls*>(&impl->modifiers), static_cast<GlobalControls*>(&impl->registers) })
    {
        const int n = globals->getNumControls();
        for (int i = 0; i < n; ++i)
        {
            ControlDescription d;
            ControlValue value;
            if (globals->getControlDescription(i, d) && d.direction.isOutput()
                && globals->getControlValue(d.address, value))
                postState(ControlState(d.address, value).setOrigin(origin));
        }
    }
}

void ControlCenter::addStateChangeListener(StateChangeListener& listener) { impl->delivery.addListener(listener); }
void ControlCenter::removeStateChangeListener(StateChangeListener& listener)
{
    impl->delivery.removeListener(listener);
}

//======================================================================================================
// Take-over

void ControlCenter::postTakeOver(const ControlAddress& address, const ControlValue& controllerValue)
{
    if (impl->delivery.isHolding())
        return; // the start-up registration is filling the registry
    ControlValue controlValue;
    getControlValue(address, controlValue);
    impl->takeOver.post(address, controllerValue, controlValue);
}

void ControlCenter::enableTakeOver() noexcept { impl->takeOver.enable(); }
bool ControlCenter::isTakeOverBypassed() const noexcept { return impl->takeOver.isBypassed(); }
void ControlCenter::ensureTakeOverState(const ControlAddress& address) { impl->takeOver.ensureState(address); }
void ControlCenter::resetTakeOverState(const ControlAddress& address) { impl->takeOver.resetState(address); }
void ControlCenter::addTakeOverListener(TakeOverListener& listener) { impl->takeOver.addListener(listener); }
void ControlCenter::removeTakeOverListener(TakeOverListener& listener) { impl->takeOver.removeListener(listener); }

void ControlCenter::performWithTakeOver(NormalValueControl& control, const ControlCommand& command, ControlValue& value)
{
    impl->takeOver.perform(control, command, value);
}

//======================================================================================================
// Command origins

void ControlCenter::allowApplicationCommand(juce::CommandID commandID) { impl->gate.allow(commandID); }
void ControlCenter::disallowApplicationCommand(juce::CommandID commandID) { impl->gate.disallow(commandID); }
bool ControlCenter::isApplicationCommandAllowed(juce::CommandID commandID) const
{
    return impl->gate.isAllowed(commandID);
}

void ControlCenter::addRefusedCommandListener(RefusedCommandListener& listener) { impl->gate.addListener(listener); }
void ControlCenter::removeRefusedCommandListener(RefusedCommandListener& listener)
{
    impl->gate.removeListener(listener);
}
} // namespace control
