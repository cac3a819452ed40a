#pragma once

#include "engine/autopilot/AutopilotModel.h"
#include "foundation/realtime/AudioToMessageRelay.h"
#include "qorv/processors/QorvAudioProcessor.h"
#include "settings/SettingsManager.h"

#include <atomic>
#include <map>
#include <memory>

namespace tarvelion_engine
{
class BeatClock;

/** Plays the loaded pack by itself: follows the beat clock and launches and stops main-grid pads
    in the pattern of the current model, phrase by phrase. The models' commands reach the pads as
    quantised play and stop requests on the message thread.

    Threads: addModel, setRunning, restart, settingChanged and handleAsyncUpdate run on the message
    thread; processBlock on the audio thread. setRunning prepares or stops the model under the
    session's audio lock, so it never overlaps a block. A model chosen in the settings reaches the
    audio thread through a pending slot, and is switched there at the start of the next block. The audio thread asks for
   the command delivery through a lock-free relay flag. */
class Autopilot : public qorv::QorvAudioProcessor, private juce::AsyncUpdater, private settings::SettingsListener
{
public:
    explicit Autopilot(BeatClock& clock);
    ~Autopilot() override;

    /** Stores the model under its name; the first one becomes current. */
    void addModel(std::unique_ptr<AutopilotModel> model);
    void setRunning(bool on);
    /** When running: off and on again, so the model reads the grid anew. */
    void restart();
    bool isRunning() const { return running.load(); }
    const juce::StringArray& getModelNames() const { return modelNames; }
    static juce::Array<int> getPhraseLengths() { return { 4, 8, 16, 32, 64, 128 }; }
    AutopilotModel* getCurrentModel() const { return current.load(); }

    /** The phrase length setting's beats: 0..5 give 4 ... 128, anything else 8. */
    static double phraseLengthFromSetting(int value);
    /** The count setting's pads: value + 1, at most the grid capacity, at least 1. */
    static int countFromSetting(int value);

    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** Message thread: stop-all requests and the model's commands become pad requests. */
    void handleAsyncUpdate() override;

private:
    void settingChanged(const settings::SettingsManager* manager, int id) override;
    int readSetting(int id) const;
    void startModel(AutopilotModel& model);

    BeatClock& clock;
    juce::StringArray modelNames;
    std::map<juce::String, std::unique_ptr<AutopilotModel>> models;
    std::atomic<AutopilotModel*> current { nullptr };
    // A model chosen in the settings, taken by the next block while running. One slot that the
    // audio thread empties by exchange: a later choice replaces an earlier one still waiting.
    std::atomic<AutopilotModel*> pendingModel { nullptr };
    std::atomic<bool> running { false };
    int modelIndex = 0;
    // The phrase length and count settings as read on the message thread, for either thread.
    std::atomic<int> phraseSetting { 1 }, countSetting { 1 };
    // The audio thread raises the relay's flag; its delivery (under the relay's lock) only schedules
    // the pad requests, which run outside it.
    realtime::AudioToMessageRelay::Client commandRelay { [this] { triggerAsyncUpdate(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Autopilot)
};
} // namespace tarvelion_engine
