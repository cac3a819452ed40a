#pragma once

#include "control/AliasTranslator.h"
#include "foundation/core/TextOrder.h"

#include <map>

namespace control
{
/** The plain alias table: two ordered maps, alias text to address and address to alias text.
    Not locked: filled on one thread before other threads read it. */
class AliasTable : public AliasTranslator
{
public:
    AliasTable() = default;

    bool translate(const juce::String& alias, ControlAddress& address) const override;
    juce::String aliasOf(const ControlAddress& address) const override;
    void registerControllable(AliasSource& controllable) override;
    void addAlias(const juce::String& alias, const ControlAddress& address) override;
    void addSynonym(const juce::String& alias, const juce::String& existingAlias) override;
    void clear() override;
    bool getRandomAddress(ControlAddress& address) const override;

    /** Stores the aliases of one described control: its own, and for device 1 of a family the
        all-devices form (and the current-device form for the focused pad's family). */
    void registerControl(const ControlDescription& description, const juce::String& familyName);

    size_t size() const noexcept { return addresses.size(); }

private:
    std::map<juce::String, ControlAddress, core::TextOrder> addresses;
    std::map<ControlAddress, juce::String> aliases;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AliasTable)
};
} // namespace control
