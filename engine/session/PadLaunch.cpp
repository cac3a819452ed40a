/*
 * Turns presses, play requests and link launches into one pending action, which either runs at
 * once or waits in the audio processor for a beat division. The pair pendingPlay (1 start, 0 stop,
 * -1 none) and armed (non-zero while an action waits) carries that state, and pendingPlay has to
 * be set before scheduleQuantizedPlay is called. When the division arrives, performQuantizedAction
 * takes the pending value and hands it to playImmediately, which drives the processor. The way
 * back goes through the relay: deliverAudioNews reads the processor's state on the message thread
 * and updates the flags, outputs, listeners and timers from it.
 */
#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/MixerChannel.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <utility>

namespace tarvelion_engine
{
namespace
{
constexpr double padLaunchEpsilon = 2.220446049250313e-16;
// Also the upper bound of the usable indices: getQuantizeValue reads padDivisionBeats for an index
// below it, so it must not exceed the 11 entries of that table.
constexpr int padNoDivision = clocks::BeatClock::noDivision;
constexpr int padProgressIntervalMs = 33;
constexpr int padSeekDelayMs = 100;
// The drum quantise of a session without a pack: an eighth of a beat.
constexpr double padDefaultDrumQuantizeBeats = 0.125;

bool padIsZero(double v) { return std::abs(v) <= padLaunchEpsilon; }

/** The beat lengths of the division indices 0..10. */
constexpr double padDivisionBeats[11] = { 0.0625, 0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0, 64.0 };

// Matched to padDivisionBeats by position, so both tables change together. The lengths are powers
// of two and exact as doubles, which is why setQuantizeValue can look a name up with ==.
const char* const padDivisionNames[11] = { "1/16", "1/8", "1/4", "1/2", "1", "2", "4", "8", "16", "32", "64" };
} // namespace

// ---------------------------------------------------------------------------------------------------------------------
// Quantise

bool Pad::isClockStopped() const
{
    auto* session = Session::getInstance();
    // Without a session the clock counts as stopped, so scheduleQuantizedPlay does not wait for a
    // division that would not come.
    return session == nullptr || session->getBeatClock().isStopped();
}

int Pad::packQuantizeIndex() const
{
    auto* session = Session::getInstance();
    return session != nullptr ? session->getQuantize() : padNoDivision;
}

// The pack's index is read live here, while quantizeIndex only holds what it was at the last
// setQuantizeValue. Launches should therefore take their division from this method.
int Pad::getEffectiveQuantize() const { return useGlobalQuantize ? packQuantizeIndex() : quantizeIndex; }

bool Pad::shouldQuantize(int division) const
{
    // Rejects "no division" and negative indices first, so the later conditions only decide about
    // a real division.
    if (division >= padNoDivision || division < 0)
        return false;
    auto* session = Session::getInstance();
    if (session == nullptr)
        return false;
    // In record mode 0 a drum hit sounds when it is played, even though drum pads are quantised
    // otherwise.
    if (isDrummingPad() && session->isMainFocusRecording() && session->getRecordMode() == 0)
        return false;
    if (useGlobalQuantize && packQuantizeIndex() != padNoDivision)
        return true;
    // Reached when the pad does not follow the pack or the pack has no division. Drum pads and a
    // running autopilot quantise even with the pad's own setting off.
    return quantizeEnabled || isDrummingPad() || session->isAutopilotRunning();
}

void Pad::setQuantizeValue(double beats)
{
    // A negative length means "follow the pack" and 0 means no quantise of its own. A drum pad is
    // held at 0 because scheduleQuantizedPlay gives it a fixed division.
    const double v = isDrummingPad() ? 0.0 : beats;
    useGlobalQuantize = v < 0.0;
    if (samplePad != nullptr)
        samplePad->setQuantize(v, autoSave);
    const int index = useGlobalQuantize ? packQuantizeIndex() : clocks::BeatClock::divisionIndexFromBeats(v);
    const bool enabled = index != padNoDivision;
    if (index == quantizeIndex && enabled == quantizeEnabled)
        return;
    quantizeIndex = index;
    quantizeEnabled = enabled;
    if (auto* processor = getAudioProcessor())
    {
        processor->setQuantizeIndex(index);
        if (armed.load() != 0)
        {
            // The armed change (or record start) is scheduled again on the new division.
            armed.store(0);
            // The armed flag has to be down before the action is scheduled again:
            // scheduleQuantizedPlay takes a call on an armed pad as a wish to cancel and would
            // drop the pending action.
            processor->cancelQuantizedAction();
            // With no play pending but a record pending, the armed action was a record start,
            // which has its own way of scheduling.
            if (pendingPlay.load() == -1 && pendingRecord.load() == 1)
                scheduleRecordStart();
            else
                scheduleQuantizedPlay(getEffectiveQuantize());
        }
    }
    publishControl(quantizeValueId, control::ControlValue::real(beats));
    // Stays for a length that matches no table entry: 3.0 beats gives "none", 0.5 gives "1/2".
    juce::String text = "none";
    if (beats == -1.0)
        text = "GLOBAL";
    else if (beats == 0.0)
        text = "-";
    else
        for (int i = 0; i < 11; ++i)
            if (padDivisionBeats[i] == beats)
                text = padDivisionNames[i];
    setStringOutput(quantizeValueStringId, text);
}

double Pad::getQuantizeValue() const
{
    // An empty pad answers -1.0 too, the same value as a pad that follows the pack.
    if (useGlobalQuantize || !hasMediaSource())
        return -1.0;
    // Index 3 gives 0.5 beats. An index outside the table gives 0.0, the value for no quantise.
    return quantizeIndex >= 0 && quantizeIndex < padNoDivision ? padDivisionBeats[quantizeIndex] : 0.0;
}

// ---------------------------------------------------------------------------------------------------------------------
// Outputs of the play state

int Pad::getPadState() const
{
    // The states are 0 empty, 1 at rest, 2 lit without playing (the pulse of a waiting start) and
    // 3 playing. launchFromLinkGroup relies on 0 to skip empty pads.
    if (!hasMediaSource())
        return 0;
    if (playing.load())
        return 3;
    return stateFlag ? 2 : 1;
}

int Pad::getPadColorState() const
{
    if (!hasMediaSource())
        return 0;
    if (playing.load() || stateFlag)
        return 1;
    auto* session = Session::getInstance();
    if (session == nullptr)
        return 1;
    // A drum pad takes the colour of the mixer channel it is routed to, a grid pad that of its
    // column.
    const int channel = isDrummingPad() ? mixerChannel.load() : column.load();
    // 0 and 1 stand for empty and playing: the channel's colour ids follow from 2.
    const auto* through = session->getMixerChannel(channel);
    // A channel with colour id 3 gives 5. Without a channel the pad falls back to 1.
    return through != nullptr ? through->getColorId() + 2 : 1;
}

// Compares with the last published values, so it can be called after each possible change at
// little cost. With force both outputs are sent even when nothing changed.
void Pad::publishPadStates(bool force)
{
    const int state = getPadState();
    if (force || state != padState)
    {
        padState = state;
        publishControl(padStateId, control::ControlValue::integer(state));
    }
    const int colour = getPadColorState();
    if (force || colour != padColorState)
    {
        padColorState = colour;
        publishControl(padColorStateId, control::ControlValue::integer(colour));
    }
}

void Pad::publishColorOutputs()
{
    // An empty pad too: the skin paints every pad of a column in its channel's colour.
    publishControl(colorIdId, control::ControlValue::integer(getColumnColorId()));
    // The remembered colour is renewed together with the output, otherwise the next
    // publishPadStates would send the same colour again.
    padColorState = getPadColorState();
    publishControl(padColorStateId, control::ControlValue::integer(padColorState));
}

void Pad::publishQuantizePending(bool on)
{
    // Stored before the thread check, so the audio side sees the new value at once. The output
    // follows when deliverAudioNews passes the stored flag through here again.
    quantizePending.store(on);
    // The autopilot asks from the audio thread: the message thread publishes for it.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        relay.request();
        return;
    }
    // Compared with what was last shown and not with quantizePending, which already holds the new
    // value and would always look unchanged.
    if (quantizePendingShown == on)
        return;
    quantizePendingShown = on;
    publishLogic(quantizePendingId, on);
}

