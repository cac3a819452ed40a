/*
 * Plays a movie with one decoding thread per player, which opens the input, decodes, scales
 * pictures and resamples sound. Pictures go to the message thread through a frame exchange, sound
 * goes to the audio thread through a lock-free FIFO, and status changes travel as queued notices
 * that are delivered by a relay. The play clock is computed from a base time and a start moment,
 * guarded by the decoder's mutex, and pictures are shown when it reaches them. Play, pause and
 * seek only change that shared state and wake the thread, so they do not wait for FFmpeg.
 */
#include "media/movie/MoviePlayer.h"

#include "media/ffmpeg/AudioDecoding.h"
#include "media/ffmpeg/AvWrapper.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>

namespace media
{
namespace
{
constexpr juce::int64 microseconds = AV_TIME_BASE;
/** How long a playing movie may wait for its due frame before it counts as stalled (player units). */
constexpr juce::int64 stallThreshold = MoviePlayer::timeScale / 4;
/** How far ahead of the clock the sound of a movie without video is decoded (player units). */
constexpr juce::int64 audioLead = MoviePlayer::timeScale / 2;
// 131072 stereo frames, about 2.7 seconds at 48000 Hz.
constexpr int audioCapacity = 1 << 17;

// Converts a count of from units to units of 1/toScale second, rounded to the nearest. For example
// 45000 in units of 1/90000 with toScale 1000 gives 500.
juce::int64 rescale(juce::int64 value, AVRational from, int toScale)
{
    return av_rescale_q(value, from, AVRational { 1, toScale });
}

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

/** What FFmpeg is given to open: local files through the file protocol (so that no part of a
    path reads as another protocol), http and https as they are; null for anything else. */
juce::String inputUrlFor(const juce::String& source)
{
    // The prefix is added even when the path itself holds a colon: "pipe:0" becomes "file:pipe:0"
    // and so names a file.
    if (!source.contains("://"))
        return "file:" + source;
    const auto scheme = source.upToFirstOccurrenceOf("://", false, false).toLowerCase();
    if (scheme == "http" || scheme == "https")
        return source;
    if (scheme == "file")
        return "file:" + juce::URL(source).getLocalFile().getFullPathName();
    // The empty result makes Decoder::open refuse the source before FFmpeg sees it.
    return {};
}
} // namespace

/** The sound of the movie between the decoding thread (the writer) and the audio thread. */
class MoviePlayer::Source : public juce::AudioSource
{
public:
    Source() { buffer.clear(); }

    void prepareToPlay(int, double sampleRate) override
    {
        // The decoding thread reads this rate for each audio frame it converts, so a change takes
        // effect at the next frame. A rate of zero or less keeps the previous one.
        if (sampleRate > 0)
            outputRate.store((int) sampleRate);
    }
    void releaseResources() override {}

    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        auto& out = *info.buffer;
        // Frames written before the last flush belong to another time or rate: skip them.
        const auto mark = flushMark.load(std::memory_order_acquire);
        // Totals count frames since the start. With 1000 read, the mark at 5000 and 6000 frames
        // waiting, 4000 are skipped and the 2000 written after the flush remain.
        auto total = readTotal.load(std::memory_order_relaxed);
        if (total < mark)
        {
            const auto skip = (int) juce::jmin((juce::int64) fifo.getNumReady(), mark - total);
            fifo.finishedRead(skip);
            total += skip;
            readTotal.store(total, std::memory_order_relaxed);
        }
        // Checked after the skipping, so a flush made while paused still frees its room in the
        // FIFO. Frames that are not stale stay there for the next play.
        if (!playing.load(std::memory_order_relaxed))
        {
            out.clear(info.startSample, info.numSamples);
            return;
        }
        const float gain = volume.load(std::memory_order_relaxed);
        int done = 0;
        const auto scope = fifo.read(juce::jmin(info.numSamples, fifo.getNumReady()));
        const auto copy = [&](int start, int count) {
            // The FIFO holds two channels: a mono output gets the left one, and outputs beyond the
            // second repeat the right one.
            for (int channel = 0; channel < out.getNumChannels(); ++channel)
                out.copyFrom(channel, info.startSample + done, buffer.getReadPointer(juce::jmin(channel, 1), start),
                             count, gain);
            done += count;
        };
        if (scope.blockSize1 > 0)
            copy(scope.startIndex1, scope.blockSize1);
        if (scope.blockSize2 > 0)
            copy(scope.startIndex2, scope.blockSize2);
        readTotal.store(total + done, std::memory_order_relaxed);
        // When the decoder has fallen behind, the rest of the block is silence instead of old
        // buffer contents.
        if (done < info.numSamples)
            out.clear(info.startSample + done, info.numSamples - done);
    }

