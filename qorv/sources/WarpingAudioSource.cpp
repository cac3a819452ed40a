/*
 * Pulls audio from the connected source through the stretcher, where there is one, and then the
 * resampler, and tracks the position that the heard output has reached. Seeks, speed, mode and
 * play state are only stored by their setters; getNextAudioBlock applies them, repositioning at
 * most once before it renders, and then counts what was consumed. Between blocks, repeated
 * primeLaunch calls can run the stretcher ahead of the next start. takeLaunchPrime hands that work
 * to the very next block, and rendering a block ends the prime whether it was used or not.
 */
#include "qorv/sources/WarpingAudioSource.h"

#include "dsp/SampleTime.h"

#include <cmath>

namespace qorv
{
WarpingAudioSource::WarpingAudioSource(bool withTimeStretching, int kitMode)
    : resampler(std::make_unique<ScratchAudioSource>())
{
    if (withTimeStretching)
    {
        stretcher = std::make_unique<ElastiqueAudioSource>(&connector, false, kitMode);
        resampler->setSource(stretcher.get(), false);
        resampler->setDirectSource(&connector, false);
    }
    else
        resampler->setSource(&connector, false);
    output = resampler.get();
    warping.select(2);
}

WarpingAudioSource::~WarpingAudioSource()
{
    // The resampler holds a raw pointer to the stretcher, so it goes first; member order alone
    // would destroy the stretcher before it.
    resampler.reset();
    stretcher.reset();
}

void WarpingAudioSource::setSource(ReversibleAudioSource* newSource, bool prepare)
{
    dropLaunchPrime();
    connector.setSource(newSource, prepare);
    source = newSource;
    resampler->reset();
    if (stretcher != nullptr)
        stretcher->reset();
}

void WarpingAudioSource::setTransitionTime(double ms)
{
    transitionTimeMs = ms;
    applyTransitionTime();
}

void WarpingAudioSource::applyTransitionTime()
{
    if (sampleRate <= 0.0)
        return;
    if (static_cast<float>(transitionTimeMs) == resampler->getTransitionTime()
        && effectiveTransitionMs == transitionTimeMs)
        return;
    // Rounds to whole samples: 1.01 ms at 48000 Hz is 48.48 samples, so 48 are used and the
    // effective time is 1 ms.
    effectiveTransitionMs = std::round(transitionTimeMs * sampleRate / 1000.0) * 1000.0 / sampleRate;
    resampler->setTransitionTime(static_cast<float>(effectiveTransitionMs));
}

void WarpingAudioSource::setPositionMs(double ms) { setNextReadPosition(audio::msToSamples(ms, sampleRate)); }

void WarpingAudioSource::setReversed(bool r)
{
    if (r != reversedFlag)
    {
        reversedFlag = r;
        speed = -speed;
    }
}

void WarpingAudioSource::setNextReadPosition(juce::int64 p)
{
    requestedPosition = p;
    seekPending = p != lastPosition;
}

juce::int64 WarpingAudioSource::getNextReadPosition() const { return seekPending ? requestedPosition : lastPosition; }
juce::int64 WarpingAudioSource::getTotalLength() const { return connector.getTotalLength(); }
bool WarpingAudioSource::isLooping() const { return connector.isLooping(); }
bool WarpingAudioSource::isReversed() const { return connector.isReversed(); }

void WarpingAudioSource::prepareToPlay(int samplesPerBlockExpected, double rate)
{
    if (sampleRate > 0.0 && rate != sampleRate)
    {
        // Positions are in samples at the prepared rate.
        const double scale = rate / sampleRate;
        requestedPosition = audio::rescaleSamples(requestedPosition, scale);
        lastPosition = audio::rescaleSamples(lastPosition, scale);
    }
    dropLaunchPrime();
    output->prepareToPlay(samplesPerBlockExpected, rate);
    sampleRate = rate;
    applyTransitionTime();
}

void WarpingAudioSource::releaseResources() { output->releaseResources(); }

void WarpingAudioSource::updateWarping(float newSpeed, int mode)
{
    if (newSpeed == lastSpeed && mode == lastMode)
        return;
    warping.select(std::min(mode, 2));
    result = warping.warpSigned(newSpeed);
    lastMode = mode;
    lastSpeed = result.signedSpeed();
}

void WarpingAudioSource::reposition(juce::int64 p)
{
    // What the stretcher holds was read at the old place, so it is emptied as the reading and the
    // cursor's list move together to p.
    if (stretcher != nullptr)
        stretcher->reset();
    connector.setNextReadPosition(p);
    if (cursor != nullptr)
        cursor->moveTo(p);
}

bool WarpingAudioSource::canPrimeLaunch() const
{
    return stretcher != nullptr && stretcher->getStretcher().canRunAhead() && source != nullptr && !playing
           && warpingMode != 0 && lastMode != 0 && cursor != nullptr && sampleRate > 0.0;
}

// wasPlaying is the play state the last block saw. Once playback has stopped, it stays true only
// until a block renders the stopped state; a start before that shows no change, so
// getNextAudioBlock does not reposition.
bool WarpingAudioSource::carriesOnAt(juce::int64 position) const
{
    // A start at the position playback stopped at carries on with the stretcher as it is.
    return primeState == PrimeState::none && !forceReposition && wasPlaying && position == lastPosition;
}

WarpingFunction::Result WarpingAudioSource::primeWarp() const
{
    return WarpingFunction::getShared(std::min(warpingMode, 2))->warpSigned(static_cast<float>(speed));
}

// Compares the stretcher's share, not the speed itself, since only the stretcher is primed. In
// hybrid mode speeds 0.2 and 0.3 both give a stretch ratio of 1, so a prime made at one serves the
// other.
bool WarpingAudioSource::launchPrimeFits(juce::int64 position, const LaunchContext& context) const
{
    if (primeState == PrimeState::none || stretcher == nullptr || position != primePosition || context != primeContext
        || source != primeSource || pitchRatio != primePitch || !stretcher->isAheadValid())
        return false;
    const auto r = primeWarp();
    return r.stretchRatio == primeStretch && std::signbit(r.signedSpeed()) == primeReversed;
}

// Mirrors the early returns of primeLaunch without changing state, so the two have to stay in
// step.
bool WarpingAudioSource::launchPrimeNeeded(juce::int64 position, const LaunchContext& context) const
{
    if (!canPrimeLaunch())
        return false;
    if (carriesOnAt(position))
        return false;
    if (primeWarp().speed == 0.0f)
        return false;
    return !(primeState == PrimeState::ready && launchPrimeFits(position, context));
}

bool WarpingAudioSource::primeLaunch(juce::int64 position, const LaunchContext& context)
{
    if (!canPrimeLaunch())
    {
        dropLaunchPrime();
        return true;
    }
    if (carriesOnAt(position))
        return true;
    const auto r = primeWarp();
    if (r.speed == 0.0f)
    {
        dropLaunchPrime();
        return true;
    }

    const bool restart = !launchPrimeFits(position, context);
    if (restart)
    {
        // Set as soon as the source and stretcher leave the place playback reached: a start that
        // does not use the prime then resets them.
        forceReposition = true;
        primeState = PrimeState::running;
        primePosition = position;
        primeContext = context;
        primeSource = source;
        primePitch = pitchRatio;
        primeStretch = r.stretchRatio;
        primeReversed = std::signbit(r.signedSpeed());
        connector.setReversed(primeReversed);
        connector.setNextReadPosition(position);
        cursor->moveTo(position);
    }
    else if (primeState == PrimeState::ready)
        return true;

    stretcher->setTempo(primeStretch);
    stretcher->setPitch(primePitch);
    stretcher->beginBlock();
    const bool ready = stretcher->runAhead(restart);
    stretcher->endBlock();
    if (ready)
    {
        primeState = PrimeState::ready;
        // takeLaunchPrime compares this with the connector's position to notice whether the
        // reading has moved since.
        primeReadEnd = connector.getNextReadPosition();
    }
    return ready;
}

bool WarpingAudioSource::takeLaunchPrime(const LaunchContext& context)
{
    const juce::int64 position = getNextReadPosition();
    // The order matters: launchPrimeFits proves that there is a stretcher, and the cursor is
    // checked for null and empty before advance(0), which consumes nothing and returns the front
    // of the list.
    const bool fits = primeState == PrimeState::ready && playing && warpingMode != 0 && lastMode != 0
                      && launchPrimeFits(position, context) && connector.getNextReadPosition() == primeReadEnd
                      && cursor != nullptr && !cursor->isEmpty() && cursor->advance(0) == primePosition
                      && stretcher->isAheadReady();
    if (!fits)
    {
        dropLaunchPrime();
        return false;
    }
    launchFromPrime = true;
    return true;
}

void WarpingAudioSource::dropLaunchPrime() noexcept
{
    if (primeState != PrimeState::none)
        forceReposition = true;
    primeState = PrimeState::none;
    launchFromPrime = false;
}

void WarpingAudioSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    if (source == nullptr)
    {
        dropLaunchPrime();
        updateWarping(static_cast<float>(speed), warpingMode);
        info.clearActiveBufferRegion();
        return;
    }

