#pragma once

#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "qorv/readers/SampleMemoryReadWriter.h"

namespace qorv
{
/** The engine's extended reader over a sample memory: reports the memory's loading progress and,
    once the memory has been written to a file, is known to the reader registry by that file's path. */
class ExtendedSampleMemoryReadWriter : public ExtendedAudioFormatReader
{
public:
    /** Called once per startWriting, on the writing thread: errorMessage is empty when the file is
        complete and closed, "Error while writing." when writing failed (the partial file removed). */
    using CompletionCallback = void (*)(void* userData, ExtendedSampleMemoryReadWriter* reader,
                                        const juce::String& errorMessage);

    /** deleteSource: the sample memory is deleted with this reader. */
    ExtendedSampleMemoryReadWriter(SampleMemoryReadWriter* sampleMemory, bool deleteSource);
    /** Stops a write of its own still in progress (no callback then). */
    ~ExtendedSampleMemoryReadWriter() override;

    juce::Range<double> getLoadingState(bool& complete) const override;
    juce::Range<juce::int64> getAvailableRange() const override;
    juce::int64 getCache() const override;

    /** Writes the sample memory to outputStream (owned once this returns true) in the format named by
        formatName. On success of a file stream the registry re-keys this reader under the file's full
        path before callback runs. False (nothing queued, the stream stays the caller's) as for the
        sample memory's own startWriting. */
    virtual bool startWriting(juce::OutputStream* outputStream, const juce::String& formatName, int numChannels,
                              int bitsPerSample, CompletionCallback callback, void* userData, double sampleRate);

    SampleMemoryReadWriter* getSampleMemory() const noexcept { return sampleMemory; }

private:
    static void writingFinished(void* self, SampleMemoryReadWriter* sampleMemory, const juce::String& errorMessage);

    SampleMemoryReadWriter* sampleMemory;
    CompletionCallback completionCallback = nullptr;
    void* callbackUserData = nullptr;
    juce::String outputPath; // of a file stream; empty for other streams
    bool wroteAny = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ExtendedSampleMemoryReadWriter)
};
} // namespace qorv
