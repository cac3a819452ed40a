#pragma once

#include "engine/audio/ADSREnvelope.h"
#include "foundation/realtime/AudioToMessageRelay.h"
#include "foundation/realtime/ObjectHandOff.h"
#include "foundation/realtime/RestWake.h"
#include "platform/stretch/TimeStretchKit.h"
#include "platform/stretch/TimeStretchKitStock.h"
#include "qorv/control/BeatClock.h"
#include "qorv/control/QuantizedAction.h"
#include "qorv/control/QuantizedActionDelay.h"
#include "qorv/processors/BalanceAudioProcessor.h"
#include "qorv/processors/GainStageAudioProcessor.h"
#include "qorv/processors/QorvAudioProcessor.h"
#include "qorv/processors/VolumeStageAudioProcessor.h"
#include "qorv/sources/AudioCursor.h"
#include "qorv/sources/MediaSource.h"
#include "qorv/sources/ReversibleAudioTransportSource.h"
#include "qorv/sources/WarpingAudioSource.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace tarvelion_engine
{
class BeatClock;
class Sequencer;

/** The play state of a pad. */
enum class PadPlayState : int
{
    Playing = 0,
    Starting = 1,   // first block: fade in, then Playing
    Stopping = 2,   // fading out; Stopped when the fade is complete
    JumpFadeIn = 3, // one block fading in after a jump of the loop region
    JumpFadeOut = 4,
    JumpSilent = 5,
    Stopped = 6,
};

/** One media source played through a warping source (with or without the time stretcher) and a
    transport. Built and deleted on the message thread; the audio thread only plays it. */
class PadPlayer
{
public:
    /** stretchPhase: the stretcher's look-ahead phase (platform::stretch::TimeStretchKit's). */
    explicit PadPlayer(bool withTimeStretching, float pitch = 1.0f, float stretchPhase = 0.0f);
    /** Detaches the media first, then deletes the transport and the warping source. */
    ~PadPlayer();

    void prepare(int blockSize, double sampleRate);
    bool isPrepared() const { return preparedRate > 0.0; }
    /** Prepares media this prepared player is to play for what its reads ask at once. */
    void prepareMedia(qorv::MediaSource& media);

    /** The stretching engine of the players made from now on (platform::stretch::TimeStretchKit's
        modes; any thread). The default is the finer engine (R3) with its short window: about a third
        of the standard window's cost in the whole session, in short hops instead of large bursts
        every few blocks, so a session of ten stretched pads holds on two cores (README,
        Performance). */
    static constexpr int defaultStretchMode = platform::stretch::TimeStretchKit::finerShortWindow;
    static void setStretchMode(int mode);
    static int getStretchMode();

    const bool timeStretching;
    qorv::WarpingAudioSource warping;
    qorv::ReversibleAudioTransportSource transport { &warping, 0.0 };
    double preparedRate = 0.0;
    int preparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PadPlayer)
};

/** Plays one pad's media into a stereo buffer: starts and stops on request or on a quantise boundary
    of the session clock, follows the session tempo, loops in phase with the clock, plays in reverse,
    repeats short slices, applies the pad envelope, and ends with gain, volume, mute and pan.

    Threads: processBlock (and start and stop called from it or from the quantised action) run on the
    audio thread; everything else on the message thread. A new player reaches the audio thread through
    an object hand-off and goes back to the message thread for deletion; a new media is installed while
    the audio thread is held out by the session's audio lock. Nothing in processBlock allocates. */
class PadAudioProcessor : public qorv::QorvAudioProcessor, public clocks::BeatClockListener
{
public:
    /** Local parameter ids (positions in the table, except that TempoFollow and SpeedFactor swap). */
    enum ParameterId : int
    {
        gainParameter = 0,
        volumeParameter,
        muteParameter,
        playbackStateParameter,
        startOffsetParameter,
        endOffsetParameter,
        attackParameter,
        decayParameter,
        sustainParameter,
        releaseParameter,
        progressParameter,
        beatProgressParameter,
        mediaBpmParameter,
        panParameter,
        reverseParameter,
        repeatFreqParameter,
        transposeKeyParameter,
        waitingQuantizeParameter,
        seekRequestParameter,
        recordingParameter,
        loopEndParameter,
        timeStretchParameter,
        speedFactorParameter = 22,
        tempoFollowParameter = 23,
        editLoopModeParameter = 24,
        numParameters = 25,
    };

