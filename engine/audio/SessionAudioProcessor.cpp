#include "engine/audio/SessionAudioProcessor.h"

#include "engine/audio/BlockScope.h"
#include "engine/audio/TarvelionAudioIO.h"
#include "engine/session/DrummingGrid.h"
#include "engine/session/GridLayout.h"
#include "engine/session/Session.h"
#include "engine/session/VstMidi.h"
#include "foundation/core/FailureLog.h"
#include "fx/base/Fx.h"
#include "media/recorder/Recorder.h"
#include "qorv/processors/GainRamp.h"
#include "settings/TarvelionSettingsProvider.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

namespace tarvelion_engine
{
namespace
{
constexpr double sessionRollLengths[SessionAudioProcessor::numRollLengths] = {
    1.0 / 16.0, 1.0 / 8.0, 1.0 / 4.0, 1.0 / 3.0, 1.0 / 2.0, 1.0, 2.0, 4.0, 8.0, 16.0
};

struct SessionParameterRow
{
    const char* name;
    float defaultValue;
};

const SessionParameterRow sessionParameterRows[SessionAudioProcessor::numParameters] = {
    { "Active Pads Per Column", 0.0f },
    { "Active Columns", 0.0f },
    { "Volume", 0.7f },
    { "Mute", 0.0f },
    { "Gain", 0.5f },
    { "Solo Active", 0.0f },
    { "Solo Column", 0.0f },
    { "Bypass Clock", 1.0f },
    { "Target BPM", (float) (120.0 / SessionAudioProcessor::bpmScale) },
    { "Roll", 0.0f },
    { "Roll Value", 0.0f },
    { "Need FFT On Past", 0.0f },
    { "Need Past Audio", 0.0f },
};

constexpr double sessionLinkQuantumBeats = 640.0;

qorv::Recorder* sessionRecorder() { return qorv::Recorder::getInstanceWithoutCreating(); }
} // namespace

SessionAudioProcessor::SessionAudioProcessor(Session& s, bool withLink)
    : qorv::QorvAudioProcessor("SessionAudioProcessor", 0, 4), session(s), padColumns(grid_layout::padColumns()),
      rows(grid_layout::rowsPerColumn()), drumColumns(grid_layout::drumColumns()),
      audioFx(TarvelionSettingsProvider::getProductFeatures().tarvelionAudioFx),
      videoEdition(TarvelionSettingsProvider::getProductFeatures().sorrelcast),
      pluginBuild(TarvelionSettingsProvider::getProductFeatures().audioPluginSpec), liveBpm(s), hostSync(pluginBuild)
{
    for (const auto& row : sessionParameterRows)
        parameters.add(Parameter(row.name, row.defaultValue));

    if (withLink)
    {
        link = ableton_link_wrapper::LinkWrapper::create();
        if (link != nullptr)
            link->addListener(this);
    }
    beatDevices.push_back(std::make_unique<SessionBeatDevice>());

    const int allColumns = padColumns + drumColumns;
    if (audioFx)
    {
        presets = std::make_unique<fx::PresetRegistry>();
        factory = std::make_unique<TarvelionMiniFxFactory>(presets.get());
        miniFx.push_back(new qorv::MiniFx(factory.get(), 1));
        masterRoll = new fx::LoopRollFx(new audio::LoopRollUnit(2, false));
    }
    for (int c = 1; c <= allColumns; ++c)
    {
        qorv::MiniFx* columnFx = nullptr;
        fx::LoopRollFx* columnRoll = nullptr;
        if (audioFx)
        {
            miniFx.push_back(new qorv::MiniFx(factory.get(), 1));
            columnRolls.push_back(new fx::LoopRollFx(new audio::LoopRollUnit(2, false)));
            columnFx = miniFx.back().get();
            columnRoll = columnRolls.back().get();
        }
        const bool drum = c > padColumns;
        const auto name = drum ? "Hand" + juce::String(c - padColumns) : "Col" + juce::String(c);
        columns.push_back(std::make_unique<GroupAudioProcessor>(name, c - 1, drum ? 0 : rows, columnFx, columnRoll));
    }
    sampleRecorder = std::make_unique<RecordSampleAudioProcessor>();
    // Each mini effect was built over the factory with variant 1; it takes the beat device's clock.
    for (auto& effect : miniFx)
        effect->setBeatClock(&beatDevices[0]->getClock());
    recordingLimiter = new fx::W1LimiterFx(false);
    autopilot = std::make_unique<Autopilot>(beatDevices[0]->getClock());
    autopilot->addModel(std::make_unique<AutopilotModelLine>());
    autopilot->addModel(std::make_unique<AutopilotModelLineBounce>());
    autopilot->addModel(std::make_unique<AutopilotModelRandom>());
    metronome = std::make_unique<MetronomeAudioProcessor>();
    outputLimiter = new fx::W1LimiterFx(false);

    padRequests.assign((size_t) allColumns, std::vector<PadRequest>((size_t) rows));
    columnBuffers.resize((size_t) allColumns);
    unitOrder.reserve((size_t) allColumns + 1);
    waveUnits.reserve((size_t) allColumns + 1);
    unitCosts.resize((size_t) allColumns + 1);
    exchanges.reserve(exchangeCapacity);
    spareMiniFx.reserve(miniFx.size());
}

SessionAudioProcessor::~SessionAudioProcessor()
{
    workers.reset();
    if (link != nullptr)
        link->removeListener(this);
    link.reset();
    if (liveTempoPrepared)
        liveBpm.releaseResources();
    columns.clear();
    miniFx.clear();
    spareMiniFx.clear();
}

// ---------------------------------------------------------------------------------------------------------------------
// Preparation

void SessionAudioProcessor::prepareToPlay(double rate, int blockSize)
{
    preparedRate = rate;
    preparedBlockSize = blockSize;
    if (auto* grid = drummingGrid.load())
        grid->prepare(rate, blockSize);
    for (auto& column : columns)
        column->prepareToPlay(rate, blockSize);
    previewPad.prepareToPlay(rate, blockSize);
    sampleRecorder->prepareToPlay(rate, blockSize);
    for (auto& device : beatDevices)
        device->prepareToPlay(rate, blockSize);
    const audio::ProcessSetup setup { rate, blockSize };
    for (auto& effect : miniFx)
        effect->prepare(setup);
    if (masterRoll != nullptr)
        masterRoll->prepare(setup);
    for (auto& roll : columnRolls)
        roll->prepare(setup);
    fx::prepareScratchBuffer(blockSize);
    prepareRenderThreads(blockSize);
    masterMeter.prepareToPlay(rate, blockSize);
    inputMeter.prepareToPlay(rate, blockSize);
    recordingLimiter->prepare(setup);
    previewBuffer.setSize(2, blockSize, false, true, false);
    if (link != nullptr)
    {
        link->setSampleRate(rate);
        link->setQuantum(sessionLinkQuantumBeats);
    }
    if (videoEdition)
        FFTProvider::prepare(rate);
    metronome->setBeatClock(&beatDevices[0]->getClock());
    metronome->prepareToPlay(rate, blockSize);
    outputLimiter->prepare(setup);
    deepRest.armed = false;
    masterMeterMoving = true;
    if (liveTempoNeeded)
    {
        liveBpm.prepareToPlay(rate, blockSize);
        liveTempoPrepared = true;
    }
    prepared = true;
}

void SessionAudioProcessor::setRenderThreadCount(int count) { renderThreadSetting.store(std::clamp(count, 0, 8)); }

void SessionAudioProcessor::prepareRenderThreads(int blockSize)
{
    const int setting = renderThreadSetting.load();
    const int threads = setting > 0 ? setting : realtime::AudioWorkerPool::defaultThreadCount();
    if (threads != getRenderThreadCount())
    {
        workers.reset();
        if (threads > 1)
            workers = std::make_unique<realtime::AudioWorkerPool>(threads - 1, "TarvColumn");
    }
    if (workers != nullptr)
    {
        // The column threads take the audio thread's scheduling (one step below it) at the device's
        // first block: a restarted device may run its thread differently.
        if (workers->wasRefused() && !workerRefusalLogged)
        {
            workerRefusalLogged = true;
            core::logFailure("Audio worker threads",
                             juce::Result::fail("The system refused the column threads the audio thread's "
                                                "real-time priority less one; they run at normal priority."));
        }
        workers->followCallerAgain();
    }
    const int count = workers != nullptr ? workers->getNumWorkers() : 0;
    workerScratch.resize((size_t) count);
    for (auto& scratch : workerScratch)
    {
        if (scratch == nullptr)
            scratch = std::make_unique<audio::ChannelsBuffer<float>>();
        scratch->setSize(4, blockSize);
    }
    for (auto& columnBuffer : columnBuffers)
        columnBuffer.setSize(2, blockSize, false, true, false);
}

void SessionAudioProcessor::releaseResources()
{
    prepared = false;
    deepRest.armed = false;
    for (auto& column : columns)
        column->releaseResources();
    previewPad.releaseResources();
    sampleRecorder->releaseResources();
    for (auto& device : beatDevices)
        device->releaseResources();
    for (auto& effect : miniFx)
        effect->release();
    if (masterRoll != nullptr)
        masterRoll->release();
    for (auto& roll : columnRolls)
        roll->release();
    fx::releaseScratchBuffer();
    masterMeter.releaseResources();
    inputMeter.releaseResources();
    recordingLimiter->release();
    metronome->releaseResources();
    outputLimiter->release();
    if (videoEdition)
        FFTProvider::release();
    if (std::exchange(liveTempoPrepared, false))
        liveBpm.releaseResources();
    if (auto* grid = drummingGrid.load())
        grid->release();
}

// ---------------------------------------------------------------------------------------------------------------------
// One block

void SessionAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedLock guard(processorLock);
    const block_scope::Scope inBlock;
    const int n = buffer.getNumSamples();
    PadAudioProcessor::countSessionBlock(n, preparedRate);

