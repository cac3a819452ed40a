/*
 * Feeds audio blocks through a time-stretching kit whose instance can be replaced while another
 * thread is playing. A block runs from beginBlock, which tries the lock, through the input query
 * and process (or the run-ahead calls) to endBlock, which counts the consumed input and unlocks.
 * Setters and reset only record what is wanted; the kit receives it from code that holds the lock,
 * just before it is next asked for frames or given input. Preparation builds a new instance first
 * and takes the lock just to exchange it, so a block that misses the lock comes out silent instead
 * of waiting.
 */
#include "qorv/sources/ElastiqueStretcher.h"

#include <algorithm>
#include <cmath>

namespace qorv
{
namespace
{
constexpr float minCombinedFactor = 0.1f;
constexpr float maxCombinedFactor = 10.0f;
constexpr float semitone = 1.0594631f; // the twelfth root of two as a float

// The pitch factor that keeps pitch x stretch inside [minCombinedFactor, maxCombinedFactor].
float limitedPitch(float pitch, float stretch)
{
    // At tempo 8 the stretch is 0.125; a pitch of 0.5 gives the product 0.0625, below 0.1, so the
    // pitch becomes 0.1 / 0.125 = 0.8. The stretch is never altered: when both can't be met, tempo
    // wins.
    if (pitch * stretch < minCombinedFactor)
        return minCombinedFactor / stretch;
    if (pitch * stretch > maxCombinedFactor)
        return maxCombinedFactor / stretch;
    return pitch;
}
} // namespace

ElastiqueStretcher::ElastiqueStretcher(int numChannels, int mode) : channels(std::max(numChannels, 1)), kitMode(mode)
{
    // One entry more than there are channels, so that each list can end in a null pointer.
    inputList.calloc(static_cast<size_t>(channels) + 1);
    outputList.calloc(static_cast<size_t>(channels) + 1);
}

ElastiqueStretcher::~ElastiqueStretcher() = default;

void ElastiqueStretcher::prepare(int blockSize, double rate)
{
    [[maybe_unused]] const auto prepared = tryPrepare(blockSize, rate);
}

void ElastiqueStretcher::prepare(int blockSize, double rate, float t, float p)
{
    [[maybe_unused]] const auto prepared = tryPrepare(blockSize, rate, t, p);
}

juce::Result ElastiqueStretcher::tryPrepare(int blockSize, double rate)
{
    // Reads the atomic copies because the plain factor fields belong to the processing thread. The
    // pitch copy was already limited when limitPitch stored it.
    return prepareSettledAt(blockSize, rate, stretchForPrepare.load(std::memory_order_relaxed),
                            pitchForPrepare.load(std::memory_order_relaxed));
}

juce::Result ElastiqueStretcher::tryPrepare(int blockSize, double rate, float t, float p)
{
    const float s = 1.0f / t;
    return prepareSettledAt(blockSize, rate, s, limitedPitch(p, s));
}

juce::Result ElastiqueStretcher::prepareSettledAt(int blockSize, double rate, float stretch, float pitch)
{
    // Blocks above 1024 count as 1024, and the division drops the remainder: 512 to 515 all give
    // 128, so moving between those sizes at the same rate keeps the instance.
    const int newKitBlockSize = std::min(blockSize, 1024) / 4;
    if (instance != nullptr && newKitBlockSize == kitBlockSize && rate == sampleRate)
        return juce::Result::ok();

    // Built and warmed up outside the lock (or made ahead by the stock), so the processing thread
    // keeps playing the old instance meanwhile and misses the lock only for the swap below.
    auto result = juce::Result::ok();
    auto fresh =
        platform::stretch::TimeStretchKitStock::getShared().take(kitArguments(blockSize, rate, channels, kitMode));
    if (fresh == nullptr)
    {
        // The stock had no matching instance, so one is made here with the same values
        // kitArguments yields. Only this path can turn the result into a failure.
        auto created = platform::stretch::TimeStretchKit::tryCreate(
            newKitBlockSize * 4, channels, static_cast<float>(rate), kitMode, minCombinedFactor);
        result = created.getResult();
        fresh = created.takeValue();
    }
    if (fresh != nullptr)
    {
        fresh->setLookAheadPhase(lookAheadPhase.load(std::memory_order_relaxed));
        // Meeting the current factors here spares the first block any set-up for them.
        float p = pitch;
        fresh->settle(p, stretch);
    }
    // Queried before locking, to keep the locked section down to plain copies. Both sizes are 0
    // when no instance could be made.
    const int freshMaxInput = fresh != nullptr ? fresh->getMaxFramesNeeded() : 0;
    const int freshMaxOutput = fresh != nullptr ? fresh->getOutputBlockSize() : 0;
    {
        const std::lock_guard<realtime::RealtimeSpinLock> guard(lock);
        // Swaps even when fresh is null. The old instance then goes away, and because the early
        // return above requires an instance, a later prepare with the same arguments tries again.
        std::swap(instance, fresh);
        kitBlockSize = newKitBlockSize;
        sampleRate = rate;
        consumed = 0;
        primed = true;
        aheadValid = false;
        parametersChanged = true; // the current factors reach the new instance at the next block
        // A reset requested for the old instance has no purpose on the new one, which has not seen
        // that input.
        resetPending.store(false, std::memory_order_relaxed);
        maxInputFrames.store(freshMaxInput, std::memory_order_release);
        maxOutputFrames.store(freshMaxOutput, std::memory_order_release);
        instanceReady.store(instance != nullptr, std::memory_order_release);
    }
    fresh.reset(); // the old instance, destroyed outside the lock
    return result;
}

platform::stretch::TimeStretchKitStock::Arguments ElastiqueStretcher::kitArguments(int blockSize, double rate,
                                                                                   int numChannels, int mode)
{
    // Rounds down to a multiple of 4, so 1023 becomes 1020. Orders and prepare both build their
    // arguments here, which lets an instance made ahead match the later request.
    return { std::min(blockSize, 1024) / 4 * 4, std::max(numChannels, 1), static_cast<float>(rate), mode,
             minCombinedFactor };
}

void ElastiqueStretcher::orderAhead(int blockSize, double rate, int numChannels, int mode, int count)
{
    platform::stretch::TimeStretchKitStock::getShared().order(kitArguments(blockSize, rate, numChannels, mode), count);
}

void ElastiqueStretcher::setLookAheadPhase(float phase)
{
    // Stored before locking, so an instance built later picks it up as well as the current one.
    lookAheadPhase.store(phase, std::memory_order_relaxed);
    const std::lock_guard<realtime::RealtimeSpinLock> guard(lock);
    if (instance != nullptr)
        instance->setLookAheadPhase(phase);
}

void ElastiqueStretcher::setTempo(float t)
{
    const float s = 1.0f / t;
    // Callers may set the same tempo every block; the exact comparison keeps that from marking the
    // factors as changed, which would invalidate a run-ahead.
    if (s != stretchFactor)
    {
        stretchFactor = s;
        parametersChanged = true;
    }
    // A pitch that fitted the old stretch may not fit the new one: pitch 2 at tempo 0.1 (stretch
    // 10) is cut to 1. The cut value replaces the stored pitch, so returning to the earlier tempo
    // does not bring it back.
    limitPitch();
    tempo = t;
    stretchForPrepare.store(stretchFactor, std::memory_order_relaxed);
}

void ElastiqueStretcher::setPitchFactor(float p)
{
    if (p != pitchFactor)
    {
        pitchFactor = p;
        parametersChanged = true;
    }
    limitPitch();
}

void ElastiqueStretcher::setPitchSemitones(int n)
{
    float p = 1.0f;
    // 12 gives about 2 and -12 about 0.5; 0 stays exactly 1.
    if (n > 0)
        p = std::pow(semitone, static_cast<float>(n));
    else if (n < 0)
        p = 1.0f / std::pow(semitone, static_cast<float>(-n));
    setPitchFactor(p);
}

void ElastiqueStretcher::limitPitch()
{
    const float p = limitedPitch(pitchFactor, stretchFactor);
    if (p != pitchFactor)
    {
        pitchFactor = p;
        parametersChanged = true;
    }
    pitchForPrepare.store(pitchFactor, std::memory_order_relaxed);
}

// Needs the lock held and a non-null instance. The reset comes first because it also hands over
// the factors and clears parametersChanged, so they are not sent twice.
void ElastiqueStretcher::applyPendingLocked()
{
    if (resetPending.exchange(false, std::memory_order_acq_rel))
        resetLocked();
    if (parametersChanged)
    {
        appliedPitchFactor = pitchFactor;
        appliedTempo = tempo;
        instance->setFactors(appliedPitchFactor, stretchFactor);
        parametersChanged = false;
        aheadValid = false;
    }
}

int ElastiqueStretcher::inputFramesNeeded(int outputFrames)
{
    if (outputFrames < 0)
        return -1;
    if (locked)
    {
        if (instance == nullptr)
            return 0;
        applyPendingLocked();
        return instance->framesNeeded(outputFrames);
    }
    // Asked ahead of beginBlock: the same answer under a short try-lock of its own.
    const std::unique_lock<realtime::RealtimeSpinLock> guard(lock, std::try_to_lock);
    if (!guard.owns_lock() || instance == nullptr)
        return 0;
    applyPendingLocked();
    return instance->framesNeeded(outputFrames);
}

void ElastiqueStretcher::process(const juce::AudioSourceChannelInfo& in, const juce::AudioSourceChannelInfo& out)
{
    if (out.buffer == nullptr || out.numSamples <= 0)
        return;
    const bool usable = locked && instance != nullptr && out.buffer->getNumChannels() >= channels
                        && (in.numSamples <= 0 || (in.buffer != nullptr && in.buffer->getNumChannels() >= channels));
    if (usable)
    {
        for (int c = 0; c < channels; ++c)
        {
            inputList[c] = in.numSamples > 0 ? in.buffer->getReadPointer(c, in.startSample) : nullptr;
            outputList[c] = out.buffer->getWritePointer(c, out.startSample);
        }
        inputList[channels] = nullptr;
        outputList[channels] = nullptr;
        applyPendingLocked();
        const int result =
            instance->process(inputList.get(), std::max(in.numSamples, 0), outputList.get(), out.numSamples);
        // Summed, since a long block may be processed in several pieces.
        madeInBlock += instance->getFramesMadeInLastProcess();
        primed = false;
        aheadValid = false;
        if (result == 0)
            return;
    }
    out.clearActiveBufferRegion();
}

void ElastiqueStretcher::beginBlock()
{
    madeInBlock = 0;
    locked = lock.try_lock();
    if (!locked)
        return;
    if (instance != nullptr)
    {
        // Done before the baseline is read, so the count taken for this block starts from the
        // reset kit.
        if (resetPending.exchange(false, std::memory_order_acq_rel))
            resetLocked();
        processedBefore = instance->getProcessedInputCount();
    }
}

void ElastiqueStretcher::endBlock()
{
    // Recorded even when the lock was missed; beginBlock zeroed the sum, so such a block reports
    // 0.
    madeInLastBlock = madeInBlock;
    if (!locked)
        return;
    if (instance != nullptr)
    {
        // A count going from 3000 to 3512 adds 512; one that went backwards adds nothing.
        const juce::int64 delta = instance->getProcessedInputCount() - processedBefore;
        if (delta >= 0)
            consumed += static_cast<int>(delta);
    }
    locked = false;
    lock.unlock();
}

int ElastiqueStretcher::takeConsumedFrames()
{
    const int n = consumed;
    consumed = 0;
    return n;
}

void ElastiqueStretcher::reset()
{
    // Deferred to the holder of the lock: the caller may be on another thread, or on the processing
    // thread ahead of beginBlock.
    resetPending.store(true, std::memory_order_release);
}

void ElastiqueStretcher::resetLocked()
{
    // The kit's reset drops all buffered audio, so nothing has to be flushed through it first; it
    // is reset with the current factors so that its start padding fits them.
    appliedPitchFactor = pitchFactor;
    appliedTempo = tempo;
    instance->setFactors(appliedPitchFactor, stretchFactor);
    parametersChanged = false;
    instance->reset();
    primed = true;
    aheadValid = false;
    processedBefore = instance->getProcessedInputCount();
    // Frames counted before the reset but not yet taken are dropped; the total restarts from what
    // the kit reports right after resetting.
    consumed = static_cast<int>(processedBefore);
}

void ElastiqueStretcher::restartAhead()
{
    if (!locked || instance == nullptr)
        return;
    // The reset happens right here. Left pending, the flag would make isAheadValid false and cause
    // a second reset at the next step.
    resetPending.store(false, std::memory_order_relaxed);
    resetLocked();
    aheadValid = true;
}

int ElastiqueStretcher::aheadInputWanted()
{
    if (!locked || instance == nullptr || !aheadValid)
        return 0;
    applyPendingLocked();
    // Applying pending changes may just have ended the run-ahead, hence the second look at the
    // flag.
    return aheadValid ? instance->getAheadInputWanted() : 0;
}

void ElastiqueStretcher::runAhead(const juce::AudioSourceChannelInfo& in)
{
    if (!locked || instance == nullptr || !aheadValid
        || (in.numSamples > 0 && (in.buffer == nullptr || in.buffer->getNumChannels() < channels)))
        return;
    applyPendingLocked();
    if (!aheadValid)
        return;
    for (int c = 0; c < channels; ++c)
        inputList[c] = in.numSamples > 0 ? in.buffer->getReadPointer(c, in.startSample) : nullptr;
    inputList[channels] = nullptr;
    if (instance->runAhead(inputList.get(), std::max(in.numSamples, 0)) != 0)
        aheadValid = false;
    madeInBlock += instance->getFramesMadeInLastProcess();
    // Moves the baseline past the input just fed, so endBlock does not count run-ahead frames as
    // consumed.
    processedBefore = instance->getProcessedInputCount();
}

bool ElastiqueStretcher::isAheadReady()
{
    // Inside a block the lock is already held, so trying it again would fail and wrongly answer
    // false.
    if (locked)
        return instance != nullptr && isAheadValid() && instance->isAheadComplete();
    const std::unique_lock<realtime::RealtimeSpinLock> guard(lock, std::try_to_lock);
    return guard.owns_lock() && instance != nullptr && isAheadValid() && instance->isAheadComplete();
}
} // namespace qorv