    enum PlayMode : int
    {
        loopMode = 0,
        oneShotMode = 1,
        gateMode = 2,
        oneShotRetriggerMode = 3,
    };

    /** Media longer than this (64 beats at 85 BPM) keep a negative tempo and are never beat-synced. */
    static constexpr double longMediaMs = 45176.47;
    static constexpr double tempoEpsilon = 2.22e-16;

    PadAudioProcessor(const juce::String& name, bool timeStretching);
    ~PadAudioProcessor() override;

    // Audio processor.
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    // Clock listener (message thread): the session tempo follows the clock.
    void beatClockTempoChanged(clocks::BeatClock* clock, bool flag) override;

    /** The clock the pad follows (the session's); the session sets it, tests may set their own. */
    void setBeatClock(BeatClock* clock);
    BeatClock* getBeatClock() const { return beatClock; }

    /** The sequencer this pad advances each block (not owned; null is ignored). Its sample rate is
        set now when the pad is prepared, else when it is. Message thread, audio thread held out. */
    void setSequencer(Sequencer* sequencer);
    Sequencer* getSequencer() const { return sequencer; }

    // Column-parallel rendering (audio thread, the session's block, before the pad's own).
    /** True when the next block may act beyond the pad's column: a quantised launch that may be
        armed or performed in it, or a sequencer that may trigger drum pads. A launch or stop that
        waits for a boundary past the block only counts down in it. */
    bool mayActBeyondColumn() const;
    /** The next block, found not to act beyond the column, stays so on whichever thread renders it:
        a quantised launch or a sequencer command that arrives meanwhile waits for the block after. */
    void confineNextBlock(bool on) { confinedBlock = on; }
    /** Counts the pad's columns in the session's block stamp (a drum pad the routing put into two
        drum columns renders twice a block, in column order: those columns render one after the
        other); returns the count so far. */
    int countColumnInBlock(uint32_t stamp)
    {
        if (columnStamp != stamp)
        {
            columnStamp = stamp;
            columnsInBlock = 0;
        }
        return ++columnsInBlock;
    }
    int getColumnsInBlock(uint32_t stamp) const { return columnStamp == stamp ? columnsInBlock : 0; }

    /** Audio thread, before the block: true when a block now would leave the pad as it is and
        silent. It is stopped, nothing is asked of it (no request, retrigger, seek, media, tempo or
        player waiting, no quantised action armed or due, its sequencer quiet with no new replay
        waiting), and its last blocks ran stopped and silent with no call of another thread changing
        it since (every such call counts, here and in realtime::RestWake) and on the clock state it
        has now. Reads no parameter. The block of a pad at rest may be left out (processBlock then
        only clears the buffer): it would only count the clock's tempo changes as seen, which
        matters to nothing before a quantised action is armed. */
    bool isAtRest() const;

    // Media (message thread).
    /** The look-ahead phase of the stretchers of the players made from now on (see
        platform::stretch::TimeStretchKit::setLookAheadPhase): the column sets it from its index,
        so that the columns' stretchers compute their hops in different blocks. */
    void setStretchPhase(float phase) { stretchPhase = phase; }
    /** A media about to be read will need a new time-stretching player (this pad stretches, is
        prepared and has no stretching player yet): its stretcher is made ahead, off the message
        thread, and the setSource that installs the media takes it. */
    void orderStretcherAhead();
    /** The same before the pad is prepared, for the rate and block size it will be prepared at
        (a start orders the last pack's stretchers while the window is built): the
        orderStretcherAhead of the media's load, within the stock's keeping time and at the same
        rate and block size, finds it ordered and orders none again. */
    void orderStretcherAheadFor(double sampleRate, int blockSize);
    /** Installs media (owned; null unloads) with its beat count and tempo. */
    void setSource(qorv::MediaSource* media, bool timeStretching, int beats, double bpm);
    /** True when nothing was loaded or the old media was deleted at once. */
    bool unloadMedia();
    void discardPendingMedia();
    qorv::MediaSource* getMediaSource() const { return media.get(); }

