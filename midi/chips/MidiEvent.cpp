#include "midi/chips/MidiEvent.h"

namespace midi
{
void MidiEventPin::setEvent(const MidiEvent& newEvent)
{
    event = newEvent;
    traverse();
}

bool MidiEventPin::isCompatibleWith(const mapping::ChipPin* other) const
{
    return dynamic_cast<const MidiEventPin*>(other) != nullptr;
}

bool MidiEventPin::copyFrom(const mapping::ChipPin* other)
{
    const auto* source = dynamic_cast<const MidiEventPin*>(other);
    if (source == nullptr)
        return false;
    setEvent(source->event);
    return true;
}
} // namespace midi
