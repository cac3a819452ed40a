/*
 * Builds the session's parts in a fixed order, takes them apart in another, and in between passes
 * settings, tempo, messages and parameter changes on to them. The constructor publishes the
 * instance early, makes the audio processor, then hangs the pads, lines, focused pads and effect
 * slots on it. Main-grid pads are owned by one list and looked up through a flat array of atomic
 * pointers that the destructor empties before it frees them. Settings pass through readSetting at
 * start and on change, and posted messages end in handleMessage. The destructor silences the
 * sources of calls before it frees what they call into.
 */
#include "engine/session/Session.h"

#include "control/ControlCenter.h"
#include "control/ModifierMask.h"
#include "engine/audio/PadAudioProcessor.h"
#include "engine/audio/TarvelionAudioIO.h"
#include "engine/media/AsyncReaderFactory.h"
#include "engine/session/GridLayout.h"
#include "engine/session/RecorderAccess.h"
#include "engine/session/RecorderControllable.h"
#include "engine/session/SessionDrumKit.h"
#include "engine/store/StoreComponent.h"
#include "midi/MidiInputs.h"
#include "samples/Collection.h"
#include "samples/import/LibraryControllable.h"
#include "settings/ProgramServices.h"
#include "settings/TarvelionSettingsProvider.h"

