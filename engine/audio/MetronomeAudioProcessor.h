#pragma once

#include "foundation/realtime/ObjectHandOff.h"
#include "qorv/processors/QorvAudioProcessor.h"

#include <atomic>
#include <memory>

namespace clocks
{
class BeatClock;
}

namespace tarvelion_engine
{
/** Mixes a click into the session's audio on every beat of the session clock, and an accent click
    at the start of each cycle of the master clock (4 or 16 beats). Four built-in sound sets.

    Threads: processBlock runs on the audio thread; the rest on the message thread. A new sound set
    is loaded on the message thread into an object of its own and handed to the audio thread through
    an object hand-off; the audio thread takes it at its next click and gives the old set back for
    deletion on the message thread. While the old set has not been given back, a newer one waits,
    so the audio thread never plays or takes a set that is being loaded. */
class MetronomeAudioProcessor : public qorv::QorvAudioProcessor
{
public:
    static constexpr int numSoundSets = 4;

    /** A click and its accent, at one processing rate. */
    struct SoundSet
    {
        juce::AudioBuffer<float> click, accent;
    };

    MetronomeAudioProcessor();
    ~MetronomeAudioProcessor() override;

    /** Stores the rate and loads the current sound set. */
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    /** The metronome is silent until prepared again. */
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    void setBeatClock(clocks::BeatClock* clock) { beatClock.store(clock); }
    /** clickDivision: the beat clock's division index of the clicks (the session passes 4, one beat). */
    void setEnabled(bool on, int clickDivision);
    bool isEnabled() const { return enabled.load(); }
    /** The accent's division index: 6 (4 beats) or 8 (16 beats). */
    void setAccentDivision(int index) { accentDivision.store(index); }
    /** 0..3 (another value counts as 0); a change while prepared sounds from the next click on. */
    void setSoundSet(int index);

    /** A sound set of index loaded at the processing rate: the file as it is at its own rate, else
        resampled to round(length x rate / file rate) + 32 samples. */
    static std::unique_ptr<SoundSet> loadSoundSet(int index, double rate);

private:
    void mixSound(juce::AudioBuffer<float>& buffer, int start, int count);

    std::atomic<clocks::BeatClock*> beatClock { nullptr };
    std::atomic<int> clickDivision { 4 };
    std::atomic<int> accentDivision { 8 };
    std::atomic<bool> enabled { false };
    std::atomic<double> sampleRate { 0.0 };
    int soundSetIndex = 0;

    // Audio thread: the set in use and the sound playing from it.
    SoundSet* current = nullptr;
    const juce::AudioBuffer<float>* playing = nullptr;
    int playPosition = 0;
    int remaining = -1;
    bool playingAccent = false;

    realtime::ObjectHandOff<SoundSet> nextSet;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MetronomeAudioProcessor)
};
} // namespace tarvelion_engine
