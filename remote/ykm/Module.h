#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace rec
{
class BufferingAudioSinkThread;
}

namespace ykm
{
/** A user of the remote plug-in's device (the MIDI subsystem): offered each device, and told of its
    MIDI and its coming and going. */
class ModuleListener
{
public:
    virtual ~ModuleListener() = default;
    /** The library's thread. */
    virtual void midiMessageReceived(const juce::MidiMessage& message) = 0;
    /** The message thread, as are the two below. */
    virtual void deviceConnected() = 0;
    virtual void deviceDisconnected() = 0;
    virtual bool acceptDevice(const juce::String& name, const juce::String& id) = 0;
};

/** The program's bridge to the remote plug-in library libYkm.so, loaded at run time from beside the
    executable only: it binds the library's entry points, receives its callbacks, offers the device
    to the listeners, and forwards MIDI and display values to the device through a request thread
    of its own. One per process (getInstance). */
class Module
{
public:
    static constexpr const char* deviceName = "YKM";

    struct ListEntry
    {
        juce::String name;
        bool enabled = false;
    };

    /** The process-wide module, created on first use. */
    static Module& getInstance();
    /** Message thread, at shut-down (and at the end of a test run). */
    static void deleteInstance();

    Module();
    ~Module();

    /** Loads and waits for a device, or asks the library to disconnect (it is unloaded when the
        disconnection comes). error is cleared, and set only by a failed load. Whether loaded. */
    bool setEnabled(bool enable, juce::String& error);
    bool isLoaded() const;
    bool isConnected() const;
    void waitForConnection();
    void disconnect();

    /** Message thread. */
    void addListener(ModuleListener* listener);
    void removeListener(ModuleListener* listener);

    /** Queues every three-byte event; never blocks on the device. */
    void sendMidiBuffer(const juce::MidiBuffer& buffer);
    void setIndicator(bool on);
    void setTitle(const juce::String& first, const juce::String& second, const juce::String& third, int slot);
    void setBpm(int deck, float bpm);
    void setTotalTime(int deck, float ms);
    void setPitch(int deck, float pitch);
    void setElapsedTime(int deck, float ms);
    void setLocatorTime(int locator, int deck, bool isSet, float ms);
    void setLocatorLength(int locator, int deck, float ms);
    void setPeaks(const void* data, int size, int deck);
    void setFxList(const std::vector<ListEntry>& list, int deck);
    void resendAll();
    int getDeviceValue() const;

    /** The audio thread that streams the output mix to the library (created on first call, owned
        here): add it to the audio device as a callback and start it. */
    rec::BufferingAudioSinkThread& getAudioThread();
    /** The audio thread's gain (ramped over a block). */
    void setAudioGain(float gain);

    class Impl;

private:
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE(Module)
};
} // namespace ykm
