#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qorv
{
/** A positionable source with a play direction, the interface of every playback stage.

    Direction convention: forwards, a block of n samples read at position p plays p .. p + n - 1 and
    leaves the position at p + n; backwards, it plays p - 1 down to p - n (the block [p - n, p) in
    reverse order) and leaves the position at p - n. A change of direction never moves the position. */
class ReversibleAudioSource : public juce::PositionableAudioSource
{
public:
    ~ReversibleAudioSource() override {}

    /** True while blocks are played backwards. */
    virtual bool isReversed() const = 0;
    /** Sets the play direction; takes effect at the next block. */
    virtual void setReversed(bool shouldBeReversed) = 0;

private:
    JUCE_LEAK_DETECTOR(ReversibleAudioSource)
};
} // namespace qorv
