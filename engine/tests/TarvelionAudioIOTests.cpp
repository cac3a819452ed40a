#include "engine/audio/AudioBufferReader.h"
#include "engine/audio/JackServerProbe.h"
#include "engine/audio/PadAudioProcessor.h"
#include "engine/audio/TarvelionAudioIO.h"
#include "engine/session/Session.h"
#include "engine/tests/JackTestSupport.h"
#include "media/recorder/Recorder.h"
#include "media/tests/MediaTestSupport.h"
#include "platform/power/PowerMonitor.h"
#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsManager.h"
#include "settings/TarvelionSettingsProvider.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace tarvelion_engine
{
namespace
{
// What a callback saw, in order: blocks before it was prepared and after it was stopped are faults.
struct WatchingCallback : juce::AudioIODeviceCallback
{
    void audioDeviceAboutToStart(juce::AudioIODevice*) override
    {
        prepared.store(true);
        stopped.store(false);
    }
    void audioDeviceIOCallbackWithContext(const float* const*, int numIn, float* const* outputs, int numOut, int n,
                                          const juce::AudioIODeviceCallbackContext&) override
    {
        if (!prepared.load())
            blocksBeforePrepare.fetch_add(1);
        if (stopped.load())
            blocksAfterStop.fetch_add(1);
        inputs.store(numIn);
        for (int i = 0; i < numOut; ++i)
            if (outputs[i] != nullptr)
                juce::FloatVectorOperations::fill(outputs[i], 0.25f, n);
        blocks.fetch_add(1);
    }
    void audioDeviceStopped() override
    {
        stopped.store(true);
        auto* recorder = qorv::Recorder::getInstanceWithoutCreating();
        recordingAtStop.store(recorder != nullptr && recorder->isRecording());
        stops.fetch_add(1);
    }

    std::atomic<bool> prepared { false }, stopped { false }, recordingAtStop { false };
    std::atomic<int> stops { 0 };
    std::atomic<int> blocks { 0 }, blocksBeforePrepare { 0 }, blocksAfterStop { 0 }, inputs { 0 };
};

/** A root for the session's driver that plays one pad, as the session's graph does. */
class OnePadRoot final : public qorv::QorvAudioProcessor
{
public:
    explicit OnePadRoot(PadAudioProcessor& p) : qorv::QorvAudioProcessor("root", 2, 2), pad(p) {}
    void prepareToPlay(double rate, int blockSize) override { pad.prepareToPlay(rate, blockSize); }
    void releaseResources() override { pad.releaseResources(); }
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        const juce::ScopedTryLock lock(Session::getInstance()->getAudioLock());
        buffer.clear();
        if (lock.isLocked())
            pad.processBlock(buffer, midi);
    }

private:
    PadAudioProcessor& pad;
};

using test::jackSystemSetup;

/** The JACK server the process's clients look for is the one named, until the scope ends however
    it ends; an unset name is unset again. */
class JackServerName
{
public:
    explicit JackServerName(const std::string& name) { setenv("JACK_DEFAULT_SERVER", name.c_str(), 1); }
    ~JackServerName()
    {
        if (before != nullptr)
            setenv("JACK_DEFAULT_SERVER", previous.c_str(), 1);
        else
            unsetenv("JACK_DEFAULT_SERVER");
    }

private:
    const char* const before = std::getenv("JACK_DEFAULT_SERVER");
    const std::string previous = before != nullptr ? before : "";
};

/** The JACK server the process's clients look for is one of a name no server has. */
struct AbsentJackServer : JackServerName
{
    AbsentJackServer() : JackServerName("absent-" + std::to_string(getpid())) {}
};

class AudioIOTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager.addProvider(provider);
        tarvelion_program::getTestProgramServices().setSettings(&manager);
    }
    void TearDown() override
    {
        TarvelionAudioIO::deleteInstance();
        qorv::Recorder::deleteInstance();
        tarvelion_program::getTestProgramServices().setSettings(nullptr);
    }
    TarvelionAudioIO& openJackSystem()
    {
        auto* io = TarvelionAudioIO::getInstance();
        test::openThroughSettings(manager, *io);
        return *io;
    }

    /** The program's recorder, recording two input channels into a folder of this test's. */
    qorv::Recorder& startRecording(const juce::String& folderName)
    {
        auto folder = media::test::scratchFolder().getChildFile(folderName);
        folder.deleteRecursively();
        folder.createDirectory();
        auto& recorder = media::test::recorderInto(folder, 48000.0, 256);
        EXPECT_TRUE(recorder.start());
        EXPECT_TRUE(recorder.isRecording());
        return recorder;
    }
    static bool recorderHasOpenFiles() { return rec::RecorderThread::getInstance()->hasOpenFiles(); }

    settings::SettingsManager manager;
    TarvelionSettingsProvider provider;
};