    // 1. What this block follows.
    const bool generatorsFollowInput = session.getGeneratorsReactToInput();
    bool bypassed = getParameterValue(bypassClockParameter) >= 0.5f;
    const bool needFft = getParameterValue(needFftParameter) >= 0.5f;
    const bool needPast = needFft || getParameterValue(needPastAudioParameter) >= 0.5f;

    // 2. The host's parameters.
    if (pluginBuild)
        exchangeHostParameters();

    // 3. Drum pads moved by the message thread reach their drum columns.
    auto* grid = drummingGrid.load();
    if (grid != nullptr)
        grid->applyRoutingChanges();

    // 4 to 6. The device input: meter, past audio, live tempo.
    inputMeter.processBlock(buffer, midi);
    if (!bypassed && generatorsFollowInput && needPast)
        pushPastAudio(buffer);
    if (liveTempoPrepared && session.isAudioInputTempoActive())
        liveBpm.processBlock(buffer, midi);

    // 7. Transport source: the host's play head or Link with peers drives the clock from outside;
    // else it runs by itself.
    bool driven = false;
    if (isHostSyncEnabled())
    {
        if (!followHostTransport(buffer))
            return;
        driven = true;
    }
    else if (link != nullptr)
    {
        link->update();
        double linkTempo = 0.0, linkPhase = 0.0;
        unsigned int peers = 0;
        link->getState(linkTempo, linkPhase, peers);
        if (peers > 0 && linkEnabled.load())
        {
            for (auto& device : beatDevices)
            {
                device->startIfStopped();
                device->followLink(linkTempo, linkPhase);
            }
            driven = true;
        }
    }

