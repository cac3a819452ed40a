#pragma once

#include "engine/audio/SessionAudioProcessor.h"
#include "engine/audio/SessionBeatDevice.h"
#include "engine/audio/VirtualAudioIO.h"
#include "engine/session/BeatDeviceController.h"
#include "engine/session/ControlLearning.h"
#include "engine/session/DataSourceRegistrar.h"
#include "engine/session/DeviceMapper.h"
#include "engine/session/DrummingGrid.h"
#include "engine/session/FocusedFx.h"
#include "engine/session/FocusedPad.h"
#include "engine/session/Fx.h"
#include "engine/session/MixerChannel.h"
#include "engine/session/Pad.h"
#include "engine/session/PadLine.h"
#include "engine/session/PreviewPad.h"
#include "engine/session/SessionAnimation.h"
#include "engine/session/SessionParts.h"
#include "engine/session/Video.h"
#include "foundation/realtime/SharedPoll.h"
#include "samples/CollectionGenericElement.h"
#include "samples/SamplePack.h"
#include "settings/SettingsManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tarvelion_engine
{
class Collection;
struct ImportContext;
class RecorderControllable;
class SessionDrumKit;
class StoreDialogWindow;

/** The root of the performing model, family "Session": it owns the fixed-block driver (two in,
    two out), the root of the graph (the session audio processor), the mixer channels with the pads
    of the main grid (N columns x N rows, N = 8 in the video edition, else 10), the drumming grid
    (N x N more, with the Drumming feature), the pad lines, focused pads, preview pad, effect slots
    and focused effect (with TarvelionAudioFx), the transport, the library controllable, the
    recorder controls, learn mode and the control-space router every one of them is listed with.
    It opens the sample library; when another process holds the library file, the object graph is
    complete but without library state, timers or listeners (isDatabaseLocked).

    Made and deleted on the message thread; at most one lives, reachable through getInstance from
    any thread. Control commands arrive on any thread. */
class Session : public control::Controlled,
                public juce::MultiTimer,
                public samples::CollectionGenericElement::Listener,
                private settings::SettingsListener,
                public juce::AudioProcessorListener,
                public juce::AsyncUpdater,
                private juce::MessageListener,
                public LiveBpmDetectorListener
{
public:
    static constexpr juce::uint8 familyCode = 1;
    static constexpr juce::uint8 deviceCode = 1;
    /** The session's controls (family 1, device 1); 1 and 18 are not used. */
    enum ControlId : juce::uint16
    {
        samplePackInappId = 2,
        samplePackIdId = 3,
        /** String output: the loaded pack's name ("BROWSE PACKS" with none). */
        samplePackNameId = 4,
        samplePackArtworkPathId = 5,
        samplePackArtworkThumbPathId = 6,
        samplePackResetBpmId = 7,
        newSamplePackId = 8,
        showPackDetailsId = 9,
        columnCountId = 10,
        rowCountId = 11,
        gridSizeId = 12,
        masterVolumeId = 13,
        masterMuteId = 14,
        quantizeValueId = 15,
        quantizeIndexId = 16,
        drumQuantizeValueId = 17,
        inputVuMeterId = 19,
        masterVuMeterLeftId = 20,
        masterVuMeterRightId = 21,
        exclusiveModeId = 22,
        showPrefsId = 23,
        showStoreId = 24,
        pluginHostSyncId = 25,
        abletonLinkId = 26,
        startStopAutopilotId = 27,
        numAbletonLinkPeerId = 28,
        /** Both are named "AllStop": 29 stops on the pack's quantise, 30 at once. */
        allStopQuantizedId = 29,
        allStopId = 30,
        metronomeId = 31,
        gridViewIndexId = 32,
        reactToAudioInputId = 33,
    };
    /** The grid-animation timer. */
    static constexpr int animationTimer = 1;

    /** What the session's message listener receives; kind 0 carries Link's peer count. */
    struct Message : juce::Message
    {
        Message(int k, int v) : kind(k), value(v) {}
        const int kind, value;
    };
    /** A pack request made off the message thread, carried there with its text. */
    struct PackRequest : juce::Message
    {
        PackRequest(int k, const juce::String& t) : kind(k), text(t) {}
        const int kind;
        const juce::String text;
    };
    static constexpr int linkPeersMessage = 0;
    static constexpr int missingFilesMessage = 1;
    static constexpr int showPrefsMessage = 2;
    static constexpr int showPackDetailsMessage = 3;
    static constexpr int showStoreMessage = 4;
    static constexpr int showStorePanelMessage = 5;
    /** The session's own: records let go of while they notified are deleted. */
    static constexpr int retiredRecordsMessage = 6;

    /** The graph with the whole grid active, every part listed with the router, and the library
        opened. next ends the command chain (the program's controllable; commands no part owns go
        there); centre is where the session and its parts register and post (null: the program's).
        withLink also makes the Link connection (the program does, tests mostly not: it starts a
        network service). */
    explicit Session(control::Controllable* next = nullptr, bool withLink = false,
                     control::ControlCenter* centre = nullptr);
    /** Removes the driver from the audio device first, then the root from the driver, then the
        parts before the router. */
    ~Session() override;

    /** The live session, or null. Any thread (lock-free). */
    static Session* getInstance() noexcept;
    static Session* getCurrent() noexcept { return getInstance(); }
    /** Deletes the live session, if any (program shut-down). */
    static void deleteSession();

    /** True when construction found the library file held by another process. */
    bool isDatabaseLocked() const noexcept { return databaseLocked; }

    /** Sets the driver's processor to the root, then installs the driver as the audio device's
        callback (when the program has an audio device). */
    void startAudio();
    /** The driver plays nothing from now on. */
    void stopAudio();
    /** The plug-in build: opens the MIDI output to the host and hands it to the processor. */
    void attachVstMidi();

    // The parts.
    DeviceMapper& getRouter() noexcept { return router; }
    BeatDeviceController* getTransport() const noexcept { return transport.get(); }
    PadLine* getPadLine(int index) const;
    int getNumPadLines() const noexcept { return (int) padLines.size(); }
    /** Focused pad 0 (main grid) or 1 (drumming grid, with Drumming); any other index, or 1 without
        a second one, gives the first. */
    FocusedPad* getFocusedPad(int index) const;
    int getNumFocusedPads() const noexcept { return (int) focusedPads.size(); }
    PreviewPad* getPreviewPad() const noexcept { return previewPad.get(); }
    Fx* getFx(int index) const;
    int getNumFxSlots() const noexcept { return (int) fxSlots.size(); }
    FocusedFx* getFocusedFx() const noexcept { return focusedFx.get(); }
    Collection* getCollection() const noexcept { return library.get(); }
    RecorderControllable* getRecorderControls() const noexcept { return recorderControls.get(); }
    ControlLearning* getControlLearning() const noexcept { return learning.get(); }
    VstMidi* getVstMidi() const noexcept { return vstMidi.get(); }
    /** The pad at (column, row): column 0..N-1 the main grid, N..2N-1 the drumming grid (row, or
        with column > N, row + (column - N) x N, as drum pad index); null outside. */
    Pad* getPad(int column, int row) const;
    /** A drumming-grid pad's routed column (0 when not found), else the pad's column in its grid. */
    int getPadColumn(const Pad* pad) const;

    // Listeners.
    /** The grid's light show: animation index (0 top to bottom, 1 down and up, 2 the diagonals; -1
        one at random) from its start on the animation timer; it ends by itself. Message thread. */
    void startGridAnimation(int index = -1);
    /** Ends the light show: every main-grid pad shows its own outputs again. */
    void stopGridAnimation();
    bool isGridAnimationRunning() const { return isTimerRunning(animationTimer); }
    int getNumGridAnimations() const { return (int) animations.size(); }
    const SessionAnimation* getGridAnimation(int index) const { return animations.at((size_t) index).get(); }
    /** The video edition's video object (null in the audio edition or without a factory). */
    Video* getVideo() const { return video; }
    void addSessionListener(SessionListener* listener);
    void removeSessionListener(SessionListener* listener);
    /** Every listener's padChanged, in set order (1-based column and row). */
    void notifyPadChanged(Pad* pad, int column, int row);
    /** Every listener's gridSizeChanged, then the "Grid Size" analytics event. */
    void setGridSize(int columns, int rows);

    /** Posts the string output unless it already holds that non-empty text. */
    void setStringOutput(juce::uint16 id, const juce::String& text);
    juce::String getStringOutput(juce::uint16 id) const;

    int getGridViewIndex() const noexcept { return gridViewIndex.load(); }

    /** True in the plug-in build while the processor follows the host transport. */
    bool isPluginHostSyncActive() const { return audioProcessor != nullptr && audioProcessor->isHostSyncEnabled(); }
    /** Asks Link for the session clock's tempo when the processor's Link connection is enabled. Any
        thread. */
    void pushTempoToLink();
    /** With the Recording feature: stops a recording in progress (or one waiting for its signal)
        and finalises its file. Message thread. */
    void stopRecordingIfActive();
    /** Unless the recorder records: pauses it and closes its open files (every one for -1, else the
        file of that slot). Message thread. */
    void releaseRecordingFiles(int index);
    /** The transport publishes its progress and tells its listeners the beat position (message
        thread). */
    void updateBeatPosition();

    /** The audio processor's lock that excludes the audio thread. */
    const juce::CriticalSection& getAudioLock() const { return audioProcessor->getAudioLock(); }

    SessionAudioProcessor& getAudioProcessor() { return *audioProcessor; }
    DrummingGrid* getDrummingGrid() const { return drummingGrid.get(); }
    /** Whether the drumming grid enables processor (false without a drumming grid). Audio thread. */
    bool isDrumPadProcessorEnabled(const PadAudioProcessor* processor) const;
    /** The transport's clock (beat device 0's; before the transport is bound and after it went,
        the device's own). */
    BeatClock& getBeatClock();
    SessionBeatDevice& getBeatDevice() { return *audioProcessor->getBeatDevice(0); }
    VirtualAudioIO& getDriver() { return driver; }
    /** The session tempo: the clock's and the processor's "Target BPM". */
    void setTempo(double bpm);

    // Grids.
    /** The pad at column and row of grid 0 (main) or 1 (drumming, by drum column); null outside. */
    Pad* getGridPad(int grid, int column, int row) const;
    /** Audio thread, lock-free: the main grid's pads at the two places trade processors (each pad keeps
        its cell and addresses; the content follows the processor). */
    void swapGridPads(int column1, int row1, int column2, int row2);
    /** Drum pad i of the drumming grid (drum column i / N, row i mod N), or null. */
    Pad* getDrumPad(int index) const;
    int getNumDrumPads() const { return (int) drumPads.size(); }
    /** The focused pad of grid 0 or 1 follows pad's cell (null: follows nothing). Message thread. */
    void setFocusedPad(int grid, Pad* pad);
    /** True when the main grid's focused pad waits for its play or plays. Any thread. */
    bool isFocusedPadBusy() const;
    /** The loaded pack's grid size (0 x 0 with none). Any thread. */
    int getColumnCount() const { return columnCount.load(); }
    int getRowCount() const { return rowCount.load(); }
    /** A pack of that size: the processor mixes that many columns and rows, the drumming grid's
        active grid follows. */
    void setPackGridSize(int columns, int rows);
    void setAutopilotRunning(bool on) { autopilotRunning.store(on); }
    /** The division index of the pack's quantise, on which the pads that follow it launch. */
    int getQuantize() const { return quantize.load(); }
    void setQuantize(int index) { quantize.store(index); }

    /** The take hook: given the pad and the recorded file, registers the take in the library and
        loads it into the pad; without one the pad does it itself. Message thread. */
    void setTakeHook(std::function<void(Pad&, const juce::File&)> hook) { takeHook = std::move(hook); }
    void takeRecordingInto(Pad& pad, const juce::File& file);

    /** The mixer channel (column) by index, null outside. */
    MixerChannel* getMixerChannel(int index) const;
    int getNumMixerChannels() const { return (int) mixerChannels.size(); }

    // Tempo and input.
    /** Whether the tempo follows the audio input: false while Link is enabled with peers. */
    bool isAudioInputTempoActive() const;
    /** Message thread: the tempo follows the audio input (the processor's detector is prepared). */
    void setAudioInputTempo(bool on);
    /** Link's enabled state, as the session's tempo source sees it. */
    void setLinkEnabled(bool on) { linkEnabled.store(on); }
    /** The live tempo detector's reading: the clock takes it (clamped to 20..999). */
    void liveBpmDetected(double bpm) override;
    /** Link's peer count as the last kind-0 message told it. */
    int getLinkPeers() const { return linkPeers.load(); }
    /** Any thread: posts message to the session's message listener. */
    void postSessionMessage(int kind, int value);
    /** 0 the device input, 1 the drum columns' mix. Any thread. */
    int getSampleRecordMode() const { return sampleRecordMode.load(); }
    void setSampleRecordMode(int mode) { sampleRecordMode.store(mode); }

    // Settings, as last read (any thread).
    /** "Generators React to Audio Input Features". */
    bool getGeneratorsReactToInput() const { return generatorsReactToInput.load(); }
    /** "Master clock beat count": 4 or 16 beats a bar of the metronome. */
    int getMetronomeBeatCount() const { return metronomeBeats.load(); }
    /** "Metronome sound": 0..3. */
    int getMetronomeSound() const { return metronomeSound.load(); }
    /** The "Metronome" control: clicks on every beat. */
    void setMetronomeOn(bool on);

    // Timers, library, settings and processor notifications (message thread).
    void timerCallback(int timerId) override;
    void elementChanged(samples::CollectionGenericElement* element) override;
    void elementDeleted(samples::CollectionGenericElement* element) override;
    void audioProcessorParameterChanged(juce::AudioProcessor* processor, int index, float value) override;
    void audioProcessorChanged(juce::AudioProcessor* processor, const ChangeDetails& details) override;
    void handleAsyncUpdate() override;

    // Grid-wide services for pads
    /** How a start in the main grid stops other pads: 0 the whole grid, 1 the same column, 2 the same
        row, 3 nothing (1 while the autopilot runs). Any thread. Mode 3 in the video edition, once the
        application has finished its start-up, also shows a warning (the mode is stored all the same). */
    void setExclusiveMode(int mode);
    int getExclusiveMode() const { return exclusiveMode.load(); }
    /** A pad at column and row starts: the pads its exclusive scope covers stop on division (11: at
        once); with a choke group, every other drum pad of that group stops at once. Any thread. */
    void applyExclusiveLaunch(int column, int row, int division, int chokeGroup);
    /** The drum pads of pad's link group start on division with it, except those sharing its non-zero
        choke group. */
    void launchLinkGroup(Pad* pad, int linkGroup, int division);
    /** Every pad of the main grid and of the drumming grid stops: at once for division 11, else on
        the division's next boundary. Any thread. */
    void stopAllPads(int division);
    /** The mixer channels (and with the audio effects their effect slots) drop their column records;
        then the pads of the grids asked for unload, keeping their cells. Message thread. */
    void resetAll(bool unloadMainPads, bool unloadDrumPads);
    /** False while the main focused pad records or waits to record, or the autopilot runs. */
    bool isPlayAllowed() const;
    bool isAutopilotRunning() const { return autopilotRunning.load(); }
    bool isMainFocusRecording() const;
    /** -1 unless the autopilot runs or the exclusive mode is 1; else the first row of column whose
        pad plays, or -1. Any thread. */
    int getPlayingRow(int column) const;
    /** While a pattern records into the main focused pad, a drum hit at column (of the drumming
        grid) and row goes to it. */
    void forwardDrumHit(int column, int row, bool on);
    /** Starts a stopped clock (not while following a plug-in host); while starts are suppressed, only
        remembers the request. */
    void startClockIfStopped();
    /** With the clock stopped: suppresses clock starts, or ends that, starting the clock for a request
        that came meanwhile. */
    void setClockStartSuppressed(bool on);
    bool isClockStartPending() const { return clockStartPending.load(); }
    /** With the clock stopped and no main-grid pad playing or waiting to start, rewinds the clock. */
    void resetClockIfIdle();
    /** Asks the processor to change the solo; when it changed, every mixer channel refreshes its solo
        output. Returns whether it changed. Message thread. */
    bool setColumnSolo(int column, bool on);
    bool isColumnSolo(int column) const;
    /** Adds line to the "Missing files:" report unless present and posts the report. Any thread. */
    void reportMissingMedia(const juce::String& line);
    juce::StringArray getMissingFiles() const;
    int getRecordMode() const { return recordMode.load(); }
    void setRecordMode(int mode) { recordMode.store(mode); }
    int getRecordLength() const { return recordLength.load(); }
    /** Stores the length and writes it to the "recLengthInBeats" setting at once. */
    void setRecordLength(int beats);
    bool getOverdub() const { return overdub.load(); }
    void setOverdub(bool on) { overdub.store(on); }
    /** Unless the recorder records: pauses it, closes its file of index (-1 every one), returns true. */
    bool releaseRecorder(int index);

    // The loaded pack (pack-level values readable from any thread; records on the message thread).
    /** Switches to the samplePacks row with that id and publishes SamplePackId; nothing when there
        is no such row. Called off the message thread, it runs there later. */
    void loadSamplePack(juce::int64 packId);
    /** Switches to the first pack whose productId is the text, then publishes its productId. */
    void loadSamplePackByProductId(const juce::String& productId);
    /** The pack switch: row of samplePacks; force reloads the pack already loaded. Message thread. */
    void setSamplePack(const samples::Database::DatabaseItem::Ptr& row, bool force);
    /** A new empty user pack from a JSON object {"name", "columnCount", "rowCount"}, made in one
        transaction and loaded; nothing is made for other text or when an insert fails. Returns
        the new pack's id, or -1. */
    juce::int64 createSamplePack(const juce::String& json);
    /** The library controllable shows the loaded pack's details. */
    void showPackDetails();
    juce::String getPackName() const;
    juce::int64 getPackId() const noexcept { return packIdValue.load(); }
    juce::int64 getSampleSessionId() const noexcept { return sampleSessionIdValue.load(); }
    juce::int64 getGridId() const noexcept { return gridIdValue.load(); }
    juce::int64 getDrumGridId() const noexcept { return drumGridIdValue.load(); }
    /** Without a pack: bpm 0, key 0, quantise 4 beats, drum quantise 1/8 beat. */
    double getPackBpm() const noexcept { return packBpm.load(); }
    juce::int64 getPackKeyId() const noexcept { return packKeyId.load(); }
    double getPackQuantize() const noexcept { return packQuantize.load(); }
    double getPackDrumQuantize() const noexcept { return packDrumQuantize.load(); }
    samples::SamplePack* getSamplePack() const noexcept { return pack.get(); }
    samples::SampleSession* getSampleSession() const noexcept { return sampleSession.get(); }
    /** Recomputes the grid size from the pack's session (clamped to N) and publishes it. */
    void updateGridSize();
    /** The mixer channels and effect slots take the session's column rows. */
    void loadColumns();
    /** The grids' cell rows go to their pads (inside the grid size); resetFirst unloads every pad
        first. */
    void loadPads(bool resetFirst);
    /** Replaces the session record by the pack's default session. */
    void loadDefaultSession();
    /** Imports each file (a folder: every file below it) into the library and gives its track to
        the pads of grid 0 or 1 from (column, row) on, down the column (along the row while a
        modifier key is held); files past the grid size stay in the library only. The files that
        gave no track are reported. Message thread. */
    void importFilesToGrid(const juce::StringArray& paths, int grid, int column, int row, ImportContext& context);
    /** Files a finished recording ("a;b": several files, each its own row) in sessionRecordings. */
    void addSessionRecording(const juce::String& paths, double durationMs);
    /** Files a recording cut short (its writing failed, or the program was killed) as
        fileLeftRecordings files what such a take left: its header made to tell what the file
        holds, the length read from it, named after the pack its file name gives. True when it has
        a row now. */
    bool fileCutShortRecording(const juce::File& file);
    /** The pack's name in the name of a file the recorder made for makeRecordingPrefix's template
        (as a file name keeps it); nothing when the recorder names no file so. */
    static std::optional<juce::String> getPackNameOfRecording(const juce::String& fileName);
    /** With the Recording feature: names the recorder's files after the pack and starts it (armed
        for the input signal); false without the feature. Message thread. */
    bool startRecording();
    /** The library resets the loaded pack: the next change of its row reloads its grids. */
    void setPackResetPending() { packResetPending = true; }
    /** The recorder's file-name template for the pack name: the name as one legal file-name
        component with its "%" escaped, between the date and " - ". */
    static juce::String makeRecordingPrefix(const juce::String& packName);

    // Forwarded to the processor, the mixer channels, the focus objects and the drumming grid.
    void startPadRecording(PadAudioProcessor& processor, juce::OutputStream* stream, int beats, bool overdubbing);
    void setPadRecording(bool on);
    /** Audio thread: the armed pad recording begins on this boundary. */
    void beginPadRecordingOnBoundary() noexcept;
    void stopPadRecording();
    bool queueCellMove(int sourceColumn, int sourceRow, int destinationColumn, int destinationRow);
    /** Message thread: the queued cell moves are carried out now (the processors change pads). */
    void applyQueuedCellMoves();
    void setBeatPulse(bool on);
    static juce::Array<int> getAutopilotPhraseLengths();
    juce::StringArray getAutopilotModelNames() const;
    /** Index 0 the master roll, c column c - 1's; beats of 0 or less switch it off. */
    void setFxRoll(int slot, double beats);
    void setClockHalted(bool halted);
    bool isClockHalted() const;
    void clockTempoChanged(double bpm);
    bool isDrumTrigger(const PadAudioProcessor* processor) const;
    void setPadMixerChannel(Pad* pad, int channel);
    bool requestPreviewPlay(bool play, bool immediate);
    void markProcessorDirty();
    /** The focused pad of the cell's grid follows it (1-based column: 1..N main, above N drumming). */
    void focusPad(int column, int row);
    void focusPadOnPlay(int column, int row);
    bool isPadFocused(int grid, int column, int row) const;
    bool isFxFocused(int slot) const;
    void notifyPadPlayState(int column, int row, bool playing, bool clockStopped);

    // Session controls (any thread unless said otherwise).
    /** Switches off the audio input's tempo, then gives the transport the pack's tempo. */
    void resetPackBpm();
    void setMasterVolume(double value);
    double getMasterVolume() const;
    void setMasterMute(bool on);
    bool isMasterMuted() const;
    /** 0..8: none, 1/8, 1/4, 1/2, 1, 4, 8, 16 and 32 beats; clamped. */
    void setQuantizeIndex(int index);
    int getQuantizeIndex() const;
    /** Toggles the preferences window whatever the value (posted to the message thread from elsewhere). */
    void togglePreferences(bool ignored);
    bool isPreferencesShowing() const;
    /** Shows or hides (and deletes) the store window; posted to the message thread from elsewhere. */
    void showStore(bool show);
    bool isStoreShowing() const;
    /** Shows the store, switched to that panel when it is showing already. */
    void showStorePanel(int panel);
    StoreDialogWindow* getStoreWindow() const noexcept { return storeWindow.get(); }
    void setPluginHostSync(bool on);
    void setAbletonLink(bool on);
    bool isAbletonLinkOn() const;
    void setAutopilotControl(bool on);
    bool isAutopilotControlOn() const;
    void stopAllPadsQuantized();
    void stopAllPadsNow();
    bool isMetronomeOn() const;
    /** Any integer: its non-negative remainder modulo 2 (0 the main grid, 1 the drumming grid). */
    void setGridViewIndex(int index);
    /** Stores the flag, writes its setting and publishes it, when it changes. */
    void setReactToAudioInput(bool on);

    /** True while the meters' levels are polled (from the library's opening on, with the other polls
        of realtime::SharedPoll's period). */
    bool isPollingMeters() const noexcept { return meterPoll != nullptr; }
    /** Message thread, what the poll runs: posts each meter's level that changed since the last post. */
    void publishMeters();

private:
    /** Releases the clock halt and starts the clock where it stands. */
    void startTransport();
    void handleMissingFilesMessage();
    void showExclusiveModeWarning();

    std::atomic<int> exclusiveMode { 1 }, recordMode { 2 }, recordLength { 16 };
    std::atomic<bool> overdub { true }, clockStartSuppressed { false }, clockStartPending { false };
    juce::CriticalSection missingFilesLock;
    juce::StringArray missingFiles; // under missingFilesLock
    bool missingFilesShowing = false;

private:
    void settingChanged(const settings::SettingsManager* manager, int id) override;
    void handleMessage(const juce::Message& message) override;
    /** In the video edition: the factory's video object, listening to the session. */
    void createVideo();
    /** The video object stops listening to everything and is released. */
    void releaseVideo();
    void createGridAnimations();
    void stepGridAnimation();
    void createMixerChannels();
    void createDrummingGrid();
    /** Takes every pad out of the control centre in one step (before they are deleted). */
    void withdrawPads();
    void createFocusedPads();
    void createPadLines();
    void createFxSlots();
    /** Opens the library and, when it is usable, everything that lives with it. */
    void openLibrary();
    void readSetting(const settings::SettingsManager& manager, int id);
    /** The library's DBInfo row and, unless Shift is held, the reload of the last pack; then
        fileLeftRecordings. */
    void readLibraryState();
    /** Orders the stretchers of the pack's pads that follow the tempo, for the device's rate and
        block size, before the pads are prepared: the stock makes them while the window is built. */
    void orderPackStretchers(juce::int64 packId);
    /** What recordings cut short left in the recorder's folder and in "Recordings" (files named
        as the recorder names them, without a row, not the takes this process records): the empty
        file of a take armed and never started is deleted; a take the program was killed in is
        made whole (its header's length) and filed as its end would have filed it, named after
        the pack its file name gives, with that pack's tempo and artwork when the library has it.
        A file no format reads is left as it is. */
    void fileLeftRecordings();
    bool fileCutShortRecording(samples::Database& database, const juce::File& file);
    /** Control registration (before the session registers with the control centre). */
    void registerControls();
    void postControlState(juce::uint16 id, const control::ControlValue& value);
    /** Runs the pack request on the message thread; true when it was posted from elsewhere. */
    bool postedPackRequest(int kind, const juce::String& text);
    void handlePackRequest(int kind, const juce::String& text);
    /** The pack-level values the other threads read, taken from the records. */
    void publishPackValues();
    void publishPackStrings();
    /** Deletes the pack, session and grid records (before the library closes). */
    void releasePackRecords();
    void releaseGridRecords();
    /** Records are let go of while they may be notifying (a change or deletion of their own row):
        they are deleted once the message loop runs again, or with the session. */
    void retire(std::unique_ptr<samples::CollectionGenericElement> record);
    void refreshDrumLayout();
    bool isShiftHeld() const;
    // Control getters and setters.
    void setSamplePackIdControl(int packId) { loadSamplePack(packId); }
    int getSamplePackIdControl() const { return (int) getPackId(); }
    void createSamplePackControl(const juce::String& json) { createSamplePack(json); }
    juce::String getProductIdOutput() const { return getStringOutput(samplePackInappId); }
    juce::String getPackNameOutput() const { return getStringOutput(samplePackNameId); }
    juce::String getArtworkPathOutput() const { return getStringOutput(samplePackArtworkPathId); }
    juce::String getArtworkThumbPathOutput() const { return getStringOutput(samplePackArtworkThumbPathId); }
    int getGridSizeOutput() const { return (getColumnCount() << 16) | getRowCount(); }
    // Call points of work that comes with later parts of the model; they do nothing yet.
    /** The QuantizeValue control's setter: stores the pack's quantise when valid, then publishes. */
    void setQuantizeValue(double beats);
    /** The DrumQuantizeValue control's setter: stores the pack's drum quantise, re-applies it. */
    void setDrumQuantizeValue(double beats);
    int getExclusiveModeControl() const { return exclusiveMode.load(); }
    int getLinkPeersOutput() const { return linkPeers.load(); }
    bool isPluginHostSyncOutput() const { return isPluginHostSyncActive(); }
    /** The Metronome control: also lifts the clock's bypass when switching on, and publishes. */
    void setMetronomeControl(bool on);
    double getInputMeterOutput() const { return lastInputVu; }
    double getMasterMeterLeftOutput() const { return lastMasterVuLeft; }
    double getMasterMeterRightOutput() const { return lastMasterVuRight; }
    /** The metronome takes the beat count and the sound set. */
    void applyMetronomeSettings();
    template <typename Visit>
    void forEachPad(Visit&& visit) const;

    static std::atomic<Session*> instance;

    control::Controllable* const nextControllable;
    std::atomic<int> gridViewIndex { 0 };
    // Declared before the parts: they are listed with it, and it goes after them.
    DeviceMapper router { &gridViewIndex };
    std::set<SessionListener*> sessionListeners;
    Video* video = nullptr; // released, not deleted: its maker owns it
    std::vector<std::unique_ptr<SessionAnimation>> animations;
    std::unique_ptr<StoreDialogWindow> storeWindow;                              // message thread
    float lastInputVu = 0.0f, lastMasterVuLeft = 0.0f, lastMasterVuRight = 0.0f; // message thread
    int currentAnimation = 0;
    bool databaseLocked = false;
    mutable juce::CriticalSection stringOutputLock;
    std::map<juce::uint16, juce::String> stringOutputs;
    std::unique_ptr<BeatDeviceController> transport;
    std::vector<std::unique_ptr<PadLine>> padLines;
    std::vector<std::unique_ptr<FocusedPad>> focusedPads;
    std::unique_ptr<PreviewPad> previewPad;
    std::vector<std::unique_ptr<Fx>> fxSlots;
    std::unique_ptr<FocusedFx> focusedFx;
    std::unique_ptr<Collection> library;
    std::unique_ptr<RecorderControllable> recorderControls;
    std::unique_ptr<ControlLearning> learning;
    std::unique_ptr<VstMidi> vstMidi;
    std::unique_ptr<realtime::SharedPoll> meterPoll;

    std::unique_ptr<SessionDrumKit> drumKit;    // what the main-grid pads' sequencers play; outlives them
    std::vector<std::unique_ptr<Pad>> mainPads; // owned, in no order
    std::vector<std::atomic<Pad*>> gridPads;    // the main grid, column-major: column x rows + row
    std::vector<std::unique_ptr<Pad>> drumPads; // by drum pad index
    std::vector<std::unique_ptr<MixerChannel>> mixerChannels;
    const int rows;
    std::unique_ptr<SessionAudioProcessor> audioProcessor;
    std::unique_ptr<DrummingGrid> drummingGrid;
    std::atomic<int> columnCount { 0 }, rowCount { 0 };
    std::atomic<int> quantize { 6 }; // division of the pack's quantise; four beats without a pack
    std::atomic<bool> autopilotRunning { false };
    std::function<void(Pad&, const juce::File&)> takeHook;
    std::atomic<bool> audioInputTempo { false }, linkEnabled { false };
    std::atomic<int> linkPeers { 0 }, sampleRecordMode { 0 };
    std::atomic<bool> generatorsReactToInput { false };
    std::atomic<int> metronomeBeats { 4 }, metronomeSound { 0 };
    settings::SettingsManager* settingsManager = nullptr;
    VirtualAudioIO driver { 2, 2 }; // declared after the root: it goes first

    // Library state: the records live on the message thread; the values beside them are what the
    // other threads read.
    std::unique_ptr<samples::SamplePack> pack;
    std::unique_ptr<samples::SampleSession> sampleSession;
    std::unique_ptr<samples::SampleGrid> mainGrid, drumGrid;
    std::unique_ptr<samples::DBInfo> dbInfo;
    std::vector<std::unique_ptr<samples::CollectionGenericElement>> retiredRecords;
    bool packResetPending = false, packLoadedBefore = false;
    std::atomic<juce::int64> packIdValue { -1 }, sampleSessionIdValue { -1 }, gridIdValue { -1 },
        drumGridIdValue { -1 }, packKeyId { 0 };
    std::atomic<double> packBpm { 0.0 }, packQuantize { 4.0 }, packDrumQuantize { 0.125 };
    mutable juce::CriticalSection packNameLock;
    juce::String packName; // under packNameLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Session)
};
} // namespace tarvelion_engine