    /** Decoding thread: appends stereo frames; what does not fit is dropped. */
    void write(const float* left, const float* right, int count)
    {
        // The free part of the ring may wrap round its end, so the frames go in as up to two
        // blocks, the second continuing the input where the first stopped.
        const auto scope = fifo.write(juce::jmin(count, fifo.getFreeSpace()));
        buffer.copyFrom(0, scope.startIndex1, left, scope.blockSize1);
        buffer.copyFrom(1, scope.startIndex1, right, scope.blockSize1);
        buffer.copyFrom(0, scope.startIndex2, left + scope.blockSize1, scope.blockSize2);
        buffer.copyFrom(1, scope.startIndex2, right + scope.blockSize1, scope.blockSize2);
        writeTotal.fetch_add(scope.blockSize1 + scope.blockSize2, std::memory_order_release);
    }
    /** Decoding thread: everything written so far is stale. */
    void flush() { flushMark.store(writeTotal.load(std::memory_order_relaxed), std::memory_order_release); }

    int getBuffered() const
    {
        // Stale frames do not count: with 6000 written, 1000 read and the mark at 5000 the answer
        // is 1000. The three loads are not one snapshot, hence the floor at zero.
        return (int) juce::jmax((juce::int64) 0, writeTotal.load() - juce::jmax(readTotal.load(), flushMark.load()));
    }

    std::atomic<int> outputRate { 48000 };
    std::atomic<bool> playing { false };
    std::atomic<float> volume { 1.0f };

private:
    juce::AbstractFifo fifo { audioCapacity };
    juce::AudioBuffer<float> buffer { 2, audioCapacity };
    // Running totals, not positions in the ring. A flush moves the mark up to writeTotal instead
    // of resetting the FIFO, whose read side belongs to the audio thread.
    std::atomic<juce::int64> writeTotal { 0 };
    std::atomic<juce::int64> flushMark { 0 };
    std::atomic<juce::int64> readTotal { 0 }; // written by the audio thread only
};

/** The decoding thread and the play clock it shares with the message thread. */
class MoviePlayer::Decoder
{
public:
    Decoder(MoviePlayer& ownerToUse, const juce::String& sourceToOpen) : owner(ownerToUse), source(sourceToOpen)
    {
        // Started in the body, when the members declared after the thread, such as the mutex,
        // already exist. The thread uses the owner's source and relay, so these must have been
        // created before.
        thread = std::thread([this] { run(); });
    }

    ~Decoder()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            // Besides ending the loop in run, this makes interrupted() abort an FFmpeg call that
            // is blocked on input, without which the join could wait for a slow network.
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    // Message thread.
    void setPlaying(bool shouldPlay)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (shouldPlay == playing)
                return;
            // The time so far is taken while the old state still holds. Pausing 2 seconds after a
            // start at 0 stores 2 seconds as the base, and a later play counts on from there.
            clockBase = clockNow();
            clockStart = nowMs();
            playing = shouldPlay;
            owner.source->playing.store(shouldPlay);
        }
        wake.notify_all();
    }
    bool isPlaying() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return playing;
    }
    void seek(juce::int64 target)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            // The target is clamped to the movie only when its length is known; otherwise only the
            // lower limit of 0 applies.
            const auto end = duration.load();
            target = juce::jmax((juce::int64) 0, target);
            if (end > 0)
                target = juce::jmin(target, end);
            // The clock jumps at once, so getTime reports the target before the thread has moved
            // the input. Seeks that arrive faster than the thread takes them overwrite each other,
            // and the last one wins.
            clockBase = target;
            clockStart = nowMs();
            seekTarget = target;
            seekPending = true;
            // After a seek the end can be reached and reported again, and a clock held by a stall
            // is released.
            endReported = false;
            held = false;
        }
        wake.notify_all();
    }
    juce::int64 getTime() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return clockNow();
    }

    // These atomics are read by the message thread without the lock; those describing the movie
    // are set in open(), before the ready notice.
    std::atomic<juce::int64> duration { 0 }; // player units, 0 when unknown
    std::atomic<int> naturalWidth { 0 }, naturalHeight { 0 };
    std::atomic<int> outputWidth { 0 }, outputHeight { 0 };
    std::atomic<bool> audio { false };
    std::atomic<juce::int64> busyMicroseconds { 0 };
    std::atomic<int> framesShown { 0 };
    juce::String error; // written before the failed notice

