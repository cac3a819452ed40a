#include "engine/audio/GroupAudioProcessor.h"

#include "engine/audio/BlockScope.h"
#include "engine/audio/ColumnFilterSheet.h"
#include "engine/audio/SessionAudioProcessor.h"
#include "engine/session/GridLayout.h"
#include "engine/session/Session.h"
#include "qorv/processors/GainRamp.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tarvelion_engine
{
namespace
{
struct GroupParameterRow
{
    const char* name;
    float defaultValue;
};

constexpr GroupParameterRow groupParameterRows[GroupAudioProcessor::numParameters] = {
    { "Gain", 0.5f },
    { "Volume", 1.0f },
    { "Mute", 0.0f },
    { "EqHi", 0.5f },
    { "EqMid", 0.5f },
    { "EqLow", 0.5f },
    { "BiFilter", 0.5f },
    { "Roll", 0.0f },
    { "Roll Value", 0.0f },
    { "Need FFT On Past", 0.0f },
    { "Need Past Audio", 0.0f },
};

// The bi-filter's "Active filter" tweak: 0.5 passes, 1 and 0 select one side each.
constexpr int groupActiveFilterTweak = 1;
constexpr int groupAmountTweak = 1;
constexpr float groupBiFilterDeadZone = 0.005f;

/** Multiplies channels of buffer by the line from start to end over n samples (a plain multiply
    when they are equal and not 1). */
void groupApplyGain(juce::AudioBuffer<float>& buffer, int channels, int n, float start, float end)
{
    for (int ch = 0; ch < channels; ++ch)
    {
        if (start != end)
            qorv::applyGainRamp(buffer.getWritePointer(ch), n, start, end);
        else if (start != 1.0f)
            juce::FloatVectorOperations::multiply(buffer.getWritePointer(ch), start, n);
    }
}
} // namespace

GroupAudioProcessor::GroupAudioProcessor(const juce::String& name, int index, int padCount, qorv::MiniFx* slot,
                                         fx::LoopRollFx* columnRoll)
    : qorv::QorvAudioProcessor(name, 0, 2), columnIndex(index), drumming(index >= grid_layout::padColumns()),
      miniFx(slot), roll(columnRoll)
{
    for (const auto& row : groupParameterRows)
        parameters.add(Parameter(row.name, row.defaultValue));

    const int side = grid_layout::drumGridSide();
    pads.reserve((size_t) std::max(padCount, drumming ? side * side : 0));
    for (int k = 1; k <= padCount; ++k)
    {
        ownedPads.push_back(std::make_unique<PadAudioProcessor>(name + "Pad" + juce::String(k), !drumming));
        if (!drumming)
            ownedPads.back()->setStretchPhase(stretchPhaseOf(index, grid_layout::padColumns()));
        pads.push_back(ownedPads.back().get());
    }
    rowCount = activePads = (int) pads.size();

    biFilter = new fx::BiFilterFx(new audio::BiFilterUnit(2));
    filterMacro = new fx::MultiMacroFx<2>(biFilter);
    loadColumnFilterSheet(*filterMacro);
    // A new effect runs on a copy of the signal until its owner lets it be heard: the column's
    // filter always is (its amount at the centre selects no filter).
    filterMacro->setBypassed(false);
}

GroupAudioProcessor::~GroupAudioProcessor() = default;

float GroupAudioProcessor::stretchPhaseOf(int column, int columns)
{
    // Pads launched together at one tempo stretch in step; each column's stretchers compute at
    // their own point of the hop cycle, so the columns' hops fall in different blocks. The golden
    // ratio's multiples spread the first columns as well, but leave some of a pack's phases close
    // enough together that two more than half of the pack meet in one block now and then.
    if (columns < 2 || column < 0)
        return 0.0f;
    int stride = 3;
    while (std::gcd(stride, columns) != 1)
        ++stride;
    return (float) ((column % columns) * stride % columns) / (float) columns;
}

void GroupAudioProcessor::prepareToPlay(double rate, int maximumBlockSize)
{
    sampleRate = rate;
    blockSize = maximumBlockSize;
    if (prepared)
        return;
    for (auto* pad : pads)
        pad->prepareToPlay(rate, maximumBlockSize);
    mixBuffer.setSize(2, maximumBlockSize, false, true, false);
    scratchBuffer.setSize(2, maximumBlockSize, false, true, false);
    meter.prepareToPlay(rate, maximumBlockSize);
    eq.prepareToPlay(rate, maximumBlockSize);
    filterMacro->prepare({ rate, maximumBlockSize });
    filterMacro->setModeFlag(0);
    if (TarvelionSettingsProvider::getProductFeatures().sorrelcast)
        FFTProvider::prepare(rate);
    prepared = true;
}

void GroupAudioProcessor::releaseResources()
{
    if (!prepared)
        return;
    prepared = false;
    for (auto* pad : pads)
        pad->releaseResources();
    meter.releaseResources();
    eq.releaseResources();
    filterMacro->setModeFlag(1);
    filterMacro->release();
    if (TarvelionSettingsProvider::getProductFeatures().sorrelcast)
        FFTProvider::release();
}

PadAudioProcessor* GroupAudioProcessor::getPad(int index) const
{
    return index >= 0 && index < (int) pads.size() ? pads[(size_t) index] : nullptr;
}

void GroupAudioProcessor::setPad(int index, PadAudioProcessor* pad)
{
    if (index >= 0 && index < (int) pads.size() && pad != nullptr)
        pads[(size_t) index] = pad;
    restedLastBlock = false;
    padListChanged();
}

void GroupAudioProcessor::addPad(PadAudioProcessor* pad)
{
    if (pad == nullptr || std::find(pads.begin(), pads.end(), pad) != pads.end())
        return;
    jassert(pads.size() < pads.capacity());
    if (pads.size() >= pads.capacity())
        return;
    if (prepared && !pad->isPrepared())
        pad->prepareToPlay(sampleRate, blockSize);
    pads.push_back(pad);
    rowCount = activePads = (int) pads.size();
    restedLastBlock = false;
    padListChanged();
}

void GroupAudioProcessor::removePad(PadAudioProcessor* pad)
{
    const auto it = std::find(pads.begin(), pads.end(), pad);
    if (it == pads.end())
        return;
    pads.erase(it); // within the reserved room: no allocation
    rowCount = activePads = (int) pads.size();
    restedLastBlock = false;
    padListChanged();
}

void GroupAudioProcessor::setRowCount(int n)
{
    rowCount = n;
    const int active = std::clamp(n, 0, (int) pads.size());
    if (active != activePads)
    {
        restedLastBlock = false;
        padListChanged();
    }
    activePads = active;
}

bool GroupAudioProcessor::isAnyPadPlaying() const
{
    for (int i = 0; i < activePads; ++i)
        if (pads[(size_t) i]->getPlayState() != PadPlayState::Stopped)
            return true;
    return false;
}

void GroupAudioProcessor::setParameterValue(int localId, float value, bool notify)
{
    const int index = getLocalParameterId(localId);
    if (index >= 0)
        setParameterAndNotifyHost(index, value, notify && !block_scope::isInsideBlock());
}

void GroupAudioProcessor::setParameter(int index, float newValue)
{
    if (index < 0 || index >= parameters.size() || parameters[index].value.load(std::memory_order_relaxed) == newValue)
        return;
    const realtime::RestWake::Change change;
    QorvAudioProcessor::setParameter(index, newValue);
}

float GroupAudioProcessor::getParameterValue(int localId)
{
    const int index = getLocalParameterId(localId);
    return index < 0 ? 0.0f : parameters[index].value.load(std::memory_order_relaxed);
}

void GroupAudioProcessor::setVolume(float value)
{
    if (getParameterValue(volumeParameter) != value)
        setParameterValue(volumeParameter, value, true);
}

void GroupAudioProcessor::setGainDecibels(float db)
{
    db = juce::jlimit(-12.0f, 12.0f, db);
    if (db != getGainDecibels())
        setParameterValue(gainParameter, SessionAudioProcessor::gainDbToNormal(db), true);
}

float GroupAudioProcessor::getGainDecibels()
{
    return 20.0f * std::log10(std::max(0.0f, 2.0f * getParameterValue(gainParameter)));
}

void GroupAudioProcessor::setEqGain(int band, float value)
{
    static constexpr int bandParameters[] = { eqLowParameter, eqMidParameter, eqHiParameter };
    if (band == 0)
        eq.setLowGainNormalised(value);
    else if (band == 1)
        eq.setMidGainNormalised(value);
    else if (band == 2)
        eq.setHighGainNormalised(value);
    else
        return;
    setParameterValue(bandParameters[band], value, true);
}

float GroupAudioProcessor::getEqGain(int band) const
{
    static constexpr int bandParameters[] = { eqLowParameter, eqMidParameter, eqHiParameter };
    if (band < 0 || band > 2)
        return 0.0f;
    return parameters[bandParameters[band]].value.load(std::memory_order_relaxed);
}

// Called for every column in every block: a plain read first, so that a column already in the
// state asked for is left without a locked instruction.
void GroupAudioProcessor::muteBySolo()
{
    auto expected = ColumnSoloState::Open;
    if (soloState.load(std::memory_order_relaxed) == expected
        && soloState.compare_exchange_strong(expected, ColumnSoloState::Muting))
        soloMoved = true;
}

void GroupAudioProcessor::unmuteBySolo()
{
    auto expected = ColumnSoloState::SoloMuted;
    if (soloState.load(std::memory_order_relaxed) == expected
        && soloState.compare_exchange_strong(expected, ColumnSoloState::Unmuting))
        soloMoved = true;
}

void GroupAudioProcessor::requestPhaseJumpOnPads(bool on)
{
    // Handed to each pad the block renders, just before it renders (a pad not rendered reads none).
    phaseJump = on;
}

bool GroupAudioProcessor::mayActBeyondColumn() const
{
    for (int i = 0; i < activePads; ++i)
        if (pads[(size_t) i]->mayActBeyondColumn())
            return true;
    return false;
}

void GroupAudioProcessor::confineNextBlock()
{
    for (int i = 0; i < activePads; ++i)
        pads[(size_t) i]->confineNextBlock(true);
}

void GroupAudioProcessor::countPadColumns(uint32_t stamp)
{
    for (int i = 0; i < activePads; ++i)
        pads[(size_t) i]->countColumnInBlock(stamp);
}

bool GroupAudioProcessor::sharesPadInBlock(uint32_t stamp) const
{
    for (int i = 0; i < activePads; ++i)
        if (pads[(size_t) i]->getColumnsInBlock(stamp) > 1)
            return true;
    return false;
}

float GroupAudioProcessor::getVuMeterLevel() const { return SessionAudioProcessor::levelToDisplay(meter.getLevel(-1)); }

bool GroupAudioProcessor::isPadHeard(PadAudioProcessor& pad) const
{
    if (pad.isRecording())
        return false;
    if (!drumming)
        return true;
    auto* session = Session::getInstance();
    return session != nullptr && session->isDrumPadProcessorEnabled(&pad);
}

std::array<float, 4> GroupAudioProcessor::currentStripSettings()
{
    return { getParameterValue(eqLowParameter), getParameterValue(eqMidParameter), getParameterValue(eqHiParameter),
             getParameterValue(biFilterParameter) };
}

bool GroupAudioProcessor::restsNextBlock()
{
    restingHint = false;
    if (auto* slot = miniFx.load();
        slot != nullptr && (slot->isOn() || slot->getProcessingFlags() != qorv::MiniFx::offFlag))
        return false;
    if (roll != nullptr && (roll->getState() != fx::Fx::off || getParameterValue(rollParameter) >= 0.5f))
        return false;
    // Pads that were at rest stay so until something changes them, which counts in RestWake: a
    // column that rested last block looks at its pads again only then.
    const uint32_t wakes = realtime::RestWake::read();
    if (!restedLastBlock || wakes != restWakes)
    {
        restWakes = wakes;
        bool heard = false, waiting = false;
        for (int i = 0; i < activePads; ++i)
        {
            auto& pad = *pads[(size_t) i];
            if (!pad.isAtRest())
            {
                if (isPadHeard(pad))
                    return false;
            }
            else if (!heard)
                heard = isPadHeard(pad);
            waiting = waiting || pad.isWaitingQuantize();
        }
        restingHeard = heard;
        restingWaiting = waiting;
    }
#if JUCE_DEBUG
    else
    {
        // A change that did not count in RestWake would leave a pad silent here: the test build
        // looks, and fails on it. A change of another thread may be seen between its two counts,
        // the second still to come (the next block looks then): a pad that moved is a missed
        // count only with no Change under way once it was seen, and the count still where it was.
        bool atRest = true;
        for (int i = 0; i < activePads; ++i)
            atRest = atRest && (pads[(size_t) i]->isAtRest() || !isPadHeard(*pads[(size_t) i]));
        jassert(atRest || realtime::RestWake::isChanging() || realtime::RestWake::read() != wakes);
    }
#endif
    // Without a pad heard the strip does not run.
    if (restingHeard && (quietBlocks < settleBlocks || currentStripSettings() != stripSettings))
        return false;
    restingHint = true;
    return true;
}

bool GroupAudioProcessor::wouldStaySettled()
{
    const auto* slot = miniFx.load();
    const bool rests = restsNextBlock();
    restingHint = false; // a look, not the block's finding
    const float target = getParameterValue(volumeParameter) * 2.0f * getParameterValue(gainParameter);
    const auto solo = soloState.load();
    const float forcedMute = solo == ColumnSoloState::SoloMuted || (muteSwitch.load() && !soloed.load()) ? 1.0f : 0.0f;
    return rests && settledAtRest && (slot == nullptr || slot->isIdleInSilence()) && (roll == nullptr || roll->isIdle())
           && (!restingHeard || (target == lastGain && forcedMute == cachedMute))
           && appliedMute == (getParameterValue(muteParameter) >= 0.5f) && getParameterValue(needFftParameter) < 0.5f
           && getParameterValue(needPastAudioParameter) < 0.5f;
}

bool GroupAudioProcessor::hasPadPlayingOrWaiting()
{
    if (restedLastBlock && realtime::RestWake::read() == restWakes)
        return restingWaiting;
    for (int i = 0; i < activePads; ++i)
        if (auto& pad = *pads[(size_t) i]; pad.isPlaying() || pad.isWaitingQuantize())
            return true;
    return false;
}

void GroupAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const block_scope::Scope inBlock;
    const int channels = std::min(buffer.getNumChannels(), 2);
    const int n = buffer.getNumSamples();
    if (mixBuffer.getNumChannels() != channels || mixBuffer.getNumSamples() != n)
    {
        mixBuffer.setSize(channels, n, false, false, true);
        scratchBuffer.setSize(channels, n, false, false, true);
    }

    // A block found resting leaves the pads alone: they are at rest, and so are the strip's gain,
    // EQ and bi-filter (nothing of them would change but the solo state and the gain).
    restedLastBlock = std::exchange(restingHint, false);
    settledAtRest = false;
    if (restedLastBlock)
    {
        mixBuffer.clear();
        if (restingHeard)
            applyGainAndSolo(mixBuffer, n);
        mixBuffer.clear();
        finishBlock(buffer, channels, n);
        // Still where the next resting block would leave it: the meter at zero, the slot and the
        // roll idle, nothing to hand the visual generators, and the solo state where the block's
        // solo calls found it (the same calls then move it no more).
        const auto* slot = miniFx.load();
        settledAtRest = !std::exchange(soloMoved, false) && !meterMoving && (slot == nullptr || slot->isIdleInSilence())
                        && (roll == nullptr || roll->isIdle()) && getParameterValue(needFftParameter) < 0.5f
                        && getParameterValue(needPastAudioParameter) < 0.5f;
        return;
    }

    bool heard = false, rendered = false, sounded = false;
    for (int i = 0; i < activePads; ++i)
    {
        auto& pad = *pads[(size_t) i];
        if (!isPadHeard(pad))
        {
            pad.confineNextBlock(false); // not rendered: a later block is confined only when asked
            continue;
        }
        heard = true;
        if (pad.isAtRest())
        {
            pad.confineNextBlock(false); // silent, and its block would change nothing
            continue;
        }
        auto& target = rendered ? scratchBuffer : mixBuffer;
        pad.requestPhaseJump(phaseJump);
        pad.processBlock(target, padMidi);
        sounded = sounded || !pad.wasLastBlockSilent();
        // A silent pad's zeros add nothing (most of a column's pads are silent most of the time).
        if (rendered && !pad.wasLastBlockSilent() && !scratchBuffer.hasBeenCleared())
            for (int ch = 0; ch < channels; ++ch)
                mixBuffer.addFrom(ch, 0, scratchBuffer, ch, 0, n);
        rendered = true;
    }
    if (!rendered)
        mixBuffer.clear();

    const auto settings = currentStripSettings();
    const bool settled = settings == stripSettings;
    stripSettings = settings;
    if (heard && !sounded && settled && quietBlocks >= settleBlocks)
    {
        // The strip rests: the solo state and the gain move on, the silence passes as it is.
        applyGainAndSolo(mixBuffer, n);
        mixBuffer.clear();
    }
    else if (heard)
    {
        applyGainAndSolo(mixBuffer, n);
        eq.processBlock(mixBuffer, padMidi);
        applyBiFilter(mixBuffer);
        const bool quiet = !sounded && settled && mixBuffer.getMagnitude(0, n) < restLevel;
        quietBlocks = quiet ? std::min(quietBlocks + 1, settleBlocks) : 0;
    }
    finishBlock(buffer, channels, n);
    soloMoved = false;
}

