/*
 * Records drum hits into a looped pattern, stores it as a MIDI file and replays it on the kit. The
 * message thread edits the sequences and sends commands; the audio thread runs process, which
 * moves between state 2 (idle), 0 (replay) and 1 (recording) and answers with news. Each recorded
 * hit waits in the message thread's list with time -1 until the audio thread's stamp comes back,
 * so commands and news have to stay in step. Patterns to be heard are rebuilt on the message
 * thread as Replay objects and change hands through loadedHandOff and recordedHandOff. Leaving
 * state 1 is what makes the message thread write the file.
 */
#include "engine/session/Sequencer.h"

#include "platform/files/AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace tarvelion_engine
{
namespace
{
constexpr double sequencerLateLimit = 100.0; // units: a fifth of a beat
constexpr int sequencerTicksPerBeat = 500;
constexpr int sequencerMidiChannel = 2;

std::uint32_t sequencerUnits(double time) noexcept { return (std::uint32_t)(std::int32_t) time; }

// Groups a cell's events together in time order. At equal times kind 0 (note-on) comes before kind
// 1 (note-off).
bool sequencerCellOrder(const Sequencer::Event& a, const Sequencer::Event& b) noexcept
{
    if (a.cell != b.cell)
        return a.cell < b.cell;
    if (a.time != b.time)
        return a.time < b.time;
    return a.kind < b.kind;
}

// Sorts indices instead of events, so quantize and markDuplicates can walk cell by cell while the
// sequence keeps its own order.
std::vector<int> sequencerCellOrderIndices(const Sequencer::Sequence& sequence)
{
    std::vector<int> order((size_t) sequence.events.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return sequencerCellOrder(sequence.events[(size_t) a], sequence.events[(size_t) b]);
    });
    return order;
}

bool sequencerHoldsHits(const Sequencer::Sequence& sequence)
{
    return std::any_of(sequence.events.begin(), sequence.events.end(),
                       [](const Sequencer::Event& e) { return e.active && e.kind == 0 && e.time >= 0.0; });
}
} // namespace

//==============================================================================
void Sequencer::Replay::resetWorking() noexcept
{
    // working and selected were reserved for built's events: no allocation here.
    working.assign(built.events.begin(), built.events.end());
    // Clearing keeps the reserved capacity, which playUntil uses as its limit for selected.
    selected.clear();
}

Sequencer::Sequencer(SequenceOwner& sequenceOwner, DrumKit& drumKit)
    : owner(&sequenceOwner), kit(drumKit), relay([this] { deliverAudioNews(); })
{
    // Reserved once, so that takeCommands can append up to hitCapacity hits on the audio thread
    // without allocating.
    pendingHits.reserve((size_t) hitCapacity);
}

Sequencer::~Sequencer()
{
    // The hand-offs delete what they hold; what the audio thread still uses is ours.
    for (auto* r : { loadedReplay, recordedReplay })
        delete r;
}

//==============================================================================
// Files

int Sequencer::noteToCell(int note) noexcept
{
    // Swaps the two digits of note - 12: note 36 gives 24, then 2 + 4 * 10 = cell 42. Notes below
    // 12 give a negative cell, which readMidiFile leaves out.
    const int n = note - 12;
    return n / 10 + (n % 10) * 10;
}

// Undoes noteToCell for cells 0 to 99: cell 42 gives 12 + 20 + 4 = note 36.
int Sequencer::cellToNote(int cell) noexcept { return 12 + 10 * (cell % 10) + cell / 10; }

// Reads only the first track, and of its notes only those on channel 2. Returns null if the file
// can't be opened, has no track or has no usable time format.
std::unique_ptr<Sequencer::Sequence> Sequencer::readMidiFile(const juce::File& file)
{
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return nullptr;
    juce::MidiFile midi;
    // A failed read may leave part of a file behind; clearing it makes getTrack(0) return null
    // below.
    if (!midi.readFrom(in, false))
        midi.clear();
    // A frame-based (negative) time format has no beats to scale by: such a file gives no sequence.
    const int format = midi.getTimeFormat();
    const auto* track = midi.getTrack(0);
    if (track == nullptr || format <= 0)
        return nullptr;
    // Scales ticks to units: with 96 ticks per beat, tick 48 becomes half of unitsPerBeat. A file
    // with 500 ticks per beat, as written here, keeps its times unchanged.
    const auto toUnits = [format](double ticks) {
        return format == sequencerTicksPerBeat ? ticks : ticks * unitsPerBeat / (double) format;
    };

    auto sequence = std::make_unique<Sequence>();
    // Stands in as the length when the track has no end-of-track event; otherwise that event's
    // time replaces it.
    sequence->length = toUnits(midi.getLastTimestamp());
    for (const auto* holder : *track)
    {
        const auto& m = holder->message;
        const double time = toUnits(m.getTimeStamp());
        if (m.isEndOfTrackMetaEvent())
            sequence->length = time;
        else if ((m.isNoteOn(true) || m.isNoteOff(true)) && m.getChannel() == sequencerMidiChannel)
        {
            const int cell = noteToCell(m.getNoteNumber());
            // A note-on with velocity 0 is a note-off in MIDI. isNoteOn(false) is false for it, so
            // it is stored as kind 1.
            if (cell >= 0)
                sequence->events.push_back({ m.isNoteOn(false) ? 0 : 1, time, true, false, cell });
        }
    }
    sortByTime(*sequence);
    return sequence;
}

