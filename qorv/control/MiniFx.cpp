#include "qorv/control/MiniFx.h"

#include "dsp/units/UnitDescription.h"
#include "fx/macro/MacroFx.h"

#include <cmath>

namespace qorv
{
namespace
{
constexpr double epsilon = 2.220446049250313e-16;
constexpr double indexBias = 1.5e-8;

/** A message to the mini effect or its state listener: kind, value and a payload. */
class MiniFxMessage final : public juce::Message
{
public:
    MiniFxMessage(int k, int v, double p) : kind(k), value(v), payload(p) {}
    const int kind;
    const int value;
    const double payload;

private:
    JUCE_LEAK_DETECTOR(MiniFxMessage)
};

const fx::TweakInfo& info(int index)
{
    static const fx::TweakInfo infos[3] = { { "Power", fx::TweakInfo::switchKind, 0, 3, 0.0, 1 },
                                            { "Fx", fx::TweakInfo::normalKind, 0, 3, 0.0, 1 },
                                            { "Value", fx::TweakInfo::normalKind, 0, 3, 0.0, 1 } };
    return index >= 0 && index < 3 ? infos[index] : fx::getInvalidTweakInfo();
}

fx::MacroFx* asMacro(fx::Fx* effect) { return dynamic_cast<fx::MacroFx*>(effect); }
} // namespace

MiniFx::MiniFx(MiniFxFactory* fxFactory, int variant) : Fx("MiniFx", nullptr), factory(fxFactory), action(*this)
{
    if (factory != nullptr)
    {
        presetTable = &factory->getPresetTable(variant);
        buildLists(*presetTable, true);
    }
    if (!fxTypes.empty())
    {
        selectedIndex = nearestIndex();
        buildFx(currentSlot.load(), selectedIndex);
        secondaryFlagOfLatest = slots[currentSlot.load()].secondaryFlag;
    }
    poller.startTimer(10);
}

MiniFx::~MiniFx()
{
    poller.stopTimer();
    stopTimer();
    for (int s = 0; s < 2; ++s)
        dropSlot(s);
}

// ---- lists and selection (message thread) ---------------------------------------------------

void MiniFx::buildLists(const fx::PresetTable& table, bool withTypes)
{
    presetEntries.clear();
    presetDescriptors.clear();
    if (withTypes)
        fxTypes.clear();
    juce::Array<int32_t> types;
    table.getFxTypes(types);
    for (int secondary = 0; secondary < 2; ++secondary)
        for (int32_t type : types)
        {
            const int n = secondary == 0 ? table.getNumPresets(type) : table.getNumSecondaryPresets(type);
            for (int i = 0; i < n; ++i)
            {
                const fx::PresetDescriptor& d =
                    secondary == 0 ? table.getPreset(type, i) : table.getSecondaryPreset(type, i);
                if (withTypes && d.enabled)
                    fxTypes.emplace_back(d.getName(), type);
                // The list the user chooses from holds the enabled presets, the same ones in the
                // same order as the types, so one index addresses both.
                if (!d.enabled)
                    continue;
                presetEntries.emplace_back(d.getName(), true);
                presetDescriptors.push_back(d);
            }
        }
}

void MiniFx::setFactory(MiniFxFactory* fxFactory, int variant)
{
    factory = fxFactory;
    if (factory == nullptr)
        return;
    presetTable = &factory->getPresetTable(variant);
    // The types are rebuilt with the entries so that one index always means one preset.
    buildLists(*presetTable, true);
    fxTweak.value[0] = -1.0; // forces the selection below to build
    selectFx(juce::jlimit(0, juce::jmax(0, getNumFx() - 1), selectedIndex));
}

int MiniFx::nearestIndex() const
{
    return static_cast<int>(std::floor(static_cast<double>(getNumFx()) * fxTweak.value[0] + indexBias + 0.5));
}

void MiniFx::dropSlot(int slot)
{
    Slot& s = slots[slot];
    if (s.effect == nullptr)
        return;
    s.effect->removeListener(this);
    s.effect->release();
    s.effect = nullptr;
}

void MiniFx::buildFx(int slot, int index)
{
    if (factory == nullptr || index < 0 || index >= static_cast<int>(fxTypes.size())
        || index >= static_cast<int>(presetDescriptors.size()))
        return;
    core::Ref<fx::Fx> effect = factory->createFx(fxTypes[static_cast<size_t>(index)].second);
    if (effect == nullptr)
        return;
    const fx::PresetDescriptor& d = presetDescriptors[static_cast<size_t>(index)];
    factory->loadPreset(effect.get(), d.blob, d.size);
    effect->addListener(this);
    Slot& s = slots[slot];
    s.effect = effect;
    s.amountGate = d.optionA;
    s.secondaryFlag = d.optionB;
    s.axes = d.variant;
    s.tail = 0;
    if (auto* macro = asMacro(effect.get()))
        s.tail = macro->getInnerTail();
    if (prepared.load())
        effect->prepare(processingSpec);
}

fx::Fx* MiniFx::getCurrentFx() const { return slots[currentSlot.load()].effect.get(); }

void MiniFx::getFxNames(std::vector<std::pair<juce::String, bool>>& names) const
{
    names.insert(names.end(), presetEntries.begin(), presetEntries.end());
}

uint32_t MiniFx::gateBits(const Slot& slot, double x, double y) const
{
    if (slot.axes <= 0)
        return gateClosedFlag;
    const bool closed = slot.axes == 1 ? x == 0.0 : (x == 0.0 && y == 0.0);
    return closed ? gateClosedFlag : gateOpenedFlag;
}

fx::Fx* MiniFx::selectFx(int index)
{
    const juce::ScopedLock sl(selectionLock);
    if (locked)
    {
        notifyChanged();
        return nullptr;
    }
    const int n = getNumFx();
    // An index outside the lists would read past them.
    if (index < 0 || index >= n || index >= static_cast<int>(fxTypes.size()))
        return nullptr;

    const double v = static_cast<double>(static_cast<float>(index) / static_cast<float>(n));
    if (std::abs(fxTweak.value[0] - v) <= epsilon)
        return getCurrentFx();
    if (swapInProgress.load())
    {
        latestDeferredSelection = index;
        postToSelf(0, index, 0.0);
        return nullptr;
    }

    fxTweak.value[0] = v;
    selectedIndex = index;
    const bool isPrepared = prepared.load();
    const int current = currentSlot.load();
    const int target = isPrepared ? 1 - current : current;
    if (slots[target].effect != nullptr)
        dropSlot(target);
    buildFx(target, nearestIndex());
    fx::Fx* effect = slots[target].effect.get();
    secondaryFlagOfLatest = slots[target].secondaryFlag;
    if (effect == nullptr)
        return nullptr;

    if (isPrepared && target != current && slots[current].effect != nullptr)
        setEffectPower(slots[current].effect.get(), false);
    effect->setBeatDuration(false, beatDurations[1].load());
    setEffectPower(effect, powerOn.load());
    if (requestedDivision.load() > 0.0)
        effect->setBeatDivision(requestedDivision.load());

    const Slot& s = slots[target];
    uint32_t bits = 0;
    if (s.amountGate)
        bits = gateBits(s, getX(), getY());
    else
        bits = powerOn.load() ? gateOpenedFlag : gateClosedFlag;
    bits |= (!powerOn.load() || !isPrepared) ? swapWhileOffFlag : swapWhileOnFlag;

    const double x = getX(), y = getY();
    {
        const juce::ScopedLock vl(valueLock);
        valueTweak.value[0] = valueTweak.value[1] = 0.0;
        xValue.store(0.0);
        yValue.store(0.0);
    }
    // The swap is marked before the request is published: the block that sees the request is
    // the block that takes the new effect over.
    swapInProgress.store(isPrepared, std::memory_order_release);
    requestedFlags.store(bits);
    requestedFlagsPending.store(true, std::memory_order_release);
    setX(x);
    setY(y);
    notifyChanged();
    return effect;
}

fx::Fx* MiniFx::selectFxByName(const juce::String& name)
{
    for (size_t i = 0; i < fxTypes.size(); ++i)
        if (fxTypes[i].first == name)
        {
            const bool wasLocked = locked;
            locked = false;
            fx::Fx* result = selectFx(static_cast<int>(i));
            locked = wasLocked;
            return result;
        }
    return nullptr;
}

void MiniFx::setEffectPower(fx::Fx* effect, bool on)
{
    fx::MultiTweak<1> power(on ? 1.0 : 0.0);
    effect->setTweak(0, power);
}

// ---- values -----------------------------------------------------------------------------------

void MiniFx::setX(double x) { setAxisValue(0, x); }

void MiniFx::setY(double y) { setAxisValue(1, y); }

void MiniFx::setAxisValue(int axis, double value)
{
    const juce::ScopedLock sl(valueLock);
    if (std::abs((axis == 0 ? getX() : getY()) - value) <= epsilon)
        return;
    if (swapInProgress.load())
    {
        postToSelf(axis == 0 ? 1 : 2, 0, value);
        return;
    }
    const double oldX = getX(), oldY = getY();
    valueTweak.value[axis] = value;
    (axis == 0 ? xValue : yValue).store(value);
    const Slot& s = slots[currentSlot.load()];
    if (s.amountGate)
    {
        uint32_t bits = 0;
        if (gateBits(s, getX(), getY()) == gateClosedFlag)
            bits = gateClosedFlag;
        else if (gateBits(s, oldX, oldY) == gateClosedFlag)
            bits = gateOpenedFlag;
        if (bits != 0 && (visibleFlags.load() & bits) == 0)
        {
            requestedFlags.fetch_or(bits);
            requestedFlagsPending.store(true, std::memory_order_release);
        }
    }
    if (s.effect != nullptr)
        s.effect->setTweak(1, valueTweak);
    notifyChanged();
}

// ---- switching and beat division --------------------------------------------------------------

void MiniFx::setLocked(bool shouldLock)
{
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
            raise(notifyEvent);
        else
            notifyChanged();
        return;
    }
    if (on != powerOn.load() && quantisedChangePending.load() != 1)
    {
        quantisedChangePending.store(1);
        pendingSwitch.store(on ? 1 : 0);
        if (action.schedulePerform(quantizeDivision.load()))
            delay.reset();
    }
    else if (pendingSwitch.load() >= 0)
    {
        pendingSwitch.store(-1);
        cancelPending(fromAudioThread);
    }
}