private:
    /** Under the lock: the clock, running while playing and not held, never past the end. */
    juce::int64 clockNow() const
    {
        // With a base of 2 seconds and 500 ms since clockStart the result is 2.5 seconds in player
        // units. While paused or held the base alone is the time.
        auto time = clockBase;
        if (playing && !held)
            time += (juce::int64)((nowMs() - clockStart) * (timeScale / 1000.0));
        const auto end = duration.load();
        return end > 0 ? juce::jmin(time, end) : time;
    }

    void notify(Notice::Kind kind)
    {
        // The push comes before the request, so that the delivery it causes finds the notice.
        owner.notices.push(Notice { kind });
        owner.relay->request();
    }

    // FFmpeg calls this on the decoding thread during blocking input, and a result of 1 aborts the
    // call. It takes the mutex, which is not recursive, so code holding the lock must not call
    // FFmpeg functions that read or seek the input.
    static int interrupted(void* opaque)
    {
        auto& self = *static_cast<Decoder*>(opaque);
        std::unique_lock<std::mutex> lock(self.mutex);
        if (self.stopping)
            return 1;
        // Only a network input waits here for data that may come late.
        if (self.network && !self.seekPending)
            self.checkStall(lock);
        return 0;
    }

    /** Under the lock: a playing movie whose due frame has not come holds its clock at the end of
        the last frame shown and reports a stall, once until frames come again. */
    void checkStall(std::unique_lock<std::mutex>&)
    {
        // There is no stall without a picture to wait for: when paused, already held, at the end
        // of the input, without video, or with a decoded frame waiting. While the input is being
        // opened videoStream is still -1, so that wait does not count either.
        if (!playing || held || inputEnded || videoStream < 0 || haveNext)
            return;
        if (clockNow() - lastShownEnd < stallThreshold)
            return;
        clockBase = lastShownEnd; // where the pictures got to, which a busy decoder may leave behind
        held = true;
        notify(Notice::stalled);
    }

    bool open()
    {
        auto& av = ffmpegutils::AvWrapper::getInstance();
        const auto url = inputUrlFor(source);
        if (url.isEmpty())
        {
            error = "unsupported URL: " + source;
            return false;
        }
        // The context is allocated here rather than by the open call, so that the interrupt
        // callback is in place before the first blocking read.
        input = avformat_alloc_context();
        if (input == nullptr)
            return false;
        network = !url.startsWith("file:");
        input->interrupt_callback = { &Decoder::interrupted, this };
        AVDictionary* options = nullptr;
        // Redirects and nested playlists stay inside these protocols.
        av_dict_set(&options, "protocol_whitelist", "file,http,https,tcp,tls", 0);
        const int opened = av.openInput(&input, url.toRawUTF8(), nullptr, &options);
        // The open call leaves the options it did not use in the dictionary, which stays the
        // caller's to free whether or not the open succeeded.
        av_dict_free(&options);
        if (opened < 0)
        {
            error = "cannot open " + source;
            input = nullptr; // freed by the failed open
            return false;
        }
        if (av.findStreamInfo(input) < 0)
        {
            error = "no stream information in " + source;
            return false;
        }
        videoStream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        audioStream = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        // A stream that cannot be decoded is treated as absent, so a movie with an unknown audio
        // codec still shows its pictures, and the other way round.
        if (videoStream >= 0 && !openDecoder(videoStream, video))
            videoStream = -1;
        if (audioStream >= 0 && !openDecoder(audioStream, sound))
            audioStream = -1;
        if (videoStream < 0 && audioStream < 0)
        {
            error = "nothing to play in " + source;
            return false;
        }
        // An unknown length leaves the duration at 0, which clockNow, seek and endTime take as no
        // limit.
        if (input->duration != AV_NOPTS_VALUE && input->duration > 0)
            duration = rescale(input->duration, AVRational { 1, (int) microseconds }, timeScale);
        if (videoStream >= 0)
        {
            naturalWidth = video->width;
            naturalHeight = video->height;
        }
        audio = audioStream >= 0;
        // An absent stream counts as ended from the start, so the end test in run does not wait
        // for it.
        videoEnded = videoStream < 0;
        audioEnded = audioStream < 0;
        packet = av.allocPacket();
        frame = av.allocFrame();
        next = av.allocFrame();
        return packet != nullptr && frame != nullptr && next != nullptr;
    }

    bool openDecoder(int index, AVCodecContext*& context)
    {
        auto& av = ffmpegutils::AvWrapper::getInstance();
        const auto& stream = *input->streams[index];
        const auto* codec = av.findDecoder(stream.codecpar->codec_id);
        if (codec == nullptr)
            return false;
        context = av.allocCodecContext(codec);
        if (context == nullptr)
            return false;
        // The decoder needs the time base of its packets to interpret their timestamps and
        // durations.
        context->pkt_timebase = stream.time_base;
        if (av.parametersToContext(context, stream.codecpar) < 0 || av.openCodec(context, codec) < 0)
        {
            av.closeCodec(&context);
            return false;
        }
        return true;
    }

    void close()
    {
        // Runs on the decoding thread, both after a failed open and at the end of run, so it must
        // cope with members that were never set.
        auto& av = ffmpegutils::AvWrapper::getInstance();
        if (video != nullptr)
            av.closeCodec(&video);
        if (sound != nullptr)
            av.closeCodec(&sound);
        if (input != nullptr)
            av.closeInput(&input);
        av.freePacket(&packet);
        av.freeFrame(&frame);
        av.freeFrame(&next);
        if (scaler != nullptr)
            av.freeScaler(scaler);
        swr_free(&resampler);
    }

    void run()
    {
        // A failed open releases everything and ends the thread. The player then stays in the
        // failed state, since nothing here tries again.
        if (!open())
        {
            close();
            notify(Notice::failed);
            return;
        }
        notify(Notice::ready);
        juce::int64 skipUntil = 0; // frames ending before this time are not shown or heard
        bool showFirst = true;     // the first frame after a seek shows even while paused
        for (;;)
        {
            // Each pass takes the lock afresh and does at most one piece of work, in the order
            // stop, seek, show, decode, wait. That way a stop or a new seek waits for one step at
            // most.
            std::unique_lock<std::mutex> lock(mutex);
            if (stopping)
                break;
            if (seekPending)
            {
                // Cleared before the lock is released: a seek requested while seekInput runs sets
                // it again and is handled in the next pass.
                seekPending = false;
                skipUntil = seekTarget;
                lock.unlock();
                seekInput(skipUntil);
                showFirst = true;
                continue;
            }
            const auto now = clockNow();
            // A late frame is still shown rather than dropped. After a seek the first frame does
            // not wait for its time, so a paused movie shows its new position.
            if (haveNext && (showFirst || nextTime <= now))
            {
                lock.unlock();
                const auto started = nowMs();
                show();
                busyMicroseconds += (juce::int64)((nowMs() - started) * 1000.0);
                ++framesShown;
                showFirst = false;
                continue;
            }
            // At most one decoded picture waits at a time, which limits how far decoding runs
            // ahead. Sound of a movie with video is decoded on the way, as its packets turn up
            // between those of the pictures.
            const bool wantVideo = videoStream >= 0 && !haveNext && !videoEnded;
            // Without video the sound sets the pace: with the clock at 2 seconds, decoding goes on
            // until audioTime reaches 2.5 seconds.
            const bool wantAudio = videoStream < 0 && audioStream >= 0 && !audioEnded && audioTime < now + audioLead;
            if (wantVideo || wantAudio)
            {
                lock.unlock();
                const auto started = nowMs();
                decodeStep(skipUntil);
                busyMicroseconds += (juce::int64)((nowMs() - started) * 1000.0);
                continue;
            }
            // With video the end does not wait for audioEnded; a movie with only sound needs it.
            // The clock must also have reached endTime, so that the last frame stays for its full
            // length.
            if (videoEnded && (audioStream < 0 || audioEnded || videoStream >= 0) && !endReported && playing
                && now >= endTime())
            {
                endReported = true;
                notify(Notice::endOfItem);
            }
            // A waiting frame that was already due has been shown above, so the difference is
            // positive here. The added microsecond makes up for the division rounding down, which
            // could wake the thread just too early.
            if (playing && haveNext)
                wake.wait_for(lock, std::chrono::microseconds((nextTime - now) * 1000000 / timeScale + 1));
            else
                wake.wait_for(lock, std::chrono::milliseconds(10));
        }
        close();
    }

    /** Under the lock: when the end of the movie is reached (the last frame's end, or the duration). */
    juce::int64 endTime() const
    {
        // The clock stops at the duration, so the end may not lie beyond it. If the duration is 10
        // seconds and the last frame ends at 10.02, waiting for 10.02 would never finish.
        const auto end = duration.load();
        return end > 0 ? juce::jmin(end, juce::jmax(lastShownEnd, audioTime)) : juce::jmax(lastShownEnd, audioTime);
    }

    void seekInput(juce::int64 target)
    {
        auto& av = ffmpegutils::AvWrapper::getInstance();
        // Stream -1 means the time is given in AV_TIME_BASE units. The backward flag lands at or
        // before the target: for a target of 10 seconds and a key frame at 8, the two seconds
        // between are decoded but neither shown nor heard.
        av.seekFrame(input, -1, rescale(target, AVRational { 1, timeScale }, (int) microseconds), AVSEEK_FLAG_BACKWARD);
        // Drops frames of the old position that the decoders hold, and lets them accept packets
        // again after they were drained at the end of the input.
        if (video != nullptr)
            av.flushBuffers(video);
        if (sound != nullptr)
            av.flushBuffers(sound);
        owner.source->flush();
        // Locked only now, because the seek above may read input and so call interrupted(), which
        // takes the same mutex.
        const std::lock_guard<std::mutex> lock(mutex);
        haveNext = false;
        inputEnded = false;
        videoEnded = videoStream < 0;
        audioEnded = audioStream < 0;
        // Both times start at the target; otherwise the stall, end and sound-ahead tests would
        // work with times of the old position.
        audioTime = target;
        lastShownEnd = target;
    }

    /** Takes a decoded video frame when one waits, else reads and decodes one packet. */
    void decodeStep(juce::int64 skipUntil)
    {
        auto& av = ffmpegutils::AvWrapper::getInstance();
        if (videoStream >= 0 && !videoEnded)
        {
            // Frames are taken out before another packet goes in, as one packet may complete
            // several and a decoder with a full output refuses input.
            const int got = av.receiveVideoFrame(video, next);
            if (got == 0)
            {
                const auto& stream = *input->streams[videoStream];
                const auto pts = next->best_effort_timestamp != AV_NOPTS_VALUE ? next->best_effort_timestamp : 0;
                // Time counts from the stream's start: with a start of 9000 and a timestamp of
                // 99000 in units of 1/90000, the frame is at 1 second. A missing start time is a
                // large negative number, which the maximum turns into 0.
                const auto time = rescale(pts - std::max<int64_t>(0, stream.start_time), stream.time_base, timeScale);
                auto length = next->pkt_duration > 0 ? rescale(next->pkt_duration, stream.time_base, timeScale) : 0;
                // Without a duration of its own the frame lasts one period of the average frame
                // rate, for example 40 ms at 25 frames per second.
                if (length <= 0 && stream.avg_frame_rate.num > 0)
                    length = av_rescale_q(1, av_inv_q(stream.avg_frame_rate), AVRational { 1, timeScale });
                // The frame that contains the target is kept. With frames of 40 ms and a target of
                // 100 ms, the one from 40 to 80 is dropped and the one from 80 to 120 is shown.
                if (time + length <= skipUntil)
                {
                    av.unrefFrame(next);
                    return;
                }
                const std::lock_guard<std::mutex> lock(mutex);
                nextTime = time;
                nextEnd = time + length;
                haveNext = true;
                // checkStall left clockBase at the end of the last picture, so restarting the
                // count here leaves the waiting time out of the movie's time.
                if (held)
                {
                    held = false;
                    clockStart = nowMs();
                }
                return;
            }
            if (got == AVERROR_EOF)
            {
                const std::lock_guard<std::mutex> lock(mutex);
                videoEnded = true;
                return;
            }
            // Only EAGAIN, the decoder's request for more input, goes on to read a packet. A
            // decoding error ends the video just as its regular end does.
            if (got != AVERROR(EAGAIN))
            {
                const std::lock_guard<std::mutex> lock(mutex);
                videoEnded = true;
                return;
            }
        }
        if (inputEnded)
        {
            drainAudio(skipUntil);
            return;
        }
        const int read = av.readFrame(input, packet);
        if (read < 0)
        {
            // The interrupt callback asked to stop; this is not the end of the input, and run
            // leaves its loop in the next pass.
            if (read == AVERROR_EXIT)
                return;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                inputEnded = true;
            }
            // A null packet starts draining: the decoders then hand out the frames they had held
            // back, and after those they report the end.
            if (video != nullptr)
                av.sendVideoPacket(video, nullptr);
            if (sound != nullptr)
                av.sendAudioPacket(sound, nullptr);
            return;
        }
        if (packet->stream_index == videoStream)
            av.sendVideoPacket(video, packet);
        else if (packet->stream_index == audioStream)
        {
            av.sendAudioPacket(sound, packet);
            // Emptying the audio decoder after each packet keeps it ready to accept the next one.
            receiveAudio(skipUntil);
        }
        // Also reached for packets of streams that are not played, whose data must be released as
        // well.
        av.unrefPacket(packet);
    }

    void drainAudio(juce::int64 skipUntil)
    {
        // Fetches what the decoder held back until its null packet. This comes before the lock
        // below, because receiveAudio locks the same mutex itself.
        if (!audioEnded && sound != nullptr)
            receiveAudio(skipUntil);
        const std::lock_guard<std::mutex> lock(mutex);
        audioEnded = true;
        if (videoStream < 0)
            videoEnded = true;
    }

    void receiveAudio(juce::int64 skipUntil)
    {
        auto& av = ffmpegutils::AvWrapper::getInstance();
        const auto& stream = *input->streams[audioStream];
        // One packet may yield several frames, so this runs until the decoder wants more input,
        // reports its end or fails.
        for (;;)
        {
            const int got = av.receiveAudioFrame(sound, frame);
            if (got != 0)
            {
                if (got == AVERROR_EOF)
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    audioEnded = true;
                }
                return;
            }
            const auto pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : 0;
            const auto time = rescale(pts - std::max<int64_t>(0, stream.start_time), stream.time_base, timeScale);
            // A frame of 1024 samples at 48000 Hz lasts about 21.3 ms. The lower limit of 1
            // prevents a division by zero when the rate is missing.
            const auto length = (juce::int64) frame->nb_samples * timeScale / juce::jmax(1, frame->sample_rate);
            if (time + length > skipUntil)
                convertAudio(time, skipUntil);
            {
                const std::lock_guard<std::mutex> lock(mutex);
                // Advances for skipped frames too; otherwise a sound-only movie would seem to make
                // no progress towards the seek target.
                audioTime = time + length;
            }
            av.unrefFrame(frame);
        }
    }

    /** Resamples the decoded frame to planar stereo float at the source's rate and hands it on. */
    void convertAudio(juce::int64 time, juce::int64 skipUntil)
    {
        const int rate = owner.source->outputRate.load();
        // The resampler is rebuilt only when the output rate or the format, rate or channel layout
        // of the input changes. A rebuild loses the samples it holds back, so doing it for each
        // frame would break up the sound.
        if (resampler == nullptr || rate != resamplerRate || frame->format != resamplerFormat
            || frame->sample_rate != resamplerInputRate
            || av_channel_layout_compare(&frame->ch_layout, &resamplerLayout) != 0)
        {
            swr_free(&resampler);
            // Mono plays as it is on both sides (a down-mix to stereo would lower it by 3 dB).
            resamplerMono = frame->ch_layout.nb_channels == 1;
            AVChannelLayout target {};
            av_channel_layout_default(&target, resamplerMono ? 1 : 2);
            if (swr_alloc_set_opts2(&resampler, &target, AV_SAMPLE_FMT_FLTP, rate, &frame->ch_layout,
                                    (AVSampleFormat) frame->format, frame->sample_rate, 0, nullptr)
                    < 0
                || swr_init(resampler) < 0)
            {
                // With the resampler null again this frame is not heard, and the next one tries
                // the setup anew.
                swr_free(&resampler);
                return;
            }
            // Frames still waiting were made for the old rate and would play at the wrong speed.
            // At the first setup resamplerRate is 0 and there is nothing to drop.
            if (resamplerRate != 0 && rate != resamplerRate)
                owner.source->flush();
            resamplerRate = rate;
            resamplerFormat = frame->format;
            resamplerInputRate = frame->sample_rate;
            av_channel_layout_uninit(&resamplerLayout);
            av_channel_layout_copy(&resamplerLayout, &frame->ch_layout);
        }
        // An upper bound that includes samples the resampler kept from earlier frames, so the
        // output can be longer than this frame alone.
        const int capacity = swr_get_out_samples(resampler, frame->nb_samples);
        if (capacity > converted.getNumSamples())
            converted.setSize(2, capacity);
        uint8_t* out[2] = { (uint8_t*) converted.getWritePointer(0), (uint8_t*) converted.getWritePointer(1) };
        const int got =
            swr_convert(resampler, out, capacity, (const uint8_t**) frame->extended_data, frame->nb_samples);
        // The resampler may keep all of a short input to itself, in which case there is nothing to
        // pass on yet.
        if (got <= 0)
            return;
        // The frame that straddles a seek target starts at the target.
        const int skip =
            time < skipUntil ? (int) juce::jmin((juce::int64) got, (skipUntil - time) * rate / timeScale) : 0;
        // For a frame at 0.99 seconds, a target of 1 second and a rate of 48000, skip is 480. Mono
        // fills only the first channel, which therefore serves both sides.
        owner.source->write(converted.getReadPointer(0) + skip, converted.getReadPointer(resamplerMono ? 0 : 1) + skip,
                            got - skip);
    }

    /** Scales the waiting frame to the output size into the writer's copy and hands it over. */
    void show()
    {
        auto& av = ffmpegutils::AvWrapper::getInstance();
        // Until setOutputSize has been called both values are 0, and the picture keeps the size of
        // the decoded frame.
        int width = outputWidth.load(), height = outputHeight.load();
        if (width < 1 || height < 1)
        {
            width = next->width;
            height = next->height;
        }
        // Setting up a scaler is costly, so it is kept while sizes and pixel format stay the same;
        // all of them can change in the middle of a stream.
        if (scaler == nullptr || width != scaledWidth || height != scaledHeight || next->format != scaledFormat
            || next->width != sourceWidth || next->height != sourceHeight)
        {
            if (scaler != nullptr)
                av.freeScaler(scaler);
            scaler = av.getScaler(next->width, next->height, (AVPixelFormat) next->format, width, height,
                                  AV_PIX_FMT_BGRA, SWS_BICUBIC);
            scaledWidth = width;
            scaledHeight = height;
            scaledFormat = next->format;
            sourceWidth = next->width;
            sourceHeight = next->height;
        }
        if (scaler != nullptr)
        {
            auto& slot = owner.frames.beginWrite();
            // The slot's image is used again while the size fits. A software image is asked for,
            // as FFmpeg writes straight into its pixel memory.
            if (!slot.image.isValid() || slot.image.getWidth() != width || slot.image.getHeight() != height)
                slot.image = juce::Image(juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
            {
                // The inner scope ends this access to the pixels before endWrite hands the slot
                // over.
                juce::Image::BitmapData pixels(slot.image, juce::Image::BitmapData::writeOnly);
                // BGRA is one packed plane and has the byte order of JUCE's ARGB pixels on
                // little-endian machines, so the other planes stay null.
                uint8_t* dest[4] = { pixels.data, nullptr, nullptr, nullptr };
                const int strides[4] = { pixels.lineStride, 0, 0, 0 };
                av.scale(scaler, next->data, next->linesize, 0, next->height, dest, strides);
            }
            // Read without the lock, because only this thread writes nextTime.
            slot.time = { nextTime, timeScale };
            owner.frames.endWrite();
            // No queued notice for frames: a flag, so that a busy message thread never loses a
            // status or an end to a queue full of frames.
            owner.framePublished.store(true, std::memory_order_release);
            owner.relay->request();
        }
        av.unrefFrame(next);
        const std::lock_guard<std::mutex> lock(mutex);
        // Lets run decode the next picture. This also happens when no scaler could be made, so
        // that such a frame does not block the movie.
        haveNext = false;
        lastShownEnd = nextEnd;
    }

    MoviePlayer& owner;
    const juce::String source;
    std::thread thread;

    // Shared under the lock.
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool playing = false;
    bool held = false; // stalled: the clock waits for frames
    // The clock in player units at the moment clockStart, which is in milliseconds. Both are set
    // together whenever playing starts or stops or a seek is made.
    juce::int64 clockBase = 0;
    double clockStart = 0;
    bool seekPending = false;
    juce::int64 seekTarget = 0;
    bool endReported = false;
    bool haveNext = false;
    // The waiting frame spans nextTime to nextEnd, lastShownEnd is where the pictures got to, and
    // audioTime is the end of the sound decoded so far.
    juce::int64 nextTime = 0, nextEnd = 0, lastShownEnd = 0, audioTime = 0;
    // inputEnded means that no more packets come; the decoders may still hold frames then, so the
    // other two follow later.
    bool inputEnded = false, videoEnded = false, audioEnded = false;
    bool network = false; // set before the first read

    // The decoding thread's own.
    AVFormatContext* input = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    int videoStream = -1, audioStream = -1;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // Holds the one decoded picture that waits for its time; its contents count only while
    // haveNext is true.
    AVFrame* next = nullptr;
    SwsContext* scaler = nullptr;
    // What the current scaler was built for, compared in show(); -1 matches no pixel format.
    int scaledWidth = 0, scaledHeight = 0, scaledFormat = -1, sourceWidth = 0, sourceHeight = 0;
    SwrContext* resampler = nullptr;
    AVChannelLayout resamplerLayout {};
    int resamplerRate = 0, resamplerFormat = -1, resamplerInputRate = 0;
    bool resamplerMono = false;
    juce::AudioBuffer<float> converted { 2, 4096 };
};