// Writes the active events with their unit times used directly as ticks. A null or empty sequence
// gives false and writes nothing.
bool Sequencer::writeMidiFile(const juce::File& file, const Sequence* sequence)
{
    if (sequence == nullptr || sequence->events.empty())
        return false;
    // The pad names a file in its recordings folder, which it makes; no other folder is made here.
    if (!file.getParentDirectory().isDirectory())
        return false;
    juce::MidiMessageSequence track;
    for (const auto& e : sequence->events)
    {
        if (!e.active)
            continue;
        const int note = cellToNote(e.cell);
        auto m = e.kind == 0 ? juce::MidiMessage::noteOn(sequencerMidiChannel, note, (juce::uint8) 127)
                             : juce::MidiMessage::noteOff(sequencerMidiChannel, note, (juce::uint8) 0);
        m.setTimeStamp(e.time);
        track.addEvent(m);
    }
    // Added last, so the end marker lands behind the events that share its time, such as the
    // note-offs closeHangingNotes puts at the loop end.
    auto end = juce::MidiMessage::endOfTrack();
    end.setTimeStamp(sequence->length);
    track.addEvent(end);

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(sequencerTicksPerBeat);
    midi.addTrack(track);
    // The whole file is built in memory first, so a failure in writeTo happens before the target
    // is touched.
    juce::MemoryOutputStream out(32768);
    if (!midi.writeTo(out, 1))
        return false;
    juce::String error;
    if (!platform::replaceFileAtomically(file, out.getData(), out.getDataSize(), &error))
    {
        DBG("Sequencer: " << file.getFullPathName() << ": " << error);
        return false;
    }
    return true;
}

//==============================================================================
// Sequence steps

void Sequencer::sortByTime(Sequence& sequence)
{
    // At equal times a note-on comes before a note-off; events equal in both keep their order.
    std::stable_sort(sequence.events.begin(), sequence.events.end(), [](const Event& a, const Event& b) {
        if (a.time != b.time)
            return a.time < b.time;
        return a.kind < b.kind;
    });
}

// Compares whole units only, so events within one unit stay in the order they already had,
// whatever their fractions or kinds.
void Sequencer::sortByUnits(Sequence& sequence)
{
    std::stable_sort(sequence.events.begin(), sequence.events.end(),
                     [](const Event& a, const Event& b) { return sequencerUnits(a.time) < sequencerUnits(b.time); });
}

// Snaps note-ons to a grid of the given beats and leaves the list order as it was, so callers sort
// afterwards. With a step of 125 units, a note-on at 130 moves to 125 and its note-off at 200
// moves to 195. Zero or negative beats change nothing.
void Sequencer::quantize(Sequence& sequence, double beats)
{
    const double step = beats * unitsPerBeat;
    if (!(step > 0.0))
        return;
    // A note-off moves with the note-on before it in its cell, so the note keeps its length.
    double shift = 0.0;
    // A start value that no cell read from a file or played on a pad has, so the first event
    // begins a new cell.
    int cell = std::numeric_limits<int>::min();
    for (int i : sequencerCellOrderIndices(sequence))
    {
        auto& e = sequence.events[(size_t) i];
        if (e.cell != cell)
        {
            cell = e.cell;
            // A note-off that comes first in its cell has no note-on to follow and stays where it
            // is.
            shift = 0.0;
        }
        if (e.kind == 0)
        {
            const double snapped = std::nearbyint(e.time / step) * step; // ties to even
            shift = snapped - e.time;
            e.time = snapped;
        }
        else
            e.time += shift;
    }
}