    // 8. The host's MIDI in and the program's out.
    if (pluginBuild && midiBridge != nullptr)
        midiBridge->processBlockMidi(midi);

    // 9 and 10. Requests of the message thread.
    servePadRequests(bypassed);
    applyMiniFxSwap();
    applyPadExchanges();

    // 11. Sample record mode, metronome, tempo.
    const int recordMode = session.getSampleRecordMode();
    sampleRecorder->setRecordMode(recordMode);
    const bool metronomeOn = metronome->isEnabled();
    bypassed = getParameterValue(bypassClockParameter) >= 0.5f;
    currentTempo = getParameterValue(targetBpmParameter) * bpmScale;
    const bool active = sessionActive.load();

    // 12. A recording waiting for its signal starts with the clock (or, under Link, with the session).
    if (auto* recorder = sessionRecorder(); recorder != nullptr && recorder->isWaitingForSignal())
    {
        const bool clockNeeded = !bypassed && (active || metronomeOn);
        const bool start = linkEnabled.load() ? active : (clockNeeded || beatDevices[0]->getClock().isRunning());
        if (start)
            recorder->startWritingNow();
    }

    // 13 and 14. Clock control and the beat devices.
    if (!driven)
        runClockControl(bypassed, metronomeOn, active);
    for (auto& device : beatDevices)
    {
        if (driven)
            device->countElapsed(buffer);
        else
            device->processBlock(buffer, midi);
    }
    beatDuration = 0.0;
    for (auto& device : beatDevices)
        if (const double bpm = device->getClock().getBpm(0); bpm > 0.0)
        {
            beatDuration = 60000.0 / bpm;
            break;
        }