void Pad::publishPlayState()
{
    // Read once, so the output and the listeners are told the same value.
    const bool now = playing.load();
    publishLogic(directPlayStateId, now);
    notifyListeners([this, now](Listener& l) { l.padPlayStateChanged(this, now); });
}

// A start that waits for its division already counts as on, so a second playPause(true) does
// nothing. A pad in free play counts as off even while it sounds.
bool Pad::getPlayPause() const { return !freePlay && (playing.load() || (pendingPlay.load() == 1 && quantizePending)); }

void Pad::applyBeatPulse(bool on, bool force)
{
    const bool before = stateFlag;
    // A waiting start blinks with the beat. Otherwise a lit flag goes out when the pad is not
    // playing or waits to stop, and a pad that simply plays keeps its flag.
    if (quantizePending && pendingPlay.load() == 1)
        stateFlag = on;
    else if ((!playing.load() || (quantizePending && pendingPlay.load() == 0)) && stateFlag)
        stateFlag = false;
    if (force)
        stateFlag = on;
    // The pulse changes what the pad shows only through State: the pads it leaves as they were
    // (every resting pad, most of a pack at rest) have nothing new to publish, and their state and
    // colour were published where those changed.
    if (stateFlag == before)
        return;
    publishLogic(stateId, stateFlag);
    publishPadStates(false);
}

