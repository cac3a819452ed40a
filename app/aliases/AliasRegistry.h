#pragma once

#include "control/AliasTable.h"

#include <memory>
#include <shared_mutex>

namespace tarvelion_program
{
/** The program's alias translator: the plain alias table behind a reader-writer lock. The remote
    server's and the MIDI threads read it while the message thread may register the control centre
    again, so a registration fills a new table aside and swaps it in under the write lock: a reader
    sees the old aliases or the new ones, never an empty or half-filled table. Created and deleted by
    the program object. */
class AliasRegistry : public control::AliasTranslator
{
public:
    AliasRegistry();
    ~AliasRegistry() override;

    bool translate(const juce::String& alias, control::ControlAddress& address) const override;
    juce::String aliasOf(const control::ControlAddress& address) const override;
    /** Replaces the whole table by the aliases of what the controllable describes (no clear is
        needed first), then calls registrationCompleted. Message thread. When the table was last
        filled from the same source at the same content version and nothing was added or cleared
        since, the fill would give the table it holds, and it is kept as it is. */
    void registerControllable(control::AliasSource& controllable) override;
    void addAlias(const juce::String& alias, const control::ControlAddress& address) override;
    void addSynonym(const juce::String& alias, const juce::String& existingAlias) override;
    void clear() override;
    bool getRandomAddress(control::ControlAddress& address) const override;

    size_t size() const;

private:
    mutable std::shared_mutex lock;
    std::unique_ptr<control::AliasTable> table; // never null
    // Under the lock: the source and content version the table was filled from and holds alone.
    const control::AliasSource* filledFrom = nullptr;
    std::optional<uint64_t> filledAt;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AliasRegistry)
};
} // namespace tarvelion_program