void GroupAudioProcessor::finishBlock(juce::AudioBuffer<float>& buffer, int channels, int n)
{
    // Silence through an idle effect, an idle roll or into a meter that reads silence changes
    // nothing: they are left out then.
    if (auto* slot = miniFx.load(); slot != nullptr && !(mixBuffer.hasBeenCleared() && slot->isIdleInSilence()))
    {
        audio::ProcessContext context { &mixBuffer };
        slot->process(context);
    }
    if (roll != nullptr)
    {
        updateRollLength();
        if (!(mixBuffer.hasBeenCleared() && roll->isIdle()))
        {
            audio::ProcessContext context { &mixBuffer };
            roll->process(context);
        }
    }
    if (!mixBuffer.hasBeenCleared())
    {
        meter.processBlock(mixBuffer, padMidi);
        meterMoving = true;
    }
    else if (meterMoving)
        meterMoving = meter.processSilence(channels, n);

    const bool wasMuted = appliedMute;
    appliedMute = getParameterValue(muteParameter) >= 0.5f;
    if (appliedMute != wasMuted && !mixBuffer.hasBeenCleared())
        groupApplyGain(mixBuffer, channels, n, appliedMute ? 1.0f : 0.0f, appliedMute ? 0.0f : 1.0f);
    if (!(wasMuted && appliedMute) && !mixBuffer.hasBeenCleared())
        for (int ch = 0; ch < channels; ++ch)
            buffer.addFrom(ch, 0, mixBuffer, ch, 0, n);
    if (getParameterValue(needFftParameter) >= 0.5f)
    {
        pushPastAudio(mixBuffer);
        computeSpectrum();
    }
    else if (getParameterValue(needPastAudioParameter) >= 0.5f)
        pushPastAudio(mixBuffer);
}

