#include "engine/session/Sequencer.h"
#include "engine/tests/GraphTestSupport.h"
#include "foundation/realtime/AudioToMessageRelay.h"
#include "qorv/sources/MediaFormatTrasher.h"
#include "tests/AllocationGuard.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace tarvelion_engine
{
namespace
{
constexpr double seqRate = 48000.0;
constexpr int seqBlock = 512;
// 512 / 48000 x 2 is about 0.0213 beats a block, or 10.7 units at 500 units a beat. A four-beat
// pass takes 187.5 blocks, so a pass can end inside a block, and a time stamped by a block may be
// off by one block's length; the tolerances of 12.0 units below allow for that.
constexpr double seqBeatsPerBlock = seqBlock / seqRate * 2.0; // 120 BPM
constexpr double seqLoopBeats = 4.0;

struct Trigger
{
    bool on;
    int cell;
    double beat;
    // Leaves the beat out, so that count() can search with a dummy beat of 0.0 and still match
    // triggers from any time.
    bool operator==(const Trigger& o) const { return on == o.on && cell == o.cell; }
};

/** The pad and drumming grid a sequencer plays through: 100 cells, GATE on the cells asked for. */
struct SeqPads final : Sequencer::SequenceOwner, Sequencer::DrumKit
{
    // Triggers are pushed while blocks run under the audio-thread check, so the room is taken
    // beforehand; a vector that had to grow there would allocate.
    SeqPads() { triggers.reserve(8192); }

    void sequenceStateLeft() override { ++stateLeft; }
    void sequenceWritten(const juce::String& path) override
    {
        written.add(path);
        // Runs after the path is noted and still inside the sequencer's own call, so a test can
        // start the next recording from within the callback.
        if (onWritten)
            onWritten();
    }
    // The message is empty when a recording ended with nothing to write, and is writeFailedMessage
    // when the file could not be written.
    void sequenceFinished(const juce::String& message) override { finished.add(message); }
    bool hasDrumPad(int cell) const override { return cell >= 0 && cell < 100; }
    // With gateCell at its default of -1, none of the cells 0 to 99 is a GATE pad.
    bool isGatePad(int cell) const override { return cell == gateCell; }
    // The sequencer passes no time, so the trigger takes the beat the test set before the block:
    // beats when run() set it, units of the loop when playTo() did.
    void triggerFromSequence(bool on, int cell) override { triggers.push_back({ on, cell, beat }); }
    bool getOverdub() const override { return overdub.load(); }
    double getPackDrumQuantize() const override { return 0.125; }
    void continueLoadedLoop() override { ++loopContinued; }

    int count(bool on, int cell) const
    {
        return (int) std::count(triggers.begin(), triggers.end(), Trigger { on, cell, 0.0 });
    }

    std::vector<Trigger> triggers;
    juce::StringArray written, finished;
    std::function<void()> onWritten;
    std::atomic<bool> overdub { false };
    int gateCell = -1, stateLeft = 0, loopContinued = 0;
    double beat = 0.0;
};

class SeqFolder
{
public:
    // The process id keeps test programs running side by side apart, and the counter does so for
    // fixtures within one program. Whatever an earlier run with the same id left is deleted first,
    // so tests may count the folder's files from zero.
    SeqFolder()
        : root(juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("tarvelion-seq-" + juce::String(getpid()) + "-" + juce::String(++counter)))
    {
        root.deleteRecursively();
        recordings().createDirectory();
    }
    ~SeqFolder()
    {
        // Some tests leave the folder read-only, and files in a read-only folder cannot be
        // deleted, so the permission comes back before the cleanup.
        recordings().setReadOnly(false);
        root.deleteRecursively();
    }
    juce::File recordings() const { return root.getChildFile("Samples/_recordings"); }

    juce::File root;
    static inline int counter = 0;
};

/** Runs a python3-mido script (Debian's python3-mido) with the file as its argument; its output. */
juce::String seqMido(const juce::String& script, const juce::File& file)
{
    juce::ChildProcess p;
    // A missing interpreter gives a text that matches no expected output, so the comparison in the
    // test fails and shows the cause.
    if (!p.start(juce::StringArray { "/usr/bin/python3", "-c", script, file.getFullPathName() }))
        return "not started";
    // The output is read to its end before the wait; a script blocked on a full pipe would
    // otherwise not finish.
    auto out = p.readAllProcessOutput();
    p.waitForProcessToFinish(10000);
    return out.trim();
}

/** The notes of a file's first track as mido reads them, one line each after the file's type,
    ticks per beat and track count. */
const juce::String seqMidoDump = R"(import sys, mido
f = mido.MidiFile(sys.argv[1])
print(f.type, f.ticks_per_beat, len(f.tracks))
t = 0
for m in f.tracks[0]:
    t += m.time
    if m.type in ('note_on', 'note_off'):
        print(m.type, m.channel, m.note, m.velocity, t)
    elif m.type == 'end_of_track':
        print('end', t)
)";

/** Runs f on a thread of its own that does not override file permissions (capabilities are per
    thread), so a read-only folder stays read-only for it even when the tests run as root. */
template <typename F>
void seqWithoutPermissionOverride(F&& f)
{
    std::thread t([&] {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        // Version 3 of the capability calls fills two 32-bit words. The three capabilities cleared
        // below have numbers under 32, so they sit in the first word. The pid of 0 in the header
        // means the calling thread.
        __user_cap_data_struct data[2] {};
        if (syscall(SYS_capget, &header, data) == 0)
        {
            // Dropping them from the effective set is enough for the kernel's file checks, and the
            // change ends with this thread. The test's own thread keeps its rights and can still
            // clean up.
            data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
            syscall(SYS_capset, &header, data);
        }
        f();
    });
    // The join comes before the return because f and the caller's locals are captured by
    // reference.
    t.join();
}

/** A sequencer on a pad whose loop is four beats, run offline at 120 BPM in blocks of 512 frames. */
class DrumSequencer : public ::testing::Test
{
protected:
    void SetUp() override { sequencer.setSampleRate(seqRate); }

    /** Blocks under the audio-thread guard; the pad's progress follows its 4-beat loop. */
    void run(int blocks)
    {
        {
            // The inner scope ends the check before deliverAudioNews(), which may write files and
            // call the owner back, work that is not meant for the audio thread.
            tarvelion::test::ScopedAudioThreadCheck check("sequencer blocks");
            for (int i = 0; i < blocks; ++i)
            {
                // The beat moves on before the block, so process() gets the beat at the block's
                // end and triggers are stamped with it.
                beat += seqBeatsPerBlock;
                pads.beat = beat;
                sequencer.process(std::fmod(beat, seqLoopBeats) / seqLoopBeats, beat);
            }
        }
        sequencer.deliverAudioNews();
    }
    // Rounds up to whole blocks, so the beat ends at or just past the target: from 0.0213 to 1.0
    // takes 45.9, hence 46 blocks, ending near 1.003. A target already passed runs no blocks, but
    // news is still delivered.
    void runToBeat(double target) { run(juce::jmax(0, (int) std::ceil((target - beat) / seqBeatsPerBlock))); }
    /** A hit of one block. */
    void hit(int cell)
    {
        // Press and release go into separate blocks so that they are stamped with different times.
        // One hit adds two events to the recording and moves the beat on by about 0.043.
        sequencer.recordEvent(cell, true);
        run(1);
        sequencer.recordEvent(cell, false);
        run(1);
    }
    // The range is half open: a trigger exactly on toBeat does not count.
    bool playsOn(int cell, double fromBeat, double toBeat) const
    {
        return std::any_of(pads.triggers.begin(), pads.triggers.end(), [&](const Trigger& t) {
            return t.on && t.cell == cell && t.beat >= fromBeat && t.beat < toBeat;
        });
    }

    SeqPads pads;
    // The same pads serve as owner and as drum kit. They are declared before the sequencer because
    // it is built on references to them, and so they are also destroyed after it.
    Sequencer sequencer { pads, pads };
    SeqFolder folder;
    double beat = 0.0;
};

TEST_F(DrumSequencer, OverdubReplaysTheFirstPassAndOneUndoTakesBackThatPassAndTheOneInProgress)
{
    pads.overdub = true;
    sequencer.startRecording(folder.recordings().getChildFile("Pattern 1.mid"), false, 4);
    EXPECT_TRUE(sequencer.isRecordArmed());
    run(1);
    EXPECT_EQ(sequencer.getState(), 1);
    runToBeat(1.0);
    hit(5);
    runToBeat(2.0);
    EXPECT_NEAR(sequencer.getRecordProgress(), 0.5, 0.02);
    EXPECT_FALSE(sequencer.canUndo());  // no pass has ended yet
    EXPECT_FALSE(playsOn(5, 0.0, 4.0)); // a hit is only heard from the next pass on

    runToBeat(4.5);
    EXPECT_EQ(sequencer.getUndoCount(), 1);
    EXPECT_TRUE(sequencer.canUndo());
    // Beat 4.5 is half a beat into the second pass, so the progress is about 0.125, where the same
    // point without a wrap would have gone past 1.
    EXPECT_LT(sequencer.getRecordProgress(), 0.3); // a new pass
    runToBeat(5.5);
    EXPECT_TRUE(playsOn(5, 4.9, 5.2)); // the first pass's hit, quantised to the beat
    EXPECT_EQ(pads.count(false, 5), 1);
    hit(7);
    // Two hits with a press and a release each: cell 5 from the finished pass and cell 7 from the
    // running one.
    EXPECT_EQ(sequencer.getActiveRecordedEventCount(), 4);

    sequencer.undoLastPass();
    EXPECT_EQ(sequencer.getUndoCount(), 0);
    EXPECT_EQ(sequencer.getActiveRecordedEventCount(), 0);
    EXPECT_FALSE(sequencer.canUndo());
    // The third pass starts at beat 8. Had the hits survived the undo, cell 5 would sound again
    // near beat 9 and cell 7 near 9.5, both inside the range checked below.
    runToBeat(10.0);
    EXPECT_FALSE(playsOn(5, 6.0, 10.0));
    EXPECT_FALSE(playsOn(7, 6.0, 10.0));

    // Stopped with every hit undone: no file, an empty report.
    sequencer.requestStop();
    run(3);
    EXPECT_FALSE(sequencer.isRecordArmed());
    EXPECT_EQ(pads.finished, juce::StringArray { "" });
    EXPECT_TRUE(pads.written.isEmpty());
}

TEST_F(DrumSequencer, APatternRecordedWithOverdubOffIsWrittenAfterItsOnePass)
{
    const auto file = folder.recordings().getChildFile("Pattern 2.mid");
    const auto next = folder.recordings().getChildFile("Pattern 2b.mid");
    pads.onWritten = [&] { sequencer.startRecording(next, false, 4); }; // the pad records on at once
    // The second argument makes the recording wait for clearWaitQuant(). The blocks run until then
    // do not count towards the pass.
    sequencer.startRecording(file, true, 4);
    run(3);
    // Hits while the recording waits for its quantised start fall on the loop's first beat.
    sequencer.recordEvent(2, true);
    run(2);
    sequencer.clearWaitQuant();
    runToBeat(beat + 2.0);
    hit(3);
    EXPECT_EQ(sequencer.getUndoCount(), 0);
    // The 2.0 beats before the hit and the 2.5 after it exceed the four of the pass, so the pass
    // ends within this run. The delivery at its end writes the file and calls onWritten.
    runToBeat(beat + 2.5);
    EXPECT_EQ(pads.written, juce::StringArray { file.getFullPathName() });
    EXPECT_TRUE(pads.finished.isEmpty());
    EXPECT_TRUE(sequencer.isRecordArmed()); // the next recording, started from the owner's callback
    run(2);
    EXPECT_EQ(sequencer.getState(), 1);
    // The new recording starts empty; the finished pattern's hits do not carry over into it.
    EXPECT_EQ(sequencer.getActiveRecordedEventCount(), 0);

    auto read = Sequencer::readMidiFile(file);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->length, 2000.0);
    ASSERT_EQ(read->events.size(), 4u);
    EXPECT_EQ(read->events[0].cell, 2);
    EXPECT_EQ(read->events[0].time, 0.0);
    EXPECT_EQ(read->events[1].cell, 3);
    // The hit came two beats after the start: 2 x 500 = 1000 units.
    EXPECT_NEAR(read->events[1].time, 1000.0, 12.0);
    EXPECT_EQ(read->events[2].cell, 3); // the hit's release
    EXPECT_EQ(read->events[2].kind, 1);
    EXPECT_EQ(read->events[3].cell, 2); // the hanging note closed at the loop's end
    EXPECT_EQ(read->events[3].time, 2000.0);
    const auto lines = juce::StringArray::fromLines(seqMido(seqMidoDump, file));
    ASSERT_EQ(lines.size(), 6) << lines.joinIntoString("|");
    // mido counts channels from 0, so its channel 1 is MIDI channel 2. The first line gives the
    // file type, the ticks per beat and the number of tracks.
    EXPECT_EQ(lines[0], "1 500 1");
    EXPECT_EQ(lines[1], "note_on 1 32 127 0"); // cell 2: 12 + 10 x 2
    EXPECT_TRUE(lines[2].startsWith("note_on 1 42 127 ")) << lines[2];
    EXPECT_TRUE(lines[3].startsWith("note_off 1 42 0 ")) << lines[3];
    EXPECT_EQ(lines[4], "note_off 1 32 0 2000");
    EXPECT_EQ(lines[5], "end 2000");
}

