#pragma once

#include "control/Controlled.h"
#include "engine/session/TempoTapper.h"
#include "foundation/realtime/TickTimer.h"
#include "qorv/control/BeatClock.h"
#include "settings/SettingsManager.h"

#include <juce_events/juce_events.h>

namespace tarvelion_engine
{
class BeatClock;
class DeviceMapper;
class SessionBeatDevice;

/** The session's transport, family "BeatClock" (28), device index + 1: starts and stops the session
    clock of a beat device (through the session's clock halt), rewinds it, sets, nudges and taps its
    tempo, and publishes its running state, tempo, beat and progress. It drives the grid's beat pulse:
    on at every new beat, and while the clock is stopped on at the tempo, so waiting pads blink in time.

    It does not own the clock. Control inputs run on the thread that performs the command; the clock's
    notices, the pulse's steps and the settings arrive on the message thread. */
class BeatDeviceController final : public control::Controlled,
                                   public clocks::BeatClockListener,
                                   private settings::SettingsListener
{
public:
    static constexpr juce::uint8 familyCode = 28;
    enum ControlId : juce::uint16
    {
        startStopId = 1,
        toggleStartStopId = 2,
        resetClockId = 3,
        progressId = 4,
        bpmId = 5,
        incBpmId = 6,
        decBpmId = 7,
        beatId = 8,
        tapTempoId = 9,
        audioInputBpmId = 10
    };
    static constexpr double minimumBpm = 20.0, maximumBpm = 999.0;
    /** How long the pulse stays on after a beat, in two timer steps. */
    static constexpr int pulseStepMs = 100;

    /** Told of the clock's phases within one beat and within sixteen beats (0..1). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void beatProgressChanged(BeatDeviceController*, double /*beatPhase*/, double /*sixteenBeatPhase*/) {}
    };

    /** centre: where it registers and posts (null: the program's). tapClock times the taps (null:
        the high-resolution millisecond counter). */
    BeatDeviceController(DeviceMapper* router, int deviceIndex, control::ControlCenter* centre = nullptr,
                         std::function<double()> tapClock = {});
    ~BeatDeviceController() override;

    juce::uint8 getFamilyCode() const noexcept { return familyCode; }
    juce::uint8 getDeviceCode() const noexcept { return deviceCode; }

    /** Binds the transport to the device's clock and listens to it. Message thread, once. */
    void setBeatDevice(SessionBeatDevice* device);
    SessionBeatDevice* getBeatDevice() const noexcept { return beatDevice; }
    BeatClock* getBeatClock() const noexcept { return clock; }

    // Controls.
    void setStartStop(bool on);
    bool isStarted() const;
    void toggleStartStop();
    void resetClock();
    double getProgress() const;
    /** Ignored while following a plug-in host; else the tempo clamped to 20..999. */
    void setBpm(double bpm);
    double getBpm() const;
    void incrementBpm();
    void decrementBpm();
    int getBeat() const noexcept { return lastBeat; }
    void tapTempo();
    void setAudioInputBpm(bool on);
    bool isAudioInputBpm() const noexcept { return audioInputBpm; }

    /** Sets the clock's current and base tempo without clamping and publishes the tempo it took. */
    void applyTempo(double bpm);
    /** Starts the stopped clock where it stands, or stops the running one. */
    void setRunning(bool run);
    /** Rewinds the clock and publishes the progress. */
    void resetAndPublishProgress();
    /** Publishes the progress and tells the listeners the beat and sixteen-beat phases. */
    void publishProgress();

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    // Clock notices (message thread).
    void beatClockPositionChanged(clocks::BeatClock* clock, bool flag) override;
    void beatClockTempoChanged(clocks::BeatClock* clock, bool flag) override;
    void beatClockRunningChanged(clocks::BeatClock* clock) override;

private:
    /** A step of the beat pulse: on the message thread's relay ticks, which run anyway (a step
        comes up to a tick or a display frame late). */
    void pulseStep();
    void settingChanged(const settings::SettingsManager* manager, int id) override;
    void readSetting(const settings::SettingsManager& manager, int id);
    void publish(juce::uint16 id, const control::ControlValue& value);
    void nudgeBpm(double step);

    const juce::uint8 deviceCode;
    SessionBeatDevice* beatDevice = nullptr;
    BeatClock* clock = nullptr;
    int lastBeat = 0;
    double beatIntervalMs = -1.0, elapsedInBeatMs = 0.0;
    bool pulseOn = false;
    realtime::TickTimer pulseTimer { [this] { pulseStep(); } };
    int progressDivision = 6;
    juce::Array<Listener*> listeners;
    bool hostSync = false;
    TempoTapper tapper;
    bool audioInputBpm = false;
    settings::SettingsManager* settingsManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BeatDeviceController)
};
} // namespace tarvelion_engine
