/*
 * Plays one pad: media runs through a PadPlayer's warping source and transport, then through
 * envelope, gain, volume, balance and the fades of the play state. Other threads mostly leave
 * requests in atomics, and processBlock takes them up in a fixed order before renderSpan produces
 * sound. A quantised launch may cut a block in two, so renderSpan can run twice in it, once before
 * and once after the state change. New media travels from setSource through pendingMedia to
 * installPendingMedia, which swaps it in under the session's audio lock and then mediaLock. The
 * parameter array is shared by both sides and also carries readings such as progress back out.
 */
#include "engine/audio/PadAudioProcessor.h"

#include "dsp/SampleTime.h"
#include "engine/audio/BeatClock.h"
#include "engine/audio/TarvelionAudioIO.h"
#include "engine/session/Sequencer.h"
#include "engine/session/Session.h"
#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "qorv/sources/LoopingAudioSource.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tarvelion_engine
{
namespace
{
// True on a thread while it runs a pad's block: start and stop called there act at once.
thread_local int padBlocksInProgress = 0;

// Counts instead of setting a flag, so that an inner scope leaves an outer one in force.
// installPendingMedia and setTimeStretching open one outside a block too, which makes their call
// to start act immediately instead of posting a request.
struct PadBlockScope
{
    PadBlockScope() { ++padBlocksInProgress; }
    ~PadBlockScope() { --padBlocksInProgress; }
};

struct PadParameterRow
{
    const char* name;
    float defaultValue;
};

// In index order; rows 22 and 23 are addressed by the swapped local ids.
const PadParameterRow padParameterRows[PadAudioProcessor::numParameters] = {
    { "Gain", 0.5f },          { "Volume", 1.0f },
    { "Mute", 0.0f },          { "Playback State", 6.0f / 7.0f },
    { "Start Offset", 0.0f },  { "End Offset", 1.0f },
    { "Attack", 0.0f },        { "Decay", 0.5f },
    { "Sustain", 1.0f },       { "Release", 0.0f },
    { "Progress", 0.0f },      { "Beat Progress", 0.0f },
    { "Media BPM", 0.0f },     { "Pan", 0.5f },
    { "Reverse", 0.0f },       { "Repeat Freq", 0.0f },
    { "Transpose Key", 0.5f }, { "Waiting Quantize", 0.0f },
    { "Seek Request", 0.0f },  { "Recording", 0.0f },
    { "Loop End", 0.0f },      { "TimeStretch", 1.0f },
    { "TempoFollow", 1.0f },   { "SpeedFactor", 0.5f },
    { "EditLoopMode", 0.0f },
};

// Index 0 means no repeat, marked by -1; from index 1 on, each entry doubles the one before, from
// a sixteenth of a beat to 16 beats.
constexpr double padRepeatBeats[10] = { -1.0, 1.0 / 16.0, 1.0 / 8.0, 1.0 / 4.0, 1.0 / 2.0, 1.0, 2.0, 4.0, 8.0, 16.0 };

// A linear gain ramp over n samples of every channel: g to g multiplies, 0 to 0 clears, 1 to 1 is
// nothing.
void padRamp(juce::AudioBuffer<float>& block, int start, int n, float from, float to)
{
    if (n <= 0)
        return;
    if (from == to)
    {
        if (from == 1.0f)
            return;
        if (from == 0.0f)
        {
            // Clearing a whole block also marks it as cleared, which multiplying by 0 would not
            // do. renderSpan reads that mark to skip its output stages and to report silence.
            block.clear(start, n);
            return;
        }
        block.applyGain(start, n, from);
        return;
    }
    block.applyGainRamp(start, n, from, to);
}

// Unlike std::fmod the result is never negative for a positive m: -300 in a loop of 2000 gives
// 1700, where fmod would give -300. An m of 0 or less gives 0.
double padFloorMod(double x, double m) { return m > 0.0 ? x - m * std::floor(x / m) : 0.0; }

std::atomic<int> padStretchMode { PadPlayer::defaultStretchMode };

// A block counts a quantised wait down by the clock's advance only while that advance is under this
// many blocks (a longer one is a jump, not a block's time).
constexpr double countedAdvanceBlocks = 3.0;

// The stopped pads' primes of their next launch share a few steps (each about one hop of the
// stretcher) per session block, so that the pads of a pack, loaded together, prime over several
// blocks instead of all in one. The steps come in proportion to the block's time: two a block of
// 256 frames at 48 kHz, one a block of 128, one every other block of 64, so that a short period
// carries no more priming than a long one. The budget holds the session block's count (high half)
// and the steps taken in it.
constexpr double padPrimeStepsPerSecond = 2.0 * 48000.0 / 256.0;
std::atomic<bool> padLaunchPriming { true };
std::atomic<uint32_t> padSessionBlocks { 0 };
std::atomic<uint32_t> padPrimeStepsOfBlock { 2 };
std::atomic<uint64_t> padPrimeBudget { 0 };
double padPrimeCredit = 0.0; // the session's audio thread's alone

// Takes one step of the shared budget without a lock. With 2 steps allowed in block 7, the first
// caller writes (7, 1), the second (7, 2), and a third is refused; the first caller of block 8
// finds another count in the high half and starts again at 1. A failed exchange reloads v, so the
// decision is made anew on the current value.
bool takePadPrimeStep(uint32_t block)
{
    const uint32_t steps = padPrimeStepsOfBlock.load(std::memory_order_relaxed);
    if (steps == 0)
        return false;
    uint64_t v = padPrimeBudget.load(std::memory_order_relaxed);
    for (;;)
    {
        uint64_t next = 0;
        if ((uint32_t) (v >> 32) != block)
            next = ((uint64_t) block << 32) | 1u;
        else if ((uint32_t) v < steps)
            next = v + 1;
        else
            return false;
        if (padPrimeBudget.compare_exchange_weak(v, next, std::memory_order_relaxed))
            return true;
    }
}
} // namespace

// Turns the block's time into whole priming steps and carries the fraction on. For 64 frames at 48
// kHz the gain is 64 x 375 / 48000 = 0.5, so the steps run 0, 1, 0, 1. An unknown rate counts as 2
// steps.
void PadAudioProcessor::countSessionBlock(int numSamples, double sampleRate) noexcept
{
    const double gain = sampleRate > 0.0 ? numSamples * padPrimeStepsPerSecond / sampleRate : 2.0;
    // The cap keeps saved credit from granting a block more than its own gain, or one step where
    // the gain is below 1.
    padPrimeCredit = std::min(padPrimeCredit + gain, std::max(1.0, gain));
    const double steps = std::floor(padPrimeCredit);
    padPrimeCredit -= steps;
    padPrimeStepsOfBlock.store((uint32_t) steps, std::memory_order_relaxed);
    padSessionBlocks.fetch_add(1, std::memory_order_relaxed);
}

void PadAudioProcessor::setLaunchPriming(bool on) { padLaunchPriming.store(on); }

bool PadAudioProcessor::isLaunchPriming() { return padLaunchPriming.load(); }

// One mode is shared by all pads. It is read when a PadPlayer is constructed, so a player that
// already exists keeps the mode it was built with.
void PadPlayer::setStretchMode(int mode) { padStretchMode.store(mode); }

int PadPlayer::getStretchMode() { return padStretchMode.load(); }

PadPlayer::PadPlayer(bool withTimeStretching, float pitch, float stretchPhase)
    : timeStretching(withTimeStretching), warping(withTimeStretching, padStretchMode.load())
{
    warping.setWarpingMode(withTimeStretching ? 1 : 0);
    // Speed changes reach the resampler at once: a synced pad's first block after the clock starts,
    // the phase nudges and the tempo changes all land on the clock rather than gliding there.
    warping.setTransitionTime(0.0);
    warping.setPitchRatio(pitch);
    if (auto* stretcher = warping.getStretcher())
        stretcher->getStretcher().setLookAheadPhase(stretchPhase);
}

// The media belongs to the pad, not to the player, so the player lets go of it before its own
// members are destroyed.
PadPlayer::~PadPlayer() { warping.setSource(nullptr, false); }

// The rate is recorded because getSourceLength and nextLaunchPosition convert between samples and
// milliseconds with the player's own rate.
void PadPlayer::prepare(int blockSize, double rate)
{
    transport.prepareToPlay(blockSize, rate);
    preparedRate = rate;
    preparedBlockSize = blockSize;
}

void PadPlayer::prepareMedia(qorv::MediaSource& media)
{
    // The media feeds the stretcher, whose reads (a stopped pad's prime of its launch among them)
    // ask for up to its largest input at once: prepared for a block alone, the media's resampler
    // would grow its buffer on the audio thread.
    int frames = preparedBlockSize;
    if (auto* stretcher = warping.getStretcher())
        frames = std::max(frames, stretcher->getStretcher().getMaxInputFrames());
    media.prepareToPlay(frames, preparedRate);
}

// The rows are added in index order, so a row's place in the table is the host's parameter index.
// The rest of the class uses local ids and goes through parameterIndex.
PadAudioProcessor::PadAudioProcessor(const juce::String& processorName, bool stretching)
    : qorv::QorvAudioProcessor(processorName, 0, 2), timeStretching(stretching)
{
    for (const auto& row : padParameterRows)
        parameters.add(Parameter(row.name, row.defaultValue));
}

PadAudioProcessor::~PadAudioProcessor()
{
    setBeatClock(nullptr);
    // The player goes before the media it refers to; one still waiting in the hand-off (never given
    // media) goes with the hand-off.
    delete player;
    player = nullptr;
}

// Leaves the old clock before joining the new one; nullptr only leaves. The listener hears of
// later changes only, so the tempo in force now is fetched here.
void PadAudioProcessor::setBeatClock(BeatClock* clock)
{
    const Waking waking { *this };
    if (beatClock != nullptr)
        beatClock->removeListener(this);
    beatClock = clock;
    if (beatClock != nullptr)
    {
        beatClock->addListener(this, BeatClock::Notices::withoutPosition); // tempo changes only
        setTempo(beatClock->getBpm(0));
    }
}

// nullptr is ignored, so an installed sequencer cannot be removed this way. An unprepared pad
// passes the rate on later, from prepareToPlay.
void PadAudioProcessor::setSequencer(Sequencer* newSequencer)
{
    const Waking waking { *this };
    if (newSequencer == nullptr)
        return;
    sequencer = newSequencer;
    if (prepared)
        sequencer->setSampleRate(sampleRate);
}

// Exchanges two ids and returns the others unchanged. The mapping is its own inverse, which is why
// getLocalParameterId can use it in the other direction.
int PadAudioProcessor::parameterIndex(int localId)
{
    if (localId == speedFactorParameter)
        return tempoFollowParameter;
    if (localId == tempoFollowParameter)
        return speedFactorParameter;
    return localId;
}

int PadAudioProcessor::getLocalParameterId(int index)
{
    if (index < 0 || index >= numParameters)
        return -1;
    return parameterIndex(index);
}

float PadAudioProcessor::param(int localId) const
{
    return parameters[parameterIndex(localId)].value.load(std::memory_order_relaxed);
}

void PadAudioProcessor::setParam(int localId, float value)
{
    parameters[parameterIndex(localId)].value.store(value, std::memory_order_relaxed);
}

float PadAudioProcessor::getParameterValue(int localId) { return param(localId); }

// An unchanged value returns before the Waking is made, so a host that repeats the same value does
// not disturb a resting pad.
void PadAudioProcessor::setParameter(int index, float newValue)
{
    if (parameters[index].value.load(std::memory_order_relaxed) == newValue)
        return; // as the base does: nothing changes
    const Waking waking { *this };
    QorvAudioProcessor::setParameter(index, newValue);
}

void PadAudioProcessor::setParameterValue(int localId, float value, bool notify)
{
    // The host's listeners are told under a lock: never from a block, where the change message
    // (raised as a flag) is all they get.
    setParameterAndNotifyHost(parameterIndex(localId), value, notify && padBlocksInProgress == 0);
}

// ---------------------------------------------------------------------------------------------------------------------
// Conversions

double PadAudioProcessor::normalToSpeedFactor(double normal)
{
    const double v = juce::jlimit(0.0, 1.0, normal);
    // Each quarter of 0..1 doubles the factor: 0.25, 0.5, 1, 2, 4 at the quarters.
    const int segment = std::min((int) (v * 4.0), 3);
    const double from = 0.25 * std::pow(2.0, segment);
    // For 0.6 the segment is 2 and from is 1, giving 1 + 0.1 x 4 x 1 = 1.4. The limit of 3 on the
    // segment keeps 1.0 in the last quarter, where it gives 2 + 0.25 x 4 x 2 = 4.
    return from + (v - segment * 0.25) * 4.0 * from;
}

// The inverse of normalToSpeedFactor, with the factor held to 0.25..4. A factor of 1.5 lies in
// segment 2 with from at 1, so it gives 0.5 + 0.5 x 0.25 = 0.625.
double PadAudioProcessor::speedFactorToNormal(double factor)
{
    const double f = juce::jlimit(0.25, 4.0, factor);
    const int segment = f >= 2.0 ? 3 : f >= 1.0 ? 2 : f >= 0.5 ? 1 : 0;
    const double from = 0.25 * std::pow(2.0, segment);
    return segment * 0.25 + (f - from) / from * 0.25;
}

// Tenths of the parameter select the index: 0.32 rounds to 3, a quarter of a beat. Index 9 is the
// last, so 1.0 is held there.
int PadAudioProcessor::normalToRepeatFrequencyIndex(float value)
{
    return juce::jlimit(0, 9, (int) std::lround(value * 10.0f));
}

double PadAudioProcessor::repeatIndexToBeats(int index)
{
    return index >= 0 && index < 10 ? padRepeatBeats[index] : -1.0;
}

// Picks the longest table entry that does not exceed beats: 3 beats give index 6, which stands for
// 2 beats. Less than a sixteenth gives 0, no repeat. The result is the index itself as a float,
// not a value in 0..1.
float PadAudioProcessor::beatsToRepeatFrequencyIndex(double beats)
{
    if (beats < 1.0 / 16.0)
        return 0.0f;
    int index = 1;
    while (index < 9 && beats >= padRepeatBeats[index + 1])
        ++index;
    return (float) index;
}

float PadAudioProcessor::getTransposeRatio() { return transposeValueToRatio(param(transposeKeyParameter)); }

void PadAudioProcessor::setTransposeRatio(float ratio)
{
    setParameterValue(transposeKeyParameter, transposeRatioToValue(ratio), false);
}

// Gives 0 until the pad has been prepared once. Releasing does not clear rateKnown, so the last
// known block size and rate still answer afterwards.
double PadAudioProcessor::getBlockDurationMs() const
{
    return rateKnown && sampleRate > 0.0 ? maximumBlockSize * 1000.0 / sampleRate : 0.0;
}

// ---------------------------------------------------------------------------------------------------------------------
// Preparation

void PadAudioProcessor::prepareToPlay(double rate, int blockSize)
{
    const Waking waking { *this };
    // Preparing twice without a release in between does nothing, so another rate or block size
    // takes effect only after releaseResources.
    if (prepared)
        return;
    prepared = true;
    rateKnown = true;
    sampleRate = rate;
    maximumBlockSize = blockSize;
    if (newestPlayer != nullptr)
        newestPlayer->prepare(blockSize, rate);
    // The player in use and the newest one differ while a fresh player still waits in the
    // hand-off. Both are prepared, since either may render next.
    if (player != nullptr && player != newestPlayer)
        player->prepare(blockSize, rate);
    countdown.setSampleRate(rate);
    balance.prepareToPlay(rate, blockSize);
    gainStage.prepareToPlay(rate, blockSize);
    volumeStage.prepareToPlay(rate, blockSize);
    if (sequencer != nullptr)
        sequencer->setSampleRate(rate);
    // Media that could not be installed earlier was perhaps never prepared. It is prepared at the
    // current rate first and then installed.
    if (mediaPending.load())
    {
        {
            // Held in a scope of its own: installPendingMedia takes the session's audio lock first
            // and mediaLock second, and calling it with mediaLock held would reverse that order
            // and could deadlock.
            const juce::ScopedLock sl(mediaLock);
            if (pendingMedia != nullptr && newestPlayer != nullptr)
                newestPlayer->prepareMedia(*pendingMedia);
            else if (pendingMedia != nullptr)
                pendingMedia->prepareToPlay(blockSize, rate);
        }
        installPendingMedia();
    }
}

void PadAudioProcessor::releaseResources()
{
    const Waking waking { *this };
    if (!prepared)
        return;
    prepared = false;
    if (player != nullptr)
        player->transport.releaseResources();
    balance.releaseResources();
    gainStage.releaseResources();
    volumeStage.releaseResources();
}

// ---------------------------------------------------------------------------------------------------------------------
// Media

void PadAudioProcessor::ensurePlayer(bool stretching)
{
    // A player is fixed as stretching or not when it is built, so another is needed only when the
    // kind changes.
    if (newestPlayer != nullptr && newestPlayer->timeStretching == stretching)
        return;
    // The hand-off receives the new player, while newestPlayer merely remembers it, so that it can
    // be prepared and given media before the audio thread has taken it.
    auto* fresh = new PadPlayer(stretching, transposeValueToRatio(param(transposeKeyParameter)), stretchPhase);
    if (prepared)
        fresh->prepare(maximumBlockSize, sampleRate);
    newestPlayer = fresh;
    players.publish(fresh); // a pending player of the other kind is deleted here
}

void PadAudioProcessor::applyPlayerSwap()
{
    // Only while the audio thread is held out: the hand-off is taken as the audio thread would.
    // The replaced player is freed by the caller once it has let go of the locks.
    if (auto* next = players.exchange(player))
        player = next;
}

void PadAudioProcessor::orderStretcherAhead()
{
    if (!timeStretching || !prepared || (newestPlayer != nullptr && newestPlayer->timeStretching))
        return;
    // A player's stretcher is prepared for four times the player's block (its scratch source
    // reads that far ahead), with two channels.
    const int blockSize = 4 * std::max(maximumBlockSize, 1);
    const int mode = padStretchMode.load();
    // An order made by orderStretcherAheadFor is reused if its arguments are the same and it is
    // younger than the keep time. The unsigned subtraction gives the right age even when the
    // millisecond counter has wrapped.
    const bool orderedEarly = earlyOrderAt != 0
                              && juce::Time::getMillisecondCounter() - earlyOrderAt
                                     < static_cast<juce::uint32>(platform::stretch::TimeStretchKitStock::defaultKeepMs)
                              && earlyOrder == qorv::ElastiqueStretcher::kitArguments(blockSize, sampleRate, 2, mode);
    // Cleared whether the early order matched or not, so that it counts once.
    earlyOrderAt = 0;
    if (!orderedEarly)
        qorv::ElastiqueStretcher::orderAhead(blockSize, sampleRate, 2, mode);
}

// Serves a pad that is not prepared yet, with the rate and block size it is expected to get; once
// prepared, orderStretcherAhead does this with the real ones.
void PadAudioProcessor::orderStretcherAheadFor(double rate, int blockSize)
{
    if (prepared || rate <= 0.0 || blockSize < 1 || (newestPlayer != nullptr && newestPlayer->timeStretching))
        return;
    const int mode = padStretchMode.load();
    earlyOrder = qorv::ElastiqueStretcher::kitArguments(4 * blockSize, rate, 2, mode);
    // 0 stands for no early order, so a counter that happens to read 0 is stored as 1.
    earlyOrderAt = std::max(juce::Time::getMillisecondCounter(), 1u);
    qorv::ElastiqueStretcher::orderAhead(4 * blockSize, rate, 2, mode);
}

// Takes ownership of newMedia; nullptr unloads the pad. The media is only placed in pendingMedia
// here, and it becomes the playing media in installPendingMedia, at once if that is possible.
void PadAudioProcessor::setSource(qorv::MediaSource* newMedia, bool stretching, int beats, double bpm)
{
    const Waking waking { *this };
    // The old media is unloaded through a nested call with nullptr, which skips this branch and so
    // recurses once. If that unload could not be installed, its pending entry is dropped so that
    // the new media can take the place.
    if (newMedia != nullptr && (media != nullptr || pendingMedia != nullptr))
    {
        if (!unloadMedia())
            discardPendingMedia();
    }
    timeStretching = stretching;
    if (newMedia != nullptr)
    {
        ensurePlayer(stretching);
        // With an unprepared player there is no rate to prepare for yet; prepareToPlay then
        // prepares the waiting media.
        if (newestPlayer->isPrepared())
            newestPlayer->prepareMedia(*newMedia);
        newMedia->setLoopRegion({ 0.0, newMedia->getLengthInMs() });
    }
    {
        // The media, its beats, its tempo and the flag change under one lock, so the installation
        // cannot pair one file with another's tempo.
        const juce::ScopedLock sl(mediaLock);
        pendingMedia.reset(newMedia);
        pendingMediaBeats = beats;
        pendingMediaBpm = bpm;
        mediaPending.store(true);
    }
    installPendingMedia();
}

void PadAudioProcessor::installPendingMedia()
{
    const Waking waking { *this };
    // With the program's sound card closed the media waits: the pad is prepared again, and installs
    // it then, when the device opens.
    if (auto* device = TarvelionAudioIO::getInstanceWithoutCreating())
        if (device->getDeviceManager().getCurrentAudioDevice() == nullptr)
            return;
    // What the swap replaces is freed after the locks are let go (declared before them): freeing a
    // player or a source unregisters its message relays, whose delivery may be what called us.
    std::unique_ptr<qorv::MediaSource> old;
    const struct CollectPlayersAfter
    {
        realtime::ObjectHandOff<PadPlayer>& handOff;
        ~CollectPlayersAfter() { handOff.collect(); }
    } collectAfter { players };
    players.collect(); // the return slot must be free for the swap
    auto* session = Session::getInstance();
    // Without a session there is no shared audio lock. The local one excludes nobody and only
    // gives the guard below something to hold.
    juce::CriticalSection ownLock;
    const juce::ScopedLock audio(session != nullptr ? session->getAudioLock() : ownLock);
    const juce::ScopedLock sl(mediaLock);
    // Tested under the locks, because another thread may have installed or discarded the media in
    // the meantime.
    if (!mediaPending.load())
        return;

    applyPlayerSwap();
    old = std::move(media);
    media = std::move(pendingMedia);
    mediaPending.store(false);

    // The next start goes to the start position of the new media instead of carrying on from the
    // old one's.
    rewindOnStop.store(true);
    const double bpm = pendingMediaBpm;
    mediaTempo = std::max(bpm, 0.0);
    // The parameter holds the tempo divided by 999.99, so 120 BPM is stored as about 0.12, and
    // processBlock multiplies it back. An unknown tempo, given as a negative number, becomes 0.
    setParam(mediaBpmParameter, (float) (std::max(bpm, 0.0) / 999.99));
    loadedBeats = pendingMediaBeats;
    loadedTempo = mediaTempo;
    mediaLengthMs = media != nullptr ? media->getLengthInMs() : 0.0;
    // A negative tempo marks long media: the size of the tempo stays usable through std::abs,
    // while tests for a tempo above 0, such as the one for beatSynced, fail.
    if (mediaLengthMs > longMediaMs)
        mediaTempo = -mediaTempo;
    effectiveTempo = std::abs(mediaTempo);
    // baseBeats keeps the count as loaded, while mediaBeats is recomputed from it whenever the
    // speed factor scales the tempo.
    mediaBeats = baseBeats = pendingMediaBeats;
    mediaDivision = clocks::BeatClock::divisionIndexFromBeats(mediaBeats);
    // An anchor above 0 means not measured yet: synchronise then takes the clock's phase at its
    // next run.
    phaseAnchor = 1.0;
    speedTarget = 1.0;
    // A length of 0 differs from the real one, so the next processBlock notices a change and the
    // loop region is set for the new media.
    loopLengthMs = 0.0;
    cursor.setMediaSource(media.get());
    if (player != nullptr)
    {
        player->warping.setSource(media.get(), player->isPrepared());
        player->warping.setCursor(nullptr);
    }
    newMedia = true;
    setParam(progressParameter, 0.0f);
    setParam(beatProgressParameter, 0.0f);
    envelopeStage = 0;
    playedMs.store(0.0);
    // old: no player refers to it any more; freed on the way out

    if (startWhenLoaded)
    {
        // Cleared before start is called, since start acts immediately only with this flag down;
        // otherwise it would post the request again.
        startWhenLoaded = false;
        int expected = requestStart;
        // The waiting start is consumed only if it still is a start. If a stop has replaced it,
        // that stop stays posted and the pad is stopped below.
        if (pendingRequest.compare_exchange_strong(expected, requestNone))
        {
            const bool synced = (beatClock != nullptr && beatClock->isRunning())
                                || (session != nullptr && session->isPluginHostSyncActive());
            PadBlockScope atOnce;
            start(synced);
            return;
        }
    }
    stopAtOnce();
}

// Stops without a fade, for use when the media has just been exchanged under the audio lock and
// nothing of the old sound is left to fade. A fadeGain of -1 means that no fade is under way.
void PadAudioProcessor::stopAtOnce()
{
    fadeCounter = 0;
    fadeGain = -1.0f;
    playState.store(PadPlayState::Stopped);
    setParameterValue(playbackStateParameter, 6.0f / 7.0f, true);
    if (player != nullptr)
    {
        player->transport.stop(false);
        player->warping.setPlaying(false);
    }
    setParam(progressParameter, 0.0f);
    setParam(beatProgressParameter, 0.0f);
}

// Returns false when the unload had to wait, for instance because no audio device is open; the old
// media is then still installed.
bool PadAudioProcessor::unloadMedia()
{
    if (media == nullptr && pendingMedia == nullptr)
        return true;
    setSource(nullptr, timeStretching, 0, -1.0);
    return !mediaPending.load();
}

// Drops what waits to be installed; media already playing is not touched.
void PadAudioProcessor::discardPendingMedia()
{
    const Waking waking { *this };
    const juce::ScopedLock sl(mediaLock);
    mediaPending.store(false);
    pendingMedia.reset();
}

// With media loaded, switching is a complete reload: a new MediaSource is made on the same reader
// and installed together with a player of the other kind.
void PadAudioProcessor::setTimeStretching(bool on)
{
    if (media == nullptr)
    {
        timeStretching = on;
        return;
    }
    auto* reader = media->getReader();
    if (reader == nullptr)
        return;
    const bool wasPlaying = isPlaying();
    const double oldPosition = getPositionMs();
    // Counted up before setSource frees the old source, which shares this reader with the new one.
    reader->incrementUseCount();
    setSource(new qorv::MediaSource(reader), on, loadedBeats, loadedTempo);
    if (wasPlaying && player != nullptr)
    {
        player->transport.setPosition(oldPosition);
        // The installation has just asked for a rewind, and startNow would follow it and lose the
        // old position set above.
        rewindOnStop.store(false);
        PadBlockScope atOnce;
        start(syncedStart);
        // Makes synchronise jump straight to the clock's phase instead of drifting there by small
        // speed changes.
        if (syncedStart)
            forceJump = true;
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// Play control

int PadAudioProcessor::start(bool synced)
{
    const Waking waking { *this };
    // There are three ways on. Inside a block the pad starts directly, but while the quantised
    // action is being evaluated the start is only noted, so that processBlock can apply it at the
    // right frame. Outside a block, or while media is still to come, it is posted for the audio
    // thread.
    if (padBlocksInProgress > 0 && !startWhenLoaded)
    {
        if (deferringActions)
        {
            deferredRequest = requestStart;
            deferredSynced = synced;
            return requestNone;
        }
        startNow(synced);
        return requestNone;
    }
    syncedStart = synced;
    // Returns the request it displaced, which shows the caller whether an earlier start or stop
    // had not been served yet.
    return pendingRequest.exchange(requestStart);
}

void PadAudioProcessor::stop(bool rewind)
{
    const Waking waking { *this };
    // Stored before the stop itself, because completeStop reads it at the end of the fade to
    // choose between rewinding and keeping the position.
    rewindOnStop.store(rewind);
    if (padBlocksInProgress > 0 && !startWhenLoaded)
    {
        if (deferringActions)
        {
            deferredRequest = requestStop;
            return;
        }
        // A retrigger left standing would start the pad again as soon as this stop had completed.
        retriggerRequest.store(false);
        beginStopping();
        return;
    }
    pendingRequest.store(requestStop);
}

// Restarts the fade's counter but leaves fadeGain alone, so a fade that was interrupted goes on
// from the level it had reached.
void PadAudioProcessor::beginStopping()
{
    if (playState.load() == PadPlayState::Stopped)
        return;
    playState.store(PadPlayState::Stopping);
    fadeCounter = 0;
}

void PadAudioProcessor::cancelStop()
{
    const Waking waking { *this };
    // Succeeds only while the pad is still fading out. A pad that has stopped in the meantime
    // stays stopped; otherwise the state becomes Starting, which ramps up again from the level in
    // fadeGain.
    PadPlayState expected = PadPlayState::Stopping;
    if (playState.compare_exchange_strong(expected, PadPlayState::Starting))
        fadeCounter = 0;
}

void PadAudioProcessor::resetPosition()
{
    envelopeStage = 0;
    if (media == nullptr || player == nullptr)
        return;
    // A prime of the launch holds the list of what it read; the launch resets it when it does not
    // take the prime.
    if (!player->warping.holdsLaunchPrime())
        media->resetPlayedSegments();
    double position = 0.0;
    const double startPosition = param(startOffsetParameter) * mediaLengthMs;
    // A pending seek wins over the start offset and is used up here. Without one, a reversed pad
    // begins at its end position and any other at its start.
    if (seekPending.exchange(false))
    {
        position = param(seekRequestParameter) * mediaLengthMs;
        setParam(progressParameter, param(seekRequestParameter));
    }
    else
        position = reverse ? endPositionMs(startPosition) : startPosition;
    player->transport.setPosition(position);
    player->warping.setPositionMs(position);
}

void PadAudioProcessor::startNow(bool synced)
{
    if (media == nullptr || player == nullptr)
        return;
    // A second start before the first has been rendered would only repeat the work below.
    if (playState.load() == PadPlayState::Starting && player->transport.isPlaying())
        return;
    player->transport.start(false);
    player->warping.setPlaying(true);
    envelopeGain = 1.0f;
    // Read before resetPosition, which chooses between the start and the end of the media by it.
    reverse = param(reverseParameter) >= 0.5f;
    // Without a rewind request the pad resumes where it stopped; the exchange makes one request
    // count for one start.
    if (rewindOnStop.exchange(false))
        resetPosition();
    // The looping stage is switched on afresh just before the launch's first reading (renderSpan),
    // unless the launch continues from its prime, which did so before its own.
    launchReadPending = true;
    playState.store(PadPlayState::Starting);
    fadeCounter = 0;
    setParameterValue(playbackStateParameter, 1.0f / 7.0f, true);
    syncedStart = synced;
    beatSynced = synced && mediaTempo > 0.0;
    // Depends on reverse, syncedStart and the player's current speed, so it comes after they are
    // set.
    computeSpeedTarget();
    // The first block already plays at that speed (a synced pad waiting for the clock is silent).
    player->warping.setSpeed(speedTarget);
}

// Runs when the fade out has reached its length. After a stop without rewind the transport keeps
// its position, and the next start continues from there.
void PadAudioProcessor::completeStop()
{
    playState.store(PadPlayState::Stopped);
    fadeCounter = 0;
    fadeGain = -1.0f;
    playedMs.store(0.0);
    if (player != nullptr)
    {
        player->transport.stop(false);
        player->warping.setPlaying(false);
    }
    if (rewindOnStop.exchange(false))
    {
        setParam(progressParameter, 0.0f);
        setParam(beatProgressParameter, 0.0f);
        resetPosition();
    }
    setParameterValue(playbackStateParameter, 6.0f / 7.0f, true);
}

// ---------------------------------------------------------------------------------------------------------------------
// Tempo

void PadAudioProcessor::setTempo(double bpm)
{
    const Waking waking { *this };
    // Edit-loop mode holds sessionTempo at 0, so a tempo arriving meanwhile is set aside, and
    // processBlock restores it when the mode ends.
    if (editLoop)
        savedSessionTempo = bpm;
    else
        sessionTempo.store(bpm);
}

void PadAudioProcessor::beatClockTempoChanged(clocks::BeatClock* clock, bool)
{
    if (clock != nullptr)
        setTempo(clock->getBpm(0));
}

void PadAudioProcessor::setMediaTempo(int beats, double bpm)
{
    const Waking waking { *this };
    // The values are stored before the flag, so a block that sees the flag finds them in place.
    pendingBeats.store(beats);
    pendingTempo.store(tempoFollowAllowed ? bpm : 0.0);
    // Widens the window in which synchronise corrects by speed alone, so a new tempo leads to a
    // glide for errors under half a second and to a jump beyond that.
    softWindowMs = 500.0;
    mediaTempoPending.store(true);
}

// ---------------------------------------------------------------------------------------------------------------------
// Quantised launch

void PadAudioProcessor::createQuantizedAction(qorv::QuantizedActionTarget& target)
{
    const Waking waking { *this };
    quantizedAction = std::make_unique<qorv::QuantizedAction>(target);
}

void PadAudioProcessor::setQuantization(int division, double offsetMs)
{
    const Waking waking { *this };
    // A wait armed for the former schedule would end at the wrong boundary, so it is reset, and
    // the next block arms the new one.
    if (quantizedAction != nullptr && quantizedAction->schedulePerformAt(division, offsetMs))
        countdown.reset();
}

void PadAudioProcessor::cancelQuantizedAction()
{
    const Waking waking { *this };
    countdown.reset();
    if (quantizedAction != nullptr)
        quantizedAction->clear();
}

void PadAudioProcessor::swapQuantizedAction(PadAudioProcessor& other)
{
    const Waking waking { *this }, otherWaking { other };
    std::swap(quantizedAction, other.quantizedAction);
}

// Keeps a pad from resting while its sequencer is active or a quantised action waits for the
// clock. An action without a clock does not count, as nothing would ever count it down.
bool PadAudioProcessor::hasArmedWork() const
{
    if (sequencer != nullptr && !sequencer->isQuiet())
        return true;
    if (quantizedAction == nullptr || beatClock == nullptr)
        return false;
    return countdown.isPending() || quantizedAction->hasDivision();
}

// Differs from hasArmedWork in one case: a countdown that is sure to outlast the next block cannot
// act in it and gives false.
bool PadAudioProcessor::mayActBeyondColumn() const
{
    if (sequencer != nullptr && !sequencer->isQuiet())
        return true;
    if (quantizedAction == nullptr || beatClock == nullptr)
        return false;
    if (countdown.isPending())
        return !countdownOutlastsBlock();
    return quantizedAction->hasDivision();
}

bool PadAudioProcessor::countdownOutlastsBlock() const
{
    // A wait already expressed in samples, or a tempo change not yet taken into account, leaves
    // the remaining time uncertain, so the cautious answer is false.
    if (countdown.getPendingSamples() > 0 || beatClock->getTempoChangeCount() != seenTempoChanges)
        return false;
    if (const auto* session = Session::getInstance(); session != nullptr && session->isPluginHostSyncActive())
        return false;
    if (sampleRate <= 0.0)
        return false;
    // Past the most the next block can count, whatever the clock advances by cannot end the wait.
    const double blockMs = std::max(maximumBlockSize, lastBlockSamples) * 1000.0 / sampleRate;
    // With blocks of 480 frames at 48 kHz, blockMs is 10, and the wait must be longer than 30 ms
    // plus two samples, about 30.04 ms.
    return countdown.getPendingMs() > countedAdvanceBlocks * blockMs + 2.0 * 1000.0 / sampleRate;
}

// Counts a quantised wait down or arms one. launchFrame is written only when the action has asked
// for a start or a stop in this block; otherwise it keeps the caller's value.
void PadAudioProcessor::countDownQuantizedAction(int n, int& launchFrame)
{
    if (quantizedAction == nullptr || beatClock == nullptr)
        return;
    auto* session = Session::getInstance();
    const bool hostSync = session != nullptr && session->isPluginHostSyncActive();
    const double blockMs = n * 1000.0 / sampleRate;
    double advance = beatClock->getLastAdvanceMs();
    // Under host sync a negative advance is counted as one block's time, so that a wait can go on.
    if (hostSync && advance < 0.0)
        advance = blockMs;

    const uint32_t tempoChanges = beatClock->getTempoChangeCount();
    const bool tempoChanged = tempoChanges != seenTempoChanges;
    seenTempoChanges = tempoChanges;

    const auto scheduleAgainstClock = [&] {
        // The time since the boundary, as the action judges it; read first, since an action that
        // clears itself after performing also clears its own record of it.
        const auto schedule = quantizedAction->getSchedule();
        // In a block of 512 frames at 48 kHz, a boundary 4 ms before the block's end is 192
        // samples back, which gives frame 320. For a stopped clock late equals the block, which
        // gives frame 0.
        const double late =
            beatClock->isRunning() ? -beatClock->getPreviousDivisionTime(schedule.division, schedule.offset) : blockMs;
        quantizedAction->armOrPerform(*beatClock, countdown);
        // Performed at once: from the boundary's frame when it lies in this block, else from the
        // block's start (a stopped clock has no boundary: the block's start).
        if (deferredRequest != requestNone)
            launchFrame = juce::jlimit(0, n, n - (int) std::llround(late * sampleRate / 1000.0));
    };

    if (advance > 0.0 && advance < countedAdvanceBlocks * blockMs)
    {
        if (tempoChanged && countdown.isPending())
        {
            // The wait was armed in milliseconds at the old tempo, and this block already ran at the
            // new one: re-armed from the clock before counting, so the launch still lands on its
            // boundary (in this block too).
            countdown.reset();
            scheduleAgainstClock();
            return;
        }
        // Goes in as the clock's advance and, when the wait ends, comes back as the boundary's
        // distance from the block's start.
        double offset = advance;
        if (countdown.countDownMs(offset))
        {
            // The boundary's offset into this block (the whole block when it lies at its end).
            const int frame = juce::jlimit(0, n, (int) std::llround(offset * sampleRate / 1000.0));
            quantizedAction->performNow();
            if (deferredRequest != requestNone)
                launchFrame = frame;
        }
        // Nothing is waiting and nothing was performed, so the schedule is compared with the clock
        // directly. This is also how a new wait gets armed.
        if (!countdown.isPending() && deferredRequest == requestNone)
            scheduleAgainstClock();
    }
    else if (hostSync && !countdown.isPending())
        scheduleAgainstClock();
}

// ---------------------------------------------------------------------------------------------------------------------
// Position

void PadAudioProcessor::requestSeek(float normal)
{
    const Waking waking { *this };
    // The value goes in before the flag, so a block that consumes the flag reads the position that
    // belongs to it.
    setParam(seekRequestParameter, normal);
    seekPending.store(true);
}

void PadAudioProcessor::seek(float normal)
{
    const Waking waking { *this };
    const auto state = playState.load();
    // A sounding pad is moved at once through its transport. In the other states the position is
    // left for the next start, and only if that start rewinds, since a resuming one would not look
    // at it.
    if ((state == PadPlayState::Playing || state == PadPlayState::Starting) && mediaLengthMs > 0.0 && player != nullptr)
    {
        player->transport.setPosition(normal * mediaLengthMs);
        return;
    }
    if (rewindOnStop.load())
    {
        requestSeek(normal);
        // Otherwise the next renderSpan would put the new media at its start offset.
        newMedia = false;
    }
}

// While other media waits, the stored position still belongs to the old media, so 0 is reported.
double PadAudioProcessor::getPositionMs() const { return mediaPending.load() ? 0.0 : positionMs.load(); }
double PadAudioProcessor::getPlayedMs() const { return mediaPending.load() ? 0.0 : playedMs.load(); }

double PadAudioProcessor::getSourceLength() const
{
    // The newest player is asked first, because the one in use may be about to be replaced through
    // the hand-off.
    auto* p = newestPlayer != nullptr ? newestPlayer : player;
    if (p == nullptr || p->preparedRate <= 0.0)
        return 0.0;
    return (double) p->transport.getTotalLength() * 1000.0 / p->preparedRate;
}

// ---------------------------------------------------------------------------------------------------------------------
// Block rendering

double PadAudioProcessor::endPositionMs(double startPosition)
{
    double end = param(endOffsetParameter) * mediaLengthMs;
    if (mediaBeats > 0)
    {
        const double session = sessionTempo.load();
        // Snaps the end to a whole number of beats when it is at most 100 ms off: 16 beats at 120
        // BPM last 8000 ms, so a stretch of 7960 ms is treated as 8000.
        if (effectiveTempo > 0.0 && mediaTempo > 0.0 && !lengthFromSessionTempo)
        {
            const double span = mediaBeats * 60000.0 / effectiveTempo;
            if (std::abs(span - (end - startPosition)) <= 100.0)
                end = startPosition + span;
        }
        else if (lengthFromSessionTempo && session > 0.0)
        {
            const double span = mediaBeats * 60000.0 / session;
            // This branch writes mediaLengthMs as well, so calling the function can change the
            // pad's state and not only read it.
            mediaLengthMs = startPosition + span;
            end = span;
        }
    }
    return end;
}

PadAudioProcessor::RestInputs PadAudioProcessor::restInputs() const
{
    // A snapshot of what could change a silent pad's behaviour from outside. Blocks compare it as
    // a whole, and a difference in one field ends the rest.
    return { wakes.load(std::memory_order_acquire),          sessionTempo.load(), media.get(), player,
             beatClock != nullptr && beatClock->isRunning(), looping.load() };
}

bool PadAudioProcessor::isUnasked() const
{
    // True for a stopped pad on which no request, seek, tempo, media, player swap or armed work is
    // waiting. An item left out here could be overlooked by a resting pad, since processBlock
    // returns before handling requests.
    return playState.load() == PadPlayState::Stopped && pendingRequest.load() == requestNone && !retriggerRequest.load()
           && !mediaTempoPending.load() && !seekPending.load() && !mediaPending.load() && !newMedia && !startWhenLoaded
           && !recording && !players.hasPending() && !hasArmedWork()
           && (sequencer == nullptr || !sequencer->hasPendingReplays());
}

bool PadAudioProcessor::isAtRest() const
{
    // Rest needs a run of quiet blocks, not just one, and inputs equal to those of the last
    // rendered block.
    return restfulBlocks >= settleBlocks && isUnasked() && restInputs() == lastRestInputs;
}

// Takes requests and changed parameters first, then advances the quantised action, and finally
// renders in one or two spans. The numbered steps depend on their order: the state chosen in the
// early ones is what renderSpan plays.
void PadAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (isAtRest())
    {
        confinedBlock = false;
        buffer.clear();
        return;
    }
    const PadBlockScope inBlock;
    const int n = buffer.getNumSamples();
    lastBlockSamples = n;
    // Judged before the steps below empty the request flags; afterwards the block would look as if
    // nothing had been asked of it.
    const bool unasked = isUnasked();
    const bool confined = std::exchange(confinedBlock, false);

    // 1. A new player.
    if (auto* next = players.exchange(player))
        player = next;

    // 2. A request of another thread.
    const int request = pendingRequest.exchange(requestNone);
    // Inside the block scope start acts directly. While the pad still waits for its media, start
    // posts the request again, and a stop is put back just below, so both survive until the
    // installation.
    if (request == requestStart)
        start(syncedStart);
    else if (request == requestStop)
    {
        if (!startWhenLoaded)
        {
            retriggerRequest.store(false);
            beginStopping();
        }
        else
            pendingRequest.store(requestStop);
    }

    // 3. Retrigger: a stopped pad starts; any other stops and starts again once stopped.
    if (retriggerRequest.load() && playState.load() != PadPlayState::Stopping)
    {
        if (playState.load() == PadPlayState::Stopped)
        {
            retriggerRequest.store(false);
            start(syncedStart);
        }
        else
        {
            // Begins the fade with a rewind. A later block finds the pad stopped and the retrigger
            // still set, and then starts it from the beginning.
            rewindOnStop.store(true);
            playState.store(PadPlayState::Stopping);
            fadeCounter = 0;
        }
    }

    // 4. Media tempo from its parameter.
    double bpm = param(mediaBpmParameter) * 999.99;
    if (mediaLengthMs > longMediaMs)
        bpm = -bpm;
    beatSynced = bpm > 0.0 && clocks::BeatClock::divisionIndexFromBeats(mediaBeats) != clocks::BeatClock::noDivision
                 && syncedStart;
    // Only a real change is followed, so the rounding of the stored float does not count as a new
    // tempo on each block.
    if (std::abs(bpm - mediaTempo) > tempoEpsilon)
    {
        mediaTempo = bpm;
        if (tempoFollowAllowed)
            effectiveTempo = std::abs(bpm);
    }

    // 6. The sequencer follows the pad's position and the clock's beats.
    if (sequencer != nullptr && confined)
        sequencer->processQuiet();
    else if (sequencer != nullptr)
        sequencer->process((double) param(progressParameter),
                           beatClock != nullptr ? beatClock->getElapsedBeats() : 0.0);

    // 7. Edit-loop mode ignores the session tempo.
    const bool editOn = param(editLoopModeParameter) != 0.0f;
    if (editOn != editLoop)
    {
        // Entering the mode saves the session tempo and replaces it with 0; leaving it puts back
        // the saved value, which setTempo may have updated meanwhile.
        editLoop = editOn;
        if (editOn)
        {
            savedSessionTempo = sessionTempo.load();
            sessionTempo.store(0.0);
        }
        else
            sessionTempo.store(savedSessionTempo);
    }

    // 8. A media tempo set meanwhile.
    if (mediaTempoPending.exchange(false))
    {
        mediaBeats = baseBeats = pendingBeats.load();
        loopChanged = true;
        const double tempo = pendingTempo.load();
        // Media that had no tempo until now is tied to the division's own boundary: the resync
        // below measures the phase only for an anchor above 0.
        if (effectiveTempo <= 0.0 && tempo > 0.0)
            phaseAnchor = 0.0;
        effectiveTempo = tempo;
        if (tempo > 0.0)
            resync = true;
    }

    // 5, 9. The loop's length follows the tempo.
    const double loopBeats =
        effectiveTempo > 0.0 ? (repeatBeats > 0.0 ? repeatBeats : (double) mediaBeats) : repeatBeats;
    const double startPosition = param(startOffsetParameter) * mediaLengthMs;
    double length = endPositionMs(startPosition) - startPosition;
    const double tempo = effectiveTempo > 0.0 ? effectiveTempo : sessionTempo.load();
    // With both beats and a tempo known, the loop's length comes from them and not from the
    // offsets: 4 beats at 120 BPM give 2000 ms.
    if (loopBeats > 0.0 && tempo > 0.0)
        length = loopBeats * 60000.0 / tempo;
    if (media != nullptr)
    {
        if (std::abs(length - loopLengthMs) > tempoEpsilon)
        {
            loopLengthMs = length;
            loopChanged = true;
        }
        else if (startPosition != loopStartMs)
        {
            loopStartMs = startPosition;
            loopChanged = true;
        }
    }

    // 10. A change of the loop region costs one fading-out block (then silent ones while it keeps
    // changing) and one fading-in block.
    const auto state = playState.load();
    // One change takes three blocks: Playing becomes JumpFadeOut, and the region moves after that
    // block's audio has been read; the next block is JumpFadeIn, and the third is Playing again.
    // The jump in the material thus falls between two ramps.
    if (loopChanged)
    {
        if (state == PadPlayState::JumpFadeOut)
            playState.store(PadPlayState::JumpSilent);
        else if (state == PadPlayState::Playing)
            playState.store(PadPlayState::JumpFadeOut);
    }
    else if (state == PadPlayState::JumpFadeOut || state == PadPlayState::JumpSilent)
        playState.store(PadPlayState::JumpFadeIn);
    else if (state == PadPlayState::JumpFadeIn)
        playState.store(PadPlayState::Playing);

    // 11.
    reverse = param(reverseParameter) >= 0.5f;

    // 12. The quantised launch: what it performs in this block takes effect from its frame on.
    int launchFrame = 0;
    deferredRequest = requestNone;
    // While this is set, start and stop only note what was asked, because the frame it applies
    // from is not known until the countdown returns.
    deferringActions = true;
    if (!confined)
        countDownQuantizedAction(n, launchFrame);
    else if (quantizedAction != nullptr && beatClock != nullptr)
    {
        // A wait whose boundary lies past this block counts down (a reset meanwhile leaves nothing to
        // count); with nothing armed, noting the tempo is all the countdown would do.
        const double advance = beatClock->getLastAdvanceMs();
        if (countdown.isPending() && advance > 0.0 && advance < countedAdvanceBlocks * n * 1000.0 / sampleRate)
            countdown.countDownBefore(advance);
        seenTempoChanges = beatClock->getTempoChangeCount();
    }
    deferringActions = false;
    const int deferred = std::exchange(deferredRequest, (int) requestNone);
    const auto applyDeferred = [&] {
        if (deferred == requestStart)
            start(deferredSynced);
        else if (deferred == requestStop)
        {
            retriggerRequest.store(false);
            beginStopping();
        }
    };
    bool silent = true;
    // The request applies before the whole block, after it, or between two spans. With 512 frames
    // and a launch at frame 320, the first 320 are rendered in the old state and the last 192 in
    // the new one.
    if (deferred == requestNone || launchFrame <= 0)
    {
        applyDeferred();
        silent = renderSpan(buffer, 0, n);
    }
    else if (launchFrame >= n)
    {
        silent = renderSpan(buffer, 0, n);
        applyDeferred();
    }
    else
    {
        silent = renderSpan(buffer, 0, launchFrame);
        applyDeferred();
        // The call stands before the && so that the second span is rendered even when the first
        // was not silent.
        silent = renderSpan(buffer, launchFrame, n - launchFrame) && silent;
    }
    lastBlockSilent = silent;

    const auto inputs = restInputs();
    // An unfinished launch prime also prevents rest, because a resting pad would get no more
    // blocks to complete it.
    const bool restful = unasked && silent && playState.load() == PadPlayState::Stopped && inputs == lastRestInputs
                         && !launchPrimeWanted;
    restfulBlocks = restful ? std::min(restfulBlocks + 1, settleBlocks) : 0;
    lastRestInputs = inputs;
}

// Renders n samples from startSample in the current play state and returns true if they are
// silent. The speed worked out near the end takes effect with the next span.
bool PadAudioProcessor::renderSpan(juce::AudioBuffer<float>& buffer, int startSample, int n)
{
    // The block refers to the caller's memory, so everything below writes straight into the
    // output; channels beyond the second are not touched.
    float* channels[2] = { buffer.getWritePointer(0, startSample),
                           buffer.getWritePointer(std::min(1, buffer.getNumChannels() - 1), startSample) };
    juce::AudioBuffer<float> block(channels, std::min(2, buffer.getNumChannels()), n);

    // 13, 14.
    block.clear();
    const double startPosition = param(startOffsetParameter) * mediaLengthMs;
    const double endPosition = endPositionMs(startPosition);

    // 15, 16.
    if (newMedia)
    {
        newMedia = false;
        if (media != nullptr && player != nullptr)
            player->transport.setPosition(startPosition);
        envelopeStage = 0;
    }
    if (media != nullptr)
    {
        // Switched on only when off: switching it on again would take back the unfaded entry that a
        // start has just asked for.
        if (!looping)
            media->stopLooping();
        else if (!media->getLoopingSource()->isLooping())
            media->startLooping();
    }

    // 17.
    synchronise(startPosition);

    // 18. Rendering.
    auto decided = playState.load();
    // With nothing to play the pad is judged stopped, except while it waits for media that is to
    // start it on arrival.
    if (media == nullptr || player == nullptr)
    {
        if (!startWhenLoaded)
            decided = PadPlayState::Stopped;
        inLoopRegion = false;
        positionMs.store(startPosition);
    }
    else
    {
        player->warping.setCursor(&cursor);
        // The pending mark is used up in any case. A stretching pad that can take its prime skips
        // the rearming, since the prime was made with the looping stage already rearmed.
        if (std::exchange(launchReadPending, false)
            && !(player->timeStretching && player->warping.takeLaunchPrime(launchContext())))
            rearmLoopingForLaunch();
        // Noted before the audio is fetched, which moves the transport on; the envelope needs the
        // position at the start of the span.
        const juce::int64 p0 = player->transport.getNextReadPosition();
        const juce::int64 total = player->transport.getTotalLength();
        player->transport.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
        if (total > 0)
            applyEnvelope(block, p0, total + n);
        const auto region = media->getLoopRegion();
        const double position = player->transport.getCurrentPosition();
        positionMs.store(position);
        if (decided != PadPlayState::Stopped)
            playedMs.store(playedMs.load() + n * 1000.0 / sampleRate * speedTarget);
        inLoopRegion = region.length != 0.0 && region.start <= position && position <= region.start + region.length;

        // 19. The end of a one-shot.
        if (!looping)
        {
            // Played in reverse, a one-shot ends at its start position.
            const bool atEnd = reverse ? position <= startPosition : position >= endPosition;
            if (atEnd && (decided == PadPlayState::Playing || decided == PadPlayState::Starting))
            {
                // A pad being recorded into does not stop at its end; it raises the loop-end
                // parameter and plays on.
                if (recording)
                    setParameterValue(loopEndParameter, 1.0f, true);
                else
                    decided = PadPlayState::Stopped;
            }
            else if (!player->transport.isPlaying())
                decided = PadPlayState::Stopped;
        }
        else if (!player->transport.isPlaying())
            decided = PadPlayState::Stopped;
    }

    // 20. Recording into the pad.
    const bool recordingNow = param(recordingParameter) >= 0.5f;
    if (recordingNow != recording)
    {
        recording = recordingNow;
        if (recording)
        {
            rewindOnStop.store(true);
            startNow(false);
        }
        else if (looping && timeStretching)
            startNow(true);
        // startNow may have changed the state, and the old decision could otherwise stop the pad
        // again further down.
        decided = playState.load();
    }

    // 21. Output stages.
    juce::MidiBuffer& midi = stageMidi;
    // Each stage is skipped for a cleared block, which saves work and leaves the cleared mark in
    // place for the result.
    if (!block.hasBeenCleared())
    {
        gainStage.setNormalisedGain(param(gainParameter));
        gainStage.processBlock(block, midi);
    }
    if (!block.hasBeenCleared())
    {
        volumeStage.setVolume(param(muteParameter) >= 0.5f ? 0.0f : param(volumeParameter));
        volumeStage.processBlock(block, midi);
    }
    if (!block.hasBeenCleared())
    {
        balance.setBalance(param(panParameter));
        balance.processBlock(block, midi);
    }

    // 22. Readings and speed.
    updateReadings(startPosition);
    if (media != nullptr && player != nullptr)
    {
        computeSpeedTarget();
        if (timeStretching)
            updatePitch();
        applyRepeatAndLoop(startPosition);
    }

    // 23. Zero speed: a source still gliding fades out, a still one is silent.
    if (speedTarget == 0.0 && player != nullptr)
    {
        // The new speed reaches the player only further down, so getSpeed still gives that of the
        // audio just rendered. If it was moving, this span fades out, and following ones are
        // cleared.
        if (player->warping.getSpeed() != 0.0)
            padRamp(block, 0, n, 1.0f, 0.0f);
        else
            block.clear();
    }

    // 24. State rendering.
    float unused = 0.0f;
    renderState(block, unused);

    // 25-27.
    if (media != nullptr && player != nullptr)
        player->warping.setSpeed(speedTarget);
    // A fade already running is not restarted.
    if (decided == PadPlayState::Stopped && decided != playState.load() && playState.load() != PadPlayState::Stopping)
    {
        // The fade starts with the next span, as renderState has already handled this one.
        rewindOnStop.store(true);
        retriggerRequest.store(false);
        beginStopping();
    }
    launchPrimeWanted = false;
    if (media != nullptr && player != nullptr)
    {
        primeNextLaunch(startPosition);
        player->warping.setCursor(nullptr);
    }
    return block.hasBeenCleared();
}

void PadAudioProcessor::rearmLoopingForLaunch()
{
    // The looping stage switched on afresh leaves its entry unfaded in the first block (the start
    // ramp fades it in); a one-shot's stays off.
    if (looping)
        media->stopLooping();
    media->startLooping();
    if (!looping)
        media->stopLooping();
}

qorv::WarpingAudioSource::LaunchContext PadAudioProcessor::launchContext() const
{
    const bool loopOn = looping.load();
    // The loop region, whether looping is on and the stutter state decide what a launch would
    // read; a prime is used only if they still match.
    return { { media->getLoopStartSamples(), media->getLoopLengthSamples(), loopOn ? 1 : 0,
               media->isStuttering() ? 1 : 0 } };
}

juce::int64 PadAudioProcessor::nextLaunchPosition(double startPosition)
{
    // Where startNow's resetPosition would put the pad (a launch without a rewind carries on).
    if (!rewindOnStop.load())
        return player->warping.getNextReadPosition();
    double position = 0.0;
    // Only looks at the pending seek without using it up, because the real launch still needs it.
    if (seekPending.load())
        position = param(seekRequestParameter) * mediaLengthMs;
    else
        position = param(reverseParameter) >= 0.5f ? endPositionMs(startPosition) : startPosition;
    return audio::msToSamples(position, player->preparedRate);
}

void PadAudioProcessor::primeNextLaunch(double startPosition)
{
    // A stopped, stretching pad runs its stretcher ahead of its next launch, a step per block, so
    // that the launch's first block costs a playing one (qorv::WarpingAudioSource::primeLaunch).
    if (!player->timeStretching || !player->isPrepared() || playState.load() != PadPlayState::Stopped || recording
        || player->transport.isPlaying() || launchReadPending || !padLaunchPriming.load(std::memory_order_relaxed))
        return;
    const juce::int64 position = nextLaunchPosition(startPosition);
    const auto context = launchContext();
    if (!player->warping.launchPrimeNeeded(position, context))
        return;
    // Set before the budget is asked, so a pad that gets no step this time stays awake and tries
    // again.
    launchPrimeWanted = true;
    // A pad whose blocks come without the session's between them (a pad on its own) is not held to
    // the session's budget.
    const uint32_t block = padSessionBlocks.load(std::memory_order_relaxed);
    // A changed session count means the session runs between this pad's blocks, and then a step
    // has to be taken from the shared budget.
    const bool inSession = block != lastPrimeBlock;
    lastPrimeBlock = block;
    if (inSession && !takePadPrimeStep(block))
        return;
    // A prime that does not fit has to begin anew, so the looping stage is first put in the state
    // a launch would give it.
    if (!player->warping.launchPrimeFits(position, context))
        rearmLoopingForLaunch();
    launchPrimeWanted = !player->warping.primeLaunch(position, context);
}

void PadAudioProcessor::renderState(juce::AudioBuffer<float>& block, float&)
{
    const int n = block.getNumSamples();
    switch (playState.load())
    {
        case PadPlayState::Starting:
        {
            if (player != nullptr && !player->transport.isPlaying())
                startNow(syncedStart);
            // A fresh start rises from 0. After a cancelled stop fadeGain holds the level reached,
            // and the ramp goes up from there without a step.
            padRamp(block, 0, n, fadeGain < 0.0f ? 0.0f : fadeGain, 1.0f);
            playState.store(PadPlayState::Playing);
            fadeGain = -1.0f;
            break;
        }
        case PadPlayState::Stopping:
        {
            double fadeLength = maximumBlockSize;
            // In gate mode the release parameter lengthens the fade to a share of the media's
            // length. A retrigger keeps it to one maximum block, so that the restart is not held
            // up.
            if (playMode == gateMode && !retriggerRequest.load() && player != nullptr)
                fadeLength = std::max((double) maximumBlockSize,
                                      param(releaseParameter) * (double) player->transport.getTotalLength());
            const float from =
                fadeGain >= 0.0f ? fadeGain : (float) std::min(1.0, (fadeLength - fadeCounter) / fadeLength);
            fadeCounter += n;
            // With a maximum block of 512 and spans of 256, the first ramp runs from 1 to 0.5 and
            // the second from 0.5 to 0; the counter then stands at 512 and the stop completes.
            const float to = (float) std::max(0.0, (fadeLength - fadeCounter) / fadeLength);
            padRamp(block, 0, n, from, to);
            fadeGain = to;
            if (fadeCounter >= fadeLength)
                completeStop();
            break;
        }
        case PadPlayState::JumpFadeIn: padRamp(block, 0, n, 0.0f, 1.0f); break;
        case PadPlayState::JumpFadeOut: padRamp(block, 0, n, 1.0f, 0.0f); break;
        case PadPlayState::JumpSilent: block.clear(); break;
        case PadPlayState::Playing:
        case PadPlayState::Stopped: break;
    }
}

void PadAudioProcessor::updateReadings(double startPosition)
{
    // A stopped pad shows 0, wherever its transport stands.
    if (playState.load() == PadPlayState::Stopped && !recording)
    {
        setParam(progressParameter, 0.0f);
        setParam(beatProgressParameter, 0.0f);
        return;
    }
    if (player == nullptr)
        return;
    const double p = player->transport.getNextReadPosition() * 1000.0 / sampleRate;
    const double r = recording && repeatBeats > 0.0 ? p : positionMs.load();
    double progress = mediaLengthMs > 0.0 ? juce::jlimit(0.0, 1.0, p / mediaLengthMs) : 0.0;
    // Long media gets its beat count from tempo and length, so 600000 ms at 120 BPM count as 1200
    // beats; other media uses the stored count.
    double beats = mediaLengthMs > longMediaMs ? std::abs(mediaTempo) * mediaLengthMs / 60000.0 : (double) mediaBeats;
    if (recording && repeatBeats > 0.0)
        beats = repeatBeats;
    const double span = effectiveTempo > 0.0 ? beats * 60000.0 / effectiveTempo : mediaLengthMs;
    double beatProgress = span != 0.0 ? juce::jlimit(0.0, 1.0, (r - startPosition) / span) : progress;
    if (reverse)
    {
        progress = 1.0 - progress;
        beatProgress = 1.0 - beatProgress;
    }
    // Without beat sync, a seek not yet served is shown at its target already, so the display does
    // not jump back in between.
    if (!beatSynced && seekPending.load())
        progress = beatProgress = param(seekRequestParameter);
    setParam(progressParameter, (float) progress);
    setParam(beatProgressParameter, (float) beatProgress);
}

// Works out the speed for the next span and, on the way, effectiveTempo and mediaBeats, which the
// loop length and synchronise use.
void PadAudioProcessor::computeSpeedTarget()
{
    const float speedValue = param(speedFactorParameter);
    // Converted only when the parameter has moved, so an unchanged value costs no power
    // calculation.
    if (std::abs(speedValue - lastSpeedFactorValue) > tempoEpsilon)
    {
        lastSpeedFactorValue = speedValue;
        speedFactor = normalToSpeedFactor(speedValue);
    }
    const bool follow = param(tempoFollowParameter) >= 0.5f;
    if (param(timeStretchParameter) < 0.5f || editLoop || !tempoFollowAllowed)
        effectiveTempo = 0.0;
    else
    {
        effectiveTempo = std::abs(mediaTempo);
        if (follow)
        {
            // A factor of 2 turns media of 120 BPM and 16 beats into 60 BPM and 8 beats; at a
            // session tempo of 120 the ratio becomes 2. The small epsilon keeps a result just
            // above 8 from being rounded up to 9.
            effectiveTempo /= speedFactor;
            mediaBeats = (int) std::ceil(baseBeats / speedFactor - tempoEpsilon);
        }
    }
    const double session = sessionTempo.load();
    double ratio = 1.0;
    if (mediaTempo != 0.0 && effectiveTempo != 0.0 && session >= 0.0)
        ratio = session / effectiveTempo;
    // Without a tempo to follow, the speed factor is the speed itself.
    if (!editLoop && (effectiveTempo <= 0.0 || !follow))
        ratio = speedFactor;
    if (reverse)
        ratio = -ratio;
    // A synced pad stands still until the clock runs and then begins together with it.
    if (syncedStart && beatClock != nullptr && !beatClock->isRunning())
        ratio = 0.0;
    // A stretching player changes pitch in its stretcher; without one, the transposition has to
    // come from playing faster or slower.
    if (!timeStretching)
        ratio *= getTransposeRatio();

    const double current = player != nullptr ? player->warping.getSpeed() : 0.0;
    // A difference within the epsilon keeps the current speed exactly, so rounding does not cause
    // a stream of tiny speed changes.
    speedTarget = std::abs(ratio - current) <= tempoEpsilon ? current : ratio;
    // Adds a fiftieth of the nudge: for an error of 10 ms the nudge is ln(11), about 2.4, which
    // turns a speed of 1 into about 1.048.
    if (speedNudge != 0.0 && speedTarget != 0.0)
        speedTarget = juce::jlimit(-20.0, 20.0, (speedNudge + speedTarget * 50.0) / 50.0);
}

void PadAudioProcessor::updatePitch()
{
    // A pitch change makes the stretcher allocate: the message thread builds a player settled at the
    // new pitch and swaps it in.
    const float pitch = getTransposeRatio();
    // wantedPitch remembers the last pitch asked for, so the relay is triggered once per change
    // and not in each block until the rebuild is done.
    if (pitch != playerPitch && pitch != wantedPitch.load())
    {
        wantedPitch.store(pitch);
        pitchRelay.request();
    }
}

void PadAudioProcessor::rebuildPlayerForPitch()
{
    const Waking waking { *this };
    const float pitch = wantedPitch.load();
    if (media == nullptr || !timeStretching || pitch == playerPitch)
        return;
    // Built and prepared before the audio lock is taken, so that the audio thread does not have to
    // wait for its allocations.
    auto fresh = std::make_unique<PadPlayer>(true, pitch, stretchPhase);
    if (prepared)
        fresh->prepare(maximumBlockSize, sampleRate);

    auto* session = Session::getInstance();
    juce::CriticalSection ownLock;
    const juce::ScopedLock audio(session != nullptr ? session->getAudioLock() : ownLock);
    // Tested under the lock; the unused new player is freed on return.
    if (player == nullptr)
        return;
    // Carries on where the old player is, in the same state.
    fresh->warping.setSource(media.get(), fresh->isPrepared());
    fresh->transport.setPosition(player->transport.getCurrentPosition());
    fresh->warping.setNextReadPosition(player->warping.getNextReadPosition());
    fresh->warping.setSpeed(player->warping.getSpeed());
    if (player->transport.isPlaying())
    {
        fresh->transport.start(false);
        fresh->warping.setPlaying(true);
    }
    std::unique_ptr<PadPlayer> old(player);
    players.collect();
    player = fresh.release();
    // If yet another player waits in the hand-off, that one remains the newest.
    if (newestPlayer == old.get())
        newestPlayer = player;
    playerPitch = pitch;
}

void PadAudioProcessor::serveSeek()
{
    // The request is used up even when it cannot be carried out, so it does not take effect later
    // on other media.
    if (!seekPending.exchange(false))
        return;
    if (mediaLengthMs > 0.0 && player != nullptr)
    {
        player->transport.setPosition(param(seekRequestParameter) * mediaLengthMs);
        envelopeStage = 0;
    }
}

// Holds a looping, beat-synced pad in phase with the clock. It compares the share of the loop
// already played with the share the clock asks for, and corrects small errors through speedNudge
// and large ones by moving the transport. Pads that are not synced only have their pending seek
// served.
void PadAudioProcessor::synchronise(double startPosition)
{
    const bool follow = param(tempoFollowParameter) >= 0.5f;
    if (!beatSynced || !follow || beatClock == nullptr || !beatClock->isRunning())
    {
        serveSeek();
        return;
    }
    if (media == nullptr || player == nullptr)
    {
        phaseAnchor = 1.0;
        return;
    }
    if (!looping)
    {
        serveSeek();
        return;
    }
    if (playState.load() == PadPlayState::Stopped || (mediaBeats <= 0 && repeatBeats <= 0.0))
    {
        phaseAnchor = 1.0;
        return;
    }
    if (mediaDivision == clocks::BeatClock::noDivision || effectiveTempo <= 0.0)
        return;

    if (seekPending.exchange(false))
    {
        const double s = param(startOffsetParameter), e = param(endOffsetParameter);
        // A synced seek is measured between the offsets, not over the whole media: with offsets
        // 0.25 and 0.75 a request of 0.5 lands at 0.5, and one of 0 lands at 0.25.
        player->transport.setPosition((s + (e - s) * param(seekRequestParameter)) * mediaLengthMs);
        phaseAnchor = 1.0;
        resync = true;
    }
    else if (phaseAnchor > 0.0)
        resync = true;

    if (!clocks::BeatClock::isValidBpm(beatClock->getBpm(0)))
        return;
    const double divisionMs = beatClock->getDivisionDurationMs(mediaDivision);
    if (divisionMs <= 0.0)
        return;
    // The previous boundary lies at or before now, so the phase runs from 0 down towards -1: 500
    // ms into a division of 2000 ms it is -0.25.
    const double phase = beatClock->getPreviousDivisionTime(mediaDivision, 0.0) / divisionMs;

    if (resync)
    {
        resync = false;
        // An anchor not yet measured takes the present phase, which makes this moment the loop's
        // beginning; an anchor of 0 or less is kept.
        if (phaseAnchor > 0.0)
            phaseAnchor = phase;
        if (quantizeIndex != clocks::BeatClock::noDivision)
        {
            const double q = clocks::BeatClock::getDivisionBeats(quantizeIndex);
            const double m = clocks::BeatClock::getDivisionBeats(mediaDivision);
            // When the quantisation is at least as long as the loop's division, the pad belongs
            // exactly on the boundary.
            if (m <= q)
                phaseAnchor = 0.0;
            else
            {
                // Rounds the anchor to the quantisation grid: for 16 beats and a quantisation of
                // 4, an anchor of -0.3 becomes round(-1.2) x 4 / 16 = -0.25.
                phaseAnchor = std::round(phaseAnchor * m / q) * q / m;
                while (phaseAnchor > 0.0)
                    phaseAnchor -= 1.0;
            }
        }
    }

    const double d = phase - phaseAnchor;
    // Brings the difference back to 0 or below after the clock has passed a boundary. With an
    // anchor of -0.25, a phase of -0.5 asks for 0.25 of the loop, and a phase of -0.1 asks for
    // 0.85.
    const double f = d > 0.0 ? d - 1.0 : d;
    const double spanBeats = repeatBeats > 0.0 ? repeatBeats : (double) mediaBeats;
    const double span = spanBeats * 60000.0 / effectiveTempo;
    const double position = player->transport.getCurrentPosition();
    const double u = (position - startPosition) / span;
    const double t0 = reverse ? f + 1.0 : -f;
    // Chooses the turn of the loop nearest to the pad. Near the seam, with t0 at 0.02 and u at
    // 0.98, the choice is 1.02, an error of 0.04 of the loop and not 0.96.
    double t = t0;
    for (double candidate : { t0 - 1.0, t0 + 1.0 })
        if (std::abs(candidate - u) < std::abs(t - u))
            t = candidate;

    const double error = (t - u) * span;
    if (!forceJump && std::abs(error) < softWindowMs)
    {
        // The window shrinks along with the error, down to 50 ms, so an error that grows instead
        // of shrinking soon leaves it and leads to a jump.
        softWindowMs = std::max(50.0, std::abs(error));
        // The logarithm keeps the correction gentle for large errors, its sign speeds the pad up
        // or slows it down, and below 0.05 ms the pad counts as in step.
        speedNudge = std::abs(error) < 0.05 ? 0.0 : std::copysign(std::log(std::abs(error) + 1.0), error);
        return;
    }

    forceJump = false;
    double j = span * t0 - (position - startPosition);
    // A jump of more than 16 beats is shortened by 32: at 120 BPM the fold is 16000 ms, so a jump
    // of 9000 becomes -7000.
    const double fold = 32.0 * 60000.0 / effectiveTempo;
    if (j > fold / 2.0)
        j -= fold;
    else if (j < -fold / 2.0)
        j += fold;
    const auto region = media->getLoopRegion();
    double target = position + j;
    // Wraps the target into the loop: with a region from 0 to 2000 ms, a target of 2300 becomes
    // 300.
    if (region.length > 0.0)
        target = region.start + padFloorMod(target - region.start, region.length);
    player->transport.setPosition(target);
    envelopeStage = 0;
    speedNudge = 0.0;
}

void PadAudioProcessor::applyRepeatAndLoop(double startPosition)
{
    const int index = normalToRepeatFrequencyIndex(param(repeatFreqParameter));
    if (index != repeatIndex)
    {
        repeatIndex = index;
        repeatBeats = repeatIndexToBeats(index);
    }
    // A repeat is divided by the speed factor to find the clock's division: 4 beats at a factor of
    // 2 fill 2 beats of the clock.
    const int division =
        clocks::BeatClock::divisionIndexFromBeats(repeatBeats > 0.0 ? repeatBeats / speedFactor : (double) mediaBeats);
    if (division != mediaDivision)
    {
        mediaDivision = division;
        // The old anchor was a fraction of another division and means nothing in the new one, so
        // the pad is held to the division's boundary.
        phaseAnchor = 0.0;
    }
    if (!loopChanged)
        return;
    loopChanged = false;
    loopStartMs = startPosition;
    // Never lets the loop fall below 16 ms, whatever the tempo or the offsets give.
    const double loopLength = std::max(loopLengthMs, 16.0);
    if (media->setLoopRegion({ loopStartMs, loopLength }))
    {
        const double position = player->transport.getCurrentPosition();
        const double end = loopStartMs + loopLength;
        // A shortened loop can leave the position behind its end. In a loop from 0 to 1000 ms,
        // position 1300 moves to 300, or to 700 in reverse.
        if (position >= end)
        {
            const double into = padFloorMod(position - end, loopLength);
            player->transport.setPosition(reverse ? loopStartMs + loopLength - into : loopStartMs + into);
        }
    }
}

// Shapes the block with gain ramps between the envelope's points. envelopeGain holds the gain at
// the end of the last ramp, so each ramp begins where the previous one ended, across blocks as
// well.
void PadAudioProcessor::applyEnvelope(juce::AudioBuffer<float>& block, juce::int64 p0, juce::int64 total)
{
    ADSREnvelope envelope(ADSR(param(startOffsetParameter), param(endOffsetParameter), param(attackParameter),
                               param(decayParameter), param(sustainParameter), param(releaseParameter)));
    // An invalid set of values is replaced by the envelope's reset values, which are also written
    // back to the parameters, so that this block and the host agree.
    if (!envelope.getADSR().isValid())
    {
        envelope.reset();
        const auto& d = envelope.getADSR();
        setParam(startOffsetParameter, d.start);
        setParam(endOffsetParameter, d.end);
        setParam(attackParameter, d.attack);
        setParam(decayParameter, d.decay);
        setParam(sustainParameter, d.sustain);
        setParam(releaseParameter, d.release);
    }
    const int n = block.getNumSamples();
    juce::int64 p = p0;
    if (reverse)
    {
        // In reverse the envelope is followed from the other end of the loop: with m at 96000
        // samples, transport position 24000 is looked up at 72000.
        const auto m = std::min((juce::int64)(loopLengthMs * sampleRate / 1000.0), total);
        if (m >= p0 && p0 >= 0)
            p = m - p0;
    }
    if (p > total || block.hasBeenCleared())
    {
        // Nothing audible is left to shape; the gain is put to 0 so that whatever follows rises
        // from silence.
        envelopeGain = 0.0f;
        return;
    }

    const ADSR a = envelope.toAbsolute((float) total);
    const double s = a.start, attackEnd = a.attack, decayEnd = a.decay, releaseStart = a.release, e = a.end;
    // Gives the envelope's gain at sample x and sets the stage it falls in. The tests go from the
    // earliest point to the latest, so each section needs only its upper bound.
    const auto targetAt = [&](double x, int& stage) -> float {
        if (attackEnd > s && x <= attackEnd)
        {
            stage = 1;
            // With the start at 0 and the attack ending at 4800, x = 1200 gives 0.25.
            return (float) juce::jlimit(0.0, 1.0, (x - s) / (attackEnd - s));
        }
        if (x <= decayEnd)
        {
            stage = 2;
            // Falls in a straight line from 1 to the sustain level: with a sustain of 0.5, halfway
            // through the decay gives 0.75. A decay of no length goes straight to the sustain
            // level.
            return decayEnd > attackEnd ? (float) (1.0 + (a.sustain - 1.0) * (x - attackEnd) / (decayEnd - attackEnd))
                                        : a.sustain;
        }
        if (x <= releaseStart)
        {
            stage = 3;
            return a.sustain;
        }
        if (x <= e)
        {
            stage = 4;
            // The lower bound on the divisor avoids dividing by 0 when the release starts at the
            // end; gains under 0.01 are cut to 0 so that the tail ends in silence.
            const float g = (float) (a.sustain * (1.0 - (x - releaseStart) / std::max(1e-9, e - releaseStart)));
            return g < 0.01f ? 0.0f : g;
        }
        stage = 0;
        return 0.0f;
    };

    // The block is cut at the envelope's points; a cut within 10 samples of the block's end moves there.
    double cuts[4] = { attackEnd, decayEnd, releaseStart, e };
    int done = 0;
    for (double cut : cuts)
    {
        const juce::int64 at = (juce::int64) std::ceil(cut) - p;
        // Points at or before the last cut are skipped, which covers sections already passed and
        // points that coincide.
        if (at <= done || at >= n - 10)
            continue;
        float target = targetAt((double) (p + at), envelopeStage);
        padRamp(block, done, (int) at - done, envelopeGain, target);
        envelopeGain = target;
        done = (int) at;
    }
    // The rest of the block runs to the gain at its end, so a block without a cut is one single
    // ramp.
    const float target = targetAt((double) (p + n), envelopeStage);
    padRamp(block, done, n - done, envelopeGain, target);
    envelopeGain = target;
}
} // namespace tarvelion_engine
