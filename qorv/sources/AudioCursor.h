#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace qorv
{
class MediaSource;

/** Follows which media position the audio being produced belongs to, by consuming a list of
    played segments as samples are used. Audio thread. */
class AudioCursor
{
public:
    /** Consumes n samples; returns the media position reached (output samples). */
    virtual juce::int64 advance(int n) = 0;
    /** The list becomes the mark (p, 0); returns p. */
    virtual juce::int64 moveTo(juce::int64 p) = 0;
    /** The list becomes a mark at the end of its last segment; returns that position. */
    virtual juce::int64 collapse() = 0;
    /** True when the list holds no segment. */
    virtual bool isEmpty() const = 0;

protected:
    ~AudioCursor() = default;

private:
    JUCE_LEAK_DETECTOR(AudioCursor)
};

/** The cursor over a media source's played segments. Consumes in place: the segment list keeps
    its reserved storage, so advancing never allocates. */
class PlayerAudioCursor : public AudioCursor
{
public:
    explicit PlayerAudioCursor(MediaSource* mediaSource = nullptr) : mediaSource(mediaSource) {}
    virtual ~PlayerAudioCursor() = default;

    /** Attaches another media source (or null). The caller keeps the old one alive until the audio
        thread has left its current call. */
    void setMediaSource(MediaSource* newSource) noexcept { mediaSource.store(newSource); }
    MediaSource* getMediaSource() const noexcept { return mediaSource.load(); }

    juce::int64 advance(int n) override;
    juce::int64 moveTo(juce::int64 p) override;
    juce::int64 collapse() override;
    /** True without a media source too. */
    bool isEmpty() const override;

private:
    std::atomic<MediaSource*> mediaSource;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PlayerAudioCursor)
};
} // namespace qorv