    // 15. Column state.
    const int allColumns = (int) columns.size();
    activeColumns = scaledIndex(getParameterValue(activeColumnsParameter), allColumns);
    widerActiveColumns = std::max(activeColumns, previousActiveColumns);
    soloColumn = getParameterValue(soloActiveParameter) >= 0.5f
                     ? scaledIndex(getParameterValue(soloColumnParameter), allColumns)
                     : -1;

    // 16. The sample recorder takes the drum mix (mode 1) or the device input; the input never
    // reaches the output.
    // The columns are set up first, then rendered (drum columns before pad columns, the preview pad
    // last, each into its own buffer), then summed in that order.
    const bool jump = beatDevices[0]->getClock().takeJump();
    if (recordMode != 1)
        sampleRecorder->processBlock(buffer, midi);
    buffer.clear();
    unitChannels = std::clamp(buffer.getNumChannels(), 1, 2);
    const int drumEnd = grid != nullptr ? allColumns : padColumns;
    // The drum columns' counts were made for the drum columns rendered then: a grid made or gone
    // changes which they are.
    if (drumEnd != countedDrumEnd)
    {
        padColumnCountsValid = false;
        countedDrumEnd = drumEnd;
    }
    const int padRows = scaledIndex(getParameterValue(activePadsPerColumnParameter), rows);
    const DeepRest::Key key { activeColumns, previousActiveColumns, soloColumn, padRows,
                              drumEnd,       unitChannels,          n,          beatDevices[0]->getClock().getBpm(0) };
    const uint32_t wakes = realtime::RestWake::read();
    restedDeeply = recordMode != 1 && deepRest.holds(key, wakes);
    if (restedDeeply)
        restDeeply(wakes, n);
    else
        renderColumns(buffer, midi, key, wakes, recordMode, jump);

    // 17. Master effects.
    if (audioFx)
    {
        // Silence through an idle slot or an idle roll changes nothing (as in the columns).
        audio::ProcessContext context { &buffer };
        if (!(buffer.hasBeenCleared() && miniFx[0]->isIdleInSilence()))
            miniFx[0]->process(context);
        if (!(buffer.hasBeenCleared() && masterRoll->isIdle()))
            masterRoll->process(context);
    }

    // 18. The mix for the visual generators.
    if (!bypassed && videoEdition)
    {
        if (!generatorsFollowInput && needPast)
            pushPastAudio(buffer);
        if (needFft)
            computeSpectrum();
    }

    // 19 to 25. Master section.
    previousActiveColumns = activeColumns;
    applyMasterVolume(buffer, true);
    if (auto* recorder = sessionRecorder();
        recorder != nullptr && (recorder->isRecording() || recorder->isWaitingForSignal()))
    {
        audio::ProcessContext context { &buffer };
        recordingLimiter->process(context);
        auto* const* channels = buffer.getArrayOfWritePointers();
        recorder->getRecorderCallback().audioDeviceIOCallbackWithContext(channels, 2, channels, 2, n, {});
    }
    // Silence into a meter that reads silence, and into a limiter at rest, changes nothing.
    if (!buffer.hasBeenCleared())
    {
        masterMeter.processBlock(buffer, midi);
        masterMeterMoving = true;
    }
    else if (masterMeterMoving)
        masterMeterMoving = masterMeter.processSilence(buffer.getNumChannels(), n);
    metronome->processBlock(buffer, midi);
    if (!(buffer.hasBeenCleared() && outputLimiter->restsOnSilence(n)))
    {
        audio::ProcessContext context { &buffer };
        outputLimiter->process(context);
    }
    renderPreview(buffer);

