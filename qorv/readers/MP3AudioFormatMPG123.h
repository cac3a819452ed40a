#pragma once

#include "foundation/core/ResultOr.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace qorv
{
/** The engine's MP3 format (read only), decoding with libmpg123. */
class MP3AudioFormatMPG123 : public juce::AudioFormat
{
public:
    MP3AudioFormatMPG123();
    ~MP3AudioFormatMPG123() override;

    juce::Array<int> getPossibleSampleRates() override { return { 22050, 32000, 44100, 48000 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 16 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    /** Null when the stream is not MP3; the stream then stays the caller's unless
        deleteStreamIfOpeningFails. */
    juce::AudioFormatReader* createReaderFor(juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;
    /** createReaderFor with the decoder's reason when the stream gives no reader. Not logged: while
        formats are tried in turn, a refusal is the ordinary answer of all but one. */
    core::ResultOr<std::unique_ptr<juce::AudioFormatReader>> tryCreateReaderFor(juce::InputStream* stream,
                                                                                bool deleteStreamIfOpeningFails);

    juce::AudioFormatWriter* createWriterFor(juce::OutputStream*, double, unsigned int, int,
                                             const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
    using juce::AudioFormat::createWriterFor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MP3AudioFormatMPG123)
};
} // namespace qorv
