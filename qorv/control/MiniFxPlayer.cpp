// The audio side of the mini effect: per-block take-over and switching, one-block fades, the tail
// pre-roll and the quantised countdown. Everything called per block runs on the audio thread and
// allocates nothing after prepare.

#include "qorv/control/MiniFxPlayer.h"

#include <algorithm>
#include <cmath>

namespace qorv
{
MiniFxSlot::MiniFxSlot(core::Ref<fx::Fx> builtEffect, fx::TweakableListener* effectListener,
                       const fx::PresetDescriptor& preset, int32_t tailMs)
    : effect(std::move(builtEffect)), listener(effectListener), amountGate(preset.optionA),
      secondaryFlag(preset.optionB), axes(preset.variant), tail(tailMs)
{
    effect->addListener(listener);
}

MiniFxSlot::~MiniFxSlot()
{
    effect->removeListener(listener);
    effect->release();
}

uint32_t MiniFxSlot::gateBits(double x, double y) const
{
    if (axes <= 0)
        return MiniFxPlayer::gateClosedFlag;
    const bool closed = axes == 1 ? x == 0.0 : (x == 0.0 && y == 0.0);
    return closed ? MiniFxPlayer::gateClosedFlag : MiniFxPlayer::gateOpenedFlag;
}

MiniFxPlayer::MiniFxPlayer(MiniFxInputTap& input, QuantizedActionTarget& target,
                           std::function<void(const MiniFxEvent&)> handle)
    : action(target), inputTap(input), handleEvent(std::move(handle))
{
}

MiniFxPlayer::~MiniFxPlayer() { delete playing; }

// ---- the playing slot ---------------------------------------------------------------------------

MiniFxSlot* MiniFxPlayer::getCurrent() const
{
    // The hand-off empties its pending slot only when the audio thread took the offer.
    return offered != nullptr && !handOff.hasPending() ? offered : shown;
}

void MiniFxPlayer::offer(std::unique_ptr<MiniFxSlot> slot)
{
    jassert(!isTakingOver()); // a selection during a take-over waits for its end
    const realtime::RestWake::Change change;
    shown = getCurrent();
    offered = slot.get();
    handOff.publish(slot.release());
}

void MiniFxPlayer::replaceWhileStopped(std::unique_ptr<MiniFxSlot> slot)
{
    jassert(!isTakingOver());
    const realtime::RestWake::Change change;
    delete playing;
    setPlaying(slot.release());
    shown = playing;
    offered = nullptr;
}

void MiniFxPlayer::takeOverWhileStopped()
{
    const realtime::RestWake::Change change;
    handOff.collect();
    if (MiniFxSlot* next = handOff.exchange(playing))
        setPlaying(next);
    handOff.collect();
    shown = playing;
    offered = nullptr;
}

// ---- the block ----------------------------------------------------------------------------------

void MiniFxPlayer::prepare(const audio::ProcessSetup& setup)
{
    sampleRate = setup.sampleRate;
    delay.setSampleRate(setup.sampleRate);
    dryBuffer.setSize(2, juce::jmax(1, setup.maximumBlockSize));
    workBuffer.setSize(2, juce::jmax(1, setup.maximumBlockSize));
}

bool MiniFxPlayer::beginBlock()
{
    // The selection offers the slot before it requests the flags that go with it: a block that
    // sees flags pending also sees the offer, so the flags and the take-over share one block.
    bool tookOver = false;
    if (nextFlags.isPending() || requestedFlags.isPending())
        if (MiniFxSlot* next = handOff.exchange(playing))
        {
            setPlaying(next);
            tookOver = true;
        }
    uint32_t bits = 0;
    if (nextFlags.take(bits))
        flags = bits;
    else if (requestedFlags.takeBits(bits))
        flags |= bits;
    return tookOver;
}

bool MiniFxPlayer::isIdle() const noexcept
{
    return flags == offFlag && !nextFlags.isPending() && !requestedFlags.isPending() && !handOff.hasPending()
           && !changeScheduled.load() && !delay.isPending() && !playingRunsWhileOff.load(std::memory_order_relaxed);
}

void MiniFxPlayer::setPlaying(MiniFxSlot* slot) noexcept
{
    playing = slot;
    playingRunsWhileOff.store(slot != nullptr && slot->tail < 1, std::memory_order_relaxed);
}

void MiniFxPlayer::enterNewSlot(int numSamples)
{
    if ((flags & swapWhileOffFlag) != 0)
        flags = offFlag;
    else if ((flags & swapWhileOnFlag) != 0 && playing != nullptr)
        preRollTail(playing->effect.get(), numSamples);
}

void MiniFxPlayer::renderOff(juce::AudioBuffer<float>& block)
{
    // An effect without a tail keeps running (bypassed, it leaves the block unchanged); one with
    // a tail is left alone, so it does not ring on unheard.
    if (playing != nullptr && playing->tail < 1)
        processWith(playing->effect.get(), block);
    flags = offFlag;
}

void MiniFxPlayer::renderOn(juce::AudioBuffer<float>& block)
{
    fx::Fx* current = playing != nullptr ? playing->effect.get() : nullptr;
    const bool closed = (flags & gateClosedFlag) != 0, opened = (flags & gateOpenedFlag) != 0;
    if (!closed && !opened)
    {
        processWith(current, block);
    }
    else
    {
        if (closed && !opened)
        {
            fadeJobs[0] = { current, 3 };
            fadeJobs[1] = { nullptr, 0 };
        }
        else
        {
            fadeJobs[0] = { nullptr, 1 };
            fadeJobs[1] = { current, 2 };
        }
        renderFades(block);
    }
    flags = onFlag;
}

void MiniFxPlayer::renderSwitchingOn(juce::AudioBuffer<float>& block)
{
    fx::Fx* current = playing != nullptr ? playing->effect.get() : nullptr;
    if (current != nullptr)
    {
        current->requestState(fx::Fx::on);
        raise(MiniFxEvent::Kind::power);
        if (playing->tail > 0)
            preRollTail(current, block.getNumSamples());
    }
    fadeJobs[0] = { current, 2 };
    fadeJobs[1] = { nullptr, -1 };
    renderFades(block);
    flags = onFlag;
}

void MiniFxPlayer::renderSwitchingOff(juce::AudioBuffer<float>& block)
{
    fx::Fx* current = playing != nullptr ? playing->effect.get() : nullptr;
    fadeJobs[0] = { current, 3 };
    fadeJobs[1] = { nullptr, -1 };
    renderFades(block);
    if (current != nullptr)
    {
        current->requestState(fx::Fx::off);
        raise(MiniFxEvent::Kind::power);
    }
    flags = offFlag;
}

void MiniFxPlayer::processWith(fx::Fx* effect, juce::AudioBuffer<float>& buffer)
{
    if (effect == nullptr)
        return;
    audio::ProcessContext context { &buffer };
    effect->process(context);
}

void MiniFxPlayer::renderFades(juce::AudioBuffer<float>& block)
{
    const int c = block.getNumChannels(), n = block.getNumSamples();
    // Sized for the largest block at preparation; a larger block grows them once.
    dryBuffer.setSize(c, n, true, false, true);
    workBuffer.setSize(c, n, true, false, true);
    for (int ch = 0; ch < c; ++ch)
        dryBuffer.copyFrom(ch, 0, block, ch, 0, n);

    const float step = 1.0f / static_cast<float>(n);
    for (FadeJob& job : fadeJobs)
    {
        if (job.mode < 0 || job.mode > 3)
            continue;
        for (int ch = 0; ch < c; ++ch)
            workBuffer.copyFrom(ch, 0, dryBuffer, ch, 0, n);
        const bool withEffect = job.mode >= 2;
        if (withEffect && job.fx != nullptr)
        {
            if (job.mode == 2)
                job.fx->setBypassed(false);
            processWith(job.fx, workBuffer);
        }
        // Modes 0 and 3 fade from the output towards dry/processed; 1 and 2 the other way.
        const bool outFalls = job.mode == 0 || job.mode == 2;
        for (int ch = 0; ch < c; ++ch)
        {
            float* out = block.getWritePointer(ch);
            const float* other = workBuffer.getReadPointer(ch);
            float rising = 0.0f, falling = 1.0f;
            for (int i = 0; i < n; ++i)
            {
                out[i] = outFalls ? out[i] * falling + other[i] * rising : out[i] * rising + other[i] * falling;
                rising += step;
                falling -= step;
            }
        }
        if (job.mode == 3 && job.fx != nullptr)
            job.fx->setBypassed(true);
        job.mode = -1;
    }
}

void MiniFxPlayer::preRollTail(fx::Fx* effect, int b)
{
    if (effect == nullptr || playing == nullptr || playing->effect.get() != effect || playing->tail == 0 || b <= 0)
        return;
    const uint32_t gate = flags & (gateClosedFlag | gateOpenedFlag);
    flags &= ~(gateClosedFlag | gateOpenedFlag);
    // The pre-roll must be heard by the effect, so its input copy is switched off. It stays off:
    // the mode that follows processes the effect audibly (or fades it out and switches the copy
    // on itself), and switching it on and off again would make a reverb drop the tail it just
    // built.
    if (effect->isBypassed())
        effect->setBypassed(false);

    const int ready = inputTap.getAvailable();
    int k = static_cast<int>(std::abs(static_cast<double>(playing->tail)) * sampleRate / 1000.0);
    k = std::min(k, ready);
    k = (k / b + 1) * b;
    k = std::min(k, ready);
    const int capacity = inputTap.getCapacity();
    k = std::min(k, capacity - capacity % b);
    if (k > 0)
    {
        juce::AudioBuffer<float>& latest = inputTap.readLatest(k);
        // The last block of the history is the block being processed now.
        for (int i = 0; i < k / b - 1; ++i)
        {
            historyView.setDataToReferTo(latest.getArrayOfWritePointers(), latest.getNumChannels(), i * b, b);
            processWith(effect, historyView);
        }
    }
    flags |= gate;
}

// ---- events -------------------------------------------------------------------------------------

void MiniFxPlayer::raise(MiniFxEvent::Kind kind, double value)
{
    // A full queue drops the event; 256 of them are more than a stalled message thread misses
    // in practice, since the audio thread raises at most a few per switch.
    events.push({ kind, value });
    relay.request();
}

void MiniFxPlayer::deliverEvents()
{
    events.popAll([this](const MiniFxEvent& event) { handleEvent(event); });
}

// ---- the quantised change -----------------------------------------------------------------------

int MiniFxPlayer::getPendingState() const
{
    if (!isChangeScheduled())
        return 0;
    return (hasPendingSwitch() ? 1 : 0) | (pendingDivision.isPending() ? 2 : 0);
}

void MiniFxPlayer::scheduleSwitch(bool on, int noteDivision)
{
    changeScheduled.store(true);
    pendingSwitch.post(on);
    if (action.schedulePerform(noteDivision))
        delay.reset();
}

void MiniFxPlayer::scheduleDivision(double division, int noteDivision)
{
    changeScheduled.store(true);
    pendingDivision.post(division);
    if (action.schedulePerform(noteDivision))
        delay.reset();
}

bool MiniFxPlayer::cancelChange()
{
    if (pendingSwitch.isPending() || pendingDivision.isPending() || !changeScheduled.exchange(false))
        return false;
    delay.reset();
    action.clear();
    pendingAnnounced.store(false);
    return true;
}

void MiniFxPlayer::takeChange(int32_t& switchTo, double& division)
{
    bool on = false;
    switchTo = pendingSwitch.take(on) ? (on ? 1 : 0) : -1;
    if (!pendingDivision.take(division))
        division = -1.0;
    changeScheduled.store(false);
}

bool MiniFxPlayer::countDown(double ms)
{
    if (!delay.isPending() || !delay.countDownMs(ms))
        return false;
    action.performNow();
    return pendingAnnounced.exchange(false);
}

bool MiniFxPlayer::arm(clocks::BeatClock& clock, int& announceValue)
{
    if (!delay.isPending())
        action.armOrPerform(clock, delay);
    const bool pending = delay.isPending();
    if (pendingAnnounced.load() == pending)
        return false;
    pendingAnnounced.store(pending);
    announceValue = 0;
    if (pending)
    {
        announceValue = hasPendingSwitch() ? 1 : 0;
        if (pendingDivision.isPending())
            announceValue = announceValue == 1 ? 3 : 2;
    }
    return true;
}
} // namespace qorv