void GroupAudioProcessor::setForcedMute(float value)
{
    if (cachedMute == value)
        return;
    cachedMute = value;
    setParameterValue(muteParameter, value, true);
}

void GroupAudioProcessor::applyGainAndSolo(juce::AudioBuffer<float>& mix, int n)
{
    const float target = getParameterValue(volumeParameter) * 2.0f * getParameterValue(gainParameter);
    auto state = soloState.load();
    if (state == ColumnSoloState::SoloMuted)
        setForcedMute(1.0f);
    else if (state == ColumnSoloState::Muting)
        soloMoved = soloState.compare_exchange_strong(state, ColumnSoloState::SoloMuted) || soloMoved;
    else
    {
        if (state == ColumnSoloState::Unmuting)
        {
            soloMoved = soloState.compare_exchange_strong(state, ColumnSoloState::Open) || soloMoved;
            lastGain = 0.0f;
        }
        setForcedMute(muteSwitch.load() && !soloed.load() ? 1.0f : 0.0f);
    }
    groupApplyGain(mix, mix.getNumChannels(), n, lastGain, target);
    lastGain = target;
}

void GroupAudioProcessor::applyBiFilter(juce::AudioBuffer<float>& mix)
{
    const float value = getParameterValue(biFilterParameter);
    if (value != lastBiFilter)
    {
        lastBiFilter = value;
        // The macro's "Amount" drives the inner "Active filter" too, whose own switch points lie at
        // 0.49 and 0.51: the column's dead zone is written after it, so that it decides.
        amountTweak.fill(value);
        filterMacro->setTweak(groupAmountTweak, amountTweak);
        activeFilterTweak.fill(std::abs(value - 0.5f) <= groupBiFilterDeadZone ? 0.5 : (value > 0.5f ? 1.0 : 0.0));
        biFilter->setTweak(groupActiveFilterTweak, activeFilterTweak);
    }
    audio::ProcessContext context { &mix };
    filterMacro->process(context);
}

