// The audio side of the mini effect: per-block switching, one-block fades, the input history and
// the tail pre-roll. Everything here runs on the audio thread and allocates nothing after
// prepareOwn, except prepareOwn and releaseOwn themselves.

#include "qorv/control/MiniFx.h"

#include "dsp/units/UnitDescription.h"

#include <algorithm>
#include <cmath>

namespace qorv
{
void MiniFx::describeOwn(audio::UnitDescription& description)
{
    description.addStereoInputs("LeftInput", "RightInput");
    description.addStereoOutputs("LeftOutput", "RightOutput");
}

void MiniFx::prepareOwn(const audio::ProcessSetup& setup)
{
    processingSpec = setup;
    sampleRate.store(setup.sampleRate);
    delay.setSampleRate(setup.sampleRate);
    blockSize = setup.maximumBlockSize;
    dryBuffer.setSize(2, juce::jmax(1, blockSize));
    workBuffer.setSize(2, juce::jmax(1, blockSize));

    for (auto& s : slots)
        if (s.effect != nullptr)
            s.effect->prepare(setup);
    if (fx::Fx* current = getCurrentFx())
    {
        current->setBeatDuration(false, beatDurations[1].load());
        setEffectPower(current, powerOn.load());
        current->setTweak(1, valueTweak);
    }

    const int length = static_cast<int>(setup.sampleRate * historyMs / 1000.0);
    inputHistory.setSize(2, juce::jmax(0, length));
    historyBuffer.setSize(2, juce::jmax(1, length));
    blockChannels[0] = blockChannels[1] = nullptr;
    blockChannelCount = 2;
    prepared.store(setup.sampleRate > 0.0);
}

void MiniFx::releaseOwn()
{
    prepared.store(false);
    for (auto& s : slots)
        if (s.effect != nullptr)
            s.effect->release();
    inputHistory.release();
    blockChannels[0] = blockChannels[1] = nullptr;
    blockChannelCount = 0;
}

void MiniFx::processOwn(audio::ProcessContext& context)
{
    juce::AudioBuffer<float>* block = context.buffer;
    if (block == nullptr || !prepared.load())
        return;
    const int c = block->getNumChannels();
    const int n = block->getNumSamples();

    // Quantised action: count down the armed delay by this block and perform the action when it
    // runs out; updateFromClock arms the delay after this block.
    double blockMs = n * 1000.0 / sampleRate.load();
    if (delay.isPending() && delay.countDownMs(blockMs))
    {
        action.performNow();
        if (pendingAnnounced.exchange(false))
            announce(0, true);
    }

    // Effect swap and requests: switch to the new effect's slot when a swap waits, then take the
    // flags it brought, or else the flags requested since the last block.
    const bool swapNow =
        swapInProgress.load(std::memory_order_acquire)
        && (nextFlagsPending.load(std::memory_order_acquire) || requestedFlagsPending.load(std::memory_order_acquire));
    if (swapNow)
        currentSlot.store(1 - currentSlot.load());
    if (nextFlagsPending.exchange(false, std::memory_order_acq_rel))
        flags = nextFlags.load();
    else if (requestedFlagsPending.exchange(false, std::memory_order_acq_rel))
        flags |= requestedFlags.exchange(0);

    // Power switch: follow what the engine asked of this effect's own switch.
    const int32_t state = getState();
    if (state == stopping && powerOn.load())
        switchOn(false, false, true);
    else if (state == starting && !powerOn.load())
        switchOn(true, false, true);

    // Input history (at most two channels; a mono block counts for both).
    if (c >= 1 && inputHistory.getCapacity() > 0)
    {
        blockChannels[0] = block->getReadPointer(0);
        blockChannels[1] = block->getReadPointer(c >= 2 ? 1 : 0);
        blockChannelCount = std::min(c, 2);
        inputHistory.write(blockChannels, n);
        publishSnapshot(*block);
    }

    // Swap block: a new effect chosen while off stays silent; one chosen while on is pre-rolled so
    // that its tail is there when it fades in.
    fx::Fx* current = getCurrentFx();
    if (swapNow)
    {
        if ((flags & swapWhileOffFlag) != 0)
            flags = offFlag;
        else if ((flags & swapWhileOnFlag) != 0)
            preRollTail(current, n);
    }

    // Rendering: the mode of the lowest state bit.
    if ((flags & offFlag) != 0)
        processOff(*block);
    else if ((flags & onFlag) != 0)
        processOn(*block);
    else if ((flags & switchingOnFlag) != 0)
        processSwitchingOn(*block);
    else
        processSwitchingOff(*block);
    visibleFlags.store(flags);

    // End of the swap: selections and axis changes made from now on apply at once instead of
    // waiting for it.
    if (swapNow)
        swapInProgress.store(false, std::memory_order_release);
}

void MiniFx::processOff(juce::AudioBuffer<float>& block)
{
    const Slot& s = slots[currentSlot.load()];
    // An effect without a tail keeps running (bypassed, it leaves the block unchanged); one with
    // a tail is left alone, so it does not ring on unheard.
    if (s.effect != nullptr && s.tail < 1)
        processWith(s.effect.get(), block);
    flags = offFlag;
}

void MiniFx::processOn(juce::AudioBuffer<float>& block)
{
    fx::Fx* current = getCurrentFx();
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

void MiniFx::processSwitchingOn(juce::AudioBuffer<float>& block)
{
    const Slot& s = slots[currentSlot.load()];
    if (s.effect != nullptr)
    {
        s.effect->requestState(on);
        raise(powerEvent);
        if (s.tail > 0)
            preRollTail(s.effect.get(), block.getNumSamples());
    }
    fadeJobs[0] = { s.effect.get(), 2 };
    fadeJobs[1] = { nullptr, -1 };
    renderFades(block);
    flags = onFlag;
}

void MiniFx::processSwitchingOff(juce::AudioBuffer<float>& block)
{
    fx::Fx* current = getCurrentFx();
    fadeJobs[0] = { current, 3 };
    fadeJobs[1] = { nullptr, -1 };
    renderFades(block);
    if (current != nullptr)
    {
        current->requestState(off);
        raise(powerEvent);
    }
    flags = offFlag;
}

void MiniFx::processWith(fx::Fx* effect, juce::AudioBuffer<float>& buffer)
{
    if (effect == nullptr)
        return;
    audio::ProcessContext context { &buffer };
    effect->process(context);
}

void MiniFx::renderFades(juce::AudioBuffer<float>& block)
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

void MiniFx::preRollTail(fx::Fx* effect, int b)
{
    const Slot& s = slots[currentSlot.load()];
    if (effect == nullptr || s.effect.get() != effect || s.tail == 0 || b <= 0)
        return;
    const uint32_t gate = flags & (gateClosedFlag | gateOpenedFlag);
    flags &= ~(gateClosedFlag | gateOpenedFlag);
    // The pre-roll must be heard by the effect, so its input copy is switched off. It stays off:
    // the mode that follows processes the effect audibly (or fades it out and switches the copy
    // on itself), and switching it on and off again would make a reverb drop the tail it just
    // built.
    if (effect->isBypassed())
        effect->setBypassed(false);

    const int ready = inputHistory.getAvailable(1);
    int k = static_cast<int>(std::abs(static_cast<double>(s.tail)) * sampleRate.load() / 1000.0);
    k = std::min(k, ready);
    k = (k / b + 1) * b;
    k = std::min(k, ready);
    const int capacity = historyBuffer.getNumSamples();
    k = std::min(k, capacity - capacity % b);
    if (k > 0)
    {
        float* destination[2] = { historyBuffer.getWritePointer(0), historyBuffer.getWritePointer(1) };
        inputHistory.readLatest(destination, k, false);
        // The last block of the history is the block being processed now.
        for (int i = 0; i < k / b - 1; ++i)
            processBlockOf(effect, historyBuffer, i * b, b);
    }
    flags |= gate;
}

void MiniFx::processBlockOf(fx::Fx* effect, juce::AudioBuffer<float>& source, int start, int n)
{
    historyView.setDataToReferTo(source.getArrayOfWritePointers(), source.getNumChannels(), start, n);
    processWith(effect, historyView);
}

// ---- the input for displays ---------------------------------------------------------------------

void MiniFx::publishSnapshot(const juce::AudioBuffer<float>&)
{
    Snapshot& back = snapshots[snapshotBack];
    const int k = std::min(snapshotLength, inputHistory.getAvailable(1));
    float* destination[2] = { back.samples[0], back.samples[1] };
    if (k > 0)
        inputHistory.readLatest(destination, k, false);
    back.count = k;
    snapshotBack = snapshotMiddle.exchange(snapshotBack | freshBit, std::memory_order_acq_rel) & 3;
}

void MiniFx::enableSpectrum()
{
    const juce::ScopedLock sl(readerLock);
    if (spectrumAnalyser != nullptr)
        return;
    auto analyser = std::make_unique<::SpectrumAnalyzer>();
    if (!analyser->init(snapshotLength))
        return;
    spectrumAnalyser = std::move(analyser);
    spectrum.assign(spectrumBins, 0.0f);
    smoothedSpectrum.assign(spectrumBins, 0.0f);
    spectrumInput.assign(snapshotLength, 0.0f);
}

bool MiniFx::computeSpectrum()
{
    const juce::ScopedLock sl(readerLock);
    if (spectrumAnalyser == nullptr)
        return false;
    if ((snapshotMiddle.load(std::memory_order_acquire) & freshBit) != 0)
        snapshotFront = snapshotMiddle.exchange(snapshotFront, std::memory_order_acq_rel) & 3;
    const Snapshot& front = snapshots[snapshotFront];
    if (front.count < snapshotLength)
        return false;
    std::copy_n(front.samples[0], snapshotLength, spectrumInput.data());
    spectrumAnalyser->process(spectrumInput.data(), spectrum.data(), false);
    return true;
}

void MiniFx::getSpectrum(float a, float* destination, int count)
{
    const juce::ScopedLock sl(readerLock);
    if (spectrumAnalyser == nullptr || destination == nullptr)
        return;
    count = juce::jlimit(0, spectrumBins, count);
    for (int i = 0; i < count; ++i)
    {
        if (a == 0.0f)
            destination[i] = spectrum[static_cast<size_t>(i)];
        else
        {
            smoothedSpectrum[static_cast<size_t>(i)] = spectrum[static_cast<size_t>(i)] * (1.0f - a);
            destination[i] = destination[i] * a + smoothedSpectrum[static_cast<size_t>(i)];
        }
    }
}

int MiniFx::getLatestInput(float* destination, int count, int channel)
{
    const juce::ScopedLock sl(readerLock);
    if (destination == nullptr || count <= 0)
        return 0;
    if ((snapshotMiddle.load(std::memory_order_acquire) & freshBit) != 0)
        snapshotFront = snapshotMiddle.exchange(snapshotFront, std::memory_order_acq_rel) & 3;
    const Snapshot& front = snapshots[snapshotFront];
    const int k = (channel == 0 || channel == 1) ? std::min(count, front.count) : 0;
    if (k > 0)
        std::copy_n(front.samples[channel] + (front.count - k), k, destination);
    std::fill(destination + k, destination + count, 0.0f);
    return k;
}
} // namespace qorv