    const bool playingChanged = playing != wasPlaying;
    wasPlaying = playing;
    const juce::int64 last = lastPosition, requested = requestedPosition;
    // Taken before updateWarping overwrites lastMode; the mode change tests below need both
    // values.
    const int oldMode = lastMode;

    if (stretcher != nullptr)
        resampler->setUseDirectSource(warpingMode == 0);

    updateWarping(static_cast<float>(speed), warpingMode);

    juce::int64 position = last;
    bool repositioned = false;
    bool zeroTransition = false;
    if (launchFromPrime)
    {
        // The stretcher, the source's reading and the cursor's list carry on from the prime.
        position = primePosition;
        // Keeps the direction check below from resetting the primed stretcher.
        repositioned = true;
        seekPending = false;
    }
    else if ((oldMode == 0) != (warpingMode == 0))
    {
        // Crossing mode 0 either way changes which stage reads the connector. The stretcher may be
        // ahead of what was heard, so reading restarts from the seek target or the last heard
        // position.
        position = seekPending ? requested : last;
        reposition(position);
        repositioned = true;
        seekPending = false;
        // A stop or a speed of 0 in the same block takes effect without the usual transition,
        // which is put back after rendering.
        zeroTransition = (!playing && playingChanged) || speed == 0.0;
    }
    else if (seekPending && requested != last)
    {
        position = requested;
        reposition(position);
        repositioned = true;
        seekPending = false;
    }
    else if ((playingChanged && playing) || forceReposition)
    {
        reposition(position);
        repositioned = true;
    }
    launchFromPrime = false;
    forceReposition = false;
    primeState = PrimeState::none;

