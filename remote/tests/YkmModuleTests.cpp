/*
 * Drives the ykm module against a stub of libYkm.so, which records the calls made to it and can
 * play a device that connects and disconnects. Tests enable the module first, then open the same
 * loaded library through Stub to steer it and read its record. Results come back asynchronously,
 * so the tests pump the message loop until a condition holds before they compare. Other tests run
 * the request thread against a function table filled by hand, check the audio path sample by
 * sample, and start a copy of this executable to see where the library is loaded from.
 */
#include "dsp/tests/DspTestSupport.h"
#include "media/recorder/BufferingAudioSinkThread.h"
#include "remote/ykm/Module.h"
#include "remote/ykm/ModuleImpl.h"
#include "tests/MessageLoop.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <sstream>
#include <unistd.h>

namespace ykm
{
namespace
{
using tarvelion::test::pumpUntil;

// The initialiser is run for its effect at program start; nothing reads the value, hence
// maybe_unused.
[[maybe_unused]] const bool ykmReleasesTheSignalLibrary = dsptest::releaseLibraryAfterTheRun();

const juce::File ykmExecutable() { return juce::File::getSpecialLocation(juce::File::currentExecutableFile); }

// The stub's test controls, found in the copy the module loaded.
struct Stub
{
    void* handle = nullptr;
    template <typename F>
    F get(const char* name) const
    {
        return reinterpret_cast<F>(::dlsym(handle, name));
    }
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so a Stub has to
    // be made after setEnabled(true) has succeeded; made earlier, its handle is null. The handle
    // counts as a reference of its own, which keeps the library mapped, and its record readable,
    // after the module has let go of it.
    Stub()
    {
        handle =
            ::dlopen(ykmExecutable().getSiblingFile("libYkm.so").getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    }
    ~Stub()
    {
        if (handle != nullptr)
            ::dlclose(handle);
    }
    juce::StringArray calls() const
    {
        // The buffer starts zeroed and its last byte is held back from the stub, so the text is
        // terminated even when it fills the rest.
        std::vector<char> text(1 << 16);
        get<int (*)(char*, int)>("ykmStubCalls")(text.data(), (int) text.size() - 1);
        juce::StringArray calls;
        // Calls are separated by the byte 0x1e rather than by a newline, because a recorded title
        // can itself contain a newline.
        calls.addTokens(juce::String::fromUTF8(text.data()), "\x1e", "");
        calls.removeEmptyStrings(false);
        return calls;
    }
    /** The calls that reach the device (the send entry points). */
    juce::StringArray sends() const
    {
        juce::StringArray found;
        for (const auto& call : calls())
            if (call.startsWith("send"))
                found.add(call);
        return found;
    }
    void reset() const { get<void (*)()>("ykmStubReset")(); }
    // Negative until the module has answered the offered device, then 1 if it was taken and 0 if
    // it was refused.
    int accepted() const { return get<int (*)()>("ykmStubAccepted")(); }
    void connect() const { get<void (*)()>("ykmStubConnectDevice")(); }
    void disconnect() const { get<void (*)()>("ykmStubDisconnectDevice")(); }
};

struct Listener : ModuleListener
{
    bool accepts = true;
    // Atomic because a test polls it while messages may arrive. lastMidi is written before the
    // count goes up, so a test that has seen the new count can read the message that belongs to
    // it.
    std::atomic<int> midi { 0 };
    juce::MidiMessage lastMidi;
    int connected = 0, disconnected = 0;
    juce::String offeredName, offeredId;

    void midiMessageReceived(const juce::MidiMessage& message) override
    {
        lastMidi = message;
        ++midi;
    }
    void deviceConnected() override { ++connected; }
    void deviceDisconnected() override { ++disconnected; }
    // Records what was offered and answers with accepts, which a test must set before the device
    // connects.
    bool acceptDevice(const juce::String& name, const juce::String& id) override
    {
        offeredName = name;
        offeredId = id;
        return accepts;
    }
};

// Owns a module, a listener and, once the library is loaded, the stub's controls. The listener is
// not registered here: each test that needs it adds it before connecting, since the offer of a
// device goes to the listeners.
class YkmModuleTest : public ::testing::Test
{
protected:
    void SetUp() override { dsptest::useGenericBackend(); }

