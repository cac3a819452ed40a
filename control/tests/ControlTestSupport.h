#pragma once

// Shared pieces of the control framework tests: the message loop of the test thread, fake engine
// objects that are real controllables, and listeners that record what they receive (from any
// thread, under a lock).

#include "control/ControlCenter.h"
#include "control/Controlled.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/MessageLoop.h"
#include <atomic>
#include <filesystem>

#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace control::test
{
/** Generous: the tests also run under ThreadSanitizer on a shared machine. */
constexpr int patience = 20000;

using tarvelion::test::pump;

/** Runs the message loop (or, off the message thread, sleeps a little) until done() holds or
    timeoutMs passed; returns done()'s last answer. */
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = patience, WAIT_SITE_ARGUMENTS)
{
    return tarvelion::test::pumpUntil(done, timeoutMs, file, line);
}

/** Brings the window to the front and waits until it has the keyboard focus. */
inline bool focusWindow(juce::Component& window)
{
    window.toFront(true);
    return pumpUntil(
        [&] {
            if (!window.hasKeyboardFocus(true))
                window.grabKeyboardFocus();
            return window.hasKeyboardFocus(true) && window.isShowing();
        },
        5000);
}

/** The names of this process's threads, from /proc/self/task/<id>/comm. */
inline std::vector<std::string> threadNames()
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error))
    {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        if (std::getline(comm, name))
            names.push_back(name);
    }
    return names;
}

inline bool hasThreadNamed(const std::string& name)
{
    for (const auto& n : threadNames())
        if (n == name)
            return true;
    return false;
}

/** The name of the calling thread as JUCE knows it ("" for threads JUCE did not start). */
inline juce::String currentThreadName()
{
    auto* thread = juce::Thread::getCurrentThread();
    return thread != nullptr ? thread->getThreadName() : juce::String();
}

/** A one-shot gate a thread can wait at; generous timeout so a broken test ends instead of hanging. */
class Gate
{
public:
    void open() { event.signal(); }
    bool waitOpen(int timeoutMs = patience, WAIT_SITE_ARGUMENTS)
    {
        const tarvelion::test::WaitClock clock(timeoutMs, file, line);
        return event.wait(timeoutMs);
    }

private:
    juce::WaitableEvent event { true };
};

/** The body of a listener whose first call blocks until released and which notes when its last
    call has ended: for checking that a removal waits for a running call. */
struct FirstCallBlocker
{
    void call()
    {
        if (calls++ == 0)
        {
            inside.open();
            release.waitOpen();
            juce::Thread::sleep(20); // still inside when the remover might think it is done
        }
        lastCallEnded.store(true);
    }
    Gate inside, release;
    std::atomic<int> calls { 0 };
    std::atomic<bool> lastCallEnded { false };
};

/** A mixer column: family 2, device index + 1, with a Logic mute, a Normal volume, a String name,
    a Trigger "clear" and the reported command PlayDenied. The mute setter records its thread and
    posts the new state, as engine objects do. */
class FakeColumn : public Controlled
{
public:
    static constexpr uint16_t volumeId = 1, nameId = 2, clearId = 3, muteId = 4, playDeniedId = 72;

    FakeColumn(ControlCenter& centre, int index, Controllable* next = nullptr) : Controlled(next, &centre)
    {
        setFamily(2, static_cast<uint8_t>(index + 1), "Column");
        volumeAddress = addValueControl<NormalKind>(volumeId, "ColumnVolume", "Volume", &FakeColumn::setVolume,
                                                    &FakeColumn::getVolume);
        nameAddress = addOutputControl<StringKind>(nameId, "ColumnName", "Name", &FakeColumn::getName);
        clearAddress = addInputControl(clearId, "ColumnClear", "Clear", &FakeColumn::clear);
        muteAddress =
            addValueControl<LogicKind>(muteId, "ColumnMute", "Mute", &FakeColumn::setMute, &FakeColumn::isMuted);
        playDeniedAddress = addCommand(playDeniedId, "PlayDenied", "Play denied");
    }

    ~FakeColumn() override { withdrawFromControlCenter(); }

    void setMute(bool shouldMute)
    {
        muted.store(shouldMute);
        muteSetterThread.store(juce::Thread::getCurrentThreadId());
        ++muteWrites;
        getControlCenter()->postState(ControlState(muteAddress, ControlValue::logic(shouldMute)));
    }
    bool isMuted() const { return muted.load(); }
    void setVolume(double v)
    {
        volume.store(v);
        ++volumeWrites;
    }
    double getVolume() const { return volume.load(); }
    juce::String getName() const { return "Column " + juce::String(static_cast<int>(getDevice())); }
    void clear() { ++clears; }

    uint8_t getDevice() const
    {
        uint8_t family = 0, device = 0;
        juce::String name;
        getFamily(family, device, name);
        return device;
    }

    ControlAddress volumeAddress, nameAddress, clearAddress, muteAddress, playDeniedAddress;
    std::atomic<bool> muted { false };
    std::atomic<double> volume { 0.0 };
    std::atomic<juce::Thread::ThreadID> muteSetterThread { nullptr };
    std::atomic<int> muteWrites { 0 }, volumeWrites { 0 }, clears { 0 };
};