// ---------------------------------------------------------------------------------------------------------------------
// Presses

void Pad::play(bool on) { press(on ? 1.0 : 0.0); }

void Pad::normalPlay(double v)
{
    if (!padIsZero(v))
    {
        // The level travels through velocity, which playImmediately reads when the start really
        // happens, possibly a division later. It has to be stored before press, which may start
        // the pad at once.
        velocity.store(v);
        press(1.0);
    }
    else
        press(0.0);
}

void Pad::press(double v)
{
    const bool isPress = std::abs(v) > padLaunchEpsilon;
    double candidate = volume;
    // A new press takes its own level. A further press on a held pad can only raise it, so 0.4
    // after 0.6 stays 0.6, except in gate mode, where it becomes 0.4.
    if (isPress)
        candidate = !pressed || playMode.load() == gatePlayMode ? v : juce::jmax(volume, v);
    bool changed = false;
    if (isPress != pressed)
    {
        pressed = isPress;
        changed = true;
    }
    auto* session = Session::getInstance();
    // The pressed flag has already changed here, so a refused press still counts as held and needs
    // a release before it can launch. Drum pads are exempt from the refusal.
    if (session != nullptr && !session->isPlayAllowed() && !isDrummingPad())
    {
        publishControl(playDeniedId, control::ControlValue::trigger());
        return;
    }
    if (changed)
    {
        handlePress(isPress);
        publishLogic(playId, playing.load());
        publishLogic(pressedId, pressed);
        publishPadStates(true);
    }
    // Comes after handlePress because an immediate launch writes the volume parameter from
    // velocity and would overwrite a value set earlier. On a release the candidate still equals
    // the volume, so nothing is set.
    if (velocitySensitive && candidate >= 0.0 && candidate != volume)
        setVolume(candidate);
}

