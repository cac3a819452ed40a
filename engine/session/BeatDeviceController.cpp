/*
 * Offers a beat clock's start/stop, tempo, beat and progress as controls, and turns the clock's
 * notices into published states and a beat pulse on the session. Start and tempo requests change
 * the session's halt flag or the clock and publish the outcome, while the clock callbacks report
 * changes made elsewhere. The control methods use the clock directly, so setBeatDevice must supply
 * a device before they are called. The tempo notice sets beatIntervalMs, on which the pulse timing
 * depends.
 */
#include "engine/session/BeatDeviceController.h"

#include "control/ControlCenter.h"
#include "engine/audio/SessionBeatDevice.h"
#include "engine/session/DeviceMapper.h"
#include "engine/session/Session.h"
#include "settings/ProgramServices.h"
#include "settings/TarvelionSettingsProvider.h"

#include <algorithm>

namespace tarvelion_engine
{
namespace
{
// Division codes for the clock's getDivisionPhase. The first measures the time elapsed in a beat;
// the progress setting chooses between the other two.
constexpr int transportBeatDivision = 4;
constexpr int transportFourBeatDivision = 6;
constexpr int transportSixteenBeatDivision = 8;

bool transportIsPluginBuild() { return TarvelionSettingsProvider::getProductFeatures().audioPluginSpec; }
} // namespace

// The device code is one above the index, so index 0 becomes code 1.
BeatDeviceController::BeatDeviceController(DeviceMapper* router, int deviceIndex, control::ControlCenter* centre,
                                           std::function<double()> tapClock)
    : control::Controlled(nullptr, centre), deviceCode((juce::uint8)(deviceIndex + 1)), tapper(std::move(tapClock))
{
    using control::IntegerKind;
    using control::LogicKind;
    using control::NormalKind;
    using control::RealKind;
    setFamily(familyCode, deviceCode, "BeatClock");
    addValueControl<LogicKind>(startStopId, "StartStop", "Start / Stop", &BeatDeviceController::setStartStop,
                               &BeatDeviceController::isStarted);
    addInputControl(toggleStartStopId, "ToggleStartStop", "toggle Start / Stop",
                    &BeatDeviceController::toggleStartStop);
    addInputControl(resetClockId, "ResetClock", "Reset Clock", &BeatDeviceController::resetClock);
    addOutputControl<NormalKind>(progressId, "Progress", "Progress", &BeatDeviceController::getProgress);
    addValueControl<RealKind>(bpmId, "BPM", "BPM", &BeatDeviceController::setBpm, &BeatDeviceController::getBpm);
    addInputControl(incBpmId, "IncBPM", "Increment BPM by 0.1", &BeatDeviceController::incrementBpm);
    addInputControl(decBpmId, "DecBPM", "Decrement BPM by 0.1", &BeatDeviceController::decrementBpm);
    addOutputControl<IntegerKind>(beatId, "Beat", "Clock Beat", &BeatDeviceController::getBeat);
    addInputControl(tapTempoId, "TapTempo", "Tap Tempo", &BeatDeviceController::tapTempo);
    if (!transportIsPluginBuild())
        addValueControl<LogicKind>(audioInputBpmId, "AudioInputBPM", "Analyze Audio Input BPM",
                                   &BeatDeviceController::setAudioInputBpm, &BeatDeviceController::isAudioInputBpm);
    if (auto* controlCenter = getControlCenter())
        controlCenter->registerControllable(*this);
    if (router != nullptr)
        router->addControllable(this, familyCode, deviceCode);

    settingsManager = tarvelion_program::getProgramServices().getSettings();
    if (settingsManager != nullptr)
    {
        settingsManager->addListener(this);
        // Read once now, so that stored values apply without waiting for a change notice.
        for (int id : { settingIds::masterClockNumBeats, settingIds::syncWithHost })
            readSetting(*settingsManager, id);
    }
}

// Undoes the registrations with the centre, the settings and the clock, which were given this
// object's address. The settings manager and the current clock must therefore still exist.
BeatDeviceController::~BeatDeviceController()
{
    withdrawFromControlCenter();
    if (settingsManager != nullptr)
        settingsManager->removeListener(this);
    pulseTimer.stopTimer();
    if (clock != nullptr)
        clock->removeListener(this);
}

// The previous device must still be alive during this call, because its clock is asked to drop
// this listener. Passing null only detaches.
void BeatDeviceController::setBeatDevice(SessionBeatDevice* device)
{
    if (clock != nullptr)
        clock->removeListener(this);
    beatDevice = device;
    clock = device != nullptr ? &device->getClock() : nullptr;
    if (clock != nullptr)
        clock->addListener(this);
}

void BeatDeviceController::publish(juce::uint16 id, const control::ControlValue& value)
{
    if (auto* centre = getControlCenter())
        centre->postState(control::ControlState(control::ControlAddress(familyCode, deviceCode, id), value));
}

// ---------------------------------------------------------------------------------------------------------------------
// Start and stop

void BeatDeviceController::setStartStop(bool on)
{
    // The audio thread applies the halt at its next block; the clock is not started or stopped here.
    if (clock->isRunning() || clock->isStopped())
        if (auto* session = Session::getInstance())
            session->setClockHalted(!on);
    // Sends the requested state at once, before the audio thread has acted;
    // beatClockRunningChanged publishes the actual state when the clock starts or stops.
    publish(startStopId, control::ControlValue::logic(on));
}

bool BeatDeviceController::isStarted() const
{
    auto* session = Session::getInstance();
    return clock->isRunning() && session != nullptr && !session->isClockHalted();
}

void BeatDeviceController::toggleStartStop()
{
    auto* session = Session::getInstance();
    // On a running clock the halt flag is itself the wanted new state: halted gives true and
    // resumes, not halted gives false and halts. Without a running clock or a session the toggle
    // asks for a start.
    setStartStop(clock->isRunning() && session != nullptr ? session->isClockHalted() : true);
}

void BeatDeviceController::resetClock()
{
    // Right after a host or Link moved the clock, the audio thread has yet to follow that jump.
    if (!clock->isJumpPending())
        clock->reset();
}

// Drives the clock itself, whereas setStartStop only sets the session's halt. A call that matches
// the present state does nothing, so a running clock is not restarted.
void BeatDeviceController::setRunning(bool run)
{
    if (run && !clock->isRunning())
        clock->start(-1.0);
    else if (!run && clock->isRunning())
        clock->stop();
}

// ---------------------------------------------------------------------------------------------------------------------
// Tempo

double BeatDeviceController::getBpm() const { return clock->getBpm(0); }

// Callers check hostSync and clamp the tempo first. The published value is read back from the
// clock, so the control shows the tempo actually held.
void BeatDeviceController::applyTempo(double bpm)
{
    clock->setBpm(bpm, false);
    publish(bpmId, control::ControlValue::real(clock->getBpm(0)));
}

void BeatDeviceController::setBpm(double bpm)
{
    if (!hostSync)
        applyTempo(juce::jlimit(minimumBpm, maximumBpm, bpm));
}

// Audio-input tempo is switched off before the current tempo is read, so the step starts from a
// tempo the user now controls. A step beyond a limit stops at that limit.
void BeatDeviceController::nudgeBpm(double step)
{
    setAudioInputBpm(false);
    const double tempo = clock->getBpm(0);
    if (!hostSync)
        applyTempo(juce::jlimit(minimumBpm, maximumBpm, tempo + step));
}

void BeatDeviceController::incrementBpm() { nudgeBpm(0.1); }

void BeatDeviceController::decrementBpm() { nudgeBpm(-0.1); }

void BeatDeviceController::tapTempo()
{
    // A tap that the tapper does not accept changes nothing, and leaves audio-input tempo on.
    if (!tapper.tap())
        return;
    setAudioInputBpm(false);
    const double tempo = tapper.getTempo();
    if (!hostSync)
        applyTempo(juce::jlimit(minimumBpm, maximumBpm, tempo));
}

// The early return on an unchanged value lets nudgeBpm and tapTempo call this every time without
// repeating the published state.
void BeatDeviceController::setAudioInputBpm(bool on)
{
    if (transportIsPluginBuild() || on == audioInputBpm)
        return;
    audioInputBpm = on;
    if (auto* session = Session::getInstance())
        session->setAudioInputTempo(on);
    publish(audioInputBpmId, control::ControlValue::logic(on));
}

// ---------------------------------------------------------------------------------------------------------------------
// Progress and listeners

double BeatDeviceController::getProgress() const { return clock->getDivisionPhase(progressDivision); }

// Unlike resetClock, this resets even while a jump is pending. Progress is read after the reset,
// so the new position is what gets published.
void BeatDeviceController::resetAndPublishProgress()
{
    clock->reset();
    publish(progressId, control::ControlValue::normal(getProgress()));
}

// Listeners get fixed divisions, whatever progressDivision is. With three listeners, index 2 is
// told first; if it removes itself, the size becomes 2 and min(2, 2) - 1 continues at index 1.
void BeatDeviceController::publishProgress()
{
    publish(progressId, control::ControlValue::normal(getProgress()));
    const double beatPhase = clock->getDivisionPhase(transportBeatDivision);
    const double sixteenBeatPhase = clock->getDivisionPhase(transportSixteenBeatDivision);
    // Newest first, re-reading the count: a listener may remove itself while it is told.
    for (int i = listeners.size() - 1; i >= 0; i = std::min(i, listeners.size()) - 1)
        listeners.getUnchecked(i)->beatProgressChanged(this, beatPhase, sixteenBeatPhase);
}

void BeatDeviceController::addListener(Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere(listener);
}

void BeatDeviceController::removeListener(Listener* listener) { listeners.removeFirstMatchingValue(listener); }

// ---------------------------------------------------------------------------------------------------------------------
// Clock notices and the beat pulse

void BeatDeviceController::beatClockPositionChanged(clocks::BeatClock*, bool)
{
    // Updated only while the clock runs, so after a stop it still holds how far the last beat had
    // got. At 120 BPM a beat is 500 ms, and a phase of 0.25 gives 125 ms.
    if (clock->isRunning() && beatIntervalMs > 0.0)
        elapsedInBeatMs = beatIntervalMs * clock->getDivisionPhase(transportBeatDivision);
    // Position notices within the same beat end here; only a new beat starts a pulse.
    const int beat = clock->getCurrentBeat();
    if (beat == lastBeat)
        return;
    lastBeat = beat;
    pulseOn = true;
    if (auto* session = Session::getInstance())
        session->setBeatPulse(true);
    publish(beatId, control::ControlValue::integer(beat));
    pulseTimer.startTimer(pulseStepMs);
}

void BeatDeviceController::pulseStep()
{
    if (auto* session = Session::getInstance())
        session->setBeatPulse(pulseOn);
    // On a stopped clock the lit step and the following wait add up to one beat, keeping the
    // tempo's rhythm. On a running clock the timer stops after the pulse goes dark, and the next
    // beat change starts it again.
    if (pulseOn)
        pulseTimer.startTimer(pulseStepMs);
    else if (clock->isRunning())
        pulseTimer.stopTimer();
    else
        pulseTimer.startTimer((int) (beatIntervalMs - pulseStepMs));
    // Flipped last, so pulseOn holds the value the next step will send.
    pulseOn = !pulseOn;
}

void BeatDeviceController::beatClockRunningChanged(clocks::BeatClock*)
{
    // The clock also starts and stops without StartStop (a pad starts it, the audio thread applies
    // a halt or stops it when nothing plays): the grid shows whether its pads' clock runs.
    publish(startStopId, control::ControlValue::logic(isStarted()));
    // A running clock pulses through its position changes; a stopped one keeps the tempo's pulse,
    // the first at the end of the beat that was playing.
    if (clock->isRunning() || beatIntervalMs <= 0.0)
        return;
    // With a 500 ms beat of which 125 ms had elapsed, the first pulse comes after 375 ms.
    int wait = (int) (beatIntervalMs - elapsedInBeatMs);
    // The cast drops fractions, so 0.4 ms left becomes 0; a whole beat is then waited instead of
    // pulsing at once.
    if (wait == 0)
        wait = (int) beatIntervalMs;
    pulseOn = true;
    pulseTimer.startTimer(wait);
}

void BeatDeviceController::beatClockTempoChanged(clocks::BeatClock*, bool)
{
    const double tempo = clock->getBpm(0);
    // 120 BPM gives 60000 / 120 = 500 ms. A tempo of zero or less gives -1, which the position and
    // running callbacks treat as no known beat length.
    beatIntervalMs = tempo > 0.0 ? 60000.0 / tempo : -1.0;
    if (auto* session = Session::getInstance())
        session->clockTempoChanged(tempo);
}

// ---------------------------------------------------------------------------------------------------------------------
// Settings

void BeatDeviceController::settingChanged(const settings::SettingsManager* manager, int id)
{
    if (manager != nullptr)
        readSetting(*manager, id);
}

// Serves both the constructor and later change notices. A setting the manager lacks leaves the
// current value in place, as does a beat count setting other than 0 or 1. Host sync stays false
// outside a plug-in build, so there the tempo controls are not blocked by it.
void BeatDeviceController::readSetting(const settings::SettingsManager& manager, int id)
{
    if (!manager.hasSetting(id))
        return;
    const auto& value = manager.getValue(id);
    if (id == settingIds::masterClockNumBeats)
    {
        const int beats = value.getIntValue();
        if (beats == 0)
            progressDivision = transportFourBeatDivision;
        else if (beats == 1)
            progressDivision = transportSixteenBeatDivision;
    }
    else if (id == settingIds::syncWithHost)
        hostSync = transportIsPluginBuild() && value.getBoolValue();
}
} // namespace tarvelion_engine
