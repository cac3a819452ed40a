/*
 * Lets callers steer the session's audio processor by leaving work for the audio side instead of
 * doing it on the spot. Pad play requests, the preview and pad exchanges are stored under
 * getAudioLock() with a dirty or queued flag, which servePadRequests() and applyPadExchanges()
 * later clear as they carry the work out. Mini effects are built aside and swapped in whole. Mute,
 * volume, gain, solo, roll and meter switches are kept as normalised parameter values that
 * setParameterValue() writes.
 */
#include "engine/audio/BlockScope.h"
#include "engine/audio/SessionAudioProcessor.h"
#include "engine/audio/TarvelionAudioIO.h"
#include "engine/session/DrummingGrid.h"
#include "engine/session/Session.h"
#include "engine/session/VstMidi.h"

#include <algorithm>

namespace tarvelion_engine
{
// ---------------------------------------------------------------------------------------------------------------------
// Lock and access

const juce::CriticalSection& SessionAudioProcessor::getAudioLock() const
{
    // With an open device outside the plug-in build this is the device manager's own callback
    // lock, so holding it keeps the audio callback out. The answer changes as a device opens or
    // closes, so ask for the lock anew for each guard.
    if (!pluginBuild)
        if (auto* device = TarvelionAudioIO::getInstanceWithoutCreating())
            if (device->getCurrentDevice() != nullptr)
                return device->getDeviceManager().getAudioCallbackLock();
    return processorLock;
}

SessionBeatDevice* SessionAudioProcessor::getBeatDevice(int index) const
{
    return index >= 0 && index < (int) beatDevices.size() ? beatDevices[(size_t) index].get() : nullptr;
}

GroupAudioProcessor* SessionAudioProcessor::getColumnProcessor(int index) const
{
    return index >= 0 && index < (int) columns.size() ? columns[(size_t) index].get() : nullptr;
}

qorv::MiniFx* SessionAudioProcessor::getAudioFx(int index) const
{
    // Entry 0 belongs to no column: swapMiniFxLists() gives column c the effect at c + 1. The
    // pointer is borrowed from the list and is null while audioFx is off.
    return audioFx && index >= 0 && index < (int) miniFx.size() ? miniFx[(size_t) index].get() : nullptr;
}

void SessionAudioProcessor::setParameterValue(int localId, float value, bool notify)
{
    const int index = getLocalParameterId(localId);
    // An id with no local parameter is ignored here, and getParameterValue() reads it as 0.
    if (index < 0)
        return;
    const bool insideBlock = block_scope::isInsideBlock();
    setParameterAndNotifyHost(index, value, notify && !insideBlock);
    // A change made inside an audio block must not call the host's listeners from there. It leaves
    // one bit per parameter instead, so index 3 sets mask 8, and repeated changes before the
    // delivery merge into one notice. The 32-bit mask has room for indices 0 to 31.
    if (notify && insideBlock)
    {
        deferredNotices.fetch_or(juce::uint32 { 1 } << index, std::memory_order_acq_rel);
        noticeRelay.request();
    }
}

void SessionAudioProcessor::notifyDeferredParameters()
{
    // Message thread: each parameter once, with the value it holds now.
    const auto pending = deferredNotices.exchange(0, std::memory_order_acq_rel);
    // The exchange above took and cleared the bits in one step, so a bit set during this loop is
    // kept for the next call.
    for (int index = 0; index < numParameters; ++index)
        if ((pending & (juce::uint32 { 1 } << index)) != 0)
        {
            JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
            sendParamChangeMessageToListeners(index, parameters[index].value.load(std::memory_order_relaxed));
            JUCE_END_IGNORE_WARNINGS_GCC_LIKE
        }
}

float SessionAudioProcessor::getParameterValue(int localId)
{
    const int index = getLocalParameterId(localId);
    return index < 0 ? 0.0f : parameters[index].value.load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------------------------------
// Requests

void SessionAudioProcessor::setPadPlayRequest(int column, int row, bool play, bool pending)
{
    // A negative column means the first column past the pad columns, which is where the drumming
    // grid's slots begin.
    if (column < 0)
        column = padColumns;
    if (column >= (int) padRequests.size() || row < 0 || row >= rows)
        return;
    const juce::ScopedLock guard(getAudioLock());
    // One slot per pad: a newer request replaces an unserved one, so a start followed quickly by a
    // stop leaves just the stop.
    auto& entry = padRequests[(size_t) column][(size_t) row];
    entry.play = play;
    entry.pending = pending;
    padRequestsDirty = true;
}

// Makes the next servePadRequests() walk the table and work out the active state afresh, without
// making any entry pending.
void SessionAudioProcessor::markPadRequestsDirty()
{
    const juce::ScopedLock guard(getAudioLock());
    padRequestsDirty = true;
}

void SessionAudioProcessor::setPreviewPlayRequest(bool play, bool immediate)
{
    const juce::ScopedLock guard(getAudioLock());
    // The two settings go together: a preview that is not immediate starts in sync and resets when
    // stopped, an immediate one does neither. servePadRequests() acts on them once dirty is set.
    preview.play = play;
    preview.synced = !immediate;
    preview.resetOnStop = !immediate;
    preview.dirty = true;
}

bool SessionAudioProcessor::queuePadExchange(int sourceColumn, int sourceRow, int destinationColumn, int destinationRow)
{
    const juce::ScopedLock guard(getAudioLock());
    // A full queue refuses the exchange, so the list never grows past exchangeCapacity and the
    // caller has to look at the result.
    if (exchanges.size() >= exchangeCapacity)
        return false;
    exchanges.push_back({ sourceColumn, sourceRow, destinationColumn, destinationRow });
    exchangesQueued = true;
    return true;
}

// For callers that can't wait for the queue to be applied elsewhere. applyPadExchanges() takes no
// lock itself, so it is held here.
void SessionAudioProcessor::applyPadExchangesNow()
{
    const juce::ScopedLock guard(getAudioLock());
    applyPadExchanges();
}

// Columns below padColumns are looked up in the session's grid, the later ones in the drumming
// grid as one running index. With 4 rows and 8 pad columns, column 9 row 2 gives 2 + 4 * (9 - 8) =
// 6. Null means there is no pad or no grid.
PadAudioProcessor* SessionAudioProcessor::findRequestedPad(int column, int row) const
{
    if (column < padColumns)
    {
        auto* pad = session.getGridPad(0, column, row);
        return pad != nullptr ? pad->getAudioProcessor() : nullptr;
    }
    auto* grid = drummingGrid.load();
    return grid != nullptr ? grid->getProcessor(row + rows * (column - padColumns)) : nullptr;
}

// Settles whether the session is active, from cheap signs to costly ones: the focused pad, the
// pending requests, the pad columns, then the sample recorder. The preview is served last and has
// no part in that result.
void SessionAudioProcessor::servePadRequests(bool bypassed)
{
    bool active = sessionActive.load();
    // With no new requests the walk is skipped. The old state then holds only while the focused
    // pad is busy; otherwise the column scan below has to find a reason to stay active.
    if (!padRequestsDirty)
        active = active && session.isFocusedPadBusy();
    else
    {
        // Cleared before the walk, because the walk sets it again when a pad has to wait for its
        // clock.
        padRequestsDirty = false;
        const bool wasActive = active;
        active = session.isFocusedPadBusy();
        bool walk = true;
        for (size_t c = 0; c < padRequests.size() && walk; ++c)
            for (size_t r = 0; r < padRequests[c].size() && walk; ++r)
            {
                auto& entry = padRequests[c][r];
                if (!entry.pending)
                    continue;
                // Cleared before the lookup, so a request for a missing pad is dropped rather than
                // tried again at each call.
                entry.pending = false;
                auto* pad = findRequestedPad((int) c, (int) r);
                if (pad == nullptr)
                    continue;
                if (!entry.play)
                {
                    // A stop request leaves active as it is; pads still playing are found by the
                    // column scan.
                    if (pad->isPlaying())
                        pad->stop(true);
                    continue;
                }
                active = true;
                bool started = false;
                // A pad needs a running clock, so stopped free-running clocks are started first.
                for (auto& device : beatDevices)
                    if (device->getClock().isFreeRunning() && !device->getClock().isRunning())
                    {
                        device->startIfStopped();
                        started = true;
                    }
                if (started)
                {
                    // The pad starts in the next block, on the running clock.
                    entry.pending = true;
                    // Only a session that was idle before this call has its clock bypass lifted
                    // here.
                    if (!wasActive)
                        setParameterValue(bypassClockParameter, 0.0f, false);
                    padRequestsDirty = true;
                    // The entries not reached stay pending, and the flag set above brings the next
                    // call back to them. That call finds the clocks running, so it goes on to
                    // start the pads.
                    walk = false;
                }
                else if (!pad->isPlaying())
                    pad->start(true);
            }
    }
    // The pad columns the last blocks left out found when they settled what they would find now.
    int c = 0;
    // The result kept from the rest is good only while neither the wake count nor the pad list
    // count has moved. The scan then begins at padEnd; otherwise it begins at column 0.
    if (!active && deepRest.armed && deepRest.wakes == realtime::RestWake::read()
        && deepRest.padLists == GroupAudioProcessor::getPadListChanges())
    {
        active = deepRest.waiting;
        c = deepRest.padEnd;
    }
    // One busy column is enough, so the scan ends at the first.
    for (; c < padColumns && !active; ++c)
        active = columns[(size_t) c]->hasPadPlayingOrWaiting();
    // A recording keeps the session active with no pad playing, and needs the clock, so the bypass
    // is lifted.
    if (sampleRecorder->isRecording() && !active)
    {
        active = true;
        setParameterValue(bypassClockParameter, 0.0f, false);
    }
    sessionActive.store(active);

    if (preview.dirty)
    {
        preview.dirty = false;
        // While bypassed the preview starts unsynced, whatever was asked for.
        if (preview.play)
            previewPad.start(!bypassed && preview.synced);
        else
            previewPad.stop(preview.resetOnStop);
    }
}

// Exchanges run in the order they were queued, so a later one sees the pads where the earlier ones
// put them. A pair with one pad in the columns and the other in the drumming grid matches neither
// branch and is dropped.
void SessionAudioProcessor::applyPadExchanges()
{
    if (!exchangesQueued)
        return;
    exchangesQueued = false;
    for (const auto& exchange : exchanges)
    {
        const bool drumSource = exchange.sourceColumn >= padColumns;
        if (!drumSource && exchange.destinationColumn < padColumns)
            exchangeColumnPads(exchange);
        else if (drumSource && exchange.destinationColumn >= padColumns)
        {
            if (auto* grid = drummingGrid.load())
                grid->swapPads(exchange.sourceRow + rows * (exchange.sourceColumn - padColumns),
                               exchange.destinationRow + rows * (exchange.destinationColumn - padColumns));
        }
    }
    exchanges.clear(); // keeps its room
}

// Swaps two pads in the column processors and in the session's grid, then turns what was playing
// into fresh requests for servePadRequests().
void SessionAudioProcessor::exchangeColumnPads(const PadExchange& e)
{
    auto* source = session.getGridPad(0, e.sourceColumn, e.sourceRow);
    auto* destination = session.getGridPad(0, e.destinationColumn, e.destinationRow);
    auto* sourceColumn = getColumnProcessor(e.sourceColumn);
    auto* destinationColumn = getColumnProcessor(e.destinationColumn);
    // All of these are checked before the first change, so an exchange is either done whole or not
    // at all.
    if (source == nullptr || destination == nullptr || source->getAudioProcessor() == nullptr
        || destination->getAudioProcessor() == nullptr || sourceColumn == nullptr || destinationColumn == nullptr)
        return;
    auto* sourceProcessor = source->getAudioProcessor();
    auto* destinationProcessor = destination->getAudioProcessor();
    sourceProcessor->swapQuantizedAction(*destinationProcessor);
    // The playing states and rows are read before the swap, since afterwards they would describe
    // the new arrangement.
    const bool sourcePlayed = sourceProcessor->isPlaying();
    const bool destinationPlayed = destinationProcessor->isPlaying();
    const int sourceColumnRow = session.getPlayingRow(e.sourceColumn);
    const int destinationColumnRow = session.getPlayingRow(e.destinationColumn);

    // The columns and the session's grid must change together: the columns hold the processors,
    // while findRequestedPad() finds them through the grid.
    sourceColumn->setPad(e.sourceRow, destinationProcessor);
    destinationColumn->setPad(e.destinationRow, sourceProcessor);
    session.swapGridPads(e.sourceColumn, e.sourceRow, e.destinationColumn, e.destinationRow);

    // A moved pad that played keeps playing unless its new column already plays another row.
    const auto rewrite = [this](int column, int row, int reportedRow) {
        // Say a playing pad moves to column 2, row 3. If that column reported no row, or row 3,
        // play is true and the pad carries on. If it reported row 5, play is false and the pad is
        // stopped, so row 5 keeps the column.
        auto& entry = padRequests[(size_t) column][(size_t) row];
        entry.play = reportedRow < 0 || reportedRow == row;
        entry.pending = true;
        padRequestsDirty = true;
    };
    if (destinationPlayed)
        rewrite(e.sourceColumn, e.sourceRow, sourceColumnRow);
    if (sourcePlayed)
        rewrite(e.destinationColumn, e.destinationRow, destinationColumnRow);
}

// ---------------------------------------------------------------------------------------------------------------------
// Mini effects

void SessionAudioProcessor::makeMiniFxInto(std::vector<core::Ref<qorv::MiniFx>>& list, qorv::MiniFxFactory* maker)
{
    // One effect more than there are columns, for entry 0. They all follow the first beat device's
    // clock, so at least one device must exist by now.
    for (size_t i = 0; i < columns.size() + 1; ++i)
    {
        core::Ref<qorv::MiniFx> effect = new qorv::MiniFx(maker, 1);
        effect->setBeatClock(&beatDevices[0]->getClock());
        if (prepared)
            effect->prepare({ preparedRate, preparedBlockSize });
        list.push_back(effect);
    }
}

void SessionAudioProcessor::reloadMiniFx(juce::MessageListener* target, juce::Message* message)
{
    if (!audioFx)
        return;
    const juce::ScopedLock guard(getAudioLock());
    swapTarget = target;
    swapMessage = message;
    deleteSpareMiniFx();
    // The old registry and factory are kept as spares instead of being destroyed, because the
    // effects made from them stay in use until the swap.
    sparePresets = std::exchange(presets, std::make_unique<fx::PresetRegistry>());
    spareFactory = std::exchange(factory, std::make_unique<TarvelionMiniFxFactory>(presets.get()));
    makeMiniFxInto(spareMiniFx, factory.get());
    // Once prepared, the lists may be in use by a running block, so the swap is left to
    // applyMiniFxSwap(). Before that it can be done here at once.
    if (prepared)
        miniFxSwapPending.store(true);
    else
    {
        swapMiniFxLists();
        postSwapMessage();
    }
}

void SessionAudioProcessor::applyMiniFxSwap()
{
    // Taking the flag with an exchange makes one reload swap once. The message is not posted from
    // here but asked for through swapRelay.
    if (!miniFxSwapPending.exchange(false))
        return;
    swapMiniFxLists();
    swapRelay.request();
}

void SessionAudioProcessor::swapMiniFxLists()
{
    miniFx.swap(spareMiniFx);
    // The columns hold plain pointers, so they must be moved to the new effects before the old
    // ones, now in the spare list, are deleted.
    for (size_t c = 0; c < columns.size() && c + 1 < miniFx.size(); ++c)
        columns[c]->setMiniFx(miniFx[c + 1].get());
}

void SessionAudioProcessor::postSwapMessage()
{
    if (swapTarget != nullptr && swapMessage != nullptr)
        swapTarget->postMessage(swapMessage.get());
    // Letting go of the message means it is posted once at most. The message queue holds its own
    // reference to a posted message.
    swapMessage = nullptr;
}

// Also called by reloadMiniFx() with the lock already held, which works because a
// juce::CriticalSection can be entered again by its owner.
void SessionAudioProcessor::deleteSpareMiniFx()
{
    const juce::ScopedLock guard(getAudioLock());
    if (miniFxSwapPending.load())
        return; // the spare list is the one coming in
    for (auto& effect : spareMiniFx)
        if (prepared)
            effect->release();
    // The effects go before the factory that made them, and the factory before the registry it was
    // given a pointer to.
    spareMiniFx.clear();
    spareFactory.reset();
    sparePresets.reset();
}

// ---------------------------------------------------------------------------------------------------------------------
// Sample recording

void SessionAudioProcessor::armSampleRecording(PadAudioProcessor& pad, juce::OutputStream* stream, int lengthInBeats,
                                               bool overdub)
{
    sampleRecorder->arm(pad, stream, lengthInBeats, overdub, !pad.isTimeStretching());
}

void SessionAudioProcessor::setSampleRecording(bool on)
{
    if (on)
        sampleRecorder->start();
    else
        sampleRecorder->stopIfRecording();
}

void SessionAudioProcessor::cancelSampleRecording() { sampleRecorder->cancel(); }

// ---------------------------------------------------------------------------------------------------------------------
// Master controls

bool SessionAudioProcessor::setSolo(int column, bool on)
{
    const int all = (int) columns.size();
    const bool soloActive = getParameterValue(soloActiveParameter) >= 0.5f;
    // False means nothing changed. Switching off needs no matching column, while switching on for
    // another column moves the solo there.
    if (soloActive == on && (!on || scaledIndex(getParameterValue(soloColumnParameter), all) == column))
        return false;
    if (on)
    {
        // The column is stored as a fraction, so column 3 of 8 becomes 0.375. It has to be read
        // back with the same column count.
        setParameterValue(soloColumnParameter, (float) column / (float) all, false);
        setParameterValue(soloActiveParameter, 1.0f, false);
    }
    else
        setParameterValue(soloActiveParameter, 0.0f, false);
    // All columns are told, so the one soloed before is released in the same pass.
    for (int c = 0; c < all; ++c)
        columns[(size_t) c]->setSoloed(on && c == column);
    return true;
}

bool SessionAudioProcessor::isSoloed(int column)
{
    return getParameterValue(soloActiveParameter) >= 0.5f
           && scaledIndex(getParameterValue(soloColumnParameter), (int) columns.size()) == column;
}

void SessionAudioProcessor::setMuted(bool mute)
{
    if (isMuted() != mute)
        setParameterValue(muteParameter, mute ? 1.0f : 0.0f, false);
}

bool SessionAudioProcessor::isMuted() { return getParameterValue(muteParameter) >= 0.5f; }

void SessionAudioProcessor::setMasterVolume(float value)
{
    if (getParameterValue(volumeParameter) != value)
        setParameterValue(volumeParameter, value, false);
}

float SessionAudioProcessor::getMasterVolume() { return getParameterValue(volumeParameter); }

void SessionAudioProcessor::setMasterGainDb(float db)
{
    // Held to 12 dB either way before the comparison, so asking for 20 dB twice writes nothing the
    // second time.
    db = juce::jlimit(-12.0f, 12.0f, db);
    if (db != getMasterGainDb())
        setParameterValue(gainParameter, gainDbToNormal(db), false);
}

float SessionAudioProcessor::getMasterGainDb() { return normalToGainDb(getParameterValue(gainParameter)); }

// Index 0 is the master here and index n is column n - 1, unlike the meter and analysis calls,
// where -1 is the master. A length of zero beats or less turns the roll off.
void SessionAudioProcessor::setRoll(int index, double beats)
{
    const float on = beats > 0.0 ? 1.0f : 0.0f;
    const float value = rollLengthToNormal(beats);
    if (index == 0)
    {
        setParameterValue(rollParameter, on, false);
        setParameterValue(rollValueParameter, value, false);
    }
    else if (auto* column = getColumnProcessor(index - 1))
    {
        column->setParameterValue(GroupAudioProcessor::rollParameter, on, false);
        column->setParameterValue(GroupAudioProcessor::rollValueParameter, value, false);
    }
}

void SessionAudioProcessor::setTempo(double bpm)
{
    // Link hears of the tempo even while it is switched off. Only when it is on does the target
    // tempo parameter stay untouched.
    if (link != nullptr)
    {
        link->requestTempo(bpm);
        if (linkEnabled.load())
            return;
    }
    setParameterValue(targetBpmParameter, (float) (bpm / bpmScale), false);
}

void SessionAudioProcessor::setAbletonLinkEnabled(bool on)
{
    if (link == nullptr || linkEnabled.load() == on)
        return;
    linkEnabled.store(on);
    link->setEnabled(on);
    session.setLinkEnabled(on);
}

// Asks Link itself, not the linkEnabled flag.
bool SessionAudioProcessor::isAbletonLinkEnabled() const { return link != nullptr && link->isEnabled(); }

// ---------------------------------------------------------------------------------------------------------------------
// The plug-in host

void SessionAudioProcessor::setPluginMidiBridge(VstMidi* bridge)
{
    const juce::ScopedLock guard(getAudioLock());
    midiBridge = bridge;
}

void SessionAudioProcessor::setHostSyncEnabled(bool on)
{
    if (pluginBuild)
        hostSync.store(on);
}

void SessionAudioProcessor::setHostPositionInfo(const juce::AudioPlayHead::CurrentPositionInfo& info)
{
    // An unchanged position raises no flag, so hostRecordNew marks real changes only.
    if (info == hostPosition)
        return;
    hostPosition = info;
    hostRecordNew = true;
}

void SessionAudioProcessor::setHostParameters(juce::AudioProcessorParameter* volume,
                                              const std::vector<GroupAudioProcessor::HostParameters>& columnParameters)
{
    const juce::ScopedLock guard(getAudioLock());
    hostVolume.setHostParameter(volume);
    // Goes by the shorter of the two counts; columns beyond it keep the parameters they had.
    for (int c = 0; c < padColumns && c < (int) columnParameters.size(); ++c)
        columns[(size_t) c]->setHostParameters(columnParameters[(size_t) c]);
}

void SessionAudioProcessor::exchangeHostParameters()
{
    // The host's value is taken before ours is pushed; the other way round, a change made in the
    // host could be overwritten by our older value.
    if (float value = 0.0f; hostVolume.takeHostValue(value))
        setParameterValue(volumeParameter, value, true);
    bool pushed = hostVolume.push(getParameterValue(volumeParameter));
    // The call stands left of the || so that each column is synced even after an earlier one has
    // pushed.
    for (auto& column : columns)
        pushed = column->syncHostParameters() || pushed;
    if (pushed)
        hostRelay.request();
}

void SessionAudioProcessor::notifyHostOfPushes()
{
    hostVolume.notifyHostOfPush();
    for (auto& column : columns)
        column->notifyHostOfPushes();
}

// ---------------------------------------------------------------------------------------------------------------------
// Meters and analysis

float SessionAudioProcessor::getMasterVuMeterLevel(int channel) const
{
    return levelToDisplay(masterMeter.getLevel(channel));
}

float SessionAudioProcessor::getInputVuMeterLevel(int channel) const
{
    return levelToDisplay(inputMeter.getLevel(channel));
}

// Index -1 reads the master and 0 upwards the columns. An unknown column gives 0 and leaves the
// output buffer untouched.
int SessionAudioProcessor::getSpectrum(int index, float* out, int count, float smoothing)
{
    if (index == -1)
        return readSpectrum(out, count, smoothing);
    auto* column = getColumnProcessor(index);
    return column != nullptr ? column->readSpectrum(out, count, smoothing) : 0;
}

int SessionAudioProcessor::getPastAudio(int index, float* out, int count, int channel)
{
    if (index == -1)
        return readPastAudio(out, count, channel);
    auto* column = getColumnProcessor(index);
    return column != nullptr ? column->readPastAudio(out, count, channel) : 0;
}

void SessionAudioProcessor::setNeedFFT(int index, bool on)
{
    if (index == -1)
        setParameterValue(needFftParameter, on ? 1.0f : 0.0f, false);
    else if (auto* column = getColumnProcessor(index))
        column->setParameterValue(GroupAudioProcessor::needFftParameter, on ? 1.0f : 0.0f, false);
}

void SessionAudioProcessor::setNeedPastAudio(int index, bool on)
{
    if (index == -1)
        setParameterValue(needPastAudioParameter, on ? 1.0f : 0.0f, false);
    else if (auto* column = getColumnProcessor(index))
        column->setParameterValue(GroupAudioProcessor::needPastAudioParameter, on ? 1.0f : 0.0f, false);
}
} // namespace tarvelion_engine