TEST_F(DrumSequencer, AWriteThatFailsIsReportedAndLeavesNoFile)
{
    const auto file = folder.recordings().getChildFile("Pattern 3.mid");
    ASSERT_TRUE(folder.recordings().setReadOnly(true));
    sequencer.startRecording(file, false, 4);
    run(1);
    hit(1);
    {
        tarvelion::test::ScopedAudioThreadCheck check("sequencer blocks");
        // The blocks run by hand rather than through run(), which would deliver on this thread
        // and, as root, write in spite of the read-only folder. The pass ends at beat 4, and its
        // write waits for the delivery below.
        for (; beat < 5.5; beat += seqBeatsPerBlock)
            sequencer.process(std::fmod(beat, seqLoopBeats) / seqLoopBeats, beat);
    }
    seqWithoutPermissionOverride([&] { sequencer.deliverAudioNews(); }); // the file is written here
    EXPECT_EQ(pads.finished, juce::StringArray { Sequencer::writeFailedMessage });
    EXPECT_TRUE(pads.written.isEmpty());
    EXPECT_EQ(folder.recordings().getNumberOfChildFiles(
                  juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
              0);
    EXPECT_EQ(sequencer.getActiveRecordedEventCount(), 2); // the take stays until the next recording
}

TEST_F(DrumSequencer, ClearEmptiesTheRecordingAtTheNextBlockAndKeepsTheUndoCount)
{
    pads.overdub = true;
    sequencer.startRecording(folder.recordings().getChildFile("Pattern 4.mid"), false, 4);
    run(1);
    hit(4);
    runToBeat(4.5);
    hit(6);
    ASSERT_EQ(sequencer.getUndoCount(), 1);
    sequencer.requestClear();
    sequencer.recordEvent(8, true); // refused while the clear waits
    // A clear is a request: the two hits' four events stay until the next block, and the refused
    // hit adds none.
    EXPECT_EQ(sequencer.getActiveRecordedEventCount(), 4);
    run(1);
    EXPECT_EQ(sequencer.getActiveRecordedEventCount(), 0);
    EXPECT_EQ(sequencer.getUndoCount(), 1);
    const auto heard = pads.triggers.size();
    runToBeat(9.0);
    // The pass starting at beat 8 would have replayed cell 4 near its start and cell 6 near beat
    // 8.5, so a run to 9.0 would show anything the clear had left behind.
    EXPECT_EQ(pads.triggers.size(), heard); // nothing left to replay
    hit(9);                                 // recording goes on after the clear
    EXPECT_EQ(sequencer.getActiveRecordedEventCount(), 2);
}

/** A loaded pattern replayed against progress the test sets, one block of about 10.7 units at a time. */
class DrumReplay : public DrumSequencer
{
protected:
    void load(std::vector<Sequencer::Event> events)
    {
        // The pattern goes through a real file, so a replay test also depends on writing and
        // reading giving back the same events.
        Sequencer::Sequence s(seqLoopBeats);
        s.events = std::move(events);
        const auto file = folder.recordings().getChildFile("loaded.mid");
        ASSERT_TRUE(Sequencer::writeMidiFile(file, &s));
        ASSERT_TRUE(sequencer.loadMidiFile(file));
        sequencer.startReplay(true);
    }
    void playTo(double position)
    {
        tarvelion::test::ScopedAudioThreadCheck check("replay block");
        // The beat moves on by one block whatever position the test sets; the replay follows the
        // position. A position lower than the last one stands for the pad's loop starting over.
        beat += seqBeatsPerBlock;
        pads.beat = position;
        sequencer.process(position / 2000.0, beat);
    }
};

TEST_F(DrumReplay, LateEventsAreDroppedAndALoopRestartReleasesHeldCells)
{
    // An event starts with its kind, 0 for a note-on and 1 for a note-off, then its time in units
    // and whether it is active; the cell comes last. Cells 1, 2 and 4 have no note-off, so once
    // played they stay held.
    load({ { 0, 100, true, false, 1 },
           { 0, 150, true, false, 2 },
           { 0, 300, true, false, 3 },
           { 1, 400, true, false, 3 },
           { 0, 500, true, false, 4 } });
    playTo(0.0);
    ASSERT_EQ(sequencer.getState(), 0);
    EXPECT_EQ(sequencer.getReplayEventCount(), 5);
    playTo(249.0); // cell 1 is 149 units late, cell 2 99
    EXPECT_EQ(pads.count(true, 1), 0);
    // An event 99 units late still plays and one 149 units late does not, so the limit for a late
    // note lies between the two.
    EXPECT_EQ(pads.count(true, 2), 1);
    playTo(350.0);
    playTo(450.0);
    EXPECT_EQ(pads.count(true, 3), 1);
    EXPECT_EQ(pads.count(false, 3), 1);
    playTo(505.0);
    EXPECT_EQ(pads.count(true, 4), 1);
    EXPECT_EQ(pads.count(false, 2), 0);

    playTo(5.0); // the pad's loop restarted: held cells 2 and 4 are released, replay starts over
    EXPECT_EQ(pads.count(false, 2), 1);
    EXPECT_EQ(pads.count(false, 4), 1);
    // Cell 1 is 10 units late this time and plays, which shows that dropping it in the first loop
    // did not remove it from the pattern.
    playTo(110.0);
    EXPECT_EQ(pads.count(true, 1), 1);

    sequencer.stopReplay();
    playTo(120.0);
    // State 2 is neither replaying (0) nor recording (1). The block that leaves the replay also
    // releases cell 1, which would otherwise go on sounding.
    EXPECT_EQ(sequencer.getState(), 2);
    EXPECT_EQ(pads.count(false, 1), 1);
    // The owner hears of the change only from deliverAudioNews(); the audio block just leaves word
    // of it.
    EXPECT_EQ(pads.stateLeft, 0);
    sequencer.deliverAudioNews();
    EXPECT_EQ(pads.stateLeft, 1);
}

TEST_F(DrumReplay, TwoNoteOnsOfOneCellInOneBlockPlayOnceAndTheSecondStaysOut)
{
    // A GATE pad skips the note-off group on unit 1000, so the two note-ons around it meet.
    pads.gateCell = 6;
    load({ { 0, 998, true, false, 6 },
           { 1, 1000, true, false, 6 },
           { 0, 1000, true, false, 6 },
           { 1, 1000, true, false, 6 },
           { 0, 1002, true, false, 6 },
           { 1, 1500, true, false, 6 } });
    playTo(0.0);
    playTo(990.0);
    // The step from 990 to 1003 puts units 998 to 1002 into a single block.
    playTo(1003.0);
    EXPECT_EQ(pads.count(true, 6), 1);
    playTo(1550.0);
    EXPECT_EQ(pads.count(false, 6), 1);
    playTo(2.0); // the next loop: the second note-on is out for good
    playTo(990.0);
    playTo(1003.0);
    // One from the first loop and one from this one; a second note-on that came back would make it
    // three.
    EXPECT_EQ(pads.count(true, 6), 2);
}

TEST_F(DrumReplay, ReplayQuantiseTakesEffectAtTheNextBlock)
{
    load({ { 0, 240, true, false, 1 }, { 1, 300, true, false, 1 } });
    playTo(0.0);
    playTo(235.0);
    EXPECT_EQ(pads.count(true, 1), 0);
    // One beat is 500 units, so 240 / 500 = 0.48 rounds down to 0. The release keeps its distance
    // of 60 units from the hit instead of being rounded by itself.
    sequencer.setReplayQuantize(1.0); // the hit snaps back to 0, its release with it to 60
    EXPECT_EQ(sequencer.getReplayQuantize(), 1.0);
    // Going from 235 back to 1 restarts the loop, so the moved hit at 0 is due in this block.
    playTo(1.0);
    EXPECT_EQ(pads.count(true, 1), 1);
    playTo(55.0);
    EXPECT_EQ(pads.count(false, 1), 0);
    playTo(65.0);
    EXPECT_EQ(pads.count(true, 1), 1);
    EXPECT_EQ(pads.count(false, 1), 1);
}

TEST_F(DrumSequencer, ARecordingContinuesALoadedLoopOfTheSameLength)
{
    Sequencer::Sequence s(seqLoopBeats);
    s.events = { { 0, 500, true, false, 11 } }; // no release: closed at the loop's end
    const auto loaded = folder.recordings().getChildFile("loaded.mid");
    ASSERT_TRUE(Sequencer::writeMidiFile(loaded, &s));
    ASSERT_TRUE(sequencer.loadMidiFile(loaded));
    // The loop is as long as the four beats asked for below, which is what lets the recording take
    // over its events.
    EXPECT_EQ(sequencer.getLoadedLengthInBeats(), 4.0);
    pads.overdub = true;
    const auto file = folder.recordings().getChildFile("Pattern 5.mid");
    sequencer.startRecording(file, false, 4);
    EXPECT_EQ(pads.loopContinued, 1);
    // The loaded press at 500 and the release added for it at the loop's end.
    EXPECT_EQ(sequencer.getActiveRecordedEventCount(), 2);
    run(1);
    runToBeat(1.2);
    EXPECT_TRUE(playsOn(11, 0.9, 1.2)); // the loaded hit plays in the first pass already
    runToBeat(2.0);
    hit(12);
    runToBeat(4.5);
    sequencer.requestStop();
    run(2);
    ASSERT_EQ(pads.written, juce::StringArray { file.getFullPathName() });
    auto read = Sequencer::readMidiFile(file);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->length, 2000.0);
    // Both cells with press and release. Cell 11, held to the loop's end, encloses the hit on cell
    // 12.
    ASSERT_EQ(read->events.size(), 4u);
    EXPECT_EQ(read->events[0].cell, 11);
    EXPECT_EQ(read->events[1].cell, 12);
    EXPECT_NEAR(read->events[1].time, 1000.0, 12.0);
}

