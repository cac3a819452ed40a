#pragma once

#include "foundation/core/RefCounted.h"
#include "foundation/realtime/ObjectHandOff.h"
#include "foundation/realtime/TickTimer.h"
#include "mapping/core/Pins.h"
#include "midi/chips/MidiEvent.h"
#include "platform/midi/MidiDevices.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace midi
{
class MidiIn;

/** A consumer of the events of the inputs it asked for by name (the event queues). Called on the
    thread that delivers the input's messages. */
class MidiInCallback
{
public:
    /** source: the device the event came from; null for an externally fed input. */
    virtual void handleMidiEvent(platform::midi::InputDevice* source, const MidiEvent& event) = 0;
    virtual void handlePartialSysex(platform::midi::InputDevice* source, const juce::uint8* data, int numBytes,
                                    double timeStamp)
    {
        juce::ignoreUnused(source, data, numBytes, timeStamp);
    }
    virtual void inputHook() {}
    /** System messages (status 0xF0 and above) do not reach a consumer that answers true. */
    virtual bool ignoresSystemMessages() const { return true; }

protected:
    ~MidiInCallback() = default;
};

/** One MIDI input device: opened and started on demand, its messages made into events, with pairs
    of 7-bit controllers joined into 14-bit events while hiRes is on, and handed to the routing.
    Made and destroyed on the message thread; its messages arrive on the device's input thread, or
    on the thread that feeds an externally fed input. */
class MidiIn : public core::RefCounted, public platform::midi::InputCallback
{
public:
    MidiIn(const juce::String& name, MidiInCallback* callback, bool hiRes);
    ~MidiIn() override;

    /** Opens the device of this name when none is open and starts it; reports the start to the
        analytics sink. False when no device of the name is listed or it does not open. */
    bool start();
    /** Deletes the open device, which stops it. */
    bool close();
    /** Started and not closed since: a start that failed is retried by the next refresh. */
    bool isWanted() const noexcept { return wanted; }
    /** A device is open, or the input is externally fed. Any thread. */
    bool isOpen() const;
    /** Whether the source is this input's device; a null source matches an externally fed input. */
    bool matchesSource(platform::midi::InputDevice* source) const;

    const juce::String& getName() const noexcept { return name; }
    bool isHiRes() const noexcept { return hiRes.load(); }
    void setHiRes(bool on) noexcept { hiRes = on; }
    void setExternallyFed(bool fed) noexcept { externallyFed = fed; }

    /** Message thread. Channels are 1 to 16. The input thread takes the new pairs with its next
        message; the stored values start again from 0. */
    void clearControllerPairs();
    void addControllerPair(int channel, int msb, int lsb, bool reverseOrder);
    void removeControllerPair(int channel, int msb, int lsb);

    void handleIncomingMidiMessage(platform::midi::InputDevice* source, const juce::MidiMessage& message) override;
    void handlePartialSysexMessage(platform::midi::InputDevice* source, const juce::uint8* data, int numBytes,
                                   double timeStamp) override;

private:
    /** The 14-bit pairs of all 16 channels with the controllers' last values. */
    struct PairTables
    {
        struct Channel
        {
            std::map<uint8_t, uint8_t> msbValues, lsbValues;
            std::map<uint8_t, bool> reverseOrder;
            std::vector<std::pair<uint8_t, uint8_t>> pairs; // (lsb, msb)

            /** The msb paired with an lsb, or -1. */
            int msbOf(uint8_t lsb) const;
            bool isPaired(uint8_t controller) const;
        };
        std::array<Channel, 16> channels;

        static PairTables standard();
    };

    void publishPairs();
    MidiEvent makeEvent(const juce::MidiMessage& message);

    const juce::String name;
    MidiInCallback* const callback;
    std::atomic<bool> hiRes;
    std::atomic<bool> externallyFed { false };
    bool wanted = false; // message thread

    mutable std::mutex deviceLock; // guards the pointer only; the device is deleted outside it
    std::unique_ptr<platform::midi::InputDevice> device;

    // The message thread edits its own tables and publishes copies; the input thread swaps a new
    // copy in at its next message and owns the tables it uses.
    PairTables editedPairs;
    std::unique_ptr<PairTables> livePairs;
    realtime::ObjectHandOff<PairTables> pairHandOff;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiIn)
};

