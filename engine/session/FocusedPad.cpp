/*
 * Makes one control address per grid kind act for whichever pad has the focus. setFocus turns a
 * column and row into a pad, keeps its pointer and address, and pushes its region, media and
 * envelope to the timeline and its metadata to the lists. Commands and value requests pass through
 * redirectedId, which sends pad controls on to the pad and leaves the rest to the Controlled base;
 * results are published again under the address that was used. The pad and the lists report back
 * through listener callbacks, where comparisons with the present value stop echoes. Focus changes
 * and forwarding share one re-entrant lock.
 */
#include "engine/session/FocusedPad.h"

#include "control/ControlCenter.h"
#include "control/DataSourceRegistry.h"
#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/DeviceMapper.h"
#include "engine/session/GridLayout.h"
#include "engine/session/PadTimeline.h"
#include "engine/session/Session.h"
#include "settings/TarvelionSettingsProvider.h"

namespace tarvelion_engine
{
namespace
{
// Ids from 0 up to this one reach the followed pad unchanged. Higher ones are answered by this
// object, except activeAdsrPropertyId, which redirectedId maps to a pad control.
constexpr int focusedPadLastPadControl = 124;

/** v wrapped into 1..count with a remainder that is never negative (0 gives count). */
int focusedPadWrap(int v, int count)
{
    // In C++ the remainder takes the sign of the dividend, hence the correction below. With count
    // 8, 9 gives 0 and so 1, while 0 gives -1, then 7 and so 8. count must be above zero; both
    // callers check that.
    const int m = (v - 1) % count;
    return (m < 0 ? m + count : m) + 1;
}

// Decides whether the video category list is connected and selected, and also rules out envelope
// editing on the timeline.
bool focusedPadVideoEdition() { return TarvelionSettingsProvider::getProductFeatures().sorrelcast; }
} // namespace

FocusedPad::FocusedPad(DeviceMapper* deviceMapper, int gridKind)
    : Pad(deviceMapper, -1, gridKind, -1), router(deviceMapper), timeline(PadTimelineServices::get().createTimeline())
{
    using namespace control;
    // Grid kind 0 is device 1, kind 1 is device 2. The getControlValue and publishControl
    // overloads that take a bare id build the same number and must stay in step with this.
    const auto device = (juce::uint8)(gridKind + 1);
    setFamily(familyCode, device, "FocusedPad");
    registerControls();
    addValueControl<IntegerKind>(focusId, "Focus", "Focused Pad", &FocusedPad::setFocusControl,
                                 &FocusedPad::getFocusOutput);
    addValueControl<IntegerKind>(focusRowId, "FocusRow", "Focused Pad Row", &FocusedPad::setFocusRowControl,
                                 &FocusedPad::getFocusRow);
    addValueControl<IntegerKind>(focusColumnId, "FocusColumn", "Focused Pad Column", &FocusedPad::setFocusColumnControl,
                                 &FocusedPad::getFocusColumn);
    addValueControl<IntegerKind>(selectAdsrId, "SelectADSR", "Select ADSR Edit Property",
                                 &FocusedPad::selectAdsrProperty, &FocusedPad::getAdsrProperty);
    addValueControl<NormalKind>(activeAdsrPropertyId, "ActiveADSRProperty", "Active ADSR Edit Property",
                                &FocusedPad::setActiveAdsrProperty, &FocusedPad::getActiveAdsrPropertyOutput);
    addValueControl<LogicKind>(editLoopBpmModeId, "EditLoopBpmMode", "Edit Loop Bpm Mode",
                               &FocusedPad::setEditLoopBpmMode, &FocusedPad::getEditLoopBpmMode);
    // Whole from here on (the class is final): the centre's registration may ask it at once.
    if (auto* centre = getControlCenter())
        centre->registerControllable(*this);
    if (router != nullptr)
        router->addControllable(this, familyCode, device);

    // The first pad is taken before the lists are connected, so no list callback arrives while the
    // initial focus is being set up.
    setFocus(1, 1);
    PadTimelineServices::get().registerComponent(*timeline, getTimelineName());
    if (auto* session = Session::getInstance())
        session->addSessionListener(this);
    connectLists();
}

FocusedPad::~FocusedPad()
{
    withdrawFromControlCenter();
    // A pending focusLater would otherwise call setFocus on an object that is being taken apart.
    laterFocus.stopTimer();
    if (auto* pad = getPad())
        pad->removeListener(this);
    disconnectLists();
    if (auto* session = Session::getInstance())
        session->removeSessionListener(this);
    // Goes last, after the pad listener is removed, because padPositionChanged dereferences the
    // timeline.
    timeline.reset();
}

juce::String FocusedPad::getListUri(const juce::String& kind) const
{
    return "data://focusedSample" + kind + (isMainGrid() ? "loop" : "drum");
}

juce::String FocusedPad::getTimelineName() const
{
    return juce::String("focused") + (isMainGrid() ? "loop" : "drum") + "PadTimeline";
}

void FocusedPad::connectLists()
{
    auto* registry = ormolay::DataSourceRegistry::getInstanceWithoutCreating();
    if (registry == nullptr)
        return;
    instrumentsSource = registry->getDataSource(getListUri("Instruments"));
    instrumentsSource->addListener(this, false);
    sampleTypesSource = registry->getDataSource(getListUri("Types"));
    sampleTypesSource->addListener(this, false);
    keysSource = registry->getDataSource(getListUri("Keys"));
    keysSource->addListener(this, false);
    if (focusedPadVideoEdition())
    {
        videoCategoriesSource = registry->getDataSource(getListUri("VideoCategories"));
        videoCategoriesSource->addListener(this, false);
    }
}

void FocusedPad::disconnectLists()
{
    const bool registryAlive = ormolay::DataSourceRegistry::getInstanceWithoutCreating() != nullptr;
    // Walks over the addresses of the members, so that each one is set to null even when the
    // registry is gone and removeListener has to be skipped.
    for (auto** source : { &instrumentsSource, &sampleTypesSource, &keysSource, &videoCategoriesSource })
    {
        if (*source != nullptr && registryAlive)
            (*source)->removeListener(this);
        *source = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// Focus

bool FocusedPad::followedLogic(Pad& pad, uint16_t id) const
{
    // Asks the pad for its own address instead of using followedFamily and followedDevice, so the
    // answer does not depend on the stored focus. A control the pad cannot report counts as off.
    juce::uint8 family = 0, device = 0;
    juce::String name;
    pad.getFamily(family, device, name);
    control::ControlValue value;
    return pad.getControlValue(control::ControlAddress(family, device, 0, id), value) && value.getLogic();
}

bool FocusedPad::isBusyRecording(Pad& pad) const
{
    // Waiting to record counts as busy too, so the focus stays put before the recording has begun;
    // isRecording leaves the waiting state out. Recording from the drum pads matters on the main
    // grid alone.
    return followedLogic(pad, recordId) || (isMainGrid() && followedLogic(pad, recordDrumPadsId))
           || followedLogic(pad, recordWaitId);
}

bool FocusedPad::isRecording()
{
    auto* pad = getPad();
    return pad != nullptr && (followedLogic(*pad, recordId) || (isMainGrid() && followedLogic(*pad, recordDrumPadsId)));
}

bool FocusedPad::isWaitingToRecord()
{
    auto* pad = getPad();
    return pad != nullptr && followedLogic(*pad, recordWaitId);
}

void FocusedPad::setFocus(int c, int r)
{
    // A frozen focus, a negative column or a row below 1 changes nothing. Column 0 is let through.
    if (focusFrozen.load() || c < 0 || r < 1)
        return;
    auto* session = Session::getInstance();
    const int n = grid_layout::padColumns();
    // Out of the grid, or the cell already followed: stored or refreshed without the refusal.
    const bool checked = c <= n && r <= n && (c != focusColumn.load() || r != focusRow.load());
    if (checked)
        if (auto* current = getPad(); current != nullptr && isBusyRecording(*current))
        {
            // The refusal is published by the pad that was asked for, not by the one recording,
            // and the focus stays where it was. Cells count from 1 here and from 0 in getGridPad.
            if (auto* requested = session != nullptr ? session->getGridPad(getGridKind(), c - 1, r - 1) : nullptr)
                requested->publishControl(focusChangeDeniedId, control::ControlValue::trigger());
            return;
        }

    const juce::ScopedLock hold(lock);
    // With nothing followed, for instance after detach, even an equal cell counts as a change, so
    // that the listener below is added.
    bool changed = getPad() == nullptr;
    if (c != focusColumn.load())
    {
        focusColumn.store(c);
        changed = true;
    }
    if (r != focusRow.load())
    {
        focusRow.store(r);
        changed = true;
    }
    auto& services = PadTimelineServices::get();
    services.setFocusedPad(*timeline, this);
    if (auto* old = getPad(); changed && old != nullptr)
    {
        // Has to happen while getPad still gives the old pad, since setEditLoopBpmMode passes the
        // new state to that pad. After the store below it would reach the new one.
        if (editLoopBpmMode)
            setEditLoopBpmMode(false);
        old->removeListener(this);
        services.setPlayPosition(*timeline, 0.0);
    }
    auto* pad = session != nullptr ? session->getGridPad(getGridKind(), c - 1, r - 1) : nullptr;
    // From here getPad answers with the new pad, or with null for a cell without one; in that case
    // the column and row stay stored and the timeline keeps its earlier region and media.
    followed.store(pad, std::memory_order_release);
    if (pad == nullptr)
        return;
    juce::String name;
    // getControlValue and publishControl build the pad's address from these two fields, so they
    // are filled before anything is published.
    pad->getFamily(followedFamily, followedDevice, name);
    publishControl(focusId, control::ControlValue::integer(getFocusOutput()));
    broadcastOutputs();

    services.setRegion(*timeline, pad->getRegionStart(), pad->getRegionLength());
    const int type = pad->getSampleTrack() != nullptr ? pad->getSampleTrack()->getMediaTypeId() : 0;
    using T = samples::SampleTrack;
    const bool visual =
        type == T::videoMedia || type == T::pictureMedia || type == T::liveMedia || type == T::generatorMedia;
    // Live and generator media count as silent just as long as no substitute audio track is set;
    // with one they are still visual but have sound.
    const bool silent =
        pad->getAudioSubstituteTrack() == nullptr && (type == T::liveMedia || type == T::generatorMedia);
    services.setAudioFile(*timeline, pad->getPlaybackMediaPath(), visual, silent, type == T::sequenceMedia);
    auto* processor = pad->getAudioProcessor();
    // The parameter is read as a switch with its threshold at 0.5; a pad without a processor
    // counts as playing forwards.
    services.setReversed(*timeline, processor != nullptr
                                        && processor->getParameterValue(PadAudioProcessor::reverseParameter) >= 0.5f);
    services.setAdsr(*timeline, pad->getEnvelope().getADSR());
    // A refresh of the same cell keeps its existing registration; adding again goes together with
    // the removal above, which has the same condition.
    if (changed)
        pad->addListener(this);
    auto* sequencer = processor != nullptr ? processor->getSequencer() : nullptr;
    const bool holdsSequence = sequencer != nullptr && sequencer->hasLoadedSequence();
    // A pad without a processor or sequencer holds no sequence, so its envelope can be edited
    // unless this is the video edition.
    services.setEnvelopeEditable(*timeline, !holdsSequence && !focusedPadVideoEdition());
    // Reads the metadata through getControlValue, so the pad and its address have to be in place
    // already.
    updateListSelections();
}

void FocusedPad::focusLater(int column, int row)
{
    // Drum columns are counted on from the main grid's here: with 8 columns per grid, column 9
    // becomes drum column 1. A further call before the timer fires replaces the pending cell and
    // starts the wait again, so the last request wins.
    pendingColumn = isMainGrid() ? column : column - grid_layout::padColumns();
    pendingRow = row;
    laterFocus.startTimer(focusLaterMs);
}

void FocusedPad::LaterFocus::timerCallback()
{
    // A JUCE timer repeats until it is stopped; this makes it fire once per focusLater.
    stopTimer();
    owner.setFocus(owner.pendingColumn, owner.pendingRow);
}

void FocusedPad::detach()
{
    const juce::ScopedLock hold(lock);
    // Stopped first, or a pending focusLater could bring a pad back after the detach.
    laterFocus.stopTimer();
    if (auto* pad = getPad())
    {
        PadTimelineServices::get().setPlayPosition(*timeline, 0.0);
        pad->removeListener(this);
    }
    followed.store(nullptr, std::memory_order_release);
    focusColumn.store(0);
    // setFocus refuses row 0, so this value stands for no cell, and the next focus on any cell
    // counts as a change.
    focusRow.store(0);
}

bool FocusedPad::isFollowing(int column, int row) const
{
    return getPad() != nullptr && column == focusColumn.load() && row == focusRow.load();
}

PadAudioProcessor* FocusedPad::getFocusedAudioProcessor() const
{
    auto* pad = getPad();
    return pad != nullptr ? pad->getAudioProcessor() : nullptr;
}

// One integer carries both parts: the column in the upper 16 bits, the row in the lower 16 as a
// signed number. 196610 is 3 * 65536 + 2 and so means column 3, row 2; lower bits of 0xffff give
// row -1, which setFocus refuses.
void FocusedPad::setFocusControl(int value) { setFocus(value >> 16, (int) (juce::int16)(value & 0xffff)); }

void FocusedPad::setFocusRowControl(int value)
{
    auto* session = Session::getInstance();
    const int rows = session != nullptr ? session->getRowCount() : 0;
    // Without a session or rows there is nothing to wrap into, and the count would be a zero
    // divisor. With 8 rows, stepping from 8 to 9 lands on row 1 and from 1 to 0 on row 8.
    if (rows > 0)
        setFocus(getFocusColumn(), focusedPadWrap(value, rows));
}

void FocusedPad::setFocusColumnControl(int value)
{
    auto* session = Session::getInstance();
    const int columns = session != nullptr ? session->getColumnCount() : 0;
    if (columns > 0)
        setFocus(focusedPadWrap(value, columns), getFocusRow());
}

void FocusedPad::selectAdsrProperty(int v)
{
    // Brings v into 0 to 5, going round at both ends for single steps: -1 becomes 5 and 6 becomes
    // 0. Values below -6 are still negative after adding 6 and end at 0.
    int p = v < 0 ? v + 6 : v;
    if (p > 5)
        p %= 6;
    p = juce::jmax(0, p);
    if (p == adsrProperty)
        return;
    // Stored before the value is read below, because redirectedId adds it to startPositionId: with
    // p = 2 the active property is the pad's control startPositionId + 2. Without a pad 0.0 is
    // published.
    adsrProperty = p;
    publishControl(selectAdsrId, control::ControlValue::integer(p));
    control::ControlValue value;
    if (!getControlValue(activeAdsrPropertyId, value))
        value = control::ControlValue::normal(0.0);
    publishControl(activeAdsrPropertyId, value);
    PadTimelineServices::get().setSelectedAdsrProperty(*timeline, p);
}

void FocusedPad::setEditLoopBpmMode(bool on)
{
    if (on == editLoopBpmMode)
        return;
    // Set before the pad and the timeline are told, so a call that comes back with the same state
    // ends at the test above.
    editLoopBpmMode = on;
    if (auto* pad = getPad())
        pad->setEditLoopMode(on);
    PadTimelineServices::get().setLoopEditMode(*timeline, on);
    publishControl(editLoopBpmModeId, control::ControlValue::logic(on));
}

// ---------------------------------------------------------------------------------------------------------------------
// Commands and values

int FocusedPad::redirectedId(int id) const
{
    if (id == activeAdsrPropertyId)
        return startPositionId + adsrProperty;
    // -1 means that the control is not a pad control and the Controlled base handles it here.
    return id >= 0 && id <= focusedPadLastPadControl ? id : -1;
}

bool FocusedPad::followedAddress(int id, control::ControlAddress& address) const
{
    if (getPad() == nullptr)
        return false;
    address = control::ControlAddress(followedFamily, followedDevice, 0, (uint16_t) id);
    return true;
}

bool FocusedPad::performCommand(const control::ControlCommand& command, const control::Modifiers& modifiers)
{
    const int target = redirectedId(command.address.getControl());
    if (target < 0)
        return control::Controlled::performCommand(command, modifiers);
    const juce::ScopedLock hold(lock);
    auto forwarded = command;
    auto* pad = getPad();
    // followedAddress fails when no pad is followed, which keeps the null pad from being used in
    // the second half.
    if (!followedAddress(target, forwarded.address) || !pad->performCommand(forwarded, modifiers))
        return false;
    control::ControlValue value;
    // The value is read back from the pad instead of being taken from the command, so what goes
    // out is what the pad now holds. It is published under the address the sender used, which for
    // the active ADSR property differs from the pad control it was redirected to.
    if (pad->getControlValue(forwarded.address, value))
        publishControl(command.address, value);
    return true;
}

bool FocusedPad::performOwnCommand(const control::ControlCommand& command, const control::Modifiers& modifiers)
{
    // Taken before the id is examined, so it is also held for controls handled here. A Focus
    // command ends in setFocus, which locks again; that works because the lock is re-entrant.
    const juce::ScopedLock hold(lock);
    const int target = redirectedId(command.address.getControl());
    if (target < 0)
        return control::Controlled::performOwnCommand(command, modifiers);
    auto forwarded = command;
    auto* pad = getPad();
    if (!followedAddress(target, forwarded.address) || !pad->performOwnCommand(forwarded, modifiers))
        return false;
    // A trigger is passed on without publishing a value; for the other kinds the pad's resulting
    // value is mirrored.
    control::ControlValue value;
    if (command.action.getKind() != control::ControlAction::triggerKind
        && pad->getControlValue(forwarded.address, value))
        publishControl(command.address, value);
    return true;
}

bool FocusedPad::getControlValue(const control::ControlAddress& address, control::ControlValue& value)
{
    const int target = redirectedId(address.getControl());
    if (target < 0)
        return control::Controlled::getControlValue(address, value);
    const juce::ScopedLock hold(lock);
    control::ControlAddress forwarded;
    return followedAddress(target, forwarded) && getPad()->getControlValue(forwarded, value);
}

bool FocusedPad::getControlValue(juce::uint16 id, control::ControlValue& value)
{
    return getControlValue(control::ControlAddress(familyCode, (juce::uint8)(getGridKind() + 1), 0, id), value);
}

void FocusedPad::publishControl(const control::ControlAddress& address, const control::ControlValue& value)
{
    auto* centre = getControlCenter();
    if (centre == nullptr)
        return;
    // A pad control is posted twice, so that both addresses show the same state: first under the
    // given address, then under the followed pad's own. Ids above 124 are posted once.
    centre->postState(control::ControlState(address, value));
    control::ControlAddress own;
    if (address.getControl() <= focusedPadLastPadControl && followedAddress(address.getControl(), own))
        centre->postState(control::ControlState(own, value));
}

void FocusedPad::publishControl(uint16_t id, const control::ControlValue& value)
{
    publishControl(control::ControlAddress(familyCode, (juce::uint8)(getGridKind() + 1), 0, id), value);
}

void FocusedPad::setFollowedInput(uint16_t id, const control::ControlValue& value)
{
    control::ControlAddress address;
    if (!followedAddress(id, address))
        return;
    // Two kinds are enough for the list choices sent through here: a key goes as a string, the
    // instrument, category and type as integers. Any value that is not a string is sent as an
    // integer command.
    const auto kind = value.isString() ? control::ControlAction::setStringKind : control::ControlAction::setIntegerKind;
    control::ControlCommand command(address, control::ControlAction(kind, value));
    command.origin = control::CommandOrigin::userInterface;
    getPad()->performOwnCommand(command, control::Modifiers());
}

void FocusedPad::takeRecording(const juce::File& file)
{
    if (auto* pad = getPad())
        pad->takeRecording(file);
}

// ---------------------------------------------------------------------------------------------------------------------
// Forwarded pad operations

bool FocusedPad::isOverdubEnabled() const
{
    auto* pad = getPad();
    return pad != nullptr && pad->isOverdubEnabled();
}

void FocusedPad::refreshFromLibrary()
{
    if (auto* pad = getPad())
        pad->refreshFromLibrary();
}

void FocusedPad::applyAdsr(const ADSR& values)
{
    // The copy keeps the values fixed even when the reference points into data that changes while
    // the pad applies them.
    const ADSR copy = values;
    if (auto* pad = getPad())
        pad->applyAdsr(copy);
}

void FocusedPad::setRange(double start, double end)
{
    if (auto* pad = getPad())
        pad->setRange(start, end);
}

double FocusedPad::getRegionStart() const
{
    auto* pad = getPad();
    return pad != nullptr ? pad->getRegionStart() : 0.0;
}

double FocusedPad::getRegionLength() const
{
    auto* pad = getPad();
    // Without a pad the region starts at 0.0 and has length 1.0, so a caller that divides by the
    // length does not meet zero.
    return pad != nullptr ? pad->getRegionLength() : 1.0;
}

double FocusedPad::getDurationMs() const
{
    auto* pad = getPad();
    return pad != nullptr ? pad->getDurationMs() : 1.0;
}

void FocusedPad::recordDrumHit(int cell, bool on)
{
    if (auto* pad = getPad())
        pad->recordDrumHit(cell, on);
}

juce::String FocusedPad::getPlaybackMediaPath() const
{
    auto* pad = getPad();
    return pad != nullptr ? pad->getPlaybackMediaPath() : juce::String();
}

juce::String FocusedPad::getTrackMediaPath() const
{
    auto* pad = getPad();
    auto* track = pad != nullptr ? pad->getSampleTrack() : nullptr;
    return track != nullptr ? track->getFilePath() : juce::String();
}

// ---------------------------------------------------------------------------------------------------------------------
// Lists and listeners

void FocusedPad::updateListSelections()
{
    auto* pad = getPad();
    if (pad == nullptr || ormolay::DataSourceRegistry::getInstanceWithoutCreating() == nullptr)
        return;
    const auto select = [](ormolay::DataSourceBase* source, int index) {
        if (source == nullptr)
            return;
        // An index the list does not hold clears it too: no earlier choice stays selected for this pad.
        if (index < 0 || index >= source->getNumItems())
        {
            // Clears the selected rows one after another. The break is needed because a row that
            // cannot be deselected would be found again for ever.
            for (int i = source->getFirstSelectedIndex(); i >= 0; i = source->getFirstSelectedIndex())
                if (!source->setSelected(i, false, true))
                    break;
            return;
        }
        source->setSelected(index, true, true);
    };
    control::ControlValue value;
    // A value the pad cannot report becomes -1, which clears the list's selection.
    select(instrumentsSource, getControlValue(mediaInstrumentIdId, value) ? value.getInteger() : -1);
    if (focusedPadVideoEdition())
        select(videoCategoriesSource, getControlValue(mediaVideoCategoryIdId, value) ? value.getInteger() : -1);
    // Type ids start at 1 and rows at 0: type 3 selects row 2, and type 0 gives -1 and clears the
    // list. followListSelection adds the 1 again on the way back.
    select(sampleTypesSource, getControlValue(mediaSampleTypeIdId, value) ? value.getInteger() - 1 : -1);
    if (keysSource != nullptr && getControlValue(mediaKeyId, value))
        keysSource->selectItemWithValue("default", value.getString(), true, true);
}

void FocusedPad::followListSelection(ormolay::DataSourceBase* source)
{
    if (source == nullptr || getPad() == nullptr)
        return;
    // A list without a selection (cleared, or refilled by the registrar) is no choice: the followed
    // pad's media keeps its metadata.
    const int i = source->getFirstSelectedIndex();
    if (i < 0)
        return;
    control::ControlValue value;
    if (source == instrumentsSource || source == videoCategoriesSource)
    {
        const auto id = source == instrumentsSource ? mediaInstrumentIdId : mediaVideoCategoryIdId;
        // Nothing is sent when the pad already has this value. Without the test, a selection made
        // by updateListSelections would come back to the pad as a user's choice.
        if (!(getControlValue(id, value) && value.getInteger() == i))
            setFollowedInput(id, control::ControlValue::integer(i));
    }
    else if (source == sampleTypesSource)
    {
        if (!(getControlValue(mediaSampleTypeIdId, value) && value.getInteger() == i + 1))
            setFollowedInput(mediaSampleTypeIdId, control::ControlValue::integer(i + 1));
    }
    else if (source == keysSource)
    {
        // Keys are exchanged as text and not as row numbers, in step with selectItemWithValue in
        // updateListSelections; a row with empty text is ignored.
        const auto key = source->getItemText(i, "default");
        if (key.isNotEmpty() && !(getControlValue(mediaKeyId, value) && value.getString() == key))
            setFollowedInput(mediaKeyId, control::ControlValue::string(key));
    }
}

void FocusedPad::dataSourceChanged(ormolay::DataSourceBase* source) { followListSelection(source); }

void FocusedPad::selectionChanged(ormolay::DataSourceBase* source) { followListSelection(source); }

void FocusedPad::dataSourceReplaced(ormolay::DataSourceBase* oldSource, ormolay::DataSourceBase* newSource)
{
    for (auto** source : { &instrumentsSource, &sampleTypesSource, &keysSource, &videoCategoriesSource })
        if (*source == oldSource)
            *source = newSource;
}

void FocusedPad::dataSourceIsBeingDeleted(ormolay::DataSourceBase* gone)
{
    // Cleared so that disconnectLists does not call removeListener on a deleted source.
    for (auto** source : { &instrumentsSource, &sampleTypesSource, &keysSource, &videoCategoriesSource })
        if (*source == gone)
            *source = nullptr;
}

void FocusedPad::padChanged(Pad*, int column, int row)
{
    // Focusing the cell already followed acts as a refresh: it skips the recording check, so a
    // recording pad can update the timeline and lists, and leaves the listener registration as it
    // is.
    if (column == focusColumn.load() && row == focusRow.load())
        setFocus(column, row);
}

void FocusedPad::padPositionChanged(Pad*, double position)
{
    // No cell is compared here, because setFocus and detach remove this listener from a pad that
    // is no longer followed.
    PadTimelineServices::get().setPlayPosition(*timeline, position);
}
} // namespace tarvelion_engine