    /** Enables the module and connects the stub's device; whether the device was taken. */
    bool enableAndConnect()
    {
        juce::String error;
        // EXPECT rather than ASSERT, since gtest's fatal assertions return without a value and
        // can't be used in a function returning bool.
        EXPECT_TRUE(module->setEnabled(true, error)) << error;
        stub = std::make_unique<Stub>();
        EXPECT_NE(stub->handle, nullptr);
        stub->connect();
        EXPECT_TRUE(pumpUntil([&] { return stub->accepted() >= 0; }));
        return stub->accepted() == 1;
    }

    // Declared first so that JUCE is initialised before the module is built and shut down after
    // the other members are gone.
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<Module> module = std::make_unique<Module>();
    Listener listener;
    std::unique_ptr<Stub> stub;

    void TearDown() override
    {
        // The order matters: the stub is reset while its handle is valid, the module goes while
        // the listener it may still point to is alive, and the handle is released last so that the
        // library stays mapped during the module's destruction.
        if (stub != nullptr)
            stub->reset();
        module.reset();
        stub.reset();
    }
};

TEST_F(YkmModuleTest, LoadingBindsTheLibraryAndWaitsForADevice)
{
    // Starts non-empty to show that a successful call clears the text.
    juce::String error = "left over";
    ASSERT_TRUE(module->setEnabled(true, error));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(module->isLoaded());
    // A local Stub, so the fixture's own stays null and TearDown skips its reset; that is why this
    // test resets the record itself.
    Stub s;
    EXPECT_EQ(s.calls().joinIntoString("|"), "initYkm|setYkmCallbacks(object)|waitForIPadConnection");
    s.reset();
}

TEST_F(YkmModuleTest, AnAcceptedDeviceSendsMidiToTheListenersAndTheDisplayValuesReachIt)
{
    module->addListener(&listener);
    ASSERT_TRUE(enableAndConnect());
    EXPECT_TRUE(module->isConnected());
    EXPECT_EQ(listener.offeredName, "Stub Pad");
    EXPECT_EQ(listener.offeredId, "-- Unknown --");
    EXPECT_EQ(listener.connected, 1);
    ASSERT_TRUE(pumpUntil([&] { return listener.midi.load() == 1; }));
    EXPECT_TRUE(listener.lastMidi.isNoteOn());
    EXPECT_EQ(listener.lastMidi.getNoteNumber(), 0x40);
    EXPECT_EQ(module->getDeviceValue(), 220);

    juce::MidiBuffer buffer;
    // A two-byte event is placed ahead of a three-byte note-on. The case below expects just the
    // note-on, 144,60,100, so sendMidiBuffer has to drop the shorter event.
    const uint8_t twoBytes[] = { 0xc0, 0x05 };
    buffer.addEvent(twoBytes, 2, 0);
    buffer.addEvent(juce::MidiMessage::noteOn(1, 60, (uint8_t) 100), 1);

    // Each action and what reaches the device, in order.
    const std::vector<std::pair<std::function<void()>, juce::StringArray>> cases {
        { [&] {
             // The list is announced by an entry with an empty name and the size, 3. Then each
             // effect follows with its number: those switched on count up, x as 1 and z as 2,
             // while y is off and gets 0.
             module->setFxList({ { "x", true }, { "y", false }, { "z", true } }, 0);
         },
          { "sendMidiSysexFx(,3,0)", "sendMidiSysexFx(x,1,0)", "sendMidiSysexFx(y,0,0)", "sendMidiSysexFx(z,2,0)" } },
        { [&] { module->setTitle("", "", "", 0); }, { "sendMidiSysexTitle(,0)" } },
        { [&] { module->setTitle("a", "b", "c", 2); }, { "sendMidiSysexTitle(a \n b : c,2)" } },
        { [&] { module->sendMidiBuffer(buffer); }, { "sendMidiMessage(144,60,100)" } },
        { [&] { module->setIndicator(true); }, { "sendMidiMessage(146,18,127)" } },
        { [&] { module->setLocatorTime(3, 1, false, 1500); }, { "sendMidiSysexLocatorTime(3,1,-666)" } },
        { [&] { module->setLocatorTime(8, 0, true, 2500); }, { "sendMidiSysexLocatorTime(8,0,2.5)" } },
        { [&] { module->setLocatorLength(1, 0, 500); }, { "sendMidiSysexLocatorLength(1,0,0.5)" } },
        { [&] { module->setTotalTime(1, 90000); }, { "sendMidiSysexTotalTime(1,90)" } },
        { [&] { module->setPeaks("abcd", 4, 1); }, { "sendMidiSysexPeaks(4,1)" } },
    };
    // Times go in as thousandths and reach the device in seconds: 2500 becomes 2.5 and 90000
    // becomes 90. With the third argument of setLocatorTime false, the 1500 is dropped and -666 is
    // sent in its place.
    for (const auto& c : cases)
    {
        const auto& expected = c.second;
        SCOPED_TRACE(expected[0].toStdString());
        const int before = stub->sends().size();
        c.first();
        // Sending happens later than the call, so this waits for at least the expected number. The
        // comparison then covers everything added since the count was taken, so a surplus call
        // already recorded fails it too.
        ASSERT_TRUE(pumpUntil([&] { return stub->sends().size() >= before + c.second.size(); }));
        juce::StringArray added(stub->sends());
        added.removeRange(0, before);
        EXPECT_EQ(added.joinIntoString("|"), expected.joinIntoString("|"));
    }

    // The device goes: the listeners hear of it, and nothing is queued until a device is taken again.
    stub->disconnect();
    ASSERT_TRUE(pumpUntil([&] { return listener.disconnected == 1; }));
    EXPECT_FALSE(module->isConnected());
    EXPECT_TRUE(module->isLoaded());
    // The library is told to wait for the next device.
    EXPECT_TRUE(pumpUntil([&] { return stub->calls().strings.getLast() == "waitForIPadConnection"; }));
    // There is no event to wait for when nothing should happen. The loop is pumped for a while
    // instead, giving a wrongly queued request the time to show up in the count.
    const int sent = stub->sends().size();
    module->setBpm(0, 120);
    module->resendAll();
    tarvelion::test::pump(30);
    EXPECT_EQ(stub->sends().size(), sent);
    module->removeListener(&listener);
}

TEST_F(YkmModuleTest, ADeviceNoListenerTakesIsRefusedAndGetsNothing)
{
    listener.accepts = false;
    module->addListener(&listener);
    // False here means the module answered with a refusal: the helper has pumped until an answer
    // was there.
    EXPECT_FALSE(enableAndConnect());
    EXPECT_FALSE(module->isConnected());
    EXPECT_EQ(listener.connected, 0);
    module->setTitle("a", "b", "c", 0);
    module->setIndicator(true);
    tarvelion::test::pump(30);
    EXPECT_TRUE(stub->sends().isEmpty());
    module->removeListener(&listener);
}

TEST_F(YkmModuleTest, DisablingDisconnectsAndUnloadsWhenTheLibraryReportsTheDisconnection)
{
    module->addListener(&listener);
    ASSERT_TRUE(enableAndConnect());
    juce::String error;
    // The result tells whether the module is on, so false is the expected answer to switching it
    // off, and the empty error shows that nothing failed. Unloading follows later, once the
    // disconnection is reported, hence the pumping.
    EXPECT_FALSE(module->setEnabled(false, error));
    EXPECT_EQ(error, "");
    ASSERT_TRUE(pumpUntil([&] { return !module->isLoaded(); }));
    EXPECT_EQ(listener.disconnected, 1);
    // Readable although the module has unloaded, because the stub's handle still holds the
    // library. The last three calls show the callbacks being cleared before deleteYkm, so none can
    // arrive during the deletion.
    juce::StringArray calls = stub->calls();
    calls.removeRange(0, calls.size() - 3);
    EXPECT_EQ(calls.joinIntoString("|"), "disconnectYkm|setYkmCallbacks(null)|deleteYkm");
    module->removeListener(&listener);
}

TEST_F(YkmModuleTest, ALibraryCallingBackDuringItsDisconnectionDoesNotHangTheProgram)
{
    module->addListener(&listener);
    juce::String error;
    ASSERT_TRUE(module->setEnabled(true, error));
    // Made after enabling, as it needs the loaded library, and used to arm a connection that the
    // stub attempts from inside disconnectYkm. No device was connected before, so a listener count
    // of 0 shows that the nested attempt was not announced.
    stub = std::make_unique<Stub>();
    stub->get<void (*)()>("ykmStubConnectDuringDisconnect")();
    // disconnectYkm waits for a device thread that waits for this (the message) thread.
    EXPECT_FALSE(module->setEnabled(false, error));
    EXPECT_EQ(stub->get<int (*)()>("ykmStubNestedResult")(), 0);
    EXPECT_EQ(listener.connected, 0);
    module->removeListener(&listener);
}

// The request thread's entry point for titles in the next test: records, and waits while held.
std::mutex ykmThreadCallsLock;
// Written on the request thread and read on the test's thread, so each access takes
// ykmThreadCallsLock.
std::vector<std::string> ykmThreadCalls;
std::atomic<bool> ykmThreadHold { false }, ykmThreadEntered { false };
// Raises ykmThreadEntered before it waits, which tells the test that a request has left the queue
// and is inside the call. The title is copied into a string, so the record doesn't depend on the
// caller's text staying alive.
void ykmThreadRecordTitle(const char* title, int)
{
    ykmThreadEntered = true;
    while (ykmThreadHold.load())
        std::this_thread::yield();
    const std::lock_guard<std::mutex> lock(ykmThreadCallsLock);
    ykmThreadCalls.push_back(title);
}
// Returns a copy made under the lock, which the caller can compare while the thread goes on
// recording.
std::vector<std::string> ykmThreadCallsSoFar()
{
    const std::lock_guard<std::mutex> lock(ykmThreadCallsLock);
    return ykmThreadCalls;
}

TEST(YkmMidiThread, RunsRequestsInOrderSkipsKindSixAndDiscardsWhatWaitsWhenStopped)
{
    // Built without a Module or a library: the one table entry these requests use is filled in,
    // and connected is set by hand because requests are not queued without a device.
    Module::Impl impl;
    impl.table.sendMidiSysexTitle = ykmThreadRecordTitle;
    impl.connected = true;
    auto request = [](int kind, const char* text) {
        Module::Impl::YkmRequest r;
        r.kind = kind;
        r.text = text;
        return r;
    };
    // Not running: nothing is queued.
    impl.queue(request(0, "early"));
    impl.midiThread->startThread();
    impl.queue(request(0, "a"));
    impl.queue(request(6, "skipped"));
    impl.queue(request(0, "b"));
    ASSERT_TRUE(pumpUntil([] { return ykmThreadCallsSoFar().size() == 2; }));

    // One request held in the library while two more wait: asked to stop, the thread ends after it.
    ykmThreadEntered = false;
    // The entered flag was left true by "a" and "b", so it is cleared first, and the hold is
    // raised before "held" is queued; otherwise the thread could run straight through it.
    ykmThreadHold = true;
    impl.queue(request(0, "held"));
    ASSERT_TRUE(pumpUntil([] { return ykmThreadEntered.load(); }));
    impl.queue(request(0, "c"));
    impl.queue(request(0, "d"));
    // The exit is signalled before the hold is lifted. The other way round, the thread could
    // return from "held" and start on "c" before it saw the signal.
    impl.midiThread->signalThreadShouldExit();
    ykmThreadHold = false;
    impl.midiThread->stop(5000);
    EXPECT_EQ(ykmThreadCallsSoFar(), (std::vector<std::string> { "a", "b", "held" }));
    {
        const std::lock_guard<std::mutex> lock(ykmThreadCallsLock);
        // The list is global, so it is emptied for a repeated run in the same process, whose wait
        // for two entries would otherwise count the old ones.
        ykmThreadCalls.clear();
    }
}

// The second-order Butterworth resampler computed with scipy, and the same measures of what the
// library received: "<expected rms> <received rms> <expected Hz> <received Hz> <largest difference>".
constexpr const char* ykmResamplerCheck = R"PY(
import sys
import numpy as np
from scipy.signal import butter, lfilter
received = np.fromfile(sys.argv[1], dtype="<i2").astype(float)
received = np.where(received < 0, received / 32768, received / 32767)
rate, frames, amplitude, tone = float(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
ratio = rate / 44100.0
b, a = butter(2, 2 * (0.5 / ratio))
filtered = lfilter(b, a, amplitude * np.sin(2 * np.pi * tone * np.arange(frames) / rate))
at = np.arange(int((frames - 2) / ratio)) * ratio
i = np.floor(at).astype(int)
f = at - i
expected = 2 * (filtered[i] * (1 - f) + filtered[i + 1] * f)
def measure(s):
    s = s[2000:len(s) - 200]
    up = np.where((s[:-1] < 0) & (s[1:] >= 0))[0]
    t = up + (-s[up]) / (s[up + 1] - s[up])
    return np.sqrt(np.mean(s * s)), (len(t) - 1) * 44100.0 / (t[-1] - t[0])
n = min(len(expected), len(received))
er, eh = measure(expected[:n])
rr, rh = measure(received[:n])
print(er, rr, eh, rh, np.max(np.abs(expected[:n - 200] - received[:n - 200])))
)PY";

TEST_F(YkmModuleTest, A1kHzSineAt48kHzReachesTheLibraryAsTheButterworthResamplerGivesIt)
{
    module->addListener(&listener);
    ASSERT_TRUE(enableAndConnect());
    auto& audio = module->getAudioThread();
    constexpr double rate = 48000;
    // 63 blocks of 256 are 16128 frames.
    constexpr int blockSize = 256, frames = 63 * blockSize;
    constexpr float amplitude = 0.25f;
    audio.prepare(blockSize, rate);
    juce::AudioBuffer<float> block(2, blockSize);
    for (int start = 0; start < frames; start += blockSize)
    {
        // The phase runs on from start + i, so the sine has no jump at block borders. Both
        // channels carry the same sample, so their mono sum has amplitude 0.5.
        for (int i = 0; i < blockSize; ++i)
            for (int c = 0; c < 2; ++c)
                block.setSample(
                    c, i,
                    amplitude * (float) std::sin(2 * juce::MathConstants<double>::pi * 1000 * (start + i) / rate));
        audio.pushBlock(block);
    }
    audio.start();
    // Draining comes before the stub's audio is read, so that the count covers the blocks pushed
    // above.
    ASSERT_TRUE(audio.stopAndDrain(5000));

    std::vector<int16_t> received(frames);
    const int count = stub->get<int (*)(int16_t*, int)>("ykmStubAudio")(received.data(), frames);
    // Interpolation needs a sample and its successor, so the end of the input yields no output:
    // (16128 - 2) x 44100 / 48000 is about 14816 samples.
    ASSERT_NEAR(count, (frames - 2) * 44100.0 / rate, 2);
    const juce::File file("/tmp/tarvelion-ykm-audio-" + juce::String(::getpid()) + ".raw");
    file.replaceWithData(received.data(), sizeof(int16_t) * (size_t) count);
    // The script is passed to the shell inside single quotes, so it must not contain one itself.
    // Python's errors are merged into the output; they then fail the parse below and are printed
    // with it.
    const auto output = tarvelion::test::runAndRead("/usr/bin/python3 -c '" + std::string(ykmResamplerCheck) + "' "
                                                    + file.getFullPathName().toStdString() + " 48000 "
                                                    + std::to_string(frames) + " 0.25 1000 2>&1");
    file.deleteFile();
    std::istringstream values(output);
    double expectedRms = 0, receivedRms = 0, expectedHz = 0, receivedHz = 0, largestDifference = 1;
    ASSERT_TRUE(values >> expectedRms >> receivedRms >> expectedHz >> receivedHz >> largestDifference) << output;
    // Stereo summed to mono: about twice the amplitude over the square root of two.
    EXPECT_NEAR(expectedRms, 2 * amplitude / std::sqrt(2.0), 0.01);
    EXPECT_NEAR(receivedRms, expectedRms, expectedRms * 0.002);
    EXPECT_NEAR(expectedHz, 1000, 0.5);
    EXPECT_NEAR(receivedHz, expectedHz, 0.05);
    // Sample for sample, but for the 16-bit rounding.
    EXPECT_LT(largestDifference, 2.0 / 32767);
    module->removeListener(&listener);
}

TEST_F(YkmModuleTest, At44100HzBlocksPassWholeSummedClippedAndTheGainRampsOverOneBlock)
{
    module->addListener(&listener);
    ASSERT_TRUE(enableAndConnect());
    auto& audio = module->getAudioThread();
    // At the library's own rate there is no resampling, so 128 samples in give 128 out and
    // positions in the received audio match those pushed.
    audio.prepare(128, 44100);
    juce::AudioBuffer<float> block(2, 128);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill(block.getWritePointer(c), 0.25f, 128);
    audio.start();
    // With no buffer and a size of 0 the stub just returns how many samples it has.
    const auto receivedCount = [&] { return stub->get<int (*)(int16_t*, int)>("ykmStubAudio")(nullptr, 0); };
    audio.pushBlock(block);
    ASSERT_TRUE(pumpUntil([&] { return receivedCount() == 128; }));
    // 0.75 on both sides sums to 1.5, clipped.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill(block.getWritePointer(c), 0.75f, 128);
    audio.pushBlock(block);
    ASSERT_TRUE(pumpUntil([&] { return receivedCount() == 256; }));
    // Set only after the second block has arrived, so the ramp starts exactly with the third, at
    // sample 256. If blocks were still waiting, the change could reach one of them instead.
    module->setAudioGain(0.0f);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill(block.getWritePointer(c), 0.25f, 128);
    audio.pushBlock(block);
    ASSERT_TRUE(pumpUntil([&] { return receivedCount() == 384; }));
    audio.pushBlock(block);
    ASSERT_TRUE(pumpUntil([&] { return receivedCount() == 512; }));
    ASSERT_TRUE(audio.stopAndDrain(5000));

    std::vector<int16_t> s(512);
    stub->get<int (*)(int16_t*, int)>("ykmStubAudio")(s.data(), 512);
    // 0.25 on both sides sums to 0.5, about 16383.5, and the tolerance of 1 leaves room for
    // rounding.
    EXPECT_NEAR(s[0], 0.5 * 32767, 1.0);
    EXPECT_NEAR(s[127], 0.5 * 32767, 1.0);
    EXPECT_EQ(s[128], 32767);
    EXPECT_EQ(s[255], 32767);
    // From 1 towards 0 over the block: sample i is 0.5 x (1 - i / 128).
    for (int i : { 0, 32, 64, 127 })
        EXPECT_NEAR(s[(size_t) (256 + i)], 0.5 * (1.0 - i / 128.0) * 32767, 1.0) << i;
    for (int i = 384; i < 512; ++i)
        ASSERT_EQ(s[(size_t) i], 0) << i;
    module->removeListener(&listener);
}

// Run by the next test in a copy of this executable: enables the module and prints the outcome.
TEST(YkmModuleChild, DISABLED_ReportsTheLoadOutcome)
{
    juce::String error;
    Module module;
    const bool loaded = module.setEnabled(true, error);
    // The brackets mark where the error text ends: success with an empty error prints "[1 ]",
    // which would not match if any text followed.
    std::printf("outcome=[%d %s]\n", loaded ? 1 : 0, error.toRawUTF8());
}

TEST(YkmModuleLoading, TheLibraryIsTakenOnlyFromBesideTheExecutable)
{
    // The process id keeps test programs running at the same time out of each other's folder.
    const auto folder = juce::File("/tmp/tarvelion-ykm-" + juce::String(::getpid()));
    // One arrangement of libraries and the line the child must print. A default File means that
    // nothing is copied to that place.
    struct Case
    {
        const char* name;
        juce::File besideExecutable;
        juce::File inWorkingFolder;
        const char* outcome;
    };
    const auto stub = ykmExecutable().getSiblingFile("libYkm.so");
    const auto incomplete = ykmExecutable().getSiblingFile("incomplete").getChildFile("libYkm.so");
    ASSERT_TRUE(stub.existsAsFile());
    ASSERT_TRUE(incomplete.existsAsFile());
    const Case cases[] = {
        { "only in the working folder", {}, stub, "outcome=[0 Can't find libYkm.so.]" },
        { "lacking an entry point", incomplete, {}, "outcome=[0 Invalid libYkm.so.]" },
        { "beside the executable", stub, {}, "outcome=[1 ]" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that a library copied for the previous one can't be found.
        folder.deleteRecursively();
        const auto bin = folder.getChildFile("bin"), work = folder.getChildFile("work");
        ASSERT_TRUE(bin.createDirectory().wasOk() && work.createDirectory().wasOk());
        // A hard link: the copy runs as an executable in that folder without copying its bytes.
        const auto copy = bin.getChildFile(ykmExecutable().getFileName());
        // A symbolic link would not do, as currentExecutableFile resolves it to the original
        // folder, where the stub lies. A hard link requires /tmp to be on the same file system as
        // the executable; otherwise link fails and the test stops here.
        ASSERT_EQ(::link(ykmExecutable().getFullPathName().toRawUTF8(), copy.getFullPathName().toRawUTF8()), 0);
        if (c.besideExecutable != juce::File())
            ASSERT_TRUE(c.besideExecutable.copyFileTo(bin.getChildFile("libYkm.so")));
        if (c.inWorkingFolder != juce::File())
            ASSERT_TRUE(c.inWorkingFolder.copyFileTo(work.getChildFile("libYkm.so")));
        // LD_LIBRARY_PATH=. puts the working folder on the loader's search path, so in the first
        // case a lookup by bare name would find the stub there and the expected "Can't find"
        // message would not appear.
        const auto output = tarvelion::test::runAndRead(
            "cd '" + work.getFullPathName().toStdString() + "' && LD_LIBRARY_PATH=. '"
            + copy.getFullPathName().toStdString()
            + "' --gtest_also_run_disabled_tests --gtest_filter=YkmModuleChild.DISABLED_ReportsTheLoadOutcome 2>&1");
        EXPECT_NE(output.find(c.outcome), std::string::npos) << output;
    }
    folder.deleteRecursively();
}
} // namespace
} // namespace ykm
