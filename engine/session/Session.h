#pragma once

#include "engine/audio/SessionBeatDevice.h"
#include "engine/audio/VirtualAudioIO.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace tarvelion_engine
{
/** The live session, as far as the audio graph needs it: it owns the fixed-block driver (two in,
    two out) and the root of the graph (the beat device), and answers what the clock, the device
    and the pad processors ask. Made and deleted on the message thread; at most one lives. */
class Session
{
public:
    Session();
    /** Removes the driver from the audio device first, then the root from the driver. */
    ~Session();

    /** The live session, or null. Any thread (lock-free). */
    static Session* getInstance() noexcept;

    /** Sets the driver's processor to the root, then installs the driver as the audio device's
        callback (when the program has an audio device). */
    void startAudio();

    /** True in the plug-in build while the processor follows the host transport. */
    bool isPluginHostSyncActive() const { return false; }
    /** Asks Link for the session clock's tempo when the session's Link connection is enabled. Any
        thread; the connection arrives with the session's audio processor, so there is none yet. */
    void pushTempoToLink() {}
    /** With the Recording feature: stops a recording in progress (or one waiting for its signal)
        and finalises its file. Message thread. */
    void stopRecordingIfActive();
    /** Unless the recorder records: pauses it and closes its open files (every one for -1, else the
        file of that slot). Message thread. */
    void releaseRecordingFiles(int index);
    /** Publishes the beat position to the transport's listeners (message thread); the transport
        controller is not here yet. */
    void updateBeatPosition() {}

    /** The lock that excludes the audio thread: the device manager's audio-callback lock while the
        audio device has a device open, else the session's own. Re-entrant. */
    const juce::CriticalSection& getAudioLock() const;

    BeatClock& getBeatClock() { return beatDevice.getClock(); }
    SessionBeatDevice& getBeatDevice() { return beatDevice; }
    VirtualAudioIO& getDriver() { return driver; }

private:
    static std::atomic<Session*> instance;

    juce::CriticalSection processorLock;
    SessionBeatDevice beatDevice;
    VirtualAudioIO driver { 2, 2 }; // declared after the root: it goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Session)
};
} // namespace tarvelion_engine