namespace tarvelion_engine
{
// The release store pairs with the acquire load in getInstance, so a thread that sees the pointer
// also sees what was written before it. The constructor stores it before most parts exist, so code
// reached during construction can meet a session whose later members are still null.
std::atomic<Session*> Session::instance { nullptr };

// The flat pad table gets its full size here and its places start out empty; createMixerChannels
// fills them. Lookups that come earlier therefore return null instead of reading past the end.
Session::Session(control::Controllable* next, bool withLink, control::ControlCenter* centre)
    : control::Controlled(nullptr, centre), nextControllable(next),
      gridPads((size_t) (grid_layout::padColumns() * grid_layout::rowsPerColumn())), rows(grid_layout::rowsPerColumn())
{
    // One session at a time: the destructor puts the pointer back to null, and a new session may
    // be made after that. The check runs in debug builds.
    jassert(instance.load() == nullptr);
    // Modifier 1, Shift: a latch in every mask, off until a controller holds it.
    if (auto* controlCenter = getControlCenter())
        controlCenter->defineModifier(1, "ShiftLogic", "Shift Logic ", control::ControlValue::logicType);
    control::ModifierMask::setModifierKind(1, control::ModifierKind::Latch);
    // The parts made from here on may ask for the session.
    instance.store(this, std::memory_order_release);

    // Comes before the transport, channels, preview pad and effect slots, because each of them is
    // bound to an object that this processor hands out.
    audioProcessor = std::make_unique<SessionAudioProcessor>(*this, withLink);
    createGridAnimations();
    applyMetronomeSettings();
    setFamily(familyCode, deviceCode, "Session");
    registerControls();
    if (auto* controlCenter = getControlCenter())
        controlCenter->registerControllable(*this);
    router.addControllable(this, familyCode, deviceCode);

    // Has to run before the transport and the channels are made, since the video is added as a
    // listener to them and to the main pads on the way. It may leave video null; those steps then
    // skip the listener.
    createVideo();
    transport = std::make_unique<BeatDeviceController>(&router, 0, centre);
    transport->setBeatDevice(audioProcessor->getBeatDevice(0));
    if (video != nullptr)
        transport->addListener(video);
    // The next calls depend on each other: the drumming grid gives a sequencer to the main pads
    // made here, the focused pads count the grids that exist, and the pad lines collect pads by
    // channel count.
    createMixerChannels();
    createDrummingGrid();
    createFocusedPads();
    previewPad = std::make_unique<PreviewPad>(&router);
    previewPad->setAudioProcessor(&audioProcessor->getPreviewPadProcessor());
    createPadLines();
    createFxSlots();
    library = std::make_unique<Collection>();
    recorderControls = makeSessionPart<RecorderControllable>(&router, centre);
    learning = makeSessionPart<ControlLearning>(&router, centre);
    // Commands no part takes travel session, router, program.
    setNextControllable(&router);
    router.setNextControllable(nextControllable);

    // No pack yet: the whole grid is mixed.
    const int columns = grid_layout::padColumns();
    // The parameter takes a share of the processor's columns, not a count: 8 grid columns on a
    // processor with 16 would be sent as 0.5.
    audioProcessor->setParameterValue(SessionAudioProcessor::activeColumnsParameter,
                                      (float) columns / (float) audioProcessor->getNumColumns(), false);
    audioProcessor->setParameterValue(SessionAudioProcessor::activePadsPerColumnParameter, 1.0f, false);
    settingsManager = tarvelion_program::getProgramServices().getSettings();
    // Read by hand because the session is not listening to the settings yet; openLibrary adds it
    // as a listener, and from then on changes come through settingChanged to the same readSetting.
    if (settingsManager != nullptr)
        for (int id : { settingIds::generatorsReactToAudioInputFeatures, settingIds::masterClockNumBeats,
                        settingIds::metronomeSound, settingIds::recLengthInBeats, settingIds::recOverdub,
                        settingIds::audioRenderThreads })
            readSetting(*settingsManager, id);
    openLibrary();
    setStringOutput(samplePackNameId, "BROWSE PACKS");
}

// Fills both pad containers column by column, so a pad's place in each is column * rows + row:
// with 8 rows, column 2 and row 3 land at 19. getGridPad relies on this layout. Device codes count
// from 1, so column 0 is registered as 1.
void Session::createMixerChannels()
{
    const int columns = grid_layout::padColumns();
    for (int c = 0; c < columns; ++c)
    {
        mixerChannels.push_back(std::make_unique<MixerChannel>(c, getControlCenter()));
        router.addControllable(mixerChannels.back().get(), MixerChannel::familyCode, (juce::uint8)(c + 1));
        auto* group = audioProcessor->getColumnProcessor(c);
        mixerChannels.back()->setGroup(0, group);
        for (int r = 0; r < rows; ++r)
        {
            mainPads.push_back(std::make_unique<Pad>(&router, c, 0, r));
            // The table borrows the pointer while mainPads owns the pad, so a place must be
            // emptied before its pad is freed.
            gridPads[(size_t) (c * rows + r)].store(mainPads.back().get());
            mainPads.back()->setAudioProcessor(group->getPad(r));
            mainPads.back()->registerPad();
            // The channel's fan-outs (StopPads, the beat pulse, colours, pad settings) walk its list.
            mixerChannels.back()->addPad(mainPads.back().get());
            if (video != nullptr)
                mainPads.back()->addListener(video);
        }
        if (video != nullptr)
            mixerChannels.back()->addListener(video);
    }
}

// The centre is taken from the pads as they are walked, and pads are added without comparison, so
// all of them are expected to share one centre. Lines and channels with another centre are left to
// withdraw by themselves. With no pads, or pads without a centre, nothing is removed.
void Session::withdrawPads()
{
    // One removal from the centre's catalogue for the pads, the lines and the channels: each
    // removal passes over the whole catalogue, and a session's pads fill most of it.
    std::vector<control::Controllable*> parts;
    control::ControlCenter* padCentre = nullptr;
    for (const auto* list : { &mainPads, &drumPads })
        for (const auto& pad : *list)
        {
            padCentre = pad->getControlCenter();
            parts.push_back(pad.get());
        }
    for (const auto& line : padLines)
        if (line->getControlCenter() == padCentre)
            parts.push_back(line.get());
    for (const auto& channel : mixerChannels)
        if (channel->getControlCenter() == padCentre)
            parts.push_back(channel.get());
    if (padCentre != nullptr)
        padCentre->unregisterControllables(parts);
}

void Session::createDrummingGrid()
{
    if (!TarvelionSettingsProvider::getProductFeatures().drumming)
        return;
    const int side = grid_layout::drumGridSide();
    for (int i = 0; i < side * side; ++i)
    {
        // Drum pads are numbered on from the grid's side length: with a side of 8, index 19
        // becomes column 10, row 3. The order in the list matches getGridPad, where grid 1, column
        // 2, row 3 gives 2 * 8 + 3 = 19 again.
        drumPads.push_back(std::make_unique<Pad>(&router, side + i / side, 1, i % side));
        drumPads.back()->registerPad();
    }
    drummingGrid = std::make_unique<DrummingGrid>(*this, *audioProcessor);
    audioProcessor->setDrummingGrid(drummingGrid.get());
    drummingGrid->resetUnusedPadChannels();
    // Every main-grid pad records and replays patterns on the drumming grid through its sequencer.
    drumKit = std::make_unique<SessionDrumKit>(*this);
    // A sequencer keeps its kit by reference, so the kit must outlive the pads. The destructor
    // clears the pads in its body, while the kit, a member, is still there. Without the drumming
    // feature this function has returned and the pads get no sequencer here.
    for (auto& pad : mainPads)
        pad->createSequencer(*drumKit);
}

void Session::createFocusedPads()
{
    // Index 0 follows the main grid and index 1 the drumming grid, which is why the drumming grid
    // has to be made, or passed over, before this runs.
    const int count = drummingGrid != nullptr ? 2 : 1;
    for (int grid = 0; grid < count; ++grid)
        focusedPads.push_back(std::make_unique<FocusedPad>(&router, grid));
}

void Session::createPadLines()
{
    for (int r = 0; r < rows; ++r)
    {
        padLines.push_back(std::make_unique<PadLine>(&router, r, getControlCenter()));
        for (int c = 0; c < (int) mixerChannels.size(); ++c)
            padLines.back()->addPad(getPad(c, r));
    }
}

void Session::createFxSlots()
{
    if (!TarvelionSettingsProvider::getProductFeatures().tarvelionAudioFx)
        return;
    // One slot a column, one for the master and one a drum column: 9, 11, 17 or 21.
    const int count = juce::jmin(21, grid_layout::padColumns() + 1 + grid_layout::drumColumns());
    // The slot number is also the index of the processor's effect, so the two must keep the same
    // order. With 8 pad columns and 8 drum columns the count is 8 + 1 + 8 = 17.
    for (int i = 0; i < count; ++i)
    {
        fxSlots.push_back(std::make_unique<Fx>(&router, i, getControlCenter()));
        fxSlots.back()->registerSlot();
        fxSlots.back()->setMiniFx(audioProcessor->getAudioFx(i));
    }
    // It registers itself and follows slot 0 at once.
    focusedFx = std::make_unique<FocusedFx>(&router, getControlCenter());
}

void Session::openLibrary()
{
    auto& collection = samples::Collection::getInstance();
    collection.open();
    // Leaving here also skips the settings and processor listeners, the meter poll and the plugin
    // MIDI bridge, so members such as meterPoll and vstMidi stay null and their users have to
    // allow for that.
    if (collection.isDatabaseLocked())
    {
        // Another instance holds the library: no library state, timers or listeners.
        databaseLocked = true;
        return;
    }
    getDataSourceRegistrar();
    // The callback holds a bare pointer to the session, so the destructor resets the poll before
    // it frees the parts.
    meterPoll = std::make_unique<realtime::SharedPoll>([this] { publishMeters(); });
    readLibraryState();
    learning->initialise();
    if (settingsManager != nullptr)
        settingsManager->addListener(this);
    if (TarvelionSettingsProvider::getProductFeatures().audioPluginSpec)
        vstMidi = std::make_unique<VstMidi>();
    // Added last, when the transport exists, so the parameter values set during construction are
    // not reported back to the session.
    audioProcessor->addListener(this);
}

// The order runs from callers to callees: command chain, listeners, timer, poll and audio device
// first, then the control objects, then the processor they point into. The instance pointer is
// cleared at the very end, because parts may still ask for the session while they go.
Session::~Session()
{
    // Out of the command chain first: no command reaches a part that is going.
    withdrawFromControlCenter();
    if (sampleSession != nullptr)
        sampleSession->removeListener(this);
    if (pack != nullptr)
        pack->removeListener(this);
    if (settingsManager != nullptr)
        settingsManager->removeListener(this);
    // Done while the driver still has its device and processor, before the audio is taken away
    // below.
    if (recorderControls != nullptr)
        recorderControls->stopIfRecording();
    stopTimer(animationTimer);
    meterPoll.reset();
    cancelPendingUpdate();
    storeWindow.reset();
    releaseVideo();
    // The driver leaves the device first, so the audio thread is done with the root when it goes.
    if (auto* device = TarvelionAudioIO::getInstanceWithoutCreating())
        device->setCallback(nullptr);
    driver.setProcessor(nullptr);
    // The focused pads let go of their pads now, but are freed only after the pads are gone.
    for (auto& focused : focusedPads)
        focused->detach();
    // The pads, lines and channels leave the control centre together (their own withdrawals later
    // find nothing to do).
    withdrawPads();
    padLines.clear();
    // The drumming grid lets go of its pads in the mixer channels' lists: it goes before them.
    if (audioProcessor != nullptr)
        audioProcessor->setDrummingGrid(nullptr);
    drummingGrid.reset();
    // The pads go before the processors they play.
    for (auto& place : gridPads)
        place.store(nullptr);
    // The channels hold plain pointers in their own lists, so each pad is taken out of its channel
    // before the pads are freed. The table was emptied just before, so getGridPad no longer hands
    // out main pads.
    for (const auto& pad : mainPads)
        if (auto* channel = getMixerChannel(pad->getColumn()))
            channel->removePad(pad.get());
    mainPads.clear();
    drumPads.clear();
    mixerChannels.clear();
    // The records follow their rows through the library's connection: they go while it is open.
    releasePackRecords();
    retiredRecords.clear();
    dbInfo.reset();
    previewPad.reset();
    focusedPads.clear();
    // The focused effect follows one of the slots, so it drops that slot before the slots are
    // freed.
    if (focusedFx != nullptr)
        focusedFx->clearFocus();
    fxSlots.clear();
    focusedFx.reset();
    transport.reset();
    library.reset();
    if (audioProcessor != nullptr)
    {
        // The processor holds a plain pointer to the bridge, which must be withdrawn before
        // vstMidi is freed.
        audioProcessor->setPluginMidiBridge(nullptr);
        audioProcessor->removeListener(this);
    }
    vstMidi.reset();
    audioProcessor.reset();
    recorderControls.reset();
    learning.reset();
    AsyncReaderFactory::deleteInstance();
    deleteDataSourceRegistrar();
    instance.store(nullptr, std::memory_order_release);
}

Session* Session::getInstance() noexcept { return instance.load(std::memory_order_acquire); }

// Deleting null does nothing and the destructor clears the pointer, so calling this without a
// session, or a second time, has no effect.
void Session::deleteSession() { delete getInstance(); }

void Session::startAudio()
{
    // The driver gets its processor before the device gets the driver, so the first device
    // callback already finds something to render. If no device object exists yet, none is created.
    driver.setProcessor(audioProcessor.get());
    if (auto* device = TarvelionAudioIO::getInstanceWithoutCreating())
        device->setCallback(&driver);
}

// Takes away the processor and leaves the driver as the device's callback; startAudio sets both
// again.
void Session::stopAudio() { driver.setProcessor(nullptr); }

void Session::attachVstMidi()
{
    if (vstMidi == nullptr)
        return;
    // The host's MIDI comes in as the input "VST MIDI", which has no device behind it.
    auto& inputs = midi::MidiInputs::getInstance();
    // Testing for the input first makes repeated calls harmless: it is added once, and it must be
    // there before the bridge opens.
    if (inputs.getInput(VstMidi::name) == nullptr)
    {
        inputs.addKeptInput(VstMidi::name);
        inputs.refreshInputs();
    }
    vstMidi->open();
    audioProcessor->setPluginMidiBridge(vstMidi.get());
}

PadLine* Session::getPadLine(int index) const
{
    return index >= 0 && (size_t) index < padLines.size() ? padLines[(size_t) index].get() : nullptr;
}

// Any index other than 1 means the main grid, and so does 1 when there is no drumming grid. The
// result is null only before the focused pads are made or after they are freed.
FocusedPad* Session::getFocusedPad(int index) const
{
    if (focusedPads.empty())
        return nullptr;
    return index == 1 && focusedPads.size() > 1 ? focusedPads[1].get() : focusedPads[0].get();
}

Fx* Session::getFx(int index) const
{
    return index >= 0 && (size_t) index < fxSlots.size() ? fxSlots[(size_t) index].get() : nullptr;
}

// Columns from n upwards count into the drum pads in steps of n: with n = 8, column 9 and row 3
// give drum index 3 + 1 * 8 = 11. Column -1 and row 5 give drum index 5.
Pad* Session::getPad(int column, int row) const
{
    const int n = grid_layout::padColumns();
    if (column >= 0 && column < n)
        return getGridPad(0, column, row);
    // A negative column names the drumming grid's pad by its index alone.
    return getDrumPad(column < n ? row : row + (column - n) * n);
}

// Falls back to column 0 for a null pad, for a drum pad without a grid, and for a negative answer
// from the grid, so callers can use the result as an index without a sign check.
int Session::getPadColumn(const Pad* pad) const
{
    if (pad == nullptr)
        return 0;
    if (pad->getGridKind() == 1)
        return drummingGrid != nullptr ? juce::jmax(0, drummingGrid->getPadColumn(pad)) : 0;
    return pad->getColumn();
}

void Session::addSessionListener(SessionListener* listener)
{
    if (listener != nullptr)
        sessionListeners.insert(listener);
}

void Session::removeSessionListener(SessionListener* listener) { sessionListeners.erase(listener); }

void Session::notifyPadChanged(Pad* pad, int column, int row)
{
    // Walks the live container, not a copy, so a listener must not add or remove listeners from
    // inside this call.
    for (auto* listener : sessionListeners)
        listener->padChanged(pad, column, row);
}

// Only announces a size; the stored counts and the processor's parameters are changed by
// setPackGridSize.
void Session::setGridSize(int columns, int padRows)
{
    for (auto* listener : sessionListeners)
        listener->gridSizeChanged(columns, padRows);
    tarvelion_program::getProgramServices().trackEvent("SESSION", "Grid Size",
                                                       juce::String(columns) + "x" + juce::String(padRows), 0, true);
}

void Session::setStringOutput(juce::uint16 id, const juce::String& text)
{
    {
        const juce::ScopedLock hold(stringOutputLock);
        auto& stored = stringOutputs[id];
        // An unchanged text is not posted again, except an empty one. A new id starts out empty,
        // so without the exception its first empty text would look unchanged and never be posted.
        // The lock ends before postState, so nothing the post sets off runs under it.
        if (stored.isNotEmpty() && stored == text)
            return;
        stored = text;
    }
    if (auto* controlCenter = getControlCenter())
        controlCenter->postState(control::ControlState(control::ControlAddress(familyCode, deviceCode, id),
                                                       control::ControlValue::string(text)));
}

juce::String Session::getStringOutput(juce::uint16 id) const
{
    // The text is returned by value because a reference into the map could change once the lock is
    // released. An unknown id reads as empty and leaves no entry behind.
    const juce::ScopedLock hold(stringOutputLock);
    const auto found = stringOutputs.find(id);
    return found != stringOutputs.end() ? found->second : juce::String();
}

void Session::timerCallback(int timerId)
{
    if (timerId == animationTimer)
        stepGridAnimation();
}

// Volume and mute are posted from their getters, so the value handed in is used for the tempo
// alone, where multiplying by bpmScale turns the parameter back into beats a minute. The transport
// is tested because the destructor frees it before removing this listener.
void Session::audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value)
{
    // The audio thread or the message thread, whoever set the parameter.
    const int localId = SessionAudioProcessor::getLocalParameterId(index);
    if (localId == SessionAudioProcessor::volumeParameter)
        postControlState(masterVolumeId, control::ControlValue::normal(getMasterVolume()));
    else if (localId == SessionAudioProcessor::muteParameter)
        postControlState(masterMuteId, control::ControlValue::logic(isMasterMuted()));
    else if (localId == SessionAudioProcessor::targetBpmParameter && transport != nullptr)
        // The host's and Link's tempo: taken as it is, also while the transport's own inputs are
        // ignored for the host.
        transport->applyTempo((double) value * SessionAudioProcessor::bpmScale);
}

