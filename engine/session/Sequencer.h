#pragma once

#include "foundation/realtime/AudioToMessageRelay.h"
#include "foundation/realtime/ObjectHandOff.h"
#include "foundation/realtime/RestWake.h"
#include "foundation/realtime/SpscQueue.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <bitset>
#include <memory>
#include <vector>

namespace tarvelion_engine
{
/** A pad's drum sequencer: records what the performer plays on the drumming grid as a loop of note
    events timed against the session beat clock, replays such a loop by triggering the drumming pads,
    and reads and writes the loops as standard MIDI files (500 ticks a beat, notes on channel 2).

    Times are clock units, 500 a beat. A cell is a drumming pad's index in the drumming grid.

    Threads. The pad's processor calls process once per block on the audio thread; everything else
    runs on the message thread. The message thread owns the recorded events and builds every replay
    (copy, quantise, wrap, sort, mark) there; finished replays reach the audio thread through object
    hand-offs. Hits and requests cross to the audio thread through a queue reserved when the sequencer
    is made; the audio thread answers with time stamps, pass ends and state changes through a second
    queue that the message thread reads on the audio-to-message relay (and before each of its own
    calls). process never allocates, locks or waits. Whatever may end the quiet of a quiet sequencer
    counts in realtime::RestWake. */
class Sequencer : public juce::MessageListener
{
public:
    static constexpr double unitsPerBeat = 500.0;
    /** Hits the audio thread holds between two blocks, and messages each queue holds. */
    static constexpr int hitCapacity = 1024;
    static constexpr int queueCapacity = 4096;
    /** Cells the replay tracks as held (the drumming grid has at most 10 x 10). */
    static constexpr int maxCells = 128;
    static inline const juce::String writeFailedMessage { "Writing MIDI sequence failed." };

    struct Event
    {
        juce::int32 kind = 0; // 0 note-on, 1 note-off
        double time = -1.0;   // -1 until a recorded hit is stamped
        bool active = true;
        bool duplicate = false;
        juce::int32 cell = 0;
    };

    struct Sequence
    {
        explicit Sequence(double beats = 0.0) : length(beats * unitsPerBeat) {}
        double appliedQuantize = -1.0;
        double length = 0.0;
        std::vector<Event> events;
    };

    /** The pad that owns the sequencer (message thread). */
    class SequenceOwner
    {
    public:
        virtual void sequenceStateLeft() = 0;
        virtual void sequenceWritten(const juce::String& path) = 0;
        virtual void sequenceFinished(const juce::String& message) = 0;

    protected:
        ~SequenceOwner() = default;
    };

    /** The drumming grid and session settings the sequencer plays through. */
    class DrumKit
    {
    public:
        virtual ~DrumKit() = default;
        /** Audio thread: the cell has a drumming pad. */
        virtual bool hasDrumPad(int cell) const = 0;
        /** Audio thread: the cell's pad plays in GATE mode. */
        virtual bool isGatePad(int cell) const = 0;
        /** Audio thread: starts (on) or releases the cell's pad, unquantised. */
        virtual void triggerFromSequence(bool on, int cell) = 0;
        /** Any thread: the session's overdub setting. */
        virtual bool getOverdub() const = 0;
        /** Message thread: the pack's drum quantise in beats. */
        virtual double getPackDrumQuantize() const = 0;
        /** Message thread: a recording continues the loaded loop: start a stopped clock, release the
            clock halt, refresh the processor. */
        virtual void continueLoadedLoop() = 0;
    };

    Sequencer(SequenceOwner& owner, DrumKit& kit);
    ~Sequencer() override;

    /** Message thread: the owner changes with the content (two pads exchanging theirs hand the
        sequencer over with it), so reports reach the pad that now holds it; null reports to none. */
    void setOwner(SequenceOwner* newOwner) noexcept { owner = newOwner; }
    SequenceOwner* getOwner() const noexcept { return owner; }

    // Audio graph.
    virtual void setSampleRate(double rate) { sampleRate.store(rate); }
    double getSampleRate() const { return sampleRate.load(); }
    /** Audio thread: one block; progress is the pad's playback progress (0..1), beat the session
        clock's running beat count. */
    virtual void process(double progress, double beat);
    /** Audio thread: true when a block now would neither trigger a drum pad nor change state: idle,
        no replay asked for, no recording armed, no cell held, no command waiting. */
    bool isQuiet() const noexcept;
    /** Audio thread: a block of a sequencer found quiet before it, on whichever thread renders the
        pad's column: takes the new replays only; a command or a replay asked for meanwhile waits for
        the next block (as if it had come just after this one). */
    void processQuiet() noexcept;
    /** Audio thread: a new replay waits for the next block to take it. */
    bool hasPendingReplays() const noexcept { return loadedHandOff.hasPending() || recordedHandOff.hasPending(); }

    // Message thread.
    bool loadMidiFile(const juce::File& file);
    void unloadSequence();
    bool hasLoadedSequence() const { return loaded.load(); }
    double getLoadedLengthInBeats() const;
    /** Message or audio thread (the pad's quantised action). */
    void startReplay(bool looped) noexcept;
    void stopReplay() noexcept;
    void setReplayQuantize(double beats);
    double getReplayQuantize() const { return replayQuantize; }
    /** Message thread; a start on the pad's quantise boundary waits for clearWaitQuant. */
    void startRecording(const juce::File& path, bool waitForQuantizedStart, int lengthInBeats);
    void requestStop();
    /** Audio thread: the pad's quantise boundary was reached; recording time starts. */
    void clearWaitQuant() noexcept { waitForQuantizedStart.store(false); }
    void recordEvent(int cell, bool on);
    /** Marks the note-ons of the most recent pass with hits, and of the pass in progress, inactive. */
    void undoLastPass();
    bool canUndo();
    void requestClear();
    bool isRecordArmed() const { return armed.load(); }
    double getRecordProgress() const { return recordProgress.load(); }
    int getUndoCount() const { return undoCount.load(); }
    int getReplayEventCount() const { return replayEventCount.load(); }
    int getActiveRecordedEventCount();
    /** 0 replaying, 1 recording, 2 idle. */
    int getState() const { return state.load(); }
    /** Message thread: applies what the audio thread reported (what the relay does every tick). */
    void deliverAudioNews();

