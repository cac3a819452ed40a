#include "engine/audio/TarvelionAudioIO.h"
#include "engine/tests/GraphTestSupport.h"
#include "engine/tests/JackTestSupport.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsManager.h"
#include "tests/AllocationGuard.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>

namespace tarvelion_engine
{
namespace
{
using graph_test::GraphRig;

/** The whole graph at work: effects and drum grid, a playing pad in each of the ten columns, the
    metronome on and the autopilot running. One pad goes through the time stretcher (the stretched
    path is the same for each). */
void startWholeGraph(GraphRig& rig)
{
    for (int c = 0; c < 10; ++c)
        rig.playPad(c, c % 3, c == 0);
    rig.session.setMetronomeOn(true);
    rig.processor().getAutopilot().setRunning(true);
}

// Ten seconds of audio: the metronome clicks, the autopilot runs and every column plays its loop
// several times over (a minute takes four and a half minutes under the sanitizers).
TEST(SessionGraphRun, TenSecondsOfTheWholeGraphAllocateNothingOnTheAudioThread)
{
    GraphRig rig(graph_test::graphFeatures(true, true), 44100.0, 256);
    rig.start();
    startWholeGraph(rig);
    // Every block runs under the audio-thread check; the message thread has its turn between them.
    const int blocks = 10 * 44100 / 256;
    for (int done = 0; done < blocks; done += 64)
    {
        rig.render(std::min(64, blocks - done));
        tarvelion::test::pump(1);
    }
    EXPECT_GT(rig.left().size(), (size_t) (10 * 44100 - 256));
    EXPECT_GT(juce::FloatVectorOperations::findMaximum(rig.left().data() + 44100, 44100), 0.05f);
}

/** Runs the driver's blocks and counts what they allocate on the device's thread. */
struct CountingCallback : juce::AudioIODeviceCallback
{
    explicit CountingCallback(juce::AudioIODeviceCallback& d) : driver(d) {}

    void audioDeviceAboutToStart(juce::AudioIODevice* device) override { driver.audioDeviceAboutToStart(device); }
    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const* outputs,
                                          int numOutputs, int n,
                                          const juce::AudioIODeviceCallbackContext& context) override
    {
        if (blocks.load() == 0)
        {
            // The device's first block prepares what the driver was prepared for: not counted.
            driver.audioDeviceIOCallbackWithContext(inputs, numInputs, outputs, numOutputs, n, context);
            blocks.fetch_add(1);
            return;
        }
        tarvelion::test::NoAllocationScope scope;
        driver.audioDeviceIOCallbackWithContext(inputs, numInputs, outputs, numOutputs, n, context);
        allocations.fetch_add(scope.getAllocations() + scope.getFrees());
        blocks.fetch_add(1);
    }
    void audioDeviceStopped() override { driver.audioDeviceStopped(); }

    juce::AudioIODeviceCallback& driver;
    std::atomic<int> blocks { 0 };
    std::atomic<int64_t> allocations { 0 };
};

TEST(SessionGraphRun, TheWholeGraphRunsTenSecondsOnTheJackDummyDevice)
{
    settings::SettingsManager manager;
    TarvelionSettingsProvider provider;
    manager.addProvider(provider);
    tarvelion_program::getTestProgramServices().setSettings(&manager);
    // The device and the services go before the settings do, however the test ends.
    struct DeviceOwner
    {
        ~DeviceOwner()
        {
            TarvelionAudioIO::deleteInstance();
            tarvelion_program::getTestProgramServices().setSettings(nullptr);
        }
    } owner;
    auto* io = TarvelionAudioIO::getInstance();
    ASSERT_TRUE(test::openThroughSettings(manager, *io)) << io->getLastError();
    {
        GraphRig rig(graph_test::graphFeatures(true, true), 48000.0, 256);
        // The session's driver, as the session installs it, behind a callback that counts.
        CountingCallback counting(rig.session.getDriver());
        rig.session.getDriver().setProcessor(&rig.processor());
        io->setCallback(&counting);
        startWholeGraph(rig);
        // Ten seconds of the device's time; under the sanitizers the graph runs slower than the
        // device's period, and the dummy server waits for it.
        tarvelion::test::pump(10000);
        EXPECT_GT(counting.blocks.load(), 0);
        EXPECT_TRUE(rig.session.getBeatClock().isRunning());
        io->setCallback(nullptr);
        EXPECT_EQ(counting.allocations.load(), 0) << "in " << counting.blocks.load() << " blocks";
    }
}
} // namespace
} // namespace tarvelion_engine
