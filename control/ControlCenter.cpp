#include "control/ControlCenter.h"

#include "control/CommandEchoFilter.h"
#include "control/Control.h"
#include "control/OldControlRegistry.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace control
{
namespace
{
std::atomic<ControlCenter*> programControlCenter { nullptr };

template <typename T>
bool contains(const std::vector<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

template <typename T>
void appendOnce(std::vector<T*>& list, T* item)
{
    if (!contains(list, item))
        list.push_back(item);
}

template <typename T>
void erase(std::vector<T*>& list, const T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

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
    explicit Impl(ControlCenter& centre) : owner(centre), registrationThread(*this), stateOutThread(*this)
    {
        takeOverQueue.reserve(24);
        stateOutThread.startThread();
    }

    ~Impl()
    {
        registrationThread.stopThread(-1);
        stateOutThread.stopThread(-1); // undelivered states go with the queues
    }

    //--------------------------------------------------------------------------------------------------
    // The threads

    class RegistrationThread final : public juce::Thread
    {
    public:
        explicit RegistrationThread(Impl& i) : juce::Thread(registrationThreadName), impl(i) {}
        void run() override { impl.runRegistration(); }

    private:
        Impl& impl;
    };

    class StateOutThread final : public juce::Thread
    {
    public:
        explicit StateOutThread(Impl& i) : juce::Thread(stateOutThreadName), impl(i) {}
        void run() override { impl.runStateOut(); }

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
                    beginHoldingStates();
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
        erase(queue, &controllable);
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

            releaseHeldStates();
            const std::lock_guard<std::mutex> guard(queueLock);
            if (queue.empty())
            {
                registrationActive.store(false);
                break;
            }
        }
        owner.triggerAsyncUpdate();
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

        const int count = controllable.getNumControls();
        for (int i = 0; i < count; ++i)
        {
            OldControlRegistry::Entry entry;
            controllable.getControlDescription(i, entry.description);
            {
                const juce::ScopedLock sl(registryLock);
                registry.add(entry);
            }
            const auto& d = entry.description;
            if (d.address.getSpace() == ControlAddress::applicationSpace)
            {
                juce::ApplicationCommandInfo info(
                    static_cast<juce::CommandID>(d.address.getApplicationCommand().get()));
                int flags = 0;
                d.getCommandFlags(flags);
                info.setInfo(d.name, d.label, d.owner, flags);
                commandManager.registerCommand(info);
            }
        }

        {
            const std::lock_guard<std::mutex> guard(queueLock);
            registering = nullptr;
        }
        registrationIdle.notify_all();
    }

    void removeDescriptions(Controllable& controllable)
    {
        const int count = controllable.getNumControls();
        for (int i = 0; i < count; ++i)
        {
            ControlDescription description;
            if (!controllable.getControlDescription(i, description))
                continue;
            const juce::ScopedLock sl(registryLock);
            registry.remove(description);
        }
    }

    //--------------------------------------------------------------------------------------------------
    // States

    void beginHoldingStates()
    {
        const std::lock_guard<std::mutex> guard(stateLock);
        holdingStates.store(true);
    }

    /** Checks and queues, in posting order, what was posted during the start-up registration;
        what is posted meanwhile is still held and taken on the next round. */
    void releaseHeldStates()
    {
        std::vector<ControlState> states;
        std::vector<int32_t> broadcasts;
        for (;;)
        {
            {
                const std::lock_guard<std::mutex> guard(stateLock);
                if (held.empty() && heldBroadcasts.empty())
                {
                    holdingStates.store(false);
                    return;
                }
                std::swap(states, held);
                std::swap(broadcasts, heldBroadcasts);
            }
            for (const auto& state : states)
                if (owner.isDeliverable(state))
                    enqueue(state);
            states.clear();
            for (const auto origin : broadcasts)
                owner.broadcastNow(origin); // still held: taken on the next round, after the states above
            broadcasts.clear();
        }
    }

    /** False (and the state kept) while states are held. */
    bool holdIfHolding(const ControlState& state)
    {
        const std::lock_guard<std::mutex> guard(stateLock);
        if (!holdingStates.load())
            return false;
        held.push_back(state);
        return true;
    }

    void enqueue(const ControlState& state)
    {
        {
            const std::lock_guard<std::mutex> guard(stateLock);
            inQueue.push_back(state);
        }
        stateOutThread.notify();
    }

    void runStateOut()
    {
        std::vector<ControlState> batch;
        while (!stateOutThread.threadShouldExit())
        {
            {
                const std::lock_guard<std::mutex> guard(stateLock);
                std::swap(batch, inQueue);
            }
            if (batch.empty())
            {
                stateOutThread.wait(-1);
                continue;
            }
            for (const auto& state : batch)
            {
                if (stateOutThread.threadShouldExit())
                    break;
                deliver(state);
            }
            batch.clear();
            stateOutThread.wait(1); // lets a burst of posts gather into the next batch
        }
    }

    /** The listener lock is held only around the bookkeeping, never while a listener runs, so a
        listener may add or remove listeners; a removal from another thread waits for the call. */
    void deliver(const ControlState& state)
    {
        {
            const std::lock_guard<std::mutex> guard(listenerLock);
            snapshot = stateListeners;
        }
        for (auto* listener : snapshot)
        {
            {
                const std::lock_guard<std::mutex> guard(listenerLock);
                if (!contains(stateListeners, listener))
                    continue; // removed during this state
                calling = listener;
            }
            listener->stateChanged(&owner, state);
            {
                const std::lock_guard<std::mutex> guard(listenerLock);
                calling = nullptr;
            }
            listenerIdle.notify_all();
        }
    }

    void addStateChangeListener(StateChangeListener& listener)
    {
        const std::lock_guard<std::mutex> guard(listenerLock);
        appendOnce(stateListeners, &listener);
    }

    void removeStateChangeListener(StateChangeListener& listener)
    {
        std::unique_lock<std::mutex> lock(listenerLock);
        erase(stateListeners, &listener);
        if (juce::Thread::getCurrentThread() != &stateOutThread)
            listenerIdle.wait(lock, [&] { return calling != &listener; });
    }

    //--------------------------------------------------------------------------------------------------

    ControlCenter& owner;
    std::atomic<Controllable*> mainControllable { nullptr };
    Modifiers modifiers;
    Registers registers;
    AliasTranslator* aliasRegistry = nullptr;

    // The central registry: every addition, removal and read under the registry lock.
    juce::CriticalSection registryLock;
    OldControlRegistry registry;
    juce::ApplicationCommandManager commandManager;

    // The registration queue and who is known, under the queue lock.
    std::mutex queueLock;
    std::vector<Controllable*> queue;
    std::map<Controllable*, Registration> known;
    Controllable* registering = nullptr; // the one the registration thread is reading
    std::condition_variable registrationIdle;
    std::atomic<bool> registrationActive { false };
    std::atomic<bool> startUpEnded { false };
    std::vector<RegisterControllableListener*> registrationListeners; // message thread
    RegistrationThread registrationThread;

    // The state queues, under the state lock; held states wait for the start-up registration.
    std::mutex stateLock;
    std::vector<ControlState> inQueue;
    std::vector<ControlState> held;
    std::vector<int32_t> heldBroadcasts;
    std::atomic<bool> holdingStates { false };

    std::mutex listenerLock;
    std::condition_variable listenerIdle;
    std::vector<StateChangeListener*> stateListeners;
    StateChangeListener* calling = nullptr;
    std::vector<StateChangeListener*> snapshot; // state-out thread only

    // Take-over. The records are used by the command threads; the queue is shared with the
    // posting threads; timers and listeners belong to the message thread.
    struct TakeOverEntry
    {
        ControlAddress address;
        ControlValue controllerValue;
        ControlValue controlValue;
    };
    struct TakeOverTimer
    {
        ControlAddress address;
        int id;
    };
    std::atomic<bool> takeOverBypassed { true };
    std::mutex takeOverRecordLock;
    std::map<ControlAddress, ControlValue> lastControllerValues;
    std::map<ControlAddress, int32_t> takeOverTags;
    juce::CriticalSection takeOverLock;
    std::vector<TakeOverEntry> takeOverQueue;
    std::vector<TakeOverTimer> takeOverTimers;
    std::vector<TakeOverListener*> takeOverListeners;

    // Origins.
    mutable std::mutex allowLock;
    std::set<juce::CommandID> allowedApplicationCommands;
    std::recursive_mutex refusalLock; // held while listeners run, so a removal waits for them
    std::vector<RefusedCommandListener*> refusalListeners;
    std::mutex applicationQueueLock;
    std::vector<juce::CommandID> queuedApplicationCommands;

    StateOutThread stateOutThread; // last: started once everything above exists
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

    cancelPendingUpdate();
    for (const auto& timer : impl->takeOverTimers)
        stopTimer(timer.id);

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

void ControlCenter::unregisterControllable(Controllable& controllable)
{
    const bool wasRegistered = impl->forget(controllable);
    Controllable* expected = &controllable;
    if (impl->mainControllable.compare_exchange_strong(expected, nullptr)
        && juce::MessageManager::existsAndIsCurrentThread())
        impl->commandManager.setFirstCommandTarget(nullptr);

    WalkGuard::waitForEarlierWalks();
    if (wasRegistered)
        impl->removeDescriptions(controllable);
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
    appendOnce(impl->registrationListeners, &listener);
}

void ControlCenter::removeRegistrationListener(RegisterControllableListener& listener)
{
    erase(impl->registrationListeners, &listener);
}

bool ControlCenter::isRegistering() const noexcept { return impl->registrationActive.load(); }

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
    const juce::ScopedLock sl(impl->registryLock);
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
    const juce::ScopedLock sl(impl->registryLock);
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
    const juce::ScopedLock sl(impl->registryLock);
    const auto* entry = impl->registry.findByAddress(lookedUp);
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

juce::String ControlCenter::checkOrigin(const ControlCommand& command) const
{
    if (isTrustedOrigin(command.origin))
        return {};
    switch (command.address.getSpace())
    {
        case ControlAddress::controlSpace:
        case ControlAddress::modifierSpace: return {};
        case ControlAddress::applicationSpace:
            if (isApplicationCommandAllowed(
                    static_cast<juce::CommandID>(command.address.getApplicationCommand().get())))
                return {};
            return "application command not allowed for this origin";
        case ControlAddress::registerSpace: return "register commands are not allowed for this origin";
        default: return {}; // not performed anyway
    }
}

void ControlCenter::refuse(const ControlCommand& command, const juce::String& reason)
{
    juce::Logger::writeToLog("ControlCenter: refused " + command.toString() + " from " + getOriginName(command.origin)
                             + ": " + reason);
    const std::lock_guard<std::recursive_mutex> guard(impl->refusalLock);
    const auto listeners = impl->refusalListeners;
    for (auto* listener : listeners)
        if (contains(impl->refusalListeners, listener))
            listener->commandRefused(command, reason);
}

bool ControlCenter::performCommand(const ControlCommand& command, const Modifiers& modifiers)
{
    if (const auto reason = checkOrigin(command); reason.isNotEmpty())
    {
        refuse(command, reason);
        return false;
    }

    switch (command.address.getSpace())
    {
        case ControlAddress::applicationSpace:
        {
            const auto id = static_cast<juce::CommandID>(command.address.getApplicationCommand().get());
            if (juce::MessageManager::existsAndIsCurrentThread())
                return invokeApplicationCommand(id);
            // Application commands touch windows and documents: never on a network or MIDI thread.
            {
                const std::lock_guard<std::mutex> guard(impl->applicationQueueLock);
                impl->queuedApplicationCommands.push_back(id);
            }
            triggerAsyncUpdate();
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

juce::String ControlCenter::getOwnerName(const ControlAddress& address)
{
    const juce::ScopedLock sl(impl->registryLock);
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
    const juce::ScopedLock sl(impl->registryLock);
    const auto* entry = impl->registry.findByAddress(lookedUp);
    return entry != nullptr ? entry->description.category : juce::String();
}

//======================================================================================================
// Modifiers and registers

void ControlCenter::defineModifier(int n, const juce::String& name, const juce::String& label, int32_t type)
{
    impl->modifiers.define(n, name, label, type);
}

void ControlCenter::defineRegister(int n, const juce::String& name, const juce::String& label, int32_t type)
{
    impl->registers.define(n, name, label, type);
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
void ControlCenter::setAliasRegistry(AliasTranslator* registry) noexcept { impl->aliasRegistry = registry; }
AliasTranslator* ControlCenter::getAliasRegistry() const noexcept { return impl->aliasRegistry; }

//======================================================================================================
// State delivery

bool ControlCenter::isDeliverable(const ControlState& state)
{
    ControlDescription description;
    if (findControlDescription(state.address, description) && !description.enabled)
        return false;
    return isEnabled(state.address);
}

void ControlCenter::postState(const ControlState& state)
{
    if (impl->holdIfHolding(state))
        return;
    if (!isDeliverable(state))
        return;
    if (impl->holdIfHolding(state)) // the start-up registration began meanwhile
        return;
    impl->enqueue(state);
}

void ControlCenter::broadcastAllStates(int32_t origin)
{
    {
        const std::lock_guard<std::mutex> guard(impl->stateLock);
        if (impl->holdingStates.load())
        {
            if (std::find(impl->heldBroadcasts.begin(), impl->heldBroadcasts.end(), origin)
                == impl->heldBroadcasts.end())
                impl->heldBroadcasts.push_back(origin);
            return;
        }
    }
    broadcastNow(origin);
}

void ControlCenter::broadcastNow(int32_t origin)
{
    size_t count = 0;
    {
        const juce::ScopedLock sl(impl->registryLock);
        count = impl->registry.size();
    }
    for (size_t i = 0; i < count; ++i)
    {
        ControlDescription d;
        {
            const juce::ScopedLock sl(impl->registryLock);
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

void ControlCenter::addStateChangeListener(StateChangeListener& listener) { impl->addStateChangeListener(listener); }
void ControlCenter::removeStateChangeListener(StateChangeListener& listener)
{
    impl->removeStateChangeListener(listener);
}

//======================================================================================================
// Take-over

void ControlCenter::postTakeOver(const ControlAddress& address, const ControlValue& controllerValue)
{
    if (impl->holdingStates.load())
        return; // the start-up registration is filling the registry
    ControlValue controlValue;
    getControlValue(address, controlValue);
    {
        const juce::ScopedLock sl(impl->takeOverLock);
        auto& queue = impl->takeOverQueue;
        const auto same = std::find_if(queue.begin(), queue.end(), [&](const auto& e) { return e.address == address; });
        if (same != queue.end())
            *same = { address, controllerValue, controlValue };
        else
            queue.push_back({ address, controllerValue, controlValue });
    }
    triggerAsyncUpdate();
}

void ControlCenter::enableTakeOver() noexcept { impl->takeOverBypassed.store(false); }
bool ControlCenter::isTakeOverBypassed() const noexcept { return impl->takeOverBypassed.load(); }

void ControlCenter::ensureTakeOverState(const ControlAddress& address)
{
    const std::lock_guard<std::mutex> guard(impl->takeOverRecordLock);
    if (impl->takeOverTags.try_emplace(address, 0).second)
        impl->lastControllerValues.try_emplace(address);
}

void ControlCenter::addTakeOverListener(TakeOverListener& listener) { appendOnce(impl->takeOverListeners, &listener); }
void ControlCenter::removeTakeOverListener(TakeOverListener& listener) { erase(impl->takeOverListeners, &listener); }

void ControlCenter::performWithTakeOver(NormalValueControl& control, const ControlCommand& command, ControlValue& value)
{
    const auto& action = command.action;
    control.getValue(value);
    if (!value.isNormal())
    {
        action.applyTo(value);
        control.setValue(value);
        return;
    }

    // Copies of the address's records: two threads moving one fader keep the maps intact, and the
    // setter never runs under the lock.
    ControlValue lastControllerValue;
    int32_t tag = 0;
    {
        const std::lock_guard<std::mutex> guard(impl->takeOverRecordLock);
        lastControllerValue = impl->lastControllerValues[command.address];
        tag = impl->takeOverTags[command.address];
    }

    if (!isTakeOverBypassed() && action.usesTakeOver())
    {
        if (lastControllerValue.isInvalid())
            lastControllerValue = action.getParameter();
        const ControlValue before(value);
        action.applyTo(value, lastControllerValue, tag);
        if (value != before)
            control.setValue(value);
        else if (action.getParameterRef() != value)
            postTakeOver(command.address, action.getParameter());
        lastControllerValue = action.getParameter();
        tag = action.getTakeOverState();
    }
    else
    {
        action.applyTo(value);
        if (action.getKind() == ControlAction::setNormalKind)
            lastControllerValue = action.getParameter();
        control.setValue(value);
        tag = 0;
    }

    const std::lock_guard<std::mutex> guard(impl->takeOverRecordLock);
    auto& stored = impl->lastControllerValues[command.address];
    stored.invalidate();
    stored = lastControllerValue;
    impl->takeOverTags[command.address] = tag;
}

void ControlCenter::handleAsyncUpdate()
{
    // Application commands issued on other threads.
    std::vector<juce::CommandID> commands;
    {
        const std::lock_guard<std::mutex> guard(impl->applicationQueueLock);
        std::swap(commands, impl->queuedApplicationCommands);
    }
    for (const auto id : commands)
        invokeApplicationCommand(id);

    // End of a registration.
    if (!impl->registrationListeners.empty() && !isRegistering())
    {
        impl->registrationThread.waitForThreadToExit(1000);
        const auto listeners = std::move(impl->registrationListeners);
        impl->registrationListeners.clear();
        for (auto* listener : listeners)
            listener->controllablesRegistered();
    }

    deliverTakeOvers();
}

void ControlCenter::deliverTakeOvers()
{
    for (;;)
    {
        Impl::TakeOverEntry entry;
        {
            const juce::ScopedLock sl(impl->takeOverLock);
            if (impl->takeOverQueue.empty())
                return;
            entry = impl->takeOverQueue.front();
            impl->takeOverQueue.erase(impl->takeOverQueue.begin());
        }

        const auto listeners = impl->takeOverListeners;
        for (auto* listener : listeners)
            if (contains(impl->takeOverListeners, listener)) // one removed by an earlier listener is skipped
                listener->takeOverChanged(entry.address, entry.controllerValue, entry.controlValue);

        auto& timers = impl->takeOverTimers;
        const auto timer =
            std::find_if(timers.begin(), timers.end(), [&](const auto& t) { return t.address == entry.address; });
        if (entry.controllerValue != entry.controlValue)
        {
            int id = 0;
            if (timer != timers.end())
            {
                id = timer->id;
            }
            else
            {
                id = timers.empty() ? 0 : timers.back().id + 1;
                timers.push_back({ entry.address, id });
            }
            startTimer(id, takeOverHintMs); // restarts a running one
        }
        else if (timer != timers.end())
        {
            stopTimer(timer->id);
            timers.erase(timer);
        }
        std::sort(timers.begin(), timers.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    }
}

void ControlCenter::timerCallback(int timerID)
{
    auto& timers = impl->takeOverTimers;
    const auto timer = std::find_if(timers.begin(), timers.end(), [&](const auto& t) { return t.id == timerID; });
    if (timer == timers.end())
        return;
    const auto address = timer->address;
    timers.erase(timer);
    stopTimer(timerID);

    // The controller has been still: tell the listeners the current value twice, which ends the hint.
    ControlValue current;
    getControlValue(address, current);
    postTakeOver(address, current);
}

//======================================================================================================
// Command origins

void ControlCenter::allowApplicationCommand(juce::CommandID commandID)
{
    const std::lock_guard<std::mutex> guard(impl->allowLock);
    impl->allowedApplicationCommands.insert(commandID);
}

void ControlCenter::disallowApplicationCommand(juce::CommandID commandID)
{
    const std::lock_guard<std::mutex> guard(impl->allowLock);
    impl->allowedApplicationCommands.erase(commandID);
}

bool ControlCenter::isApplicationCommandAllowed(juce::CommandID commandID) const
{
    const std::lock_guard<std::mutex> guard(impl->allowLock);
    return impl->allowedApplicationCommands.count(commandID) != 0;
}

void ControlCenter::addRefusedCommandListener(RefusedCommandListener& listener)
{
    const std::lock_guard<std::recursive_mutex> guard(impl->refusalLock);
    appendOnce(impl->refusalListeners, &listener);
}

void ControlCenter::removeRefusedCommandListener(RefusedCommandListener& listener)
{
    const std::lock_guard<std::recursive_mutex> guard(impl->refusalLock);
    erase(impl->refusalListeners, &listener);
}
} // namespace control
