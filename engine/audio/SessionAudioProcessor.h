#pragma once

#include "dsp/units/ChannelsBuffer.h"
#include "engine/audio/FFTProvider.h"
#include "engine/audio/GroupAudioProcessor.h"
#include "engine/audio/HostParameterMirror.h"
#include "engine/audio/LiveBpmDetector.h"
#include "engine/audio/MetronomeAudioProcessor.h"
#include "engine/audio/PadAudioProcessor.h"
#include "engine/audio/RecordSampleAudioProcessor.h"
#include "engine/audio/SessionBeatDevice.h"
#include "engine/autopilot/Autopilot.h"
#include "engine/fx/TarvelionMiniFxFactory.h"
#include "engine/link/LinkWrapper.h"
#include "foundation/realtime/AudioToMessageRelay.h"
#include "foundation/realtime/AudioWorkerPool.h"
#include "fx/factory/PresetRegistry.h"
#include "fx/leveller/W1LimiterFx.h"
#include "fx/units/LoopRollFx.h"
#include "qorv/control/MiniFx.h"
#include "qorv/processors/QorvAudioProcessor.h"
#include "qorv/processors/SessionAudioProcessorBase.h"
#include "qorv/processors/VuMeterAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

namespace tarvelion_engine
{
class DrummingGrid;
class Session;
class VstMidi;

/** The root of the session's audio graph, which the fixed-block driver runs for every sub-block.
    Under its own lock it runs the transport (the beat device's clock on its own, following Link or
    a plug-in host), serves the requests the message thread wrote, feeds the sample recorder, mixes
    the drum columns and the pad columns, and runs the master section: master effect and roll,
    volume, gain and mute, the recording feed through its limiter, the level meter, the metronome,
    the output limiter and the preview pad, which is heard at the master volume but neither limited,
    metered nor recorded; then the autopilot. The device input goes to the input meter, the live
    tempo detector, the sample recorder and the past audio only: it never reaches the output.

    Pad columns P: 8 in the video edition, else 10, each of R rows (8 or 10); drum columns D = P with
    the Drumming feature, else 0; C = P + D columns in all, drum columns after the pad columns.

    The columns (pad and drum) and the preview pad render in parallel on a fixed pool of worker
    threads beside the audio thread (setRenderThreadCount), each into its own buffer; the audio
    thread sets them up before and sums them in column order after, so the mix is the same, bit
    for bit, as one thread's. A column whose block may act beyond it (a quantised launch, a
    sequencer's drum triggers: exclusive stops, link groups, the pads' play requests), or that mixes
    a drum pad another column mixes too, renders alone
    on the audio thread in its turn, after the columns before it and before those after it. A unit
    at rest (a column whose pads and strip rest, the preview pad at rest) costs next to nothing and
    renders on the audio thread: a block with nothing playing hands the workers nothing and wakes
    none of them.

    Threads: processBlock on the audio thread (the column blocks on it and the workers); prepare and release outside any
   block; requests on the message thread under the audio lock (or on the audio thread inside a block, the lock being
    re-entrant); master controls write plain parameter values the next block reads. Nothing in the
    block allocates: every table and buffer is sized at construction or in prepareToPlay. */
class SessionAudioProcessor : public qorv::SessionAudioProcessorBase,
                              public qorv::QorvAudioProcessor,
                              public ableton_link_wrapper::LinkWrapper::Listener,
                              public FFTProvider
{
public:
    enum ParameterId : int
    {
        activePadsPerColumnParameter = 0,
        activeColumnsParameter,
        volumeParameter,
        muteParameter,
        gainParameter,
        soloActiveParameter,
        soloColumnParameter,
        bypassClockParameter,
        targetBpmParameter,
        rollParameter,
        rollValueParameter,
        needFftParameter,
        needPastAudioParameter,
        numParameters
    };

    static constexpr double bpmScale = 999.99;
    /** Roll lengths in beats by index (0..9); a roll parameter stores index / 10, index 10 is none. */
    static constexpr int numRollLengths = 10;

    /** The graph of the session (its listener for Link's peer count); the Link wrapper is made only
        with withLink, so tests that do not need one start no network service. */
    explicit SessionAudioProcessor(Session& session, bool withLink = true);
    ~SessionAudioProcessor() override;

    void prepareToPlay(double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    // Link listener (Link's threads).
    void numPeersChanged(unsigned int count) override;
    void tempoChanged(double bpm) override;

    // Shape of the graph.
    int getNumPadColumns() const noexcept { return padColumns; }
    int getNumRows() const noexcept { return rows; }
    int getNumColumns() const noexcept { return (int) columns.size(); }

    // Lock and access.
    /** The lock that excludes the audio thread: the device manager's audio-callback lock while the
        program's audio device has a device open, else the processor lock. Re-entrant. */
    const juce::CriticalSection& getAudioLock() const;
    SessionBeatDevice* getBeatDevice(int index = 0) const;
    GroupAudioProcessor* getColumnProcessor(int index) const;
    PadAudioProcessor& getPreviewPadProcessor() { return previewPad; }
    MetronomeAudioProcessor& getMetronome() { return *metronome; }
    Autopilot& getAutopilot() { return *autopilot; }
    RecordSampleAudioProcessor& getSampleRecorder() { return *sampleRecorder; }
    LiveBpmDetector& getLiveBpmDetector() { return liveBpm; }
    /** Message thread: the live tempo detector (its capture buffers and analysis thread) is prepared
        with the graph only while the session's tempo follows the audio input. */
    void setLiveTempoNeeded(bool on);
    /** 0 the master's, c column c - 1's; null without the audio effects feature. */
    qorv::MiniFx* getAudioFx(int index) const;
    fx::LoopRollFx* getMasterRoll() const { return masterRoll.get(); }
    void setDrummingGrid(DrummingGrid* grid) { drummingGrid.store(grid); }
    DrummingGrid* getDrummingGrid() const { return drummingGrid.load(); }
    /** Message thread: how many threads render the columns from the next prepare on, the audio
        thread included (1: it alone, no worker threads; 0: the machine's default, its cores less
        one; at most 8). */
    void setRenderThreadCount(int count);
    /** The threads rendering the columns since the last prepare (1 before any). */
    int getRenderThreadCount() const { return 1 + (workers != nullptr ? workers->getNumWorkers() : 0); }
    double getPreparedSampleRate() const { return prepared ? preparedRate : 0.0; }
    int getPreparedBlockSize() const { return prepared ? preparedBlockSize : 0; }
    /** True when the last block left every column out: each rested, settled (see
        GroupAudioProcessor::isSettledAtRest), in a block before, and nothing they depend on changed
        since. */
    bool restedDeeplyLastBlock() const noexcept { return restedDeeply; }
    /** Something is playing or about to play (refreshed every block). */
    bool isSessionActive() const { return sessionActive.load(); }
    double getBeatDurationMs() const { return beatDuration; }

    // Parameters by local id.
    void setParameterValue(int localId, float value, bool notify);
    float getParameterValue(int localId);
    static int getLocalParameterId(int index) { return index >= 0 && index < numParameters ? index : -1; }

    // Requests (message thread, under the audio lock; also from inside a block).
    /** A negative column counts as the first drum column; columns from P on address drum pad
        row + R x (column - P). Outside the table (C x R, sized at construction) it is ignored. */
    void setPadPlayRequest(int column, int row, bool play, bool pending);
    void markPadRequestsDirty();
    void setPreviewPlayRequest(bool play, bool immediate);
    /** Queues a move of the pad at the source place to the destination place, done at the next
        block; false when the queue is full. */
    bool queuePadExchange(int sourceColumn, int sourceRow, int destinationColumn, int destinationRow);
    /** Message thread: carries out the queued moves now, the audio thread held out meanwhile (a pad
        move exchanges the processors before the pads exchange the rest of their content). */
    void applyPadExchangesNow();
    /** New mini effects from a new factory; target receives message when they are in use. */
    void reloadMiniFx(juce::MessageListener* target, juce::Message* message);
    void deleteSpareMiniFx();

    // Sample recording into a pad (message thread).
    void armSampleRecording(PadAudioProcessor& pad, juce::OutputStream* stream, int lengthInBeats, bool overdub);
    void setSampleRecording(bool on);
    void cancelSampleRecording();

    // Master controls (message thread).
    /** True when the solo state changed. */
    bool setSolo(int column, bool on);
    bool isSoloed(int column);
    void setMuted(bool mute);
    bool isMuted();
    void setMasterVolume(float value);
    float getMasterVolume();
    void setMasterGainDb(float db);
    float getMasterGainDb();
    /** Index 0 the master roll, c column c - 1's; beats of 0 or less switch it off. */
    void setRoll(int index, double beats);
    void setTempo(double bpm);
    void setAbletonLinkEnabled(bool on);
    bool isAbletonLinkEnabled() const;
    ableton_link_wrapper::LinkWrapper* getLink() const { return link.get(); }

    // The plug-in host (the plug-in build).
    /** Message thread: the MIDI bridge that takes every block's MIDI (not owned; null for none). */
    void setPluginMidiBridge(VstMidi* bridge);
    /** The transport follows the host's play head (the plug-in build only; on from the start there). */
    void setHostSyncEnabled(bool on);
    bool isHostSyncEnabled() const { return pluginBuild && hostSync.load(); }
    /** Host's audio thread, before a block: a record that differs from the stored one in any field is
        the block's new record. A block reads the processor's play head (when it has one) into it too. */
    void setHostPositionInfo(const juce::AudioPlayHead::CurrentPositionInfo& info);
    /** Message thread: the host's parameter of the master volume and each pad column's five (entry c
        for column c); null or missing entries are left alone. */
    void setHostParameters(juce::AudioProcessorParameter* volume,
                           const std::vector<GroupAudioProcessor::HostParameters>& columnParameters);

    // Meters and analysis (message thread).
    float getMasterVuMeterLevel(int channel) const;
    float getInputVuMeterLevel(int channel) const;
    /** Index -1 the session's own provider, c column c's; 0 outside. */
    int getSpectrum(int index, float* out, int count, float smoothing);
    int getPastAudio(int index, float* out, int count, int channel);
    void setNeedFFT(int index, bool on);
    void setNeedPastAudio(int index, bool on);

    /** Block rounding of the column parameters: value x count to the nearest integer (0.7f x 10 is
        6.99999988 and means column 7). */
    static int scaledIndex(float value, int count) { return (int) std::lround((double) value * count); }

    // Shared conversions of the columns, the pads and the controls.
    /** min(10^(dB / 20) x 0.5, 1): 0.5 is 0 dB, 1 about +6.02 dB. Callers clamp dB to -12..12. */
    static float gainDbToNormal(float db);
    /** 20 x log10(2 x value). */
    static float normalToGainDb(float value);
    /** The roll index of beats (first entry within 0.001) / 10; 0 for beats <= 0, 1 (no roll) when
        no entry matches. */
    static float rollLengthToNormal(double beats);
    /** The roll length of an index, 0 outside 0..9. */
    static double rollLengthFromIndex(int index);
    /** value x 10, rounded to the nearest index. */
    static int rollIndexFromNormal(float value);
    /** A roll's new length (0 or less: off): stopped when off, else given the length (through
        scratch, the caller's tweak) and switched on. */
    static void driveRoll(fx::LoopRollFx& roll, fx::MultiTweak<1>& scratch, double lengthMs);
    /** A linear level on the meter scale of the skin and the remote app: 0 below -70 dB, 0.85 at
        0 dB, piecewise linear in decibels in between. */
    static float levelToDisplay(float level);

private:
    struct PadRequest
    {
        bool play = false;
        bool pending = false;
    };
    struct PadExchange
    {
        int sourceColumn, sourceRow, destinationColumn, destinationRow;
    };
    struct PreviewRequest
    {
        bool play = false, synced = false, resetOnStop = false, dirty = false;
    };

    PadAudioProcessor* findRequestedPad(int column, int row) const;
    void servePadRequests(bool bypassed);
    void applyMiniFxSwap();
    void applyPadExchanges();
    void exchangeColumnPads(const PadExchange& exchange);
    void runClockControl(bool bypassed, bool metronomeOn, bool active);
    /** Host parameters in and out, the master's and every column's. */
    void exchangeHostParameters();
    void notifyHostOfPushes();
    /** The host's transport for the block: false when the block ends here (host stopped, or no new
        record), the block cleared. */
    bool followHostTransport(juce::AudioBuffer<float>& buffer);
    /** A block that may leave every column out: the columns of the last block rested and settled,
        with nothing counted in realtime::RestWake, no pad list changed and the session's column
        settings as they were since. */
    struct DeepRest
    {
        struct Key
        {
            int activeColumns, previousActiveColumns, soloColumn, padRows, drumEnd, channels, samples;
            double bpm; // the clock's, which the columns' effect slots follow
            bool operator==(const Key&) const = default;
        };
        bool holds(const Key& now, uint32_t wakesNow) const noexcept;
        /** Column is one of those the deep rest leaves out. */
        bool leavesOut(int column, int padColumns) const noexcept;

        bool armed = false;
        Key key {};
        uint32_t wakes = 0, padLists = 0;
        int padEnd = 0;       // the pad columns rendered then
        bool waiting = false; // one of those has a pad playing or waiting (hasPadPlayingOrWaiting)
    };
    /** Sets up, renders and sums the columns (the drum mix to the recorder in record mode 1), then
        arms the deep rest when every column rendered settled at rest. */
    void renderColumns(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const DeepRest::Key& key,
                       uint32_t wakes, int recordMode, bool jump);
    /** The columns' part of a block that leaves them out: the preview pad alone. */
    void restDeeply(uint32_t wakes, int n);
    /** Columns first..last - 1 take the block's solo, tempo, row count and phase jump. */
    void setUpColumns(int first, int last, int activePadCount, bool jump);
    /** Renders units (column indices, previewUnit for the preview pad) each into its own buffer, in
        waves: a run of units that keep within their columns goes to the worker pool together; a unit
        that may act beyond its column renders alone on this thread, in its turn. */
    void renderUnits(const int* units, int count, int n);
    void renderUnit(int unit, int n);
    /** renderUnit in a wave, which keeps the unit's render time for the next waves' order. */
    void renderTimedUnit(int unit, int n);
    /** Makes the worker pool the setting asks for (when it differs from the one there is) and sizes
        the column buffers and the workers' scratch buffers. */
    void prepareRenderThreads(int blockSize);
    /** Adds the column buffers of columns first..last - 1 into buffer, in column order. */
    void sumColumns(juce::AudioBuffer<float>& buffer, int first, int last);
    void applyMasterVolume(juce::AudioBuffer<float>& buffer, bool rampToTarget);
    void renderPreview(juce::AudioBuffer<float>& buffer);
    void updateMasterRoll();
    void makeMiniFxInto(std::vector<core::Ref<qorv::MiniFx>>& list, qorv::MiniFxFactory* factory);
    void swapMiniFxLists();
    void postSwapMessage();

    Session& session;
    const int padColumns, rows, drumColumns;
    const bool audioFx, videoEdition, pluginBuild;

    juce::CriticalSection processorLock;
    std::unique_ptr<ableton_link_wrapper::LinkWrapper> link;
    std::vector<std::unique_ptr<SessionBeatDevice>> beatDevices;
    // The factory in use and, after a reload, the one the retired effects were made by: it goes
    // with them, never while they may still ask it.
    std::unique_ptr<fx::PresetRegistry> presets, sparePresets;
    std::unique_ptr<TarvelionMiniFxFactory> factory, spareFactory;
    std::vector<core::Ref<qorv::MiniFx>> miniFx, spareMiniFx; // master first, then one per column
    core::Ref<fx::LoopRollFx> masterRoll;
    std::vector<core::Ref<fx::LoopRollFx>> columnRolls;
    std::vector<std::unique_ptr<GroupAudioProcessor>> columns;
    PadAudioProcessor previewPad { "PreviewPadAudioProcessor", true };
    std::unique_ptr<RecordSampleAudioProcessor> sampleRecorder;
    qorv::VuMeterAudioProcessor masterMeter { 2, 0.4f, 0.8f, 2.0f };
    qorv::VuMeterAudioProcessor inputMeter { 2, 0.4f, 0.8f, 2.0f };
    core::Ref<fx::W1LimiterFx> recordingLimiter;
    std::unique_ptr<Autopilot> autopilot;
    std::unique_ptr<MetronomeAudioProcessor> metronome;
    core::Ref<fx::W1LimiterFx> outputLimiter;
    LiveBpmDetector liveBpm;
    bool liveTempoNeeded = false, liveTempoPrepared = false; // message thread's
    std::atomic<DrummingGrid*> drummingGrid { nullptr };
    VstMidi* midiBridge = nullptr; // set under the audio lock

    // The host's transport and parameters (the plug-in build).
    std::atomic<bool> hostSync;
    juce::AudioPlayHead::CurrentPositionInfo hostPosition; // host's audio thread
    bool hostRecordNew = false, hostTransportHandled = false, firstHostStart = true;
    double lastHostTime = -1.0;
    HostParameterMirror hostVolume { 1.0f };
    realtime::AudioToMessageRelay::Client hostRelay { [this] { notifyHostOfPushes(); } };
    // Parameters set with notification inside a block (one bit per local id): telling the listeners
    // takes their lock, so the message thread tells them after the block.
    static_assert(numParameters <= 32);
    std::atomic<juce::uint32> deferredNotices { 0 };
    realtime::AudioToMessageRelay::Client noticeRelay { [this] { notifyDeferredParameters(); } };
    void notifyDeferredParameters();

    bool prepared = false;
    double preparedRate = 0.0;
    int preparedBlockSize = 0;
    std::atomic<bool> linkEnabled { false };
    std::atomic<bool> sessionActive { false };
    double currentTempo = 120.0;
    double beatDuration = 500.0;
    int activeColumns = 0, previousActiveColumns = 0, widerActiveColumns = 0, soloColumn = -1;
    DeepRest deepRest;
    bool restedDeeply = false;
    bool masterMeterMoving = true; // false once silence leaves the master meter as it is
    float lastMasterGain = 1.0f;
    double lastMasterRollMs = 0.0;
    fx::MultiTweak<1> masterRollTweak;

    // Requests: the table is C x R from construction; the exchange queue and preview are fixed too.
    std::vector<std::vector<PadRequest>> padRequests;
    bool padRequestsDirty = false;
    PreviewRequest preview;
    std::vector<PadExchange> exchanges;
    bool exchangesQueued = false;
    static constexpr size_t exchangeCapacity = 256;
    std::atomic<bool> miniFxSwapPending { false };
    juce::MessageListener* swapTarget = nullptr;
    juce::Message::Ptr swapMessage;
    // The audio thread only flags a done swap; the message is posted from the message thread.
    realtime::AudioToMessageRelay::Client swapRelay { [this] { postSwapMessage(); } };

    juce::AudioBuffer<float> previewBuffer;
    juce::MidiBuffer stageMidi;

    // Column-parallel rendering: the pool is made in prepare; every column renders into its own
    // buffer, and the mix adds them in column order, so the sum does not depend on the threads.
    static constexpr int previewUnit = -1;
    std::atomic<int> renderThreadSetting { 0 };
    std::unique_ptr<realtime::AudioWorkerPool> workers;
    bool workerRefusalLogged = false;
    std::vector<juce::AudioBuffer<float>> columnBuffers;
    std::vector<std::unique_ptr<audio::ChannelsBuffer<float>>> workerScratch; // participant p at p - 1
    std::vector<int> unitOrder; // the units of one block's stage (room for every column and the preview)
    std::vector<int> waveUnits; // the units of one wave the pool renders (as much room)
    // Each unit's render time in its last two waves (steady-clock ticks), the last one's first.
    // A playing column's stretchers compute a hop about every second block, which costs several
    // times the rest of its block: a wave hands its units out dearest first by the block before
    // last, so that no thread is left with a hop to start when the others have run out of work.
    struct UnitCost
    {
        int64_t last = 0, before = 0;
    };
    std::vector<UnitCost> unitCosts; // column j at j, the preview last
    UnitCost& unitCostOf(int unit) { return unitCosts[unit == previewUnit ? unitCosts.size() - 1 : (size_t) unit]; }
    bool handedWave = false; // the last renderUnits handed the pool a wave: the next wakes it ahead
    bool previewRendered = false;
    uint32_t unitStamp = 0;       // counts the countings of the drum columns' pads, for the pads' column counts
    uint32_t countedPadLists = 0; // GroupAudioProcessor::getPadListChanges() at the last counting
    int countedDrumEnd = -1;      // the drum columns' end at the last counting
    bool padColumnCountsValid = false;
    int unitChannels = 2; // the block's channels (at most 2), which the column buffers take

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SessionAudioProcessor)
};
} // namespace tarvelion_engine
