/*
 * Turns the beat position into pad launches by way of a model. On the audio thread, processBlock
 * feeds the clock's position to the current model and asks for a delivery when commands are handed
 * over; handleAsyncUpdate then turns them into requests on the session's pads. Settings are stored
 * as raw numbers and converted when a model is started or adjusted. The pattern setting is an
 * index into modelNames, so the order in which models are added decides what it selects.
 */
#include "engine/autopilot/Autopilot.h"

#include "engine/audio/BeatClock.h"
#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"
#include "settings/ProgramServices.h"
#include "settings/TarvelionSettingsProvider.h"

#include <algorithm>

namespace tarvelion_engine
{
namespace
{
constexpr int autopilotPhraseBeats[] = { 4, 8, 16, 32, 64, 128 };

settings::SettingsManager* autopilotSettings() { return tarvelion_program::getProgramServices().getSettings(); }
} // namespace

Autopilot::Autopilot(BeatClock& beatClock) : qorv::QorvAudioProcessor("Autopilot", 0, 2), clock(beatClock)
{
    if (auto* manager = autopilotSettings())
        manager->addListener(this);
    modelIndex = readSetting(settingIds::autopilotPattern);
    phraseSetting.store(readSetting(settingIds::autopilotAdvanceSpeed));
    countSetting.store(readSetting(settingIds::autopilotMaxNumberOfPlayingPads));
}

Autopilot::~Autopilot()
{
    cancelPendingUpdate();
    if (auto* manager = autopilotSettings())
        manager->removeListener(this);
}

double Autopilot::phraseLengthFromSetting(int value)
{
    return value >= 0 && value <= 5 ? (double) autopilotPhraseBeats[value] : 8.0;
}

int Autopilot::countFromSetting(int value)
{
    // Setting 0 gives 1 pad and 3 gives 4; with a grid capacity of 8, a setting of 20 is cut to 8.
    return value < 0 ? 1 : std::min(value + 1, AutopilotModel::gridCapacity());
}

int Autopilot::readSetting(int id) const
{
    auto* manager = autopilotSettings();
    // A missing manager or setting reads as 0, which selects the first model, a phrase of 4 beats
    // and one pad.
    return manager != nullptr && manager->hasSetting(id) ? manager->getValue(id).getIntValue() : 0;
}

void Autopilot::addModel(std::unique_ptr<AutopilotModel> model)
{
    if (model == nullptr)
        return;
    // Taken before the move, since model is empty afterwards. The map owns the object; current and
    // pendingModel only point to it.
    auto* raw = model.get();
    modelNames.add(raw->getName());
    models[raw->getName()] = std::move(model);
    if (current.load() == nullptr)
        current.store(raw);
}

void Autopilot::startModel(AutopilotModel& model)
{
    model.prepare(phraseLengthFromSetting(phraseSetting.load()));
    model.setCount(countFromSetting(countSetting.load()));
}

void Autopilot::setRunning(bool on)
{
    if (modelIndex < 0 || modelIndex >= modelNames.size())
        return;
    auto* session = Session::getInstance();
    {
        const juce::CriticalSection noSession;
        // Without a session a local lock stands in, so the code below is the same in both cases.
        const juce::ScopedLock blockOut(session != nullptr ? session->getAudioLock() : noSession);
        auto* model = current.load();
        if (model == nullptr || model->getName() != modelNames[modelIndex])
        {
            model = models.at(modelNames[modelIndex]).get();
            current.store(model);
        }
        // Only a change of state reaches the model: a second start while running does not prepare
        // it again, which is why restart() goes through off.
        if (on && !running.load())
            startModel(*model);
        else if (!on && running.load())
            model->stop();
        running.store(on);
        if (session != nullptr)
            session->setAutopilotRunning(on);
    }
    if (on)
        tarvelion_program::getProgramServices().trackEvent("AUTOPILOT", "Start", current.load()->getName(), 0, true);
}

void Autopilot::restart()
{
    if (!running.load())
        return;
    setRunning(false);
    setRunning(true);
}

void Autopilot::settingChanged(const settings::SettingsManager* manager, int id)
{
    const int value = manager->getValue(id).getIntValue();
    auto* model = current.load();
    if (id == settingIds::autopilotMaxNumberOfPlayingPads)
    {
        countSetting.store(value);
        // A stopped model is left alone, because startModel reads the stored number at the next
        // start.
        if (running.load() && model != nullptr)
            model->setCount(countFromSetting(value));
    }
    else if (id == settingIds::autopilotAdvanceSpeed)
    {
        phraseSetting.store(value);
        if (running.load() && model != nullptr)
            model->setPhraseLength(phraseLengthFromSetting(value));
    }
    else if (id == settingIds::autopilotPattern)
    {
        modelIndex = value;
        if (modelIndex >= 0 && modelIndex < modelNames.size())
        {
            // Not switched here, because the audio thread may be inside the current model;
            // processBlock makes the switch before it feeds the next position.
            pendingModel.store(models.at(modelNames[modelIndex]).get());
        }
    }
}

void Autopilot::processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    auto* model = current.load();
    if (!running.load() || model == nullptr)
        return;
    if (auto* next = pendingModel.exchange(nullptr))
    {
        model->stop();
        current.store(next);
        model = next;
        startModel(*model);
    }
    model->feedPosition(clock.getElapsedBeats());
    // handOverCommands stands first because it does the swap, whether or not a request follows. A
    // delivery already on its way will find the commands, so none is requested on top of it.
    if (model->handOverCommands() && !commandRelay.isPending() && !isUpdatePending())
        commandRelay.request();
}

void Autopilot::handleAsyncUpdate()
{
    auto* model = current.load();
    auto* session = Session::getInstance();
    if (model == nullptr || session == nullptr)
        return;
    const int side = AutopilotModel::gridCapacity();
    // Only pads with something to stop: a stop asked of an idle pad would stay pending and cancel
    // the model's first start of that pad, which follows in this same delivery.
    if (model->takeStopAllRequest())
        for (int c = 0; c < side; ++c)
            for (int r = 0; r < side; ++r)
                if (auto* pad = session->getGridPad(0, c, r))
                    if (pad->isPlayPending()
                        || (pad->getAudioProcessor() != nullptr && pad->getAudioProcessor()->isPlaying()))
                        pad->requestPlayState(false, 6);
    AutopilotCommand command;
    // Read until it returns false: that last call also gives the queue back to the audio thread,
    // and without it no further hand-over could take place.
    while (model->nextCommand(command))
        if (auto* pad = session->getGridPad(0, command.column, command.row))
            pad->requestPlayState(command.play, command.quantize);
}
} // namespace tarvelion_engine