MoviePlayer::MoviePlayer(const juce::String& sourceToOpen)
{
    JUCE_ASSERT_MESSAGE_THREAD
    source = std::make_unique<Source>();
    // Source and relay come before the decoder, whose thread starts in its constructor and may use
    // both at once.
    relay = std::make_unique<realtime::AudioToMessageRelay::Client>([this] { deliverNotices(); });
    struct Ticker : juce::Timer
    {
        explicit Ticker(MoviePlayer& p) : player(p) {}
        void timerCallback() override { player.timerTick(); }
        MoviePlayer& player;
    };
    ticker = std::make_unique<Ticker>(*this);
    decoder = std::make_unique<Decoder>(*this, sourceToOpen);
}

MoviePlayer::~MoviePlayer()
{
    *aliveFlag = false;
    ticker->stopTimer();
    decoder.reset(); // joins the decoding thread before what it writes to goes
    // Goes after the decoder, since the decoding thread calls request() on it until it has been
    // joined.
    relay.reset();
}

void MoviePlayer::deliverNotices()
{
    // Taken before the notices: a frame published meanwhile comes with the next delivery.
    const bool frameChanged = framePublished.exchange(false, std::memory_order_acq_rel);
    Notice notice;
    // One at a time: a callback may delete the player.
    while (notices.pop(notice))
    {
        switch (notice.kind)
        {
            case Notice::ready:
            case Notice::failed:
            {
                // The status changes only here, so getters such as getDuration and getNaturalSize
                // start to answer with the ready notice, not when the thread has opened the file.
                status = notice.kind == Notice::ready ? Status::readyToPlay : Status::failed;
                if (onStatusChanged)
                {
                    // The local copy of the flag outlives the player. If the callback deleted it,
                    // the flag reads false and no member may be touched any more.
                    auto alive = aliveFlag;
                    onStatusChanged(status);
                    if (!*alive)
                        return;
                }
                break;
            }
            case Notice::endOfItem:
            case Notice::stalled:
            {
                // The time rests from here: no periodic time until it moves again.
                lastPeriodicTime = getCurrentTime();
                auto& callback = notice.kind == Notice::endOfItem ? onEndOfItem : onPlaybackStalled;
                if (callback)
                {
                    auto alive = aliveFlag;
                    callback();
                    if (!*alive)
                        return;
                }
                break;
            }
        }
    }
    // Comes last, as nothing of the player is used after this callback, which may delete it too.
    if (frameChanged && onFrameChanged)
        onFrameChanged();
}

