#include "mapping/core/Chip.h"

#include <algorithm>

namespace mapping
{
namespace
{
// The traversal nesting of the calling thread (graphs run on the message thread; timers and tests
// may drive others).
thread_local int chipTraversalDepth = 0;

struct ChipTraversalNesting
{
    ChipTraversalNesting() { ++chipTraversalDepth; }
    ~ChipTraversalNesting() { --chipTraversalDepth; }
    ChipTraversalNesting(const ChipTraversalNesting&) = delete;
    ChipTraversalNesting& operator=(const ChipTraversalNesting&) = delete;
};

using PinTraversedNotification = core::NullaryNotification<ChipPin, ChipPinListener, &ChipPinListener::pinTraversed>;
} // namespace

ChipPin::ChipPin(Chip* pinOwner) : owner(pinOwner) {}

ChipPin::~ChipPin() = default;

bool ChipPin::connect(ChipPin* destination)
{
    if (destination == nullptr || !isCompatibleWith(destination)
        || std::find(connections.begin(), connections.end(), destination) != connections.end())
        return false;
    connections.push_back(destination);
    return true;
}

bool ChipPin::disconnect(ChipPin* destination)
{
    const auto found = std::find(connections.begin(), connections.end(), destination);
    if (found == connections.end())
        return false;
    connections.erase(found);
    return true;
}

void ChipPin::traverse()
{
    if (!enabled || chipTraversalDepth >= maxTraversalDepth)
        return;
    const ChipTraversalNesting nesting;

    listeners.notify(this, PinTraversedNotification());

    switch (direction)
    {
        case Output:
            // Depth first, in connection order (a graph document's order): each destination's whole
            // cascade runs before the next one gets the value. By index, as a cascade may connect more.
            // Not by the destinations' addresses: that order follows the heap's layout, and the preset
            // circuits (an inc.-dec. fader's steps, a jog's stop timer) would then act differently from
            // one run to the next.
            for (size_t i = 0; i < connections.size(); ++i)
                connections[i]->copyFrom(this);
            break;
        case Input:
            if (owner != nullptr)
                owner->inputChanged(this);
            break;
        case None: break;
    }
}

void PinTable::add(const juce::String& name, ChipPin* pin)
{
    entries.emplace_back(pin, name);
    byName.insert_or_assign(name, pin);
}

ChipPin* PinTable::find(const juce::String& name) const
{
    auto found = byName.find(name);
    return found != byName.end() ? found->second : nullptr;
}

void Chip::addInputPin(const juce::String& name, ChipPin* pin, const juce::String& defaultText)
{
    inputs.add(name, pin);
    pin->direction = ChipPin::Input;
    pin->setEnabled(false);
    pin->setValueFromString(defaultText, true);
    pin->setEnabled(true);
}

void Chip::addOutputPin(const juce::String& name, ChipPin* pin)
{
    outputs.add(name, pin);
    pin->direction = ChipPin::Output;
}

ChipPin* Chip::getInputPin(const juce::String& name) const { return name.isEmpty() ? nullptr : inputs.find(name); }

ChipPin* Chip::getOutputPin(const juce::String& name) const { return name.isEmpty() ? nullptr : outputs.find(name); }
} // namespace mapping