void MiniFx::applyOnOff(bool on, bool fromAudioThread)
{
    if (on == powerOn.load())
        return;
    powerOn.store(on);
    const Slot& s = slots[currentSlot.load()];
    uint32_t bits = 0;
    if (s.amountGate)
        bits = gateBits(s, xValue.load(), yValue.load());
    nextFlags.store(bits | (on ? switchingOnFlag : switchingOffFlag));
    nextFlagsPending.store(true, std::memory_order_release);
    if (fromAudioThread)
    {
        raise(valueEvent);
    }
    else
    {
        powerTweak.value[0] = on ? 1.0 : 0.0;
        if (s.effect != nullptr)
            s.effect->setTweak(1, valueTweak);
    }
}

void MiniFx::requestBeatDivision(double division, bool immediate, bool force)
{
    const double current = getCurrentFx() != nullptr ? getCurrentFx()->getBeatDivision() : -1.0;
    if (quantizeDivision.load() == clocks::BeatClock::noDivision || sampleRate.load() < 0.0 || immediate
        || !powerOn.load() || !quantiseEnabled.load())
    {
        applyBeatDivision(division);
        notifyChanged();
    }
    else if (current == division && !force)
    {
        pendingDivision.store(-1.0);
        cancelPendingChanges();
    }
    else if (!(quantisedChangePending.load() == 1 && pendingDivision.load() == division))
    {
        quantisedChangePending.store(1);
        pendingDivision.store(division);
        if (action.schedulePerform(quantizeDivision.load()))
            delay.reset();
        notifyChanged();
    }
    requestedDivision.store(division);
}