TEST_F(AudioIOTest, RunsTheJackDeviceAtItsRateAndReopensItOnWake)
{
    auto& io = openJackSystem();
    auto* device = io.getCurrentDevice();
    ASSERT_NE(device, nullptr) << io.getLastError();
    EXPECT_EQ(device->getTypeName(), "JACK");
    // The framework counts a channel active once its port is connected, which a loaded server
    // reports a little after the open.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] {
        return device->getActiveInputChannels().countNumberOfSetBits() == 2
               && device->getActiveOutputChannels().countNumberOfSetBits() == 2;
    })) << device->getActiveInputChannels().countNumberOfSetBits()
        << " inputs, " << device->getActiveOutputChannels().countNumberOfSetBits() << " outputs";
    EXPECT_EQ(device->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ(device->getCurrentBufferSizeSamples(), 256);
    EXPECT_TRUE(io.getLastError().isEmpty());

    WatchingCallback callback;
    test::CallbackRemover remover(io);
    io.setCallback(&callback);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return callback.blocks.load() > 0; }));
    EXPECT_EQ(callback.inputs.load(), 2);
    // 375 blocks are 2 s at 48 kHz / 256. The dummy server runs without real-time priority: on a
    // loaded machine it falls behind, so the test waits for the blocks instead of counting them in a
    // fixed time, but a block is never delivered twice or ahead of time.
    const int start = callback.blocks.load();
    const double t0 = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return callback.blocks.load() - start >= 375; }, 60000))
        << callback.blocks.load() - start << " blocks";
    const double elapsed = juce::Time::getMillisecondCounterHiRes() - t0;
    EXPECT_GE(elapsed, 2000.0 * 0.98) << callback.blocks.load() - start << " blocks";

    io.getDeviceManager().closeAudioDevice();
    EXPECT_TRUE(callback.stopped.load());
    EXPECT_EQ(io.getCurrentDevice(), nullptr);
    io.getPowerMonitor().systemWoke(); // the saved set-up comes back
    ASSERT_NE(io.getCurrentDevice(), nullptr);
    EXPECT_EQ(io.getCurrentDevice()->getTypeName(), "JACK");
    EXPECT_FALSE(callback.stopped.load());
    io.setCallback(nullptr);
    EXPECT_EQ(callback.blocksAfterStop.load(), 0);
}

TEST_F(AudioIOTest, SwappedCallbacksArePreparedBeforeAndStoppedAfterTheirBlocks)
{
    auto& io = openJackSystem();
    ASSERT_NE(io.getCurrentDevice(), nullptr) << io.getLastError();
    for (int round = 0; round < 20; ++round)
    {
        WatchingCallback first, second;
        test::CallbackRemover remover(io);
        io.setCallback(&first);
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return first.blocks.load() > 0; }));
        io.setCallback(&second);
        EXPECT_TRUE(first.stopped.load());
        const int last = first.blocks.load();
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return second.blocks.load() > 1; }));
        io.setCallback(nullptr);
        EXPECT_EQ(first.blocks.load(), last);
        EXPECT_EQ(first.blocksAfterStop.load() + second.blocksAfterStop.load(), 0);
        EXPECT_EQ(first.blocksBeforePrepare.load() + second.blocksBeforePrepare.load(), 0);
    }

    // Without an inner callback every output that exists is silent.
    float a[64], b[64];
    std::fill(std::begin(a), std::end(a), 9.0f);
    std::fill(std::begin(b), std::end(b), 9.0f);
    float* outputs[] = { a, nullptr, b };
    io.audioDeviceIOCallbackWithContext(nullptr, 0, outputs, 3, 64, {});
    EXPECT_EQ(a[63], 0.0f);
    EXPECT_EQ(b[0], 0.0f);

    // Another id changes nothing; a callback installed with no device is not prepared.
    auto* device = io.getCurrentDevice();
    manager.setValue(settingIds::generatorsReactToAudioInputFeatures, true);
    EXPECT_EQ(io.getCurrentDevice(), device);
    io.getDeviceManager().closeAudioDevice();
    WatchingCallback idle;
    io.setCallback(&idle);
    EXPECT_FALSE(idle.prepared.load());
    io.setCallback(nullptr);
}