// Sets active afresh so that each cell alternates, starting with a note-on, then flags events of a
// cell that fall in the same unit. For one cell, off, on, on, off becomes inactive, active,
// inactive, active.
void Sequencer::markDuplicates(Sequence& sequence)
{
    const auto order = sequencerCellOrderIndices(sequence);
    auto& events = sequence.events;
    for (size_t k = 0; k < order.size(); ++k)
    {
        auto& e = events[(size_t) order[k]];
        const bool first = k == 0 || events[(size_t) order[k - 1]].cell != e.cell;
        // Compares with the kind of the event just before, active or not; within a run of equal
        // kinds only the first can stay active.
        e.active = first ? e.kind == 0 : e.kind != events[(size_t) order[k - 1]].kind;
    }
    for (size_t k = 0; k < order.size();)
    {
        auto& e = events[(size_t) order[k]];
        if (!e.active)
        {
            ++k;
            continue;
        }
        size_t end = k + 1;
        // Takes in every following event of the same cell and unit, inactive ones too. A note-on
        // at 10.2 and its note-off at 10.9 form a group of two; playUntil skips both on a gate
        // pad.
        while (end < order.size())
        {
            const auto& next = events[(size_t) order[end]];
            if (next.cell != e.cell || sequencerUnits(next.time) != sequencerUnits(e.time))
                break;
            ++end;
        }
        const bool group = end - k > 1;
        for (size_t g = k; g < end; ++g)
            events[(size_t) order[g]].duplicate = group;
        k = end;
    }
}

// Adds a note-off at the given time for each cell whose last event is a note-on. It pairs events
// in list order, so for a recording it must see them as they were played; the sort therefore comes
// only after the scan.
void Sequencer::closeHangingNotes(Sequence& sequence, double time)
{
    std::vector<int> open;
    for (const auto& e : sequence.events)
    {
        // open is kept sorted and holds a cell once, so a repeated note-on doesn't lead to a
        // second note-off.
        auto it = std::lower_bound(open.begin(), open.end(), e.cell);
        const bool isOpen = it != open.end() && *it == e.cell;
        if (e.kind == 0 && !isOpen)
            open.insert(it, e.cell);
        else if (e.kind == 1 && isOpen)
            open.erase(it);
    }
    sortByUnits(sequence);
    for (int cell : open)
        sequence.events.push_back({ 1, time, true, false, cell });
}

// Folds times from later passes into one loop: with length 2000, 4500 becomes 500. Times of zero
// or below stay, which keeps the -1 mark of unstamped hits.
void Sequencer::wrapIntoLoop(Sequence& sequence, double length)
{
    if (!(length > 0.0))
        return;
    for (auto& e : sequence.events)
    {
        if (!(e.time > 0.0))
            continue;
        e.time = std::fmod(e.time, length);
        // A note-off exactly on a loop boundary goes to the loop's end; at 0 it would come before
        // the note it closes. A note-on there does go to 0.
        if (e.time == 0.0 && e.kind == 1)
            e.time = length;
    }
}

//==============================================================================
// Message thread

bool Sequencer::loadMidiFile(const juce::File& file)
{
    const realtime::RestWake::Change change;
    replayOn.store(false); // the audio thread releases the held cells at its next block
    // A failed read also replaces the sequence loaded before, and publishLoadedReplay then tells
    // the audio thread that nothing is loaded.
    loadedSequence = readMidiFile(file);
    if (loadedSequence != nullptr)
        markDuplicates(*loadedSequence);
    publishLoadedReplay();
    loaded.store(loadedSequence != nullptr);
    return loadedSequence != nullptr;
}

void Sequencer::unloadSequence()
{
    const realtime::RestWake::Change change;
    loaded.store(false);
    loadedSequence.reset();
    publishLoadedReplay();
}

double Sequencer::getLoadedLengthInBeats() const
{
    return loadedSequence != nullptr ? loadedSequence->length / unitsPerBeat : 0.0;
}

void Sequencer::startReplay(bool looped) noexcept
{
    const realtime::RestWake::Change change;
    // Ignored with nothing loaded or while a replay runs, including the one playRecordedReplay
    // switches on during a recording.
    if (!loaded.load() || replayOn.load())
        return;
    replayLoopFlag.store(looped);
    replayOn.store(true);
}

void Sequencer::stopReplay() noexcept
{
    const realtime::RestWake::Change change;
    replayOn.store(false); // held cells are released at the next block
}

