/*
 * Reads a block from the file at the play position, then fades in place whatever part of it lies
 * near the file's edges. A looping block is split at the file's end and each piece is read and
 * faded by itself, while a block played once is read whole and faded only up to the end. Both
 * paths finish by storing the position for the next block.
 */
#include "qorv/sources/SmoothingAudioFormatReaderSource.h"

namespace qorv
{
SmoothingAudioFormatReaderSource::SmoothingAudioFormatReaderSource(juce::AudioFormatReader* reader,
                                                                   bool deleteReaderWhenDeleted)
    : juce::AudioFormatReaderSource(reader, deleteReaderWhenDeleted),
      fader(std::make_unique<LoopEdgeFader>(SampleCount(maxFadeLength)))
{
    fader->setLoopStart(0);
    // The end is fixed here, so the fader does not follow a later change of the reader's length.
    fader->setLoopEnd(reader != nullptr ? reader->lengthInSamples : 0);
    fader->setReversed(false);
}

SmoothingAudioFormatReaderSource::~SmoothingAudioFormatReaderSource() { fader.reset(); }

void SmoothingAudioFormatReaderSource::readPiece(const juce::AudioSourceChannelInfo& info, int offset, int n,
                                                 juce::int64 position)
{
    getAudioFormatReader()->read(info.buffer, info.startSample + offset, n, position, true, true);
    // One fader call per piece, at the position it was read from: a block that wraps from the
    // file's last sample to its first gets the fade-out before the seam and the fade-in after it.
    const int channels = info.buffer->getNumChannels();
    if (channels == 0)
        return;
    // The list holds at most two channels and ends in null; further channels are not passed to the
    // fader.
    float* list[3] = { info.buffer->getWritePointer(0, info.startSample + offset),
                       channels > 1 ? info.buffer->getWritePointer(1, info.startSample + offset) : nullptr, nullptr };
    fader->process(list, SampleCount(n), SamplePosition(position));
}

void SmoothingAudioFormatReaderSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    const int n = info.numSamples;
    if (n <= 0 || info.buffer == nullptr)
        return;

    const juce::int64 total = getTotalLength();
    if (total <= 0)
    {
        // Nothing to read (and a looping position would divide by the length).
        info.clearActiveBufferRegion();
        return;
    }

    if (isLooping())
    {
        juce::int64 position = getNextReadPosition() % total;
        // The remainder keeps the sign of the position: with a total of 1000, -10 becomes 990.
        if (position < 0)
            position += total;
        for (int done = 0; done < n;)
        {
            // With a total of 1000, position 900 and a block of 512, the pieces are 100 and 412
            // samples. A file shorter than the block simply goes round several times.
            const int piece = (int) juce::jmin<juce::int64>(n - done, total - position);
            readPiece(info, done, piece, position);
            done += piece;
            position += piece;
            if (position >= total)
                position = 0;
        }
        setNextReadPosition(position);
        return;
    }

    const juce::int64 start = getNextReadPosition();
    getAudioFormatReader()->read(info.buffer, info.startSample, n, start, true, true);
    // Only samples inside the file are faded: from 900 of 1000, a block of 512 gives 100. Past the
    // end this is zero or negative and the fader is skipped.
    const juce::int64 faded = juce::jmin<juce::int64>(total - start, n);
    const int channels = info.buffer->getNumChannels();
    if (faded > 0 && channels > 0)
    {
        float* list[3] = { info.buffer->getWritePointer(0, info.startSample),
                           channels > 1 ? info.buffer->getWritePointer(1, info.startSample) : nullptr, nullptr };
        fader->process(list, SampleCount(faded), SamplePosition(start));
    }
    // The position moves on by the full block, even beyond the file's end.
    setNextReadPosition(start + n);
}
} // namespace qorv
