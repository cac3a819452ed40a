/*
 * Stores MIDI events and sends them to a buffer pin in one of five ways, chosen by four flags of
 * which at most one is set. setValue only works out what is due; play sends it. Both play and the
 * timed steps end in playFrom, which sends and then either arranges the next step or takes the
 * sequence off timer and blinker. The steps, timerCallback and blink, advance position and pass -1
 * to mean that position.
 */
#include "midi/MidiSequence.h"

#include <atomic>
#include <cmath>

namespace midi
{
namespace
{
std::atomic<int> sequenceNextId { 1 };

/** Holds the owner's lock when it can be had at once (or when there is none). */
struct SequenceStepGuard
{
    // Does not wait: the caller has to test held before touching the sequence, and the destructor
    // leaves the lock only if it was entered here.
    explicit SequenceStepGuard(juce::CriticalSection* l) : lock(l), held(l == nullptr || l->tryEnter()) {}
    ~SequenceStepGuard()
    {
        if (lock != nullptr && held)
            lock->exit();
    }
    juce::CriticalSection* const lock;
    const bool held;
};

bool sequenceReadFlag(const juce::XmlElement& element, const char* name) { return element.getBoolAttribute(name); }
} // namespace

MidiSequence::MidiSequence(MidiBufferPin* outputPin) : id(sequenceNextId++), output(outputPin) {}

// The timer and blinker bases start fresh, so a copy of a playing sequence does not step until it
// is played. It points to the same pin and step lock, which must outlive it too.
MidiSequence::MidiSequence(const MidiSequence& other)
    : plinth::BlinkingElement(), juce::Timer(), control::Event(other), events(other.events), loop(other.loop),
      map(other.map), fillingMap(other.fillingMap), simpleMap(other.simpleMap), position(other.position),
      mappedIndex(other.mappedIndex), id(other.id), output(other.output), placeholders(other.placeholders),
      modulus(other.modulus), stepLock(other.stepLock)
{
}

MidiSequence::~MidiSequence()
{
    leaveBlinker();
    stopTimer();
}

// At most one kind is on: setting one clears the other three, while switching it off leaves them
// alone.
void MidiSequence::setLoop(bool on)
{
    loop = on;
    if (on)
        map = fillingMap = simpleMap = false;
}

void MidiSequence::setMap(bool on)
{
    map = on;
    if (on)
        fillingMap = simpleMap = loop = false;
}

void MidiSequence::setFillingMap(bool on)
{
    fillingMap = on;
    if (on)
        map = simpleMap = loop = false;
}

void MidiSequence::setSimpleMap(bool on)
{
    simpleMap = on;
    if (on)
        map = fillingMap = loop = false;
}

void MidiSequence::addEvent(const MidiEvent& event, int durationMs)
{
    // A loop would end at an event without a duration, as playFrom schedules a step only for one
    // above 0. Unsuitable events are dropped without a report, so the loop flag has to be set
    // before adding.
    if (loop ? durationMs == 0 : durationMs != 0)
        return;
    Entry entry { event, durationMs, event.matchesAnyValue() };
    events.push_back(std::move(entry));
    if (isMapped() || events.back().placeholder)
        placeholders = true;
}

void MidiSequence::clear() { events.clear(); }

juce::String MidiSequence::toString() const
{
    juce::String text;
    for (const auto& entry : events)
        text << entry.event.toString() << "-";
    return text;
}

std::unique_ptr<juce::XmlElement> MidiSequence::toXml() const
{
    auto element = std::make_unique<juce::XmlElement>("MidiSequence");
    writeXml(*element);
    return element;
}

void MidiSequence::writeXml(juce::XmlElement& parent) const
{
    // Settings go first because fromXml reads in order: a loop's event with duration 200 read
    // before the flag would be dropped by addEvent.
    if (loop || map || fillingMap || simpleMap)
    {
        auto* settings = parent.createNewChildElement("midi");
        if (loop)
            settings->setAttribute("loop", "1");
        if (map)
            settings->setAttribute("map", "1");
        if (fillingMap)
            settings->setAttribute("fillingMap", "1");
        if (simpleMap)
            settings->setAttribute("simpleMap", "1");
    }
    for (const auto& entry : events)
    {
        auto element = entry.event.toXml();
        if (entry.duration > 0)
            element->setAttribute("duration", entry.duration);
        parent.addChildElement(element.release());
    }
}

bool MidiSequence::fromXml(const juce::XmlElement& element)
{
    events.clear();
    for (const auto* child : element.getChildWithTagNameIterator("midi"))
    {
        if (child->hasAttribute("loop"))
            setLoop(sequenceReadFlag(*child, "loop"));
        else if (child->hasAttribute("map"))
            setMap(sequenceReadFlag(*child, "map"));
        else if (child->hasAttribute("fillingMap"))
            setFillingMap(sequenceReadFlag(*child, "fillingMap"));
        else if (child->hasAttribute("simpleMap"))
            setSimpleMap(sequenceReadFlag(*child, "simpleMap"));
        else
        {
            MidiEvent event;
            if (!event.fromXml(*child))
                return false;
            addEvent(event, child->getIntAttribute("duration", 0));
        }
    }
    // Maps pair each on event with the off event half a list further: of 8 events, 0 to 3 are on
    // and 4 to 7 off.
    return !((map || fillingMap) && events.size() % 2 != 0);
}

void MidiSequence::setValue(double x)
{
    // Brings x into 0..1: with modulus 128, 300 leaves 44 and gives 0.34375, while -32 gives
    // -0.25, moved up to 0.75.
    if (modulus > 0)
    {
        x = std::fmod(x, static_cast<double>(modulus)) / modulus;
        if (x < 0)
            x += 1.0;
    }
    const int n = getNumEvents();
    const int h = n / 2;
    // Exactly 0 means no element, stored as -1. With 4 elements, 0.5 gives floor(1.5) = 1 and 1.0
    // gives 3. In a simpleMap of 4 events 1.0 gives 4, which playFrom limits to 3.
    if (map || fillingMap)
        mappedIndex = x == 0.0 ? -1 : static_cast<int>(std::floor(x * (h - 1)));
    else if (simpleMap)
        mappedIndex = static_cast<int>(std::floor(x * n));
    else
        for (auto& entry : events)
            if (entry.placeholder)
            {
                // A value beyond 0..1 (a real control without a modulus) shows the nearest end.
                const int top = entry.event.isPitchWheel() ? 16383 : 127;
                // Truncated, not rounded: 0.5 gives 63, or 8191 for the pitch wheel.
                entry.event.setValue(juce::jlimit(0, top, static_cast<int>(x * top)));
            }
}

void MidiSequence::play(bool immediate) { playFrom(isMapped() ? mappedIndex : 0, immediate); }

void MidiSequence::stop()
{
    position = 0;
    attachedToBlinker = false;
    stopTimer();
    leaveBlinker();
}

bool MidiSequence::isSingleEventWithKey(const MidiEvent* event) const
{
    return event != nullptr && events.size() == 1 && events.front().event.getId() == event->getId();
}

void MidiSequence::send(int index) { output->addEvent(events[static_cast<size_t>(index)].event.getMessage()); }

// For the maps -1 means that no element is on; for plain and looping sequences it means the
// current position.
void MidiSequence::playFrom(int a, bool immediate)
{
    const int n = getNumEvents();
    const int h = n / 2;
    if (simpleMap)
        a = std::min(a, n - 1);
    else if (!map && !fillingMap)
    {
        if (a == -1)
            a = position;
        if (a >= n || a < 0)
            return;
        position = a;
    }
    if (output == nullptr)
        return;

    const auto flagIf = [this, immediate](bool last) {
        if (immediate && last)
            output->flushImmediately = true;
    };
    if (immediate && n == 1)
        output->flushImmediately = true;

    if (fillingMap)
    {
        // With 4 elements and a = 1 this sends events 0 and 1, then the offs 6 and 7. With a = -1
        // the first loop is skipped and 4 to 7 go out.
        const int on = std::min(a, h - 1);
        for (int i = 0; i <= on; ++i)
        {
            flagIf(i == h - 1);
            send(i);
        }
        for (int i = std::max(a + 1, 0); i < h; ++i)
        {
            flagIf(i == h - 1);
            send(h + i);
        }
    }
    else if (map)
    {
        if (a >= 0 && a < h)
            send(a);
        // The element that is on gets no off event, so the batch ends one earlier when it is the
        // last: with h = 4 and a = 3, events 3, 4, 5, 6 are sent and i = 2 is flagged.
        const int lastOff = a == h - 1 ? h - 2 : h - 1;
        for (int i = 0; i < h; ++i)
        {
            if (i == a)
                continue;
            flagIf(i == lastOff);
            send(h + i);
        }
    }
    else if (simpleMap)
    {
        if (a >= 0)
        {
            flagIf(true);
            send(a);
        }
    }
    else
    {
        flagIf(!loop && n == 1);
        send(a);
        if (!loop)
            for (int i = 1; i < n; ++i)
            {
                flagIf(i == n - 1);
                send(i);
            }
    }
    output->flushImmediately = false;

    const int d = a >= 0 && a < n ? events[static_cast<size_t>(a)].duration : 0;
    if (d > 0)
    {
        auto* slow = plinth::SlowBlinker::getInstance();
        auto* fast = plinth::FastBlinker::getInstance();
        if (d == slow->getBlinkPeriod())
            attachTo(*slow);
        else if (d == fast->getBlinkPeriod())
            attachTo(*fast);
        else if (!isTimerRunning())
            startTimer(d);
        else
            leaveBlinker();
        return;
    }
    stopTimer();
    attachedToBlinker = false;
    leaveBlinker();
}

void MidiSequence::attachTo(plinth::Blinker& blinker)
{
    if (getBlinker() != &blinker)
    {
        leaveBlinker();
        blinker.addElement(this);
    }
    attachedToBlinker = true;
}

void MidiSequence::leaveBlinker()
{
    if (getBlinker() != nullptr)
        stopBlinking();
}

void MidiSequence::timerCallback()
{
    const SequenceStepGuard guard(stepLock);
    if (!guard.held)
        return; // the timer comes again after this event's duration
    const int n = getNumEvents();
    ++position;
    if (loop && n > 0)
        position %= n;
    // Has to come before playFrom, which starts the timer only when none is running; otherwise the
    // next event would inherit this one's duration.
    stopTimer();
    playFrom(-1, false);
}

void MidiSequence::blink(bool on)
{
    const SequenceStepGuard guard(stepLock);
    if (!guard.held)
        return;
    const int n = getNumEvents();
    if (n == 2)
    {
        // With two events the phase decides: position is rounded up to even, so on plays event 0
        // and off plays event 1. At position 1, on gives 2, wrapped to 0. A step skipped for the
        // lock thus does not swap the two.
        position += position % 2;
        if (!on)
            ++position;
    }
    else
        ++position;
    if (loop && n > 0)
        position %= n;
    playFrom(-1, false);
}
} // namespace midi