void Pad::handlePress(bool isPressed)
{
    auto* session = Session::getInstance();
    if (isDrummingPad())
    {
        // A repeated drum hit of the same kind is dropped while the first one waits. Passed on, it
        // would reach scheduleQuantizedPlay with the pad armed and cancel that hit.
        if (armed.load() != 0 && ((isPressed && pendingPlay.load() == 1) || (!isPressed && pendingPlay.load() == 0)))
            return;
        // Only a change between pressed and released is forwarded, so the session does not receive
        // the same hit twice.
        if (isPressed != lastPressed && session != nullptr)
            session->forwardDrumHit(column.load(), row.load(), isPressed);
    }
    lastPressed = isPressed;
    const int mode = playMode.load();
    // A release matters to gate mode alone. In the other modes the press has done the work.
    if (!isPressed && mode != gatePlayMode)
        return;
    const int division = getEffectiveQuantize();
    applyExclusivity(division);
    // On an armed pad the pending value is left alone, because scheduleQuantizedPlay will drop it:
    // a second press during the wait takes the first one back.
    if (armed.load() == 0)
    {
        if (mode == loopPlayMode)
            pendingPlay.store(isPlaying() ? 0 : 1);
        else if (mode == oneShotPlayMode || mode == oneShotRetriggerPlayMode)
            pendingPlay.store(retrigger.load() || !isPlaying() ? 1 : 0);
        else if (mode == gatePlayMode)
            pendingPlay.store(isPressed ? 1 : 0);
    }
    if (pendingPlay.load() == 1 && linkLauncher.load() && linkGroup.load() > 0 && session != nullptr)
        session->launchLinkGroup(this, linkGroup.load(), division);
    scheduleQuantizedPlay(division);
    // The session counts cells from 1 and the pad from 0, so column 0, row 2 becomes 1, 3. A
    // negative row means the pad has no cell to focus.
    if (row.load() >= 0 && focusOnPlay && session != nullptr)
        session->focusPadOnPlay(column.load() + 1, row.load() + 1);
}

void Pad::applyExclusivity(int division)
{
    if (!hasMediaSource() || !isGridCell())
        return;
    if (auto* session = Session::getInstance())
        session->applyExclusiveLaunch(column.load(), row.load(), division, chokeGroup.load());
}

void Pad::scheduleQuantizedPlay(int division)
{
    if (mediaPath.isEmpty() && audioSubstituteMediaPath.isEmpty())
        return;
    auto* processor = getAudioProcessor();
    int d = division;
    // The division passed in is replaced: drum pads run on their own eighth of a beat, whatever
    // the pack or the caller uses.
    if (isDrummingPad())
        d = clocks::BeatClock::divisionIndexFromBeats(padDefaultDrumQuantizeBeats);
    const bool canQuantize = processor != nullptr && processor->getQuantizedAction() != nullptr;
    if (!isClockStopped() && canQuantize && shouldQuantize(d))
    {
        // Scheduling on an armed pad cancels instead of queuing a second action. Callers that want
        // a new action must clear armed first.
        if (armed.load() != 0)
        {
            pendingPlay.store(-1);
            armed.store(0);
            processor->cancelQuantizedAction();
            publishQuantizePending(false);
            return;
        }
        // Set before the processor learns of the division: an action that fires straight away
        // clears the flag, and a later store would leave the pad armed for good.
        armed.store(1);
        double offset = 0.0;
        auto* session = Session::getInstance();
        // A stop is brought forward by three blocks, so that its fade ends by the boundary.
        if (pendingPlay.load() == 0 && (session == nullptr || !session->isPluginHostSyncActive()))
            offset = 3.0 * std::floor(processor->getBlockDurationMs());
        publishQuantizePending(true);
        processor->setQuantization(d, offset);
        relay.request();
        return;
    }
    // Nobody waits for a boundary here: the clock is stopped, the processor has no quantised
    // action, or the division does not apply. A value of -1 means there is nothing to do.
    if (pendingPlay.load() != -1)
        playImmediately(pendingPlay.load() == 1);
}

void Pad::notePlayRequested(bool play)
{
    // Makes isPlaying answer true before the processor has reported a start, so requests arriving
    // in between do not start the pad twice.
    startRequested.store(play);
    relay.request();
}

bool Pad::performQuantizedAction()
{
    armed.store(0);
    // Taken and cleared in one step, so one pending action cannot run twice. A value of -1 means
    // that the armed action belongs to recording.
    const int pending = pendingPlay.exchange(-1);
    bool finished = true;
    if (pending != -1)
        playImmediately(pending == 1);
    else
        finished = performRecordStep();
    relay.request();
    // False only when the record step is not finished. A start or stop is finished after one call.
    return finished;
}