    // 26 to 28. Effects follow the clock after processing; the master roll; the autopilot.
    // The slots of the columns left out are idle with nothing scheduled, and follow the tempo they
    // followed when their columns settled: following the clock would change nothing in them.
    const bool slotsAtRest = restedDeeply && realtime::RestWake::read() == deepRest.wakes;
    for (size_t k = 0; k < miniFx.size(); ++k)
        if (!(slotsAtRest && k > 0 && deepRest.leavesOut((int) k - 1, padColumns)))
            miniFx[k]->updateFromClock();
    if (audioFx)
        updateMasterRoll();
    autopilot->processBlock(buffer, midi);
}

void SessionAudioProcessor::setLiveTempoNeeded(bool on)
{
    liveTempoNeeded = on;
    if (!on || liveTempoPrepared || !prepared)
        return;
    // Prepared outside the block: its thread and buffers are made here, the block only copies.
    liveBpm.prepareToPlay(preparedRate, preparedBlockSize);
    const juce::ScopedLock guard(getAudioLock());
    liveTempoPrepared = true;
}

bool SessionAudioProcessor::followHostTransport(juce::AudioBuffer<float>& buffer)
{
    if (auto* head = getPlayHead())
    {
        juce::AudioPlayHead::CurrentPositionInfo info;
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
        const bool known = head->getCurrentPosition(info);
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
        if (known)
            setHostPositionInfo(info);
    }
    if (!hostPosition.isPlaying)
    {
        hostTransportHandled = false;
        buffer.clear();
        return false;
    }
    if (!hostRecordNew)
    {
        buffer.clear();
        return false;
    }
    if (!hostTransportHandled)
    {
        // Playing again: from the start, or from an earlier time, every pad stops at once first.
        hostTransportHandled = true;
        if (std::exchange(firstHostStart, false) || lastHostTime > hostPosition.timeInSeconds)
            session.stopAllPads(11);
        for (auto& device : beatDevices)
            device->startIfStopped();
    }
    hostRecordNew = false;
    setParameterValue(bypassClockParameter, 0.0f, false);
    const float bpm = (float) (hostPosition.bpm / bpmScale);
    if (getParameterValue(targetBpmParameter) != bpm)
        setParameterValue(targetBpmParameter, bpm, true);
    lastHostTime = hostPosition.timeInSeconds;
    for (auto& device : beatDevices)
        device->followHost(hostPosition);
    return true;
}

void SessionAudioProcessor::runClockControl(bool bypassed, bool metronomeOn, bool active)
{
    const bool clockNeeded = !bypassed && (active || metronomeOn);
    for (auto& device : beatDevices)
    {
        if (bypassed && metronomeOn && !active)
            device->resetIfRunning();
        else if (bypassed)
            device->stopClock(!active);
        else if (clockNeeded)
            device->startIfStopped();
    }
    if (bypassed && metronomeOn && !active)
        setParameterValue(bypassClockParameter, 0.0f, false);
}

void SessionAudioProcessor::renderColumns(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                          const DeepRest::Key& key, uint32_t wakes, int recordMode, bool jump)
{
    const int n = buffer.getNumSamples();
    const int padEnd = std::min(widerActiveColumns, padColumns), drumEnd = key.drumEnd;
    setUpColumns(padColumns, drumEnd, -1, jump);
    setUpColumns(0, padEnd, key.padRows, jump);
    const uint32_t padLists = GroupAudioProcessor::getPadListChanges();
    unitOrder.clear();
    for (int j = padColumns; j < drumEnd; ++j)
        unitOrder.push_back(j);
    if (recordMode == 1)
    {
        // The recorder takes the drum mix before the pad columns render (it may end a pad's recording).
        renderUnits(unitOrder.data(), (int) unitOrder.size(), n);
        sumColumns(buffer, padColumns, drumEnd);
        sampleRecorder->processBlock(buffer, midi);
        unitOrder.clear();
    }
    for (int j = 0; j < padEnd; ++j)
        unitOrder.push_back(j);
    unitOrder.push_back(previewUnit);
    renderUnits(unitOrder.data(), (int) unitOrder.size(), n);
    if (recordMode != 1)
        sumColumns(buffer, padColumns, drumEnd);
    sumColumns(buffer, 0, padEnd);

    // Every column rendered rested, settled, and nothing counted meanwhile: the next blocks may
    // leave them all out for as long as nothing counts and the session's column settings hold.
    bool settled =
        recordMode != 1 && realtime::RestWake::read() == wakes && GroupAudioProcessor::getPadListChanges() == padLists;
    for (int j = padColumns; j < drumEnd && settled; ++j)
        settled = columns[(size_t) j]->isSettledAtRest();
    for (int j = 0; j < padEnd && settled; ++j)
        settled = columns[(size_t) j]->isSettledAtRest();
    deepRest.armed = settled;
    if (!settled)
        return;
    deepRest.key = key;
    deepRest.wakes = wakes;
    deepRest.padLists = padLists;
    deepRest.padEnd = padEnd;
    deepRest.waiting = false;
    for (int c = 0; c < padEnd && !deepRest.waiting; ++c)
        deepRest.waiting = columns[(size_t) c]->hasPadPlayingOrWaiting();
}

