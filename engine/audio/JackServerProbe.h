#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace tarvelion_engine
{
/** Reads, on a thread of its own, whether a JACK server serves clients and has somewhere to play:
    the framework's JACK type lists the server's clients (never starting a server), and a list with
    a client that takes output is the finding, for JackDeviceType to adopt. The framework's scan
    opens and closes a JACK client, and libjack can hang for good in such a close; here that holds
    this thread, never the window.
    One probe runs at a time; a probe still blocked when the object goes is left to end alone.
    Any thread. */
class JackServerProbe
{
public:
    JackServerProbe();
    /** Waits a few seconds for a running probe; one still blocked then is left behind. */
    ~JackServerProbe();

    /** Starts a probe unless one is running. */
    void start();
    /** Waits at most timeout for a running probe to end; true when none runs. */
    bool waitUntilEnded(std::chrono::milliseconds timeout) const;
    /** The list of the last probe since the last call that found the server ready (taken once);
        null when none did. */
    std::unique_ptr<juce::AudioIODeviceType> takeScan();
    /** True while a probe runs. */
    bool isRunning() const;

    /** One probe, on the calling thread: the framework's JACK type with the server's list when the
        server took the scan's client and has a client that takes output; null otherwise. */
    static std::unique_ptr<juce::AudioIODeviceType> scanServer();

private:
    struct State
    {
        mutable std::mutex lock;
        mutable std::condition_variable ended;
        bool running = false;
        std::unique_ptr<juce::AudioIODeviceType> scan;
    };
    const std::shared_ptr<State> state;
};
} // namespace tarvelion_engine
