#include "engine/audio/TarvelionAudioIO.h"
#include "platform/power/PowerMonitor.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsManager.h"
#include "settings/TarvelionSettingsProvider.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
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
    void audioDeviceStopped() override { stopped.store(true); }

    std::atomic<bool> prepared { false }, stopped { false };
    std::atomic<int> blocks { 0 }, blocksBeforePrepare { 0 }, blocksAfterStop { 0 }, inputs { 0 };
};

constexpr const char* jackSystemSetup =
    "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"system\"/>";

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
        tarvelion_program::getTestProgramServices().setSettings(nullptr);
    }
    TarvelionAudioIO& openJackSystem()
    {
        auto* io = TarvelionAudioIO::getInstance();
        manager.setValue(settingIds::soundcardConfiguration, juce::String(jackSystemSetup));
        return *io;
    }

    settings::SettingsManager manager;
    TarvelionSettingsProvider provider;
};

TEST_F(AudioIOTest, RunsTheJackDeviceAtItsRateAndReopensItOnWake)
{
    auto& io = openJackSystem();
    auto* device = io.getCurrentDevice();
    ASSERT_NE(device, nullptr) << io.getLastError();
    EXPECT_EQ(device->getTypeName(), "JACK");
    EXPECT_EQ(device->getActiveInputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ(device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ(device->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ(device->getCurrentBufferSizeSamples(), 256);
    EXPECT_TRUE(io.getLastError().isEmpty());

    WatchingCallback callback;
    io.setCallback(&callback);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return callback.blocks.load() > 0; }));
    EXPECT_EQ(callback.inputs.load(), 2);
    const int start = callback.blocks.load();
    const double t0 = juce::Time::getMillisecondCounterHiRes();
    juce::Thread::sleep(2000);
    const int counted = callback.blocks.load() - start;
    const double elapsed = juce::Time::getMillisecondCounterHiRes() - t0;
    // 375 in 2 s at 48 kHz / 256 (one more or less on an idle machine); the dummy server runs
    // without real-time priority and falls a few per cent behind on a loaded one.
    EXPECT_NEAR(counted, 375.0 * elapsed / 2000.0, 375.0 * elapsed / 2000.0 * 0.05);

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

TEST_F(AudioIOTest, AlertsWhenNoDeviceOpensAndKeepsTheSavedSetUp)
{
    const auto server = juce::SystemStats::getEnvironmentVariable("JACK_DEFAULT_SERVER", {});
    setenv("JACK_DEFAULT_SERVER", ("absent-" + juce::String(getpid())).toRawUTF8(), 1);
    manager.setValue(settingIds::soundcardConfiguration, juce::String(jackSystemSetup));
    auto* io = TarvelionAudioIO::getInstance();
    setenv("JACK_DEFAULT_SERVER", server.toRawUTF8(), 1);

    const auto error = io->getLastError();
    ASSERT_TRUE(error.isNotEmpty());
    EXPECT_EQ(io->getCurrentDevice(), nullptr);
    juce::AlertWindow* alert = nullptr;
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows() && alert == nullptr; ++i)
            alert = dynamic_cast<juce::AlertWindow*>(juce::TopLevelWindow::getTopLevelWindow(i));
        return alert != nullptr;
    }));
    EXPECT_EQ(alert->getName(), tarvelion_program::getProgramServices().getProgramName());
    EXPECT_TRUE(alert->getDescription().endsWith("Couldn't open an output device!\n\n" + error))
        << alert->getDescription();
    alert->exitModalState(0);
    tarvelion::test::pump(20);

    EXPECT_FALSE(io->resetToDefaultDevice());
    EXPECT_EQ(manager.getValue(settingIds::soundcardConfiguration).getStringValue(), jackSystemSetup);
}
} // namespace
} // namespace tarvelion_engine
