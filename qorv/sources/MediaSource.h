#pragma once

#include "qorv/readers/AsynchronousAudioFormatReader.h"
#include "qorv/sources/ReversibleAudioSource.h"

#include <atomic>
#include <vector>

namespace qorv
{
class BidirectionalBufferingAudioSource;
class ExtendedAudioFormatReader;
class LoopingAudioSource;
class PositionableResamplingAudioSource;
class ReversibleAudioSourceAdapter;
class SmoothingAudioFormatReaderSource;
class StutteringAudioSource;

/** One pad's playback of one media file: a fixed chain over the file's reader (edge smoothing,
    buffering when streamed, direction, loop, stutter, resampling to the output rate) that records
    which media positions each block came from.

    Threading: blocks, startLooping, stopLooping, getLoopRegion and the cursor's use of the played
    segments run on the audio thread; the loop region may be set from the pad while blocks play.
    No lock is taken; nothing allocates per block. */
class MediaSource : public ReversibleAudioSource
{
public:
    /** A played span in output samples: length > 0 forwards, < 0 backwards, 0 for a mark. */
    struct Segment
    {
        juce::int64 start = 0;
        juce::int64 length = 0;
        juce::int64 end() const noexcept { return start + length; }
        bool operator==(const Segment& o) const noexcept { return start == o.start && length == o.length; }
    };

    /** A region of the media in milliseconds. */
    struct Region
    {
        double start = 0.0;
        double length = 0.0;
    };

    /** Room kept for played segments; the list never grows past it (the oldest is dropped). */
    static constexpr size_t segmentCapacity = 256;
    /** Window of the buffering stage of streamed media, in samples. */
    static constexpr int bufferingWindow = 65536;

    /** Takes one use of reader (handed back to the reader registry at destruction); null gives a
        silent source of length 0. */
    explicit MediaSource(ExtendedAudioFormatReader* reader);
    ~MediaSource() override;

    void setMediaInfo(bool isRange, bool isSilent, double rangeStartMs, double rangeLengthMs);
    bool getMediaRange(double& startMs, double& lengthMs, double& rate) const;
    bool isSilentMedia() const noexcept { return silentFlag; }

    /** True when the region changed; the looping stage gets the bounds every time. */
    bool setLoopRegion(Region region);
    Region getLoopRegion() const noexcept { return loopRegion; }
    /** The loop region in reader samples, clamped to the media. */
    juce::int64 getLoopStartSamples() const noexcept { return loopStartSamples.load(); }
    juce::int64 getLoopLengthSamples() const noexcept { return loopLengthSamples.load(); }

    /** True when looping was off. */
    bool startLooping();
    void stopLooping();

    void setStuttering(bool shouldStutter);
    bool isStuttering() const noexcept { return stuttering; }
    void setStutterLengthMs(double ms);
    double getStutterLengthMs() const noexcept { return stutterLengthMs; }
    double getStutterStartMs() const;

    /** Always true; stores values in [0, 999.99] that differ from the stored one. */
    bool setBpm(float newBpm);
    float getBpm() const noexcept { return bpm; }

    void setPositionSeconds(double seconds);
    /** Collapses the played segments to one mark at the end of the last one. */
    void resetPlayedSegments() { resetSegments(); }

    /** Read-ahead through the reader's asynchronous reader (no-ops without a reader). */
    void requestRead(AsynchronousAudioFormatReader::ReadCallback* callback, juce::int64 start, int numSamples);
    void cancelRead(AsynchronousAudioFormatReader::ReadCallback* callback);

    /** (start, length) as fractions of the media held ready for playback. */
    juce::Range<double> getBufferedRange(bool& complete) const;

    double getLengthInMs() const;
    juce::int64 getLengthInSamples() const;
    double getSampleRate() const;
    double getPositionMs() const noexcept { return positionMs; }
    double getPositionRatio() const;
    double msToRatio(double ms) const;
    double ratioToMs(double fraction) const;
    double samplesToMs(juce::int64 samples) const;
    double msToSamples(double ms) const;
    double msToSamplesClamped(double ms) const;
    juce::int64 msToSamplePosition(double ms) const;
    juce::int64 msToSamplePositionClamped(double ms) const;
    /** Reader samples to output samples (nearest, ties to even), 64-bit. */
    juce::int64 sourceToOutputSamples(juce::int64 n) const;
    juce::int64 outputToSourceSamples(juce::int64 n) const;

    /** Collapses the segment list to one mark at the end of its last segment; returns that position. */
    juce::int64 resetSegments();
    /** The list the audio cursor consumes (audio thread). */
    std::vector<Segment>& getPlayedSegments() noexcept { return playedSegments; }
    const std::vector<Segment>& getPlayedSegments() const noexcept { return playedSegments; }

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition(juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override { return nextReadPosition; }
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;
    bool isReversed() const override;
    void setReversed(bool shouldBeReversed) override;

    ExtendedAudioFormatReader* getReader() const noexcept { return reader; }
    BidirectionalBufferingAudioSource* getBufferingSource() const noexcept { return bufferingSource; }
    LoopingAudioSource* getLoopingSource() const noexcept { return loopingSource; }
    StutteringAudioSource* getStutteringSource() const noexcept { return stutteringSource; }
    PositionableResamplingAudioSource* getResamplingSource() const noexcept { return resamplingSource; }

private:
    void appendSegment(Segment s);
    void recordBlock(juce::int64 t, int n);
    double readerRate() const;

    Region loopRegion;
    // Reader positions stay 64-bit: a long file passes 2^31 samples. Set by the pad while the
    // audio thread reads them.
    std::atomic<juce::int64> loopStartSamples { 0 };
    std::atomic<juce::int64> loopLengthSamples { 0 };
    std::vector<Segment> playedSegments;
    ExtendedAudioFormatReader* reader;
    SmoothingAudioFormatReaderSource* readerSource = nullptr;
    BidirectionalBufferingAudioSource* bufferingSource = nullptr;
    ReversibleAudioSourceAdapter* reversibleAdapter = nullptr;
    LoopingAudioSource* loopingSource = nullptr;
    StutteringAudioSource* stutteringSource = nullptr;
    PositionableResamplingAudioSource* resamplingSource = nullptr;
    double positionMs = 0.0;
    double outputSampleRate = 0.0;
    float bpm = 0.0f;
    juce::int64 nextReadPosition = 0;
    double stutterLengthMs = 0.0;
    bool stuttering = false;
    bool rangeFlag = false, silentFlag = false;
    double rangeStartMs = 0.0, rangeLengthMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MediaSource)
};
} // namespace qorv