TEST_F(AudioIOTest, RestartingTheDeviceStopsAndPreparesTheCallbackAndRunsAgain)
{
    auto& io = openJackSystem();
    ASSERT_NE(io.getCurrentDevice(), nullptr) << io.getLastError();
    WatchingCallback callback;
    test::CallbackRemover remover(io);
    io.setCallback(&callback);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return callback.blocks.load() > 0; }));

    io.restartDevice();
    // At least the restart's stop: the JACK device also stops and restarts its callback when the
    // server reports its ports' connections changed, which on a busy server can come meanwhile.
    EXPECT_GE(callback.stops.load(), 1);
    EXPECT_FALSE(callback.stopped.load()); // prepared again for the reopened device
    ASSERT_NE(io.getCurrentDevice(), nullptr);
    EXPECT_EQ(io.getCurrentDevice()->getTypeName(), "JACK");
    EXPECT_EQ(io.getCurrentDevice()->getCurrentSampleRate(), 48000.0);
    const int before = callback.blocks.load();
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return callback.blocks.load() > before + 2; }));
    io.setCallback(nullptr);
    EXPECT_EQ(callback.blocksAfterStop.load() + callback.blocksBeforePrepare.load(), 0);

    // Without a device there is nothing to restart.
    io.getDeviceManager().closeAudioDevice();
    io.restartDevice();
    EXPECT_EQ(io.getCurrentDevice(), nullptr);
}

TEST_F(AudioIOTest, ADeviceStopOrTheShutDownEndsARecordingFirst)
{
    auto& io = openJackSystem();
    ASSERT_NE(io.getCurrentDevice(), nullptr) << io.getLastError();
    WatchingCallback callback;
    {
        Session session;
        test::CallbackRemover remover(io);
        io.setCallback(&callback);
        auto& recorder = startRecording("device-stop-" + juce::String(getpid()));
        io.getDeviceManager().closeAudioDevice();
        EXPECT_EQ(callback.stops.load(), 1);
        EXPECT_FALSE(callback.recordingAtStop.load()); // ended before the callback heard of the stop
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_FALSE(recorderHasOpenFiles());

        // The session releases the recorder's files only while it does not record.
        startRecording("release-" + juce::String(getpid()));
        session.releaseRecordingFiles(-1);
        EXPECT_TRUE(recorder.isRecording());
        EXPECT_TRUE(recorderHasOpenFiles());
        recorder.stop();
        auto* stream = new juce::FileOutputStream(
            media::test::scratchFolder().getChildFile("slot-" + juce::String(getpid()) + ".wav"));
        ASSERT_EQ(recorder.addOutputStream(stream, new juce::WavAudioFormat(), 0), 1);
        EXPECT_TRUE(recorderHasOpenFiles());
        session.releaseRecordingFiles(-1);
        EXPECT_FALSE(recorderHasOpenFiles());
    }

    // The program deletes the session before the device; a recording still running ends with it.
    auto& recorder = startRecording("shut-down-" + juce::String(getpid()));
    TarvelionAudioIO::deleteInstance();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(recorderHasOpenFiles());
}

