#pragma once

#include "foundation/realtime/RealtimeSpinLock.h"
#include "foundation/realtime/TripleBuffer.h"
#include "qorv/sources/CircularAudioBuffer.h"

#include "foundation/realtime/SharedWorkerThread.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace qorv
{
/** Keeps a window of a slow source (a file reader that may block) in memory around the play
    position, about half ahead and half behind, so that playback can run either way and jump back
    a little without waiting for the disk. The shared buffering thread fills the window; the audio
    thread only copies from memory, and what is not buffered yet plays as silence (the first blocks
    after prepareToPlay are silent until the first fill is published).

    Threads: getNextAudioBlock, setNextReadPosition and the queries run on the audio thread without
    locks, allocation or waiting; the buffered window is published to it through a triple buffer,
    and the buffering thread waits for a block in progress before it overwrites samples the audio
    thread might still read. prepareToPlay, releaseResources and the destructor run on a control
    thread and never concurrently with getNextAudioBlock. */
class BidirectionalBufferingAudioSource : public juce::PositionableAudioSource
{
public:
    /** The largest read of one buffering step, and the least window a miss refills. */
    static constexpr int chunkSize = 8192;
    /** Samples kept behind the play position when a jump refills the window. */
    static constexpr int missBehind = 4096;

    /** source: the slow source; ownsSource: delete it with this object; numChannels: the channels
        buffered; bufferSize: the wanted window in samples (raised to chunkSize when smaller). */
    BidirectionalBufferingAudioSource(juce::PositionableAudioSource* source, bool ownsSource, int numChannels,
                                      int bufferSize);
    ~BidirectionalBufferingAudioSource() override;

    /** Prepares the slow source, restarts the window from empty and registers with the shared
        thread; returns without waiting for the first fill. */
    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    /** Unregisters, shrinks the ring to nothing and releases the slow source. */
    void releaseResources() override;
    /** Copies the buffered part of the block, clears the rest; the position advances by the whole
        block when any of it was buffered, and stays when none was. */
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    void setNextReadPosition(juce::int64 newPosition) override;
    /** The play position, folded into the source's length when the source loops. */
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;

    /** One buffering step (shared thread only): reads at most chunkSize samples; true when it read. */
    bool readNextChunk();

    /** The source range [start, end) ready to play; any thread but the audio thread. */
    juce::Range<juce::int64> getBufferedRange() const;
    /** True when the n samples from start are ready to play; any thread but the audio thread. */
    bool isBuffered(juce::int64 start, int n) const;

    int getBufferSize() const noexcept { return bufferSize; }
    int getNumChannels() const noexcept { return numChannels; }
    double getSampleRate() const noexcept { return sampleRate; }
    juce::PositionableAudioSource* getSource() const noexcept { return source; }

private:
    /** One published state of the buffered window: source samples [start, end) live in the ring
        from storage index startIndex on (wrapping). */
    struct Window
    {
        int64_t start = 0;
        int64_t end = 0;
        int startIndex = 0;
    };

    void publishWindow(int64_t start, int64_t end, int startIndex);
    void waitForAudioBlock() const;
    void unregister();

    juce::PositionableAudioSource* source;
    bool ownsSource;
    int bufferSize;
    CircularAudioBuffer ring { 2, 0 };

    // Buffering-side view of the window; written only by the shared thread or while unregistered.
    int64_t validStart = 0;
    int64_t validEnd = 0;

    std::atomic<int64_t> nextPlayPosition { 0 };
    double sampleRate = 0.0;
    int numChannels;

    // The window the audio thread reads, written by the buffering side (or while unregistered).
    realtime::TripleBuffer<Window> windows;
    // Odd while the audio thread is inside a block; lets the buffering thread wait for it before
    // it reuses ring space the previous window covered.
    std::atomic<uint32_t> audioBlockSequence { 0 };
    // A copy of the published range for the other threads' queries (never the audio thread's).
    mutable realtime::RealtimeSpinLock queryLock;
    Window queryWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BidirectionalBufferingAudioSource)
};

/** The one process-wide thread that fills the windows of every bidirectional buffering source in
    turn, at most chunkSize samples per source and pass. */
class SharedBidirectionalBufferingAudioSourceThread
    : public realtime::SharedWorkerThread<BidirectionalBufferingAudioSource>
{
public:
    static constexpr int priority = 7; // on the 0-10 scale
    /** Within Linux's 15 bytes. */
    static constexpr const char* threadName = "BidiBuffering";
    /** How often an idle thread with sources looks for audio-thread wake requests, in ms. */
    static constexpr int idlePollMs = 2;

    /** The process-wide thread, created and started on first use; null during a nested creation. */
    static SharedBidirectionalBufferingAudioSourceThread* getInstance();
    static SharedBidirectionalBufferingAudioSourceThread* getInstanceWithoutCreating();

    /** Stops the thread, waiting for it without a time limit. */
    ~SharedBidirectionalBufferingAudioSourceThread() override;

    /** Registers the source for buffering and wakes the thread. */
    void addSource(BidirectionalBufferingAudioSource* source);
    /** Unregisters it, waiting for a chunk of it in progress; once this returns the thread never
        touches the source again. */
    void removeSource(BidirectionalBufferingAudioSource* source);
    /** Wakes the thread (control threads: takes a lock inside the event). */
    void notify();

    /** Asks for a buffering pass soon; safe on the audio thread (one atomic store, no wake-up
        call: the thread polls the request every idlePollMs while it has sources). */
    static void requestPass() noexcept;

private:
    SharedBidirectionalBufferingAudioSourceThread();
    static SharedBidirectionalBufferingAudioSourceThread* make();
    Step runStep(BidirectionalBufferingAudioSource& source) override;
    void beginPass() override;
    bool isPassWanted() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SharedBidirectionalBufferingAudioSourceThread)
};
} // namespace qorv