TEST_F(DrumSequencer, HitsFromAnotherThreadAreAllStampedWhileBlocksRun)
{
    // The hand-off between the thread that records hits and the audio thread.
    pads.overdub = true;
    sequencer.startRecording(folder.recordings().getChildFile("Pattern 6.mid"), false, 4);
    std::atomic<bool> done { false };
    std::atomic<double> audioBeat { 0.0 };
    std::thread audio([&] {
        tarvelion::test::ScopedAudioThreadCheck check("sequencer audio thread");
        double b = 0.0;
        while (!done.load())
        {
            b += seqBeatsPerBlock;
            sequencer.process(std::fmod(b, seqLoopBeats) / seqLoopBeats, b);
            // Stored after process(), so whoever reads a beat here knows that the block for it is
            // done.
            audioBeat.store(b);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // A std::thread destroyed while still joinable ends the program, so the joiner keeps the stop
    // step at hand should the test leave before its own join.
    tarvelion::test::ThreadJoiner joinAudio(audio, [&] { done.store(true); });
    for (int i = 0; i < 200; ++i)
    {
        sequencer.recordEvent(i % 100, (i % 2) == 0);
        sequencer.deliverAudioNews();
        // The undo falls among hits and running blocks, so it is handed over while the audio
        // thread is at work.
        if (i == 100)
            sequencer.undoLastPass();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    // 0.2 beats are about ten blocks, which gives the last hits blocks to be stamped in before the
    // thread is stopped.
    const double last = audioBeat.load();
    while (audioBeat.load() < last + 0.2)
        std::this_thread::yield();
    done = true;
    audio.join();
    sequencer.deliverAudioNews();
    EXPECT_GT(sequencer.getActiveRecordedEventCount(), 0);
    EXPECT_TRUE(sequencer.isRecordArmed());
}

//==============================================================================
class DrumSequenceFile : public ::testing::Test
{
protected:
    static juce::String mido(const juce::String& script, const juce::File& file) { return seqMido(script, file); }
    SeqFolder folder;
};

TEST_F(DrumSequenceFile, NotesAndCellsMapBothWays)
{
    // With n = note - 12, the cell is (n % 10) x 10 + n / 10. Note 21 gives n = 9 and cell 90;
    // note 22 gives n = 10 and cell 1. Notes 12 to 111 cover the grid; note 11 falls to -10 and
    // note 121 to 100, both outside it.
    const std::pair<int, int> notes[] = { { 11, -10 }, { 12, 0 }, { 21, 90 }, { 111, 99 }, { 121, 100 }, { 22, 1 } };
    for (auto [note, cell] : notes)
        EXPECT_EQ(Sequencer::noteToCell(note), cell) << note;
    EXPECT_LT(Sequencer::noteToCell(11), 0);
    EXPECT_EQ(Sequencer::cellToNote(90), 21);
    EXPECT_EQ(Sequencer::cellToNote(99), 111);
    for (int cell = 0; cell < 100; ++cell)
        EXPECT_EQ(Sequencer::noteToCell(Sequencer::cellToNote(cell)), cell);
}

TEST_F(DrumSequenceFile, AWrittenPatternIsAType1FileOf500TicksWithItsNotesOnChannel2)
{
    Sequencer::Sequence s(4.0);
    // Three cases in one pattern: 500.4 is written as tick 500, the inactive event on cell 8 is
    // left out, and the file still ends at 4 x 500 = 2000, well after its last note.
    s.events = { { 0, 0, true, false, 0 },
                 { 1, 250, true, false, 0 },
                 { 0, 500.4, true, false, 37 },
                 { 0, 600, false, false, 8 },
                 { 1, 1000, true, false, 37 } };
    const auto file = folder.recordings().getChildFile("Pattern 2026-12-17 01-50-00.mid");
    ASSERT_TRUE(Sequencer::writeMidiFile(file, &s));

    juce::ChildProcess xxd;
    // The header is also compared as raw bytes, so the check does not rest on how a MIDI library
    // reads it.
    ASSERT_TRUE(xxd.start(juce::StringArray { "xxd", "-l", "14", file.getFullPathName() }));
    EXPECT_TRUE(xxd.readAllProcessOutput().contains("4d54 6864 0000 0006 0001 0001 01f4"));

    const auto& script = seqMidoDump;
    const auto expected = juce::StringArray {
        "1 500 1", "note_on 1 12 127 0", "note_off 1 12 0 250", "note_on 1 85 127 500", "note_off 1 85 0 1000",
        "end 2000"
    };
    EXPECT_EQ(mido(script, file), expected.joinIntoString("\n"));
    EXPECT_EQ(12 + 10 * (37 % 10) + 37 / 10, 85);

    // Read back: the active events, times in whole units, note-ons first at equal times.
    Sequencer::Sequence all(2.0);
    // The note-off is added before the note-on at the same time, and the 200 events share seven
    // times from 0 to 60. The order checked below therefore has to come from sorting, not from the
    // order they were added in.
    for (int cell = 0; cell < 100; ++cell)
    {
        all.events.push_back({ 1, 10.0 * (cell % 7), true, false, cell });
        all.events.push_back({ 0, 10.0 * (cell % 7), true, false, cell });
    }
    ASSERT_TRUE(Sequencer::writeMidiFile(file, &all));
    auto read = Sequencer::readMidiFile(file);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->length, 1000.0);
    ASSERT_EQ(read->events.size(), 200u);
    for (size_t i = 1; i < read->events.size(); ++i)
    {
        const auto& a = read->events[i - 1];
        const auto& b = read->events[i];
        EXPECT_TRUE(a.time < b.time || (a.time == b.time && a.kind <= b.kind)) << i;
    }
    EXPECT_EQ(std::count_if(read->events.begin(), read->events.end(), [](auto& e) { return e.kind == 0; }), 100);
}

TEST_F(DrumSequenceFile, AFileOfAnotherTickRateIsScaledAndOnlyChannel2OfTheFirstTrackCounts)
{
    const auto file = folder.recordings().getChildFile("other.mid");
    // Ticks scale by 500 / 480: 960 becomes 1000, 960 + 240 = 1200 becomes 1250, and the end at
    // 1920 becomes 2000. Note 13 is on another channel, note 11 lies below the grid and note 14 is
    // in the second track, so these three are left out.
    const juce::String script = R"(import sys, mido
f = mido.MidiFile(ticks_per_beat=480, type=1)
t = mido.MidiTrack()
t.append(mido.Message('note_on', channel=1, note=12, velocity=100, time=960))
t.append(mido.Message('note_on', channel=1, note=12, velocity=0, time=240))
t.append(mido.Message('note_on', channel=0, note=13, velocity=100, time=0))
t.append(mido.Message('note_on', channel=1, note=11, velocity=100, time=0))
t.append(mido.Message('note_on', channel=1, note=121, velocity=90, time=0))
t.append(mido.MetaMessage('end_of_track', time=720))
f.tracks.append(t)
u = mido.MidiTrack()
u.append(mido.Message('note_on', channel=1, note=14, velocity=100, time=100))
u.append(mido.MetaMessage('end_of_track', time=4000))
f.tracks.append(u)
f.save(sys.argv[1])
print('ok')
)";
    ASSERT_EQ(mido(script, file), "ok");
    auto read = Sequencer::readMidiFile(file);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->length, 2000.0); // the first track's end of track (tick 1920)
    ASSERT_EQ(read->events.size(), 3u);
    EXPECT_EQ(read->events[0].time, 1000.0);
    EXPECT_EQ(read->events[0].kind, 0);
    // It shares tick 1200 with the release of note 12 and follows it in the file, yet it comes
    // first because note-ons go ahead of note-offs at equal times.
    EXPECT_EQ(read->events[1].kind, 0); // note 121: cell 100, kept for the grid to pass over
    EXPECT_EQ(read->events[1].cell, 100);
    EXPECT_EQ(read->events[2].kind, 1); // velocity 0
    EXPECT_EQ(read->events[2].time, 1250.0);

    EXPECT_EQ(Sequencer::readMidiFile(folder.recordings().getChildFile("missing.mid")), nullptr);
    const auto junk = folder.recordings().getChildFile("junk.mid");
    ASSERT_TRUE(junk.replaceWithText("not a MIDI file"));
    EXPECT_EQ(Sequencer::readMidiFile(junk), nullptr);
}

TEST_F(DrumSequenceFile, NothingIsWrittenForAnEmptySequenceOrIntoAReadOnlyOrMissingFolder)
{
    const auto file = folder.recordings().getChildFile("Pattern.mid");
    Sequencer::Sequence empty(4.0);
    EXPECT_FALSE(Sequencer::writeMidiFile(file, &empty));
    EXPECT_FALSE(Sequencer::writeMidiFile(file, nullptr));
    EXPECT_FALSE(file.exists());

    Sequencer::Sequence s(4.0);
    s.events = { { 0, 0, true, false, 0 } };
    // A folder that does not exist is not made.
    const auto missing = folder.recordings().getChildFile("gone/deeper");
    EXPECT_FALSE(Sequencer::writeMidiFile(missing.getChildFile("Pattern.mid"), &s));
    // Looks at "gone" rather than "gone/deeper", so a folder made only part of the way down would
    // show too.
    EXPECT_FALSE(missing.getParentDirectory().exists());
    ASSERT_TRUE(folder.recordings().setReadOnly(true));
    // Starts as true, so the false expected below has to come from the call itself.
    bool written = true;
    seqWithoutPermissionOverride([&] { written = Sequencer::writeMidiFile(file, &s); });
    EXPECT_FALSE(written);
    // Counts every entry, hidden ones included, so a partly written file left under another name
    // would be found.
    EXPECT_EQ(folder.recordings().getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 0);
}
} // namespace
} // namespace tarvelion_engine

