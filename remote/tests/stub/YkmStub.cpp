// A stand-in for the remote plug-in library, for tests only: it exports the library's entry points,
// logs every call, and plays a device (connecting, sending MIDI, disconnecting) on threads of its
// own when the test asks through the ykmStub* functions. Built without YKM_STUB_COMPLETE it lacks
// getDeviceType, as a broken library would.

#include "remote/ykm/YkmCallbacks.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::mutex stubLock;
std::vector<std::string> stubCalls;
std::vector<int16_t> stubAudio;
YkmCallbacks* stubCallbacks = nullptr;
std::thread stubDevice;
std::atomic<int> stubAccepted { -1 }; // -1 pending, else onDeviceConnected's result
std::atomic<bool> stubConnected { false };
std::atomic<bool> stubConnectDuringDisconnect { false };
std::atomic<int> stubNestedResult { -1 };

void stubLog(const std::string& call)
{
    const std::lock_guard<std::mutex> lock(stubLock);
    stubCalls.push_back(call);
}

std::string stubNumber(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", (double) value);
    return text;
}

YkmCallbacks* stubTarget()
{
    const std::lock_guard<std::mutex> lock(stubLock);
    return stubCallbacks;
}

void stubJoinDevice()
{
    if (stubDevice.joinable())
        stubDevice.join();
}
} // namespace