void Sequencer::setReplayQuantize(double beats)
{
    const realtime::RestWake::Change change;
    replayQuantize = beats;
    // Rebuilds only if the value differs from the one last applied. publishRecordedReplay sets
    // appliedQuantize to -1, so after a recording any value from 0 up counts as different.
    if (loadedSequence != nullptr && std::abs(replayQuantize - loadedSequence->appliedQuantize) > 0.0)
        publishLoadedReplay();
}

// Prepares the message thread's side and queues a start command; the recording itself begins when
// the audio thread reaches state 1. Does nothing while already armed.
void Sequencer::startRecording(const juce::File& path, bool waitForStart, int lengthInBeats)
{
    const realtime::RestWake::Change change;
    if (armed.load())
        return;
    // News still waiting belongs to the previous recording and has to be applied before
    // recordingId and recordSequence change; what arrives later under the old id is ignored.
    deliverAudioNews();
    ++recordingId;
    recordSequence = std::make_unique<Sequence>((double) lengthInBeats);
    Command start;
    start.kind = CommandKind::start;
    start.recording = recordingId;
    start.wait = waitForStart;
    // Continues the loaded pattern only with overdub on and the same length in whole beats; a
    // loaded length of 3.96 beats counts as 4.
    if (loadedSequence != nullptr && !loadedSequence->events.empty() && kit.getOverdub()
        && lengthInBeats == (int) std::lround(getLoadedLengthInBeats()))
    {
        recordSequence->appliedQuantize = loadedSequence->appliedQuantize;
        recordSequence->length = loadedSequence->length;
        recordSequence->events = loadedSequence->events;
        closeHangingNotes(*recordSequence, recordSequence->length);
        // The loaded pattern counts as the first pass. With length 2000, a hit 300 units after the
        // start is stamped 2300, clear of the loaded events.
        start.passCount = 1;
        start.overdubOntoLoaded = true;
    }
    start.loopLength = recordSequence->length;
    passSeen = start.passCount;
    loopLengthSeen = start.loopLength;
    filePath = path;
    undoCount.store(0);
    waitForQuantizedStart.store(waitForStart);
    recordProgress.store(0.0);
    if (!commands.push(start))
        return;
    // Set here already, before the audio thread takes the command, so a second start is refused
    // and recordEvent accepts hits at once.
    armed.store(true);
    if (start.overdubOntoLoaded)
        kit.continueLoadedLoop();
    recordingChanged = true;
    publishRecordedReplay();
}

// Only queues the wish. The audio thread disarms in advanceRecording, leaves state 1 at its next
// block, and the news of that leads to endRecording.
void Sequencer::requestStop()
{
    const realtime::RestWake::Change change;
    if (!armed.load())
        return;
    Command stop;
    stop.kind = CommandKind::stop;
    stop.recording = recordingId;
    commands.push(stop);
}

void Sequencer::recordEvent(int cell, bool on)
{
    const realtime::RestWake::Change change;
    deliverAudioNews();
    // After a clear request, hits are refused until the cleared news arrives, since that news
    // empties the whole list.
    if (clearRequested || !armed.load() || recordSequence == nullptr)
        return;
    Command hit;
    hit.kind = CommandKind::hit;
    hit.recording = recordingId;
    hit.noteKind = on ? 0 : 1;
    if (!commands.push(hit))
        return;
    // Added only once the command is queued: each unstamped event must have exactly one hit on its
    // way, because stamps are matched by order alone.
    recordSequence->events.push_back({ hit.noteKind, -1.0, true, false, cell });
}

void Sequencer::requestClear()
{
    const realtime::RestWake::Change change;
    Command clear;
    clear.kind = CommandKind::clear;
    clear.recording = recordingId;
    if (commands.push(clear))
        clearRequested = true;
}

bool Sequencer::canUndo()
{
    deliverAudioNews();
    return state.load() == 1 && recordSequence != nullptr && !recordSequence->events.empty() && undoCount.load() > 0;
}

int Sequencer::getActiveRecordedEventCount()
{
    deliverAudioNews();
    if (recordSequence == nullptr)
        return 0;
    // Counts note-offs as well as note-ons.
    return (int) std::count_if(recordSequence->events.begin(), recordSequence->events.end(),
                               [](const Event& e) { return e.active; });
}

