#pragma once

#include "foundation/realtime/AudioToMessageRelay.h"
#include "qorv/processors/QorvAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace qorv
{
class SampleMemoryReadWriter;
}

namespace tarvelion_engine
{
class PadAudioProcessor;

/** Records audio straight into a pad: a take of a number of beats is captured on the audio thread,
    becomes the pad's media and is written as a 16-bit stereo WAV, which the grid's focused pad then
    takes (registers and loads).

    Threads: arm, start, stopIfRecording, cancel and handleAsyncUpdate run on the message thread;
    processBlock on the audio thread. The audio thread only copies samples into take buffers made at
    arming; it never touches the pad's media. Every install of a take in the pad happens on the
    message thread under the session's audio lock, as for any other media, asked for by the audio
    thread through a lock-free relay flag (the framework's own async trigger posts a message under
    the message queue's lock, so the audio thread never calls it). Three take buffers rotate (recording, installed, and
    one the pad may still be playing until the message thread has installed its successor), so the
    audio thread never writes a buffer the pad can read. With overdub, each pass is the previous
    pass plus the new input. */
class RecordSampleAudioProcessor : public qorv::QorvAudioProcessor, private juce::AsyncUpdater
{
public:
    /** A take is at most 20 seconds. */
    static constexpr int maxTakeMs = 20000;

    RecordSampleAudioProcessor();
    ~RecordSampleAudioProcessor() override;

    /** Prepares a take for pad: its length is beats at the clock's tempo (at most 20 s), rounded up
        to whole blocks. stream (owned; may be null) receives the WAV. */
    void arm(PadAudioProcessor& pad, juce::OutputStream* stream, int lengthInBeats, bool overdub, bool drumPad);
    /** Begins recording: the pad plays the empty take while it fills. */
    void start();
    /** Audio thread (a quantise boundary): begins recording at once; the message thread then does
        the rest of start (the pad's empty take, the clock). Never locks or allocates. */
    void startFromAudioThread() noexcept;
    void stopIfRecording();
    /** Ends any state; the take and its stream are dropped. */
    void cancel();
    bool isRecording() { return getParameterValue(0) >= 0.5f; }
    /** 2: the block is overwritten with what is recorded of the pad (the session's mode). */
    void setRecordMode(int mode) { recordMode.store(mode); }

    /** The take's length in samples (after arming). */
    int getTakeLength() const { return takeLength; }
    /** The samples of the take as the file will hold them (after the write started). */
    const juce::AudioBuffer<float>* getFinishedTake() const { return finished.get(); }
    bool isWriting() const { return writer != nullptr; }

    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** Message thread: installs filled passes, finishes a stopped take and hands the file on. */
    void handleAsyncUpdate() override;

private:
    using TakeBuffer = std::shared_ptr<juce::AudioBuffer<float>>;

    /** The session's audio lock (a lock of the recorder's own without a session). */
    const juce::CriticalSection& audioLock() const;
    void record(juce::AudioBuffer<float>& block, int offset, int count);
    void stopRecordingFlags();
    void install(const TakeBuffer& take);
    void finishTake();
    static void writeFinished(void* userData, qorv::SampleMemoryReadWriter* memory, const juce::String& error);

    PadAudioProcessor* pad = nullptr;
    std::unique_ptr<juce::OutputStream> stream;
    bool overdub = false, drumPad = false, overdubsExistingMedia = false;
    double sampleRate = 44100.0;
    int blockSize = 512;
    int lengthInBeats = 4;
    double armTempo = 120.0;
    int takeLength = 0;
    bool savedLooping = false;

    // The three take buffers, and which one records (audio thread) and which one the message thread
    // has installed; the audio thread picks the next record buffer among those the pad cannot read.
    TakeBuffer takes[3];
    int recordIndex = 0;
    std::atomic<int> installedIndex { -1 };
    std::atomic<int> passToInstall { -1 };
    int previousPass = -1; // audio thread: the last filled pass, which the next one layers on
    int writePosition = 0;
    bool firstBlock = true;
    std::atomic<bool> finishPending { false };
    std::atomic<bool> startPending { false }; // started on the audio thread, the install not done
    std::atomic<int> recordMode { 0 };
    bool wasRecording = false;

    TakeBuffer finished;
    std::unique_ptr<qorv::SampleMemoryReadWriter> writer;
    std::atomic<bool> writeDone { false };
    juce::File takeFile;
    // The relay's delivery runs under the relay's own lock: it only schedules the work, which then
    // takes the audio lock and may register relay clients of its own (a new pad player).
    juce::CriticalSection lockWithoutSession;
    realtime::AudioToMessageRelay::Client relay { [this] { triggerAsyncUpdate(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RecordSampleAudioProcessor)
};
} // namespace tarvelion_engine