    /** A state change, as a message to post to the sequencer: handled as the audio thread's report of
        leaving that state. */
    struct StateMessage : juce::Message
    {
        explicit StateMessage(int left) : state(left) {}
        const int state;
    };
    void handleMessage(const juce::Message& message) override;

    // Files.
    static std::unique_ptr<Sequence> readMidiFile(const juce::File& file);
    /** Writes the active events as a type-1 file of 500 ticks a beat, replacing the file at once;
        false (and no file left) when the sequence is null or empty or the write fails. */
    static bool writeMidiFile(const juce::File& file, const Sequence* sequence);
    static int noteToCell(int note) noexcept;
    static int cellToNote(int cell) noexcept;

    // Sequence steps (message thread).
    /** Time, then note-ons first: the order a file reads in. */
    static void sortByTime(Sequence& sequence);
    /** Whole units (truncated, as unsigned 32-bit: unstamped events last); stable. */
    static void sortByUnits(Sequence& sequence);
    static void quantize(Sequence& sequence, double beats);
    static void markDuplicates(Sequence& sequence);
    static void closeHangingNotes(Sequence& sequence, double time);
    static void wrapIntoLoop(Sequence& sequence, double loopLength);

private:
    /** A replay as the audio thread plays it: the built events and a working copy that the replay
        marks (same-block repeats), with room for the selection of one block. */
    struct Replay
    {
        Sequence built;
        std::vector<Event> working;
        std::vector<int> selected;
        bool valid = true;  // false: there is no loaded sequence
        int recording = -1; // the recording it was built from, -1 the loaded sequence
        void resetWorking() noexcept;
    };

    enum class CommandKind
    {
        hit,
        start,
        stop,
        clear,
    };
    struct Command
    {
        CommandKind kind = CommandKind::hit;
        int recording = 0;
        juce::int32 noteKind = 0;
        double loopLength = 0.0;
        juce::int32 passCount = 0;
        bool overdubOntoLoaded = false;
        bool wait = false;
    };

    enum class NewsKind
    {
        stamp,   // value: the time of the oldest unstamped hit
        dropped, // the oldest unstamped hit found no room
        pass,    // value: the pass count
        close,   // value: close the hanging notes there
        cleared,
        stateLeft, // value: the state left
    };
    struct News
    {
        NewsKind kind = NewsKind::stamp;
        int recording = 0;
        double value = 0.0;
    };

    // Audio thread.
    void takeHandOffs() noexcept;
    void takeCommands() noexcept;
    void updateState(double beat) noexcept;
    void changeState(int newState) noexcept;
    void advanceRecording(double x) noexcept;
    void playRecordedReplay(double x) noexcept;
    void stampHits() noexcept;
    void playUntil(double position) noexcept;
    void releaseActiveCells() noexcept;
    void report(NewsKind kind, double value) noexcept;
    void setArmed(bool on) noexcept;

    // Message thread.
    std::unique_ptr<Replay> makeReplay(const Sequence& built, int recording) const;
    void publishLoadedReplay();
    void publishRecordedReplay();
    void handleStateLeft(int left);
    void endRecording();

    SequenceOwner* owner;
    DrumKit& kit;

    // Shared.
    std::atomic<int> state { 2 };
    std::atomic<bool> replayOn { false };
    std::atomic<bool> loaded { false }, replayLoopFlag { false };
    std::atomic<bool> armed { false };
    std::atomic<bool> waitForQuantizedStart { false };
    std::atomic<int> undoCount { 0 };
    std::atomic<double> recordProgress { 0.0 };
    std::atomic<int> replayEventCount { 0 };
    std::atomic<double> sampleRate { -1.0 };
    realtime::SpscQueue<Command> commands { queueCapacity };
    realtime::SpscQueue<News> news { queueCapacity };
    realtime::ObjectHandOff<Replay> loadedHandOff, recordedHandOff;

    // Message thread.
    std::unique_ptr<Sequence> loadedSequence, recordSequence;
    double replayQuantize = -1.0;
    bool clearRequested = false;
    int recordingId = 0;
    int passSeen = 0;
    double loopLengthSeen = 0.0;
    juce::File filePath;
    bool recordingChanged = false;
    bool delivering = false;

    // Audio thread.
    int previousState = 2;
    Replay* loadedReplay = nullptr;   // the latest taken from loadedHandOff
    Replay* recordedReplay = nullptr; // the latest taken from recordedHandOff
    Replay* replay = nullptr;         // the one that plays: one of the two, or none
    double lastPosition = 0.0;
    int playIndex = 0;
    std::bitset<maxCells> activeCells;
    bool recordArmed = false, stopRequested = false, clearPending = false;
    bool recording = false, overdubOntoLoaded = false, startTaken = false, noteOnSincePass = false;
    bool newsWaiting = false;
    int audioRecordingId = 0;
    double loopLength = 0.0, positionInLoop = 0.0, recordPosition = 0.0, recordStartBeat = 0.0;
    juce::int32 passCount = 0;
    std::vector<Command> pendingHits; // reserved for hitCapacity
    int droppedHits = 0;

    realtime::AudioToMessageRelay::Client relay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Sequencer)
};
} // namespace tarvelion_engine
