#include "engine/session/Session.h"

#include "engine/audio/PadAudioProcessor.h"
#include "engine/audio/TarvelionAudioIO.h"
#include "engine/session/GridLayout.h"
#include "engine/session/RecorderAccess.h"
#include "settings/ProgramServices.h"
#include "settings/TarvelionSettingsProvider.h"

namespace tarvelion_engine
{
std::atomic<Session*> Session::instance { nullptr };

Session::Session() : rows(grid_layout::rowsPerColumn())
{
    jassert(instance.load() == nullptr);
    const int columns = grid_layout::padColumns();
    for (int c = 0; c < columns; ++c)
    {
        mixerChannels.push_back(std::make_unique<MixerChannel>(c));
        for (int r = 0; r < rows; ++r)
            mainPads.push_back(std::make_unique<Pad>(*this, 0, c, r));
    }
    if (TarvelionSettingsProvider::getProductFeatures().drumming)
    {
        const int side = grid_layout::drumGridSide();
        for (int i = 0; i < side * side; ++i)
            drumPads.push_back(std::make_unique<Pad>(*this, 1, side + i / side, i % side));
    }
    settingsManager = tarvelion_program::getProgramServices().getSettings();
    if (settingsManager != nullptr)
    {
        for (int id : { settingIds::generatorsReactToAudioInputFeatures, settingIds::masterClockNumBeats,
                        settingIds::metronomeSound })
            readSetting(*settingsManager, id);
        settingsManager->addListener(this);
    }
    instance.store(this, std::memory_order_release);
}

Session::~Session()
{
    // The driver leaves the device first, so the audio thread is done with the root when it goes.
    if (auto* device = TarvelionAudioIO::getInstanceWithoutCreating())
        device->setCallback(nullptr);
    driver.setProcessor(nullptr);
    if (settingsManager != nullptr)
        settingsManager->removeListener(this);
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

const juce::CriticalSection& Session::getAudioLock() const
{
    if (auto* device = TarvelionAudioIO::getInstanceWithoutCreating())
        if (device->getCurrentDevice() != nullptr)
            return device->getDeviceManager().getAudioCallbackLock();
    return processorLock;
}

Pad* Session::getGridPad(int grid, int column, int row) const
{
    if (grid == 0)
    {
        if (column < 0 || row < 0 || row >= rows || (size_t) (column * rows + row) >= mainPads.size())
            return nullptr;
        return mainPads[(size_t) (column * rows + row)].get();
    }
    const int side = grid_layout::drumGridSide();
    if (grid != 1 || column < 0 || column >= side || row < 0 || row >= side)
        return nullptr;
    return getDrumPad(column * side + row);
}

Pad* Session::getDrumPad(int index) const
{
    return index >= 0 && (size_t) index < drumPads.size() ? drumPads[(size_t) index].get() : nullptr;
}

Pad* Session::getFocusedPad(int grid) const
{
    return grid == 0 || grid == 1 ? focusedPads[grid].load(std::memory_order_acquire) : nullptr;
}

void Session::setFocusedPad(int grid, Pad* pad)
{
    if (grid == 0 || grid == 1)
        focusedPads[grid].store(pad, std::memory_order_release);
}

bool Session::isFocusedPadBusy() const
{
    auto* pad = getFocusedPad(0);
    if (pad == nullptr)
        return false;
    auto* processor = pad->getProcessor();
    return pad->isPlayPending() || (processor != nullptr && processor->isPlaying());
}

int Session::getPlayingRow(int column) const
{
    if (!autopilotRunning.load() && playMode.load() != 1)
        return -1;
    for (int r = 0; r < rows; ++r)
        if (auto* pad = getGridPad(0, column, r))
            if (auto* processor = pad->getProcessor(); processor != nullptr && processor->isPlaying())
                return r;
    return -1;
}

template <typename Visit>
void Session::forEachPad(Visit&& visit) const
{
    for (auto& pad : mainPads)
        visit(*pad);
    for (auto& pad : drumPads)
        visit(*pad);
}

void Session::stopAllPads(int division)
{
    forEachPad([division](Pad& pad) {
        auto* processor = pad.getProcessor();
        if (processor == nullptr)
            return;
        if (division >= clocks::BeatClock::noDivision)
        {
            processor->cancelQuantizedAction();
            processor->stop(true);
        }
        else
            pad.requestPlayState(false, division);
    });
}

void Session::startClockIfStopped()
{
    if (!isPluginHostSyncActive())
        beatDevice.startIfStopped();
}

void Session::setPackGridSize(int columns, int rowCount)
{
    packColumns.store(columns);
    packRows.store(rowCount);
}

void Session::takeRecordingInto(Pad& pad, const juce::File& file)
{
    if (takeHook)
        takeHook(pad, file);
}

MixerChannel* Session::getMixerChannel(int index) const
{
    return index >= 0 && (size_t) index < mixerChannels.size() ? mixerChannels[(size_t) index].get() : nullptr;
}

bool Session::isAudioInputTempoActive() const
{
    return audioInputTempo.load() && !(linkEnabled.load() && linkPeers.load() > 0);
}

void Session::liveBpmDetected(double bpm) { getBeatClock().setBpm(juce::jlimit(20.0, 999.0, bpm), false); }

void Session::postSessionMessage(int kind, int value) { postMessage(new Message(kind, value)); }

void Session::handleMessage(const juce::Message& message)
{
    if (auto* m = dynamic_cast<const Message*>(&message); m != nullptr && m->kind == linkPeersMessage)
        linkPeers.store(m->value);
}

void Session::settingChanged(const settings::SettingsManager* manager, int id)
{
    if (manager != nullptr)
        readSetting(*manager, id);
}

void Session::readSetting(const settings::SettingsManager& manager, int id)
{
    if (!manager.hasSetting(id))
        return;
    const auto& value = manager.getValue(id);
    if (id == settingIds::generatorsReactToAudioInputFeatures)
        generatorsReactToInput.store(value.getBoolValue());
    else if (id == settingIds::masterClockNumBeats)
        metronomeBeats.store(value.getIntValue() == 1 ? 16 : 4);
    else if (id == settingIds::metronomeSound)
        metronomeSound.store(juce::jlimit(0, 3, value.getIntValue()));
}
} // namespace tarvelion_engine