namespace tarvelion_engine
{
namespace
{
/** A session with the drumming grid whose graph an offline device runs at 120 BPM. Every block but
    the device's first (which prepares what the driver was prepared for) runs under the audio-thread
    check; the message thread has its turn between the blocks. */
struct DrumPatternRig final : juce::AudioIODeviceCallback
{
    // The second feature flag brings the drumming grid, without which the grid pads have no
    // sequencer.
    DrumPatternRig() : rig(graph_test::graphFeatures(false, true), seqRate, seqBlock) {}
    // The device calls back into this object, so it stops before the rig is destroyed.
    ~DrumPatternRig() override { rig.device.stop(); }

    void start()
    {
        // The driver gets its processor before the device starts, since starting calls straight
        // into the driver.
        rig.session.getDriver().setProcessor(&rig.processor());
        rig.device.start(this);
    }
    void blocks(int count)
    {
        rig.render(count);
        // The sequencer's news reaches the message thread through the relay. Without this turn
        // after the blocks, a finished pattern would not be written.
        realtime::AudioToMessageRelay::deliverPending();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }

    void audioDeviceAboutToStart(juce::AudioIODevice* device) override
    {
        rig.session.getDriver().audioDeviceAboutToStart(device);
    }
    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const* outputs,
                                          int numOutputs, int n,
                                          const juce::AudioIODeviceCallbackContext& context) override
    {
        // Held in an optional so that the check can be skipped for the first block and, for later
        // ones, last until the driver's call has returned.
        std::optional<tarvelion::test::ScopedAudioThreadCheck> check;
        if (blocksRun++ > 0)
            check.emplace("session block");
        rig.session.getDriver().audioDeviceIOCallbackWithContext(inputs, numInputs, outputs, numOutputs, n, context);
    }
    void audioDeviceStopped() override { rig.session.getDriver().audioDeviceStopped(); }