void Session::audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) {}

void Session::stopRecordingIfActive()
{
    if (recorder_access::isRecordingFeatureOn() && recorder_access::isRecordingOrWaiting())
        recorder_access::stopAndFinalise();
}

void Session::releaseRecordingFiles(int index) { recorder_access::closeFilesUnlessRecording(index); }

void Session::pushTempoToLink()
{
    if (audioProcessor != nullptr && audioProcessor->isAbletonLinkEnabled())
        audioProcessor->getLink()->requestTempo(getBeatClock().getBpm(0));
}

BeatClock& Session::getBeatClock()
{
    // The beat device's clock stands in while there is no transport or the transport has no clock,
    // so callers get a clock in either case.
    if (transport != nullptr && transport->getBeatClock() != nullptr)
        return *transport->getBeatClock();
    return getBeatDevice().getClock();
}

void Session::updateBeatPosition()
{
    if (transport != nullptr && transport->getBeatClock() != nullptr)
        transport->publishProgress();
}

void Session::setTempo(double bpm)
{
    getBeatClock().setBpm(bpm, false);
    audioProcessor->setTempo(bpm);
}

bool Session::isDrumPadProcessorEnabled(const PadAudioProcessor* processor) const
{
    return drummingGrid != nullptr && drummingGrid->isProcessorEnabled(processor);
}

