/*
 * A refill fills the translator first and calls back second, so the callback resolves names
 * against the new aliases.
 */
#include "app/aliases/AliasRegistryRefill.h"

namespace tarvelion_program
{
AliasRegistryRefill::AliasRegistryRefill(control::ControlCenter& controlCentre, control::AliasTranslator& translator,
                                         std::function<void()> whenRefilled)
    : centre(controlCentre), aliases(translator), afterRefill(std::move(whenRefilled))
{
    // Listens before asking, so the end of a run still going is heard.
    centre.addLastingRegistrationListener(*this);
    if (!centre.isRegistering())
        controllablesRegistered();
}

AliasRegistryRefill::~AliasRegistryRefill() { centre.removeRegistrationListener(*this); }

void AliasRegistryRefill::controllablesRegistered()
{
    aliases.registerControllable(centre);
    // Counted before the callback, which therefore sees this refill included.
    ++refills;
    if (afterRefill)
        afterRefill();
}
} // namespace tarvelion_program
