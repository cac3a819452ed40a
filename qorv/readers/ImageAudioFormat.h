#pragma once

#include "qorv/readers/SilentAudioReader.h"

namespace qorv
{
/** An image played as a silent stereo track. */
class ImageAudioReader : public SilentAudioReader
{
public:
    using SilentAudioReader::SilentAudioReader;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ImageAudioReader)
};

/** A reader that only carries a format: the template of an image reader. */
class DummyAudioFormatReader : public juce::AudioFormatReader, public ReadGranularity
{
public:
    DummyAudioFormatReader() : juce::AudioFormatReader(nullptr, "DummyAudioFormatReader") {}

    bool readSamples(int* const*, int, int, juce::int64, int) override { return false; }
    void readMaxLevels(juce::int64, juce::int64, float&, float&, float&, float&) override {}
    using juce::AudioFormatReader::readMaxLevels;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DummyAudioFormatReader)
};

/** The audio format of image files: never inspects the file, always a silent track. */
class ImageAudioFormat : public juce::AudioFormat
{
public:
    static const juce::String formatName; // "Image Audio format"
    static constexpr double defaultDurationSeconds = 0.03;

    ImageAudioFormat();
    ~ImageAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override { return { 22050, 32000, 44100, 48000 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 16, 24, 32 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    juce::AudioFormatReader* createReaderFor(juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;
    /** A silent stereo track of durationSeconds x 44100 samples (rounded); the stream is deleted. */
    ImageAudioReader* createImageReader(juce::InputStream* stream, bool deleteStreamIfOpeningFails,
                                        double durationSeconds);

    juce::AudioFormatWriter* createWriterFor(juce::OutputStream*, double, unsigned int, int,
                                             const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
    using juce::AudioFormat::createWriterFor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ImageAudioFormat)
};
} // namespace qorv
