#pragma once

#include "qorv/sources/LoopEdgeFader.h"
#include "qorv/sources/ReversibleAudioSource.h"

#include <atomic>
#include <memory>

namespace qorv
{
/** Repeats a region of a reversible source: cuts each block at the loop's far edge, seeks back to
    its near edge and fills the rest from there, forwards or backwards, with short fades at the
    seams. Blocks, startLooping and stopLooping run on the audio thread; the bounds may also be set
    from another thread and take effect at the next block. */
class LoopingAudioSource : public ReversibleAudioSource
{
public:
    /** Longest fade at a loop edge, in samples. */
    static constexpr int maxFadeLength = 220;

    /** source may be null (silence). */
    LoopingAudioSource(ReversibleAudioSource* source, bool deleteWhenRemoved);
    ~LoopingAudioSource() override;

    /** First sample of the loop. */
    void setLoopStart(juce::int64 newStart) noexcept { loopStart.store(newStart); }
    /** The sample just past the loop. */
    void setLoopEnd(juce::int64 newEnd) noexcept { loopEnd.store(newEnd); }
    juce::int64 getLoopStart() const noexcept { return loopStart.load(); }
    juce::int64 getLoopEnd() const noexcept { return loopEnd.load(); }

    /** Arms the loop; true when looping was off (the next block then skips the fade-in at the loop start). */
    bool startLooping();
    void stopLooping();
    bool isInsideLoop() const noexcept { return insideLoop; }

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    void setNextReadPosition(juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;

    bool isReversed() const override;
    void setReversed(bool shouldBeReversed) override;

    ReversibleAudioSource* getSource() const noexcept { return source; }

private:
    void fillPiece(const juce::AudioSourceChannelInfo& info, int offset, int count, juce::int64 readPosition,
                   juce::int64 start, juce::int64 end, bool reversed);

    ReversibleAudioSource* source;
    bool deleteWhenRemoved;
    bool looping = false;
    bool insideLoop = false;
    std::atomic<juce::int64> loopStart { 0 };
    std::atomic<juce::int64> loopEnd { 0 };
    bool justStarted = false;
    bool entryHeld = false; // justStarted carried over from an earlier block of the same entry
    std::unique_ptr<LoopEdgeFader> fader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LoopingAudioSource)
};
} // namespace qorv
