#include "app/aliases/AliasRegistry.h"

#include <mutex>

namespace tarvelion_program
{
AliasRegistry::AliasRegistry() : table(std::make_unique<control::AliasTable>()) {}

AliasRegistry::~AliasRegistry() = default;

bool AliasRegistry::translate(const juce::String& alias, control::ControlAddress& address) const
{
    const std::shared_lock<std::shared_mutex> reading(lock);
    return table->translate(alias, address);
}

juce::String AliasRegistry::aliasOf(const control::ControlAddress& address) const
{
    const std::shared_lock<std::shared_mutex> reading(lock);
    return table->aliasOf(address);
}

void AliasRegistry::registerControllable(control::AliasSource& controllable)
{
    // Asked before the fill: a change during the fill gives the next fill another version.
    const auto version = controllable.getContentVersion();
    {
        const std::shared_lock<std::shared_mutex> reading(lock);
        if (version.has_value() && filledFrom == &controllable && filledAt == version)
        {
            registrationCompleted();
            return;
        }
    }
    // Filled outside the lock: the source is asked for every control, which takes a while.
    auto fresh = std::make_unique<control::AliasTable>();
    fresh->registerControllable(controllable);
    {
        const std::unique_lock<std::shared_mutex> writing(lock);
        std::swap(table, fresh);
        filledFrom = &controllable;
        filledAt = version;
    }
    fresh.reset(); // the old table, freed outside the lock
    registrationCompleted();
}

void AliasRegistry::addAlias(const juce::String& alias, const control::ControlAddress& address)
{
    const std::unique_lock<std::shared_mutex> writing(lock);
    table->addAlias(alias, address);
    filledFrom = nullptr;
}

void AliasRegistry::addSynonym(const juce::String& alias, const juce::String& existingAlias)
{
    const std::unique_lock<std::shared_mutex> writing(lock);
    table->addSynonym(alias, existingAlias);
    filledFrom = nullptr;
}

void AliasRegistry::clear()
{
    auto empty = std::make_unique<control::AliasTable>();
    {
        const std::unique_lock<std::shared_mutex> writing(lock);
        std::swap(table, empty);
        filledFrom = nullptr;
    }
}

bool AliasRegistry::getRandomAddress(control::ControlAddress& address) const
{
    // Exclusive: the table draws from the process's one random generator, which is not safe to
    // share between readers.
    const std::unique_lock<std::shared_mutex> writing(lock);
    return table->getRandomAddress(address);
}

size_t AliasRegistry::size() const
{
    const std::shared_lock<std::shared_mutex> reading(lock);
    return table->size();
}
} // namespace tarvelion_program