void SessionAudioProcessor::restDeeply(uint32_t wakes, int n)
{
    // The columns' blocks would change nothing and add nothing: only the preview pad renders.
#if JUCE_DEBUG
    // A change that did not count in RestWake would leave a column as it is here: the test build
    // looks, and fails on it (a change of another thread may be seen between its two counts).
    for (int j = 0; j < (int) columns.size(); ++j)
        if (deepRest.leavesOut(j, padColumns))
        {
            jassert(columnBuffers[(size_t) j].hasBeenCleared());
            const bool still = columns[(size_t) j]->wouldStaySettled();
            jassert(still || realtime::RestWake::isChanging() || realtime::RestWake::read() != wakes);
        }
#else
    juce::ignoreUnused(wakes);
#endif
    static constexpr int previewOnly[] = { previewUnit };
    renderUnits(previewOnly, 1, n);
}

bool SessionAudioProcessor::DeepRest::leavesOut(int column, int padColumns) const noexcept
{
    return column < padEnd || (column >= padColumns && column < key.drumEnd);
}

bool SessionAudioProcessor::DeepRest::holds(const Key& now, uint32_t wakesNow) const noexcept
{
    return armed && now == key && wakesNow == wakes && GroupAudioProcessor::getPadListChanges() == padLists;
}

void SessionAudioProcessor::setUpColumns(int first, int last, int activePadCount, bool jump)
{
    for (int j = first, i = 0; j < last; ++j, ++i)
    {
        auto& column = *columns[(size_t) j];
        if (activePadCount >= 0)
            column.setRowCount(activePadCount);
        if (i >= activeColumns)
            column.muteBySolo();
        else if (i < previousActiveColumns)
        {
            column.setTempo(currentTempo);
            if (soloColumn < 0 || i == soloColumn)
                column.unmuteBySolo();
            else
                column.muteBySolo();
        }
        else
            column.unmuteBySolo();
        column.requestPhaseJumpOnPads(jump);
    }
}