void Pad::playImmediately(bool play)
{
    auto* processor = getAudioProcessor();
    if (processor == nullptr)
        return;
    const double v = velocity.load();
    // A start with a stored level plays at that level. A stop leaves velocity at 0, so the next
    // start without a level falls to the other branch and plays at 1.0.
    if (play && !padIsZero(v))
        processor->setParameterValue(PadAudioProcessor::volumeParameter, (float) v, false);
    else
    {
        velocity.store(play ? 1.0 : 0.0);
        processor->setParameterValue(PadAudioProcessor::volumeParameter, 1.0f, false);
    }
    const int mode = playMode.load();
    // A pad that already sounds is only retriggered, without a second start, and only in gate mode
    // or with retrigger on.
    const bool restart = play && isPlaying() && (retrigger.load() || mode == gatePlayMode);
    if (restart)
        processor->requestRetrigger();
    else if (play)
    {
        // A seek made while the pad was waiting wins over the start offset. The exchange uses it
        // up, so the launch after this one begins at the offset again.
        if (seekPending.exchange(false))
            processor->seek((float) seekPosition.load());
        else
        {
            const float start = processor->getParameterValue(PadAudioProcessor::startOffsetParameter);
            seekPosition.store(start);
            processor->requestSeek(start);
        }
    }
    const bool clockStopped = isClockStopped();
    // With the clock stopped neither start nor stop reaches the processor from here. The session
    // learns of that case through the last argument of notifyPadPlayState.
    if (!restart && !clockStopped)
    {
        if (play)
            processor->start(true);
        else
            processor->stop(true);
    }
    startRequested.store(play);
    if (isGridCell())
        if (auto* session = Session::getInstance())
            session->notifyPadPlayState(column.load(), row.load(), play, clockStopped);
    // Only a start sets the looping, so a stop does not alter how the media runs during its fade.
    if (play)
        processor->setLooping(mode == loopPlayMode || mode == gatePlayMode);
    relay.request();
}

// ---------------------------------------------------------------------------------------------------------------------
// Other inputs

void Pad::playPause(bool on)
{
    const bool current = getPlayPause();
    auto* session = Session::getInstance();
    if (session != nullptr && !session->isPlayAllowed())
    {
        publishControl(playDeniedId, control::ControlValue::trigger());
        return;
    }
    if (on == current)
        return;
    if (on)
    {
        // Free play has to end first, because getPlayPause answers false as long as it is on.
        freePlay = false;
        pendingPlay.store(1);
        scheduleQuantizedPlay(getEffectiveQuantize());
    }
    else
    {
        // A waiting action is removed first. A stop scheduled on a still armed pad would only
        // cancel that action and leave the pad playing.
        cancelPendingPlay();
        if (isPlaying() || pendingPlay.load() == 1)
            stopOnDivision(getEffectiveQuantize());
    }
    publishLogic(playPauseId, getPlayPause());
    // On, the cell's row and its track as "table:id" (empty without the record); off, both empty.
    setStringOutput(playingPackTrackId, on && samplePad != nullptr ? samplePad->getIdentifier() : juce::String());
    setStringOutput(playingTrackId, on && sampleTrack != nullptr ? sampleTrack->getIdentifier() : juce::String());
    publishPlayState();
}

void Pad::setState(bool on)
{
    // A click on a main-grid pad with a modifier key held launches its whole row instead.
    const auto modifiers = juce::ModifierKeys::currentModifiers;
    // The last condition keeps a row launch that comes back through this method from launching the
    // row again.
    if (gridKind == 0 && modifiers.isAnyModifierKeyDown() && modifiers.isAnyMouseButtonDown()
        && !PadLine::isLaunchRunning())
        if (auto* session = Session::getInstance())
            if (auto* line = session->getPadLine(row.load()))
            {
                line->setLineState(on);
                return;
            }
    press(on ? 1.0 : 0.0);
    // The press may only have armed the pad, so the flag follows what really plays. The beat pulse
    // lights it while the start waits.
    stateFlag = playing.load();
    publishLogic(stateId, stateFlag);
    publishPadStates(false);
}