// Switches off the hits of the latest pass that has any, walking back from the end of the list.
// The events stay in the list as inactive.
void Sequencer::undoLastPass()
{
    const realtime::RestWake::Change change;
    if (!canUndo() || !(loopLengthSeen > 0.0))
        return;
    auto& events = recordSequence->events;
    const double length = loopLengthSeen;
    double end = passSeen * length, start = 0.0;
    bool startSet = false, removed = false, endedAtStart = false;
    for (int i = (int) events.size() - 1; i >= 0; --i)
    {
        auto& e = events[(size_t) i];
        if (!(e.active && e.kind == 0 && e.time > 0.0))
            continue;
        if (!startSet)
        {
            startSet = true;
            start = end - length;
            if (e.time < start)
            {
                // Moves the window back by whole loops until it holds the last hit. With length
                // 2000 and three passes it starts as 4000 to 6000; a hit at 1500 gives floor(1.25)
                // + 1 = 2 loops, so it becomes 0 to 2000.
                const double back = (std::floor((start - e.time) / length) + 1.0) * length;
                start -= back;
                end -= back;
            }
            // No pass is complete yet, so there is nothing to take back.
            if (end <= 0.0)
                return;
        }
        // The start belongs to the pass before. There is no upper test, so hits of the pass still
        // running go together with the last complete one.
        if (e.time <= start)
        {
            endedAtStart = true;
            break;
        }
        e.active = false;
        // Note-offs of this cell further on would otherwise stay active without their note-on.
        for (size_t j = (size_t) i + 1; j < events.size(); ++j)
            if (events[j].kind == 1 && events[j].cell == e.cell)
                events[j].active = false;
        removed = true;
    }
    if (endedAtStart || removed)
        undoCount.fetch_sub(1);
    recordingChanged = true;
    publishRecordedReplay();
}

// Applies what the audio thread reported, in order, then rebuilds the recorded replay once for the
// whole batch.
void Sequencer::deliverAudioNews()
{
    // The owner's callbacks may call back in (a new recording): the outer call goes on with the
    // news, in the order the audio thread sent it.
    if (delivering)
        return;
    const juce::ScopedValueSetter<bool> guard(delivering, true);
    News n;
    while (news.pop(n))
    {
        if (n.kind == NewsKind::stateLeft)
        {
            // Changes collected so far are published before the owner hears of the state, as its
            // callback may start something new.
            if (recordingChanged)
                publishRecordedReplay();
            handleStateLeft((int) n.value);
            continue;
        }
        if (n.recording != recordingId || recordSequence == nullptr)
            continue;
        auto& events = recordSequence->events;
        // Looked up again for each piece of news: stamps and drops come in the order of the hits,
        // so the first event without a time is the one meant.
        auto unstamped = std::find_if(events.begin(), events.end(), [](const Event& e) { return e.time == -1.0; });
        switch (n.kind)
        {
            case NewsKind::stamp:
                if (unstamped != events.end())
                    unstamped->time = n.value;
                break;
            case NewsKind::dropped:
                if (unstamped != events.end())
                    events.erase(unstamped);
                break;
            case NewsKind::pass: passSeen = (int) n.value; break;
            case NewsKind::close: closeHangingNotes(*recordSequence, n.value); break;
            case NewsKind::cleared:
                events.clear();
                clearRequested = false;
                break;
            case NewsKind::stateLeft: break;
        }
        recordingChanged = true;
    }
    if (recordingChanged)
        publishRecordedReplay();
}

void Sequencer::handleMessage(const juce::Message& message)
{
    if (auto* m = dynamic_cast<const StateMessage*>(&message))
        handleStateLeft(m->state);
}

void Sequencer::handleStateLeft(int left)
{
    if (left == 0 && owner != nullptr)
        owner->sequenceStateLeft();
    else if (left == 1)
        endRecording();
}

// Ends in one of two owner calls: sequenceWritten if a file was written, otherwise
// sequenceFinished, with a message only if writing failed. A take without stamped, active note-ons
// writes no file.
void Sequencer::endRecording()
{
    juce::String message;
    if (recordSequence != nullptr && sequencerHoldsHits(*recordSequence))
    {
        // A hit that never got a time took no part in the pattern.
        auto& events = recordSequence->events;
        events.erase(std::remove_if(events.begin(), events.end(), [](const Event& e) { return e.time < 0.0; }),
                     events.end());
        // Unstamped events must be gone by now, as wrapping leaves negative times alone. Closing
        // comes after it, so that the added note-offs sit at the loop's end.
        wrapIntoLoop(*recordSequence, recordSequence->length);
        closeHangingNotes(*recordSequence, recordSequence->length);
        if (writeMidiFile(filePath, recordSequence.get()))
        {
            if (owner != nullptr)
                owner->sequenceWritten(filePath.getFullPathName());
            return;
        }
        message = writeFailedMessage;
    }
    if (owner != nullptr)
        owner->sequenceFinished(message);
}

