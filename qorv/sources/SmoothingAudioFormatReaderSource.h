#pragma once

#include "qorv/sources/LoopEdgeFader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace qorv
{
/** The framework's reader source with the file's edges smoothed: the first and last samples of the
    file (at most maxFadeLength each, at most half the file each) are faded in and out, so a file
    that starts or ends abruptly does not click when it starts, ends or is played in a circle.
    Allocates nothing per block; runs on whichever thread pulls it (the buffering thread or the
    audio thread). */
class SmoothingAudioFormatReaderSource : public juce::AudioFormatReaderSource
{
public:
    /** The longest edge fade, in samples. */
    static constexpr int maxFadeLength = 256;

    /** The fades cover the reader's length as it is now. */
    SmoothingAudioFormatReaderSource(juce::AudioFormatReader* reader, bool deleteReaderWhenDeleted);
    ~SmoothingAudioFormatReaderSource() override;

    /** Reads the block at the play position (wrapping at the file's end while looping) and fades
        the parts that lie at the file's edges. */
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

private:
    void readPiece(const juce::AudioSourceChannelInfo& info, int offset, int n, juce::int64 position);

    std::unique_ptr<LoopEdgeFader> fader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SmoothingAudioFormatReaderSource)
};
} // namespace qorv
