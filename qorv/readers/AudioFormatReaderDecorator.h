/*
 * Copies the format fields of a wrapped reader once, at construction, so later changes to them in
 * the source do not show here. A derived class reads through source.
 */
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qorv
{
/** Base of the readers that wrap another reader: copies its format and may own it.
    readSamples stays abstract. */
template <typename T>
class AudioFormatReaderDecorator : public juce::AudioFormatReader
{
public:
    AudioFormatReaderDecorator(T* sourceReader, bool deleteSourceWhenDone)
        : juce::AudioFormatReader(nullptr, juce::String()), source(sourceReader), deleteSource(deleteSourceWhenDone)
    {
        // With a null source the fields keep the values set by the JUCE base constructor.
        if (source != nullptr)
        {
            sampleRate = source->sampleRate;
            bitsPerSample = source->bitsPerSample;
            lengthInSamples = source->lengthInSamples;
            numChannels = source->numChannels;
            usesFloatingPointData = source->usesFloatingPointData;
        }
    }

    ~AudioFormatReaderDecorator() override
    {
        // When deleteSource is false, whoever owns the source must keep it alive for as long as
        // this reader uses it.
        if (deleteSource)
            delete source;
    }

    T* getSource() const noexcept { return source; }

protected:
    T* source = nullptr;
    bool deleteSource = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioFormatReaderDecorator)
};
} // namespace qorv