void Pad::setDirectPlayState(bool on)
{
    if (hasMediaSource() && isGridCell())
        if (auto* session = Session::getInstance())
            session->applyExclusiveLaunch(column.load(), row.load(), padNoDivision, chokeGroup.load());
    // Skips the quantise: the exclusive launch above used no division for the same reason, so the
    // other pads do not wait for a boundary.
    playImmediately(on);
    // Started last, so that playImmediately still sees a stopped clock and reports it to the
    // session.
    if (auto* session = Session::getInstance())
        session->startClockIfStopped();
}

void Pad::select()
{
    if (row.load() < 0)
        return;
    if (auto* session = Session::getInstance())
        session->focusPad(column.load() + 1, row.load() + 1);
}

void Pad::setPlayModeId(int mode)
{
    int m = mode;
    if (m != noPlayMode)
    {
        // Modes are clamped to what the grid offers: mode 3 on grid kind 0 becomes 2, mode 0 on
        // grid kind 1 becomes 1. On another grid kind the pad has no play mode.
        if (gridKind == 0)
            m = juce::jlimit(0, 2, m);
        else if (gridKind == 1)
            m = juce::jlimit(1, 3, m);
        else
            m = noPlayMode;
    }
    if (isDrummingPad())
        retrigger.store(m == oneShotRetriggerPlayMode);
    if (m == playMode.load())
        return;
    playMode.store(m);
    if (auto* processor = getAudioProcessor())
    {
        processor->setLooping(m == loopPlayMode || m == gatePlayMode);
        processor->setPlayMode(m);
    }
    // Switching to gate while the pad plays without being held acts as a release, which stops it.
    // The new mode must be stored before, since handlePress ignores a release in other modes.
    if (m == gatePlayMode && isPlaying() && !pressed)
        handlePress(false);
    publishControl(playModeId, control::ControlValue::integer(m));
}

void Pad::setVolume(double value)
{
    if (value == volume)
        return;
    volume = value;
    if (auto* processor = getAudioProcessor())
        processor->setParameterValue(PadAudioProcessor::volumeParameter, (float) value, false);
    publishControl(volumeId, control::ControlValue::normal(value));
}

void Pad::requestPlayState(bool play, int division)
{
    auto* processor = getAudioProcessor();
    if (armed.load() != 0)
    {
        const int pending = pendingPlay.load();
        // Leaves the pad alone when the armed action is already the wanted one, or when it is a
        // record start.
        if (pending == -1 || (pending == 1) == play)
            return;
        if (processor != nullptr)
            processor->cancelQuantizedAction();
        publishQuantizePending(false);
    }
    else
    {
        publishQuantizePending(false);
        if (isPlaying() == play)
            return;
    }
    if (play)
        applyExclusivity(division);
    pendingPlay.store(play ? 1 : 0);
    // If an opposite action was waiting, the armed flag is still up and this call cancels it: a
    // playing pad that was about to stop and is asked to play simply goes on playing.
    scheduleQuantizedPlay(division);
}

void Pad::cancelPendingPlay()
{
    if (armed.load() == 0)
        return;
    pendingPlay.store(-1);
    armed.store(0);
    if (auto* processor = getAudioProcessor())
        processor->cancelQuantizedAction();
    publishQuantizePending(false);
}

void Pad::requestStop(int division)
{
    cancelPendingPlay();
    if (isPlaying())
        stopOnDivision(division);
}

void Pad::stopOnDivision(int division)
{
    if (division >= padNoDivision)
    {
        // With no division there is no boundary to wait for, so the stop runs at once and nothing
        // stays pending.
        pendingPlay.store(-1);
        playImmediately(false);
    }
    else
    {
        pendingPlay.store(0);
        scheduleQuantizedPlay(division);
    }
}