std::unique_ptr<Sequencer::Replay> Sequencer::makeReplay(const Sequence& built, int fromRecording) const
{
    auto r = std::make_unique<Replay>();
    r->built = built;
    r->recording = fromRecording;
    // Room for every event is made here on the message thread; the audio thread then refills
    // working and selected within it.
    r->working.reserve(built.events.size());
    r->selected.reserve(built.events.size());
    r->resetWorking();
    return r;
}

void Sequencer::publishLoadedReplay()
{
    const realtime::RestWake::Change change;
    if (loadedSequence == nullptr)
    {
        auto none = std::make_unique<Replay>();
        // Unloading takes the same path as loading: an invalid Replay makes takeHandOffs let go of
        // the old one.
        none->valid = false;
        loadedHandOff.publish(none.release());
        return;
    }
    loadedSequence->appliedQuantize = replayQuantize;
    // Quantizes a copy, so loadedSequence keeps its original times and another setting doesn't add
    // to earlier rounding.
    Sequence built = *loadedSequence;
    quantize(built, replayQuantize);
    sortByUnits(built);
    markDuplicates(built);
    loadedHandOff.publish(makeReplay(built, -1).release());
}

void Sequencer::publishRecordedReplay()
{
    const realtime::RestWake::Change change;
    recordingChanged = false;
    if (recordSequence == nullptr || !(loopLengthSeen > 0.0))
        return;
    // Only completed passes are heard. With length 2000 and passSeen 1, a hit at 1500 is included
    // and one at 2300 waits for the next pass.
    const double limit = passSeen * loopLengthSeen;
    Sequence built;
    built.length = loopLengthSeen;
    for (const auto& e : recordSequence->events)
        if (e.time != -1.0 && e.active && e.time <= limit)
            built.events.push_back(e);
    // The replay after the recording is not rebuilt from an older loaded sequence.
    replayQuantize = -1.0;
    if (loadedSequence != nullptr)
        loadedSequence->appliedQuantize = -1.0;
    const double drumQuantize = kit.getPackDrumQuantize();
    // Snapping comes before wrapping: on a grid of 62.5 units a note-on at 1990 moves to 2000,
    // which wraps to the start of a 2000-unit loop.
    quantize(built, drumQuantize > 0.0 ? drumQuantize : 0.125);
    wrapIntoLoop(built, loopLengthSeen);
    sortByUnits(built);
    markDuplicates(built);
    recordedHandOff.publish(makeReplay(built, recordingId).release());
}

//==============================================================================
// Audio thread

void Sequencer::report(NewsKind kind, double value) noexcept
{
    // Tagged with the audio thread's recording id, so the message thread can tell news of an
    // earlier recording. The relay is asked once at the end of the block.
    news.push({ kind, audioRecordingId, value });
    newsWaiting = true;
}

void Sequencer::setArmed(bool on) noexcept
{
    // recordArmed is the audio thread's own flag; armed is the copy the message thread reads.
    recordArmed = on;
    armed.store(on);
}

void Sequencer::takeHandOffs() noexcept
{
    if (auto* next = loadedHandOff.exchange(loadedReplay))
    {
        // Has to be worked out before loadedReplay is overwritten, as it compares with the old
        // pointer.
        const bool wasPlaying = replay != nullptr && replay == loadedReplay;
        loadedReplay = next;
        if (wasPlaying || (replay != nullptr && state.load() == 0))
            replay = next->valid ? next : nullptr;
        if (replay == next)
        {
            next->resetWorking();
            // The new list may be shorter, so the index is held within it.
            playIndex = std::min(playIndex, (int) next->working.size());
        }
    }
    if (auto* next = recordedHandOff.exchange(recordedReplay))
    {
        const bool wasPlaying = replay != nullptr && replay == recordedReplay;
        recordedReplay = next;
        if (wasPlaying)
        {
            // A replay from another recording is not played on.
            replay = next->recording == audioRecordingId ? next : nullptr;
            playIndex = std::min(playIndex, (int) next->working.size());
        }
    }
}

