/*
 * Plays one reader through a chain of stages: smoothing, buffering when the media is not in
 * memory, direction, looping, stuttering and resampling. Controls go straight to the stage
 * concerned, while audio is pulled from the resampling stage at the top. After each block that is
 * not empty, recordBlock works out which stretches of the timeline were heard, in output samples,
 * and the end of the last one becomes the start of the next block. The remaining methods convert
 * between milliseconds, source samples and output samples.
 */
#include "qorv/sources/MediaSource.h"

#include "dsp/SampleTime.h"
#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "qorv/sources/BidirectionalBufferingAudioSource.h"
#include "qorv/sources/LoopingAudioSource.h"
#include "qorv/sources/MediaFormatTrasher.h"
#include "qorv/sources/PositionableResamplingAudioSource.h"
#include "qorv/sources/ReversibleAudioSourceAdapter.h"
#include "qorv/sources/SilentAudioSource.h"
#include "qorv/sources/SmoothingAudioFormatReaderSource.h"
#include "qorv/sources/StutteringAudioSource.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qorv
{
MediaSource::MediaSource(ExtendedAudioFormatReader* r) : reader(r)
{
    playedSegments.reserve(segmentCapacity);

    juce::PositionableAudioSource* base = nullptr;
    bool ownsBase = true;
    if (reader != nullptr)
    {
        // The reader is not handed over to the chain; its use is given back in the destructor.
        readerSource = new SmoothingAudioFormatReaderSource(reader, false);
        base = readerSource;
        if (!reader->isInMemory())
        {
            bufferingSource = new BidirectionalBufferingAudioSource(readerSource, true, 2, bufferingWindow);
            base = bufferingSource;
        }
    }
    else
    {
        // Without media the same chain runs over silence, so every operation keeps working.
        base = SilentPositionableAudioSource::getInstance();
        // The silent source is a shared instance, so the adapter must not delete it.
        ownsBase = false;
    }

    reversibleAdapter = new ReversibleAudioSourceAdapter(base, ownsBase);
    loopingSource = new LoopingAudioSource(reversibleAdapter, true);
    stutteringSource = new StutteringAudioSource(loopingSource, true);
    stutteringSource->resetStutterLength();
    stutterLengthMs = stutteringSource->getStutterLengthMs();
    resamplingSource = new PositionableResamplingAudioSource(stutteringSource, true, readerRate());
}

MediaSource::~MediaSource()
{
    // The chain goes first because its stages read from the reader, which the release below may
    // delete.
    delete resamplingSource; // and with it every stage down to the reader source
    resamplingSource = nullptr;
    if (reader != nullptr)
        MediaFormatTrasher::getInstance()->releaseReader(reader);
}

// A rate of 0 stands for no reader, so a test for a rate above 0 also guards the reader pointer in
// the methods below.
double MediaSource::readerRate() const { return reader != nullptr ? reader->sampleRate : 0.0; }

void MediaSource::setMediaInfo(bool isRange, bool isSilent, double startMs, double lengthMs)
{
    rangeFlag = isRange;
    silentFlag = isSilent;
    rangeStartMs = startMs;
    rangeLengthMs = lengthMs;
}

// The three values are written even when the result is false; rate is the output rate last given
// to prepareToPlay, not the reader's.
bool MediaSource::getMediaRange(double& startMs, double& lengthMs, double& rate) const
{
    startMs = rangeStartMs;
    lengthMs = rangeLengthMs;
    rate = outputSampleRate;
    return rangeFlag;
}

// The bounds are sent on at every call; the result only tells whether region differs from the last
// one. Start and end are converted and clamped separately and the length is their difference: at
// 44100 Hz, 500 ms plus 1000 ms gives 22050 to 66150, but in media of 50000 samples the end stops
// at 50000 and 27950 remain.
bool MediaSource::setLoopRegion(Region region)
{
    if (reader == nullptr)
        return false;
    const double r = reader->sampleRate;
    const juce::int64 total = getLengthInSamples();
    // Range-checked against the media's 64-bit length before rounding: a region beyond the media
    // (or past what 32 bits hold) must not wrap into some other part of it.
    auto toSamples = [r, total](double ms) -> juce::int64 {
        const double samples = ms * r / 1000.0;
        // Written as a negated test so that NaN ends up at 0 together with negative times.
        if (!(samples > 0.0))
            return 0;
        return audio::roundToSample(std::min(samples, (double) total));
    };
    const juce::int64 startSamples = toSamples(region.start);
    const juce::int64 endSamples = toSamples(region.start + region.length);
    const juce::int64 lengthSamples = std::max<juce::int64>(0, endSamples - startSamples);
    // recordBlock reads this pair while the looping stage plays from its own bounds, so both have
    // to be set together or the recorded segments would not match the sound.
    loopStartSamples.store(startSamples);
    loopLengthSamples.store(lengthSamples);

    loopingSource->setLoopStart(startSamples);
    loopingSource->setLoopEnd(startSamples + lengthSamples);

    if (region.start == loopRegion.start && region.length == loopRegion.length)
        return false;
    loopRegion = region;
    return true;
}

bool MediaSource::startLooping() { return loopingSource->startLooping(); }

void MediaSource::stopLooping() { loopingSource->stopLooping(); }

void MediaSource::setStuttering(bool shouldStutter)
{
    stuttering = shouldStutter;
    if (shouldStutter)
        stutteringSource->startStuttering();
    else
        stutteringSource->stopStuttering();
}

void MediaSource::setStutterLengthMs(double ms)
{
    // Keeps the value as asked for, before rounding and limits; prepareToPlay replaces it with the
    // length the stage reports.
    stutterLengthMs = ms;
    if (reader == nullptr)
        return;
    // The stage holds a 32-bit length and a buffer of that size: keep it within 1 .. 2^31 - 1.
    const double samples = std::nearbyint(ms / 1000.0 * reader->sampleRate);
    const double limited = juce::jlimit(1.0, (double) std::numeric_limits<int>::max(), samples);
    // NaN is caught before the cast, since converting it to int is undefined. As an ordinary case,
    // 250 ms at 48000 Hz gives 12000 samples.
    stutteringSource->setStutterLengthSamples(std::isnan(samples) ? 1 : (int) limited);
}

double MediaSource::getStutterStartMs() const
{
    const double r = readerRate();
    if (!(r > 0.0))
        return 0.0;
    return (double) stutteringSource->getCaptureStart() / r * 1000.0;
}

// A value outside 0 to 999.99, or NaN, leaves bpm unchanged; the result is true either way.
bool MediaSource::setBpm(float newBpm)
{
    if (newBpm >= 0.0f && newBpm <= 999.99f && newBpm != bpm)
        bpm = newBpm;
    return true;
}

void MediaSource::setPositionSeconds(double seconds)
{
    resamplingSource->setPositionSeconds(seconds);
    positionMs = seconds * 1000.0;
    // Read back from the stage because this position counts output samples, not seconds or source
    // samples.
    nextReadPosition = resamplingSource->getNextReadPosition();
}

void MediaSource::requestRead(AsynchronousAudioFormatReader::ReadCallback* callback, juce::int64 start, int numSamples)
{
    if (reader != nullptr)
        reader->getAsynchronousReader()->requestRead(callback, start, numSamples);
}

void MediaSource::cancelRead(AsynchronousAudioFormatReader::ReadCallback* callback)
{
    if (reader != nullptr)
        reader->getAsynchronousReader()->cancelRead(callback);
}

// The result is a pair of fractions of the media: 250000 to 500000 buffered out of 1000000 samples
// gives 0.25 to 0.5. Media in memory reports its loading state instead, and only that path can set
// complete to true.
juce::Range<double> MediaSource::getBufferedRange(bool& complete) const
{
    if (reader == nullptr)
    {
        complete = false;
        return {};
    }
    if (bufferingSource == nullptr)
        return reader->getLoadingState(complete);

    complete = false;
    const double total = (double) readerSource->getTotalLength();
    if (!(total > 0.0))
        return {};
    const auto valid = bufferingSource->getBufferedRange();
    const double start = (double) valid.getStart() / total;
    const double length = std::max(0.0, (double) valid.getEnd() / total - start);
    return { start, start + length };
}

double MediaSource::getLengthInMs() const
{
    const double r = readerRate();
    return r > 0.0 ? (double) reader->lengthInSamples / r * 1000.0 : 0.0;
}

juce::int64 MediaSource::getLengthInSamples() const { return readerRate() > 0.0 ? reader->lengthInSamples : 0; }

double MediaSource::getSampleRate() const { return readerRate(); }

double MediaSource::getPositionRatio() const { return msToRatio(positionMs); }

// Not clamped: a time past the end gives more than 1. Media of no length gives 0 rather than a
// division by zero.
double MediaSource::msToRatio(double ms) const
{
    const double length = getLengthInMs();
    return length > 0.0 ? ms / length : 0.0;
}

double MediaSource::ratioToMs(double fraction) const { return fraction * getLengthInMs(); }

double MediaSource::samplesToMs(juce::int64 samples) const
{
    const double r = readerRate();
    return r > 0.0 ? (double) samples / r * 1000.0 : 0.0;
}

double MediaSource::msToSamples(double ms) const { return ms / 1000.0 * readerRate(); }

double MediaSource::msToSamplesClamped(double ms) const
{
    const double samples = std::min(msToSamples(ms), (double) getLengthInSamples());
    // Negative times and NaN both fail this test and give 0.
    return samples > 0.0 ? samples : 0.0;
}

juce::int64 MediaSource::msToSamplePosition(double ms) const { return audio::roundToSample(msToSamples(ms)); }

juce::int64 MediaSource::msToSamplePositionClamped(double ms) const
{
    return audio::roundToSample(msToSamplesClamped(ms));
}

// The ratio is source samples per output sample: at a ratio of 2, 1000 source samples last 500
// output samples.
juce::int64 MediaSource::sourceToOutputSamples(juce::int64 n) const
{
    // The resampling stage's own conversion, kept in 64 bits.
    return audio::roundToSample((double) n / resamplingSource->getRatio());
}

juce::int64 MediaSource::outputToSourceSamples(juce::int64 n) const
{
    return audio::rescaleSamples(n, resamplingSource->getRatio());
}

// Drops the history but keeps the place: a list that ended at 4800 becomes one empty segment at
// 4800, which the next appendSegment overwrites.
juce::int64 MediaSource::resetSegments()
{
    const juce::int64 p = playedSegments.empty() ? 0 : playedSegments.back().end();
    if (playedSegments.empty())
        playedSegments.push_back({ p, 0 }); // within the reserve
    else
    {
        playedSegments.resize(1);
        playedSegments.front() = { p, 0 };
    }
    return p;
}

void MediaSource::appendSegment(Segment s)
{
    if (!playedSegments.empty())
    {
        auto& last = playedSegments.back();
        // An empty segment only marks a position, so the next one takes its place instead of
        // piling up behind it.
        if (last.length == 0)
        {
            last = s;
            return;
        }
        // Consecutive blocks grow one segment: 0 with length 512 followed by 512 with length 512
        // becomes 0 with length 1024. A loop wrap or a seek breaks the chain and starts a new
        // entry.
        if (last.end() == s.start)
        {
            last.length += s.length;
            return;
        }
    }
    // The list is bounded by its reserve so that the audio thread never allocates: when nothing
    // consumes it (no cursor attached) the oldest segment goes.
    if (playedSegments.size() >= segmentCapacity)
        playedSegments.erase(playedSegments.begin());
    playedSegments.push_back(s);
}

// t is where the block began, in output samples, and a negative segment length means backward
// playback. The audio has already been rendered; this recomputes from t, n and the loop bounds
// which way the reading went.
void MediaSource::recordBlock(juce::int64 t, int n)
{
    const bool reversed = isReversed();
    const Segment played { t, reversed ? -(juce::int64) n : (juce::int64) n };
    if (stutteringSource->isStuttering())
    {
        // While stuttering the timeline stands still: the empty segment makes the next block begin
        // at t again.
        appendSegment({ t, 0 });
        return;
    }
    if (!loopingSource->isLooping())
    {
        appendSegment(played);
        return;
    }

    const juce::int64 loopStart = loopStartSamples.load(), loopLength = loopLengthSamples.load();
    const juce::int64 a = sourceToOutputSamples(loopStart);
    const juce::int64 e = sourceToOutputSamples(loopStart + loopLength);
    const juce::int64 l = sourceToOutputSamples(loopLength);
    // g is the edge where the loop is entered, f its length signed by direction and i the edge
    // where it is left. The length is rounded on its own, so i may lie a sample away from the
    // other converted edge.
    const juce::int64 g = reversed ? e : a;
    const juce::int64 f = reversed ? -l : l;
    const juce::int64 i = g + f;
    // A loop can also round to nothing in output samples; returning here keeps appendWrapped from
    // dividing by zero.
    if (f == 0)
    {
        appendSegment(played);
        return;
    }

    // beyond is the distance read past i, with the same sign as f. For a loop from 1000 to 1400
    // and a block of 1000 at 1300 it is 900: the segments are 100 from 1300, twice 400 from 1000,
    // then 100 from 1000. Division truncates toward zero, so the backward case works with the same
    // lines.
    auto appendWrapped = [&](juce::int64 beyond) {
        if (i - t != 0)
            appendSegment({ t, i - t });
        for (juce::int64 k = beyond / f; k > 0; --k)
            appendSegment({ g, f });
        if (beyond % f != 0)
            appendSegment({ g, beyond % f });
    };

    if (f > 0)
    {
        const juce::int64 u = t + n;
        if (g <= t && t <= i && g <= u && u <= i)
            appendSegment(played);
        else if ((t <= g && g <= u) || (g <= t && t <= i))
        {
            const juce::int64 beyond = u - i;
            // The block runs into the loop without reaching its end, so it is still one unbroken
            // stretch: 900 to 1100 with a loop from 1000 to 1400.
            if (t < g && beyond < 0)
                appendSegment(played);
            else
                appendWrapped(beyond);
        }
        else
            appendSegment(played);
    }
    else
    {
        const juce::int64 u = t - n;
        if (i <= t && t <= g && i <= u && u <= g)
            appendSegment(played);
        else if ((u <= g && g <= t) || (i <= t && t <= g))
        {
            // This equals u - i, negative once the block passes the lower edge. With g 1400, f
            // -400, t 1100 and n 300 it is -200: 100 back from 1100, then 200 back from 1400.
            const juce::int64 beyond = (t - g) - f - n;
            if (t > g && beyond > 0)
                appendSegment(played);
            else
                appendWrapped(beyond);
        }
        else
            appendSegment(played);
    }
}

void MediaSource::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    outputSampleRate = sampleRate;
    // Has to come before the reads below, which ask the prepared stages for the stutter length and
    // position.
    resamplingSource->prepareToPlay(samplesPerBlockExpected, sampleRate);
    stutterLengthMs = stutteringSource->getStutterLengthMs();
    resetSegments();
    nextReadPosition = resamplingSource->getNextReadPosition();
}