/** The program's MIDI inputs: follows the devices the system lists (told of each change by the
    backend's watch, or, from a backend that cannot tell, polled every 500 ms on the message
    thread's relay ticks), keeps one MidiIn per input it has taken on,
    publishes their names on "midiInputs", and routes each event to the consumers that asked for its
    input. One per process; message thread, except the routing. */
class MidiInputs : public mapping::Chip, private juce::AsyncUpdater
{
public:
    /** Which consumers receive the events of which input. */
    class Routing : public MidiInCallback
    {
    public:
        ~Routing();
        /** Adds the route unless it exists and starts the input (outside the routing's lock). */
        void addRoute(MidiIn* input, MidiInCallback* consumer);
        /** Removes the route; an input left without routes is closed (outside the lock). */
        void removeRoute(MidiIn* input, MidiInCallback* consumer);
        /** Drops every route of the input without closing it. */
        void removeRoutes(MidiIn* input);
        /** The first routed input the source matches. */
        core::Ref<MidiIn> findInput(platform::midi::InputDevice* source) const;
        /** Input thread: to each consumer of the source's open input, in route order. Active Sensing
            never passes, system messages not to consumers that ignore them. */
        void handleMidiEvent(platform::midi::InputDevice* source, const MidiEvent& event) override;
        int getNumRoutes(const MidiIn* input) const;

    private:
        MidiIn* findRouted(platform::midi::InputDevice* source) const;

        /** By the inputs' names as UTF-8 bytes, so that all routes of one input are adjacent. */
        struct ByName
        {
            bool operator()(const core::Ref<MidiIn>& a, const core::Ref<MidiIn>& b) const;
        };
        std::multimap<core::Ref<MidiIn>, MidiInCallback*, ByName> routes;
        juce::CriticalSection lock;
    };

    static MidiInputs& getInstance();
    /** At shut-down (after the MIDI set-up), and at the end of a test. */
    static void deleteInstance();

    MidiInputs();
    ~MidiInputs() override;

    void inputChanged(mapping::ChipPin*) override {}
    mapping::StringArrayPin* getInputsPin() const noexcept { return inputsPin; }

    /** Refreshes now, then whenever the backend's watch tells of a change (every 500 ms when the
        backend has no watch). A refresh also retries the start of every input whose start failed
        and that was not closed since, and publishes the names when one opens. */
    void startScanning(bool openAllDevices);
    /** Whether the devices are polled (the backend in use has no watch). */
    bool isPollingDevices() const { return scanTimer.isTimerRunning(); }
    /** Kept patterns: such inputs exist without a device and are never dropped (next refresh). */
    void addKeptInput(const juce::String& name);
    /** Excluded patterns: such devices are not taken on by themselves. */
    void excludeInput(const juce::String& name);
    void refreshInputs();

    /** Null for the empty name or one not registered (exact). */
    core::Ref<MidiIn> getInput(const juce::String& name) const;
    /** Routes the input's events to the consumer and starts it; false when the name is not
        registered. Whether the input is open afterwards is for the caller to ask (isOpen). */
    bool addCallback(const juce::String& name, MidiInCallback* consumer);
    void removeCallback(const juce::String& name, MidiInCallback* consumer);
    bool startInput(const juce::String& name, bool hiRes);
    bool closeInput(const juce::String& name);

    const juce::StringArray& getInputNames() const noexcept { return inputNames; }
    Routing& getRouting() noexcept { return routing; }

    /** 'Keys MK2 (2)' gives 'Keys MK2': a trailing "(n)" with n in decimal goes, with the blanks
        before it. Anything else comes back unchanged. */
    static juce::String stripDeviceIndex(const juce::String& name);
    /** The name equals the pattern, or is the pattern followed by a parenthesised suffix. */
    static bool matchesNamePattern(const juce::String& name, const juce::String& pattern);

private:
    struct Registered
    {
        juce::String name;
        int id;
        core::Ref<MidiIn> input;
    };

    void handleAsyncUpdate() override;
    void registerInput(const juce::String& name);
    static bool matchesAny(const juce::String& name, const juce::StringArray& patterns);

    mapping::StringArrayPin* const inputsPin;
    Routing routing;
    std::vector<Registered> registry;
    juce::StringArray inputNames;
    juce::StringArray keptNames, excludedNames;
    bool openAllDevices = true;
    realtime::TickTimer scanTimer { [this] { refreshInputs(); } };
    // The watch of the backend it was made from (a test may set another backend).
    std::unique_ptr<platform::midi::DeviceWatch> deviceWatch;
    platform::midi::Backend* watchedBackend = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiInputs)
};
} // namespace midi