void Sequencer::takeCommands() noexcept
{
    Command c;
    while (commands.pop(c))
    {
        switch (c.kind)
        {
            case CommandKind::start:
                pendingHits.clear();
                audioRecordingId = c.recording;
                recording = true;
                loopLength = c.loopLength;
                passCount = c.passCount;
                overdubOntoLoaded = c.overdubOntoLoaded;
                positionInLoop = 0.0;
                recordPosition = 0.0;
                // Without waiting, the start beat is the one updateState notes on entering state
                // 1; otherwise process sets it once waitForQuantizedStart is cleared.
                startTaken = !c.wait;
                noteOnSincePass = false;
                stopRequested = false;
                setArmed(true);
                break;
            case CommandKind::stop:
                if (recordArmed && c.recording == audioRecordingId)
                    stopRequested = true;
                break;
            case CommandKind::clear: clearPending = true; break;
            case CommandKind::hit:
                if (c.recording != audioRecordingId)
                    break;
                if ((int) pendingHits.size() < hitCapacity)
                    pendingHits.push_back(c); // within the reserved room
                else
                    ++droppedHits;
                break;
        }
    }
}

void Sequencer::changeState(int newState) noexcept
{
    const int old = state.load();
    previousState = old;
    state.store(newState);
    // Leaving idle is not reported; only the end of a replay or a recording matters to the message
    // thread.
    if (old != 2)
        report(NewsKind::stateLeft, (double) old);
}

// Makes at most one transition per block. Arming during a replay thus goes from 0 to 2 in one
// block and from 2 to 1 in the next.
void Sequencer::updateState(double beat) noexcept
{
    const int s = state.load();
    const bool on = replayOn.load();
    if (s == 2 && on && !recordArmed)
    {
        if (loadedReplay != nullptr && loadedReplay->valid)
        {
            replay = loadedReplay;
            replay->resetWorking();
        }
        // Without a valid loaded replay the one last in use is taken; if there is none, the state
        // stays idle.
        if (replay != nullptr)
        {
            playIndex = 0;
            lastPosition = 0.0;
            changeState(0);
        }
    }
    else if (s == 0 && (recordArmed || !on))
        changeState(2);
    else if (recordArmed && s == 2)
    {
        positionInLoop = 0.0;
        undoCount.store(0);
        recordStartBeat = beat;
        changeState(1);
    }
    else if (s == 1 && !recordArmed)
    {
        stopRequested = false;
        recording = false;
        changeState(0);
    }
}

// True only if process would have nothing to do. Held cells count as work, since it is process
// that releases them.
bool Sequencer::isQuiet() const noexcept
{
    if (state.load() != 2 || replayOn.load() || recordArmed || commands.getNumReady() != 0)
        return false;
    return activeCells.none();
}

void Sequencer::processQuiet() noexcept
{
    takeHandOffs();
    replayEventCount.store(replay != nullptr ? (int) replay->working.size() : 0);
    if (newsWaiting)
    {
        newsWaiting = false;
        relay.request();
    }
}

// Runs one block. Hand-offs and commands come first so that the state change sees them; hits are
// stamped last, once advanceRecording has set the position.
void Sequencer::process(double progress, double beat)
{
    takeHandOffs();
    takeCommands();
    if (!replayOn.load())
        releaseActiveCells();
    updateState(beat);

    const int s = state.load();
    if (s == 0 && replay != nullptr)
        playUntil(progress * replay->built.length);
    else if (s == 1 && recording)
    {
        // While waiting, the start beat moves along with the current beat, so the recording
        // position stands still.
        if (waitForQuantizedStart.load())
            recordStartBeat = beat;
        else if (!startTaken)
        {
            startTaken = true;
            recordStartBeat = beat;
        }
        double x = (beat - recordStartBeat) * unitsPerBeat;
        if (overdubOntoLoaded)
            x += loopLength;
        advanceRecording(x);
        if (passCount > 0 || kit.getOverdub())
            playRecordedReplay(x);
        stampHits();
        recordProgress.store(recordArmed && loopLength > 0.0 ? positionInLoop / loopLength : 0.0);
    }
    replayEventCount.store(replay != nullptr ? (int) replay->working.size() : 0);
    if (newsWaiting)
    {
        newsWaiting = false;
        relay.request();
    }
}

// Moves the recording to x units since its start and handles clear, stop and the loop's end.
void Sequencer::advanceRecording(double x) noexcept
{
    if (clearPending)
    {
        // No dropped news is needed for these hits, because cleared empties the message thread's
        // list as a whole.
        pendingHits.clear();
        droppedHits = 0;
        report(NewsKind::cleared, 0.0);
        clearPending = false;
    }
    recordPosition = x;
    positionInLoop = x - passCount * loopLength;
    if (stopRequested)
    {
        replayOn.store(false);
        // The state stays 1 for the rest of this block, so hits already taken still get their
        // stamp.
        setArmed(false);
        stopRequested = false;
    }
    if (positionInLoop > loopLength)
    {
        if (kit.getOverdub())
        {
            // With length 2000, x = 2010 gives lround(1.005) = 1, and the position becomes 10.
            const auto n = (juce::int32) std::lround(x / loopLength);
            if (n != passCount)
            {
                passCount = n;
                report(NewsKind::pass, (double) n);
                // A pass without a note-on adds nothing to undo.
                if (noteOnSincePass)
                {
                    noteOnSincePass = false;
                    undoCount.fetch_add(1);
                    report(NewsKind::close, passCount * loopLength);
                }
            }
            // Puts the last position at the loop's end, so the next playUntil sees a step back and
            // starts over.
            lastPosition = loopLength;
            positionInLoop = x - passCount * loopLength;
        }
        else
            setArmed(false);
    }
}

