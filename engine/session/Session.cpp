#include "engine/session/Session.h"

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
    driver.setProcessor(nullptr);
    instance.store(nullptr, std::memory_order_release);
}

Session* Session::getInstance() noexcept { return instance.load(std::memory_order_acquire); }

void Session::startAudio() { driver.setProcessor(&beatDevice); }

void Session::stopRecordingIfActive()
{
    if (recorder_access::isRecordingFeatureOn() && recorder_access::isRecordingOrWaiting())
        recorder_access::stopAndFinalise();
}

const juce::CriticalSection& Session::getAudioLock() const { return processorLock; }
} // namespace tarvelion_engine