    graph_test::GraphRig rig;
    int blocksRun = 0;
};

TEST(DrumPatternOnAPad, APatternRecordedOnAMainGridPadReplaysThroughItsSequencerIntoTheDrummingPads)
{
    {
        graph_test::GraphRig plain(graph_test::graphFeatures(false, false), seqRate, seqBlock);
        EXPECT_EQ(plain.session.getGridPad(0, 0, 0)->getSequencer(), nullptr);
    }
    SeqFolder folder;
    DrumPatternRig d;
    auto& session = d.rig.session;
    auto& pad = *session.getGridPad(0, 0, 0);
    auto* sequencer = pad.getSequencer();
    ASSERT_NE(sequencer, nullptr);
    EXPECT_EQ(pad.getAudioProcessor()->getSequencer(), sequencer);
    EXPECT_EQ(sequencer->getOwner(), &pad);
    EXPECT_NE(session.getGridPad(0, 1, 0)->getSequencer(), sequencer);
    EXPECT_EQ(session.getDrumPad(0)->getSequencer(), nullptr);

    // Two drum pads that start on every hit; the pad plays a loop of four beats.
    graph_test::ConstantMedia hit(0.5f, 0.1, seqRate), loop(0.1f, 2.0, seqRate);
    const int cells[] = { 3, 12 };
    for (int cell : cells)
    {
        // The hit lasts 0.1 seconds, a little over nine blocks, while the loop's 2.0 seconds are
        // four beats at 120 BPM.
        session.getDrumPad(cell)->getAudioProcessor()->setSource(hit.makeSource(), false, 1, 120.0);
        session.getDrumPad(cell)->setPlayModeId(Pad::oneShotRetriggerPlayMode);
    }
    session.setTempo(120.0);
    session.setOverdub(true);
    // Under a name, as the reader factory's readers are: the pad's refresh after the pattern is
    // filed re-wraps the reader in a new source, which only a named reader outlives.
    auto* loopSource = loop.makeSource();
    auto* loopReader = loopSource->getReader();
    qorv::MediaFormatTrasher::getInstance()->registerReader("test://drum-pattern-loop", loopReader);
    pad.getAudioProcessor()->setSource(loopSource, false, 4, 120.0);
    d.rig.processor().setPadPlayRequest(0, 0, true, true);
    d.rig.processor().setParameterValue(SessionAudioProcessor::bypassClockParameter, 0.0f, false);
    session.getBeatClock().start(0.0);
    d.start();
    d.blocks(8);
    ASSERT_GT(session.getBeatClock().getElapsedBeats(), 0.0);

    const auto file = folder.recordings().getChildFile("Pattern.mid");
    sequencer->startRecording(file, false, (int) seqLoopBeats);
    d.blocks(2);
    ASSERT_EQ(sequencer->getState(), 1);
    for (int cell : cells)
    {
        sequencer->recordEvent(cell, true);
        d.blocks(4);
        sequencer->recordEvent(cell, false);
        // The two cells take 48 blocks, about one beat, so both hits are well inside the first
        // pass and the pads must still be silent afterwards.
        d.blocks(20);
    }
    // Nothing played them yet: the first pass only records.
    for (int cell : cells)
        EXPECT_FALSE(session.getDrumPad(cell)->getAudioProcessor()->isPlaying()) << cell;

    bool played[2] = { false, false };
    // 187.5 blocks a pass are cut to 187 and raised to 188, so the loop below gives up after two
    // full passes.
    const int passBlocks = (int) (seqLoopBeats / seqBeatsPerBlock) + 1;
    for (int i = 0; i < 2 * passBlocks && !(played[0] && played[1]); ++i)
    {
        d.blocks(1);
        // Remembers a pad once seen playing, because the short hits on the two cells need not
        // overlap.
        for (int c = 0; c < 2; ++c)
            played[c] = played[c] || session.getDrumPad(cells[c])->getAudioProcessor()->isPlaying();
    }
    EXPECT_EQ(sequencer->getUndoCount(), 1);
    EXPECT_TRUE(played[0]);
    EXPECT_TRUE(played[1]);

    // Stopping writes the pattern with the hits of its first pass.
    sequencer->requestStop();
    // The stop is a request too: a block has to take it up and the message thread then writes the
    // file, so the wait is bounded in blocks.
    for (int i = 0; i < 100 && !file.existsAsFile(); ++i)
        d.blocks(1);
    EXPECT_TRUE(file.existsAsFile());

    // Two cells exchanging their content exchange their sequencers with their processors.
    auto& left = *session.getGridPad(0, 2, 0);
    auto& right = *session.getGridPad(0, 3, 0);
    auto *leftSequencer = left.getSequencer(), *rightSequencer = right.getSequencer();
    left.swapWith(right);
    EXPECT_EQ(left.getSequencer(), rightSequencer);
    EXPECT_EQ(right.getSequencer(), leftSequencer);
    for (auto* p : { &left, &right })
    {
        // The pad, its processor and the sequencer's owner must agree after the swap; an owner
        // left behind would send the sequencer's callbacks to the other pad.
        EXPECT_EQ(p->getAudioProcessor()->getSequencer(), p->getSequencer());
        EXPECT_EQ(p->getSequencer()->getOwner(), p);
    }
}
} // namespace
} // namespace tarvelion_engine
