#pragma once

#include "midi/chips/MidiEventChips.h"
#include "plinth/events/Blinker.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <vector>

namespace midi
{
/** An ordered list of MIDI events played into a buffer pin: all at once (plain), one at a time each
    for its duration (looping, on its own timer or on the shared 500 ms and 300 ms blinkers), or as
    the "on" and "off" halves of a ring of elements of which a value selects one (map), the first ones
    (fillingMap) or one event alone (simpleMap). Events whose value is "%" take the value handed with
    setValue. Not locked: the owner plays, stops and sets values under its own lock; the steps run on
    the message thread. */
class MidiSequence : public plinth::BlinkingElement, public juce::Timer, public control::Event
{
public:
    explicit MidiSequence(MidiBufferPin* output);
    /** Same events, flags, position, mapped index, id, pin and modulus; stopped and on no blinker. */
    MidiSequence(const MidiSequence& other);
    ~MidiSequence() override;

    void blink(bool on) override;
    void timerCallback() override;

    /** The id. */
    int getId() const override { return id; }
    /** Each event's text followed by "-". */
    juce::String toString() const override;
    juce::String toDisplayString() const override { return toString(); }
    /** A "MidiSequence" element holding the sequence. */
    std::unique_ptr<juce::XmlElement> toXml() const override;
    /** Replaces the events by the element's "midi" children; false on an event it cannot read (what
        was read stays) and for a map or fillingMap with an odd number of events. */
    bool fromXml(const juce::XmlElement& element) override;
    MidiSequence* clone() const override { return new MidiSequence(*this); }
    /** Appends the settings element (when a kind is set) and one "midi" element per event. */
    virtual void writeXml(juce::XmlElement& parent) const;

    /** Copies the event in, unless its duration does not suit: a looping sequence takes only events
        with a duration, any other only events without. */
    void addEvent(const MidiEvent& event, int durationMs = 0);
    /** Deletes the events; flags, position, mapped index and modulus stay. */
    void clear();
    int getNumEvents() const noexcept { return static_cast<int>(events.size()); }
    const MidiEvent& getEvent(int index) const { return events[static_cast<size_t>(index)].event; }
    int getDuration(int index) const { return events[static_cast<size_t>(index)].duration; }

    void setLoop(bool on);
    void setMap(bool on);
    void setFillingMap(bool on);
    void setSimpleMap(bool on);
    bool isLooping() const noexcept { return loop; }
    bool isMap() const noexcept { return map; }
    bool isFillingMap() const noexcept { return fillingMap; }
    bool isSimpleMap() const noexcept { return simpleMap; }
    bool isMapped() const noexcept { return map || fillingMap || simpleMap; }

    /** Values are taken modulo this first when it is above 0. */
    void setModulus(int newModulus) noexcept { modulus = newModulus; }
    int getModulus() const noexcept { return modulus; }
    bool hasValuePlaceholders() const noexcept { return placeholders; }
    int getMappedIndex() const noexcept { return mappedIndex; }
    int getPosition() const noexcept { return position; }
    bool isAttachedToBlinker() const noexcept { return attachedToBlinker; }
    MidiBufferPin* getOutput() const noexcept { return output; }
    /** The owner's lock, under which it plays and stops the sequence from other threads: the steps
        on the message thread take it too, skipping a step while it is held elsewhere (blocking
        there could meet the owner waiting for the blinker). Not owned; null for none. */
    void setStepLock(juce::CriticalSection* ownerLock) noexcept { stepLock = ownerLock; }

    /** Selects the mapped element or event, or fills the "%" values (x 127, x 16383 for the pitch
        wheel). */
    void setValue(double x);
    /** Sends from the mapped index (mapped kinds) or from the first event; with immediate the batch
        is delivered on this thread when its last message is added. */
    void play(bool immediate);
    /** Back to the first event, timer stopped, off the blinker. */
    void stop();
    /** Exactly one event, of the event's key. */
    bool isSingleEventWithKey(const MidiEvent* event) const;

private:
    struct Entry
    {
        MidiEvent event;
        int duration = 0;
        bool placeholder = false;
    };

    void playFrom(int index, bool immediate);
    void send(int index);
    void attachTo(plinth::Blinker& blinker);
    void leaveBlinker();

    std::vector<Entry> events;
    bool loop = false, map = false, fillingMap = false, simpleMap = false;
    int position = 0;
    bool attachedToBlinker = false;
    int mappedIndex = 0;
    const int id;
    MidiBufferPin* output;
    bool placeholders = false;
    int modulus = 0;
    juce::CriticalSection* stepLock = nullptr;

    JUCE_LEAK_DETECTOR(MidiSequence)
};
} // namespace midi
