/*
 * Registers the component as a listener of its value for exactly its own lifetime.
 */
#include "settings/PropertyComponent.h"

namespace settings
{
PropertyComponent::PropertyComponent(PropertyValue& valueToEdit) : value(&valueToEdit) { value->addListener(this); }

PropertyComponent::~PropertyComponent() { value->removeListener(this); }
} // namespace settings
