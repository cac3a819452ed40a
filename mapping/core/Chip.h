#pragma once

#include "foundation/core/Notifier.h"
#include "foundation/core/RefCounted.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace mapping
{
class Chip;
class ChipPin;

/** Hears every traversal of the pins it listens to. */
class ChipPinListener
{
public:
    virtual ~ChipPinListener() = default;
    virtual void pinTraversed(const ChipPin* pin) = 0;
};

/** A typed pin of a chip. Values are pushed: setting an output pin runs the whole downstream cascade,
    depth first, before the setter returns. Message thread only; no locks. */
class ChipPin : public core::RefCounted
{
public:
    enum Direction : int32_t
    {
        None = 0,
        Input = 1,
        Output = 2
    };

    /** Traversals nested deeper than this on one thread are dropped, so that a loop in a graph (a pin
        wired to itself, a cycle through chips) ends instead of overflowing the stack. */
    static constexpr int maxTraversalDepth = 256;

    explicit ChipPin(Chip* owner);
    ~ChipPin() override;

    /** May this pin send its value to the other pin (asked of the source). */
    virtual bool isCompatibleWith(const ChipPin* other) const = 0;
    /** Takes the other pin's value when it is of a compatible kind, then traverses; false otherwise. */
    virtual bool copyFrom(const ChipPin* other) = 0;
    /** Parses the text into the value and traverses when asked; false leaves the value unchanged. */
    virtual bool setValueFromString(const juce::String& text, bool shouldTraverse) = 0;
    virtual bool getValueAsString(juce::String& text) const = 0;
    virtual juce::String getDefaultValueString() const = 0;

    /** Adds a destination after the others; false for null, an incompatible pin or one already connected. */
    bool connect(ChipPin* destination);
    bool disconnect(ChipPin* destination);

    /** Tells the listeners, then hands the value to every destination (an output) or to the owner
        chip (an input). */
    void traverse();

    void addListener(ChipPinListener* listener) { listeners.addListener(listener); }
    void removeListener(ChipPinListener* listener) { listeners.removeListener(listener); }

    void setEnabled(bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    bool isEnabled() const noexcept { return enabled; }
    Direction getDirection() const noexcept { return direction; }
    Chip* getOwner() const noexcept { return owner; }

private:
    friend class Chip;

    Direction direction = None;
    Chip* owner;
    bool enabled = true;
    std::vector<ChipPin*> connections; // destinations, walked in the order they were connected; not owned
    core::Notifier<ChipPin, ChipPinListener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ChipPin)
};

/** The pins of one direction of one chip: owned in the order added, found by name. */
class PinTable
{
public:
    /** Names ordered by code point, case-sensitive; a later pin under a taken name hides the earlier one. */
    using NameIndex = std::map<juce::String, ChipPin*>;
    using const_iterator = NameIndex::const_iterator;

    void add(const juce::String& name, ChipPin* pin);
    ChipPin* find(const juce::String& name) const;
    const_iterator begin() const { return byName.begin(); }
    const_iterator end() const { return byName.end(); }

private:
    std::vector<std::pair<core::Ref<ChipPin>, juce::String>> entries;
    NameIndex byName;
};

/** A node of a mapping graph: owns its input and output pins and computes its outputs when an input
    has changed. */
class Chip : public core::RefCounted
{
public:
    using PinIterator = PinTable::const_iterator;

    Chip() = default;
    ~Chip() override = default;

    /** Called by the traversal of an input pin, whose value has just arrived. */
    virtual void inputChanged(ChipPin* input) = 0;

    /** Adds an input and sets it to the default text without sending anything (the pin is disabled
        meanwhile); a text the pin refuses leaves its initial value. */
    void addInputPin(const juce::String& name, ChipPin* pin, const juce::String& defaultText);
    void addOutputPin(const juce::String& name, ChipPin* pin);

    /** Null for the empty name or a name not present. */
    ChipPin* getInputPin(const juce::String& name) const;
    ChipPin* getOutputPin(const juce::String& name) const;

    PinIterator inputPinsBegin() const { return inputs.begin(); }
    PinIterator inputPinsEnd() const { return inputs.end(); }
    PinIterator outputPinsBegin() const { return outputs.begin(); }
    PinIterator outputPinsEnd() const { return outputs.end(); }

private:
    // Declared in this order so that the outputs are released before the inputs.
    PinTable inputs;
    PinTable outputs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Chip)
};
} // namespace mapping
