#pragma once

#include "engine/audio/FFTProvider.h"
#include "engine/audio/HostParameterMirror.h"
#include "engine/audio/PadAudioProcessor.h"
#include "foundation/realtime/RestWake.h"
#include "fx/macro/MultiMacroFx.h"
#include "fx/units/BiFilterFx.h"
#include "fx/units/LoopRollFx.h"
#include "qorv/control/MiniFx.h"
#include "qorv/processors/EQAudioProcessor.h"
#include "qorv/processors/QorvAudioProcessor.h"
#include "qorv/processors/VuMeterAudioProcessor.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace tarvelion_engine
{
/** How a column stands towards a solo of another column. */
enum class ColumnSoloState : int
{
    Open = 0,
    SoloMuted = 1,
    Unmuting = 2, // one block: the gain restarts from 0, then Open
    Muting = 3,   // one block, then SoloMuted
};

/** One column of the grid: mixes its pads and runs the column's strip over the mix (gain and
    volume, three-band EQ, bi-filter, effect slot and loop roll, level meter, mute with solo), then
    adds the result into the block it is given. As a spectrum provider it keeps the column's past
    audio and spectrum for the visual generators when asked to. A pad column makes its pads at construction; a drum
    column (index at or above the pad columns) starts empty, with room reserved for every drum pad,
    and the drumming grid adds and removes drum pads on the audio thread between blocks.

    Threads: processBlock, setRowCount, muteBySolo, unmuteBySolo, requestPhaseJumpOnPads, addPad,
    removePad, restsNextBlock and hasPadPlayingOrWaiting on the audio thread (the session's block); setters of
   parameters and switches on the message thread (plain values the next block reads). Nothing in the block allocates. */
class GroupAudioProcessor : public qorv::QorvAudioProcessor, public FFTProvider
{
public:
    enum ParameterId : int
    {
        gainParameter = 0,
        volumeParameter,
        muteParameter,
        eqHiParameter,
        eqMidParameter,
        eqLowParameter,
        biFilterParameter,
        rollParameter,
        rollValueParameter,
        needFftParameter,
        needPastAudioParameter,
        numParameters
    };

    /** padCount pads named name + "Pad" + k (k from 1), time-stretching unless a drum column. The
        effect slot and the roll are the caller's (either may be null). */
    GroupAudioProcessor(const juce::String& name, int columnIndex, int padCount, qorv::MiniFx* miniFx,
                        fx::LoopRollFx* roll);
    ~GroupAudioProcessor() override;

    void prepareToPlay(double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    int getColumnIndex() const noexcept { return columnIndex; }

    /** The look-ahead phase (platform::stretch::TimeStretchKit::setLookAheadPhase) of the stretchers
        of pad column columnIndex of padColumns: the pack's evenly spaced phases k / padColumns, taken
        in steps of a stride prime to the width, so that the first few columns lie far apart and the
        whole pack leaves no two phases closer than 1 / padColumns. A stretcher computes a hop in
        about every other block (its hops a little shorter than two blocks); columns launched
        together at one tempo then never leave more than half of them and one more computing in one
        block. */
    static float stretchPhaseOf(int columnIndex, int padColumns);

    bool isDrummingColumn() const noexcept { return drumming; }

    // Pads.
    PadAudioProcessor* getPad(int index) const;
    int getPadCount() const noexcept { return (int) pads.size(); }
    void setPad(int index, PadAudioProcessor* pad);
    /** Ignored when present or when the reserved room is full; prepares the pad when the column is
        prepared and the pad is not (the drumming grid prepares its pads beforehand, so a pad added on
        the audio thread never is). */
    void addPad(PadAudioProcessor* pad);
    void removePad(PadAudioProcessor* pad);
    /** Mixes only the first n pads. */
    void setRowCount(int n);
    int getActivePadCount() const noexcept { return activePads; }
    bool isAnyPadPlaying() const;

    // Column-parallel rendering (audio thread, the session's block, before the column's own).
    /** True when the next block of a pad the column mixes may act beyond the column (a quantised
        launch, a sequencer's drum triggers): such a column renders alone, in its turn. */
    bool mayActBeyondColumn() const;
    /** The next block of every pad the column mixes keeps within the column, whatever arrives
        meanwhile (PadAudioProcessor::confineNextBlock). */
    void confineNextBlock();
    /** Counts the column on each pad it mixes for the session's block stamp. */
    void countPadColumns(uint32_t stamp);
    /** Changes of any column's pads or of the pads it mixes (setPad, addPad, removePad, a row count
        that changes them): the pads' column counts hold until it moves. */
    static uint32_t getPadListChanges() noexcept { return padListChanges.load(std::memory_order_relaxed); }
    /** True when a pad the column mixes is mixed by another column in this block too. */
    bool sharesPadInBlock(uint32_t stamp) const;
    /** True when the next block costs next to nothing, so that it is not worth another thread:
        every pad the column hears is at rest, the strip rests (below), the effect slot is off and
        the roll idle. The next block (on whichever thread) then leaves the pads alone. */
    bool restsNextBlock();
    /** True when a pad the column mixes plays or waits for a quantised start (from what the column
        found when it last looked, while its pads rest). */
    bool hasPadPlayingOrWaiting();
    /** True when the column's last block rested and left it where the next resting block would:
        its strip, meter, mute, solo state, effect slot and roll all still, no past audio or spectrum
        wanted. With nothing counted in realtime::RestWake since (every setter the column's rest
        depends on counts there) and the session's column settings as they were, the next block
        would change nothing, and the session may leave the column out altogether. */
    bool isSettledAtRest() const noexcept { return settledAtRest; }
    /** For the debug checks of a block that leaves the settled column out: true when the column
        would rest next block and stay settled (restsNextBlock included). */
    bool wouldStaySettled();

    // Strip.
    void setVolume(float value);
    float getVolume() { return getParameterValue(volumeParameter); }
    void setGainDecibels(float db);
    float getGainDecibels();
    /** Band 0 low, 1 mid, 2 high. */
    void setEqGain(int band, float value);
    float getEqGain(int band) const;
    void setParameterValue(int localId, float value, bool notify);
    float getParameterValue(int localId);
    /** Stores the value; a change counts in realtime::RestWake (it may end the column's rest). */
    void setParameter(int index, float newValue) override;
    static int getLocalParameterId(int index) { return index >= 0 && index < numParameters ? index : -1; }

    // Mute and solo.
    void setMuted(bool on)
    {
        const realtime::RestWake::Change change;
        muteSwitch.store(on);
    }
    bool isMuted() const { return muteSwitch.load(); }
    /** The session marks the soloed column. */
    void setSoloed(bool on)
    {
        const realtime::RestWake::Change change;
        soloed.store(on);
    }
    bool isSoloed() const { return soloed.load(); }
    /** Open to Muting. */
    void muteBySolo();
    /** SoloMuted to Unmuting. */
    void unmuteBySolo();
    ColumnSoloState getSoloState() const { return soloState.load(); }

    // Clock and effects.
    void setTempo(double bpm) { tempo = bpm; }
    void requestPhaseJumpOnPads(bool on);
    void setMiniFx(qorv::MiniFx* fx)
    {
        const realtime::RestWake::Change change;
        miniFx.store(fx);
    }
    qorv::MiniFx* getMiniFx() const { return miniFx.load(); }
    double getLastRollLengthMs() const { return lastRollMs; }
    fx::MultiMacroFx<2>& getFilterMacro() { return *filterMacro; }

    /** The meter's mean level on the display scale (0 dB shows 0.85). */
    float getVuMeterLevel() const;

    // Host parameters (the plug-in build).
    /** The host's parameters of "Volume", "EqHi", "EqMid", "EqLow" and "BiFilter", in that order
        (null entries are left alone). */
    using HostParameters = std::array<juce::AudioProcessorParameter*, 5>;
    /** Message thread, under the audio lock. */
    void setHostParameters(const HostParameters& hostParameters);
    /** Audio thread, every block from the session: a host value changed since last seen goes into
        the column's parameter (a host change), then a column value that differs goes to the host.
        True when a value went to the host (the host is then told through notifyHostOfPushes). */
    bool syncHostParameters();
    /** Message thread: tells the host of the values the block wrote to its parameters. */
    void notifyHostOfPushes();
    /** True once after the host changed one of the column's parameters. */
    bool takeHostChange() { return hostChange.exchange(false); }

private:
    /** The strip's gain, EQ and bi-filter rest (are left out) while the pads are silent and the
        strip's output has been below restLevel for settleBlocks blocks on the same EQ and filter
        settings: their states hold only what is below that level, and their fades and glides are
        over. A setting that changes takes them through settleBlocks more blocks of silence. */
    std::array<float, 4> currentStripSettings();
    /** The slot, the roll, the meter, the mute and the output: the end of every block. */
    void finishBlock(juce::AudioBuffer<float>& buffer, int channels, int numSamples);
    void applyGainAndSolo(juce::AudioBuffer<float>& mix, int numSamples);
    void applyBiFilter(juce::AudioBuffer<float>& mix);
    void updateRollLength();
    bool isPadHeard(PadAudioProcessor& pad) const;
    void setForcedMute(float value);
    void applyHostValue(int localId, float value);

    const int columnIndex;
    const bool drumming;
    std::vector<std::unique_ptr<PadAudioProcessor>> ownedPads;
    std::vector<PadAudioProcessor*> pads; // in row order; capacity reserved at construction
    int rowCount = 0, activePads = 0;

    // What a block at rest reads, together, ahead of the strip's processors: the session sets the
    // column up and asks whether it rests every block.
    std::atomic<qorv::MiniFx*> miniFx;
    fx::LoopRollFx* roll;
    std::atomic<ColumnSoloState> soloState { ColumnSoloState::Open };
    std::atomic<bool> muteSwitch { false }, soloed { false };
    bool appliedMute = false;
    float lastGain = 1.0f;
    float cachedMute = 0.0f;
    double lastRollMs = 0.0;
    double tempo = 120.0;
    static constexpr float restLevel = 1.0e-6f;
    static constexpr int settleBlocks = 8;
    int quietBlocks = 0;                            // blocks in a row the strip's output was below restLevel
    std::array<float, 4> stripSettings { -1.0f };   // EQ low, mid, high and bi-filter of the last block
    bool restingHint = false, restingHeard = false; // restsNextBlock's finding, for the next block
    bool restedLastBlock = false, restingWaiting = false;
    uint32_t restWakes = 0;     // realtime::RestWake's count when the pads were last looked at
    bool phaseJump = false;     // the block's, for the pads it renders
    bool meterMoving = true;    // false once silence leaves the meter as it is
    bool settledAtRest = false; // isSettledAtRest
    bool soloMoved = true;      // the solo state moved since the last block ended

    qorv::VuMeterAudioProcessor meter { 2, 0.4f, 0.8f, 2.0f };
    qorv::EQAudioProcessor eq { 2 };
    core::Ref<fx::MultiMacroFx<2>> filterMacro;
    fx::BiFilterFx* biFilter = nullptr; // inside the macro
    juce::AudioBuffer<float> mixBuffer, scratchBuffer;
    juce::MidiBuffer padMidi;

    bool prepared = false;
    double sampleRate = 44100.0;
    int blockSize = 0;
    float lastBiFilter = -1.0f;
    // The tweaks the block hands the filter and the roll, made here so the block makes none.
    fx::MultiTweak<1> activeFilterTweak, rollLengthTweak;
    fx::MultiTweak<2> amountTweak;
    std::array<HostParameterMirror, 5> hostMirrors { HostParameterMirror(1.0f), HostParameterMirror(0.5f),
                                                     HostParameterMirror(0.5f), HostParameterMirror(0.5f),
                                                     HostParameterMirror(0.5f) };
    std::atomic<bool> hostChange { false };

    static void padListChanged() noexcept { padListChanges.fetch_add(1, std::memory_order_relaxed); }
    static constinit inline std::atomic<uint32_t> padListChanges { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GroupAudioProcessor)
};
} // namespace tarvelion_engine
