#pragma once

#include "engine/audio/SessionAudioProcessor.h"
#include "engine/audio/SessionBeatDevice.h"
#include "engine/audio/VirtualAudioIO.h"
#include "engine/session/DrummingGrid.h"
#include "engine/session/MixerChannel.h"
#include "engine/session/Pad.h"
#include "settings/SettingsManager.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace tarvelion_engine
{
/** The live session, as far as the audio graph needs it: it owns the fixed-block driver (two in,
    two out), the root of the graph (the session audio processor), the pads of the main grid (pad
    columns x rows, played by the columns' pad processors) and of the drumming grid (N x N, with the
    Drumming feature), and the mixer channels, and answers what the clock, the device, the columns
    and the pad processors ask. Made and deleted on the message thread; at most one lives. */
class Session : public LiveBpmDetectorListener, private settings::SettingsListener, private juce::MessageListener
{
public:
    /** What the session's message listener receives; kind 0 carries Link's peer count. */
    struct Message : juce::Message
    {
        Message(int k, int v) : kind(k), value(v) {}
        const int kind, value;
    };
    static constexpr int linkPeersMessage = 0;

    /** The graph with the whole grid active; withLink also makes the Link connection (the program
        does, tests mostly not: it starts a network service). */
    explicit Session(bool withLink = false);
    /** Removes the driver from the audio device first, then the root from the driver. */
    ~Session() override;

    /** The live session, or null. Any thread (lock-free). */
    static Session* getInstance() noexcept;

    /** Sets the driver's processor to the root, then installs the driver as the audio device's
        callback (when the program has an audio device). */
    void startAudio();

    /** True in the plug-in build while the processor follows the host transport. */
    bool isPluginHostSyncActive() const { return false; }
    /** Asks Link for the session clock's tempo when the processor's Link connection is enabled. Any
        thread. */
    void pushTempoToLink();
    /** With the Recording feature: stops a recording in progress (or one waiting for its signal)
        and finalises its file. Message thread. */
    void stopRecordingIfActive();
    /** Unless the recorder records: pauses it and closes its open files (every one for -1, else the
        file of that slot). Message thread. */
    void releaseRecordingFiles(int index);
    /** Publishes the beat position to the transport's listeners (message thread); counts the calls
        while the transport controller is not here. */
    void updateBeatPosition() { ++beatPositionUpdates; }
    int getNumBeatPositionUpdates() const { return beatPositionUpdates; }

    /** The audio processor's lock that excludes the audio thread. */
    const juce::CriticalSection& getAudioLock() const { return audioProcessor->getAudioLock(); }

    SessionAudioProcessor& getAudioProcessor() { return *audioProcessor; }
    DrummingGrid* getDrummingGrid() const { return drummingGrid.get(); }
    /** Whether the drumming grid enables processor (false without a drumming grid). Audio thread. */
    bool isDrumPadProcessorEnabled(const PadAudioProcessor* processor) const;
    BeatClock& getBeatClock() { return getBeatDevice().getClock(); }
    SessionBeatDevice& getBeatDevice() { return *audioProcessor->getBeatDevice(0); }
    VirtualAudioIO& getDriver() { return driver; }
    /** The session tempo: the clock's and the processor's "Target BPM". */
    void setTempo(double bpm);

    // Grids.
    /** The pad at column and row of grid 0 (main) or 1 (drumming, by drum column); null outside. */
    Pad* getGridPad(int grid, int column, int row) const;
    /** Audio thread, lock-free: the main grid's pads at the two places trade places. */
    void swapGridPads(int column1, int row1, int column2, int row2);
    /** Drum pad i of the drumming grid (drum column i / N, row i mod N), or null. */
    Pad* getDrumPad(int index) const;
    int getNumDrumPads() const { return (int) drumPads.size(); }
    /** The focused pad of grid 0 or 1, or null. Any thread. */
    Pad* getFocusedPad(int grid) const;
    void setFocusedPad(int grid, Pad* pad);
    /** True when the main grid's focused pad waits for its play or plays. Any thread. */
    bool isFocusedPadBusy() const;
    /** -1 unless the autopilot runs or the play mode is 1; else the first row of column whose pad
        plays, or -1. Any thread. */
    int getPlayingRow(int column) const;
    /** Every pad and drum pad stops: at once for division 11 (their waits cancelled), otherwise on
        the division's next boundary. Any thread. */
    void stopAllPads(int division);
    /** Starts a stopped clock (not while following a plug-in host). */
    void startClockIfStopped();
    /** The loaded pack's grid size (0 x 0 with none). */
    int getColumnCount() const { return packColumns.load(); }
    int getRowCount() const { return packRows.load(); }
    /** A pack of that size: the processor mixes that many columns and rows, the drumming grid's
        active grid follows. */
    void setPackGridSize(int columns, int rows);
    void setPlayMode(int mode) { playMode.store(mode); }
    void setAutopilotRunning(bool on) { autopilotRunning.store(on); }
    int getQuantize() const { return quantize.load(); }
    void setQuantize(int index) { quantize.store(index); }

    /** The take hook: given the pad and the recorded file, registers the take in the library and
        loads it into the pad. Message thread. */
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

private:
    void settingChanged(const settings::SettingsManager* manager, int id) override;
    void handleMessage(const juce::Message& message) override;
    void readSetting(const settings::SettingsManager& manager, int id);
    /** The metronome takes the beat count and the sound set. */
    void applyMetronomeSettings();
    template <typename Visit>
    void forEachPad(Visit&& visit) const;

    static std::atomic<Session*> instance;

    std::vector<std::unique_ptr<Pad>> mainPads; // owned, in no order
    std::vector<std::atomic<Pad*>> mainGrid;    // column-major: column x rows + row
    std::vector<std::unique_ptr<Pad>> drumPads; // by drum pad index
    std::vector<std::unique_ptr<MixerChannel>> mixerChannels;
    const int rows;
    std::unique_ptr<SessionAudioProcessor> audioProcessor;
    std::unique_ptr<DrummingGrid> drummingGrid;
    std::atomic<Pad*> focusedPads[2] { { nullptr }, { nullptr } };
    std::atomic<int> packColumns { 0 }, packRows { 0 }, playMode { 0 }, quantize { 4 };
    std::atomic<bool> autopilotRunning { false };
    std::function<void(Pad&, const juce::File&)> takeHook;
    std::atomic<bool> audioInputTempo { false }, linkEnabled { false };
    std::atomic<int> linkPeers { 0 }, sampleRecordMode { 0 };
    std::atomic<bool> generatorsReactToInput { false };
    std::atomic<int> metronomeBeats { 4 }, metronomeSound { 0 };
    int beatPositionUpdates = 0;
    settings::SettingsManager* settingsManager = nullptr;
    VirtualAudioIO driver { 2, 2 }; // declared after the root: it goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Session)
};
} // namespace tarvelion_engine
