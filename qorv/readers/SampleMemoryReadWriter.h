#pragma once

#include "qorv/readers/Cachable.h"
#include "qorv/readers/CachedAudioReader.h"
#include "qorv/readers/CachedAudioSampleBuffer.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace qorv
{
class ElastiqueStretcher;
class ExtendedAudioFormatReader;
class PositionableResamplingAudioSource;

/** A reader whose audio lives in memory as 16-bit samples and that can be written to a file in
    the background. */
class SampleMemoryReadWriter : public juce::AudioFormatReader, public Cachable
{
public:
    /** Called once per startWriting: errorMessage is empty when the file was written completely
        (and closed), "Error while writing." when it failed (the partial file is removed). */
    using CompletionCallback = void (*)(void* userData, SampleMemoryReadWriter* sampleMemory,
                                        const juce::String& errorMessage);

    /** The file formats a sample memory can be written as. */
    enum class FileFormat
    {
        wav,
        aiff,
        oggVorbis,
        flac
    };

    static constexpr int writeBlockSize = 65536; // samples per pass of the writing thread
    static constexpr const char* writeError = "Error while writing.";

    SampleMemoryReadWriter();
    ~SampleMemoryReadWriter() override;

    /** The format whose text ("wav", "aif", "ogg", "flac", in that order, any case) occurs in
        formatName; false when none does. */
    static bool formatFromName(const juce::String& formatName, FileFormat& format);

    /** Queues this sample memory for writing to outputStream (owned from then on) in the format
        named by formatName; false (nothing queued, the stream stays the caller's) when no format
        is named or no writer can be made. */
    virtual bool startWriting(juce::OutputStream* outputStream, const juce::String& formatName, int numChannels,
                              int bitsPerSample, CompletionCallback callback, double sampleRate, void* userData);
    /** The same with the format given explicitly. */
    bool startWriting(juce::OutputStream* outputStream, FileFormat format, int numChannels, int bitsPerSample,
                      CompletionCallback callback, double sampleRate, void* userData);

    /** What the writing thread calls once a write has finished, after letting go of its lock. */
    struct Completion
    {
        CompletionCallback callback = nullptr; // null: nobody to tell
        void* userData = nullptr;
        juce::String errorMessage;
    };

    /** Writing thread, under its lock: one block; false once finished or failed, with done set to
        the completion to call then (the file already closed, or removed when writing failed). */
    bool writeNextBlock(Completion& done);

    virtual juce::Range<double> getLoadingState(bool& complete) const = 0;
    virtual juce::Range<juce::int64> getAvailableRange() const = 0;
    virtual juce::int64 getCache() const = 0;

    /** Any thread: stops a write in progress (waiting for a block being written); its unfinished
        file is removed and the callback is not called. A callback already running is waited for,
        unless this is called from inside it. */
    void cancelWriting() { leaveWritingThread(); }

    const juce::String& getErrorMessage() const noexcept { return errorMessage; }
    juce::int64 getSamplesWritten() const noexcept { return samplesWritten; }

protected:
    /** Leaves the writing queue (waiting for a block or a completion in progress) and removes an
        unfinished file. Derived destructors call it first. */
    void leaveWritingThread();

private:
    void finishWriting(bool failed, Completion& done);

    CompletionCallback completionCallback = nullptr;
    void* callbackUserData = nullptr;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::OutputStream* outputStream = nullptr;
    juce::File outputFile; // the file behind a file stream, removed when writing fails
    juce::String errorMessage;
    juce::int64 samplesWritten = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SampleMemoryReadWriter)
};

/** A sample memory filled in the background from a source reader, converted to a target rate.
    Until the copy is complete, reads of the part not copied yet go to the source through the
    same conversion; the source must then allow reads from two threads at once. A pitchSemitones
    other than 0 shifts the pitch by that many semitones, the duration unchanged. */
class SampleMemoryReadWriterFromReader : public SampleMemoryReadWriter, public juce::AsyncUpdater
{
public:
    /** Who runs the loading steps: the shared loading thread, or the owner through loadNextChunk. */
    using Loading = CachedAudioReader::Loading;

    static constexpr int loadBlockSizeUnshifted = 65536; // samples per loading step
    static constexpr int directBlockSize = 2048;         // samples per block of direct reads
    static constexpr int loadBlockSizeShifted = 1024;    // samples per loading step when pitch-shifting

    /** Uses sharedSource under one more use of the reader registry, handed back at the end.
        A section that does not fit in 32-bit sample counts gives an empty reader. */
    SampleMemoryReadWriterFromReader(ExtendedAudioFormatReader* sharedSource, juce::int64 startInSource,
                                     juce::int64 lengthInSource, int pitchSemitones, double targetSampleRate,
                                     Loading loading = Loading::sharedThread);
    /** Takes ownership of source. */
    SampleMemoryReadWriterFromReader(juce::AudioFormatReader* source, juce::int64 startInSource,
                                     juce::int64 lengthInSource, int pitchSemitones, double targetSampleRate,
                                     Loading loading = Loading::sharedThread);
    ~SampleMemoryReadWriterFromReader() override;

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

    juce::Range<double> getLoadingState(bool& complete) const override;
    juce::Range<juce::int64> getAvailableRange() const override;
    juce::int64 getCache() const override;

    bool loadNextChunk() override;
    void handleAsyncUpdate() override;

    juce::int64 getLoadedSamples() const noexcept { return loadedSamples.load(); }
    int getPitchSemitones() const noexcept { return pitchSemitones; }
    bool hasSource() const noexcept { return source.load() != nullptr; }

private:
    void prepare(juce::int64 start, juce::int64 length, Loading loading);
    void releaseSource();
    std::unique_ptr<PositionableResamplingAudioSource> makeConversion(int blockSize) const;
    juce::int64 directReadStart(juce::int64 target) const;
    void renderDirect(float* const* dest, int numDest, int numSamples);
    void renderDirectShifted(float* const* dest, int numDest, int numSamples);
    bool loadShifted(juce::int64 loaded, int n);

    ExtendedAudioFormatReader* sharedSource = nullptr;
    std::atomic<juce::AudioFormatReader*> source { nullptr };
    int startInSource = 0;
    int lengthInSource = 0;
    int startOffset = 0;
    double targetSampleRate = 0.0;
    int pitchSemitones = 0;
    std::unique_ptr<CachedAudioSampleBuffer> memory;
    juce::int64 memoryLength = 0; // M
    std::atomic<juce::int64> loadedSamples { 0 };
    std::unique_ptr<PositionableResamplingAudioSource> loadSource, readSource;
    std::unique_ptr<ElastiqueStretcher> loadStretcher, readStretcher; // only when pitchSemitones != 0
    juce::AudioBuffer<float> readScratch, loadScratch, loadInput, loadOutput, readOutput;
    juce::int64 readSourceNext = -1; // converted position where readSource's output continues; -1 unused
    juce::int64 phasePeriod = 1;     // converted samples after which the input phase repeats
    int loadBlockSize = loadBlockSizeUnshifted;
    bool registered = false;
    juce::CriticalSection readLock; // direct reads through readSource, and releasing it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SampleMemoryReadWriterFromReader)
};
} // namespace qorv