TEST_F(AudioIOTest, MediaSetWhileTheDeviceIsClosedWaitsAndIsInstalledWhenItOpens)
{
    auto& io = openJackSystem();
    ASSERT_NE(io.getCurrentDevice(), nullptr) << io.getLastError();
    juce::AudioBuffer<float> tone(2, 48000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample(ch, i, 0.5f);
    Session session;
    PadAudioProcessor pad("pad", false);
    pad.setBeatClock(&session.getBeatClock());
    OnePadRoot root(pad);
    session.getDriver().setProcessor(&root);
    test::CallbackRemover remover(io, [&] { session.getDriver().setProcessor(nullptr); });
    io.setCallback(&session.getDriver());
    ASSERT_TRUE(pad.isPrepared());

    io.getDeviceManager().closeAudioDevice();
    EXPECT_FALSE(pad.isPrepared());
    pad.setSource(new qorv::MediaSource(
                      new qorv::ExtendedAudioFormatReader(new AudioBufferReader(tone, 48000.0), true, true, false)),
                  false, 4, 120.0);
    EXPECT_EQ(pad.getMediaSource(), nullptr); // pending
    EXPECT_EQ(pad.getPositionMs(), 0.0);
    EXPECT_EQ(pad.getPlayedMs(), 0.0);
    pad.start(false);

    io.openFromSettings(); // the device opens and prepares the graph: the pad installs its media
    ASSERT_NE(io.getCurrentDevice(), nullptr) << io.getLastError();
    ASSERT_NE(pad.getMediaSource(), nullptr);
    EXPECT_DOUBLE_EQ(pad.getLengthMs(), 1000.0);
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return pad.getPlayedMs() > 100.0; }));
    EXPECT_GT(pad.getPositionMs(), 0.0);
}

TEST_F(AudioIOTest, AlertsWhenNoDeviceOpensAndKeepsTheSavedSetUp)
{
    const AbsentJackServer absentServer;
    manager.setValue(settingIds::soundcardConfiguration, juce::String(jackSystemSetup));
    auto* io = TarvelionAudioIO::getInstance();

    const auto error = io->getLastError();
    ASSERT_TRUE(error.isNotEmpty());
    EXPECT_EQ(io->getCurrentDevice(), nullptr);
    // An earlier test's device that the loaded JACK server refused may have left an alert of its own:
    // look for the one that tells this error.
    const auto expected = "Couldn't open an output device!\n\n" + error;
    juce::AlertWindow* alert = nullptr;
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows() && alert == nullptr; ++i)
            if (auto* window = dynamic_cast<juce::AlertWindow*>(juce::TopLevelWindow::getTopLevelWindow(i)))
                if (window->getDescription().endsWith(expected))
                    alert = window;
        return alert != nullptr;
    })) << "no alert ends with: "
        << expected;
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getName(), tarvelion_program::getProgramServices().getProgramName());
    alert->exitModalState(0);
    tarvelion::test::pump(20);

    EXPECT_FALSE(io->resetToDefaultDevice());
    EXPECT_EQ(manager.getValue(settingIds::soundcardConfiguration).getStringValue(), jackSystemSetup);
}

/** Whether the JACK server the process's clients look for lists the port, asked until it does or
    30 s have gone. */
bool serverListsPort(const std::string& port, WAIT_SITE_ARGUMENTS)
{
    const auto command = "timeout -k 2 10 jack_lsp 2>/dev/null | grep -qx '" + port + "'";
    return tarvelion::test::pumpUntil([&command] { return std::system(command.c_str()) == 0; }, 30000, file, line);
}

/** A JACK dummy server of the process's own (the run's server is shared with other test processes),
    the one the process's clients look for until the scope ends. */
class OwnJackServer
{
public:
    OwnJackServer()
    {
        const juce::String command = "exec jackd --no-realtime -n " + name + " -t 10000 -d dummy -r 48000 -p 256";
        EXPECT_TRUE(server.start(juce::StringArray { "sh", "-c", command }, 0));
        // Ready once its playback ports are there.
        EXPECT_TRUE(serverListsPort("system:playback_1"));
    }
    ~OwnJackServer()
    {
        std::system(("pkill -TERM -x -f 'jackd --no-realtime -n " + name + " .*'").c_str());
        if (!server.waitForProcessToFinish(10000))
            server.kill();
    }

private:
    const std::string name = "own-" + std::to_string(getpid());
    const JackServerName named { name };
    juce::ChildProcess server;
};

/** The server's client registrations, as the server's own event monitor prints them, from its start
    to the end of the scope. */
class ClientRegistrations
{
public:
    ClientRegistrations()
    {
        log.deleteFile();
        const auto command = "exec stdbuf -oL jack_evmon >'" + log.getFullPathName() + "' 2>&1";
        EXPECT_TRUE(monitor.start(juce::StringArray { "sh", "-c", command }, 0));
        // Listening once it has seen a client of the test's come and go.
        EXPECT_TRUE(tarvelion::test::pumpUntil(
            [this] {
                std::system("timeout -k 2 10 jack_lsp >/dev/null 2>&1");
                return text().contains("Client lsp unregistered");
            },
            30000))
            << text();
    }
    ~ClientRegistrations() { monitor.kill(); }