void Session::swapGridPads(int column1, int row1, int column2, int row2)
{
    auto* first = getGridPad(0, column1, row1);
    auto* second = getGridPad(0, column2, row2);
    if (first == nullptr || second == nullptr)
        return;
    // The pads and their places in the table stay put; just the processors change sides. The first
    // one has to be remembered, because after the first rebind both pads refer to the second
    // processor until the next line.
    auto* firstProcessor = first->getAudioProcessor();
    first->rebindProcessor(second->getAudioProcessor());
    second->rebindProcessor(firstProcessor);
}

Pad* Session::getGridPad(int grid, int column, int row) const
{
    if (grid == 0)
    {
        // Each bound is tested separately because the flat index alone would accept wrong places:
        // with 8 rows, column 1 and row -1 give 7, the last pad of column 0.
        if (column < 0 || row < 0 || row >= rows || (size_t) (column * rows + row) >= gridPads.size())
            return nullptr;
        return gridPads[(size_t) (column * rows + row)].load(std::memory_order_acquire);
    }
    const int side = grid_layout::drumGridSide();
    if (grid != 1 || column < 0 || column >= side || row < 0 || row >= side)
        return nullptr;
    return getDrumPad(column * side + row);
}

Pad* Session::getDrumPad(int index) const
{
    return index >= 0 && (size_t) index < drumPads.size() ? drumPads[(size_t) index].get() : nullptr;
}

