// Recording into a pad: audio takes through the session's sample recorder, drum patterns through the
// pad's sequencer, started on the pad's quantise boundary after a beat count-down; and the controls
// that choose the mode, the length and the overdub, edit a recorded pattern and send the pad's cell
// to the drumming grid.

#include "engine/audio/BeatLengthIndex.h"
#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"
#include "engine/session/SessionParts.h"
#include "samples/Collection.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsManager.h"
#include "settings/TarvelionSettingsProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace tarvelion_engine
{
namespace
{
// Doubles as the exclusive upper bound for lookups in recordDivisionBeats, so it must not exceed
// that table's 11 entries.
constexpr int recordNoDivision = clocks::BeatClock::noDivision;
constexpr int recordProgressIntervalMs = 33;
constexpr int recordFileBufferBytes = 32768;
constexpr double recordMaxStartOffsetMs = 250.0;
constexpr std::int64_t recordSampleSource = 6;
constexpr int recordSequenceMedia = 6;

/** The beat lengths of the division indices 0..10. */
constexpr double recordDivisionBeats[11] = { 0.0625, 0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0, 64.0 };

// Gives 0.0 for noDivision and any index outside the table. Callers must rule that out before
// dividing by it: countDownPositionChanged tests for at least 1.0 beat first, and
// scheduleRecordStart passes the length on after shouldQuantize has accepted the division.
double recordDivisionLength(int division)
{
    return division >= 0 && division < recordNoDivision ? recordDivisionBeats[division] : 0.0;
}

/** The beats of a record length index, the index clamped to 5..9. */
int recordIndexBeats(int index) { return 1 << (juce::jlimit(5, 9, index) - 5); }

// The lengths that setRecordLength lets a loop impose while overdubbing. A loop of 3 or 32 beats
// fails this test and leaves the requested length in force.
bool recordIsIndexedLength(int beats) { return beats == 1 || beats == 2 || beats == 4 || beats == 8 || beats == 16; }

/** The beats left from the whole beat of the cycle to the next boundary of a division of that many
    beats (on the last beat before the boundary the count is 1). */
int recordBeatsToBoundary(int beatInCycle, double divisionBeats)
{
    // The division must be above zero, since fmod by zero yields NaN and the cast below would then
    // be undefined. Divisions shorter than a beat, such as 0.5, divide every whole beat evenly and
    // give 1.
    double left = std::fmod(32.0 - beatInCycle, divisionBeats);
    // fmod keeps the sign of its first argument, so a beat past 32 leaves a negative rest. Beat 33
    // with a division of 4 gives -1, which becomes 3 and returns 4, the same as beat 1.
    if (left < 0.0)
        left += divisionBeats;
    return (int) left + 1;
}

// The message box is asynchronous: this returns before the user has dismissed it, so callers carry
// on with their clean-up straight away.
void recordShowFailure(const juce::String& text)
{
    juce::Logger::writeToLog(text);
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Saving Failed", text);
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------------
// Files and metadata

juce::File Pad::getRecordingsFolder()
{
    const auto folder = TarvelionSettingsProvider::getDocumentsFolder(TarvelionSettingsProvider::getProductFeatures())
                            .getChildFile("Samples")
                            .getChildFile("_recordings");
    // Runs on every call, so the folder comes back even if it was removed while the program was
    // running. An existing folder is left as it is.
    folder.createDirectory();
    return folder;
}

// Needs fillRecordingMetadata to have run, because the file name starts with the metadata's name.
// The time contains colons, which createLegalFileName strips, and a numeric suffix is added if two
// takes still collide. The file itself is not created here.
juce::File Pad::makeRecordingFile(const juce::String& extension) const
{
    const auto name =
        recordingMetadata["name"].toString() + juce::Time::getCurrentTime().toString(true, true, true, true);
    return getRecordingsFolder().getNonexistentChildFile(juce::File::createLegalFileName(name), extension, false);
}

// Starts the description of a new take from scratch. The file path is not among the values set
// here: requestRecord, registerRecordedTake or sequenceWritten adds it later, so calling this in
// the middle of a take would lose it.
void Pad::fillRecordingMetadata(int mode, int beats)
{
    auto* session = Session::getInstance();
    const double bpm = session != nullptr ? session->getBeatClock().getBpm(0) : 120.0;
    auto& collection = samples::Collection::getInstance();
    auto* database = collection.getDatabase();
    const juce::String base = mode == 0 ? "Pattern" : "Record";
    recordingMetadata.clear();
    recordingMetadata.set("name",
                          database != nullptr ? database->getUniqueName(samples::SampleTrack::tableName, base) : base);
    // Length in seconds: 8 beats at 120 bpm give 8 * 60 / 120 = 4. A tempo of zero gives 0 instead
    // of a division by zero.
    recordingMetadata.set("duration", bpm > 0.0 ? beats * 60.0 / bpm : 0.0);
    recordingMetadata.set("bpm", bpm);
    recordingMetadata.set("typeId", 1);
    recordingMetadata.set("isUser", 1);
    recordingMetadata.set("beats", beats);
    recordingMetadata.set("sampleSourceId", juce::var((juce::int64) recordSampleSource));
    if (database != nullptr)
    {
        recordingMetadata.set("styleId", juce::var((juce::int64) collection.getSampleStyleId({})));
        recordingMetadata.set("keyId", juce::var((juce::int64) collection.getSampleKeyId({})));
    }
}

bool Pad::isOverdubEnabled() const
{
    auto* session = Session::getInstance();
    return session != nullptr && session->getOverdub();
}

// Writes the current recordingMetadata as a new library row. Both callers take a negative result
// as failure, which is also what a missing database returns.
std::int64_t Pad::insertRecordingTrack()
{
    auto* database = samples::Collection::getInstance().getDatabase();
    if (database == nullptr)
        return -1;
    return database->insertOrFail(samples::SampleTrack::tableName, recordingMetadata);
}

// Null for a drumming pad and for a pad without a processor, so each caller has to test the result
// before using it.
Sequencer* Pad::getPadSequencer() const
{
    if (isDrummingPad())
        return nullptr;
    auto* processor = getAudioProcessor();
    return processor != nullptr ? processor->getSequencer() : nullptr;
}

// ---------------------------------------------------------------------------------------------------------------------
// Requests and the quantised start

void Pad::requestRecord(bool on)
{
    auto* session = Session::getInstance();
    if (session == nullptr)
        return;
    auto* processor = getAudioProcessor();
    // pendingRecord carries the state of the request: -1 is none, 1 waits for the start, 2 is a
    // pattern that has started and waits for one more boundary. An "on" that arrives in state 1 or
    // 2 skips this branch and cancels like an "off".
    if (on && pendingRecord.load() == -1)
    {
        if (recordActive.load() || recordDrumPadsActive.load())
            return; // a recording runs already
        const int beats = session->getRecordLength();
        const bool overdubbing = isOverdubEnabled();
        const int mode = session->getRecordMode();
        fillRecordingMetadata(mode, beats);
        if (mode != 0)
        {
            if (processor == nullptr)
                return;
            // The file is opened now, ahead of the boundary, so that a failure shows up before
            // anything is armed and the start itself needs no file creation.
            const auto file = makeRecordingFile(".wav");
            auto stream = std::make_unique<juce::FileOutputStream>(file, recordFileBufferBytes);
            if (stream->failedToOpen())
            {
                recordShowFailure("The recording could not be created: " + file.getFullPathName());
                return;
            }
            recordingMetadata.set("filePath", file.getFullPathName());
            // release() gives up this function's ownership of the stream; it must not be used or
            // deleted here afterwards.
            session->startPadRecording(*processor, stream.release(), beats, overdubbing);
        }
        // Set before scheduling, because scheduleRecordStart resets it to -1 itself when the take
        // starts at once or is refused. Storing 1 afterwards would leave a request pending with
        // nothing to serve it.
        pendingRecord.store(1);
        scheduleRecordStart();
        return;
    }

    // Off, or a request while a step is pending: the wait ends.
    setRecordBeatCountDown(-1);
    listenToClock(false);
    // Read before the pending state is cleared. It separates a take that is running, which is
    // stopped through setRecording(false) and keeps its file, from one that was armed and is
    // thrown away.
    const bool takeStarted = recordActive.load() || recordDrumPadsActive.load();
    if (pendingRecord.exchange(-1) != -1)
    {
        setRecordWait(false);
        // The quantised action is shared with play changes, so it is cancelled when no play change
        // is waiting for the same boundary.
        if (pendingPlay.load() == -1 && armed.load() != 0)
        {
            armed.store(0);
            if (processor != nullptr)
                processor->cancelQuantizedAction();
            publishQuantizePending(false);
        }
        // A take armed but never started holds nothing: it goes with its empty file.
        if (!takeStarted && session->getRecordMode() != 0)
        {
            // The recorder is stopped before the file is deleted, since it was handed the open
            // stream and some platforms refuse to delete an open file. Mode 0 is excluded because
            // requestRecord creates no file for it.
            session->stopPadRecording();
            juce::File(recordingMetadata["filePath"].toString()).deleteFile();
        }
    }
    if (takeStarted)
        setRecording(false);
}

void Pad::scheduleRecordStart()
{
    auto* session = Session::getInstance();
    auto* processor = getAudioProcessor();
    if (session == nullptr)
        return;
    const int d = getEffectiveQuantize();
    // The record step takes the boundary; a play change waiting for it is dropped.
    pendingPlay.store(-1);
    applyExclusivity(d);
    const bool canQuantize = processor != nullptr && processor->getQuantizedAction() != nullptr;
    // With a stopped clock, no quantised action or no division to wait for, there is no boundary
    // to come, so the take starts right here.
    if (isClockStopped() || !canQuantize || !shouldQuantize(d))
    {
        // Must precede setRecording: applyRecordingState passes shouldQuantize of this index to
        // the sequencer, and an index left from an earlier take would be used instead.
        recordQuantizeIndex = recordNoDivision;
        setRecording(true);
        pendingRecord.store(-1);
        // A stopped clock is started after the recording has been switched on, not before it.
        session->startClockIfStopped();
        return;
    }
    if (armed.load() != 0)
    {
        // Another launch holds the boundary: neither happens.
        pendingRecord.store(-1);
        armed.store(0);
        processor->cancelQuantizedAction();
        publishQuantizePending(false);
        if (session->getRecordMode() != 0)
        {
            session->stopPadRecording();
            juce::File(recordingMetadata["filePath"].toString()).deleteFile();
        }
        return;
    }
    armed.store(1);
    auto& clock = session->getBeatClock();
    setRecordBeatCountDown(recordBeatsToBoundary(clock.getCurrentBeat(), recordDivisionLength(d)));
    setRecordWait(true);
    const double tempo = clock.getBpm(0);
    // The pack's drum quantise, in beats, becomes milliseconds with a ceiling of 250. At 120 bpm a
    // beat lasts 500 ms, so 0.125 beats give 62.5 ms; at 60 bpm, 0.5 beats would be 500 ms and are
    // cut to 250.
    const double offset =
        tempo > 0.0 ? juce::jmin(recordMaxStartOffsetMs, 60000.0 / tempo * session->getPackDrumQuantize()) : 0.0;
    recordQuantizeIndex = d;
    // Set before listening starts, so that clock notifications within the current beat are ignored
    // and the count shown above stands until the beat changes.
    lastClockBeat = clock.getCurrentBeat();
    listenToClock(true);
    processor->setQuantization(d, offset);
    relay.request();
}

// Carries out the pending record step when the boundary is reached. True means that no further
// boundary is needed; false means that the quantised action has been armed again for the second
// step of a pattern.
bool Pad::performRecordStep()
{
    const int pending = pendingRecord.load();
    if (pending == -1)
        return true;
    auto* session = Session::getInstance();
    auto* processor = getAudioProcessor();
    auto* sequencer = getPadSequencer();
    // Without a session the mode falls back to 2, which keeps the pattern branches below from
    // running.
    const int mode = session != nullptr ? session->getRecordMode() : 2;
    if (pending == 2)
    {
        // The pattern's first pass ends here.
        if (mode == 0 && sequencer != nullptr)
            sequencer->clearWaitQuant();
        pendingRecord.store(-1);
        return true;
    }
    if (processor != nullptr)
        processor->setWaitingQuantize(false);
    // Playback of the old content ends before the recorder begins, so the two do not overlap on
    // this pad.
    if (isPlaying())
        playImmediately(false);
    if (mode != 0 && session != nullptr)
        session->beginPadRecordingOnBoundary();
    // The outputs, the sequencer's start and the progress timer follow on the message thread.
    recordStartDue.store(true);
    if (mode == 0 && shouldQuantize(recordQuantizeIndex) && processor != nullptr
        && processor->getQuantizedAction() != nullptr)
    {
        // A quantised pattern needs a second visit. The action is set up again with the same
        // division, and the next boundary finds state 2, where the sequencer's wait is cleared.
        // Otherwise that wait is cleared at once below.
        pendingRecord.store(2);
        armed.store(1);
        processor->getQuantizedAction()->setParameters(recordQuantizeIndex, true, 0.0, 0.0);
        return false;
    }
    if (sequencer != nullptr)
        sequencer->clearWaitQuant();
    pendingRecord.store(-1);
    return true;
}

// The second half of a quantised start. It calls applyRecordingState directly and not
// setRecording, because performRecordStep has already stopped playback and told the session to
// begin; setRecording would do both again.
void Pad::completeRecordStart()
{
    setRecordWait(false);
    listenToClock(false);
    applyRecordingState(true);
}

// The immediate way in and out of a recording: used for starts without a boundary and for stopping
// a running take. Modes other than 0 also switch the session's recorder; mode 0 is left to the
// sequencer in applyRecordingState.
void Pad::setRecording(bool on)
{
    auto* session = Session::getInstance();
    if (session == nullptr)
        return;
    if (on && isPlaying())
        playImmediately(false);
    if (session->getRecordMode() != 0)
        session->setPadRecording(on);
    applyRecordingState(on);
}

void Pad::applyRecordingState(bool on)
{
    auto* session = Session::getInstance();
    if (session == nullptr)
        return;
    const int mode = session->getRecordMode();
    if (mode == 0)
    {
        auto* sequencer = getPadSequencer();
        if (sequencer == nullptr)
        {
            // No drum sequencer on this pad: there is nothing to record a pattern into.
            resetRecordState();
            return;
        }
        // The MIDI file name is chosen here, when the pattern starts, whereas a WAV file is
        // already opened in requestRecord.
        if (on)
            sequencer->startRecording(makeRecordingFile(".mid"), shouldQuantize(recordQuantizeIndex),
                                      session->getRecordLength());
        else
            sequencer->requestStop();
    }
    // An audio take freezes the focus; while drum pads record, the focused pad refuses other cells
    // with a notice instead.
    if (mode == 2)
    {
        notifyFocusedPadRecording(on);
        recordActive.store(on);
        publishLogic(recordId, on);
    }
    else
    {
        recordDrumPadsActive.store(on);
        publishLogic(recordDrumPadsId, on);
    }
    if (on)
        startTimer(progressTimer, recordProgressIntervalMs);
    else if (!playing.load())
        stopTimer(progressTimer);
    setRecordBeatCountDown(-1);
}

// Returns the pad to idle after a finished or failed take: both flags cleared, no request pending
// and the focused pad released. One output is published, chosen by the session's mode; without a
// session it is the drum pad one.
void Pad::resetRecordState()
{
    recordActive.store(false);
    recordDrumPadsActive.store(false);
    pendingRecord.store(-1);
    notifyFocusedPadRecording(false);
    auto* session = Session::getInstance();
    if (session != nullptr && session->getRecordMode() == 2)
        publishLogic(recordId, false);
    else
        publishLogic(recordDrumPadsId, false);
}

void Pad::notifyFocusedPadRecording(bool on)
{
    if (auto* session = Session::getInstance())
        if (auto* focused = session->getFocusedPad(gridKind))
            focused->setFocusFrozen(on);
}

void Pad::setRecordWait(bool on)
{
    if (auto* processor = getAudioProcessor())
        processor->setWaitingQuantize(on);
    // The output is published on a change, while the processor is told on every call.
    if (std::exchange(recordWait, on) != on)
        publishLogic(recordWaitId, on);
}

// Answers from pendingRecord and not from the recordWait member. It therefore stays true in state
// 2, when a pattern is already recording and the recordWait output has gone off.
bool Pad::getRecordWait() const { return pendingRecord.load() == 1 || pendingRecord.load() == 2; }

void Pad::setRecordBeatCountDown(int value)
{
    // Callers reset to -1, meaning no count-down, freely and often; this test keeps the repeats
    // from being published.
    if (value == recordBeatCountDown)
        return;
    recordBeatCountDown = value;
    publishControl(recordBeatCountDownId, control::ControlValue::integer(value));
}

void Pad::listenToClock(bool on)
{
    auto* session = on ? Session::getInstance() : nullptr;
    BeatClock* clock = session != nullptr ? &session->getBeatClock() : nullptr;
    // Remembering the clock makes the call repeatable: a second "on" does not register the
    // listener twice, and a second "off" finds null on both sides and returns. Removal uses the
    // remembered clock, so it works even when the session is gone.
    if (clock == countDownClock)
        return;
    if (countDownClock != nullptr)
        countDownClock->removeListener(&recordCountDown);
    countDownClock = clock;
    if (countDownClock != nullptr)
        countDownClock->addListener(&recordCountDown);
}

void Pad::countDownPositionChanged(clocks::BeatClock* clock)
{
    if (clock == nullptr || clock != countDownClock)
        return;
    const int beat = countDownClock->getCurrentBeat();
    // The position can change many times within a beat; the count is worked out again when the
    // whole beat differs.
    if (beat == lastClockBeat)
        return;
    lastClockBeat = beat;
    const double divisionBeats = recordDivisionLength(recordQuantizeIndex);
    // Until the boundary is reached (the audio thread disarms as it starts the take; a beat on the
    // boundary itself ends the count-down even when this thread sees it first).
    const bool onBoundary = divisionBeats >= 1.0 && std::fmod(32.0 - beat, divisionBeats) == 0.0;
    // A count that has reached -1 is not revived by later beats. Divisions under one beat show no
    // running count. With a division of 4, beat 30 leaves 2 mod 4 = 2 and shows 3, while beat 32
    // leaves 0 and ends the count.
    if (divisionBeats >= 1.0 && !onBoundary && recordBeatCountDown != -1 && recordWait && armed.load() != 0)
        setRecordBeatCountDown(recordBeatsToBoundary(beat, divisionBeats));
    else
        setRecordBeatCountDown(-1);
}

// shownBeatProgress is read and changed in place: while the pad records it is set to 0, so the
// caller shows the movement as record progress and not as beat progress.
void Pad::updateRecordProgress(double& shownBeatProgress)
{
    if (!isGridCell())
        return;
    auto* processor = getAudioProcessor();
    auto* sequencer = getPadSequencer();
    // -1 stands for "not recording". It is kept in recordProgress to detect the change but
    // published as 0, because the output takes the value through jmax.
    double progress = -1.0;
    if (sequencer != nullptr && (sequencer->isRecordArmed() || sequencer->getState() == 0))
    {
        progress = sequencer->getRecordProgress();
        shownBeatProgress = 0.0;
        if (sequencer->isRecordArmed())
        {
            // Undo and clear are polled here while the sequencer is armed, and each output is sent
            // when its answer differs from the last one published.
            if (const bool undo = sequencer->canUndo(); undo != undoPossible)
            {
                undoPossible = undo;
                publishLogic(recordEventsUndoPossibleId, undo);
            }
            if (const bool clear = sequencer->getActiveRecordedEventCount() > 0; clear != clearPossible)
            {
                clearPossible = clear;
                publishLogic(recordEventsClearPossibleId, clear);
            }
        }
    }
    else if (processor != nullptr && processor->isRecording())
    {
        // An audio take has no progress of its own here and borrows the beat progress: 0.4 coming
        // in is published as record progress 0.4, and the beat progress becomes 0.
        progress = shownBeatProgress;
        shownBeatProgress = 0.0;
    }
    if (progress != recordProgress)
    {
        recordProgress = progress;
        publishControl(recordProgressId, control::ControlValue::normal(juce::jmax(0.0, progress)));
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// Finished recordings

void Pad::registerRecordedTake(const juce::File& file)
{
    recordingMetadata.set("filePath", file.getFullPathName());
    const auto id = insertRecordingTrack();
    if (id < 0)
    {
        // The take is the performer's work: it stays on disk, and the pad goes back to what it held.
        recordShowFailure("The recording could not be added to the library. It was kept as " + file.getFullPathName());
        const juce::String heldMedia = mediaPath; // a copy: the reload clears the pad's path first
        if (heldMedia.isEmpty())
            unload(false);
        else
        {
            forceReload = true;
            loadMedia(heldMedia);
        }
        refreshFromLibrary();
        resetRecordState();
        return;
    }
    auto* database = samples::Collection::getInstance().getDatabase();
    const auto row = database != nullptr ? database->getSampleTrack(id) : nullptr;
    if (row == nullptr || !attachRecord(row, false))
        return;
    refreshFromLibrary();
    resetRecordState();
}

// Adds a pattern file that is already on disk to the library and attaches it to the pad. If the
// insert fails, the file is kept, the user is told where it is, and the pad still returns to idle.
void Pad::sequenceWritten(const juce::String& path)
{
    recordingMetadata.set("filePath", path);
    recordingMetadata.set("mediaTypeId", recordSequenceMedia);
    const auto id = insertRecordingTrack();
    if (id >= 0)
    {
        auto* database = samples::Collection::getInstance().getDatabase();
        const auto row = database != nullptr ? database->getSampleTrack(id) : nullptr;
        if (row == nullptr)
            return;
        seekPending.store(true);
        if (std::exchange(undoPossible, false))
            publishLogic(recordEventsUndoPossibleId, false);
        if (std::exchange(clearPossible, false))
            publishLogic(recordEventsClearPossibleId, false);
        if (!attachRecord(row, false))
            return;
        if (samplePad != nullptr)
            if (auto* session = Session::getInstance())
                samplePad->setReplaySequenceQuantize(session->getPackDrumQuantize(), true);
    }
    else
        recordShowFailure("The pattern could not be added to the library. It was kept as " + path);
    refreshFromLibrary();
    resetRecordState();
}

// A non-empty message means failure and is shown. With an empty one the pattern starts playing if
// it holds any hits; an empty pattern goes straight to the reset.
void Pad::sequenceFinished(const juce::String& message)
{
    if (message.isNotEmpty())
        recordShowFailure(message);
    else if (auto* sequencer = getPadSequencer(); sequencer != nullptr && sequencer->getReplayEventCount() > 0)
    {
        // The recorded hits replay at once.
        if (armed.load() != 0 && pendingPlay.load() == 0)
            cancelPendingPlay();
        if (armed.load() == 0)
        {
            publishQuantizePending(false);
            if (!isPlaying())
            {
                applyExclusivity(recordNoDivision);
                pendingPlay.store(1);
                // noDivision asks for a start without waiting for a boundary.
                scheduleQuantizedPlay(recordNoDivision);
            }
        }
    }
    if (std::exchange(undoPossible, false))
        publishLogic(recordEventsUndoPossibleId, false);
    if (std::exchange(clearPossible, false))
        publishLogic(recordEventsClearPossibleId, false);
    refreshFromLibrary();
    resetRecordState();
}

// ---------------------------------------------------------------------------------------------------------------------
// Controls

int Pad::recordLengthIndexForBeats(int beats) noexcept { return beatLengthIndex(beats, 5); }

void Pad::setRecord(bool on)
{
    auto* session = Session::getInstance();
    if (session == nullptr)
        return;
    notifyFocusedPadRecording(on);
    session->setRecordMode(2);
    requestRecord(on);
    // Publishes what is really the case and not what was asked for: a take still waiting for its
    // boundary, or one that was refused, reports false.
    publishLogic(recordId, recordActive.load());
}

void Pad::setRecordDrumPads(bool on)
{
    auto* session = Session::getInstance();
    if (session == nullptr)
        return;
    auto* settings = tarvelion_program::getProgramServices().getSettings();
    // A stored 1 selects mode 1, which records audio through the session. Any other value, or no
    // setting, selects mode 0, the sequencer pattern.
    const int m = settings != nullptr && settings->hasSetting(settingIds::drumPadRecordingMode)
                      ? settings->getValue(settingIds::drumPadRecordingMode).getIntValue()
                      : 0;
    session->setRecordMode(m == 1 ? 1 : 0);
    requestRecord(on);
    publishLogic(recordId, recordActive.load());
}

void Pad::setOverdub(bool on)
{
    auto* session = Session::getInstance();
    if (session == nullptr)
        return;
    if (auto* settings = tarvelion_program::getProgramServices().getSettings())
        settings->setValue(settingIds::recOverdub, settings::PropertyValue(on), false);
    session->setOverdub(on);
    // Read back from the session, which must already hold the new value: setRecordLength below
    // checks the same overdub state to decide whether the loop's length wins.
    publishLogic(overdubId, session->getOverdub());
    if (session->getOverdub() && mediaBeats > 0)
        setRecordLength(recordLengthIndexForBeats(mediaBeats));
}

bool Pad::getOverdub() const { return isOverdubEnabled(); }

void Pad::setRecordLength(int index)
{
    auto* session = Session::getInstance();
    if (session == nullptr)
        return;
    // Recording over a loop takes the loop's length.
    const int i = session->getOverdub() && recordIsIndexedLength(mediaBeats) ? recordLengthIndexForBeats(mediaBeats)
                                                                             : juce::jlimit(5, 9, index);
    // Index 7 gives 1 << 2 = 4 beats, and a request for 12 is clamped to 9, which is 16 beats.
    // These indices differ from the division indices above, where 5 is 2 beats; here it is 1 beat.
    session->setRecordLength(recordIndexBeats(i));
    setStringOutput(recordLengthStringId, juce::String(session->getRecordLength()));
    publishControl(recordLengthId, control::ControlValue::integer(getRecordLength()));
}

// Returns the length index and not the beats; the string output carries the beats. Without a
// session it answers for 16 beats.
int Pad::getRecordLength() const
{
    auto* session = Session::getInstance();
    return recordLengthIndexForBeats(session != nullptr ? session->getRecordLength() : 16);
}

void Pad::undoRecordedEvents()
{
    auto* sequencer = getPadSequencer();
    if (sequencer == nullptr)
        return;
    sequencer->undoLastPass();
    // Published at once, so the button does not wait for the next progress update. Updating
    // undoPossible keeps updateRecordProgress from sending the same value again.
    if (const bool c = sequencer->canUndo(); c != undoPossible)
    {
        undoPossible = c;
        publishLogic(recordEventsUndoPossibleId, c);
    }
}

void Pad::clearRecordedEvents()
{
    // This is a request; the clear output follows later, when updateRecordProgress sees the event
    // count at zero.
    if (auto* sequencer = getPadSequencer())
        sequencer->requestClear();
}

void Pad::sendToDrumPad(int packedCell)
{
    auto* session = Session::getInstance();
    // Without a library row there is nothing to copy: the target keeps what it holds.
    if (session == nullptr || mediaPath.isEmpty() || samplePad == nullptr)
        return;
    // The column sits in the upper 16 bits and the row in the lower 16 as a signed number:
    // 0x0002FFFF means column 2, row -1. The unsigned cast keeps the shift from spreading the sign
    // bit.
    const int targetColumn = (int) ((juce::uint32) packedCell >> 16);
    const int targetRow = (int) (juce::int16)(packedCell & 0xffff);
    auto* target = session->getGridPad(1, targetColumn, targetRow);
    if (target != nullptr && target != this)
        target->copyCellFrom(*this);
}

void Pad::setReplaySequenceQuantize(double beats)
{
    // A negative value means "follow the pack". The sequencer gets the resolved number, but the
    // stored pad keeps the negative one, so the choice to follow survives. With a pack value of
    // 0.25, passing -1 gives the sequencer 0.25 and stores and publishes -1.
    replayQuantizeGlobal = beats < 0.0;
    auto* session = Session::getInstance();
    const double q = replayQuantizeGlobal ? (session != nullptr ? session->getPackDrumQuantize() : 0.125) : beats;
    if (auto* sequencer = getPadSequencer())
        sequencer->setReplayQuantize(q);
    if (samplePad != nullptr)
        samplePad->setReplaySequenceQuantize(beats, autoSave);
    publishControl(replaySequenceQuantizeValueId, control::ControlValue::real(getReplaySequenceQuantize()));
}

double Pad::getReplaySequenceQuantize() const
{
    auto* sequencer = getPadSequencer();
    return sequencer == nullptr || replayQuantizeGlobal ? -1.0 : sequencer->getReplayQuantize();
}

void Pad::refreshReplayQuantize()
{
    // Resolves the pack's value again for pads that follow it; a pad with its own quantise is left
    // untouched.
    if (replayQuantizeGlobal)
        setReplaySequenceQuantize(-1.0);
}

void Pad::refreshRecordingOutputs()
{
    if (!isGridCell())
        return; // the focused and preview pads record nothing of their own
    // Goes through the setter so that the sequencer, the follow flag and the output all agree with
    // the stored pad. A cell without one follows the pack.
    setReplaySequenceQuantize(samplePad != nullptr ? samplePad->getReplaySequenceQuantize() : -1.0);
    if (auto* session = Session::getInstance())
    {
        setStringOutput(recordLengthStringId, juce::String(session->getRecordLength()));
        publishControl(recordLengthId, control::ControlValue::integer(getRecordLength()));
    }
}
} // namespace tarvelion_engine
