#include "engine/session/Session.h"

#include "engine/audio/TarvelionAudioIO.h"
#include "engine/session/RecorderAccess.h"

namespace tarvelion_engine
{
std::atomic<Session*> Session::instance { nullptr };

Session::Session()
{
    jassert(instance.load() == nullptr);
    instance.store(this, std::memory_order_release);
}

Session::~Session()
{
    // The driver leaves the device first, so the audio thread is done with the root when it goes.
    if (auto* device = TarvelionAudioIO::getInstanceWithoutCreating())
        device->setCallback(nullptr);
    driver.setProcessor(nullptr);
    instance.store(nullptr, std::memory_order_release);
}

Session* Session::getInstance() noexcept { return instance.load(std::memory_order_acquire); }

void Session::startAudio()
{
    driver.setProcessor(&beatDevice);
    if (auto* device = TarvelionAudioIO::getInstanceWithoutCreating())
        device->setCallback(&driver);
}

void Session::stopRecordingIfActive()
{
    if (recorder_access::isRecordingFeatureOn() && recorder_access::isRecordingOrWaiting())
        recorder_access::stopAndFinalise();
}

void Session::releaseRecordingFiles(int index) { recorder_access::closeFilesUnlessRecording(index); }

const juce::CriticalSection& Session::getAudioLock() const
{
    if (auto* device = TarvelionAudioIO::getInstanceWithoutCreating())
        if (device->getCurrentDevice() != nullptr)
            return device->getDeviceManager().getAudioCallbackLock();
    return processorLock;
}
} // namespace tarvelion_engine