    // Play control.
    /** Off the message thread (and while no start waits for media): starts now; otherwise asks the
        next block to. Returns the previous pending request. */
    int start(bool syncedStart);
    void stop(bool rewind);
    void cancelStop();
    void requestRetrigger()
    {
        const Waking waking { *this };
        retriggerRequest.store(true);
    }
    bool isPlaying() const { return playState.load() != PadPlayState::Stopped; }
    PadPlayState getPlayState() const { return playState.load(); }
    void setStartWhenLoaded()
    {
        const Waking waking { *this };
        startWhenLoaded = true;
    }
    /** Any thread: the message thread switches the mode while blocks run. */
    void setPlayMode(int mode)
    {
        const Waking waking { *this };
        playMode.store(mode);
    }
    int getPlayMode() const { return playMode.load(); }
    void setLooping(bool on)
    {
        const Waking waking { *this };
        looping.store(on);
    }
    bool isLooping() const { return looping.load(); }

    // Tempo.
    void setTempo(double bpm);
    void setMediaTempo(int beats, double bpm);
    void setTempoFollowAllowed(bool on)
    {
        const Waking waking { *this };
        tempoFollowAllowed = on;
    }
    void setTempoFollow(bool on) { setParameterValue(tempoFollowParameter, on ? 1.0f : 0.0f, false); }
    void setTimeStretching(bool on);
    bool isTimeStretching() const { return timeStretching; }
    void setLengthFromSessionTempo(bool on)
    {
        const Waking waking { *this };
        lengthFromSessionTempo = on;
    }

    /** The session's audio thread, at the start of each of its blocks: the stopped pads' primes of
        their next launch share a few steps per session block, in proportion to the block's time. */
    static void countSessionBlock(int numSamples, double sampleRate) noexcept;
    /** Whether stopped pads prime their next launch (any thread; on by default). Off, every launch
        resets its stretcher in its first block: a reference for the primed launch's sound and
        cost. */
    static void setLaunchPriming(bool on);
    static bool isLaunchPriming();

    // Quantised launch.
    /** Makes the quantised action, with target performed at its boundary. */
    void createQuantizedAction(qorv::QuantizedActionTarget& target);
    qorv::QuantizedAction* getQuantizedAction() const { return quantizedAction.get(); }
    void setQuantization(int division, double offsetMs);
    void cancelQuantizedAction();
    void setQuantizeIndex(int index) { quantizeIndex = index; }
    void swapQuantizedAction(PadAudioProcessor& other);
    double getPendingDelayMs() const { return countdown.getPendingMs(); }
    void setWaitingQuantize(bool on) { setParameterValue(waitingQuantizeParameter, on ? 1.0f : 0.0f, false); }
    bool isWaitingQuantize() { return getParameterValue(waitingQuantizeParameter) >= 0.5f; }

    // Position.
    void requestSeek(float normal);
    void seek(float normal);
    void requestPhaseJump(bool on) { forceJump = on; }
    void resetPhaseAnchor()
    {
        const Waking waking { *this };
        phaseAnchor = 0.0;
    }

    void setRecording() { setParameterValue(recordingParameter, 1.0f, false); }
    void clearRecording() { setParameterValue(recordingParameter, 0.0f, false); }
    bool isRecording() { return getParameterValue(recordingParameter) != 0.0f; }
    /** The stretcher of the player the audio thread plays, for inspection between blocks (null
        without a stretching player). */
    const qorv::ElastiqueStretcher* getStretcher() const
    {
        auto* stretcher = player != nullptr ? player->warping.getStretcher() : nullptr;
        return stretcher != nullptr ? &stretcher->getStretcher() : nullptr;
    }
    /** Whether the last processBlock left the whole block silent (audio thread). */
    bool wasLastBlockSilent() const noexcept { return lastBlockSilent; }

    /** Stores the value; a change ends the pad's rest (isAtRest). */
    void setParameter(int index, float newValue) override;

    /** The value of a parameter by its local id. */
    float getParameterValue(int localId);
    void setParameterValue(int localId, float value, bool notify);
    /** The local id of a parameter index, -1 when unknown. */
    static int getLocalParameterId(int index);

    // Readings.
    double getPositionMs() const;
    double getPlayedMs() const;
    float getProgress() { return getParameterValue(progressParameter); }
    float getBeatProgress() { return getParameterValue(beatProgressParameter); }
    double getLengthMs() const { return mediaLengthMs; }
    double getSourceLength() const;
    int getLoadedBeats() const { return loadedBeats; }
    bool isPrepared() const { return prepared; }
    bool isSyncedStart() const { return syncedStart; }
    bool startsOnClock() const { return syncedStart || !timeStretching; }
    double getBlockDurationMs() const;
    float getTransposeRatio();
    void setTransposeRatio(float ratio);
    void setSpeedFactor(double factor) { setParameterValue(speedFactorParameter, speedFactorToNormal(factor), false); }

