#pragma once

#include "foundation/core/Flags.h"
#include "media/recorder/BufferingAudioSinkThread.h"
#include "media/recorder/RecordingFileName.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace rec
{
class AsynchronousOutputStream;

/** The process-wide recorder: buffers the blocks of up to six stereo sources that the audio thread
    hands it and, on its "Recorder" thread, writes every selected source to a file of its own
    through an audio format writer over an asynchronous stream (the disk writes happen on the shared
    writer thread). Sends a change message whenever paused or diskFull changes. */
class RecorderThread : public juce::ChangeBroadcaster, public BufferingAudioSinkThread
{
public:
    static constexpr int numSlots = 6;
    static constexpr int blockFrames = 16384;
    static constexpr int fifoFrames = 131072;
    static constexpr int maxChannels = 12;
    /** At or below this many free bytes on the folder's volume (less what is still queued for it)
        the recorder pauses. */
    static constexpr juce::int64 diskFullBytes = 0xFFFFF;
    static constexpr int maxRemainingSeconds = 359999;

    /** The source bits. */
    enum Source
    {
        channelA = 1,
        channelB = 2,
        masterMix = 4,
        channelC = 8,
        channelD = 16,
        auxInput = 32
    };

    struct Marker
    {
        int position = 0; // in samplesWritten units
        juce::String name;
        juce::String description;
    };

    struct Status
    {
        int elapsedSeconds = 0;
        int remainingSeconds = 0;
        int lastMarkerPosition = -1;
    };

    /** The recorder, made on first use. */
    static RecorderThread* getInstance();
    static RecorderThread* getInstanceWithoutCreating();
    /** Deletes the recorder (stopping its thread) and the shared writer thread. */
    static void deleteInstance();

    ~RecorderThread() override;

    // --- control thread
    /** Opens a file for each newly requested source and closes dropped ones; true when every new
        file opened and some source is selected. format (owned from now on) may be null. */
    bool openFiles(juce::AudioFormat* format, const core::Flags& requested);
    /** Closes every slot (the paths stay); false when a file was discarded or a write failed. */
    bool closeFiles();
    /** Closes one slot and clears its path. */
    bool closeSource(int slot);
    juce::StringArray getFileNames() const;
    /** True while some slot has a file or writer open. */
    bool hasOpenFiles() const;

    void setPaused(bool shouldPause);
    bool isPaused() const noexcept { return paused.load(); }
    void setStartOnSignal(bool shouldWait) { startOnSignal.store(shouldWait); }
    bool isStartOnSignal() const noexcept { return startOnSignal.load(); }
    bool isSignalDetected() const noexcept { return subclassFlag.load(); }
    void stopWaitingForSignal();
    /** Audio thread (lock-free): stopWaitingForSignal on the "Recorder" thread before its next block. */
    void requestStopWaitingForSignal() noexcept { stopWaitRequested.store(true, std::memory_order_release); }
    void setSignalTriggerA(bool on) { triggers[0].store(on); }
    void setSignalTriggerB(bool on) { triggers[1].store(on); }
    void setSignalTriggerC(bool on) { triggers[2].store(on); }
    void setSignalTriggerD(bool on) { triggers[3].store(on); }

    /** Replaces the format of new files (owned from now on; the old one deleted when different). */
    void setFormat(juce::AudioFormat* format);
    juce::AudioFormat* getFormat() const;
    /** 1-based index into the format's quality options. */
    void setQuality(int quality) { qualityIndex.store(quality); }
    int getQuality() const noexcept { return qualityIndex.load(); }
    juce::StringArray getQualityOptions() const;
    juce::String getQualityOptionName(int n) const;
    void setSampleRate(double rate) { sampleRate.store(rate); }
    double getSampleRate() const noexcept { return sampleRate.load(); }
    void setGain(double newGain) { gain.store(newGain); }
    double getGain() const noexcept { return gain.load(); }
    void setMixAllPairs(bool mix) { mixAllPairs.store(mix); }

    void setFolder(const juce::File& folder);
    juce::File getFolder() const;
    /** The user's music folder, then the program's name. */
    static juce::File getDefaultFolder();
    void setFileNameTemplate(const juce::String& fileNameTemplate);
    juce::String getFileNameTemplate() const;

    /** Adds a writer for stream (owned; null: the slot's fallback file) made by format; the path
        recorded is name, or the stream's file. True when a writer was made. */
    bool addWriterForStream(juce::OutputStream* stream, juce::AudioFormat* format, int slot, const juce::String& name);
    void addWriter(juce::AudioFormatWriter* writer, int slot, const juce::String& streamId, const juce::String& path);
    void addStream(juce::OutputStream* stream, int slot, const juce::String& streamId, const juce::String& path);
    void removeWriter(int slot, const juce::String& streamId);

    std::vector<Marker> getMarkers() const;
    std::vector<Marker> getSortedMarkers() const { return getMarkers(); }
    /** Adds an empty marker at position (-1: samplesWritten), replacing one already there. */
    void addMarker(int position = -1, const juce::String& name = {});
    void removeMarker(int position);
    void clearMarkers();

    Status getStatus() const;
    /** The FIFO's fill ratio while nothing overflowed, else minus the number of overflows. */
    float getBufferState() const;
    void resetOverflowCount();
    int getOverflowCount() const noexcept { return overflowCount.load(); }
    bool isDiskFull() const noexcept { return diskFull.load(); }
    /** True once a write of this recording's files failed. */
    bool hasWriteFailed() const noexcept { return writeFailed.load(); }
    /** Why the recording paused itself, in the user's words ("the disk of <folder> is full",
        "writing <file> failed (No space left on device)"); empty while it did not. */
    juce::String getFailureReason() const;
    int getSamplesWritten() const noexcept { return samplesWritten.load(); }
    bool hasRecordedSomething() const noexcept { return recordedSomething.load(); }
    juce::String getLastDumpPath() const;

protected:
    void processBlock(juce::AudioBuffer<float>& block) override;
    /** Audio thread: counts only; the "Recorder" thread adds the marker. */
    void handleOverflow() override;

private:
    struct WriterEntry
    {
        juce::String streamId;
        int slot = 0;
        std::unique_ptr<juce::AudioFormatWriter> writer;
        std::unique_ptr<juce::OutputStream> stream; // the file until a writer takes it
        AsynchronousOutputStream* queue = nullptr;  // the writer's stream, when the recorder made it
    };

    RecorderThread();
    static RecorderThread* make();

    void appendEntry(std::unique_ptr<juce::AudioFormatWriter> writer, std::unique_ptr<juce::OutputStream> stream,
                     int slot, const juce::String& streamId, const juce::String& path);
    // writersLock held.
    bool closeSlotLocked(int slot);
    juce::AudioFormatWriter* createWriterLocked(std::unique_ptr<juce::OutputStream> stream, int slot,
                                                juce::AudioFormat* format, AsynchronousOutputStream** queue);
    juce::int64 queuedBytesLocked() const;
    juce::AudioFormat& formatLocked();

    bool detectSignal(const juce::AudioBuffer<float>& work) const;
    void writePair(int pair, juce::AudioBuffer<float>& work, int numFrames);
    void updateEstimate();
    /** Pauses in the disk-full state (any thread but the audio thread). */
    void pauseForDiskFull();
    void resetCounters();

    mutable juce::CriticalSection writersLock;
    mutable juce::CriticalSection markersLock;
    mutable juce::CriticalSection writeErrorLock;

    std::unique_ptr<juce::AudioFormat> format;                              // writersLock
    juce::File folder;                                                      // writersLock
    RecordingFileName fileName;                                             // writersLock
    std::array<std::vector<std::unique_ptr<WriterEntry>>, numSlots> chains; // writersLock
    juce::StringArray fileNames;                                            // writersLock
    core::Flags sources;                                                    // writersLock
    juce::String lastDumpPath;                                              // writersLock
    std::vector<Marker> markers;                                            // markersLock
    juce::String writeError; // writeErrorLock: the first failed write of this recording

    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> qualityIndex { 3 };
    std::atomic<double> gain { 1.0 };
    std::atomic<bool> paused { false }, startOnSignal { false }, diskFull { false }, recordedSomething { false },
        mixAllPairs { false }, writeFailed { false }, overflowMarked { false }, stopWaitRequested { false };
    std::array<std::atomic<bool>, 5> triggers { { false, false, false, false, true } }; // A, B, C, D, aux
    std::atomic<int> samplesWritten { 0 };
    std::atomic<int> overflowCount { 0 };
    std::atomic<double> elapsedSeconds { 0.0 }, remainingSeconds { 0.0 }, elapsedAtLastEstimate { 0.0 };
    std::atomic<juce::int64> freeBytes { 0 }, freeBytesAtLastEstimate { 0 };
    int estimateRounds = 0; // "Recorder" thread's own

    // "Recorder" thread's own work buffers.
    juce::AudioBuffer<float> work;
    juce::HeapBlock<int> integerSamples;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RecorderThread)
};

/** The audio callback the engine feeds: forwards every block to the recorder and counts the
    samples recorded, for the elapsed-time display. */
class RecorderCallback : public juce::AudioIODeviceCallback
{
public:
    RecorderCallback();

    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const* outputs,
                                          int numOutputs, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    /** Before a recording: prepares the recorder and zeroes the count. */
    void prepare(int blockSize, double sampleRate);

    /** Rounded to the nearest second (ties to even). */
    int getElapsedSeconds() const;
    double getElapsedMilliseconds() const;
    juce::int64 getSamplesSeen() const noexcept { return samplesSeen.load(); }

private:
    RecorderThread* recorder;
    std::atomic<juce::int64> samplesSeen { 0 };
    std::atomic<double> sampleRate { 44100.0 };
};
} // namespace rec
