#pragma once

// The module's inner parts, apart so that tests reach the resampler and the threads.

#include "media/recorder/BufferingAudioSinkThread.h"
#include "remote/ykm/Module.h"
#include "remote/ykm/YkmCallbacks.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <thread>

namespace ykm
{
/** Sample-rate conversion of the output mix to 44100 Hz: a second-order Butterworth low-pass
    (bilinear transform) at the lower Nyquist rate and linear interpolation through a ring buffer. */
class YkmResampler
{
public:
    explicit YkmResampler(int numChannels);

    /** Input samples per output sample. */
    void setRatio(double newRatio) { ratio = newRatio; }
    double getRatio() const { return ratio; }
    /** Sizes the ring for blocks of blockSize, clears it and the filter. */
    void prepare(int blockSize);
    /** Resamples m input samples into at most o output samples; how many it produced. */
    int process(const float* const* input, int m, float* const* output, int o);

private:
    void design();
    double filter(int channel, double x);

    const int numChannels;
    double ratio = 1.0, designedRatio = 0.0;
    juce::AudioBuffer<float> ring;
    int readPosition = 0, buffered = 0;
    double fraction = 0.0;
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    struct FilterState
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    std::vector<FilterState> state;
};

class Module::Impl : public YkmCallbacks, private juce::AsyncUpdater
{
public:
    class YkmMidiThread;
    class YkmAudioThread;

    struct YkmRequest
    {
        int kind = 0;
        std::vector<uint8_t> data;
        float value = 0;
        int index = 0;
        int secondIndex = 0;
        bool isLength = false; // a locator request: a length, else a position
        juce::String text;
    };

    // The library's entry points, each a harmless default until bound; read from several threads.
    struct Table
    {
        std::atomic<entry::Plain> initYkm, deleteYkm, waitForIPadConnection, disconnectYkm;
        std::atomic<entry::SendFx> sendMidiSysexFx;
        std::atomic<entry::SendTitle> sendMidiSysexTitle;
        std::atomic<entry::SendDeckValue> sendMidiSysexBpm, sendMidiSysexTotalTime, sendMidiSysexPitch,
            sendMidiSysexElapsedTime;
        std::atomic<entry::SendLocator> sendMidiSysexLocatorTime, sendMidiSysexLocatorLength;
        std::atomic<entry::SendPeaks> sendMidiSysexPeaks;
        std::atomic<entry::SendAudio> sendAudioBlock;
        std::atomic<entry::SendMidiMessage> sendMidiMessage;
        std::atomic<entry::SetCallbacks> setYkmCallbacks;
        std::atomic<entry::GetText> getDeviceName, getDeviceId;
        std::atomic<entry::GetInt> getDeviceType;
    };

    Impl();
    ~Impl() override;

    bool setEnabled(bool enable, juce::String& error);
    void addListener(ModuleListener* listener);
    void removeListener(ModuleListener* listener);
    void queue(YkmRequest request);

    // YkmCallbacks: the library's threads.
    void onMidiReceived(const void* data, int size) override;
    bool onDeviceConnected() override;
    void onDisconnectRequest() override;
    void onDeviceDisconnected() override;

    Table table;
    // Calls of the send entry points under way on the request and audio threads: the library is
    // closed only once none is (a call that starts later finds the defaults).
    std::atomic<int> callsInFlight { 0 };
    struct CallInFlight
    {
        explicit CallInFlight(Impl& i) : impl(i) { impl.callsInFlight.fetch_add(1); }
        ~CallInFlight() { impl.callsInFlight.fetch_sub(1); }
        Impl& impl;
    };
    std::atomic<bool> loaded { false }, closing { false }, connected { false }, disconnectRequested { false };
    std::atomic<int> deviceValue { 220 };
    std::unique_ptr<YkmMidiThread> midiThread;
    std::unique_ptr<YkmAudioThread> audioThread;

    // The display cache, replayed by resendAll.
    juce::CriticalSection cacheLock;
    std::array<juce::String, 3> titles;
    std::array<float, 2> tempo { 0, 0 }, totalTime { 0, 0 }, pitch { 1, 1 }, elapsedTime { 0, 0 };
    // Per deck, indexed by locator number (0 to 8); a length exists for locators 1 to 8.
    std::array<std::array<float, 9>, 2> locatorPositions, locatorLengths;
    std::array<std::vector<uint8_t>, 2> peaks;
    std::array<int, 2> peaksSize { -1, -1 };
    std::array<std::map<juce::String, int>, 2> fxNumbers;
    std::array<std::map<juce::String, bool>, 2> fxEnabled;
    bool indicator = false;

private:
    bool load(juce::String& error);
    void unload();
    void bindOnAcceptance();
    void unbindSends();
    void resetTable();
    bool acceptOnMessageThread();
    void tellListeners(void (ModuleListener::*call)());
    std::optional<bool> runOnMessageThread(std::function<bool()> work, int timeoutMs);
    void handleAsyncUpdate() override { unload(); }
    static bool messageLoopQuits();

    // While the message thread is inside the library: a callback from it must not wait for the
    // message thread.
    struct InLibrary
    {
        explicit InLibrary(Impl& i) : impl(i) { impl.messageThreadInLibrary.store(true); }
        ~InLibrary() { impl.messageThreadInLibrary.store(false); }
        Impl& impl;
    };
    std::atomic<bool> messageThreadInLibrary { false };

    juce::DynamicLibrary library;
    std::array<void*, 10> resolvedOnAcceptance {};
    juce::CriticalSection lock; // the listener set
    std::set<ModuleListener*> listeners;
    juce::WeakReference<Impl> self;

    JUCE_DECLARE_WEAK_REFERENCEABLE(Impl)
};

/** Calls the library's send entry points one request at a time, with 1 ms after each, so that the
    callers never wait on the device. */
class Module::Impl::YkmMidiThread : public juce::Thread
{
public:
    explicit YkmMidiThread(Impl& owner);
    ~YkmMidiThread() override;

    /** Any thread: queued only while running and a device is connected. */
    void enqueue(YkmRequest request);
    void clearQueue();
    /** Asks the thread to end, wakes it and waits up to timeoutMs; the queue is discarded. */
    void stop(int timeoutMs);
    void run() override;

private:
    void perform(const YkmRequest& request);

    Impl& impl;
    juce::CriticalSection queueLock;
    std::deque<YkmRequest> requests;
    juce::WaitableEvent wake;
};

/** Streams the output mix to the library: blocks of 128 stereo samples at the device rate become
    mono 16-bit samples at 44100 Hz, with a gain ramped over a block. */
class Module::Impl::YkmAudioThread : public rec::BufferingAudioSinkThread
{
public:
    static constexpr int blockFrames = 128;
    /** The lowest device rate served; the buffers hold what one block gives at that rate. */
    static constexpr double lowestRate = 8000.0;

    explicit YkmAudioThread(Impl& owner);
    ~YkmAudioThread() override;

    void setGain(float gain) { targetGain.store(gain); }
    float getGain() const { return targetGain.load(); }
    void prepare(int blockSize, double sampleRate) override;

protected:
    void processBlock(juce::AudioBuffer<float>& block) override;
    void handleOverflow() override {}

private:
    Impl& impl;
    YkmResampler resampler { 2 };
    std::atomic<double> pendingRatio { -1.0 }; // set by prepare, taken by the sink thread
    juce::AudioBuffer<float> output;
    int16_t* samples16 = nullptr;
    std::atomic<float> targetGain { 1.0f };
    float previousGain = 1.0f;
};
} // namespace ykm
