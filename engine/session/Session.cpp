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

Session::Session(bool withLink)
    : mainGrid((size_t) (grid_layout::padColumns() * grid_layout::rowsPerColumn())), rows(grid_layout::rowsPerColumn())
{
    jassert(instance.load() == nullptr);
    const int columns = grid_layout::padColumns();
    for (int c = 0; c < columns; ++c)
    {
        mixerChannels.push_back(std::make_unique<MixerChannel>(c));
        for (int r = 0; r < rows; ++r)
        {
            mainPads.push_back(std::make_unique<Pad>(*this, 0, c, r));
            mainGrid[(size_t) (c * rows + r)].store(mainPads.back().get());
        }
    }
    const bool drumming = TarvelionSettingsProvider::getProductFeatures().drumming;
    if (drumming)
    {
        const int side = grid_layout::drumGridSide();
        for (int i = 0; i < side * side; ++i)
            drumPads.push_back(std::make_unique<Pad>(*this, 1, side + i / side, i % side));
    }
    audioProcessor = std::make_unique<SessionAudioProcessor>(*this, withLink);
    applyMetronomeSettings();
    for (int c = 0; c < columns; ++c)
    {
        auto* column = audioProcessor->getColumnProcessor(c);
        mixerChannels[(size_t) c]->setGroup(0, column);
        for (int r = 0; r < rows; ++r)
            getGridPad(0, c, r)->attachProcessor(column->getPad(r));
    }
    if (drumming)
    {
        drummingGrid = std::make_unique<DrummingGrid>(*this, *audioProcessor);
        audioProcessor->setDrummingGrid(drummingGrid.get());
        drummingGrid->resetUnusedPadChannels();
    }
    // No pack yet: the whole grid is mixed.
    audioProcessor->setParameterValue(SessionAudioProcessor::activeColumnsParameter,
                                      (float) columns / (float) audioProcessor->getNumColumns(), false);
    audioProcessor->setParameterValue(SessionAudioProcessor::activePadsPerColumnParameter, 1.0f, false);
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
    if (audioProcessor != nullptr)
        audioProcessor->setDrummingGrid(nullptr);
    drummingGrid.reset();
    audioProcessor.reset();
    instance.store(nullptr, std::memory_order_release);
}

Session* Session::getInstance() noexcept { return instance.load(std::memory_order_acquire); }

void Session::startAudio()
{
    driver.setProcessor(audioProcessor.get());
    if (auto* device = TarvelionAudioIO::getInstanceWithoutCreating())
        device->setCallback(&driver);
}

void Session::stopRecordingIfActive()
{
    if (recorder_access::isRecordingFeatureOn() && recorder_access::isRecordingOrWaiting())
        recorder_access::stopAndFinalise();
}

void Session::releaseRecordingFiles(int index) { recorder_access::closeFilesUnlessRecording(index); }

void Session::pushTempoToLink()
{
    if (audioProcessor != nullptr && audioProcessor->isAbletonLinkEnabled())
        audioProcessor->getLink()->requestTempo(getBeatClock().getBpm(0));
}

void Session::setTempo(double bpm)
{
    getBeatClock().setBpm(bpm, false);
    audioProcessor->setTempo(bpm);
}

bool Session::isDrumPadProcessorEnabled(const PadAudioProcessor* processor) const
{
    return drummingGrid != nullptr && drummingGrid->isProcessorEnabled(processor);
}

void Session::swapGridPads(int column1, int row1, int column2, int row2)
{
    auto* first = getGridPad(0, column1, row1);
    auto* second = getGridPad(0, column2, row2);
    if (first == nullptr || second == nullptr)
        return;
    mainGrid[(size_t) (column1 * rows + row1)].store(second);
    mainGrid[(size_t) (column2 * rows + row2)].store(first);
    first->setPlace(column2, row2);
    second->setPlace(column1, row1);
}

Pad* Session::getGridPad(int grid, int column, int row) const
{
    if (grid == 0)
    {
        if (column < 0 || row < 0 || row >= rows || (size_t) (column * rows + row) >= mainGrid.size())
            return nullptr;
        return mainGrid[(size_t) (column * rows + row)].load(std::memory_order_acquire);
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
    for (auto& place : mainGrid)
        visit(*place.load());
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
        getBeatDevice().startIfStopped();
}

void Session::setPackGridSize(int columns, int rowCount)
{
    packColumns.store(columns);
    packRows.store(rowCount);
    audioProcessor->setParameterValue(SessionAudioProcessor::activeColumnsParameter,
                                      (float) columns / (float) audioProcessor->getNumColumns(), false);
    audioProcessor->setParameterValue(SessionAudioProcessor::activePadsPerColumnParameter,
                                      (float) rowCount / (float) rows, false);
    if (drummingGrid != nullptr)
        drummingGrid->setGridSize(columns, rowCount);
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

void Session::setAudioInputTempo(bool on)
{
    audioInputTempo.store(on);
    audioProcessor->setLiveTempoNeeded(on);
}

bool Session::isAudioInputTempoActive() const
{
    return audioInputTempo.load() && !(linkEnabled.load() && linkPeers.load() > 0);
}

void Session::liveBpmDetected(double bpm) { setTempo(juce::jlimit(20.0, 999.0, bpm)); }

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
    else
        return;
    applyMetronomeSettings();
}

void Session::setMetronomeOn(bool on) { audioProcessor->getMetronome().setEnabled(on, 4); }

void Session::applyMetronomeSettings()
{
    if (audioProcessor == nullptr)
        return;
    auto& metronome = audioProcessor->getMetronome();
    metronome.setAccentDivision(metronomeBeats.load() == 16 ? 8 : 6);
    metronome.setSoundSet(metronomeSound.load());
}
} // namespace tarvelion_engine
