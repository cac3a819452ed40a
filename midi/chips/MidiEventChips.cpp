/*
 * Moves MIDI events through a mapping graph and gathers outgoing messages into buffers. The event
 * chips work inside inputChanged: they read the event held by their input pin, then push an event
 * or set value pins, keeping no event state of their own. MidiBufferPin instead collects messages
 * under its lock and hands them on by traversal, after which flush empties it. The two creator
 * pointers are shared by the whole process and must be set before the create functions are called,
 * or these use their fallbacks.
 */
#include "midi/chips/MidiEventChips.h"

#include <algorithm>

namespace midi
{
using mapping::addInput;
using mapping::addOutput;

namespace
{
MidiEventQueueCreator midiChipsQueueCreator = nullptr;
MidiIOSelectorCreator midiChipsSelectorCreator = nullptr;

/** The generators' one sequence, repeatable from its fixed seed. */
juce::Random& midiChipsGeneratorRandom()
{
    // Built on first use and shared, so the values one generator gets depend on how often the
    // others have drawn in between.
    static juce::Random random(1);
    return random;
}

/** "Command": which messages pass, by index. */
mapping::EnumPin* midiChipsAddCommandPin(mapping::Chip& chip)
{
    auto* pin = new mapping::EnumPin(&chip);
    // The position in this list is the index that MidiEventFilter::inputChanged switches on, from
    // 0 for "Note" to 3 for "CC"; reordering the items changes what passes.
    for (const char* item : { "Note", "Note OFF", "Note ON", "CC" })
        pin->addItem(item);
    chip.addInputPin("Command", pin, pin->getDefaultValueString());
    return pin;
}
} // namespace

// A delivery still pending would otherwise call flush on a destroyed pin.
MidiBufferPin::~MidiBufferPin() { cancelPendingUpdate(); }

void MidiBufferPin::addEvent(const juce::MidiMessage& message)
{
    {
        const juce::ScopedLock l(lock);
        buffer.addEvent(message, 0);
    }
    if (flushImmediately)
    {
        // This flush also delivers whatever earlier calls left waiting, so their pending callback
        // is dropped; it would only traverse an empty buffer. Without the flag, three adds before
        // the callback runs make one traversal carrying three messages.
        cancelPendingUpdate();
        flush();
    }
    else
        triggerAsyncUpdate();
}

void MidiBufferPin::setBuffer(const juce::MidiBuffer& newBuffer)
{
    {
        const juce::ScopedLock l(lock);
        buffer = newBuffer;
    }
    // Runs after the lock is released, so connected pins do their work without holding up other
    // threads. Unlike flush, this leaves the buffer filled.
    traverse();
}

juce::MidiBuffer MidiBufferPin::getBuffer() const
{
    const juce::ScopedLock l(lock);
    return buffer;
}

void MidiBufferPin::flush()
{
    // Must come before the clear: connected pins fetch the messages through copyFrom, which reads
    // this buffer during the traversal.
    traverse();
    const juce::ScopedLock l(lock);
    buffer.clear();
}

bool MidiBufferPin::isCompatibleWith(const mapping::ChipPin* other) const
{
    return dynamic_cast<const MidiBufferPin*>(other) != nullptr;
}

bool MidiBufferPin::copyFrom(const mapping::ChipPin* other)
{
    const auto* source = dynamic_cast<const MidiBufferPin*>(other);
    if (source == nullptr)
        return false;
    // The two locks are never held together: two pins copying each other cannot deadlock.
    const auto copied = source->getBuffer();
    {
        const juce::ScopedLock l(lock);
        buffer = copied;
    }
    traverse();
    return true;
}

// The "64 64" default is also the text that fourteenBitsNormal compares with, so the two must
// change together.
MidiEventDispatch::MidiEventDispatch()
    : incoming(addInput<MidiEventPin>(*this, "incoming")), trigger(addOutput<mapping::TriggerPin>(*this, "trigger")),
      logic(addOutput<mapping::LogicPin>(*this, "logic")), normal(addOutput<mapping::NormalPin>(*this, "normal")),
      timeStamp(addOutput<mapping::DoublePin>(*this, "timeStamp")),
      useCentered(addInput<mapping::LogicPin>(*this, "useCenteredCCandPW")),
      centerRange(addInput<mapping::Int2Pin>(*this, "centerCCandPWvalueRange", "64 64")),
      interpretAsNote(addInput<mapping::LogicPin>(*this, "interpretCCasNote"))
{
}

// The full range maps 0 to 0.0 and 16383 to 1.0. Plain division puts the wheel's centre, 8192, at
// about 0.50003, hence the exact 0.5. With a range of "8000 8400" any v from 8000 to 8400 gives
// 0.5, both ends included.
double MidiEventDispatch::fourteenBitsNormal(int v) const
{
    if (useCentered->getValue())
    {
        juce::String rangeText;
        centerRange->getValueAsString(rangeText);
        // The default range names the 7-bit centre; on 14 bits it stands for 0x2000 alone.
        if (rangeText == "64 64" ? v == 0x2000
                                 : static_cast<uint16_t>(centerRange->getFirst()) <= v
                                       && v <= static_cast<uint16_t>(centerRange->getSecond()))
            return 0.5;
    }
    return static_cast<float>(v) / 16383.0f;
}

// With the default range, 64 gives 0.5 instead of 64 / 127, about 0.504. Both bounds are
// inclusive, and a range whose first bound exceeds its second matches nothing.
double MidiEventDispatch::sevenBitsNormal(int c) const
{
    if (useCentered->getValue() && std::clamp(centerRange->getFirst(), 0, 255) <= c
        && c <= std::clamp(centerRange->getSecond(), 0, 255))
        return 0.5;
    return static_cast<float>(c) / 127.0f;
}

// Which pin changed is not examined: a call for an option pin handles the last event again. The
// time stamp is written first and for every kind of event, so 1.5 seconds reads 1500 before the
// value or trigger follows. Kinds without a branch update the time stamp alone.
void MidiEventDispatch::inputChanged(mapping::ChipPin*)
{
    const auto& event = incoming->getEvent();
    timeStamp->setValue(event.getTimeStamp() * 1000.0);
    if (event.isNote())
        logic->setValue(event.isNoteOnWithVelocity());
    else if (event.isPitchWheel() || (event.isController() && event.isFourteenBits()))
    {
        const int v = event.getFourteenBitsValue();
        if (interpretAsNote->getValue())
            logic->setValue(v != 0);
        else
            normal->setValue(fourteenBitsNormal(v));
    }
    else if (event.isController())
    {
        const int c = event.getSecondDataByte();
        if (interpretAsNote->getValue())
            logic->setValue(c != 0);
        else
            normal->setValue(sevenBitsNormal(c));
    }
    else if (event.isProgramChange())
        trigger->trigger();
}

MidiEventFilter::MidiEventFilter()
    : incoming(addInput<MidiEventPin>(*this, "incoming")), command(midiChipsAddCommandPin(*this)),
      id(addInput<mapping::IntPin>(*this, "Id", "0")), value(addInput<mapping::IntPin>(*this, "Value", "0")),
      ignoreId(addInput<mapping::LogicPin>(*this, "ignore Id", "off")),
      ignoreValue(addInput<mapping::LogicPin>(*this, "ignore Value", "off")),
      outgoing(addOutput<MidiEventPin>(*this, "outgoing"))
{
}

void MidiEventFilter::inputChanged(mapping::ChipPin* changed)
{
    // Changed settings send nothing by themselves; they apply from the next incoming event.
    if (changed != incoming)
        return;
    const auto& event = incoming->getEvent();
    if (!event.isController() && !event.isNote())
        return;
    switch (command->getIndex())
    {
        case 0:
            if (!event.isNote())
                return;
            break;
        case 1:
            if (!event.isNote() || event.isNoteOnWithVelocity())
                return;
            break;
        case 2:
            if (!event.isNoteOnWithVelocity())
                return;
            break;
        case 3:
            if (!event.isController())
                return;
            break;
        default: return;
    }
    // Id means the controller number for controllers and the first data byte, the note number, for
    // notes.
    const bool controller = event.isController();
    if (!ignoreId->getValue()
        && id->getValue() != (controller ? event.getControllerNumber() : event.getFirstDataByte()))
        return;
    if (!ignoreValue->getValue())
    {
        // Value is compared with the full 14-bit value where there is one, otherwise with the
        // second data byte, which is a note's velocity. With Value 100, note 60 at velocity 99 is
        // stopped unless "ignore Value" is on.
        const int eventValue =
            controller && event.isFourteenBits() ? event.getFourteenBitsValue() : event.getSecondDataByte();
        if (value->getValue() != eventValue)
            return;
    }
    outgoing->pushEvent(event);
}

MidiEventGenerator::MidiEventGenerator()
    : input(addInput<mapping::TriggerPin>(*this, "input")), output(addOutput<MidiEventPin>(*this, "output"))
{
}

void MidiEventGenerator::inputChanged(mapping::ChipPin*)
{
    // The bound is exclusive, giving 0 to 127, the range of a 7-bit controller value.
    const auto value = midiChipsGeneratorRandom().nextInt(128);
    output->pushEvent(MidiEvent(juce::MidiMessage::controllerEvent(1, 1, value), MidiEvent::single));
}

MidiEventSource::MidiEventSource()
    : input(addInput<MidiEventPin>(*this, "input")), prototype(addInput<MidiEventPin>(*this, "prototype")),
      output(addOutput<MidiEventPin>(*this, "output"))
{
}

void MidiEventSource::inputChanged(mapping::ChipPin* changed)
{
    if (changed == input)
        output->pushEvent(input->getEvent());
}

MidiEventValueRetriever::MidiEventValueRetriever()
    : incoming(addInput<MidiEventPin>(*this, "incoming")),
      midiValue(addOutput<mapping::UnsignedCharPin>(*this, "midiValue")),
      hiResMidiValue(addOutput<mapping::UnsignedShortPin>(*this, "hiResMidiValue"))
{
}

void MidiEventValueRetriever::inputChanged(mapping::ChipPin* changed)
{
    if (changed != incoming)
        return;
    const auto& event = incoming->getEvent();
    // Returning here leaves both outputs at their previous values until the complete value
    // arrives.
    if (event.isMostSignificantOnly())
        return;
    // Each event writes one output and leaves the other as it was: a 14-bit controller sets
    // hiResMidiValue only. Kinds other than notes and controllers, such as a program change, set
    // midiValue to 0.
    if (event.isNote())
        midiValue->setValue(static_cast<unsigned char>(event.getSecondDataByte()));
    else if (event.isController() && event.isFourteenBits())
        hiResMidiValue->setValue(static_cast<unsigned short>(event.getFourteenBitsValue()));
    else if (event.isController())
        midiValue->setValue(static_cast<unsigned char>(event.getSecondDataByte()));
    else
        midiValue->setValue(0);
}

void setMidiEventQueueCreator(MidiEventQueueCreator creator) { midiChipsQueueCreator = creator; }

void setMidiIOSelectorCreator(MidiIOSelectorCreator creator) { midiChipsSelectorCreator = creator; }

MidiIOSelectorView createMidiIOSelector()
{
    return midiChipsSelectorCreator != nullptr ? midiChipsSelectorCreator() : MidiIOSelectorView();
}

mapping::Chip* createMidiEventQueue()
{
    return midiChipsQueueCreator != nullptr ? midiChipsQueueCreator() : new UnroutedMidiEventQueue();
}

// The pins are not kept in members because inputChanged is empty and nothing here writes the
// outputs.
UnroutedMidiEventQueue::UnroutedMidiEventQueue()
{
    addInput<mapping::StringPin>(*this, "midiInput");
    addInput<mapping::LogicPin>(*this, "enablingInput", "on");
    addInput<mapping::LogicPin>(*this, "hiResPin", "off");
    addOutput<mapping::LogicPin>(*this, "plugState");
    addOutput<MidiEventPin>(*this, "output");
}
} // namespace midi