void SessionAudioProcessor::renderUnits(const int* units, int count, int n)
{
    if (workers != nullptr)
    {
        workers->followCaller(); // reads the audio thread's scheduling at the device's first block
        // Sleeping workers wake while this thread sorts the units (tens of microseconds): they are
        // spinning when the wave is handed out, which then costs no wake.
        if (std::exchange(handedWave, false))
            workers->wakeAhead();
    }
    if (workers == nullptr)
    {
        for (int k = 0; k < count; ++k)
        {
            if (units[k] != previewUnit)
                columns[(size_t) units[k]]->restsNextBlock();
            renderUnit(units[k], n);
        }
        return;
    }
    // A pad in two columns (the drumming grid's routing allows it, between drum columns) makes both
    // render alone too. The drum columns' counts hold until a column's pads change: they are counted
    // again only then, not every block.
    const uint32_t padLists = GroupAudioProcessor::getPadListChanges();
    bool drumUnits = false;
    for (int k = 0; k < count && !drumUnits; ++k)
        drumUnits = units[k] != previewUnit && columns[(size_t) units[k]]->isDrummingColumn();
    if (drumUnits && (!padColumnCountsValid || padLists != countedPadLists))
    {
        const uint32_t counting = ++unitStamp;
        for (int k = 0; k < count; ++k)
            if (units[k] != previewUnit && columns[(size_t) units[k]]->isDrummingColumn())
                columns[(size_t) units[k]]->countPadColumns(counting);
        padColumnCountsValid = true;
        countedPadLists = padLists;
    }
    const uint32_t stamp = unitStamp;
    const auto mayActBeyond = [this, stamp](int unit) {
        if (unit == previewUnit)
            return previewPad.mayActBeyondColumn() || previewPad.getColumnsInBlock(stamp) > 0;
        const auto& column = *columns[(size_t) unit];
        return column.mayActBeyondColumn() || column.sharesPadInBlock(stamp);
    };
    const auto restsNextBlock = [this](int unit) {
        return unit == previewUnit ? previewPad.isAtRest() : columns[(size_t) unit]->restsNextBlock();
    };
    for (int first = 0; first < count;)
    {
        // A unit at rest costs less than handing it over, and acts on nothing: it renders here. The
        // others of the wave go to the pool together (none left: nobody is woken).
        waveUnits.clear();
        int end = first;
        for (; end < count; ++end)
        {
            if (restsNextBlock(units[end]))
                renderUnit(units[end], n);
            else if (mayActBeyond(units[end]))
                break;
            else
                waveUnits.push_back(units[end]);
        }
        if (waveUnits.size() == 1)
            renderUnit(waveUnits[0], n);
        else if (waveUnits.size() > 1)
        {
            for (const int unit : waveUnits)
            {
                if (unit == previewUnit)
                    previewPad.confineNextBlock(true);
                else
                    columns[(size_t) unit]->confineNextBlock();
            }
            // The sum takes the buffers in column order, whichever thread rendered which.
            std::sort(waveUnits.begin(), waveUnits.end(), [this](int a, int b) {
                const auto costA = unitCostOf(a).before, costB = unitCostOf(b).before;
                return costA != costB ? costA > costB : a < b;
            });
            handedWave = true;
            struct Wave
            {
                SessionAudioProcessor& self;
                const int* units;
                int n;
                void operator()(int job, int participant) const noexcept
                {
                    if (participant == 0)
                    {
                        self.renderTimedUnit(units[job], n);
                        return;
                    }
                    const fx::ScopedScratchBuffer scratch(*self.workerScratch[(size_t) participant - 1]);
                    self.renderTimedUnit(units[job], n);
                }
            } wave { *this, waveUnits.data(), n };
            workers->run((int) waveUnits.size(), wave);
        }
        // The unit that may act beyond its column: alone, after those before it.
        if (end < count)
            renderUnit(units[end], n);
        first = end + 1;
    }
}

void SessionAudioProcessor::renderUnit(int unit, int n)
{
    if (unit == previewUnit)
    {
        previewBuffer.setSize(unitChannels, n, false, false, true);
        previewPad.processBlock(previewBuffer, stageMidi);
        previewRendered = true;
        return;
    }
    auto& own = columnBuffers[(size_t) unit];
    own.setSize(unitChannels, n, false, false, true);
    own.clear();
    columns[(size_t) unit]->processBlock(own, stageMidi);
}

void SessionAudioProcessor::renderTimedUnit(int unit, int n)
{
    const auto start = std::chrono::steady_clock::now();
    renderUnit(unit, n);
    auto& cost = unitCostOf(unit); // the unit's own: a job touches only its unit's
    cost.before = cost.last;
    cost.last = (std::chrono::steady_clock::now() - start).count();
}

void SessionAudioProcessor::sumColumns(juce::AudioBuffer<float>& buffer, int first, int last)
{
    const int n = buffer.getNumSamples();
    const int channels = std::min(unitChannels, buffer.getNumChannels());
    for (int j = first; j < last; ++j)
    {
        const auto& own = columnBuffers[(size_t) j];
        if (!own.hasBeenCleared())
            for (int ch = 0; ch < channels; ++ch)
                buffer.addFrom(ch, 0, own, ch, 0, n);
    }
}

