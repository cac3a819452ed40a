#pragma once

#include "qorv/processors/QorvAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

class TempoDetector;

namespace tarvelion_engine
{
/** Told each tempo the live detector measures, on the message thread. */
class LiveBpmDetectorListener
{
public:
    virtual ~LiveBpmDetectorListener() = default;
    virtual void liveBpmDetected(double bpm) = 0;
};

/** Measures the tempo of the audio input continuously. The audio thread only copies the input into
    the fill buffer, one of two long capture buffers; a thread of its own analyses each full buffer,
    and each reading reaches the listener on the message thread while the session's tempo follows
    the audio input. A reading covers two buffers (about ten seconds); one comes every buffer.

    Hand-over: the analysis buffer is either free, full (waiting for the thread) or being read. The
    audio thread swaps a full fill buffer in only when the analysis buffer is free; otherwise it drops
    what it filled and fills it again, so a slow analysis loses a reading but never reads a buffer
    that is being written. The audio thread neither locks nor signals: the thread looks for a full
    buffer every few milliseconds. */
class LiveBpmDetector : public qorv::QorvAudioProcessor, private juce::Thread, private juce::MessageListener
{
public:
    explicit LiveBpmDetector(LiveBpmDetectorListener& listener);
    ~LiveBpmDetector() override;

    /** Ten seconds rounded down to a multiple of 8192, plus 8192; a capture buffer holds half. */
    static int analysisLengthFor(double sampleRate);

    /** Makes both capture buffers and starts the thread. */
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    /** Asks the thread to stop and waits up to 2000 ms; once it has stopped, frees the capture
        buffers (a thread still running keeps them). */
    void releaseResources() override;
    /** Copies the block's first two channels into the fill buffer; produces no audio. */
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    int getBufferLength() const { return bufferLength; }
    /** Full buffers the thread has taken so far; any thread. */
    int getNumBuffersTaken() const { return buffersTaken.load(); }
    /** Full buffers the audio thread dropped because the thread had not taken the previous one. */
    int getNumBuffersDropped() const { return buffersDropped.load(); }
    /** Readings the thread has posted to the message thread (delivered or not). */
    int getNumReadingsPosted() const { return readingsPosted.load(); }

    /** 85 up to (not including) 170 BPM: the 100-200 candidate when it lies there, else the 50-100 one. */
    static double chooseTempo(double low, double high);

private:
    enum AnalysisState : int
    {
        analysisFree = 0,
        analysisFull = 1,
        analysisReading = 2,
    };

    struct TempoMessage : juce::Message
    {
        explicit TempoMessage(double value) : bpm(value) {}
        const double bpm;
    };

    void run() override;
    void handleMessage(const juce::Message& message) override;
    std::unique_ptr<TempoDetector> makeAnalyser() const;
    void copyIntoFill(const juce::AudioBuffer<float>& block, int from, int count);

    LiveBpmDetectorListener& listener;
    double sampleRate = 44100.0;
    int blockSize = 512;
    int analysisLength = 0;
    int bufferLength = 0;
    std::unique_ptr<juce::AudioBuffer<float>> buffers[2];
    juce::AudioBuffer<float>* fill = nullptr;                    // audio thread only
    std::atomic<juce::AudioBuffer<float>*> analysis { nullptr }; // handed over with the state
    std::atomic<int> analysisState { analysisFree };
    int fillPosition = 0;
    std::atomic<int> buffersTaken { 0 }, buffersDropped { 0 }, readingsPosted { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LiveBpmDetector)
};
} // namespace tarvelion_engine
