/*
 * Pulls blocks from a source and, once looping is armed and the read position comes near the loop,
 * keeps the reading inside it. getNextAudioBlock takes bounds, direction and position at the start
 * of a block, folds the position into the loop and hands fillPiece one stretch after another,
 * which seeks, reads and lets the fader shape the edges. insideLoop remembers that the loop was
 * entered; justStarted and entryHeld carry an unfaded entry from block to block.
 */
#include "qorv/sources/LoopingAudioSource.h"

#include <algorithm>

namespace qorv
{
LoopingAudioSource::LoopingAudioSource(ReversibleAudioSource* s, bool deleteWhenRemovedIn)
    : source(s), deleteWhenRemoved(deleteWhenRemovedIn), fader(std::make_unique<LoopEdgeFader>(maxFadeLength))
{
    loopEnd.store(source != nullptr ? source->getTotalLength() - 1 : 0);
}

LoopingAudioSource::~LoopingAudioSource()
{
    if (deleteWhenRemoved)
        delete source;
    fader.reset();
}

// Calling this while already looping clears insideLoop, so the next block decides afresh from its
// position whether the loop applies; justStarted is then false and the edge is faded in.
bool LoopingAudioSource::startLooping()
{
    const bool wasOff = !looping;
    justStarted = wasOff;
    entryHeld = false;
    looping = true;
    insideLoop = false;
    return wasOff;
}

void LoopingAudioSource::stopLooping()
{
    looping = false;
    insideLoop = false;
}

void LoopingAudioSource::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    if (source != nullptr)
        source->prepareToPlay(samplesPerBlockExpected, sampleRate);
}

void LoopingAudioSource::releaseResources()
{
    if (source != nullptr)
        source->releaseResources();
}

void LoopingAudioSource::setNextReadPosition(juce::int64 p)
{
    if (source != nullptr)
        source->setNextReadPosition(p);
    // fillPiece seeks the source directly and does not pass here: a wrap keeps insideLoop, a seek
    // by a caller drops it.
    insideLoop = false;
}

juce::int64 LoopingAudioSource::getNextReadPosition() const
{
    return source != nullptr ? source->getNextReadPosition() : 0;
}

juce::int64 LoopingAudioSource::getTotalLength() const { return source != nullptr ? source->getTotalLength() : 0; }

bool LoopingAudioSource::isLooping() const { return looping || (source != nullptr && source->isLooping()); }

bool LoopingAudioSource::isReversed() const { return source != nullptr && source->isReversed(); }

void LoopingAudioSource::setReversed(bool shouldBeReversed)
{
    if (source != nullptr)
        source->setReversed(shouldBeReversed);
}

void LoopingAudioSource::fillPiece(const juce::AudioSourceChannelInfo& info, int offset, int count,
                                   juce::int64 readPosition, juce::int64 start, juce::int64 end, bool reversed)
{
    // Seek only when needed: a stage below may wake a thread on every seek.
    if (source->getNextReadPosition() != readPosition)
        source->setNextReadPosition(readPosition);
    source->getNextAudioBlock(juce::AudioSourceChannelInfo(info.buffer, info.startSample + offset, count));

    auto& buffer = *info.buffer;
    // The fader stops at the null entry, so the third slot stays null and only the first two
    // channels are faded.
    float* channels[3] = { nullptr, nullptr, nullptr };
    const int numChannels = std::min(2, buffer.getNumChannels());
    for (int c = 0; c < numChannels; ++c)
        channels[c] = buffer.getWritePointer(c, info.startSample + offset);
    if (justStarted)
        fader->setJustStarted();
    fader->setLoopStart(start);
    fader->setLoopEnd(end);
    fader->setReversed(reversed);
    fader->process(channels, count, readPosition);
}

void LoopingAudioSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    // audio thread: no locks, no allocation
    if (source == nullptr)
    {
        info.clearActiveBufferRegion();
        justStarted = false;
        return;
    }

    // Loaded once: bounds set from another thread in mid-block cannot move the edges between two
    // pieces.
    const juce::int64 start = loopStart.load();
    const juce::int64 end = loopEnd.load();
    juce::int64 position = source->getNextReadPosition();
    const bool reversed = source->isReversed();
    const juce::int64 length = end - start;
    const int count = info.numSamples;

    if (length == 0 && looping && (position == start || insideLoop))
    {
        if (position != start)
            source->setNextReadPosition(start);
        insideLoop = true;
        info.clearActiveBufferRegion();
        justStarted = false;
        return;
    }

    // A forward block of 512 samples with start at 1000 counts as near from position 488 on, since
    // it would reach the edge. A position already past end plays on unlooped unless insideLoop is
    // set.
    const bool nearLoop =
        reversed ? (start <= position && position <= end + count) : (start - count <= position && position <= end);
    if (!(insideLoop || (looping && nearLoop)))
    {
        insideLoop = false;
        source->getNextAudioBlock(info);
        justStarted = false;
        return;
    }

    insideLoop = true;
    // Also keeps the remainders below from dividing by zero.
    if (length <= 0)
    {
        info.clearActiveBufferRegion();
        justStarted = false;
        return;
    }

    // If the loop shrank from 100..300 to 100..200 while position was 250, reading goes on at 150.
    // A position still short of the entry edge is left alone, so the lead-in plays first.
    if (!reversed && position >= start)
        position = start + (position - start) % length;
    else if (reversed && position <= end)
        position = end - (end - position) % length;

    int done = (int) std::min<juce::int64>(count, reversed ? position - start : end - position);
    if (done > 0)
        fillPiece(info, 0, done, position, start, end, reversed);
    else
        done = 0;

    bool wrapped = false;
    // Each turn is at most one pass: a loop of 100 samples fills the last 250 of a block with
    // pieces of 100, 100 and 50.
    while (done < count)
    {
        if (entryHeld)
            justStarted = false; // a wrap after a held entry is faded in as usual
        const int piece = (int) std::min<juce::int64>(length, count - done);
        fillPiece(info, done, piece, reversed ? end : start, start, end, reversed);
        done += piece;
        wrapped = true;
    }
    // An entry left unfaded stays so across the pulls that read it (the resampler above reads it in
    // pieces of a few samples): until the loop wraps or the reading has left the entry's fade zone.
    const juce::int64 after = source->getNextReadPosition();
    justStarted = justStarted && !wrapped && (reversed ? after > end - maxFadeLength : after < start + maxFadeLength);
    entryHeld = justStarted;
}
} // namespace qorv