void Sequencer::playRecordedReplay(double x) noexcept
{
    if (!(loopLength > 0.0))
        return;
    Replay* built =
        recordedReplay != nullptr && recordedReplay->recording == audioRecordingId ? recordedReplay : nullptr;
    if (replay != built)
    {
        replay = built;
        playIndex = 0;
    }
    // Every block starts again from built, so events playUntil switched off in the last one are
    // active again.
    if (replay != nullptr)
        replay->resetWorking();
    const bool hasEvents = replay != nullptr && !replay->working.empty();
    if (replayOn.load() != hasEvents)
    {
        replayOn.store(hasEvents);
        // Makes playUntil begin at the top of the list when playback sets in mid-loop; events too
        // far behind are then passed over by its late limit.
        if (hasEvents)
            lastPosition = loopLength;
    }
    if (replay != nullptr)
        playUntil(std::fmod(x, loopLength));
}

void Sequencer::stampHits() noexcept
{
    for (const auto& hit : pendingHits)
    {
        // All hits taken in one block get the same position.
        report(NewsKind::stamp, recordPosition);
        if (hit.noteKind == 0)
            noteOnSincePass = true;
    }
    pendingHits.clear();
    // Hits over capacity came after the accepted ones, so they are reported after the stamps to
    // match the order of the events.
    for (; droppedHits > 0; --droppedHits)
        report(NewsKind::dropped, 0.0);
}

void Sequencer::releaseActiveCells() noexcept
{
    if (activeCells.none())
        return;
    for (int cell = 0; cell < maxCells; ++cell)
        if (activeCells[(size_t) cell])
        {
            activeCells[(size_t) cell] = false;
            kit.triggerFromSequence(false, cell);
        }
}

// Triggers the events due up to position, given in units within the loop. Callers make sure that
// replay is not null.
void Sequencer::playUntil(double position) noexcept
{
    // A step back means the loop has begun again: held cells are released and the list starts from
    // the top.
    if (position < lastPosition)
    {
        releaseActiveCells();
        playIndex = 0;
    }
    lastPosition = position;
    auto& events = replay->working;
    auto& selected = replay->selected;
    selected.clear();
    while (replayOn.load() && playIndex < (int) events.size())
    {
        const auto& e = events[(size_t) playIndex];
        if (e.active)
        {
            // The list is sorted by time, so the first active event still ahead ends the search;
            // playIndex stays on it for the next block.
            if (e.time < 0.0 || e.time > lastPosition)
                break;
            if (e.cell >= 0 && e.cell < maxCells && kit.hasDrumPad(e.cell) && (!e.duplicate || !kit.isGatePad(e.cell))
                && position - e.time < sequencerLateLimit && selected.size() < selected.capacity())
            {
                selected.push_back(playIndex);
                activeCells[(size_t) e.cell] = e.kind == 0;
            }
        }
        ++playIndex;
    }
    if (selected.empty())
        return;
    // Two of one cell and kind in the same block: the later one is dropped from the replay for good.
    std::sort(selected.begin(), selected.end(),
              [&](int a, int b) { return sequencerCellOrder(events[(size_t) a], events[(size_t) b]); });
    // Sorted by cell, repeats are neighbours. On, off, on of one cell in a block all play, since
    // no two neighbours are of the same kind.
    for (size_t k = 1; k < selected.size(); ++k)
    {
        const auto& before = events[(size_t) selected[k - 1]];
        auto& e = events[(size_t) selected[k]];
        if (before.cell == e.cell && before.kind == e.kind)
            e.active = false;
    }
    // Back to list order, so the kit is triggered in time order rather than by cell.
    std::sort(selected.begin(), selected.end());
    for (int i : selected)
    {
        const auto& e = events[(size_t) i];
        if (e.active)
            kit.triggerFromSequence(e.kind == 0, e.cell);
    }
}
} // namespace tarvelion_engine
