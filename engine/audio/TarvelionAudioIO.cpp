#include "engine/audio/TarvelionAudioIO.h"

#include "engine/audio/JackDeviceType.h"
#include "engine/audio/JackServerProbe.h"
#include "engine/session/RecorderAccess.h"
#include "engine/session/Session.h"
#include "foundation/core/DocumentReader.h"
#include "foundation/core/FailureLog.h"
#include "foundation/realtime/SharedInstance.h"
#include "platform/power/PowerMonitor.h"
#include "platform/realtime/RealtimeBroker.h"
#include "settings/ProgramServices.h"
#include "settings/TarvelionSettingsProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvelion_engine
{
namespace
{
using AudioIOHolder = realtime::SharedInstance<TarvelionAudioIO>;

settings::SettingsManager* audioIOSettings() { return tarvelion_program::getProgramServices().getSettings(); }

// The real-time priority the audio thread asks the desktop's service for (lowered to the most it
// hands out, 20 by default); the column threads run one below.
constexpr int audioIORealtimePriority = 20;

// How long the start waits for the JACK server's list.
constexpr int startProbeWaitMs = 3000;

void audioIOReportScheduling(const juce::String& line)
{
    juce::Logger::writeToLog(line);
    if (line.contains("normal policy"))
        core::logFailure("Audio thread scheduling", juce::Result::fail(line));
}

/** The framework's device manager with the program's JACK type in place of the framework's. */
class DeviceManager : public juce::AudioDeviceManager
{
public:
    void createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types) override
    {
        juce::AudioDeviceManager::createAudioDeviceTypes(types);
        for (int i = 0; i < types.size(); ++i)
            if (types[i]->getTypeName() == "JACK")
                types.set(i, new JackDeviceType(), true);
    }
};

// Ends a recording in progress; at shut-down (closeFiles) the recorder's other open files close too.
void audioIOEndRecording(bool closeFiles)
{
    if (!recorder_access::isRecordingFeatureOn() || !recorder_access::isRecordingOrWaiting())
        return;
    if (auto* session = Session::getInstance())
    {
        session->stopRecordingIfActive();
        if (closeFiles)
            session->releaseRecordingFiles(-1);
        return;
    }
    // The program shuts the session down before the device: the recorder is told directly then.
    recorder_access::stopAndFinalise();
    if (closeFiles)
        recorder_access::closeFilesUnlessRecording(-1);
}
} // namespace

TarvelionAudioIO* TarvelionAudioIO::getInstance()
{
    return AudioIOHolder::get([] { return new TarvelionAudioIO(); });
}

TarvelionAudioIO* TarvelionAudioIO::getInstanceWithoutCreating() { return AudioIOHolder::getWithoutCreating(); }

void TarvelionAudioIO::deleteInstance() { AudioIOHolder::end(); }

TarvelionAudioIO::TarvelionAudioIO()
    : deviceManager(std::make_unique<DeviceManager>()),
      realtimeBroker(std::make_unique<platform::RealtimeBroker>(audioIOReportScheduling)),
      jackProbe(std::make_unique<JackServerProbe>())
{
    // The start waits a while for the JACK server's list; a library that holds the probe longer
    // leaves JACK out until a retry's probe ends.
    jackProbe->start();
    if (jackProbe->waitUntilEnded(std::chrono::milliseconds(startProbeWaitMs)))
        JackDeviceType::adoptScan(jackProbe->takeScan());
    else
        probeStarted = juce::Time::getCurrentTime();
    lastError = openDefaultDevices();
    followOpenState();
    deviceManager->addAudioCallback(this);
    powerMonitor = std::make_unique<platform::PowerMonitor>([this] { openFromSettings(); });
    if (auto* manager = audioIOSettings())
        manager->addListener(this);
}

TarvelionAudioIO::~TarvelionAudioIO()
{
    stopTimer();
    if (auto* manager = audioIOSettings())
        manager->removeListener(this);
    audioIOEndRecording(true);
    deviceManager.reset();
    realtimeBroker.reset();
    powerMonitor.reset();
    jackProbe.reset();
    AudioIOHolder::forget(this);
}

juce::String TarvelionAudioIO::openDevices(int inputs, const juce::XmlElement* state)
{
    auto error = deviceManager->initialise(inputs, 2, state, true);
    // The framework opens nothing without a word when the machine has no device at all.
    if (error.isEmpty() && deviceManager->getCurrentAudioDevice() == nullptr)
        error = "No audio device was found.";
    return error;
}

juce::String TarvelionAudioIO::openDefaultDevices()
{
    auto error = openDevices(2, nullptr);
    if (error.isNotEmpty())
        error = openDevices(0, nullptr);
    // Shown once the start under way is done: the framework sets an alert's text colour as it lays
    // the alert out, and an alert laid out before the skin's colours came drew its text in the
    // framework's black on the skin's grey.
    if (error.isNotEmpty())
        juce::MessageManager::callAsync([title = tarvelion_program::getProgramServices().getProgramName(), error] {
            juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title,
                                                   "Couldn't open an output device!\n\n" + error);
        });
    return error;
}

void TarvelionAudioIO::audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs,
                                                        float* const* outputs, int numOutputs, int numSamples,
                                                        const juce::AudioIODeviceCallbackContext& context)
{
    // The device's first block runs on its thread: the broker's thread asks for real-time there.
    realtimeBroker->askForAudioThreadOnce(audioIORealtimePriority);
    const juce::ScopedLock sl(callbackLock);
    if (inner != nullptr)
    {
        inner->audioDeviceIOCallbackWithContext(inputs, numInputs, outputs, numOutputs, numSamples, context);
        return;
    }
    for (int i = 0; i < numOutputs; ++i)
        if (outputs[i] != nullptr)
            juce::FloatVectorOperations::clear(outputs[i], numSamples);
}