void MiniFx::reapplyBeatDivision()
{
    if (getCurrentFx() != nullptr)
        requestBeatDivision(getCurrentFx()->getBeatDivision(), false, true);
}

bool MiniFx::performQuantizedAction()
{
    // Runs on the audio thread: the switch goes through the atomics and the processing flags;
    // the division and the notification are applied by the message thread.
    const double division = pendingDivision.exchange(-1.0);
    const int32_t sw = pendingSwitch.exchange(-1);
    quantisedChangePending.store(0);
    uint32_t events = notifyEvent;
    if (division > 0.0)
    {
        divisionFromAudio.store(division);
        events |= divisionEvent;
    }
    if (sw >= 0)
        applyOnOff(sw != 0, true);
    raise(events);
    return true;
}

void MiniFx::cancelPendingChanges() { cancelPending(false); }

void MiniFx::cancelPending(bool fromAudioThread)
{
    if (pendingSwitch.load() < 0 && pendingDivision.load() < 0.0 && quantisedChangePending.load() != 0)
    {
        quantisedChangePending.store(0);
        delay.reset();
        action.clear();
        pendingAnnounced.store(false);
        announce(0, fromAudioThread);
    }
}

void MiniFx::applyBeatDivision(double division)
{
    if (swapInProgress.load())
    {
        postToSelf(4, 0, division);
        return;
    }
    appliedDivision.store(division);
    if (getCurrentFx() != nullptr)
        getCurrentFx()->setBeatDivision(division);
    Fx::setBeatDivision(division);
    notifyChanged();
}