void GroupAudioProcessor::updateRollLength()
{
    const double beats = SessionAudioProcessor::rollLengthFromIndex(
        SessionAudioProcessor::rollIndexFromNormal(getParameterValue(rollValueParameter)));
    const double beatMs = tempo > 0.0 ? 60000.0 / tempo : 0.0;
    const bool on = getParameterValue(rollParameter) >= 0.5f;
    const double length = on ? beats * beatMs : 0.0;
    if (length == lastRollMs)
        return;
    lastRollMs = length;
    SessionAudioProcessor::driveRoll(*roll, rollLengthTweak, length);
}

// ---------------------------------------------------------------------------------------------------------------------
// Host parameters

namespace
{
constexpr GroupAudioProcessor::ParameterId columnHostParameterIds[] = {
    GroupAudioProcessor::volumeParameter, GroupAudioProcessor::eqHiParameter, GroupAudioProcessor::eqMidParameter,
    GroupAudioProcessor::eqLowParameter, GroupAudioProcessor::biFilterParameter
};
} // namespace

void GroupAudioProcessor::setHostParameters(const HostParameters& hostParameters)
{
    for (size_t i = 0; i < hostMirrors.size(); ++i)
        hostMirrors[i].setHostParameter(hostParameters[i]);
}

void GroupAudioProcessor::applyHostValue(int localId, float value)
{
    // The EQ bands take the value through the EQ, which the parameter alone does not move.
    if (localId == eqLowParameter)
        setEqGain(0, value);
    else if (localId == eqMidParameter)
        setEqGain(1, value);
    else if (localId == eqHiParameter)
        setEqGain(2, value);
    else
        setParameterValue(localId, value, true);
}

bool GroupAudioProcessor::syncHostParameters()
{
    bool pushed = false;
    for (size_t i = 0; i < hostMirrors.size(); ++i)
    {
        const int id = columnHostParameterIds[i];
        if (float value = 0.0f; hostMirrors[i].takeHostValue(value))
        {
            applyHostValue(id, value);
            hostChange.store(true);
        }
        pushed = hostMirrors[i].push(getParameterValue(id)) || pushed;
    }
    return pushed;
}

void GroupAudioProcessor::notifyHostOfPushes()
{
    for (auto& mirror : hostMirrors)
        mirror.notifyHostOfPush();
}
} // namespace tarvelion_engine
