#pragma once

#include "control/Controlled.h"
#include "engine/audio/ADSREnvelope.h"
#include "engine/audio/BeatClock.h"
#include "engine/media/AsyncReaderFactory.h"
#include "engine/session/Sequencer.h"
#include "foundation/realtime/AudioToMessageRelay.h"
#include "qorv/control/QuantizedActionTarget.h"
#include "samples/Database.h"
#include "samples/SamplePad.h"
#include "samples/SampleTrack.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace tarvelion_engine
{
class DeviceMapper;
class PadAudioProcessor;

/** One cell of a grid (grid kind 0 the main grid, 1 the drumming grid): a controllable that drives
    one pad processor of the engine graph (not owned: the column group or the drumming grid keeps
    it) and is that processor's quantised-action target. A press becomes a start or stop of the
    processor, at once or on the next quantise boundary of the session clock.

    Threads: controls, timers, reader deliveries and everything published run on the message thread.
    On the audio thread the pad only runs its quantised action (processor start, stop, seek and the
    session graph's per-cell play state) and records atomic flags; the message thread picks the flags
    up through an audio-to-message relay, polling while a launch is under way, and publishes the
    play state, calls the listeners and notifies the session from there. */
class Pad : public control::Controlled,
            public AsyncReaderCreationCallback,
            public juce::AudioProcessorListener,
            private juce::MultiTimer,
            public qorv::QuantizedActionTarget,
            public samples::CollectionGenericElement::Listener,
            public Sequencer::SequenceOwner
{
public:
    /** Observers of a pad; every callback is called on the message thread with the pad first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void padPositionChanged(Pad*, double) {}
        virtual void padPlayStateChanged(Pad*, bool) {}
        virtual void padMediaChanged(Pad*) {}
        virtual void padVideoSettingsChanged(Pad*) {}
        virtual void padGeneratorStateChanged(Pad*) {}
    };

    /** Control ids of the pad's controls (32 is not used). */
    enum ControlId : uint16_t
    {
        mediaPathId = 1,
        mediaIdId = 2,
        audioSubstituteMediaPathId = 3,
        audioSubstituteMediaNameId = 4,
        mediaNameId = 5,
        mediaBeatsCountId = 6,
        mediaBpmId = 7,
        mediaTypeIdId = 8,
        mediaKeyId = 9,
        mediaInstrumentIdId = 10,
        mediaInstrumentId = 11,
        mediaVideoCategoryIdId = 12,
        mediaVideoCategoryId = 13,
        mediaSampleTypeIdId = 14,
        mediaDurationId = 15,
        mediaLoadingId = 16,
        mediaVideoResolutionId = 17,
        revealMediaPathId = 18,
        revealAudioSubstituteMediaPathId = 19,
        isMediaEditableId = 20,
        editMediaId = 21,
        hasAudioSubstituteId = 22,
        reloadMediaId = 23,
        unloadId = 24,
        unloadKeepingCellId = 25,
        unloadAudioSubstituteId = 26,
        stateId = 27,
        directPlayStateId = 28,
        padStateId = 29,
        padColorStateId = 30,
        selectId = 31,
        playId = 33,
        playAndVolumeId = 34,
        volumeId = 35,
        muteAudioId = 36,
        pressedId = 37,
        normalPlayId = 38,
        playPauseId = 39,
        playModeId = 40,
        mediaProgressId = 41,
        beatProgressId = 42,
        playPositionId = 43,
        colorIdId = 44,
        artworkPathId = 45,
        resetArtworkId = 46,
        artworkThumbPathId = 47,
        playingTrackId = 48,
        playingPackTrackId = 49,
        tempoFollowId = 50,
        speedFactorId = 51,
        speedFactorValueId = 52,
        timeStretchId = 53,
        quantizeValueId = 54,
        quantizeValueStringId = 55,
        quantizePendingId = 56,
        startPositionId = 57,
        endPositionId = 58,
        attackControlId = 59,
        decayControlId = 60,
        sustainControlId = 61,
        releaseControlId = 62,
        resetAdsrId = 63,
        gainId = 64,
        gainStringValueId = 65,
        reverseId = 66,
        panningId = 67,
        panningStringId = 68,
        repeatFrequencyId = 69,
        repeatFrequencyStringId = 70,
        transposeId = 71,
        playDeniedId = 72,
        focusChangeDeniedId = 73,
        recordId = 74,
        recordDrumPadsId = 75,
        recordWaitId = 76,
        overdubId = 77,
        recordLengthId = 78,
        recordLengthStringId = 79,
        recordEventsUndoId = 80,
        recordEventsUndoPossibleId = 81,
        recordEventsClearId = 82,
        recordEventsClearPossibleId = 83,
        recordProgressId = 84,
        recordBeatCountDownId = 85,
        sendToDrumPadId = 86,
        replaySequenceQuantizeValueId = 87,
        dropBpmId = 88,
        calcBpmId = 89,
        toggleBpmId = 90,
        doubleBpmId = 91,
        doubleBpmEnabledId = 92,
        halveBpmId = 93,
        halveBpmEnabledId = 94,
        mixerChannelId = 95,
        channelRouteId = 96,
        videoHueId = 97,
        videoContrastId = 98,
        videoBrightnessId = 99,
        videoSaturationId = 100,
        videoKeyOnOffId = 101,
        videoKeyColorId = 102,
        videoKeyColorRId = 103,
        videoKeyColorGId = 104,
        videoKeyColorBId = 105,
        videoKeyParam1Id = 106,
        videoKeyParam2Id = 107,
        videoScaleId = 108,
        videoXPositionId = 109,
        videoYPositionId = 110,
        resetAdsrFromTrackId = 111,
        flattenAdsrIntoTrackId = 112,
        linkGroupId = 113,
        linkLauncherId = 114,
        chokeGroupId = 115,
        declareIsfControlsId = 116,
        videoIsfFloatControl1Id = 117, // float n at 115 + 2n, bool n at 116 + 2n
    };

    /** Play modes; -1 none. */
    enum PlayMode : int
    {
        noPlayMode = -1,
        loopPlayMode = 0,
        oneShotPlayMode = 1,
        gatePlayMode = 2,
        oneShotRetriggerPlayMode = 3,
    };

    /** column: absolute (main grid 0..N-1, drumming grid N..2N-1), -1 focused pads, -2 preview pad;
        row likewise. Only initialises; registerPad and setAudioProcessor follow. */
    Pad(DeviceMapper* router, int column, int gridKind, int row);
    ~Pad() override;

    /** Sets the family, declares the controls and queues the pad with the control centre. */
    void registerPad();
    /** Message thread: plays through processor (may be null): listens to its parameters, becomes its
        quantised-action target and gives it the session clock. */
    void setAudioProcessor(PadAudioProcessor* processor);
    PadAudioProcessor* getAudioProcessor() const noexcept { return audioProcessor.load(std::memory_order_acquire); }
    /** Any thread, lock-free: plays through processor from now on, keeping what it was given (pads
        trading places trade processors and their quantised actions); the message thread moves the
        pad's parameter listening after it. */
    void rebindProcessor(PadAudioProcessor* processor) noexcept;

    int getGridKind() const noexcept { return gridKind; }
    int getColumn() const noexcept { return column.load(); }
    int getRow() const noexcept { return row.load(); }
    /** The column within the pad's own grid. */
    int getColumnInGrid() const noexcept;
    /** The stand-in grid's exchange of two places moves the pads themselves. */
    void setPlace(int newColumn, int newRow) noexcept;

    // Listeners (message thread). Null and present entries are ignored; notified last to first.
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    // Publishing (message thread).
    void publishOutput(const control::ControlAddress& address, const control::ControlValue& value);
    void publishControl(uint16_t id, const control::ControlValue& value);
    /** Publishes text unless the cache already holds it for id. */
    void setStringOutput(uint16_t id, const juce::String& text);
    juce::String getStringOutput(uint16_t id) const;

    // Settings pushed by the session through the mixer channel.
    void setRetrigger(bool on);
    void setVelocitySensitive(bool on);
    void setFocusOnPlay(bool on) { focusOnPlay = on; }

    // Launch (message thread unless said otherwise).
    void play(bool on);
    void press(double velocity);
    void normalPlay(double velocity);
    void playPause(bool on);
    void setState(bool on);
    void setDirectPlayState(bool on);
    void select();
    void setPlayModeId(int mode);
    int getPlayModeId() const { return playMode.load(); }
    void setVolume(double value);
    void setMediaProgress(double position);
    /** Playback progress of the media (0..1). */
    double getMediaProgress() const { return mediaProgress; }
    /** The quantise in beats; -1 follows the pack's (GLOBAL). */
    void setQuantizeValue(double beats);
    double getQuantizeValue() const;
    /** The division index in use: the pack's when the pad follows it, else its own. */
    int getEffectiveQuantize() const;
    /** The autopilot's request: play or stop on division. Any thread that may publish. */
    void requestPlayState(bool play, int division);
    void cancelPendingPlay();
    /** Stops on the next boundary of division (11: now), a pending start cancelled first. */
    void requestStop(int division);
    /** Cancels what is pending and stops the processor at once. */
    void stopNow();
    /** Starts with the pad of its link group (only with media). */
    void launchFromLinkGroup(int division);
    /** Carries out an armed quantised action at once. */
    void firePendingNow();
    /** The beat pulse: while a start waits, State (and PadState 2/1) follows it. */
    void applyBeatPulse(bool on, bool force);
    /** Audio thread: the boundary of the armed action is reached. */
    bool performQuantizedAction() override;

    /** The processor sounds, or a start was handed to it and not yet heard. Any thread: the decisions
        of presses and requests follow the processor, not the published play state. */
    bool isPlaying() const noexcept;
    /** A quantised start waits for its boundary. Any thread. */
    bool isStartPending() const noexcept { return armed.load() != 0 && pendingPlay.load() == 1; }
    /** A quantised start or stop waits. Any thread. */
    bool isPlayPending() const noexcept { return armed.load() != 0; }
    bool isQuantizePending() const noexcept { return quantizePending.load(); }
    /** The "State" output: a launch waits (blinking with the beat) or the pad plays or is lit. */
    bool getStateOutput() const { return stateFlag; }
    int getPadState() const;
    int getPadColorState() const;
    /** Republishes ColorId and PadColorState (the channel's colour changed). Message thread. */
    void publishColorOutputs();
    /** Recomputes the step of the stepped envelope inputs from the "ADSR edit snap" setting. */
    void updateRegionSnapStep();

    // Groups of the drumming grid: only drumming pads take them (stored on their cell row too).
    int getLinkGroup() const noexcept { return linkGroup.load(); }
    void setLinkGroup(int group);
    bool isLinkLauncher() const noexcept { return linkLauncher.load(); }
    void setLinkLauncher(bool on);
    int getChokeGroup() const noexcept { return chokeGroup.load(); }
    void setChokeGroup(int group);

    // Sound shaping (message thread). Each setter writes the processor, publishes, and writes the
    // cell row (save argument autoSave) where the cell has one.
    void setMuteAudio(bool on);
    bool getMuteAudio() const { return muteAudio; }
    /** Normal 0..1 of the processor's gain (0.5 is 0 dB). */
    void setGain(double value);
    double getGain() const;
    /** 0 left, 0.5 centre, 1 right. */
    void setPanning(double value);
    double getPanning() const;
    void setReversed(bool on);
    bool isReversed() const;
    /** Repeat index 0..9 (0 no repeat); other values are ignored. */
    void setRepeatFrequency(int index);
    int getRepeatFrequency() const;
    /** Semitones, clamped to -12..12. */
    void setTranspose(int semitones);
    int getTranspose() const;
    /** The speed factor as a normal 0..1 (0.25..4 on four octaves). */
    void setSpeedFactorNormal(double normal);
    double getSpeedFactorNormal() const;
    /** The factor, clamped to 0.25..4. */
    void setSpeedFactor(double factor);
    double getSpeedFactor() const { return speedFactor; }
    void setTempoFollow(bool on);
    bool getTempoFollow() const { return tempoFollow; }
    void setTimeStretch(bool on);
    bool getTimeStretch() const;
    /** The colour id of the mixer channel the pad plays through; -1 when none. */
    void setColumnColorId(int colorId);
    int getColumnColorId() const;
    /** Drumming pads: the mixer channel to route to (clamped); other pads ignore it. */
    void setMixerChannel(int channel);
    /** The channel the pad plays through. */
    int getMixerChannel() const;
    void setDrumMixerChannel(int channel);
    /** The drumming grid's report of the channel a drumming pad is routed to now. */
    /** The drum pad's column changed: its colour state follows the new column's (message thread). */
    void noteRoutedChannel(int channel)
    {
        mixerChannel.store(channel);
        publishPadStates(false);
    }

    // Envelope and play region (normalised to the media).
    void setStartPosition(double value);
    void setEndPosition(double value);
    void setAttackControl(double value);
    void setDecayControl(double value);
    void setSustainControl(double value);
    void setReleaseControl(double value);
    void resetAdsr();
    double getStartPosition() const;
    double getEndPosition() const;
    double getAttackControl() const { return envelope.getADSR().attack; }
    double getDecayControl() const;
    double getSustainControl() const { return envelope.getADSR().sustain; }
    double getReleaseControl() const { return envelope.getADSR().release; }
    void applyAdsr(const ADSR& values);
    void setRange(double start, double end);
    void setRegionStart(double x);
    void setRegionEnd(double x);
    double getRegionStart() const;
    double getRegionLength() const;
    bool isEnvelopeEditable() const;
    const ADSREnvelope& getEnvelope() const { return envelope; }
    double getRegionSnapStep() const { return regionSnapStep; }

    // Media (message thread).
    /** Loads the file at path as the pad's media (a background reader job, or at once from the
        reader registry). */
    virtual void loadMedia(const juce::String& path);
    /** Asks the library to import the file into this cell (the library attaches what it made). */
    void setMediaPath(const juce::String& path);
    /** Tests and the stand-in grids: the path is only kept as the pad's media path. */
    void setMediaPathOnly(const juce::String& path) { mediaPath = path; }
    const juce::String& getMediaPath() const { return mediaPath; }
    juce::String getPlaybackMediaPath() const;
    /** "sampleTracks:42", "samplePads:7", "duplicate:C2L3", "move:C2L3" or "filesystem:<path>"; the
        empty text unloads and removes the cell from the pack. */
    void setMediaId(const juce::String& text);
    /** Splits a media id into its kind and value; false unless it has exactly the two pieces. */
    static bool parseMediaId(const juce::String& text, juce::String& kind, juce::String& value);
    void reloadMedia();
    /** Shows the media file (or the playback file) in the file browser: its folder is opened. */
    void revealMedia();
    void revealPlaybackMedia();
    /** A Generator track's file opened with the system's default application. */
    void editMedia();
    /** The commands that read a local file or start a process are taken from the user interface
        and scripts only. */
    bool performOwnCommand(const control::ControlCommand& command, const control::Modifiers& modifiers) override;
    /** Whether a command of that origin may perform it. */
    static bool isCommandAllowed(const control::ControlCommand& command);
    /** Unloads; true when the processor let go of its media at once. */
    bool unload(bool removeFromPack);
    void unloadRemovingFromPack() { unload(true); }
    void unloadKeepingCell() { unload(false); }
    /** Republishes the pad's media outputs and settings. */
    virtual void refreshFromLibrary();
    bool isMediaLoading() const { return mediaLoading; }
    /** True from a reader's installation until the message thread has refreshed the pad from the
        library for it (its states are published again then). */
    bool isMediaRefreshPending() const { return readerInstalled.load(); }
    double getDurationMs() const { return durationMs; }
    void readerCreated(juce::AudioFormatReader* reader, int status) override;

    /** Drumming pads: the channel the pad's drum column starts on; main-grid pads: the column. */
    int getDefaultMixerChannel() const;

    // Tempo and generator inputs (message thread).
    /** Derives the tempo and beat count from the loop's length when it changed (forced: also when
        it did not); a loop too short for any tempo becomes one beat at the current tempo. */
    void calculateTempo(bool forced);
    /** In loop-edit mode start and end edit the media's play region, and the tempo of the whole
        media is kept aside. */
    void setEditLoopMode(bool on);
    bool isEditLoopMode() const noexcept { return editLoopMode; }
    double getMediaBpm() const noexcept { return mediaBpm; }
    /** One input a generator declares. */
    struct IsfDeclaration
    {
        juce::String type, name;
        juce::var normalValue;
    };
    /** The video layer's declarations of the generator's inputs, replacing the earlier ones; the
        ISF control pair n stands for the n-th. */
    void declareIsfControls(const std::vector<IsfDeclaration>& declarations);

    // Library records (message thread).
    /** Adopts a sampleTracks or samplePads row and loads what it names; false for another table, a
        missing file or while a record is being attached. */
    bool attachRecord(const samples::Database::DatabaseItem::Ptr& row, bool clearSubstitute);
    samples::SampleTrack* getSampleTrack() const { return sampleTrack.get(); }
    samples::SampleTrack* getAudioSubstituteTrack() const { return audioSubstituteTrack.get(); }
    samples::SamplePad* getSamplePad() const { return samplePad.get(); }
    /** The substitute track when there is one, else the track. */
    samples::SampleTrack* getTrackInUse() const;
    bool isAutoSave() const { return autoSave; }
    void setAutoSave(bool on) { autoSave = on; }
    void elementChanged(samples::CollectionGenericElement* element) override;
    void elementDeleted(samples::CollectionGenericElement* element) override;
    /** The cell row's override of an envelope property, else the substitute's, else the track's,
        else -1 (trackOnly skips the cell). */
    double getStoredStart(bool trackOnly) const;
    double getStoredEnd(bool trackOnly) const;
    double getStoredAttack(bool trackOnly) const;
    double getStoredDecay(bool trackOnly) const;
    double getStoredSustain(bool trackOnly) const;
    double getStoredRelease(bool trackOnly) const;
    bool storeStart(bool saveToTrack, double value);
    bool storeEnd(bool saveToTrack, double value);
    bool storeAttack(bool saveToTrack, double value);
    bool storeDecay(bool saveToTrack, double value);
    bool storeSustain(bool saveToTrack, double value);
    bool storeRelease(bool saveToTrack, double value);
    void resetAdsrFromTrack();
    void flattenAdsrIntoTrack();
    void setMediaName(const juce::String& name);
    void setMediaKey(const juce::String& name);
    void setMediaInstrumentId(int id);
    void setMediaSampleTypeId(int id);
    void setArtworkPath(const juce::String& path);
    void resetArtwork();
    void unloadAudioSubstitute();
    /** Copies the cell at (column, row) of the same grid into this pad. */
    void duplicateFrom(int sourceColumn, int sourceRow);
    /** The two pads exchange their content; each keeps its cell and control addresses. */
    void swapWith(Pad& other);

    /** Message thread: the followed pad's recorded take becomes this pad's media (the session's take
        hook does the library work). */
    void takeRecording(const juce::File& file);

    // Recording into the pad (message thread unless said otherwise).
    /** Starts (on the pad's quantise boundary when it has one) or stops a recording in the session's
        record mode: 0 a pattern of drum hits, 1 the drumming pads as audio, 2 the session's audio. */
    void requestRecord(bool on);
    /** Both recording flags and the pending step cleared; the mode's output republished. */
    void resetRecordState();
    /** A finished audio take: filed in the library as a new track and loaded into the pad. When the
        library refuses the row the file stays where it is, the failure is reported and the pad keeps
        what it held. */
    void registerRecordedTake(const juce::File& file);
    /** Pads whose replay quantise follows the pack's drum quantise take it again. */
    void refreshReplayQuantize();
    bool isRecordActive() const noexcept { return recordActive.load(); }
    bool isRecordingDrumPads() const noexcept { return recordDrumPadsActive.load(); }
    bool isWaitingToRecord() const noexcept { return pendingRecord.load() == 1 || pendingRecord.load() == 2; }
    /** The Overdub input: stores the setting and, over media of a whole beat count, takes its length. */
    void setOverdub(bool on);
    /** The session's overdub flag (the focused pads answer for the pad they follow). */
    virtual bool isOverdubEnabled() const;
    /** Inserts the recording's metadata as a new sampleTracks row: its id, negative on failure. */
    virtual std::int64_t insertRecordingTrack();
    /** The name/value set the next recording's track row is made from. */
    const juce::NamedValueSet& getRecordingMetadata() const { return recordingMetadata; }
    /** The folder takes and patterns are written to (made when missing). */
    static juce::File getRecordingsFolder();
    /** The record length index (5..9) of a beat count: 1, 2, 4, 8, 16; any other count gives 5. */
    static int recordLengthIndexForBeats(int beats) noexcept;

    // The drum sequencer of the content this pad holds reports here (message thread).
    void sequenceStateLeft() override {}
    void sequenceWritten(const juce::String& path) override;
    void sequenceFinished(const juce::String& message) override;

    // The drum sequencer a main-grid pad owns with the Drumming feature; it travels with the
    // content (and the processor) when two pads exchange theirs.
    /** Message thread: makes the pad's sequencer over kit and hands it to the processor. */
    void createSequencer(Sequencer::DrumKit& kit);
    Sequencer* getSequencer() const noexcept { return sequencer.get(); }
    /** Audio thread safe: the replay's start (or, for a GATE pad, release) of the drum pad of the
        cell, never quantised; nothing without a session or such a pad. */
    static void triggerFromSequence(bool on, int cell);
    /** A hit on the drumming grid for the sequencer's recording (nothing without a sequencer). */
    virtual void recordDrumHit(int cell, bool on);

    // Processor parameters (any thread: only recorded, picked up on the message thread).
    void audioProcessorParameterChanged(juce::AudioProcessor* processor, int index, float value) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    /** Time text of seconds: h:mm:ss from one hour on, else m:ss. */
    static juce::String formatPlayTime(int seconds);

    /** Message thread: picks up what the audio thread recorded (what the relay does every 10 ms). */
    void deliverAudioNews();

protected:
    /** Unquantised start or stop of the processor. Audio or message thread. */
    virtual void playImmediately(bool play);
    /** The press logic by play mode. */
    virtual void handlePress(bool isPressed);
    /** Declares the pad's controls (registerPad does it for the grid pads). */
    void registerControls();
    /** While set, the media plays unquantised through FreePlayPause (the preview pad only). */
    bool isFreePlaying() const noexcept { return freePlay; }
    void setFreePlaying(bool on) noexcept { freePlay = on; }
    /** A start or stop was handed to the processor another way: the pad follows its reports. */
    void notePlayRequested(bool play);
    /** What PlayPause reads. */
    bool getPlayPauseOutput() const { return getPlayPause(); }

private:
    enum TimerId
    {
        progressTimer = 0,
        seekTimer = 1,
        regionTimer = 3,
    };

    bool isDrummingPad() const noexcept { return gridKind == 1; }
    bool isGridCell() const noexcept { return column.load() >= 0 && row.load() >= 0; }
    bool hasMediaSource() const;
    bool isClockStopped() const;
    int packQuantizeIndex() const;
    bool shouldQuantize(int division) const;
    void scheduleQuantizedPlay(int division);
    /** Stops at once (no division) or schedules the stop on the division's boundary. */
    void stopOnDivision(int division);
    void applyExclusivity(int division);
    void publishQuantizePending(bool on);
    void publishPlayState();
    void publishPadStates(bool force);
    void publishLogic(uint16_t id, bool on) { publishControl(id, control::ControlValue::logic(on)); }
    void timerCallback(int timerId) override;
    void updateProgress();
    void applyPlaybackReport(float value);
    void handleAsyncUpdate();
    void listenTo(PadAudioProcessor* processor);
    bool clearMedia();
    void startLoading(bool restart);
    void setMediaLoading(bool on);
    bool isBusy() const;

    template <typename Call>
    void notifyListeners(Call&& call);

    // Library records.
    bool attachTrack(const samples::Database::DatabaseItem::Ptr& trackRow, bool& asSubstitute, bool clearSubstitute);
    bool attachCellRow(const samples::Database::DatabaseItem::Ptr& row, bool& substituteChanged);
    void setSamplePad(const samples::Database::DatabaseItem::Ptr& row);
    void listenToRecords(bool on);
    void deleteRecords();
    std::int64_t getLoadedGridId() const;
    bool isRowOfLoadedGrid(const samples::SamplePad& cell) const;
    bool isPreviewCell() const noexcept { return column.load() == -2 && row.load() == -2; }
    /** With saveToTrack the track takes the value and the cell's override is dropped. */
    bool storeEnvelopeValue(bool saveToTrack, double value, double (samples::SamplePad::*cellGet)() const,
                            bool (samples::SamplePad::*cellSet)(double, bool),
                            double (samples::SampleTrack::*trackGet)() const,
                            bool (samples::SampleTrack::*trackSet)(double, bool));
    double getStoredValue(bool trackOnly, double (samples::SamplePad::*cellGet)() const,
                          double (samples::SampleTrack::*trackGet)() const) const;
    void refreshFromRecords();
    void refreshWithoutTrack();
    void publishMediaInfo();
    void swapContentWith(Pad& other);
    /** Every listener's media, play-state, video and generator callbacks, one pass each. */
    void notifyAllListeners();

    // Sound shaping.
    /** The envelope setters: the only writers of envelope. */
    void applyEnvelopeStart(bool saveToTrack, double value);
    void applyEnvelopeEnd(bool saveToTrack, double value);
    /** Attack, decay or sustain: the envelope's setter, the processor's parameter and the record;
        false when the envelope refused the value (and was applied again). */
    bool applyEnvelopeLength(bool (ADSREnvelope::*set)(float), int parameter, bool saveToTrack, double value,
                             bool (Pad::*store)(bool, double));
    void applyEnvelopeAttack(bool saveToTrack, double value);
    void applyEnvelopeDecay(bool saveToTrack, double value);
    void applyEnvelopeSustain(bool saveToTrack, double value);
    void applyEnvelopeRelease(bool saveToTrack, double value);
    /** Applies the envelope's own values again (all six, or all but the release). */
    void reapplyEnvelope(bool withRelease = true);
    double steppedValue(double current, double requested) const;
    void restartRegionTimer();
    void commitRegion();
    void notifyPadChangedToSession();
    void publishGainString(double value);
    float getParameter(int localId) const;
    void setParameter(int localId, float value);

    // Controls whose behaviour lives elsewhere (stand-ins keep their first values).
    void setMediaBeatsCount(int beats);
    int getMediaBeatsCount() const;
    void setMediaBpm(double bpm);
    double getMediaBpmOutput() const;
    void dropBpm();
    void calcBpm();
    void toggleBpm();
    void doubleBpm();
    void halveBpm();
    bool getDoubleBpmEnabled() const;
    bool getHalveBpmEnabled() const;
    void setRecord(bool on);
    bool getRecord() const { return recordActive; }
    void setRecordDrumPads(bool on);
    bool getRecordDrumPads() const { return recordDrumPadsActive; }
    bool getRecordWait() const;
    bool getOverdub() const;
    void setRecordLength(int index);
    int getRecordLength() const;
    void undoRecordedEvents();
    void clearRecordedEvents();
    bool getUndoPossible() const { return undoPossible; }
    bool getClearPossible() const { return clearPossible; }
    double getRecordProgress() const { return juce::jmax(0.0, recordProgress); }
    int getRecordBeatCountDown() const { return recordBeatCountDown; }
    void sendToDrumPad(int packedCell);
    void setReplaySequenceQuantize(double beats);
    double getReplaySequenceQuantize() const;
    void setMediaVideoCategoryId(int id);
    int getMediaVideoCategoryId() const;
    void setVideoHue(double v);
    void setVideoContrast(double v);
    void setVideoBrightness(double v);
    void setVideoSaturation(double v);
    void setVideoKeyOnOff(bool on);
    void setVideoKeyColor(const juce::String& text);
    void setVideoKeyColorR(double v);
    void setVideoKeyColorG(double v);
    void setVideoKeyColorB(double v);
    void setVideoKeyParam1(double v);
    void setVideoKeyParam2(double v);
    void setVideoScale(double v);
    void setVideoXPosition(double v);
    void setVideoYPosition(double v);
    double getVideoHue() const;
    double getVideoContrast() const;
    double getVideoBrightness() const;
    double getVideoSaturation() const;
    bool getVideoKeyOnOff() const;
    double getVideoKeyColorR() const;
    double getVideoKeyColorG() const;
    double getVideoKeyColorB() const;
    double getVideoKeyParam1() const;
    double getVideoKeyParam2() const;
    double getVideoScale() const;
    double getVideoXPosition() const;
    double getVideoYPosition() const;
    template <int n>
    void setIsfFloat(double v);
    template <int n>
    double getIsfFloat() const;
    template <int n>
    void setIsfBool(bool on);
    template <int n>
    bool getIsfBool() const;

    // Tempo and video helpers.
    void publishBpmOutputs();
    /** Hands the processor the beats and the tempo it plays at (none in loop-edit mode). */
    void applyMediaTempo();
    /** The tempo through setMediaBpm, then the beat count, which the tempo does not override. */
    void storeTempo(double bpm, int beats);
    double getLoopLengthMs() const;
    void notifyVideoSettingsChanged();
    void setTrackVideoValue(uint16_t id, double value, bool (samples::SampleTrack::*set)(float, bool),
                            double (Pad::*get)() const);
    /** Every video output, the video category and resolution texts and the generator inputs. */
    void publishVideoOutputs();
    void setKeyColorComponent(int shift, double v);
    void storeKeyColor(juce::uint32 argb);
    void publishKeyColor();
    juce::String getIsfName(int n) const;
    juce::var getIsfValue(int n) const;
    void storeIsfValue(int n, const juce::var& value);

    // Getters of the controls.
    bool getPlayOutput() const { return playing.load(); }
    bool getPressed() const { return pressed; }
    bool getPlayPause() const;
    double getVolume() const { return volume; }
    double getNormalPlay() const { return velocity.load(); }
    double getBeatProgress() const { return beatProgress; }
    bool getMediaLoading() const { return mediaLoading; }
    juce::String getMediaPathOutput() const { return mediaPath; }
    juce::String getMediaIdOutput() const { return getStringOutput(mediaIdId); }
    juce::String getMediaName() const { return getStringOutput(mediaNameId); }
    juce::String getAudioSubstituteMediaPathOutput() const { return audioSubstituteMediaPath; }
    juce::String getAudioSubstituteMediaName() const { return getStringOutput(audioSubstituteMediaNameId); }
    int getMediaTypeId() const;
    juce::String getMediaKey() const { return getStringOutput(mediaKeyId); }
    int getMediaInstrumentId() const;
    juce::String getMediaInstrument() const { return getStringOutput(mediaInstrumentId); }
    juce::String getMediaVideoCategory() const { return getStringOutput(mediaVideoCategoryId); }
    int getMediaSampleTypeId() const;
    juce::String getMediaVideoResolution() const { return getStringOutput(mediaVideoResolutionId); }
    bool getIsMediaEditable() const;
    bool getHasAudioSubstitute() const { return audioSubstituteTrack != nullptr; }
    juce::String getArtworkPath() const { return getStringOutput(artworkPathId); }
    juce::String getArtworkThumbPath() const { return getStringOutput(artworkThumbPathId); }
    juce::String getSpeedFactorValue() const { return getStringOutput(speedFactorValueId); }
    juce::String getGainStringValue() const { return getStringOutput(gainStringValueId); }
    juce::String getPanningString() const { return getStringOutput(panningStringId); }
    juce::String getRepeatFrequencyString() const { return getStringOutput(repeatFrequencyStringId); }
    juce::String getRecordLengthString() const { return getStringOutput(recordLengthStringId); }
    juce::String getVideoKeyColor() const { return getStringOutput(videoKeyColorId); }
    juce::String getDeclareIsfControls() const { return getStringOutput(declareIsfControlsId); }
    int getChannelRoute() const { return getMixerChannel(); }
    bool getLinkLauncherOutput() const { return linkLauncher.load(); }
    juce::String getMediaDuration() const { return getStringOutput(mediaDurationId); }
    juce::String getPlayPosition() const { return getStringOutput(playPositionId); }
    juce::String getPlayingTrackId() const { return getStringOutput(playingTrackId); }
    juce::String getPlayingPackTrackId() const { return getStringOutput(playingPackTrackId); }
    juce::String getQuantizeValueString() const { return getStringOutput(quantizeValueStringId); }

    // Identity.
    DeviceMapper* const router; // not owned
    const int gridKind;
    std::atomic<int> column, row;
    std::atomic<int> mixerChannel { -1 };

    // The processor and what the audio thread shares with the message thread.
    std::atomic<PadAudioProcessor*> audioProcessor { nullptr };
    PadAudioProcessor* listenedProcessor = nullptr; // message thread
    std::atomic<int> playMode { noPlayMode };
    std::atomic<bool> playing { false };
    std::atomic<bool> playStateDirty { false };
    std::atomic<bool> startRequested { false }; // a start was handed to the processor, not yet heard
    std::atomic<int> pendingPlay { -1 };        // -1 none, 0 stop, 1 start
    std::atomic<int> armed { 0 };               // the processor holds this pad's quantised action
    std::atomic<bool> retrigger { false };
    std::atomic<double> velocity { 0.0 };
    std::atomic<bool> seekPending { false };
    std::atomic<double> seekPosition { 0.0 };
    std::atomic<bool> focusPending { false };
    std::atomic<bool> readerInstalled { false };
    std::atomic<bool> reportPending { false };
    std::atomic<float> reportedState { 6.0f / 7.0f };
    std::atomic<int> linkGroup { 0 }, chokeGroup { 0 };
    std::atomic<bool> linkLauncher { false };

    // Message thread.
    std::atomic<bool> quantizePending { false };
    bool stateFlag = false, pressed = false, lastPressed = false, quantizePendingShown = false;
    bool useGlobalQuantize = false, quantizeEnabled = false;
    int quantizeIndex = 11;
    double volume = 1.0;
    bool velocitySensitive = true, focusOnPlay = true, freePlay = false;
    int padState = 0, padColorState = -1;

    // Media.
    struct ReaderRequest
    {
        juce::String path;
        bool silent = false, trimmed = false, tempoFollow = false, restart = false;
        double startMs = -1.0, lengthMs = 0.0;
    };
    juce::String mediaPath, audioSubstituteMediaPath;
    bool mediaLoading = false, forceReload = false, restartAfterReload = false;
    bool visualMedia = false, sequenceMedia = false, silentSource = false;
    juce::uint64 readerJob = 0;
    ReaderRequest readerRequest;
    double mediaBpm = 0.0, durationMs = 0.0, regionStart = 0.0, regionLength = 1.0;
    int mediaBeats = 0;
    double mediaProgress = 0.0, beatProgress = 0.0;
    int playPositionSeconds = -1;
    juce::CriticalSection readerLock;

    // Library records and what is stored with them (message thread).
    std::unique_ptr<samples::SampleTrack> sampleTrack, audioSubstituteTrack;
    std::unique_ptr<samples::SamplePad> samplePad;
    bool autoSave = true, attachBusy = false;
    bool trackDeletedPending = false, substituteDeletedPending = false;

    // Sound shaping (message thread).
    bool muteAudio = false, tempoFollow = true, editLoopMode = false, gainWasZero = false;
    int gainTenthDb = -42, drumMixerChannel = -1;
    double speedFactor = 1.0, regionSnapStep = 0.01;
    ADSREnvelope envelope;
    bool regionChanged = false, reapplyingEnvelope = false;

    // Recording and replay state. The audio thread reads the flags and, on the boundary of a record
    // step, starts the take and leaves the rest of the start to the message thread.
    std::atomic<bool> recordActive { false }, recordDrumPadsActive { false };
    std::atomic<int> pendingRecord { -1 }; // -1 none, 1 start requested, 2 a pattern's first pass
    std::atomic<bool> recordStartDue { false };
    bool undoPossible = false, clearPossible = false, recordWait = false, replayQuantizeGlobal = true;
    int recordBeatCountDown = -1, recordQuantizeIndex = 11, lastClockBeat = -1;
    double recordProgress = 0.0;
    juce::NamedValueSet recordingMetadata;
    BeatClock* countDownClock = nullptr; // listened to while a start waits
    /** The session clock's position reports, while a record start waits for its boundary. */
    class RecordCountDown final : public clocks::BeatClockListener
    {
    public:
        explicit RecordCountDown(Pad& owner) : pad(owner) {}
        void beatClockPositionChanged(clocks::BeatClock* clock, bool) override { pad.countDownPositionChanged(clock); }

    private:
        Pad& pad;
    };
    RecordCountDown recordCountDown { *this };

    // Recording (PadRecording.cpp).
    Sequencer* getPadSequencer() const;
    void scheduleRecordStart();
    /** Audio or message thread: the record step of a quantise boundary; false waits for another. */
    bool performRecordStep();
    void setRecording(bool on);
    /** The message thread's part of a recording's start or stop. */
    void applyRecordingState(bool on);
    void completeRecordStart();
    void setRecordWait(bool on);
    void setRecordBeatCountDown(int value);
    void listenToClock(bool on);
    void countDownPositionChanged(clocks::BeatClock* clock);
    void fillRecordingMetadata(int mode, int beats);
    juce::File makeRecordingFile(const juce::String& extension) const;
    void updateRecordProgress(double& shownBeatProgress);
    void notifyFocusedPadRecording(bool on);
    void copyCellFrom(Pad& source);
    /** The cell's replay quantise applied, the record length outputs republished. */
    void refreshRecordingOutputs();

    // Tempo tools and generator inputs (message thread).
    double wholeMediaBpm = 0.0, lastLoopLengthMs = 0.0;
    juce::var isfDeclarations; // array of objects with "type", "name" and "normalValue"

    std::unique_ptr<Sequencer> sequencer; // with the content; deleted with the pad

    std::map<uint16_t, juce::String> stringOutputs;
    std::vector<Listener*> listeners;
    realtime::AudioToMessageRelay::Client relay { [this] { deliverAudioNews(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Pad)
};

// Here rather than in Pad.cpp: the pad's other files call it, and a unity batch may leave them apart.
template <typename Call>
inline void Pad::notifyListeners(Call&& call)
{
    // Last to first, the count read again after each call: a listener may remove itself (or one
    // already called) without another being skipped or called twice.
    for (int i = (int) listeners.size(); --i >= 0;)
    {
        i = juce::jmin(i, (int) listeners.size() - 1);
        if (i < 0)
            break;
        call(*listeners[(size_t) i]);
    }
}
} // namespace tarvelion_engine
