#pragma once

#include "foundation/core/Flags.h"
#include "foundation/core/Notifier.h"
#include "media/recorder/RecorderThread.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

// In media/ but namespace qorv: the controller drives rec::RecorderThread, which sits above qorv/.
namespace qorv
{
class Recorder;

/** What a recording's observers are told. */
struct RecorderState
{
    bool recording = false;
    core::Flags sources;
    bool waitingForSignal = false;
};

class RecorderListener
{
public:
    virtual ~RecorderListener() = default;
    virtual void prepareNotification(const Recorder*) {}
    virtual void recorderNotification(const Recorder*, RecorderState state) = 0;
    virtual void recorderBaseOutputPathChanged(const Recorder*, const juce::String&) {}
    virtual void recorderFilenamePatternChanged(const Recorder*, const juce::String&) {}
    virtual void recorderFilesPathChanged(const Recorder*, const juce::String&) {}
    virtual void recorderStartNewHistorySession(const Recorder*, bool) {}
    virtual void recorderEndHistorySession(const Recorder*) {}
    /** paths: the recording's files joined with ";" (those that exist). */
    virtual void recorderEndOfRecording(const Recorder*, const juce::String&) {}
    /** The recording stopped by itself, in place of recorderEndOfRecording: its files could not be
        written on (a full disk, a failed write). paths as there, with what reached them; reason in
        the user's words (RecorderThread::getFailureReason). Message thread. */
    virtual void recorderStoppedByFailure(const Recorder*, const juce::String& paths, const juce::String& reason)
    {
        juce::ignoreUnused(paths, reason);
    }
    /** False refuses a start. */
    virtual bool isRecordingAllowed(const Recorder*) { return true; }
    /** True when this listener starts the writing of an armed recording itself. */
    virtual bool startsWritingItself(const Recorder*) { return false; }
};

/** The process-wide recording controller: sets up, starts, pauses and stops the recorder thread,
    keeps a copy of its state and tells its listeners about recording. Message thread, except
    startWritingNow. */
class Recorder : public juce::ChangeListener,
                 public core::Notifier<Recorder, RecorderListener>,
                 public juce::MessageListener
{
public:
    /** The recorder thread stops within this when the recording stops (after handing over every
        frame pushed). A recording whose files cannot be written on (the thread paused it for a
        full disk or a failed write) stops by itself, its listeners told why. */
    static constexpr int stopTimeoutMs = 10000;

    static Recorder* getInstance();
    /** The controller when it exists; never creates one. */
    static Recorder* getInstanceWithoutCreating();
    static void deleteInstance();

    Recorder();
    ~Recorder() override;

    void setBaseOutputPath(const juce::String& path);
    juce::String getBaseOutputPath() const;
    void setFilenamePattern(const juce::String& pattern);
    juce::String getFilenamePattern() const;
    /** 0 WAV, 1 AIFF, 2 Ogg Vorbis, 3 FLAC, 4 AAC; other indices are stored and change nothing. */
    void setOutputFormat(int index);
    int getOutputFormat() const noexcept { return outputFormat; }
    void setSampleRate(double rate);
    void setQuality(int quality);
    void setInputChannels(const juce::BigInteger& channels);
    void setSources(int bits) { sources = bits; }
    int getSources() const noexcept { return (int) sources.getValue(); }
    void setStartOnSignal(bool shouldWait);
    bool getStartOnSignal() const noexcept { return startOnSignal; }
    /** For "A" to "D": the channel's switch here and its signal trigger in the recorder thread. */
    void setSourceEnabled(bool enabled, const juce::String& name);
    bool isChannelAEnabled() const noexcept { return channelA; }
    bool isChannelBEnabled() const noexcept { return channelB; }
    bool isChannelCEnabled() const noexcept { return channelC; }
    bool isChannelDEnabled() const noexcept { return channelD; }
    rec::RecorderCallback& getRecorderCallback() noexcept { return *callback; }

    bool start();
    void stop();
    /** The recorder thread's paused state afterwards. */
    bool setPaused(bool shouldPause);
    bool togglePaused();
    bool isPaused() const;
    /** Audio thread: an armed recording writes from the recorder thread's next block on. */
    void startWritingNow();
    /** Pauses, then closes every file (index -1) or the file of one slot. */
    void closeFile(int index);
    /** Hands stream (owned) and its format to the recorder thread; 1 when a writer was made. */
    int addOutputStream(juce::FileOutputStream* stream, juce::AudioFormat* format, int slot);

    bool isRecording() const noexcept { return recording; }
    bool isWaitingForSignal() const noexcept { return waitingForSignal.load(); }
    /** The length of what the recording wrote (of the last one once it stopped), rounded to
        whole seconds, and in milliseconds. */
    int getElapsedSeconds() const;
    double getElapsedMilliseconds() const;
    void updateState();

protected:
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void listenerAdded(RecorderListener* listener) override;
    void handleMessage(const juce::Message& message) override;

private:
    RecorderState currentState() const;
    /** What stop does before its notification: the thread drained and paused, the files closed;
        the paths of the files that exist (empty when nothing was recording). */
    juce::String finishRecording();
    /** A recording the thread paused for a full disk or a failed write ends there. */
    void stopAfterFailure();
    bool anyListenerStartsWritingItself();
    juce::String existingFilePaths() const;
    void notifyEndOfRecording(const juce::String& paths);
    double elapsedSamples() const;

    std::unique_ptr<rec::RecorderCallback> callback;
    rec::RecorderThread& thread;
    bool recording = false;
    core::Flags sources;
    bool startOnSignal = false;
    bool channelA = false, channelB = false, channelC = false, channelD = false;
    std::atomic<bool> waitingForSignal { false };
    int outputFormat = -1;
    int finishedSamples = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Recorder)
};

/** The recording preferences' quality slider: shows each position as the quality option that the
    recorder's current format offers, and mirrors the property editor's own slider it wraps. */
class QualityPropertySlider : public juce::Slider, private juce::Slider::Listener
{
public:
    /** component: the property editor's slider (kept and owned) or anything else (ignored). */
    explicit QualityPropertySlider(juce::Component* component);
    ~QualityPropertySlider() override;

    void valueChanged() override;
    juce::String getTextFromValue(double value) override;

private:
    void sliderValueChanged(juce::Slider* changed) override;

    std::unique_ptr<juce::Slider> kept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QualityPropertySlider)
};
} // namespace qorv
