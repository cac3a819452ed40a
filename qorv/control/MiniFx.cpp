/*
 * Hosts one exchangeable effect behind a power switch, an effect choice and an X/Y value. The
 * message thread builds a slot and hands it to the player; while the audio side has yet to take it
 * over, further changes are posted back to this object and retried on a timer. Quantised changes
 * wait in the player, are armed against the clock in updateFromClock and carried out in
 * performQuantizedAction. What the audio thread may not do itself it raises as an event, which
 * handleAudioEvent applies.
 */
#include "qorv/control/MiniFx.h"

#include "foundation/realtime/RestWake.h"
#include "fx/macro/MacroFx.h"

#include <cmath>

namespace qorv
{
namespace
{
constexpr double miniFxEpsilon = 2.220446049250313e-16;

/** A message to the mini effect or its state listener: kind, value and a payload. */
class MiniFxMessage final : public juce::Message
{
public:
    MiniFxMessage(int k, int v, double p) : kind(k), value(v), payload(p) {}
    // The meaning depends on the receiver. For this object 0 selects an effect, 1 sets X, 2 sets
    // Y, 3 sets a beat duration and 4 a beat division; the state listener gets kind 3 with the
    // pending state as value.
    const int kind;
    const int value;
    const double payload;

private:
    JUCE_LEAK_DETECTOR(MiniFxMessage)
};

const fx::TweakInfo& miniFxTweakInfo(int index)
{
    static const fx::TweakInfo infos[3] = { { "Power", fx::TweakInfo::switchKind, 0, 3, 0.0, 1 },
                                            { "Fx", fx::TweakInfo::normalKind, 0, 3, 0.0, 1 },
                                            { "Value", fx::TweakInfo::normalKind, 0, 3, 0.0, 1 } };
    return index >= 0 && index < 3 ? infos[index] : fx::getInvalidTweakInfo();
}

fx::MacroFx* miniFxAsMacro(fx::Fx* effect) { return dynamic_cast<fx::MacroFx*>(effect); }
} // namespace

MiniFx::MiniFx(MiniFxFactory* fxFactory, int variant)
    : Fx("MiniFx", nullptr), player(inputTap, *this, [this](const MiniFxEvent& event) { handleAudioEvent(event); })
{
    // If the factory offers no types, the player stays empty and getCurrentFx returns nullptr, so
    // its callers check for that.
    selection.setFactory(fxFactory, variant, true);
    if (selection.hasTypes())
    {
        const int index = selection.nearestIndex();
        selection.select(index, selection.getFxTweak().value[0]);
        if (auto slot = selection.build(index, this, nullptr))
        {
            secondaryFlagOfLatest = slot->secondaryFlag;
            player.replaceWhileStopped(std::move(slot));
        }
    }
}

// Stopped first, so that timerCallback cannot run while the members are being destroyed.
MiniFx::~MiniFx() { stopTimer(); }

// ---- lists and selection (message thread) ---------------------------------------------------

void MiniFx::setFactory(MiniFxFactory* fxFactory, int variant)
{
    // The types are rebuilt with the entries so that one index always means one preset.
    selection.setFactory(fxFactory, variant, true);
    if (fxFactory == nullptr)
        return;
    // Without this, selectFx could find the value already selected and return the effect built by
    // the previous factory.
    selection.forgetSelection(); // forces the selection below to build
    // The old index is limited to the new list: with 5 entries, 8 becomes 4. The inner jmax keeps
    // the upper limit from being -1 when the list is empty.
    selectFx(juce::jlimit(0, juce::jmax(0, getNumFx() - 1), selection.getSelectedIndex()));
}

fx::Fx* MiniFx::getCurrentFx() const
{
    const MiniFxSlot* slot = player.getCurrent();
    return slot != nullptr ? slot->effect.get() : nullptr;
}

void MiniFx::getFxNames(std::vector<std::pair<juce::String, bool>>& names) const { selection.getFxNames(names); }

MiniFxSlot* MiniFx::slotFor(bool fromAudioThread) const
{
    return fromAudioThread ? player.getPlaying() : player.getCurrent();
}

// A nullptr result is not always a refusal: during a takeover the request is only put off and
// comes back through handleMessage.
fx::Fx* MiniFx::selectFx(int index)
{
    const juce::ScopedLock sl(selectionLock);
    if (locked)
    {
        // Listeners are told although the choice stays, so a control that has already moved can
        // read the old value again.
        notifyChanged();
        return nullptr;
    }
    if (!selection.isValidIndex(index))
        return nullptr;

    const double v = selection.normalise(index);
    if (selection.isSelected(v))
        return getCurrentFx();
    if (player.isTakingOver())
    {
        // Only the latest deferred index is honoured when the messages come back: choosing 3, 5
        // and 7 during one takeover builds 7 alone.
        selection.defer(index);
        postToSelf(0, index, 0.0);
        return nullptr;
    }

    selection.select(index, v);
    // Read once, so that building, flags and hand-over below all follow the same case even if the
    // state changes meanwhile.
    const bool isPrepared = prepared.load();
    auto slot = selection.build(selection.nearestIndex(), this, isPrepared ? &processingSpec : nullptr);
    if (slot == nullptr)
    {
        // The factory has no such effect. Unprepared, the playing slot was the one to replace,
        // so nothing plays; prepared, the playing effect goes on.
        if (!isPrepared)
            player.replaceWhileStopped(nullptr);
        return nullptr;
    }
    // This and the effect pointer are taken now because slot is empty once it has been moved into
    // the player.
    secondaryFlagOfLatest = slot->secondaryFlag;
    fx::Fx* effect = slot->effect.get();

    if (MiniFxSlot* current = player.getCurrent(); isPrepared && current != nullptr)
        setEffectPower(current->effect.get(), false);
    // A newly built effect knows nothing of earlier settings, so the beat duration, the power
    // state and the last requested division are passed on before the hand-over.
    effect->setBeatDuration(false, beatDurations[1]);
    setEffectPower(effect, powerOn.load());
    if (requestedDivision > 0.0)
        effect->setBeatDivision(requestedDivision);

    // An effect with an amount gate opens or closes by its X/Y position; for the others the gate
    // simply follows the power switch.
    uint32_t bits = 0;
    if (slot->amountGate)
        bits = slot->gateBits(getX(), getY());
    else
        bits = powerOn.load() ? gateOpenedFlag : gateClosedFlag;
    bits |= (!powerOn.load() || !isPrepared) ? swapWhileOffFlag : swapWhileOnFlag;

    // The stored values are zeroed and set again after the hand-over because setAxisValue ignores
    // an unchanged value. With X at 0.7, the step from 0 to 0.7 counts as a change and reaches the
    // new effect; during a takeover it is posted and applied later.
    const double x = getX(), y = getY();
    {
        const juce::ScopedLock vl(valueLock);
        selection.setValue(0, 0.0);
        selection.setValue(1, 0.0);
    }
    // Prepared, the next block takes the new effect over together with these flags (the offer
    // goes first, so the block that sees the flags sees the effect); otherwise it plays at once.
    if (isPrepared)
        player.offer(std::move(slot));
    else
        player.replaceWhileStopped(std::move(slot));
    player.requestFlags(bits);
    setX(x);
    setY(y);
    notifyChanged();
    return effect;
}

fx::Fx* MiniFx::selectFxByName(const juce::String& name)
{
    const int index = selection.indexOfType(name);
    if (index < 0)
        return nullptr;
    // Selection by name works even when locked. The flag is changed directly, not through
    // setLocked, which would also switch quantising and cancel pending changes.
    const bool wasLocked = locked;
    locked = false;
    fx::Fx* result = selectFx(index);
    locked = wasLocked;
    return result;
}

void MiniFx::setEffectPower(fx::Fx* effect, bool on)
{
    // The hosted effect numbers its tweaks differently from this class: there 0 is the power and 1
    // holds X and Y, here 1 is the effect choice and 2 holds X and Y.
    fx::MultiTweak<1> power(on ? 1.0 : 0.0);
    effect->setTweak(0, power);
}

// ---- values -----------------------------------------------------------------------------------

void MiniFx::setX(double x) { setAxisValue(0, x); }

void MiniFx::setY(double y) { setAxisValue(1, y); }

void MiniFx::setAxisValue(int axis, double value)
{
    const juce::ScopedLock sl(valueLock);
    if (std::abs(selection.getValue(axis) - value) <= miniFxEpsilon)
        return;
    if (player.isTakingOver())
    {
        postToSelf(axis == 0 ? 1 : 2, 0, value);
        return;
    }
    // Both old values are read before the new one is stored, since the gate decision below
    // compares the two positions.
    const double oldX = getX(), oldY = getY();
    selection.setValue(axis, value);
    const MiniFxSlot* s = player.getCurrent();
    if (s != nullptr && s->amountGate)
    {
        // Moving to a closed position requests closing, and moving from a closed to an open one
        // requests opening. A move between two open positions requests nothing, nor does a flag
        // that is already visible.
        uint32_t bits = 0;
        if (s->gateBits(getX(), getY()) == gateClosedFlag)
            bits = gateClosedFlag;
        else if (s->gateBits(oldX, oldY) == gateClosedFlag)
            bits = gateOpenedFlag;
        if (bits != 0 && (player.getVisibleFlags() & bits) == 0)
            player.addRequestedFlags(bits);
    }
    if (s != nullptr)
        s->effect->setTweak(1, selection.getValueTweak());
    notifyChanged();
}

// ---- switching and beat division --------------------------------------------------------------

void MiniFx::setLocked(bool shouldLock)
{
    // Locking also turns quantising off, so later switches act at once, and drops a waiting change
    // that would otherwise still fire at its boundary.
    locked = shouldLock;
    quantiseEnabled.store(!shouldLock);
    if (shouldLock)
        cancelPendingChanges();
}

void MiniFx::setOn(bool on, bool immediate) { switchOn(on, immediate, false); }

void MiniFx::switchOn(bool on, bool immediate, bool fromAudioThread)
{
    if (quantizeDivision.load() == clocks::BeatClock::noDivision || sampleRate.load() < 0.0 || immediate
        || !quantiseEnabled.load())
    {
        applyOnOff(on, fromAudioThread);
        if (fromAudioThread)
            player.raise(MiniFxEvent::Kind::notify);
        else
            notifyChanged();
        return;
    }
    // Only a real change with nothing else waiting is scheduled; any other request takes back a
    // waiting switch. With the power off, a first "on" is scheduled and a second one before the
    // boundary withdraws it.
    if (on != powerOn.load() && !player.isChangeScheduled())
        player.scheduleSwitch(on, quantizeDivision.load());
    else if (player.withdrawSwitch())
        cancelPending(fromAudioThread);
}

void MiniFx::applyOnOff(bool on, bool fromAudioThread)
{
    if (on == powerOn.load())
        return;
    const realtime::RestWake::Change change; // the column of an idle slot may be resting
    powerOn.store(on);
    const MiniFxSlot* s = slotFor(fromAudioThread);
    uint32_t bits = 0;
    if (s != nullptr && s->amountGate)
        bits = s->gateBits(selection.readValue(0), selection.readValue(1));
    player.setNextFlags(bits | (on ? switchingOnFlag : switchingOffFlag));
    // On the audio thread the tweaks are left alone; the event makes handleAudioEvent send the
    // values to the effect later.
    if (fromAudioThread)
    {
        player.raise(MiniFxEvent::Kind::values);
    }
    else
    {
        powerTweak.value[0] = on ? 1.0 : 0.0;
        if (s != nullptr)
            s->effect->setTweak(1, selection.getValueTweak());
    }
}

void MiniFx::requestBeatDivision(double division, bool immediate, bool force)
{
    // With no effect this is -1, which matches no real division.
    const double current = getCurrentFx() != nullptr ? getCurrentFx()->getBeatDivision() : -1.0;
    if (quantizeDivision.load() == clocks::BeatClock::noDivision || sampleRate.load() < 0.0 || immediate
        || !powerOn.load() || !quantiseEnabled.load())
    {
        applyBeatDivision(division);
        notifyChanged();
    }
    else if (current == division && !force)
    {
        // Asking for the division in use takes back a waiting one: at 1 beat, requesting 0.5 and
        // then 1 before the boundary leaves 1.
        player.withdrawDivision();
        cancelPendingChanges();
    }
    else if (!(player.isChangeScheduled() && player.getPendingDivision() == division))
    {
        player.scheduleDivision(division, quantizeDivision.load());
        notifyChanged();
    }
    // Remembered even while the change is only scheduled, so that selectFx gives it to the next
    // effect built.
    requestedDivision = division;
}

void MiniFx::reapplyBeatDivision()
{
    // Force is needed because the division equals the current one, which would otherwise count as
    // a withdrawal.
    if (getCurrentFx() != nullptr)
        requestBeatDivision(getCurrentFx()->getBeatDivision(), false, true);
}

bool MiniFx::performQuantizedAction()
{
    // Runs on the audio thread: the switch goes through the player's flags; the division and the
    // notification are applied by the message thread.
    int32_t sw = -1;
    // Both start at -1 for "no change". A switch of 0 is a real request to turn off, while a
    // division counts only above 0.
    double division = -1.0;
    player.takeChange(sw, division);
    if (division > 0.0)
        player.raise(MiniFxEvent::Kind::division, division);
    if (sw >= 0)
        applyOnOff(sw != 0, true);
    player.raise(MiniFxEvent::Kind::notify);
    return true;
}

void MiniFx::cancelPendingChanges() { cancelPending(false); }

void MiniFx::cancelPending(bool fromAudioThread)
{
    if (player.cancelChange())
        announce(0, fromAudioThread);
}

void MiniFx::applyBeatDivision(double division)
{
    if (player.isTakingOver())
    {
        postToSelf(4, 0, division);
        return;
    }
    // Recorded before the effect is told, so that if its change comes back through
    // tweakableChanged the two compare equal.
    appliedDivision = division;
    if (getCurrentFx() != nullptr)
        getCurrentFx()->setBeatDivision(division);
    Fx::setBeatDivision(division);
    notifyChanged();
}

void MiniFx::setBeatDuration(bool secondClock, double ms)
{
    if (player.isTakingOver())
    {
        postToSelf(3, secondClock ? 1 : 0, ms);
        return;
    }
    if (getCurrentFx() != nullptr)
        getCurrentFx()->setBeatDuration(secondClock, ms);
    // The effect above got the duration as given; the stored copy replaces 0 or below with 500 ms,
    // one beat at 120 bpm.
    const double value = ms <= 0.0 ? 500.0 : ms;
    bool changed = false;
    // The first clock sets both entries, the second only its own: 400 ms for the first gives 400
    // and 400, for the second it leaves entry 0 alone.
    for (int clock = secondClock ? 1 : 0; clock < 2; ++clock)
    {
        if (std::abs(beatDurations[clock] - value) > 0.001)
        {
            beatDurations[clock] = value;
            changed = true;
        }
        if (secondClock)
            break;
    }
    if (changed)
        notifyChanged();
}

double MiniFx::getBeatDuration(int clock) { return beatDurations[clock == 1 ? 1 : 0]; }

double MiniFx::getBeatDivision()
{
    // A scheduled division is reported before it takes effect, so readers see the choice rather
    // than the value still playing.
    if (player.isChangeScheduled() && player.getPendingDivision() > 0.0)
        return player.getPendingDivision();
    return getCurrentFx() != nullptr ? getCurrentFx()->getBeatDivision() : -1.0;
}

void MiniFx::updateFromClock()
{
    beatClock.take(clockInUse);
    if (clockInUse == nullptr)
        return;
    const double bpm = clockInUse->getBpm(0);
    const double beat = bpm > 0.0 ? 60000.0 / bpm : 0.0;
    // Raised only when the beat length really moves: from 120 to 125 bpm it goes from 500 to 480
    // ms and is reported once, not on every call. A tempo of 0 is never reported.
    if (beat > 0.0 && std::abs(tempoReported - beat) > 0.001)
    {
        tempoReported = beat;
        player.raise(MiniFxEvent::Kind::tempo, beat);
    }
    int value = 0;
    if (player.arm(*clockInUse, value))
        announce(value, true);
}

void MiniFx::announce(int value, bool fromAudioThread)
{
    // Posting a message allocates, so the audio thread raises an event and handleAudioEvent posts
    // the same message for it.
    if (fromAudioThread)
        player.raise(MiniFxEvent::Kind::announce, value);
    else if (stateListener != nullptr)
        stateListener->postMessage(new MiniFxMessage(3, value, 0.0));
}

void MiniFx::setStateListener(juce::MessageListener* listener)
{
    stateListener = listener;
    // A new listener gets the present state at once instead of waiting for the next change.
    if (stateListener != nullptr)
        stateListener->postMessage(new MiniFxMessage(3, player.getPendingState(), 0.0));
}

// ---- tweaks -------------------------------------------------------------------------------------

const fx::TweakInfo& MiniFx::getOwnTweakInfo(int index) { return miniFxTweakInfo(index); }

fx::Tweak& MiniFx::getOwnTweak(int index)
{
    switch (index)
    {
        // Refreshed on each read, because the audio thread changes powerOn without touching the
        // tweak.
        case 0: powerTweak.value[0] = powerOn.load() ? 1.0 : 0.0; return powerTweak;
        case 1: return selection.getFxTweak();
        case 2: return selection.getValueTweak();
        default: return fx::getInvalidTweak();
    }
}

void MiniFx::setOwnTweak(int index, const fx::Tweak& tweak)
{
    if (index == 0)
        setOn(tweak.getBool(0), false);
    else if (index == 1)
        selectFx(selection.nearestIndex(tweak.getValue(0)));
    else if (index == 2)
    {
        setX(tweak.getValue(0));
        setY(tweak.getValue(1));
    }
}

void MiniFx::tweakableChanged(fx::Tweakable* tweakable)
{
    fx::Fx* current = getCurrentFx();
    // Only while locked does the hosted effect lead and this object follow. The values are stored
    // directly, as setX and setY would send them back to the effect.
    if (!locked || current == nullptr || tweakable != current)
        return;
    bool changed = false;
    const double x = current->getTweak(1).getValue(0), y = current->getTweak(1).getValue(1);
    if (x != getX() || y != getY())
    {
        selection.setValue(0, x);
        selection.setValue(1, y);
        changed = true;
    }
    const bool on = current->getTweak(0).getValue(0) > 0.5;
    if (on != powerOn.load())
    {
        const realtime::RestWake::Change change; // the column of an idle slot may be resting
        powerOn.store(on);
        changed = true;
    }
    const double division = current->getBeatDivision();
    if (division != appliedDivision)
    {
        appliedDivision = division;
        changed = true;
    }
    if (changed)
        notifyChanged();
}

// ---- messages -----------------------------------------------------------------------------------

void MiniFx::postToSelf(int kind, int value, double payload) { postMessage(new MiniFxMessage(kind, value, payload)); }

void MiniFx::handleMessage(const juce::Message& message)
{
    const auto* m = dynamic_cast<const MiniFxMessage*>(&message);
    if (m == nullptr)
        return;
    if (player.isTakingOver())
    {
        if (!prepared.load())
        {
            // Released before a block took the new effect over: nothing processes, so it takes
            // over now.
            player.takeOverWhileStopped();
        }
        else
        {
            // A copy is queued, in order of arrival, and each new arrival restarts the 50 ms wait.
            deferredMessages.push_back(new MiniFxMessage(m->kind, m->value, m->payload));
            startTimer(50);
            return;
        }
    }
    handleByKind(m->kind, m->value, m->payload);
}

void MiniFx::handleByKind(int kind, int value, double payload)
{
    switch (kind)
    {
        case 0:
            if (selection.isLatestDeferred(value))
                selectFx(value);
            break;
        case 1: setX(payload); break;
        case 2: setY(payload); break;
        case 3: setBeatDuration(value == 1, payload); break;
        case 4: applyBeatDivision(payload); break;
        default: break;
    }
}

void MiniFx::timerCallback()
{
    if (player.isTakingOver())
        return;
    // The timer is stopped and the queue moved out before replaying, because a replayed selection
    // can begin another takeover. The messages after it then queue up again and restart the timer.
    stopTimer();
    auto queued = std::move(deferredMessages);
    deferredMessages.clear();
    for (auto& m : queued)
        handleMessage(*m);
}

void MiniFx::handleAudioEvent(const MiniFxEvent& event)
{
    fx::Fx* current = getCurrentFx();
    powerTweak.value[0] = powerOn.load() ? 1.0 : 0.0;
    switch (event.kind)
    {
        case MiniFxEvent::Kind::tempo:
            if (current != nullptr)
            {
                const double beat = event.value;
                setBeatDuration(true, beat);
                if (auto* macro = miniFxAsMacro(current))
                {
                    fx::Fx* inner = macro->getInnerFx();
                    // Only an inner effect that has a second-clock duration, and whose first
                    // differs by more than 0.001 ms, is brought to the new tempo.
                    if (inner->getBeatDuration(1) > 0.0 && std::abs(inner->getBeatDuration(0) - beat) > 0.001)
                    {
                        current->setBeatDuration(false, beat);
                        inner->refreshTimeTweaks(false);
                        notifyChanged();
                    }
                }
            }
            break;
        case MiniFxEvent::Kind::values:
            if (current != nullptr)
                current->setTweak(1, selection.getValueTweak());
            break;
        case MiniFxEvent::Kind::power:
            if (current != nullptr)
            {
                // The audio thread has already requested the state; the stored value follows here.
                current->getTweak(0).setValue(0, powerOn.load() ? 1.0 : 0.0);
                if (powerOn.load())
                    if (auto* macro = miniFxAsMacro(current))
                    {
                        fx::Fx* inner = macro->getInnerFx();
                        // When switched on, the inner effect takes its second-clock duration as
                        // its first, and the time tweaks are then refreshed from it.
                        inner->setBeatDuration(false, inner->getBeatDuration(1));
                        current->refreshTimeTweaks(false);
                    }
            }
            break;
        case MiniFxEvent::Kind::division: applyBeatDivision(event.value); break;
        case MiniFxEvent::Kind::announce:
            if (stateListener != nullptr)
                stateListener->postMessage(new MiniFxMessage(3, static_cast<int>(event.value), 0.0));
            break;
        case MiniFxEvent::Kind::notify: notifyChanged(); break;
    }
}
} // namespace qorv