    // Conversions.
    static float transposeValueToRatio(float value) { return value < 0.5f ? value + 0.5f : 2.0f * value; }
    static float transposeRatioToValue(float ratio) { return ratio < 1.0f ? ratio - 0.5f : ratio / 2.0f; }
    static double normalToSpeedFactor(double normal);
    static double speedFactorToNormal(double factor);
    static float repeatFrequencyIndexToNormal(int index) { return (float) index / 10.0f; }
    /** value x 10, rounded to the nearest index (0.7f x 10 is just below 7). */
    static int normalToRepeatFrequencyIndex(float value);
    /** The repeat length in beats of an index, -1 for off. */
    static double repeatIndexToBeats(int index);
    static float beatsToRepeatFrequencyIndex(double beats);

private:
    enum Request : int
    {
        requestStart = 0,
        requestStop = 6,
        requestNone = 9,
    };

    bool isAudioThreadCall() const;
    void startNow(bool synced);
    void beginStopping();
    void completeStop();
    void resetPosition();
    void stopAtOnce();
    void installPendingMedia();
    void ensurePlayer(bool stretching);
    void applyPlayerSwap();

    /** A quantised launch armed or counting down, or a sequencer that may trigger drum pads. */
    bool hasArmedWork() const;
    void countDownQuantizedAction(int n, int& launchFrame);
    /** True when the pending countdown's boundary lies beyond what the next block can count down,
        at the tempo it was armed at, outside a host's sync. */
    bool countdownOutlastsBlock() const;
    /** True when the span stayed silent (its samples cleared and written no more). */
    bool renderSpan(juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    double endPositionMs(double startPosition);
    void computeSpeedTarget();
    void synchronise(double startPosition);
    void serveSeek();
    void applyRepeatAndLoop(double startPosition);
    void applyEnvelope(juce::AudioBuffer<float>& block, juce::int64 p0, juce::int64 total);
    void renderState(juce::AudioBuffer<float>& block, float& fadeState);
    void updateReadings(double startPosition);
    void updatePitch();

    void rebuildPlayerForPitch();

    void rearmLoopingForLaunch();
    qorv::WarpingAudioSource::LaunchContext launchContext() const;
    juce::int64 nextLaunchPosition(double startPosition);
    void primeNextLaunch(double startPosition);

    float param(int localId) const;
    void setParam(int localId, float value);
    static int parameterIndex(int localId);

    // Players: the audio thread plays `player`; a new one comes through the hand-off.
    realtime::ObjectHandOff<PadPlayer> players;
    PadPlayer* player = nullptr;       // the audio thread's (or the newest while prepared and stopped)
    PadPlayer* newestPlayer = nullptr; // message thread's: the last one built

    std::unique_ptr<qorv::MediaSource> media;
    std::unique_ptr<qorv::MediaSource> pendingMedia;
    int pendingMediaBeats = 0;
    double pendingMediaBpm = 0.0;
    juce::CriticalSection mediaLock;
    std::atomic<bool> mediaPending { false };

    BeatClock* beatClock = nullptr;
    Sequencer* sequencer = nullptr;
    qorv::PlayerAudioCursor cursor;
    std::unique_ptr<qorv::QuantizedAction> quantizedAction;
    qorv::QuantizedActionDelay countdown;
    uint32_t seenTempoChanges = 0;
    bool deferringActions = false;
    bool confinedBlock = false;
    bool lastBlockSilent = false;

    // Rest: what a stopped pad's block reads besides its requests. Blocks that ran stopped and silent
    // with the same inputs leave the pad where the first of them did.
    struct RestInputs
    {
        uint32_t wakes = 0;
        double sessionTempo = 0.0;
        const void* media = nullptr;
        const void* player = nullptr;
        bool clockRunning = false, looping = false;
        bool operator==(const RestInputs&) const = default;
    };
    RestInputs restInputs() const;
    /** Nothing is asked of the pad for its next block (its first condition of rest). */
    bool isUnasked() const;
    /** Around a change another thread (or another part of the audio thread) makes: the pad's rest
        ends. */
    void wake() noexcept { wakes.fetch_add(1, std::memory_order_acq_rel); }
    /** Wakes the pad when made and when the method it is made in returns (whichever way), inside a
        realtime::RestWake::Change: the pad's count moves after the Change is under way, and the
        Change ends after the pad's last move. */
    struct Waking
    {
        explicit Waking(PadAudioProcessor& p) noexcept : pad(p) { pad.wake(); }
        ~Waking() { pad.wake(); }
        Waking(const Waking&) = delete;
        Waking& operator=(const Waking&) = delete;
        const realtime::RestWake::Change change; // first made, last ended
        PadAudioProcessor& pad;
    };
    static constexpr int settleBlocks = 2;
    std::atomic<uint32_t> wakes { 0 };
    RestInputs lastRestInputs;
    int restfulBlocks = 0; // blocks in a row that ran stopped, silent, unasked, on lastRestInputs
    uint32_t columnStamp = 0;
    int columnsInBlock = 0;
    int deferredRequest = requestNone;
    bool deferredSynced = false, deferredRewind = false;

    qorv::GainStageAudioProcessor gainStage { 2, 2.0f, 0.0f };
    qorv::VolumeStageAudioProcessor volumeStage { 2 };
    qorv::BalanceAudioProcessor balance;
    juce::MidiBuffer stageMidi;

    bool timeStretching;
    // The stock's arguments of a stretcher ordered before the pad was prepared, and when.
    platform::stretch::TimeStretchKitStock::Arguments earlyOrder {};
    juce::uint32 earlyOrderAt = 0;
    bool prepared = false;
    bool rateKnown = false; // prepared at least once: the block size and rate below are the device's
    int maximumBlockSize = 128;
    int lastBlockSamples = 0; // of the last block rendered
    double sampleRate = 44100.0;

    // Media timing.
    double mediaTempo = 0.0, effectiveTempo = 0.0;
    int mediaBeats = 0, baseBeats = 0, loadedBeats = 0;
    double loadedTempo = 0.0;
    std::atomic<bool> mediaTempoPending { false };
    std::atomic<int> pendingBeats { 0 };
    std::atomic<double> pendingTempo { 0.0 };
    double mediaLengthMs = 0.0;
    double repeatBeats = -1.0;
    int repeatIndex = 0;
    double loopLengthMs = 0.0, loopStartMs = 0.0;
    double speedFactor = 1.0;
    float lastSpeedFactorValue = 0.5f;
    std::atomic<double> sessionTempo { -1.0 };
    double savedSessionTempo = -1.0;

    // Play control.
    std::atomic<PadPlayState> playState { PadPlayState::Stopped };
    std::atomic<int> pendingRequest { requestNone };
    std::atomic<bool> retriggerRequest { false };
    std::atomic<int> playMode { loopMode };
    std::atomic<bool> looping { true };
    bool reverse = false, syncedStart = false, tempoFollowAllowed = true;
    bool startWhenLoaded = false;
    std::atomic<bool> rewindOnStop { false };
    std::atomic<bool> seekPending { false };
    bool newMedia = false, loopChanged = false, recording = false, editLoop = false;
    bool lengthFromSessionTempo = false;
    bool launchReadPending = false; // a launch's first reading is still to come
    bool launchPrimeWanted = false; // the last block left the prime of the next launch incomplete
    uint32_t lastPrimeBlock = 0;    // the session block count at the last prime's turn

    // Position.
    std::atomic<double> positionMs { 0.0 };
    std::atomic<double> playedMs { 0.0 };
    bool inLoopRegion = false;

    // Fades and envelope.
    int fadeCounter = 0;
    float fadeGain = -1.0f;
    float envelopeGain = 0.0f;
    int envelopeStage = 0;

    // Speed and beat synchronisation.
    double speedTarget = 1.0, speedNudge = 0.0;
    bool beatSynced = false;
    int mediaDivision = clocks::BeatClock::noDivision, quantizeIndex = clocks::BeatClock::noDivision;
    double phaseAnchor = 1.0;
    bool resync = true, forceJump = false;
    double softWindowMs = 50.0;

    // Transposition while stretching: the audio thread asks, the message thread builds a player whose
    // stretcher is settled at the new pitch and hands it over.
    std::atomic<float> wantedPitch { 1.0f };
    float playerPitch = 1.0f; // the pitch of the player the audio thread plays
    float stretchPhase = 0.0f;
    realtime::AudioToMessageRelay::Client pitchRelay { [this] { rebuildPlayerForPitch(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PadAudioProcessor)
};
} // namespace tarvelion_engine