extern "C"
{
    __attribute__((visibility("default"))) void initYkm() { stubLog("initYkm"); }
    __attribute__((visibility("default"))) void deleteYkm()
    {
        stubJoinDevice();
        stubLog("deleteYkm");
    }
    __attribute__((visibility("default"))) void waitForIPadConnection() { stubLog("waitForIPadConnection"); }
    __attribute__((visibility("default"))) void disconnectYkm()
    {
        stubLog("disconnectYkm");
        stubJoinDevice();
        auto* callbacks = stubTarget();
        if (callbacks == nullptr)
            return;
        // The device thread calls back while this call waits for it.
        if (stubConnectDuringDisconnect.load())
        {
            std::thread([callbacks] { stubNestedResult = callbacks->onDeviceConnected() ? 1 : 0; }).join();
            return;
        }
        if (stubConnected.exchange(false))
            std::thread([callbacks] { callbacks->onDeviceDisconnected(); }).join();
    }
    __attribute__((visibility("default"))) void sendMidiSysexFx(const char* name, int number, int deck)
    {
        stubLog("sendMidiSysexFx(" + std::string(name) + "," + std::to_string(number) + "," + std::to_string(deck)
                + ")");
    }
    __attribute__((visibility("default"))) void sendMidiSysexTitle(const char* title, int slot)
    {
        stubLog("sendMidiSysexTitle(" + std::string(title) + "," + std::to_string(slot) + ")");
    }
    __attribute__((visibility("default"))) void sendMidiSysexBpm(int deck, float value)
    {
        stubLog("sendMidiSysexBpm(" + std::to_string(deck) + "," + stubNumber(value) + ")");
    }
    __attribute__((visibility("default"))) void sendMidiSysexTotalTime(int deck, float value)
    {
        stubLog("sendMidiSysexTotalTime(" + std::to_string(deck) + "," + stubNumber(value) + ")");
    }
    __attribute__((visibility("default"))) void sendMidiSysexPitch(int deck, float value)
    {
        stubLog("sendMidiSysexPitch(" + std::to_string(deck) + "," + stubNumber(value) + ")");
    }
    __attribute__((visibility("default"))) void sendMidiSysexElapsedTime(int deck, float value)
    {
        stubLog("sendMidiSysexElapsedTime(" + std::to_string(deck) + "," + stubNumber(value) + ")");
    }
    __attribute__((visibility("default"))) void sendMidiSysexLocatorTime(int locator, int deck, float seconds)
    {
        stubLog("sendMidiSysexLocatorTime(" + std::to_string(locator) + "," + std::to_string(deck) + ","
                + stubNumber(seconds) + ")");
    }
    __attribute__((visibility("default"))) void sendMidiSysexLocatorLength(int locator, int deck, float seconds)
    {
        stubLog("sendMidiSysexLocatorLength(" + std::to_string(locator) + "," + std::to_string(deck) + ","
                + stubNumber(seconds) + ")");
    }
    __attribute__((visibility("default"))) void sendMidiSysexPeaks(const void* bytes, int size, int deck)
    {
        if (deck == ykm::entry::audioStreamDeck)
        {
            // The output audio: kept, not logged.
            const auto* samples = static_cast<const int16_t*>(bytes);
            const std::lock_guard<std::mutex> lock(stubLock);
            stubAudio.insert(stubAudio.end(), samples, samples + size / 2);
            return;
        }
        stubLog("sendMidiSysexPeaks(" + std::to_string(size) + "," + std::to_string(deck) + ")");
    }
    __attribute__((visibility("default"))) void sendMidiMessage(unsigned char status, unsigned char data1,
                                                                unsigned char data2)
    {
        stubLog("sendMidiMessage(" + std::to_string(status) + "," + std::to_string(data1) + "," + std::to_string(data2)
                + ")");
    }
    __attribute__((visibility("default"))) void setYkmCallbacks(YkmCallbacks* callbacks)
    {
        stubLog(callbacks != nullptr ? "setYkmCallbacks(object)" : "setYkmCallbacks(null)");
        const std::lock_guard<std::mutex> lock(stubLock);
        stubCallbacks = callbacks;
    }
    __attribute__((visibility("default"))) const char* getDeviceName()
    {
        stubLog("getDeviceName");
        return "Stub Pad";
    }
    __attribute__((visibility("default"))) const char* getDeviceId()
    {
        stubLog("getDeviceId");
        return "";
    }
#ifdef YKM_STUB_COMPLETE
    __attribute__((visibility("default"))) int getDeviceType()
    {
        stubLog("getDeviceType");
        return 3;
    }
#endif

    // The test's controls -------------------------------------------------------------------------

    /** The calls so far, each ended by the character 0x1e (a title may hold line breaks); returns the length (the text
     * is cut to capacity). */
    __attribute__((visibility("default"))) int ykmStubCalls(char* out, int capacity)
    {
        const std::lock_guard<std::mutex> lock(stubLock);
        std::string all;
        for (const auto& call : stubCalls)
            all += call + "\x1e";
        std::strncpy(out, all.c_str(), (size_t) capacity);
        return (int) all.size();
    }
    __attribute__((visibility("default"))) void ykmStubReset()
    {
        stubJoinDevice();
        const std::lock_guard<std::mutex> lock(stubLock);
        stubCalls.clear();
        stubAudio.clear();
        stubAccepted = -1;
        stubNestedResult = -1;
        stubConnectDuringDisconnect = false;
    }
    /** A device connects on a thread of the stub and, when taken, sends the MIDI note-on 0x90 0x40 0x64. */
    __attribute__((visibility("default"))) void ykmStubConnectDevice()
    {
        stubJoinDevice();
        stubAccepted = -1;
        stubDevice = std::thread([] {
            auto* callbacks = stubTarget();
            const bool taken = callbacks != nullptr && callbacks->onDeviceConnected();
            stubConnected = taken;
            if (taken)
            {
                const unsigned char noteOn[] = { 0x90, 0x40, 0x64 };
                callbacks->onMidiReceived(noteOn, 3);
            }
            stubAccepted = taken ? 1 : 0;
        });
    }
    /** -1 while a connection is pending, else whether the device was taken. */
    __attribute__((visibility("default"))) int ykmStubAccepted() { return stubAccepted.load(); }
    /** The device goes away (on a thread of the stub). */
    __attribute__((visibility("default"))) void ykmStubDisconnectDevice()
    {
        stubJoinDevice();
        stubDevice = std::thread([] {
            if (auto* callbacks = stubTarget(); callbacks != nullptr && stubConnected.exchange(false))
                callbacks->onDeviceDisconnected();
        });
    }
    /** From now on disconnectYkm has a device connect, and waits for that callback, before it returns. */
    __attribute__((visibility("default"))) void ykmStubConnectDuringDisconnect() { stubConnectDuringDisconnect = true; }
    /** What the nested onDeviceConnected returned: -1 none came, else 0 or 1. */
    __attribute__((visibility("default"))) int ykmStubNestedResult() { return stubNestedResult.load(); }
    /** The output audio received so far (up to capacity samples); returns the count received. */
    __attribute__((visibility("default"))) int ykmStubAudio(int16_t* out, int capacity)
    {
        const std::lock_guard<std::mutex> lock(stubLock);
        if (out != nullptr && capacity > 0)
            std::memcpy(out, stubAudio.data(), sizeof(int16_t) * std::min((size_t) capacity, stubAudio.size()));
        return (int) stubAudio.size();
    }
}