void Pad::stopNow()
{
    cancelPendingPlay();
    // Without this, isPlaying would still answer true for a start that the processor has not
    // reported yet.
    startRequested.store(false);
    // Stops the processor directly, because playImmediately sends no stop while the clock is
    // stopped. The session is not notified on this path.
    if (auto* processor = getAudioProcessor())
        processor->stop(true);
    relay.request();
}

void Pad::launchFromLinkGroup(int division)
{
    if (getPadState() == 0)
        return;
    // Does not launch the link group in turn, so linked pads cannot keep launching each other.
    pendingPlay.store(1);
    applyExclusivity(division);
    scheduleQuantizedPlay(division);
}

void Pad::firePendingNow()
{
    if (armed.load() == 0)
        return;
    // Cancelled before the action is performed by hand, otherwise the processor would fire it a
    // second time at the boundary.
    if (auto* processor = getAudioProcessor())
        processor->cancelQuantizedAction();
    performQuantizedAction();
}

void Pad::setMediaProgress(double position)
{
    seekPosition.store(position);
    // Each call restarts the 100 ms delay, so a drag leads to one seek after its last move.
    startTimer(seekTimer, padSeekDelayMs);
}

// ---------------------------------------------------------------------------------------------------------------------
// What the audio thread recorded, picked up on the message thread

void Pad::audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value)
{
    // Only atomics are touched and the relay asked, so this can run on whichever thread the
    // processor reports from. The outputs follow in deliverAudioNews.
    if (PadAudioProcessor::getLocalParameterId(index) != PadAudioProcessor::playbackStateParameter)
        return;
    reportedState.store(value);
    reportPending.store(true);
    relay.request();
}

bool Pad::isPlaying() const noexcept
{
    if (startRequested.load())
        return true;
    auto* processor = getAudioProcessor();
    if (processor == nullptr)
        return false;
    const auto state = processor->getPlayState();
    // A pad that is fading out counts as not playing, so a press during the fade starts it again.
    return state != PadPlayState::Stopped && state != PadPlayState::Stopping;
}

bool Pad::isBusy() const
{
    // While this is true deliverAudioNews keeps asking for another round, since changes made
    // inside an audio block reach no listener.
    return armed.load() != 0 || startRequested.load() || playing.load() || recordStartDue.load();
}

void Pad::deliverAudioNews()
{
    auto* processor = getAudioProcessor();
    listenTo(processor);
    if (processor == nullptr || processor->getMediaSource() == nullptr)
        startRequested.store(false); // nothing to start
    // Reports made inside a block reach no listener, so a pending report can be older than the
    // state (a load's stop, then a start made in a block): with a processor its state is read
    // instead, and the report only counts without one.
    if (reportPending.exchange(false) && processor == nullptr)
        applyPlaybackReport(reportedState.load());
    if (processor != nullptr)
    {
        const float value = processor->getParameterValue(PadAudioProcessor::playbackStateParameter);
        // The parameter carries the state in eighths: 0.375 gives 3, which counts as sounding.
        // Values 5 and 7 belong to neither group and change nothing.
        const int k = (int) (value * 8.0f);
        const bool sounding = k == 0 || k == 1 || k == 3 || k == 4;
        const bool stopped = k == 2 || k == 6;
        // The last condition catches a restart: the pad was already playing, so only the pending
        // flag is left to clear.
        if ((sounding && !playing.load()) || (stopped && playing.load())
            || (sounding && quantizePending && armed.load() == 0))
            applyPlaybackReport(value);
    }
    publishQuantizePending(quantizePending.load());
    if (recordStartDue.exchange(false))
        completeRecordStart();
    handleAsyncUpdate();
    // Comes last, so it sees the flags as this round left them and the polling ends once the pad
    // is settled.
    if (isBusy())
        relay.request();
}