void Session::setFocusedPad(int grid, Pad* pad)
{
    if (grid < 0 || (size_t) grid >= focusedPads.size())
        return;
    // A null pad clears the focus. Focus positions count from 1, so the pad at column 0, row 0 is
    // focused as 1, 1.
    if (pad == nullptr)
        focusedPads[(size_t) grid]->detach();
    else
        focusedPads[(size_t) grid]->setFocus(pad->getColumnInGrid() + 1, pad->getRow() + 1);
}

bool Session::isFocusedPadBusy() const
{
    auto* focused = getFocusedPad(0);
    auto* pad = focused != nullptr ? focused->getPad() : nullptr;
    if (pad == nullptr)
        return false;
    auto* processor = pad->getAudioProcessor();
    // A pad that waits for its start counts as busy too, although its processor is not playing
    // yet.
    return pad->isPlayPending() || (processor != nullptr && processor->isPlaying());
}

void Session::setPackGridSize(int columns, int padRows)
{
    columnCount.store(columns);
    rowCount.store(padRows);
    audioProcessor->setParameterValue(SessionAudioProcessor::activeColumnsParameter,
                                      (float) columns / (float) audioProcessor->getNumColumns(), false);
    // Rows are a share of the full column height: 4 of 8 rows are sent as 0.5.
    audioProcessor->setParameterValue(SessionAudioProcessor::activePadsPerColumnParameter,
                                      (float) padRows / (float) rows, false);
    if (drummingGrid != nullptr)
        drummingGrid->setGridSize(columns, padRows);
}

