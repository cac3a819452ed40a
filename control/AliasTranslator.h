#pragma once

#include "control/ControlAddress.h"

#include <cstdint>
#include <optional>

namespace control
{
class ControlDescription;

/** What alias making reads of a controllable: its control descriptions, and the family (owner)
    names that the control centre has registered for addresses. The control centre, which lists
    every registered control, serves both. */
class AliasSource
{
public:
    virtual ~AliasSource() = default;

    virtual int getNumControls() = 0;
    virtual bool getControlDescription(int index, ControlDescription& description) = 0;
    /** The owner registered for exactly this address, or "[nil]". */
    virtual juce::String getOwnerName(const ControlAddress& address) = 0;
    /** A count that changes whenever what the source describes (its controls and their owners)
        may have changed, so that equal counts of one source mean equal aliases; none when the
        source does not keep one. */
    virtual std::optional<uint64_t> getContentVersion() { return std::nullopt; }
};

/** The alias table: the names by which documents, skins, scripts and the remote protocol refer to
    controls, such as fam(PadColumn1)[0x1].State or mod(ShiftLogic). Filled once on the message
    thread, read from any thread afterwards. */
class AliasTranslator
{
public:
    AliasTranslator() = default;
    virtual ~AliasTranslator() = default;

    /** The address registered for exactly this text (case-sensitive, whole text); false, with the
        address untouched, when there is none. Never parses the text. */
    virtual bool translate(const juce::String& alias, ControlAddress& address) const = 0;
    /** The alias last registered for exactly this address; empty when there is none. */
    virtual juce::String aliasOf(const ControlAddress& address) const = 0;
    /** Makes and stores the aliases of every control the source describes, then calls
        registrationCompleted. */
    virtual void registerControllable(AliasSource& controllable) = 0;
    /** Stores both directions, replacing the address of the alias and the alias of the address. */
    virtual void addAlias(const juce::String& alias, const ControlAddress& address) = 0;
    /** The alias resolves to what existingAlias resolves to (an unknown existingAlias is stored
        first, with the invalid address). */
    virtual void addSynonym(const juce::String& alias, const juce::String& existingAlias) = 0;
    /** Runs at the end of registerControllable. */
    virtual void registrationCompleted() {}
    virtual void clear() = 0;
    /** Copies the address of a randomly chosen entry; false when the table is empty. */
    virtual bool getRandomAddress(ControlAddress& address) const = 0;

    /** The alias text of a control, chosen by its last defined field: app(name), mod(name),
        reg(name), fam(family)[0x<device>].name, or "[nil]" for an address without alias form. */
    static juce::String makeAlias(const ControlAddress& address, const juce::String& name,
                                  const juce::String& familyName);

    /** The text of an address without alias form. */
    static const char* const noAlias;
    /** The family whose controls also get the fam(family)[@].name form: the focused pad. */
    static constexpr uint8_t focusedPadFamily = 5;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AliasTranslator)
};
} // namespace control
