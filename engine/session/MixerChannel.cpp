/*
 * Drives one grid column as a mixer strip: a control input reaches a setter, the setter writes to
 * every group processor, and the primary group's value is read back and published. Parameter
 * changes reported by the primary group take a second path, in which a callback sets atomic marks,
 * a relay calls handleAsyncUpdate, and that publishes, tells listeners and writes the bound column
 * record. The primary group has to be groups[0], because the getters read their value there. A
 * poll adds the meter level and mute changes that arrive without a callback. Pads are reached
 * under padLock, for processor binding, stopping, colours and fanned-out settings.
 */
#include "engine/session/MixerChannel.h"

#include "control/ControlCenter.h"
#include "engine/audio/GroupAudioProcessor.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"
#include "samples/SamplePack.h"

#include <algorithm>
#include <cmath>

namespace tarvelion_engine
{
namespace
{
constexpr double mixerMeterEpsilon = 2.220446049250313e-16; // 2^-52

/** The note-division index (0..10: 1/16 ... 64 beats) of a quantise in beats, 11 when none matches. */
int mixerDivisionOfBeats(double beats)
{
    // The index in this table is the result, so the order of the entries matters. A quantise of
    // 4.0 beats gives 6, and 3.0 beats lies more than 0.001 from every entry and gives noDivision.
    static constexpr double divisions[] = { 0.0625, 0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0, 64.0 };
    for (int i = 0; i < (int) std::size(divisions); ++i)
        if (std::abs(beats - divisions[i]) <= 0.001)
            return i;
    return clocks::BeatClock::noDivision;
}
} // namespace

// Declares the family first, then the controls, and registers with the control centre last, so the
// channel is complete when the centre takes it.
MixerChannel::MixerChannel(int columnIndex, control::ControlCenter* centre)
    : control::Controlled(nullptr, centre), column(columnIndex)
{
    using control::IntegerKind;
    using control::LogicKind;
    using control::NormalKind;
    using control::RealKind;
    // Device numbers start at 1, so column 0 is device 1. publish builds its addresses with the
    // same sum, and the two must stay equal.
    setFamily(familyCode, (juce::uint8)(column + 1), "Column");
    addValueControl<NormalKind>(volumeId, "ColumnVolume", "Column Volume", &MixerChannel::setColumnVolume,
                                &MixerChannel::getColumnVolume);
    // Decibels travel as a real value: a normal one would be clamped to 0..1.
    addValueControl<RealKind>(gainId, "ColumnGain", "Column Gain", &MixerChannel::setColumnGain,
                              &MixerChannel::getColumnGain);
    addValueControl<LogicKind>(muteId, "ColumnMute", "Column Mute", &MixerChannel::setColumnMute,
                               &MixerChannel::isColumnMuted);
    addValueControl<NormalKind>(eqBassId, "ColumnEqBass", "Column Eq Bass", &MixerChannel::setColumnEqBass,
                                &MixerChannel::getColumnEqBass);
    addValueControl<NormalKind>(eqMidId, "ColumnEqMid", "Column Eq Mid", &MixerChannel::setColumnEqMid,
                                &MixerChannel::getColumnEqMid);
    addValueControl<NormalKind>(eqTrebId, "ColumnEqTreb", "Column Eq Treb", &MixerChannel::setColumnEqTreb,
                                &MixerChannel::getColumnEqTreb);
    addValueControl<LogicKind>(soloId, "ColumnSolo", "Column Solo", &MixerChannel::setColumnSolo,
                               &MixerChannel::isColumnSolo);
    // An output has a getter and no setter: the level can be read and published, but not set from
    // outside.
    addOutputControl<NormalKind>(vuMeterId, "ColumnVuMeter", "Column VuMeter", &MixerChannel::getMeterLevel);
    addValueControl<NormalKind>(biFilterId, "BiFilter", "BiFilter", &MixerChannel::setBiFilter,
                                &MixerChannel::getBiFilter);
    addValueControl<IntegerKind>(colorIdId, "ColorId", "Color Id", &MixerChannel::setColorIdInput,
                                 &MixerChannel::getColorId);
    addInputControl(stopPadsId, "StopPads", "Stop all pads in column", &MixerChannel::stopPads);
    if (auto* controlCentre = getControlCenter())
        controlCentre->registerControllable(*this);
}

MixerChannel::~MixerChannel()
{
    // Withdrawing comes first, so the control centre has let go of the channel before the record
    // behind its solo and colour getters is destroyed.
    withdrawFromControlCenter();
    columnRecord.reset();
}

// ---------------------------------------------------------------------------------------------------------------------
// Groups and pads

void MixerChannel::addGroupProcessor(GroupAudioProcessor* group)
{
    if (group == nullptr)
        return;
    // Listening to this group is what feeds audioProcessorParameterChanged.
    group->addListener(this);
    {
        // Pad i is paired with pad processor i by its position in the array. Only pads already
        // added are bound here, since addPad hands out no processor.
        const juce::ScopedLock guard(padLock);
        for (int i = 0; i < pads.size(); ++i)
            if (auto* pad = pads.getUnchecked(i))
                pad->setAudioProcessor(group->getPad(i));
    }
    groups.add(group);
    // Takes the current mute as the baseline, so the first pollMeter does not report a change that
    // never happened.
    lastMuteParameter = group->getParameterValue(GroupAudioProcessor::muteParameter);
}

// Adds no listener and binds no pads, so changes made directly on this group are not marked for
// delivery. It has to follow the primary group, or it would take the place at groups[0] that the
// getters read.
void MixerChannel::addExtraGroupProcessor(GroupAudioProcessor* group)
{
    if (group != nullptr)
        groups.add(group);
}

void MixerChannel::setGroup(int which, GroupAudioProcessor* group)
{
    // The size checks enforce the order: the primary group is accepted only into an empty list,
    // the drum group only as the second entry. Calls that come out of order or repeat a filled
    // slot do nothing.
    if (which == 0 && groups.isEmpty())
        addGroupProcessor(group);
    else if (which == 1 && groups.size() == 1)
        addExtraGroupProcessor(group);
}

// The array's index operator returns null for an index outside the list, so asking for a group
// that was not added is allowed.
GroupAudioProcessor* MixerChannel::getGroup(int which) const { return groups[which]; }

void MixerChannel::addPad(Pad* pad)
{
    const juce::ScopedLock guard(padLock);
    // A pad is held once, because its position decides which pad processor addGroupProcessor gives
    // it.
    pads.addIfNotAlreadyThere(pad);
}

void MixerChannel::removePad(Pad* pad)
{
    const juce::ScopedLock guard(padLock);
    pads.removeFirstMatchingValue(pad);
}

bool MixerChannel::hasPad(Pad* pad) const
{
    const juce::ScopedLock guard(padLock);
    return pads.contains(pad);
}

int MixerChannel::getNumPads() const
{
    const juce::ScopedLock guard(padLock);
    return pads.size();
}

Pad* MixerChannel::getPad(int index) const
{
    const juce::ScopedLock guard(padLock);
    return pads[index];
}

void MixerChannel::addListener(Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere(listener);
}

void MixerChannel::removeListener(Listener* listener) { listeners.removeFirstMatchingValue(listener); }

// With three listeners, if the one at index 2 removes itself, the size drops to 2 and the next
// index is min(2, 2) - 1 = 1, so neither of the others is skipped.
template <typename Call>
void MixerChannel::callListeners(Call&& call)
{
    // Last to first, re-reading the count: a listener that removes itself leaves the rest in place.
    for (int i = listeners.size() - 1; i >= 0; i = std::min(i, listeners.size()) - 1)
        call(*listeners.getUnchecked(i));
}

// ---------------------------------------------------------------------------------------------------------------------
// Publishing and the group parameters

void MixerChannel::publish(juce::uint16 id, const control::ControlValue& value)
{
    if (auto* centre = getControlCenter())
        centre->postState(
            control::ControlState(control::ControlAddress(familyCode, (juce::uint8)(column + 1), id), value));
}

// Writes the value to every group but publishes what the primary group holds afterwards, so
// observers see the value as the group kept it. Without groups nothing is published.
template <typename Set, typename Get>
void MixerChannel::setOnGroups(juce::uint16 id, double value, Set&& set, Get&& get)
{
    if (groups.isEmpty())
        return;
    // While this counter is above zero, parameter callbacks mark their change as the channel's
    // own. The later delivery then does not publish the same value a second time.
    ++ownWrites;
    for (auto* group : groups)
        set(*group, (float) value);
    --ownWrites;
    const double now = get();
    // Gain is the one control here sent as a real value, and it has to match the kind declared for
    // it in the constructor.
    publish(id, id == gainId ? control::ControlValue::real(now) : control::ControlValue::normal(now));
}

void MixerChannel::setColumnVolume(double value)
{
    setOnGroups(
        volumeId, value, [](GroupAudioProcessor& g, float v) { g.setVolume(v); }, [this] { return getColumnVolume(); });
}

double MixerChannel::getColumnVolume() const { return groups.isEmpty() ? 0.0 : groups[0]->getVolume(); }

void MixerChannel::setColumnGain(double db)
{
    setOnGroups(
        gainId, db, [](GroupAudioProcessor& g, float v) { g.setGainDecibels(v); }, [this] { return getColumnGain(); });
}

double MixerChannel::getColumnGain() const { return groups.isEmpty() ? 0.0 : groups[0]->getGainDecibels(); }

void MixerChannel::setEqBand(int band, double value)
{
    // Indexed by band, so band must be 0, 1 or 2, and the order must agree with the band numbers
    // the groups take in setEqGain.
    static constexpr juce::uint16 bandIds[] = { eqBassId, eqMidId, eqTrebId };
    setOnGroups(
        bandIds[band], value, [band](GroupAudioProcessor& g, float v) { g.setEqGain(band, v); },
        [this, band] { return getEqBand(band); });
}

double MixerChannel::getEqBand(int band) const { return groups.isEmpty() ? 0.0 : groups[0]->getEqGain(band); }

void MixerChannel::setColumnEqBass(double value) { setEqBand(0, value); }
double MixerChannel::getColumnEqBass() const { return getEqBand(0); }
void MixerChannel::setColumnEqMid(double value) { setEqBand(1, value); }
double MixerChannel::getColumnEqMid() const { return getEqBand(1); }
void MixerChannel::setColumnEqTreb(double value) { setEqBand(2, value); }
double MixerChannel::getColumnEqTreb() const { return getEqBand(2); }

void MixerChannel::setBiFilter(double value)
{
    setOnGroups(
        biFilterId, value,
        [](GroupAudioProcessor& g, float v) { g.setParameterValue(GroupAudioProcessor::biFilterParameter, v, true); },
        [this] { return getBiFilter(); });
}

double MixerChannel::getBiFilter() const
{
    return groups.isEmpty() ? 0.0 : groups[0]->getParameterValue(GroupAudioProcessor::biFilterParameter);
}

void MixerChannel::audioProcessorParameterChanged(juce::AudioProcessor* processor, int index, float)
{
    // Any thread, the audio thread included: markers and flags only; the relay delivers.
    GroupAudioProcessor* group = nullptr;
    // The callback hands over a plain AudioProcessor, so the group is found by comparing
    // addresses. A processor that is not in the list is ignored.
    for (auto* g : groups)
        if (static_cast<juce::AudioProcessor*>(g) == processor)
            group = g;
    if (group == nullptr)
        return;
    // The source has to be decided now: by the time the relay delivers, the setter has finished
    // and ownWrites is back down.
    const int mark = ownWrites.load() > 0 ? ownChange : outsideChange;
    switch (GroupAudioProcessor::getLocalParameterId(index))
    {
        case GroupAudioProcessor::volumeParameter: volumeMark.exchange(mark); break;
        case GroupAudioProcessor::muteParameter:
            // The state is stored before the flag is raised, so a delivery that sees the flag
            // reads this state or a newer one.
            muteParameterState.store(group->getParameterValue(GroupAudioProcessor::muteParameter) >= 0.5f);
            muteParameterChanged.store(true);
            break;
        case GroupAudioProcessor::eqHiParameter: highMark.exchange(mark); break;
        case GroupAudioProcessor::eqMidParameter: midMark.exchange(mark); break;
        case GroupAudioProcessor::eqLowParameter: lowMark.exchange(mark); break;
        case GroupAudioProcessor::biFilterParameter: filterMark.exchange(mark); break;
        // Parameters the channel does not mirror leave here, before the relay is asked for a
        // delivery.
        default: return;
    }
    updateRelay.request();
}

void MixerChannel::handleAsyncUpdate()
{
    // The flag is cleared before the state is read. A change that arrives in between raises it
    // again and gets a delivery of its own.
    if (muteParameterChanged.exchange(false))
    {
        const bool muted = muteParameterState.load();
        callListeners([this, muted](Listener& l) { l.mixerChannelMuteParameterChanged(this, muted); });
    }
    if (groups.isEmpty())
        return;
    // A change from outside is published here; a change by this channel was published by its setter.
    auto take = [this](std::atomic<int>& marker, juce::uint16 id, double value) {
        // Returns true when a change was pending, whichever side made it, so listeners and the
        // record follow both kinds. Only an outside change is published here.
        int expected = outsideChange;
        if (marker.compare_exchange_strong(expected, noChange))
        {
            publishNormal(id, value);
            // Publishing may lead to a write by this channel, so an own mark set meanwhile is
            // cleared too. A new outside mark does not match and stays for the next delivery.
            expected = ownChange;
            marker.compare_exchange_strong(expected, noChange);
            return true;
        }
        // The setter has already published this value, so the mark is only consumed.
        expected = ownChange;
        return marker.compare_exchange_strong(expected, noChange);
    };
    // Volume is the one value of this group that also goes to the listeners; the EQ bands and the
    // filter only update the record.
    if (const double volume = getColumnVolume(); take(volumeMark, volumeId, volume))
    {
        callListeners([this, volume](Listener& l) { l.mixerChannelVolumeChanged(this, volume); });
        if (columnRecord != nullptr)
            columnRecord->setLevel(volume, true);
    }
    // take stands before the record check on purpose: the && would otherwise skip it without a
    // record, leaving the mark set and the outside change unpublished.
    if (const double value = getColumnEqTreb(); take(highMark, eqTrebId, value) && columnRecord != nullptr)
        columnRecord->setEqTreb(value, true);
    if (const double value = getColumnEqMid(); take(midMark, eqMidId, value) && columnRecord != nullptr)
        columnRecord->setEqMid(value, true);
    if (const double value = getColumnEqBass(); take(lowMark, eqBassId, value) && columnRecord != nullptr)
        columnRecord->setEqBass(value, true);
    if (const double value = getBiFilter(); take(filterMark, biFilterId, value) && columnRecord != nullptr)
        columnRecord->setFilter(value, true);
}

// ---------------------------------------------------------------------------------------------------------------------
// Meter, mute, solo, colour, stop

double MixerChannel::combinedMeterLevel() const
{
    // Each group adds its share of the headroom left by those before it. Levels 0.5 and 0.4 give
    // 0.5, then 0.5 + 0.4 * 0.5 = 0.7. With inputs in 0..1 the sum stays in 0..1, and the order of
    // the groups does not matter.
    double level = 0.0;
    for (auto* group : groups)
        level += (double) group->getVuMeterLevel() * (1.0 - level);
    return level;
}

double MixerChannel::getMeterLevel() const { return combinedMeterLevel(); }

void MixerChannel::pollMeter()
{
    if (groups.isEmpty())
        return;
    // The group turns mute into its "Mute" parameter inside the audio block, where no listener is
    // called: the change is picked up here.
    const float mute = groups[0]->getParameterValue(GroupAudioProcessor::muteParameter);
    // Remembering the value makes each change count once. The flag and relay are the same ones the
    // parameter callback uses, so listeners are told from one place.
    if (mute != lastMuteParameter)
    {
        lastMuteParameter = mute;
        muteParameterState.store(mute >= 0.5f);
        muteParameterChanged.store(true);
        updateRelay.request();
    }
    const double level = combinedMeterLevel();
    // Compares with the last published level, so an unchanged meter posts nothing on each tick.
    if (std::abs(level - lastMeterLevel) > mixerMeterEpsilon)
    {
        lastMeterLevel = level;
        publishNormal(vuMeterId, level);
    }
}

// Applies mute to every group, then works with what the primary group reports, not with the
// argument. Unlike volume, it tells listeners and writes the record at once, without going through
// the relay. With no groups the reported state is false.
void MixerChannel::setColumnMute(bool muted)
{
    for (auto* group : groups)
        group->setMuted(muted);
    const bool flag = isColumnMuted();
    publish(muteId, control::ControlValue::logic(flag));
    callListeners([this, flag](Listener& l) { l.mixerChannelMuteChanged(this, flag); });
    if (columnRecord != nullptr)
        columnRecord->setMute(flag, true);
}

bool MixerChannel::isColumnMuted() const { return !groups.isEmpty() && groups[0]->isMuted(); }

// The session holds the solo state, so this only passes the request on and tells the listeners
// what was asked. ColumnSolo is published by refreshSolo.
void MixerChannel::setColumnSolo(bool on)
{
    if (auto* session = Session::getInstance())
        session->setColumnSolo(column, on);
    callListeners([this, on](Listener& l) { l.mixerChannelSoloChanged(this, on); });
}

// The session's answer wins; the record's stored solo counts only while there is no session.
bool MixerChannel::isColumnSolo() const
{
    if (auto* session = Session::getInstance())
        return session->isColumnSolo(column);
    return columnRecord != nullptr && columnRecord->isSolo();
}

void MixerChannel::refreshSolo()
{
    const bool solo = isColumnSolo();
    publish(soloId, control::ControlValue::logic(solo));
    if (columnRecord != nullptr)
        columnRecord->setSolo(solo, true);
}

int MixerChannel::getColorId() const
{
    return hasCustomColor() ? columnRecord->getColorId() : samples::SamplePackColumn::getDefaultColorId(column);
}

// A negative colour id in the record means that no colour was chosen.
bool MixerChannel::hasCustomColor() const { return columnRecord != nullptr && columnRecord->getColorId() >= 0; }

void MixerChannel::republishPadColours()
{
    forEachPad([](Pad& pad) { pad.publishColorOutputs(); });
}

// The record is written first because getColorId reads it back for the published value. Without a
// record the given id is not kept, and the column's default colour is published.
void MixerChannel::applyColorId(int colorId, bool save)
{
    if (columnRecord != nullptr)
        columnRecord->setColorId(colorId, save);
    republishPadColours();
    publish(colorIdId, control::ControlValue::integer(getColorId()));
}

void MixerChannel::stopPads()
{
    // The pack's quantise decides, not the pads' own.
    auto* session = Session::getInstance();
    // Without a session the quantise is taken as 4 beats, which is division 6.
    const int division = mixerDivisionOfBeats(session != nullptr ? session->getPackQuantize() : 4.0);
    forEachPad([division](Pad& pad) {
        if (pad.isPlaying())
            pad.requestStop(division);
    });
}

// ---------------------------------------------------------------------------------------------------------------------
// Column record

bool MixerChannel::bindColumnRecord(const samples::Database::DatabaseItem::Ptr& item)
{
    if (item == nullptr || item->getTableName() != samples::SamplePackColumn::tableName)
    {
        columnRecord.reset();
        return false;
    }
    // The row id tells a new record from a repeated call. When the same row comes again, as from
    // elementChanged, the record object is kept and level, filter and EQ are not applied again.
    const bool isNew = columnRecord == nullptr || columnRecord->getId() != item->getRowId();
    if (isNew)
    {
        columnRecord.reset();
        columnRecord = std::make_unique<samples::SamplePackColumn>(item);
        columnRecord->addListener(this);
        auto& record = *columnRecord;
        // The values go through the normal setters, so the groups receive them and the controls
        // are published as if a user had set them.
        setColumnVolume(record.getLevel());
        setBiFilter(record.getFilter());
        setColumnEqBass(record.getEqBass());
        setColumnEqMid(record.getEqMid());
        setColumnEqTreb(record.getEqTreb());
    }
    // Runs for a known row too, so an edit of mute or colour in the record reaches the groups and
    // pads.
    setColumnMute(columnRecord->isMute());
    republishPadColours();
    return true;
}

void MixerChannel::releaseColumnRecord() { columnRecord.reset(); }

// Reacts only to the record bound now; a notice about any other element is ignored.
void MixerChannel::elementChanged(samples::CollectionGenericElement* element)
{
    if (columnRecord != nullptr && element == columnRecord.get())
        bindColumnRecord(columnRecord->getItem());
}

// ---------------------------------------------------------------------------------------------------------------------
// Pad settings

template <typename Visit>
void MixerChannel::forEachPad(Visit&& visit)
{
    // The lock is held during all the visits, so the pad list cannot change under the loop. It is
    // re-entrant, so a visitor may call this channel's pad queries on the same thread, while other
    // threads wait.
    const juce::ScopedLock guard(padLock);
    for (auto* pad : pads)
        if (pad != nullptr)
            visit(*pad);
}

void MixerChannel::setOneShotRetriggerMode(bool on)
{
    forEachPad([on](Pad& pad) {
        // Pads of any other grid kind keep their setting, and setRetrigger itself also refuses
        // drumming pads.
        if (pad.getGridKind() == 0)
            pad.setRetrigger(on);
    });
}

void MixerChannel::setMidiVelocityEnabled(bool on)
{
    // Switching this off also puts each pad's volume back to 1.0, through
    // Pad::setVelocitySensitive.
    forEachPad([on](Pad& pad) { pad.setVelocitySensitive(on); });
}

void MixerChannel::setFocusPadOnPlay(bool on)
{
    forEachPad([on](Pad& pad) { pad.setFocusOnPlay(on); });
}

void MixerChannel::refreshAdsrSnap()
{
    forEachPad([](Pad& pad) { pad.updateRegionSnapStep(); });
}

void MixerChannel::setBeatPulse(bool on)
{
    forEachPad([on](Pad& pad) { pad.applyBeatPulse(on, false); });
}
} // namespace tarvelion_engine