void MediaSource::releaseResources() { resamplingSource->releaseResources(); }

void MediaSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    // audio thread: no locks, no allocation
    const juce::int64 t = nextReadPosition;
    resamplingSource->getNextAudioBlock(info);
    if (info.numSamples > 0) // an empty block plays nothing and records nothing
        recordBlock(t, info.numSamples);
    // Taken from the segments rather than from the resampling stage, so the next block joins the
    // last segment exactly and a wrap carries over: after a final 100 samples from 1000 it starts
    // at 1100.
    nextReadPosition = playedSegments.empty() ? t : playedSegments.back().end();
    // Without media the length is 0, which pins the position to 0.
    positionMs = juce::jlimit(0.0, std::max(0.0, getLengthInMs()), resamplingSource->getPositionSeconds() * 1000.0);
}

// Recorded segments are kept; positionMs follows with the next block.
void MediaSource::setNextReadPosition(juce::int64 p)
{
    resamplingSource->setNextReadPosition(p);
    nextReadPosition = resamplingSource->getNextReadPosition();
}

juce::int64 MediaSource::getTotalLength() const { return resamplingSource->getTotalLength(); }

bool MediaSource::isLooping() const { return loopingSource->isLooping(); }

bool MediaSource::isReversed() const { return reversibleAdapter->isReversed(); }

// The adapter lies below the looping stage, which asks for the direction at the start of each
// block, so a change takes effect there without being passed on.
void MediaSource::setReversed(bool shouldBeReversed) { reversibleAdapter->setReversed(shouldBeReversed); }
} // namespace qorv
