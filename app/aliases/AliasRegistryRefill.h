#pragma once

#include "control/ControlCenter.h"

#include <functional>

namespace tarvelion_program
{
/** Keeps an alias translator filled with what the control centre has registered: told at the end
    of every registration run, the start-up one and each one after it (a session's parts, a pad
    or a channel registered later), it fills the translator anew from the centre (the registry
    swaps the whole new table in) and then calls afterRefill, where the mappings that name aliases
    resolve again. Made once the start-up registration may end; message thread. */
class AliasRegistryRefill : private control::ControlCenter::RegisterControllableListener
{
public:
    /** Fills the translator at once when no registration runs, else when the running one ends. */
    AliasRegistryRefill(control::ControlCenter& centre, control::AliasTranslator& aliases,
                        std::function<void()> afterRefill = {});
    ~AliasRegistryRefill() override;

    int getNumRefills() const noexcept { return refills; }

private:
    void controllablesRegistered() override;

    control::ControlCenter& centre;
    control::AliasTranslator& aliases;
    std::function<void()> afterRefill;
    int refills = 0;

    JUCE_DECLARE_NON_COPYABLE(AliasRegistryRefill)
};
} // namespace tarvelion_program