void MoviePlayer::timerTick()
{
    // Player time, not wall time: nothing while the clock rests (at the end, or stalled).
    const auto now = getCurrentTime();
    if (now == lastPeriodicTime || getRate() == 0.0f)
        return;
    // Stored before the callback, so that no member is accessed after it.
    lastPeriodicTime = now;
    if (onPeriodicTime)
        onPeriodicTime(now);
}

MoviePlayer::Status MoviePlayer::getStatus() const { return status; }
// The thread writes the text before it queues the failed notice, so it is read only once that
// notice has set the status.
juce::String MoviePlayer::getError() const { return status == Status::failed ? decoder->error : juce::String(); }

void MoviePlayer::play()
{
    decoder->setPlaying(true);
    ticker->startTimer(periodicTimeIntervalMs);
}

void MoviePlayer::pause()
{
    decoder->setPlaying(false);
    ticker->stopTimer();
}

// Stays 1 while a stall holds the clock or the movie rests at its end; only pause() brings it back
// to 0.
float MoviePlayer::getRate() const { return decoder->isPlaying() ? 1.0f : 0.0f; }

void MoviePlayer::seek(MovieTime time)
{
    // A time without a positive scale is ignored, as it could not be converted. A value of 3 with
    // scale 2 becomes 1.5 seconds in player units.
    if (time.timeScale > 0)
        decoder->seek(av_rescale(time.value, timeScale, time.timeScale));
}

