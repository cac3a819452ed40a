#pragma once

#include "foundation/realtime/AudioToMessageRelay.h"
#include "foundation/realtime/SpscQueue.h"
#include "foundation/realtime/TripleBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace media
{
/** A time as a count of units of 1 / timeScale seconds. */
struct MovieTime
{
    juce::int64 value = 0;
    int timeScale = 0;

    /** value / timeScale; 0 when the time scale is 0. */
    double seconds() const { return timeScale != 0 ? (double) value / (double) timeScale : 0.0; }
    bool operator==(const MovieTime& other) const { return value == other.value && timeScale == other.timeScale; }
};

/** Plays one movie file or URL: a thread of its own opens it, demuxes and decodes it, scales the
    video frame that is due to the output size and feeds the sound, resampled to stereo float, to
    the player's audio source. The play clock is the wall clock; the sound follows it as long as
    someone pulls the source at the real-time rate (without a consumer the sound is dropped).

    Made, used and deleted on the message thread. Everything the decoding thread has to say
    (status, end of the movie, a stall, a new frame) reaches the callbacks on the message thread;
    none is called after the destructor began. The player makes no decision at the end of the
    movie: it rests there with its rate unchanged, and a seek makes it go on from the new time. */
class MoviePlayer
{
public:
    enum class Status
    {
        unknown,
        readyToPlay,
        failed
    };

    /** Time scale of the player's own times (positions, seek targets). */
    static constexpr int timeScale = 100000;

    /** Opens source on the decoding thread: a local path or a "file", "http" or "https" URL (any
        other scheme fails). The outcome comes later as a status. */
    explicit MoviePlayer(const juce::String& source);
    ~MoviePlayer();

    Status getStatus() const;
    /** The decoding thread's reason for a failed status (for logs); empty otherwise. */
    juce::String getError() const;

    /** Message-thread callbacks; set them before the status can arrive (right after construction). */
    std::function<void(Status)> onStatusChanged;
    std::function<void()> onEndOfItem;
    std::function<void()> onPlaybackStalled;
    /** A new frame is ready for getCurrentFrame. */
    std::function<void()> onFrameChanged;
    /** Told about every periodicTimeIntervalMs of playing, with the current time (not while the
        time rests: paused, stalled or at the end). */
    std::function<void(MovieTime)> onPeriodicTime;
    static constexpr int periodicTimeIntervalMs = 25;

    void play();
    void pause();
    /** 1 while playing (at the end of the movie too, until paused), 0 when paused. */
    float getRate() const;
    /** Goes to time (any time scale); the current time is the target from now on, and the frame
        shown is the one due at it. Times beyond the movie are held to its start and end. */
    void seek(MovieTime time);
    /** The play clock at the player's time scale. */
    MovieTime getCurrentTime() const;
    /** The movie's duration in microseconds; time scale 0 before the movie is open or when its
        container states none. */
    MovieTime getDuration() const;

    /** The first video stream's width and height; 0, 0 without one or before the status. */
    juce::Point<int> getNaturalSize() const;
    bool hasAudio() const;

    /** Size the decoding thread scales frames to (at least 1 × 1); the natural size until set. */
    void setOutputSize(int width, int height);
    /** The newest frame handed over, taken on each call (message thread); a null image before
        the first. Valid until the next call. */
    const juce::Image& getCurrentFrame();
    /** Presentation time of the newest frame, taken as getCurrentFrame takes it. */
    MovieTime getCurrentFrameTime();

    void setVolume(float volume);
    float getVolume() const;

    /** The movie's sound as stereo: volume-scaled while playing, silence while paused or when the
        decoder falls behind. Its audio-thread calls never lock, allocate or wait. */
    juce::AudioSource& getAudioSource();
    /** The decoding thread's work so far: frames handed over and the time spent reading, decoding
        and scaling (waits not counted). */
    struct DecodeCost
    {
        int frames = 0;
        double milliseconds = 0;
    };
    DecodeCost getDecodeCost() const;

    /** Sample frames of sound decoded and waiting for the audio source (any thread). */
    int getNumBufferedAudioFrames() const;

private:
    class Decoder;
    class Source;
    struct Notice
    {
        enum Kind
        {
            ready,
            failed,
            endOfItem,
            stalled
        } kind = ready;
    };
    struct Frame
    {
        juce::Image image;
        MovieTime time;
    };

    void deliverNotices();
    void timerTick();

    Status status = Status::unknown;
    MovieTime lastPeriodicTime { -1, timeScale };
    std::shared_ptr<bool> aliveFlag = std::make_shared<bool>(true);
    std::unique_ptr<Source> source;
    std::unique_ptr<Decoder> decoder;
    realtime::SpscQueue<Notice> notices { 64 };
    realtime::TripleBuffer<Frame> frames;
    std::atomic<bool> framePublished { false };
    std::unique_ptr<realtime::AudioToMessageRelay::Client> relay;
    std::unique_ptr<juce::Timer> ticker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MoviePlayer)
};
} // namespace media