void Session::takeRecordingInto(Pad& pad, const juce::File& file)
{
    // A hook, when set, replaces the registration completely; the pad is not told of the take
    // unless the hook does so.
    if (takeHook)
        takeHook(pad, file);
    else
        pad.registerRecordedTake(file);
}

MixerChannel* Session::getMixerChannel(int index) const
{
    return index >= 0 && (size_t) index < mixerChannels.size() ? mixerChannels[(size_t) index].get() : nullptr;
}

void Session::setAudioInputTempo(bool on)
{
    audioInputTempo.store(on);
    audioProcessor->setLiveTempoNeeded(on);
}

bool Session::isAudioInputTempoActive() const
{
    // Link takes precedence only when it has company: with Link enabled and no peers the audio
    // input still leads, and one peer is enough to end that.
    return audioInputTempo.load() && !(linkEnabled.load() && linkPeers.load() > 0);
}

void Session::liveBpmDetected(double bpm)
{
    if (transport != nullptr)
        transport->setBpm(bpm);
}

// The message queue takes ownership of the new object and delivers it later on the message thread,
// so this returns before the message is handled.
void Session::postSessionMessage(int kind, int value) { postMessage(new Message(kind, value)); }

// Pack requests carry text and are a type of their own, so they are tried first; the rest are told
// apart by kind. Messages of another type, or of an unknown kind, are ignored.
void Session::handleMessage(const juce::Message& message)
{
    if (auto* request = dynamic_cast<const PackRequest*>(&message))
    {
        handlePackRequest(request->kind, request->text);
        return;
    }
    auto* m = dynamic_cast<const Message*>(&message);
    if (m == nullptr)
        return;
    if (m->kind == linkPeersMessage)
    {
        linkPeers.store(m->value);
        postControlState(numAbletonLinkPeerId, control::ControlValue::integer(m->value));
        // A Link peer leads the tempo: the audio input no longer does.
        if (m->value >= 1 && transport != nullptr && transport->isAudioInputBpm())
            transport->setAudioInputBpm(false);
    }
    else if (m->kind == missingFilesMessage)
        handleMissingFilesMessage();
    else if (m->kind == showPrefsMessage)
        togglePreferences(true);
    else if (m->kind == showPackDetailsMessage)
        showPackDetails();
    else if (m->kind == showStoreMessage)
        showStore(m->value != 0);
    else if (m->kind == showStorePanelMessage)
        showStorePanel(m->value);
    else if (m->kind == retiredRecordsMessage)
        retiredRecords.clear();
}

