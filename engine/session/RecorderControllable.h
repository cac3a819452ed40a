#pragma once

#include "engine/session/SessionParts.h"
#include "media/recorder/Recorder.h"
#include "settings/SettingsManager.h"

#include <juce_events/juce_events.h>

namespace tarvelion_engine
{
/** The session recorder under control, family "Recorder", device 1: Record starts and stops a
    recording through the session, and the outputs show whether the recorder records or waits for
    its signal, the Record lamp and the elapsed time. Files every finished recording through the
    session (one whose files could not be written on as soon as it stops, with an alert saying
    why) and hands the recording folder and format preferences to the recorder as they change.

    Message thread, except recorderNotification, which runs where the recorder notifies. */
class RecorderControllable final : public SessionPart,
                                   public qorv::RecorderListener,
                                   private juce::Timer,
                                   private settings::SettingsListener
{
public:
    static constexpr juce::uint8 familyCode = 30;
    static constexpr juce::uint8 deviceCode = 1;
    enum ControlId : juce::uint16
    {
        recordId = 1,
        recordStateId = 2,
        recordLitStateId = 3,
        recordElapsedTimeId = 4
    };
    /** The Record timer while armed through Record (the lamp blinks at it), and otherwise. */
    static constexpr int armedTimerMs = 500;
    static constexpr int recordingTimerMs = 1000;

    explicit RecorderControllable(DeviceMapper* router, control::ControlCenter* centre = nullptr);
    ~RecorderControllable() override;

    /** The session ends: a recording in progress is stopped and its file finalised. */
    void stopIfRecording();

    void setRecord(bool on);
    bool getRecord() const;
    /** 2 armed and waiting for signal, 1 recording, 0 idle. */
    int getRecordState() const;
    bool getRecordLitState() const { return litState; }
    juce::String getRecordElapsedTime() const { return elapsedText; }

    /** The elapsed-time text of a whole number of seconds: "mm:ss", "h:mm:ss" from an hour on. */
    static juce::String formatElapsedTime(int seconds);
    /** Whether the Record timer runs, and its period. */
    bool isTimerActive() const { return isTimerRunning(); }
    int getTimerPeriod() const { return getTimerInterval(); }

    void recorderNotification(const qorv::Recorder* recorder, qorv::RecorderState state) override;
    void recorderEndOfRecording(const qorv::Recorder* recorder, const juce::String& paths) override;
    /** The recording stopped because its files could not be written on: what reached them is filed
        as the next start would file a take cut short, and an alert says why it stopped and what
        was kept (the text on the standard error and in the failure log too). */
    void recorderStoppedByFailure(const qorv::Recorder* recorder, const juce::String& paths,
                                  const juce::String& reason) override;
    /** Every recording the session starts waits for its signal. */
    bool startsWritingItself(const qorv::Recorder*) override { return true; }

    void timerCallback() override;

private:
    void settingChanged(const settings::SettingsManager* manager, int id) override;
    void publish(juce::uint16 id, const control::ControlValue& value);
    void updateElapsedTime();
    void setElapsedText(const juce::String& text);

    settings::SettingsManager* settingsManager = nullptr;
    bool lastRecord = false;
    int lastRecordState = 0;
    juce::String elapsedText;
    bool litState = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RecorderControllable)
};
} // namespace tarvelion_engine