void SessionAudioProcessor::applyMasterVolume(juce::AudioBuffer<float>& buffer, bool rampToTarget)
{
    const float target = getParameterValue(muteParameter) >= 0.5f
                             ? 0.0f
                             : getParameterValue(volumeParameter) * 2.0f * getParameterValue(gainParameter);
    const int n = buffer.getNumSamples();
    if (buffer.hasBeenCleared())
    {
        // Zeros times a gain of 0 or more are the same zeros.
        lastMasterGain = target;
        return;
    }
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        if (rampToTarget && target != lastMasterGain)
            qorv::applyGainRamp(buffer.getWritePointer(ch), n, lastMasterGain, target);
        else if (target != 1.0f)
            juce::FloatVectorOperations::multiply(buffer.getWritePointer(ch), target, n);
    }
    lastMasterGain = target;
}

void SessionAudioProcessor::renderPreview(juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    if (!std::exchange(previewRendered, false))
        previewPad.processBlock(previewBuffer, stageMidi);
    if (previewBuffer.hasBeenCleared())
        return;
    applyMasterVolume(previewBuffer, false);
    for (int ch = 0; ch < std::min(2, buffer.getNumChannels()); ++ch)
        buffer.addFrom(ch, 0, previewBuffer, ch, 0, n);
}

void SessionAudioProcessor::updateMasterRoll()
{
    const bool on = getParameterValue(rollParameter) >= 0.5f;
    const double beats = rollLengthFromIndex(rollIndexFromNormal(getParameterValue(rollValueParameter)));
    const double length = on ? beats * beatDuration : 0.0;
    if (length == lastMasterRollMs)
        return;
    lastMasterRollMs = length;
    driveRoll(*masterRoll, masterRollTweak, length);
}

void SessionAudioProcessor::driveRoll(fx::LoopRollFx& roll, fx::MultiTweak<1>& scratch, double lengthMs)
{
    if (lengthMs <= 0.0)
    {
        roll.requestStop();
        return;
    }
    // The roll's own "Length" tweak: its effect-wide index 0 is redirected to the length's beat
    // division, which moves nothing while the length is not synchronised to the effect's clock.
    scratch.fill(fx::LoopRollFx::normaliseLength(lengthMs));
    roll.setOwnTweak(0, scratch);
    roll.requestState(fx::Fx::on);
}

// ---------------------------------------------------------------------------------------------------------------------
// Link

void SessionAudioProcessor::numPeersChanged(unsigned int count)
{
    session.postSessionMessage(Session::linkPeersMessage, (int) count);
}

void SessionAudioProcessor::tempoChanged(double bpm)
{
    const float value = (float) (bpm / bpmScale);
    if (getParameterValue(targetBpmParameter) != value)
        setParameterValue(targetBpmParameter, value, true);
}

// ---------------------------------------------------------------------------------------------------------------------
// Conversions

float SessionAudioProcessor::gainDbToNormal(float db) { return std::min(std::pow(10.0f, db / 20.0f) * 0.5f, 1.0f); }

float SessionAudioProcessor::normalToGainDb(float value) { return 20.0f * std::log10(2.0f * value); }

float SessionAudioProcessor::rollLengthToNormal(double beats)
{
    if (beats <= 0.0)
        return 0.0f;
    for (int i = 0; i < numRollLengths; ++i)
        if (std::abs(sessionRollLengths[i] - beats) <= 0.001)
            return (float) i / 10.0f;
    return 1.0f;
}

double SessionAudioProcessor::rollLengthFromIndex(int index)
{
    return index >= 0 && index < numRollLengths ? sessionRollLengths[index] : 0.0;
}

int SessionAudioProcessor::rollIndexFromNormal(float value) { return (int) std::lround(value * 10.0f); }

float SessionAudioProcessor::levelToDisplay(float level)
{
    const float d = level > 0.0f ? 20.0f * std::log10(level) : -std::numeric_limits<float>::infinity();
    float display = 0.0f;
    if (d < -70.0f)
        display = 0.0f;
    else if (d < -60.0f)
        display = (d + 70.0f) * 0.0025f;
    else if (d < -50.0f)
        display = (d + 60.0f) * 0.005f + 0.025f;
    else if (d < -40.0f)
        display = (d + 50.0f) * 0.0075f + 0.075f;
    else if (d < -30.0f)
        display = (d + 40.0f) * 0.015f + 0.15f;
    else if (d < -20.0f)
        display = (d + 30.0f) * 0.02f + 0.3f;
    else
        display = (d + 20.0f) * 0.025f + 0.5f;
    return display * 0.85f;
}
} // namespace tarvelion_engine