void Pad::applyPlaybackReport(float value)
{
    const int k = (int) (value * 8.0f);
    auto* processor = getAudioProcessor();
    if (k == 0 || k == 1 || k == 3 || k == 4)
    {
        // The processor now confirms the start, so its own state takes over from the request.
        startRequested.store(false);
        if (!playing.load())
        {
            playing.store(true);
            publishPlayState();
            startTimer(progressTimer, padProgressIntervalMs);
            playStateDirty.store(true);
        }
        stateFlag = true;
        // While something is still armed, such as a stop waiting for its division, the pending
        // sign stays on.
        if (armed.load() == 0)
            publishQuantizePending(false);
        publishLogic(stateId, stateFlag);
        publishPadStates(false);
    }
    else if (k == 2 || k == 6)
    {
        // A stopped state during recording is not the end of playback, so the pad keeps its state.
        if (processor != nullptr && processor->isRecording())
            return;
        if (playing.load())
        {
            playing.store(false);
            publishPlayState();
            stopTimer(progressTimer);
            // One last update after the timer has stopped, so the outputs end at the final
            // position and not up to 33 ms before it.
            updateProgress();
            playStateDirty.store(true);
        }
        stateFlag = false;
        publishLogic(playId, false);
        publishLogic(stateId, stateFlag);
        publishPadStates(false);
        if (armed.load() == 0)
            publishQuantizePending(false);
    }
}

void Pad::handleAsyncUpdate()
{
    auto* session = Session::getInstance();
    if (playStateDirty.exchange(false))
    {
        publishLogic(playId, playing.load());
        publishPlayState();
        // Asked only after a stop has been published.
        if (!playing.load() && session != nullptr)
            session->resetClockIfIdle();
    }
    if (focusPending.exchange(false) && row.load() >= 0 && session != nullptr)
        session->focusPad(column.load() + 1, row.load() + 1);
    if (readerInstalled.exchange(false) && hasMediaSource())
    {
        refreshFromLibrary();
        if (session != nullptr && isGridCell())
            session->notifyPadChanged(this, getColumnInGrid() + 1, row.load() + 1);
    }
    // A record deleted inside its own notification is let go of here.
    if (std::exchange(trackDeletedPending, false) && sampleTrack != nullptr)
        unload(true);
    if (std::exchange(substituteDeletedPending, false))
        unloadAudioSubstitute();
}

void Pad::timerCallback(int timerId)
{
    if (timerId == progressTimer)
        updateProgress();
    else if (timerId == regionTimer)
        commitRegion();
    else if (timerId == seekTimer)
    {
        // Stopped first, which makes the repeating timer fire once per setMediaProgress series.
        stopTimer(seekTimer);
        if (auto* processor = getAudioProcessor())
            processor->requestSeek((float) seekPosition.load());
    }
}

void Pad::updateProgress()
{
    auto* processor = getAudioProcessor();
    if (processor == nullptr)
        return;
    const bool seeking = isTimerRunning(seekTimer);
    double beat = processor->getBeatProgress();
    updateRecordProgress(beat);
    const double progress = processor->getProgress();
    if (std::abs(progress - mediaProgress) > padLaunchEpsilon)
    {
        mediaProgress = progress;
        // While a seek waits, the target is shown in place of the real position, so a dragged
        // control does not jump back.
        const double shown = seeking ? seekPosition.load() : progress;
        publishControl(mediaProgressId, control::ControlValue::normal(shown));
        notifyListeners([this, shown](Listener& l) { l.padPositionChanged(this, shown); });
    }
    if (std::abs(beat - beatProgress) > padLaunchEpsilon)
    {
        beatProgress = beat;
        publishControl(beatProgressId, control::ControlValue::normal(seeking ? seekPosition.load() : beat));
    }
    // The length is in milliseconds: 240000 at a progress of 0.25 gives 60 seconds. Cut to whole
    // seconds, the text output changes at most once per second of media.
    const int seconds = (int) (processor->getSourceLength() * mediaProgress / 1000.0);
    if (seconds != playPositionSeconds)
    {
        playPositionSeconds = seconds;
        setStringOutput(playPositionId, formatPlayTime(seconds));
    }
}
} // namespace tarvelion_engine
