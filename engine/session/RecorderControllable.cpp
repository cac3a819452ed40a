/*
 * Exposes the recorder as controls: a Record switch, its state, a lamp and the elapsed time.
 * Presses go to the session, which starts and stops recordings; the recorder's notifications then
 * come back here and are published when they differ from the last known values. A timer drives the
 * lamp and the time between notifications. Finished or broken-off recordings are handed to the
 * session for filing, and changed recording preferences are passed to the recorder.
 */
#include "engine/session/RecorderControllable.h"

#include "control/ControlCenter.h"
#include "engine/session/Session.h"
#include "engine/session/Video.h"
#include "foundation/core/FailureLog.h"
#include "settings/ProgramServices.h"
#include "settings/TarvelionSettingsProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace tarvelion_engine
{
namespace
{
// The text of the last whole-second count, kept for the process: a new session shows the last
// recording's duration until its own recording starts.
int recorderControlsLastElapsedSeconds = 0;
// Goes with the seconds count above: updateElapsedTime changes both together. As a function-local
// static it is built on first use, not during static initialisation.
juce::String& recorderControlsElapsedTimeText()
{
    static juce::String text("00:00");
    return text;
}

// The session that files the recorder's finished recordings: none without a session or recorder,
// nor while the video edition's video takes the recording over (it files its own).
Session* recorderControlsFilingSession(const qorv::Recorder* recorder)
{
    auto* session = Session::getInstance();
    if (session == nullptr || recorder == nullptr)
        return nullptr;
    // The video is consulted only with this product feature on; otherwise the session files the
    // recording whatever its video says.
    if (TarvelionSettingsProvider::getProductFeatures().sorrelcast)
        if (auto* video = session->getVideo(); video != nullptr && video->takesOverRecording())
            return nullptr;
    return session;
}
} // namespace

RecorderControllable::RecorderControllable(DeviceMapper* router, control::ControlCenter* centre)
    : SessionPart(router, familyCode, deviceCode, "Recorder", centre)
{
    using control::IntegerKind;
    using control::LogicKind;
    using control::StringKind;
    addValueControl<LogicKind>(recordId, "Record", "Record", &RecorderControllable::setRecord,
                               &RecorderControllable::getRecord);
    addOutputControl<IntegerKind>(recordStateId, "RecordState", "Record State", &RecorderControllable::getRecordState);
    addOutputControl<LogicKind>(recordLitStateId, "RecordLitState", "Record Lit State",
                                &RecorderControllable::getRecordLitState);
    addOutputControl<StringKind>(recordElapsedTimeId, "RecordElapsedTimePrecisionUpToSeconds",
                                 "Record Elapsed Time Precision Up To Seconds",
                                 &RecorderControllable::getRecordElapsedTime, true);

    // Creates the recorder if there is none, whereas most other methods here only look for an
    // existing one.
    auto* recorder = qorv::Recorder::getInstance();
    // Both last values start from the recorder's present state, so the first notification
    // publishes only a real change.
    lastRecord = recorder->isRecording();
    lastRecordState = getRecordState();
    recorder->addListener(this);
    recorder->setSources(1);
    // The pointer is kept so that the destructor unsubscribes from the same manager.
    settingsManager = tarvelion_program::getProgramServices().getSettings();
    if (settingsManager != nullptr)
        settingsManager->addListener(this);
}

RecorderControllable::~RecorderControllable()
{
    // Withdraws from the control centre first, then cuts the settings, timer and recorder
    // callbacks, so that none arrives at a half-destroyed object.
    withdrawFromControlCenter();
    if (settingsManager != nullptr)
        settingsManager->removeListener(this);
    stopTimer();
    // Looks without creating, as teardown must not bring a new recorder to life.
    if (auto* recorder = qorv::Recorder::getInstanceWithoutCreating())
        recorder->removeListener(this);
}

void RecorderControllable::stopIfRecording()
{
    // A recorder that is only armed is left alone; setRecord(false) is the call that also ends the
    // wait.
    if (auto* recorder = qorv::Recorder::getInstanceWithoutCreating(); recorder != nullptr && recorder->isRecording())
        if (auto* session = Session::getInstance())
            session->stopRecordingIfActive();
}

void RecorderControllable::publish(juce::uint16 id, const control::ControlValue& value)
{
    // Without a control centre the value is dropped.
    if (auto* centre = getControlCenter())
        centre->postState(control::ControlState(control::ControlAddress(familyCode, deviceCode, id), value));
}

// --- Record ------------------------------------------------------------------------------------

void RecorderControllable::setRecord(bool on)
{
    auto* session = Session::getInstance();
    if (session == nullptr)
        return;
    // Record pressed while armed disarms instead of starting a second recording.
    auto* recorder = qorv::Recorder::getInstanceWithoutCreating();
    // Switching off and pressing while armed share one path through the session.
    if (!on || (recorder != nullptr && recorder->isWaitingForSignal()))
    {
        session->stopRecordingIfActive();
        return;
    }
    session->startRecording();
    // Started after the session call, so this interval replaces the one a notification may have
    // set during startRecording.
    startTimer(armedTimerMs);
}

bool RecorderControllable::getRecord() const
{
    auto* recorder = qorv::Recorder::getInstanceWithoutCreating();
    return recorder != nullptr && recorder->isRecording();
}

// 0 idle, 1 recording, 2 waiting for the signal. Waiting is tested first and wins if both hold;
// recorderNotification uses the same order.
int RecorderControllable::getRecordState() const
{
    auto* recorder = qorv::Recorder::getInstanceWithoutCreating();
    if (recorder == nullptr)
        return 0;
    if (recorder->isWaitingForSignal())
        return 2;
    return recorder->isRecording() ? 1 : 0;
}

// --- Recorder ----------------------------------------------------------------------------------

void RecorderControllable::recorderNotification(const qorv::Recorder* recorder, qorv::RecorderState state)
{
    if (recorder == nullptr)
        return;
    // Record and its state are compared separately because arming changes the state from 0 to 2
    // while Record stays off.
    const bool r = recorder->isRecording();
    if (r != lastRecord)
    {
        lastRecord = r;
        publish(recordId, control::ControlValue::logic(r));
    }
    const int s = recorder->isWaitingForSignal() ? 2 : (r ? 1 : 0);
    if (s != lastRecordState)
    {
        lastRecordState = s;
        publish(recordStateId, control::ControlValue::integer(s));
    }
    if (state.recording)
    {
        // A recording started through Record keeps its faster timer.
        if (!isTimerRunning())
            startTimer(recordingTimerMs);
    }
    else if (!state.waitingForSignal)
    {
        // Neither recording nor waiting: the timer has nothing left to show, so the lamp is put
        // out here instead of at a further tick.
        stopTimer();
        litState = false;
        publish(recordLitStateId, control::ControlValue::logic(false));
    }
    // Runs after each notification, so the display does not wait for the next timer tick.
    updateElapsedTime();
}

void RecorderControllable::recorderEndOfRecording(const qorv::Recorder* recorder, const juce::String& paths)
{
    auto* session = recorderControlsFilingSession(recorder);
    if (session == nullptr)
        return;
    // Nothing was written, so there is nothing to file.
    if (paths.isEmpty())
        return;
    session->addSessionRecording(paths, recorder->getElapsedMilliseconds());
}

void RecorderControllable::recorderStoppedByFailure(const qorv::Recorder* recorder, const juce::String& paths,
                                                    const juce::String& reason)
{
    auto* session = recorderControlsFilingSession(recorder);
    if (session == nullptr)
        return;
    // The paths arrive as one text separated by semicolons; empty pieces are dropped before
    // filing.
    auto files = juce::StringArray::fromTokens(paths, ";", "\"");
    files.removeEmptyStrings();
    // Holds only the paths the session accepted, so the message names no file that was not filed.
    // Relative paths are skipped before a juce::File is made, which expects an absolute one.
    juce::StringArray kept;
    for (const auto& path : files)
        if (juce::File::isAbsolutePath(path) && session->fileCutShortRecording(juce::File(path)))
            kept.add(path);
    const juce::String text =
        "The recording stopped: " + (reason.isNotEmpty() ? reason : juce::String("it could not be written")) + ". "
        + (kept.isEmpty() ? juce::String("Nothing of it could be kept.")
                          : "What was recorded until then is kept in " + kept.joinIntoString(", ")
                                + " and was added to the recordings.");
    core::logFailure("Recording", juce::Result::fail(text));
    std::cerr << text << std::endl;
    // The asynchronous box returns at once, so the recorder's callback is not held up until the
    // user answers.
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Recording stopped", text);
}

void RecorderControllable::timerCallback()
{
    auto* recorder = qorv::Recorder::getInstanceWithoutCreating();
    if (recorder != nullptr && recorder->isRecording())
    {
        // While recording the lamp is steady: it is published on the first tick that finds it off,
        // and later ticks only refresh the time.
        const bool lit = litState;
        litState = true;
        updateElapsedTime();
        if (!lit)
            publish(recordLitStateId, control::ControlValue::logic(true));
    }
    else if (recorder != nullptr && recorder->isWaitingForSignal())
    {
        // While armed the lamp flips at each tick, so the timer interval sets the blink rate.
        litState = !litState;
        publish(recordLitStateId, control::ControlValue::logic(litState));
    }
    else if (litState)
    {
        // The recorder stopped or went away between ticks; put out once, after which ticks publish
        // nothing.
        litState = false;
        publish(recordLitStateId, control::ControlValue::logic(false));
    }
}

// --- Elapsed time ------------------------------------------------------------------------------

juce::String RecorderControllable::formatElapsedTime(int seconds)
{
    // Hours in full: a recording of 100 hours and more shows every digit.
    const int hours = seconds / 3600, minutes = (seconds / 60) % 60, rest = seconds % 60;
    // 75 seconds give "01:15". 3725 seconds give 1 hour, 2 minutes and 5 seconds, shown as
    // "1:02:05"; the hours are left out while they are 0.
    const juce::String clock = juce::String(minutes).paddedLeft('0', 2) + ":" + juce::String(rest).paddedLeft('0', 2);
    return hours > 0 ? juce::String(hours) + ":" + clock : clock;
}

void RecorderControllable::updateElapsedTime()
{
    // Starts from the last count, which stands when the recorder is idle or absent, so the last
    // duration stays on display after a stop.
    int n = recorderControlsLastElapsedSeconds;
    if (auto* recorder = qorv::Recorder::getInstanceWithoutCreating();
        recorder != nullptr && (recorder->isRecording() || recorder->isWaitingForSignal()))
        n = recorder->getElapsedSeconds();
    // The text is rebuilt only when the whole second changes, however often the timer ticks.
    if (n != recorderControlsLastElapsedSeconds)
    {
        recorderControlsLastElapsedSeconds = n;
        recorderControlsElapsedTimeText() = formatElapsedTime(n);
    }
    // Called even when the count is unchanged, so that a new object takes over the text kept for
    // the process.
    setElapsedText(recorderControlsElapsedTimeText());
}

void RecorderControllable::setElapsedText(const juce::String& text)
{
    // Keeps repeated ticks within one second from posting the same text again.
    if (text == elapsedText)
        return;
    elapsedText = text;
    publish(recordElapsedTimeId, control::ControlValue::string(text));
}

// --- Preferences -------------------------------------------------------------------------------

void RecorderControllable::settingChanged(const settings::SettingsManager* manager, int id)
{
    // Ids this manager does not hold are ignored before their value is read.
    if (manager == nullptr || !manager->hasSetting(id))
        return;
    auto* recorder = qorv::Recorder::getInstance();
    if (recorder == nullptr)
        return;
    if (id == settingIds::recAudioFormat)
    {
        recorder->setOutputFormat(manager->getValue(id).getIntValue());
    }
    else if (id == settingIds::recBasePath)
    {
        const auto path = manager->getValue(id).getStringValue();
        // A relative or empty path leaves the recorder's present folder in force.
        if (!juce::File::isAbsolutePath(path))
            return;
        const juce::File folder(path);
        (void) folder.createDirectory();
        recorder->setBaseOutputPath(folder.getFullPathName());
    }
}
} // namespace tarvelion_engine