void MiniFx::setBeatDuration(bool secondClock, double ms)
{
    if (swapInProgress.load())
    {
        postToSelf(3, secondClock ? 1 : 0, ms);
        return;
    }
    if (getCurrentFx() != nullptr)
        getCurrentFx()->setBeatDuration(secondClock, ms);
    const double value = ms <= 0.0 ? 500.0 : ms;
    bool changed = false;
    for (int clock = secondClock ? 1 : 0; clock < 2; ++clock)
    {
        if (std::abs(beatDurations[clock].load() - value) > 0.001)
        {
            beatDurations[clock].store(value);
            changed = true;
        }
        if (secondClock)
            break;
    }
    if (changed)
        notifyChanged();
}

double MiniFx::getBeatDuration(int clock) { return beatDurations[clock == 1 ? 1 : 0].load(); }

double MiniFx::getBeatDivision()
{
    if (quantisedChangePending.load() == 1 && pendingDivision.load() > 0.0)
        return pendingDivision.load();
    return getCurrentFx() != nullptr ? getCurrentFx()->getBeatDivision() : -1.0;
}

void MiniFx::updateFromClock()
{
    clocks::BeatClock* clock = beatClock.load();
    if (clock == nullptr)
        return;
    const double bpm = clock->getBpm(0);
    const double beat = bpm > 0.0 ? 60000.0 / bpm : 0.0;
    if (beat > 0.0 && std::abs(tempoFromAudio.load() - beat) > 0.001)
    {
        tempoFromAudio.store(beat);
        raise(tempoEvent);
    }
    if (!delay.isPending())
        action.armOrPerform(*clock, delay);
    const bool pending = delay.isPending();
    if (pendingAnnounced.load() != pending)
    {
        pendingAnnounced.store(pending);
        int value = 0;
        if (pending)
        {
            value = pendingSwitch.load() >= 0 ? 1 : 0;
            if (pendingDivision.load() > 0.0)
                value = value == 1 ? 3 : 2;
        }
        announce(value, true);
    }
}

void MiniFx::announce(int value, bool fromAudioThread)
{
    if (fromAudioThread)
    {
        announceValue.store(value);
        raise(announceEvent);
    }
    else if (stateListener != nullptr)
    {
        stateListener->postMessage(new MiniFxMessage(3, value, 0.0));
    }
}

void MiniFx::setStateListener(juce::MessageListener* listener)
{
    stateListener = listener;
    if (stateListener != nullptr)
    {
        int value = 0;
        if (quantisedChangePending.load() == 1)
            value = (pendingSwitch.load() >= 0 ? 1 : 0) | (pendingDivision.load() > 0.0 ? 2 : 0);
        stateListener->postMessage(new MiniFxMessage(3, value, 0.0));
    }
}

