#include "qorv/readers/ExtendedSampleMemoryReadWriter.h"

#include "qorv/sources/MediaFormatTrasher.h"

namespace qorv
{
ExtendedSampleMemoryReadWriter::ExtendedSampleMemoryReadWriter(SampleMemoryReadWriter* memory, bool deleteSource)
    : ExtendedAudioFormatReader(memory, deleteSource, true, false), sampleMemory(memory)
{
}

ExtendedSampleMemoryReadWriter::~ExtendedSampleMemoryReadWriter()
{
    // The sample memory may outlive this reader, and its writing callback points here.
    if (wroteAny && sampleMemory != nullptr)
        sampleMemory->cancelWriting();
}

juce::Range<double> ExtendedSampleMemoryReadWriter::getLoadingState(bool& complete) const
{
    if (sampleMemory == nullptr)
        return ExtendedAudioFormatReader::getLoadingState(complete);
    return sampleMemory->getLoadingState(complete);
}

juce::Range<juce::int64> ExtendedSampleMemoryReadWriter::getAvailableRange() const
{
    return sampleMemory != nullptr ? sampleMemory->getAvailableRange() : ExtendedAudioFormatReader::getAvailableRange();
}

juce::int64 ExtendedSampleMemoryReadWriter::getCache() const
{
    return sampleMemory != nullptr ? sampleMemory->getCache() : 0;
}

bool ExtendedSampleMemoryReadWriter::startWriting(juce::OutputStream* stream, const juce::String& formatName,
                                                  int channels, int bits, CompletionCallback callback, void* userData,
                                                  double rate)
{
    if (sampleMemory == nullptr)
        return false;
    completionCallback = callback;
    callbackUserData = userData;
    auto* fileStream = dynamic_cast<juce::FileOutputStream*>(stream);
    outputPath = fileStream != nullptr ? fileStream->getFile().getFullPathName() : juce::String();
    // Set before the write is queued: the writing thread may finish it, and the callback delete
    // this reader, before startWriting returns. Written only while no write of this reader runs.
    const bool first = !wroteAny;
    if (first)
        wroteAny = true;
    if (sampleMemory->startWriting(stream, formatName, channels, bits, writingFinished, rate, this))
        return true;
    if (first)
        wroteAny = false;
    return false;
}

void ExtendedSampleMemoryReadWriter::writingFinished(void* userData, SampleMemoryReadWriter*,
                                                     const juce::String& errorMessage)
{
    auto* self = static_cast<ExtendedSampleMemoryReadWriter*>(userData);
    // Only a complete file names the media: a failed one has been removed.
    if (errorMessage.isEmpty() && self->outputPath.isNotEmpty())
        MediaFormatTrasher::getInstance()->renameReader(self, self->outputPath);
    if (self->completionCallback != nullptr)
        self->completionCallback(self->callbackUserData, self, errorMessage);
}
} // namespace qorv