    const bool wanted = std::signbit(result.signedSpeed());
    // Audio already in the stretcher runs in the old direction, so a turn rereads from the heard
    // position unless a branch above has just placed the reading.
    if (wanted != connector.isReversed() && !repositioned)
        reposition(position);
    connector.setReversed(wanted);

    const float savedTransition = resampler->getTransitionTime();
    if (zeroTransition)
        resampler->setTransitionTime(0.0f);
    // A change of mode can move the share between stages: speed 0.5 has a resample ratio of 1 in
    // mode 1 and 0.5 in mode 0, so the new ratio is then set with an explicit 0.
    if (oldMode == warpingMode)
        resampler->setTargetSpeed(result.resampleRatio);
    else
        resampler->setTargetSpeed(result.resampleRatio, 0.0f);

    if (stretcher != nullptr)
    {
        stretcher->setTempo(result.stretchRatio);
        stretcher->setPitch(pitchRatio);
    }
    resampler->clearGainSpeed();
    resampler->setGainFunction(4);

    if (stretcher != nullptr)
        stretcher->beginBlock();
    output->getNextAudioBlock(info);
    if (stretcher != nullptr)
        stretcher->endBlock();
    if (zeroTransition)
        resampler->setTransitionTime(savedTransition);

    const juce::int64 direction = wanted ? -1 : 1;
    if (warpingMode == 0)
    {
        lastPosition = connector.getNextReadPosition();
        const int n = resampler->getMethod().takeConsumedFrames();
        if (cursor != nullptr && !cursor->isEmpty())
            cursor->advance(n);
    }
    else
    {
        // The stretcher reads ahead, so the position follows the frames it counts as consumed, not
        // the connector. Without a cursor, 512 frames played backwards from 1000 give 488.
        const int n = stretcher != nullptr ? stretcher->takeConsumedFrames() : 0;
        resampler->getMethod().takeConsumedFrames();
        if (cursor != nullptr)
            lastPosition = cursor->isEmpty() ? position : cursor->advance(n);
        else
            lastPosition = position + direction * n; // no cursor: the block start moved by what was heard
    }
}
} // namespace qorv