// The clock's time, which after a seek is the target at once; getCurrentFrameTime tells which
// picture is there.
MovieTime MoviePlayer::getCurrentTime() const { return { decoder->getTime(), timeScale }; }

MovieTime MoviePlayer::getDuration() const
{
    if (status != Status::readyToPlay || decoder->duration.load() <= 0)
        return {};
    // Given in microseconds: a length of 2.5 seconds is returned as 2500000 with scale 1000000.
    return { av_rescale(decoder->duration.load(), microseconds, timeScale), (int) microseconds };
}

juce::Point<int> MoviePlayer::getNaturalSize() const
{
    if (status != Status::readyToPlay)
        return {};
    return { decoder->naturalWidth.load(), decoder->naturalHeight.load() };
}

bool MoviePlayer::hasAudio() const { return status == Status::readyToPlay && decoder->audio.load(); }

void MoviePlayer::setOutputSize(int width, int height)
{
    // At least 1, because 0 stands for no size set in show(). The new size applies from the next
    // frame shown.
    decoder->outputWidth = juce::jmax(1, width);
    decoder->outputHeight = juce::jmax(1, height);
}

const juce::Image& MoviePlayer::getCurrentFrame()
{
    frames.acquire();
    return frames.get().image;
}

MovieTime MoviePlayer::getCurrentFrameTime()
{
    frames.acquire();
    return frames.get().time;
}

// Negative values become silence; there is no upper limit, so a value above 1 amplifies.
void MoviePlayer::setVolume(float volume) { source->volume = juce::jmax(0.0f, volume); }
float MoviePlayer::getVolume() const { return source->volume.load(); }
juce::AudioSource& MoviePlayer::getAudioSource() { return *source; }
MoviePlayer::DecodeCost MoviePlayer::getDecodeCost() const
{
    // The busy time, in milliseconds, covers scaling and decoding and also the reading of packets,
    // so waiting for a slow input is part of it.
    return { decoder->framesShown.load(), (double) decoder->busyMicroseconds.load() / 1000.0 };
}

int MoviePlayer::getNumBufferedAudioFrames() const { return source->getBuffered(); }
} // namespace media