// ---- tweaks -------------------------------------------------------------------------------------

const fx::TweakInfo& MiniFx::getOwnTweakInfo(int index) { return info(index); }

fx::Tweak& MiniFx::getOwnTweak(int index)
{
    switch (index)
    {
        case 0: powerTweak.value[0] = powerOn.load() ? 1.0 : 0.0; return powerTweak;
        case 1: return fxTweak;
        case 2: return valueTweak;
        default: return fx::getInvalidTweak();
    }
}

void MiniFx::setOwnTweak(int index, const fx::Tweak& tweak)
{
    if (index == 0)
        setOn(tweak.getBool(0), false);
    else if (index == 1)
        selectFx(static_cast<int>(std::floor(static_cast<double>(getNumFx()) * tweak.getValue(0) + indexBias + 0.5)));
    else if (index == 2)
    {
        setX(tweak.getValue(0));
        setY(tweak.getValue(1));
    }
}

void MiniFx::tweakableChanged(fx::Tweakable* tweakable)
{
    fx::Fx* current = getCurrentFx();
    if (!locked || current == nullptr || tweakable != current)
        return;
    bool changed = false;
    const double x = current->getTweak(1).getValue(0), y = current->getTweak(1).getValue(1);
    if (x != getX() || y != getY())
    {
        valueTweak.value[0] = x;
        valueTweak.value[1] = y;
        xValue.store(x);
        yValue.store(y);
        changed = true;
    }
    const bool on = current->getTweak(0).getValue(0) > 0.5;
    if (on != powerOn.load())
    {
        powerOn.store(on);
        changed = true;
    }
    const double division = current->getBeatDivision();
    if (division != appliedDivision.load())
    {
        appliedDivision.store(division);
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
    if (swapInProgress.load())
    {
        if (!prepared.load())
        {
            swapInProgress.store(false);
            currentSlot.store(1 - currentSlot.load());
        }
        else
        {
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
            if (value == latestDeferredSelection)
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
    if (swapInProgress.load())
        return;
    stopTimer();
    auto queued = std::move(deferredMessages);
    deferredMessages.clear();
    for (auto& m : queued)
        handleMessage(*m);
}

void MiniFx::handleAudioEvents()
{
    const uint32_t events = audioEvents.exchange(0, std::memory_order_acq_rel);
    if (events == 0)
        return;
    fx::Fx* current = getCurrentFx();
    powerTweak.value[0] = powerOn.load() ? 1.0 : 0.0;
    if ((events & tempoEvent) != 0 && current != nullptr)
    {
        const double beat = tempoFromAudio.load();
        setBeatDuration(true, beat);
        if (auto* macro = asMacro(current))
        {
            fx::Fx* inner = macro->getInnerFx();
            if (inner->getBeatDuration(1) > 0.0 && std::abs(inner->getBeatDuration(0) - beat) > 0.001)
            {
                current->setBeatDuration(false, beat);
                inner->refreshTimeTweaks(false);
                notifyChanged();
            }
        }
    }
    if ((events & valueEvent) != 0 && current != nullptr)
        current->setTweak(1, valueTweak);
    if ((events & powerEvent) != 0 && current != nullptr)
    {
        // The audio thread has already requested the state; the stored value follows here.
        current->getTweak(0).setValue(0, powerOn.load() ? 1.0 : 0.0);
        if (powerOn.load())
            if (auto* macro = asMacro(current))
            {
                fx::Fx* inner = macro->getInnerFx();
                inner->setBeatDuration(false, inner->getBeatDuration(1));
                current->refreshTimeTweaks(false);
            }
    }
    if ((events & divisionEvent) != 0)
        applyBeatDivision(divisionFromAudio.load());
    if ((events & announceEvent) != 0 && stateListener != nullptr)
        stateListener->postMessage(new MiniFxMessage(3, announceValue.load(), 0.0));
    if ((events & notifyEvent) != 0)
        notifyChanged();
}
} // namespace qorv