/** The session: family 1, device 1, a Real tempo and a Logic "SessionPlay". */
class FakeSession : public Controlled
{
public:
    FakeSession(ControlCenter& centre, Controllable* next = nullptr) : Controlled(next, &centre)
    {
        setFamily(1, 1, "Session");
        tempoAddress =
            addValueControl<RealKind>(1, "SessionTempo", "Tempo", &FakeSession::setTempo, &FakeSession::getTempo);
        playAddress =
            addValueControl<LogicKind>(2, "SessionPlay", "Play", &FakeSession::setPlaying, &FakeSession::isPlaying);
    }

    ~FakeSession() override { withdrawFromControlCenter(); }

    void setTempo(double t) { tempo.store(t); }
    double getTempo() const { return tempo.load(); }
    void setPlaying(bool p) { playing.store(p); }
    bool isPlaying() const { return playing.load(); }

    ControlAddress tempoAddress, playAddress;
    std::atomic<double> tempo { 120.0 };
    std::atomic<bool> playing { false };
};

/** A plain controllable with given descriptions; counts how often it is asked. Optionally blocks
    the first getNumControls (the registration thread's first question) until its gate opens. */
class ProbeControllable : public Controllable
{
public:
    void describe(const ControlDescription& d) { descriptions.push_back(d); }
    void describe(const ControlAddress& address, const juce::String& name, const juce::String& owner, bool input = true)
    {
        ControlDescription d;
        d.address = address;
        d.name = name;
        d.owner = owner;
        d.type = ControlValue::logicType;
        d.direction = input ? ControlDirection::InOut : ControlDirection::Out;
        descriptions.push_back(d);
    }

    int getNumControls() override
    {
        ++numControlsAsked;
        if (blockRegistration != nullptr && !blocked.exchange(true))
        {
            registrationBlocked.open();
            blockRegistration->waitOpen();
        }
        return static_cast<int>(descriptions.size());
    }
    bool getControlDescription(int index, ControlDescription& d) override
    {
        if (index < 0 || index >= static_cast<int>(descriptions.size()))
            return false;
        d = descriptions[static_cast<size_t>(index)];
        return true;
    }
    bool performCommand(const ControlCommand& command, const Modifiers& modifiers) override
    {
        return performOwnCommand(command, modifiers);
    }
    bool performOwnCommand(const ControlCommand& command, const Modifiers&) override
    {
        ++commandsPerformed;
        return find(command.address) != nullptr;
    }
    Controllable* getNextControllable() override { return next; }
    bool findControlDescription(const ControlAddress& address, ControlDescription& d) override
    {
        ++descriptionsAsked;
        if (const auto* found = find(address))
        {
            d = *found;
            return true;
        }
        return false;
    }
    bool getControlValue(const ControlAddress& address, ControlValue& value) override
    {
        ++valuesAsked;
        if (find(address) == nullptr)
            return false;
        value = ControlValue::logic(true);
        return true;
    }

    const ControlDescription* find(const ControlAddress& address) const
    {
        for (const auto& d : descriptions)
            if (d.address == address)
                return &d;
        return nullptr;
    }

    std::vector<ControlDescription> descriptions;
    Controllable* next = nullptr;
    Gate* blockRegistration = nullptr; // when set, the first getNumControls waits for it
    Gate registrationBlocked;          // opened once that wait has begun
    std::atomic<bool> blocked { false };
    std::atomic<int> numControlsAsked { 0 }, descriptionsAsked { 0 }, valuesAsked { 0 }, commandsPerformed { 0 };
};

/** Records every state with the name of the thread that delivered it. */
class StateRecorder : public StateChangeListener
{
public:
    struct Received
    {
        ControlState state;
        juce::String threadName;
    };

    void stateChanged(const ControlCenter*, const ControlState& state) override
    {
        const std::lock_guard<std::mutex> guard(lock);
        received.push_back({ state, currentThreadName() });
    }

    std::vector<Received> get() const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return received;
    }
    size_t size() const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return received.size();
    }
    /** Whether some received state has this address and value. */
    bool has(const ControlAddress& address, const ControlValue& value) const
    {
        const std::lock_guard<std::mutex> guard(lock);
        for (const auto& r : received)
            if (r.state.address == address && r.state.value == value)
                return true;
        return false;
    }

private:
    mutable std::mutex lock;
    std::vector<Received> received;
};

/** Records take-over notices with the time they arrived (message thread). */
class TakeOverRecorder : public ControlCenter::TakeOverListener
{
public:
    struct Notice
    {
        ControlAddress address;
        ControlValue controllerValue;
        ControlValue controlValue;
        double timeMs;
        bool onMessageThread;
    };

    void takeOverChanged(const ControlAddress& address, const ControlValue& controllerValue,
                         const ControlValue& controlValue) override
    {
        notices.push_back({ address, controllerValue, controlValue, juce::Time::getMillisecondCounterHiRes(),
                            juce::MessageManager::existsAndIsCurrentThread() });
    }

    std::vector<Notice> notices;
};

/** A command from the given origin. */
inline ControlCommand command(const ControlAddress& address, const ControlAction& action,
                              CommandOrigin origin = CommandOrigin::userInterface)
{
    ControlCommand c(address, action);
    c.origin = origin;
    return c;
}

/** Ends the start-up registration and waits until the registration thread has finished. */
inline bool finishRegistration(ControlCenter& centre)
{
    centre.finishStartUpRegistration();
    return pumpUntil([&] { return !centre.isRegistering(); });
}
} // namespace control::test