void TarvelionAudioIO::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    const juce::ScopedLock sl(callbackLock);
    currentDevice = device;
    realtimeBroker->deviceStarts();
    if (inner != nullptr)
        inner->audioDeviceAboutToStart(device);
}

void TarvelionAudioIO::audioDeviceStopped()
{
    const juce::ScopedLock sl(callbackLock);
    audioIOEndRecording(false);
    if (inner != nullptr)
        inner->audioDeviceStopped();
    currentDevice = nullptr;
}

void TarvelionAudioIO::setCallback(juce::AudioIODeviceCallback* callback)
{
    juce::AudioIODevice* device = nullptr;
    {
        const juce::ScopedLock sl(callbackLock);
        device = currentDevice;
    }
    if (callback != nullptr && device != nullptr)
        callback->audioDeviceAboutToStart(device);
    juce::AudioIODeviceCallback* previous = nullptr;
    {
        const juce::ScopedLock sl(callbackLock);
        previous = inner;
        inner = callback;
    }
    if (previous != nullptr)
        previous->audioDeviceStopped();
}

bool TarvelionAudioIO::resetToDefaultDevice()
{
    if (openDevices(2, nullptr).isNotEmpty() && openDevices(0, nullptr).isNotEmpty())
        return false;
    if (auto* manager = audioIOSettings())
        manager->setValue(settingIds::soundcardConfiguration, juce::String(), false);
    return true;
}

juce::AudioIODevice* TarvelionAudioIO::getCurrentDevice() const
{
    const juce::ScopedLock sl(callbackLock);
    return currentDevice;
}

juce::AudioDeviceManager& TarvelionAudioIO::getDeviceManager() { return *deviceManager; }

juce::String TarvelionAudioIO::getLastError() const { return lastError; }

void TarvelionAudioIO::openFromSettings()
{
    auto* manager = audioIOSettings();
    const auto saved =
        manager != nullptr ? manager->getValue(settingIds::soundcardConfiguration).getStringValue() : juce::String();
    if (saved.isEmpty())
    {
        lastError = openDefaultDevices();
        followOpenState();
        return;
    }
    // Not valid XML gives no saved state, and the framework then picks the default devices.
    const auto state = core::readXml(saved);
    lastError = openDevices(2, state.get());
    followOpenState();
}

namespace
{
constexpr int deviceRetryMs = 2000;
// How often a running probe is looked at, for its first retry period.
constexpr int jackProbeLookMs = 100;
} // namespace

void TarvelionAudioIO::followOpenState()
{
    if (deviceManager->getCurrentAudioDevice() != nullptr)
    {
        stopTimer();
        probeStarted = {};
    }
    else if (lastError.isNotEmpty() && !isTimerRunning())
        startTimer(deviceRetryMs);
}

void TarvelionAudioIO::timerCallback()
{
    if (deviceManager->getCurrentAudioDevice() != nullptr)
    {
        lastError = {};
        stopTimer();
        probeStarted = {};
        return;
    }
    // Each try starts with the JACK server's probe, and the devices are tried once it has ended.
    if (probeStarted == juce::Time())
    {
        jackProbe->start();
        probeStarted = juce::Time::getCurrentTime();
        startTimer(jackProbeLookMs);
        return;
    }
    if (jackProbe->isRunning())
    {
        // A probe the JACK library holds is looked at once a retry period from then on.
        if (juce::Time::getCurrentTime() - probeStarted > juce::RelativeTime::milliseconds(deviceRetryMs))
            startTimer(deviceRetryMs);
        return;
    }
    probeStarted = {};
    startTimer(deviceRetryMs);
    // The device lists are read again: a sound server that has come up since has devices now.
    // JACK's list is the probe's, and a JACK set-up's open waits until a probe has found its server
    // serving.
    auto jackScan = jackProbe->takeScan();
    const bool jackReady = jackScan != nullptr;
    JackDeviceType::adoptScan(std::move(jackScan));
    for (auto* type : deviceManager->getAvailableDeviceTypes())
        type->scanForDevices();
    if (!jackReady && deviceManager->getCurrentAudioDeviceType() == "JACK")
        return;
    auto* manager = audioIOSettings();
    const auto saved =
        manager != nullptr ? manager->getValue(settingIds::soundcardConfiguration).getStringValue() : juce::String();
    const auto state = core::readXml(saved);
    auto error = openDevices(2, state.get());
    if (error.isNotEmpty() && state == nullptr)
        error = openDevices(0, nullptr);
    if (error.isEmpty())
    {
        lastError = {};
        stopTimer();
    }
}

void TarvelionAudioIO::restartDevice()
{
    if (getCurrentDevice() == nullptr)
        return;
    deviceManager->closeAudioDevice();
    deviceManager->restartLastAudioDevice();
}

void TarvelionAudioIO::settingChanged(const settings::SettingsManager* manager, int id)
{
    if (id != settingIds::soundcardConfiguration || manager == nullptr)
        return;
    const auto saved = manager->getValue(id).getStringValue();
    if (saved.isEmpty())
        return;
    const auto state = core::readXml(saved);
    // The preferences store the set-up the device just opened with: opening it again would restart a
    // running device for nothing (and on a busy JACK server could fail where the first open worked).
    const auto current = deviceManager->createStateXml();
    const bool open = deviceManager->getCurrentAudioDevice() != nullptr;
    if (open && state != nullptr && current != nullptr && current->isEquivalentTo(state.get(), false))
    {
        lastError = {};
        followOpenState();
        return;
    }
    lastError = openDevices(2, state.get());
    followOpenState();
}
} // namespace tarvelion_engine