void Session::settingChanged(const settings::SettingsManager* manager, int id)
{
    if (manager != nullptr)
        readSetting(*manager, id);
}

// Most branches return once the setting is applied. Just the metronome's beat count and sound fall
// through to applyMetronomeSettings at the end, so a new branch that does not concern the
// metronome needs its own return.
void Session::readSetting(const settings::SettingsManager& manager, int id)
{
    if (!manager.hasSetting(id))
        return;
    const auto& value = manager.getValue(id);
    if (id == settingIds::audioRenderThreads)
    {
        audioProcessor->setRenderThreadCount(value.getIntValue()); // from the next prepare
        return;
    }
    if (id == settingIds::exclusiveColumnMode)
    {
        setExclusiveMode(value.getIntValue());
        return;
    }
    if (id == settingIds::oneShotRetriggerMode || id == settingIds::midiVelocityEnabled
        || id == settingIds::adsrEditSnap || id == settingIds::focusPadOnPlay)
    {
        // The outer test lets four ids in, so the last else can only be focusPadOnPlay. The snap
        // setting passes no value on; the channels are just asked to refresh.
        for (auto& channel : mixerChannels)
            if (id == settingIds::oneShotRetriggerMode)
                channel->setOneShotRetriggerMode(value.getBoolValue());
            else if (id == settingIds::midiVelocityEnabled)
                channel->setMidiVelocityEnabled(value.getBoolValue());
            else if (id == settingIds::adsrEditSnap)
                channel->refreshAdsrSnap();
            else
                channel->setFocusPadOnPlay(value.getBoolValue());
        return;
    }
    if (id == settingIds::syncWithHost)
    {
        if (TarvelionSettingsProvider::getProductFeatures().audioPluginSpec)
            setPluginHostSync(value.getBoolValue());
        return;
    }
    if (id == settingIds::generatorsReactToAudioInputFeatures)
    {
        const bool on = value.getBoolValue();
        // exchange stores the new value and returns the old one in one step, so the state is
        // posted only when it really changed.
        if (on != generatorsReactToInput.exchange(on))
            postControlState(reactToAudioInputId, control::ControlValue::logic(on));
        return;
    }
    // A setting of 1 means 16 beats and any other value 4; applyMetronomeSettings then turns 16
    // into an accent division of 8, and 4 into 6.
    if (id == settingIds::masterClockNumBeats)
        metronomeBeats.store(value.getIntValue() == 1 ? 16 : 4);
    else if (id == settingIds::metronomeSound)
        metronomeSound.store(juce::jlimit(0, 3, value.getIntValue()));
    else if (id == settingIds::recLengthInBeats)
    {
        recordLength.store(value.getIntValue());
        return;
    }
    else if (id == settingIds::recOverdub)
    {
        const bool on = value.getBoolValue();
        // The new overdub state is shown on the main grid's focused pad, and only on a real
        // change. During the constructor's reading the focused pads already exist.
        if (overdub.exchange(on) != on)
            if (auto* focused = getFocusedPad(0))
                focused->publishControl(Pad::overdubId, control::ControlValue::logic(on));
        return;
    }
    else
        return;
    applyMetronomeSettings();
}

// The constructor calls this once before any setting is read, so the metronome starts from the
// members' initial values.
void Session::applyMetronomeSettings()
{
    if (audioProcessor == nullptr)
        return;
    auto& metronome = audioProcessor->getMetronome();
    metronome.setAccentDivision(metronomeBeats.load() == 16 ? 8 : 6);
    metronome.setSoundSet(metronomeSound.load());
}
} // namespace tarvelion_engine