    juce::String text() const { return log.loadFileAsString(); }
    int count(const juce::String& line) const
    {
        juce::StringArray lines;
        lines.addLines(text());
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

private:
    const juce::File log = media::test::scratchFolder().getChildFile("client-registrations.txt");
    juce::ChildProcess monitor;
};

TEST_F(AudioIOTest, TheDefaultJackDeviceIsTheOnlyClientTheDeviceOpens)
{
    const OwnJackServer server;
    const ClientRegistrations registrations;
    auto* io = TarvelionAudioIO::getInstance();
    ASSERT_NE(io->getCurrentDevice(), nullptr) << io->getLastError();
    EXPECT_EQ(io->getCurrentDevice()->getTypeName(), "JACK");
    EXPECT_EQ(io->getDeviceManager().getCurrentAudioDevice(), io->getCurrentDevice())
        << "the callback is told of the device the manager holds";
    TarvelionAudioIO::deleteInstance();
    ASSERT_TRUE(tarvelion::test::pumpUntil(
        [&] { return registrations.text().contains("Client Tarvelion unregistered"); }, 30000))
        << registrations.text();
    // The pairs the framework weighs before it opens make no client of their own.
    EXPECT_EQ(registrations.count("Client Tarvelion registered"), 1) << registrations.text();
}

/** A JACK client of another process whose every cycle takes 100 ms, from its start to the end of
    the scope: the server applies a connection made meanwhile only once that cycle has ended, as a
    server that lags behind does. The program's device closes first: a client of this process that
    closes while the server tells it of the other's going can hang in the JACK library. */
class LaggingClient
{
public:
    LaggingClient()
    {
        EXPECT_TRUE(client.start(TARVELION_LAGGING_JACK_CLIENT, 0));
        EXPECT_TRUE(serverListsPort("lagging:in"));
    }
    ~LaggingClient()
    {
        TarvelionAudioIO::deleteInstance();
        client.kill();
    }

private:
    juce::ChildProcess client;
};

TEST_F(AudioIOTest, AnInputPairSwitchedOnOrOffWhileTheServerLagsIsTheOneStored)
{
    const OwnJackServer server;
    auto* io = TarvelionAudioIO::getInstance();
    ASSERT_NE(io->getCurrentDevice(), nullptr) << io->getLastError();
    auto& devices = io->getDeviceManager();
    const LaggingClient lagging;
    // The stored set-up is what the preferences keep and the next start opens.
    const auto stored = [&devices] {
        const auto state = devices.createStateXml();
        return state != nullptr ? state->getStringAttribute("audioDeviceInChans", "(none)")
                                : juce::String("(no set-up)");
    };
    for (const juce::String inputs : { "0", "11", "0", "11" })
    {
        SCOPED_TRACE(inputs.toStdString());
        auto setup = devices.getAudioDeviceSetup();
        setup.useDefaultInputChannels = false;
        setup.inputChannels.parseString(inputs, 2);
        ASSERT_EQ(devices.setAudioDeviceSetup(setup, true), "");
        EXPECT_EQ(stored(), inputs);
        EXPECT_EQ(devices.getAudioDeviceSetup().inputChannels.toString(2), inputs) << "the set-up the selector shows";
    }
}

TEST(JackServerProbe, ReadsARunningServersListOffTheCallingThreadAndNothingWithoutOne)
{
    JackServerProbe probe;
    const auto probed = [&probe] {
        probe.start();
        EXPECT_TRUE(tarvelion::test::pumpUntil([&probe] { return !probe.isRunning(); }, 30000));
        return probe.takeScan();
    };
    // The run's own dummy server, with its playback ports.
    const auto scan = probed();
    ASSERT_NE(scan, nullptr);
    EXPECT_TRUE(scan->getDeviceNames(false).contains("system")) << scan->getDeviceNames(false).joinIntoString(", ");
    EXPECT_EQ(probe.takeScan(), nullptr) << "a list is taken once";
    const AbsentJackServer absentServer;
    EXPECT_EQ(probed(), nullptr);
    EXPECT_EQ(JackServerProbe::scanServer(), nullptr);
}
} // namespace
} // namespace tarvelion_engine
